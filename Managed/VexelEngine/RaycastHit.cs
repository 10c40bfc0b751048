using System.Runtime.InteropServices;

namespace VexelEngine
{
    // What a physics raycast reports; the engine fills it as raw memory, so
    // its layout is the engine's hit record (48 bytes with 64-bit references).
    // The face index, distance and barycentric coordinate have no accessor.
    [StructLayout(LayoutKind.Sequential)]
    public struct RaycastHit
    {
        private Vector3 m_Point;
        private Vector3 m_Normal;
        private int m_FaceID;
        private float m_Distance;
        private Vector2 m_UV;
        private Collider m_Collider;

        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Collider collider { get { return m_Collider; } }

        // A destroyed collider counts as none (engine equality), so neither
        // accessor throws for a stale hit.
        public Rigidbody rigidbody
        {
            get { return m_Collider != null ? m_Collider.attachedRigidbody : null; }
        }

        public Transform transform
        {
            get
            {
                Rigidbody body = rigidbody;
                if (body != null)
                    return body.transform;
                if (m_Collider != null)
                    return m_Collider.transform;
                return null;
            }
        }
    }
}
