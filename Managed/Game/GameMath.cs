using System;
using System.Runtime.CompilerServices;

// Mathf's small float helpers for the game's per-frame paths, in a form the
// JIT inlines (a call to Mathf costs as much as the arithmetic here). The
// runtime computes floats in double precision and rounds them where a float
// argument is passed or a float returned; each helper rounds its arguments
// and its result itself (the casts), so inlined or not it gives the bits the
// call to Mathf gave.
public static class GameMath
{
    // Mathf.Clamp01.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static float Clamp01(float value)
    {
        float v = (float)value;
        if (v < 0f)
            return 0f;
        if (v > 1f)
            return 1f;
        return v;
    }

    // Mathf.Lerp: a + (b - a) * Clamp01(t).
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static float Lerp(float a, float b, float t)
    {
        float ra = (float)a, rb = (float)b, rt = (float)t;
        float c = rt < 0f ? 0f : (rt > 1f ? 1f : rt);
        return (float)(ra + (rb - ra) * c);
    }

    // Mathf.Abs: zero comes back positive, a NaN goes through the library.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static float Abs(float f)
    {
        float v = (float)f;
        if (v > 0f)
            return v;
        if (v < 0f)
            return (float)(-v);
        return v == 0f ? 0f : Math.Abs(v);
    }

    // Mathf.Clamp: min is tested first.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static float Clamp(float value, float min, float max)
    {
        float v = (float)value, lo = (float)min, hi = (float)max;
        if (v < lo)
            return lo;
        if (v > hi)
            return hi;
        return v;
    }
}
