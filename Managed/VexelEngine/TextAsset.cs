using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // Text read as a string (up to its first NUL) or as all of its bytes.
    public class TextAsset : Object
    {
        public extern string text { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern byte[] bytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public override string ToString() { return text; }
    }
}
