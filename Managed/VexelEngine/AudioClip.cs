using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // A sound asset.
    public class AudioClip : Object
    {
        // Seconds; 0 while the clip has no sound.
        public extern float length { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
