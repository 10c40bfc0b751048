using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // The immediate-mode GUI's state that the engine keeps between calls.
    public sealed class GUI
    {
        // Lower depths are in front: they get input first and draw last.
        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
