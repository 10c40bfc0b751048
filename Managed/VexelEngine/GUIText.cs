using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // A text drawn in screen space by a camera's GUI layer.
    public class GUIText : GUIElement
    {
        public extern Material material { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
