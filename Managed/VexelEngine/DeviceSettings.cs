using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // Numbered as the engine answers.
    public enum DeviceGeneration
    {
        Unknown = 0,
        Handset1 = 1,
        Handset2 = 2,
        Handset3 = 3,
        Player1 = 4,
        Player2 = 5,
        Player3 = 6,
        Tablet1 = 7,
        Handset4 = 8,
        Player4 = 9,
        Tablet2 = 10
    }

    public enum NetworkReachability
    {
        NotReachable = 0,
        ReachableViaCarrierDataNetwork = 1,
        ReachableViaLocalAreaNetwork = 2
    }

    public sealed class DeviceSettings
    {
        public static extern string model
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern NetworkReachability internetReachability
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern DeviceGeneration generation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
