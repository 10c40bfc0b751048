using System.Runtime.InteropServices;

namespace VexelEngine
{
    // One key of a float curve, laid out as the engine's key.
    [StructLayout(LayoutKind.Sequential)]
    public struct Keyframe
    {
        private float m_Time;
        private float m_Value;
        private float m_InTangent;
        private float m_OutTangent;
    }
}
