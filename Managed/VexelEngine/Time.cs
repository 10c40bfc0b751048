using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // Frame time, read from the engine's time manager.
    public sealed class Time
    {
        public static extern float deltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
