using System.Runtime.CompilerServices;

namespace VexelEngine
{
    public sealed class SystemInfo
    {
        // The same text in every run on this device, for this product.
        public static extern string deviceUniqueIdentifier
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
