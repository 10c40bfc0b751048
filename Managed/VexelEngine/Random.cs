using System;
using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // The engine's one random generator for scripts; there is no seed member.
    public sealed class Random
    {
        // The generator's four words (x, y, z, w), stepped in place by the
        // fraction and integer draws: the same words the engine seeds and
        // draws from, so both see one sequence, without an internal call
        // per draw (a script's draw was a call of its own, and the call cost
        // more than the draw). Like the engine's draws, these take no lock.
        static readonly unsafe uint* s_State = (uint*)GetGeneratorState();

        // 0x34000001, one step above 2^-23: the largest 23-bit value gives
        // exactly 1.
        const float kFractionScale = 1.1920930376163597e-07f;
        const double kFractionScaleAsDouble = kFractionScale;

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern IntPtr GetGeneratorState();

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        static unsafe uint Next()
        {
            uint* s = s_State;
            uint t = s[0] ^ (s[0] << 11);
            s[0] = s[1];
            s[1] = s[2];
            uint w = s[3];
            s[2] = w;
            w = w ^ (w >> 19) ^ t ^ (t >> 8);
            s[3] = w;
            return w;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Range(float min, float max);

        // [min, max) or (max, min]; the difference is taken unsigned so that
        // the widest ranges do not overflow. Equal ends draw nothing.
        [MethodImpl(MethodImplOptions.NoInlining)]
        public static int Range(int min, int max)
        {
            if (min < max)
                return (int)((uint)min + Next() % ((uint)max - (uint)min));
            if (min > max)
                return (int)((uint)min - Next() % ((uint)min - (uint)max));
            return min;
        }

        // The low 23 bits scaled into [0, 1]. The product of a 23-bit whole
        // number and the scale is exact in double precision, so it is
        // rounded once, to the float the engine's single-precision product
        // gives; both are made doubles straight (a float is widened to a
        // double again before every operation).
        //
        // A call of its own, not inlined: inlined, the float it hands back
        // is rounded and stored once more on its way out of each inlined
        // level, and those roundings wait on one another.
        public static float value
        {
            [MethodImpl(MethodImplOptions.NoInlining)]
            get { return (float)((double)(int)(Next() & 0x007FFFFFu) * kFractionScaleAsDouble); }
        }

        public static extern Vector3 insideUnitSphere { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
