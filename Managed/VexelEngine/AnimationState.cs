using System.Runtime.InteropServices;

namespace VexelEngine
{
    // The playing state of one clip of an Animation; the engine hands out one
    // object per state while it is alive.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationState : TrackedReference
    {
        public AnimationState()
        {
        }
    }
}
