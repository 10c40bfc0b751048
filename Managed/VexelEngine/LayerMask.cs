using System.Runtime.InteropServices;

namespace VexelEngine
{
    // A set of layers: bit n set includes layer n.
    [StructLayout(LayoutKind.Sequential)]
    public struct LayerMask
    {
        private int m_Mask;
    }
}
