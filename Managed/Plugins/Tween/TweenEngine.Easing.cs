using System;

public delegate float EasingFunction(float start, float end, float value);

// The easing curves. Every constant is the single-precision value as
// stored; curves allocate nothing and keep no state. Values outside 0..1
// extrapolate, except Linear and Spring, which clamp.
public partial class TweenEngine
{
    const float Pi = 3.14159274f;
    const float HalfPi = 1.57079637f;
    const float TwoPi = 6.28318548f;
    const float Overshoot = 1.70158005f;

    static EasingFunction[] s_Curves;

    // The curve of an ease type, or null for Punch and anything outside the
    // enumeration.
    public static EasingFunction CurveOf(EaseCurve type)
    {
        if (s_Curves == null)
        {
            s_Curves = new EasingFunction[]
            {
                QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut, QuartIn, QuartOut, QuartInOut,
                QuintIn, QuintOut, QuintInOut, SineIn, SineOut, SineInOut, ExpoIn, ExpoOut, ExpoInOut,
                CircIn, CircOut, CircInOut, Linear, Spring, BounceOut, BackIn, BackOut, BackInOut, ElasticOut,
            };
        }
        uint index = (uint)type;
        return index < (uint)s_Curves.Length ? s_Curves[index] : null;
    }

    // Whether a curve is the linear curve's own delegate, as CurveOf gives it.
    static bool IsLinearCurve(EasingFunction curve)
    {
        return s_Curves != null && (object)curve == (object)s_Curves[(int)EaseCurve.Linear];
    }

    static float Clamp01(float x)
    {
        if (x < 0f)
            return 0f;
        if (x > 1f)
            return 1f;
        return x;
    }

    static float Pow(float x, float p)
    {
        return (float)Math.Pow(x, p);
    }

    static float Sqrt(float x)
    {
        return (float)Math.Sqrt(x);
    }

    public static float QuadIn(float s, float e, float t)
    {
        float c = e - s;
        return c * t * t + s;
    }

    public static float QuadOut(float s, float e, float t)
    {
        float c = e - s;
        return -c * t * (t - 2f) + s;
    }

    public static float QuadInOut(float s, float e, float t)
    {
        float c = e - s;
        float u = t / 0.5f;
        if (u < 1f)
            return c / 2f * u * u + s;
        float w = u - 1f;
        return -c / 2f * (w * (w - 2f) - 1f) + s;
    }

    public static float CubicIn(float s, float e, float t)
    {
        float c = e - s;
        return c * t * t * t + s;
    }

    public static float CubicOut(float s, float e, float t)
    {
        float c = e - s;
        float w = t - 1f;
        return c * (w * w * w + 1f) + s;
    }

    public static float CubicInOut(float s, float e, float t)
    {
        float c = e - s;
        float u = t / 0.5f;
        if (u < 1f)
            return c / 2f * u * u * u + s;
        float w = u - 2f;
        return c / 2f * (w * w * w + 2f) + s;
    }

    public static float QuartIn(float s, float e, float t)
    {
        float c = e - s;
        return c * t * t * t * t + s;
    }

    public static float QuartOut(float s, float e, float t)
    {
        float c = e - s;
        float w = t - 1f;
        return -c * (w * w * w * w - 1f) + s;
    }

    public static float QuartInOut(float s, float e, float t)
    {
        float c = e - s;
        float u = t / 0.5f;
        if (u < 1f)
            return c / 2f * u * u * u * u + s;
        float w = u - 2f;
        return -c / 2f * (w * w * w * w - 2f) + s;
    }

    public static float QuintIn(float s, float e, float t)
    {
        float c = e - s;
        return c * t * t * t * t * t + s;
    }

    public static float QuintOut(float s, float e, float t)
    {
        float c = e - s;
        float w = t - 1f;
        return c * (w * w * w * w * w + 1f) + s;
    }

    public static float QuintInOut(float s, float e, float t)
    {
        float c = e - s;
        float u = t / 0.5f;
        if (u < 1f)
            return c / 2f * u * u * u * u * u + s;
        float w = u - 2f;
        return c / 2f * (w * w * w * w * w + 2f) + s;
    }

    public static float SineIn(float s, float e, float t)
    {
        float c = e - s;
        return -c * (float)Math.Cos(t * HalfPi) + c + s;
    }

    public static float SineOut(float s, float e, float t)
    {
        float c = e - s;
        return c * (float)Math.Sin(t * HalfPi) + s;
    }

    public static float SineInOut(float s, float e, float t)
    {
        float c = e - s;
        return -c / 2f * ((float)Math.Cos(Pi * t) - 1f) + s;
    }

    public static float ExpoIn(float s, float e, float t)
    {
        float c = e - s;
        return c * Pow(2f, 10f * (t - 1f)) + s;
    }

