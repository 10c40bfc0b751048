using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // A texture drawn in screen space by a camera's GUI layer.
    public class GUITexture : GUIElement
    {
        public Color color
        {
            get { Color value = new Color(0, 0, 0, 0); INTERNAL_get_color(out value); return value; }
            set { INTERNAL_set_color(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_color(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_color(ref Color value);

        public extern Texture texture { [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Rect pixelInset
        {
            set { INTERNAL_set_pixelInset(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_pixelInset(ref Rect value);
    }
}
