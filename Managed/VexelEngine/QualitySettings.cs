using System.Runtime.CompilerServices;

namespace VexelEngine
{
    public enum QualityLevel
    {
        Fastest = 0,
        Fast = 1,
        Simple = 2,
        Good = 3,
        Beautiful = 4,
        Fantastic = 5
    }

    // The player's quality level, from fastest to the best looking.
    public sealed class QualitySettings
    {
        public static extern QualityLevel currentLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void IncreaseLevel();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DecreaseLevel();
    }
}
