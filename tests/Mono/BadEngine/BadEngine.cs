// An engine assembly built against other layouts: its Object lacks the
// cached native pointer, and its Vector3 has two components.
namespace VexelEngine
{
    public class Object
    {
        private int m_InstanceID;

        public int GetInstanceID()
        {
            return m_InstanceID;
        }
    }

    public struct Vector3
    {
        public float x;
        public float y;
    }
}
