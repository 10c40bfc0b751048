using System;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    // Same memory layout as the engine's ColorRGBA32.
    [StructLayout(LayoutKind.Sequential)]
    public struct Color32
    {
        public byte r;
        public byte g;
        public byte b;
        public byte a;

        public Color32(byte r, byte g, byte b, byte a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        // Clamped, then truncated: 0.999 gives 254.
        public static implicit operator Color32(Color c)
        {
            return new Color32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
        }

        private static byte ToByte(float channel)
        {
            return (byte)(uint)(Mathf.Clamp01(channel) * 255f);
        }

        public override string ToString()
        {
            return String.Format("RGBA({0}, {1}, {2}, {3})", new object[] { r, g, b, a });
        }
    }
}
