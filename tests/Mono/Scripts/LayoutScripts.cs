namespace VexelLayoutGood
{
    public struct Vector3
    {
        public float x, y, z;
        public static Vector3 zero; // statics take no room
    }

    public struct Bounds
    {
        private Vector3 m_Center;
        private Vector3 m_Extents;
    }

    public struct Color32
    {
        public byte r, g, b, a;
    }
}

namespace VexelLayoutBad
{
    public struct Quaternion
    {
        public float x, y, z; // one field short
    }

    public struct Rect
    {
        public double x, y; // wider fields
    }

    public class Vector2 // a class, not a value
    {
        public float x, y;
    }
}