    public static float ExpoOut(float s, float e, float t)
    {
        float c = e - s;
        return c * (1f - Pow(2f, -10f * t)) + s;
    }

    public static float ExpoInOut(float s, float e, float t)
    {
        float c = e - s;
        float u = t / 0.5f;
        if (u < 1f)
            return c / 2f * Pow(2f, 10f * (u - 1f)) + s;
        float w = u - 1f;
        return c / 2f * (2f - Pow(2f, -10f * w)) + s;
    }

    public static float CircIn(float s, float e, float t)
    {
        float c = e - s;
        return -c * (Sqrt(1f - t * t) - 1f) + s;
    }

    public static float CircOut(float s, float e, float t)
    {
        float c = e - s;
        float w = t - 1f;
        return c * Sqrt(1f - w * w) + s;
    }

    public static float CircInOut(float s, float e, float t)
    {
        float c = e - s;
        float u = t / 0.5f;
        if (u < 1f)
            return -c / 2f * (Sqrt(1f - u * u) - 1f) + s;
        float w = u - 2f;
        return c / 2f * (Sqrt(1f - w * w) + 1f) + s;
    }

    public static float Linear(float s, float e, float t)
    {
        float c = e - s;
        return s + c * Clamp01(t);
    }

    public static float Spring(float s, float e, float t)
    {
        float c = e - s;
        float q = Clamp01(t);
        float k = ((float)Math.Sin(q * Pi * (0.2f + 2.5f * q * q * q)) * Pow(1f - q, 2.2f) + q) * (1f + 1.2f * (1f - q));
        return s + c * k;
    }

    public static float BounceOut(float s, float e, float t)
    {
        const float K = 7.5625f;
        float c = e - s;
        if (t < 0.36363637f)
            return c * (K * t * t) + s;
        if (t < 0.72727275f)
        {
            float w = t - 0.54545456f;
            return c * (K * w * w + 0.75f) + s;
        }
        if ((double)t < 0.9090909090909091)
        {
            float w = t - 0.81818181f;
            return c * (K * w * w + 0.9375f) + s;
        }
        float v = t - 0.95454544f;
        return c * (K * v * v + 0.984375f) + s;
    }

    public static float BackIn(float s, float e, float t)
    {
        float c = e - s;
        return c * t * t * ((Overshoot + 1f) * t - Overshoot) + s;
    }

    public static float BackOut(float s, float e, float t)
    {
        float c = e - s;
        float w = t - 1f;
        return c * (w * w * ((Overshoot + 1f) * w + Overshoot) + 1f) + s;
    }

    public static float BackInOut(float s, float e, float t)
    {
        float c = e - s;
        float o = Overshoot * 1.525f;
        float u = t / 0.5f;
        if (u < 1f)
            return c / 2f * (u * u * ((o + 1f) * u - o)) + s;
        float w = u - 2f;
        return c / 2f * (w * w * ((o + 1f) * w + o) + 2f) + s;
    }

    public static float ElasticOut(float s, float e, float t)
    {
        float c = e - s;
        if (t == 0f)
            return s;
        if (t == 1f)
            return s + c;
        return c * Pow(2f, -10f * t) * (float)Math.Sin((t - 0.075f) * TwoPi / 0.3f) + c + s;
    }

    // The tween's curve between two ends, as a float can hold it. A span
    // that overflows a float (-3e38 to 3e38) or a curve's overshoot past the
    // largest float (ElasticOut to 3e38) gives an infinity or NaN; only then
    // is the value worked again in double and bounded to the float range, so
    // every finite result keeps its single-precision bits.
    float Eased(float s, float e, float t)
    {
        float r = easing(s, e, t);
        return r - r == 0f ? r : EasedWide(easing, s, e, t);
    }

    // Every curve is start + (end - start) * shape(fraction): the shape, the
    // curve from 0 to 1, fits a float whatever the ends.
    static float EasedWide(EasingFunction curve, float s, float e, float t)
    {
        double shape = curve(0f, 1f, t);
        double r = s + ((double)e - s) * shape;
        if (double.IsNaN(r))
            return s;
        if (r > float.MaxValue)
            return float.MaxValue;
        if (r < -float.MaxValue)
            return -float.MaxValue;
        return (float)r;
    }

    // An angle interpolation on a 0..360 circle that takes the shorter way:
    // at value 1 it gives an angle equal to end modulo 360 within 180 degrees
    // of start.
    public static float LerpAngle360(float start, float end, float value)
    {
        const float half = 180f;
        const float full = 360f;
        if (end - start < -half)
            return start + ((full - start) + end) * value;
        if (end - start > half)
            return start - ((full - end) + start) * value;
        return start + (end - start) * value;
    }
}
