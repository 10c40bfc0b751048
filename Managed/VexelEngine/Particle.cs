using System.Runtime.InteropServices;

namespace VexelEngine
{
    // One particle of an emitter, laid out as the engine stores it (60 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct Particle
    {
        private Vector3 m_Position;
        private Vector3 m_Velocity;
        private float m_Size;
        private float m_Rotation;
        private float m_AngularVelocity;
        private float m_Energy;
        private float m_StartEnergy;
        private Color m_Color;
    }
}
