using System.Runtime.CompilerServices;

namespace VexelEngine
{
    public sealed class DeviceUtils
    {
        // Vibrates once; nothing on devices without vibration.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Vibrate();
    }
}
