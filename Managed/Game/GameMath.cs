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

    // The same on doubles that hold float values (the runtime keeps double
    // locals in registers, float ones it rounds and stores each time): the
    // caller rounds what it passes and what it keeps, where the calls did.

    // Mathf.Lerp(a, b, t) before the rounding of its result.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static double LerpUnrounded(double a, double b, double t)
    {
        double c = t < 0 ? 0 : (t > 1 ? 1 : t);
        return a + (b - a) * c;
    }

    // Mathf.Abs of a float value.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static double AbsValue(double v)
    {
        if (v > 0)
            return v;
        if (v < 0)
            return -v;
        return v == 0 ? 0 : Math.Abs((float)v);
    }
}
