using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    // What Graphics.DrawTexture hands to the engine, as the engine reads it.
    [StructLayout(LayoutKind.Sequential)]
    internal struct DrawTextureArguments
    {
        public Rect screenRect;
        public Texture texture;
        public Rect sourceRect;
        public int leftBorder;
        public int rightBorder;
        public int topBorder;
        public int bottomBorder;
        public Color32 color;
        public Material material;
    }

    // Draws textures straight to the screen.
    public class Graphics
    {
        public Graphics()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void DrawTexture(ref DrawTextureArguments arguments);
    }
}
