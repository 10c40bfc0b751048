using System;

// The curve an interpolating kit animation follows, by number (stored in
// scene data): four variants per family in the order In, Out, InOut, OutIn.
public enum EASE_CURVE
{
    Linear,
    BackIn, BackOut, BackInOut, BackOutIn,
    BounceIn, BounceOut, BounceInOut, BounceOutIn,
    CircularIn, CircularOut, CircularInOut, CircularOutIn,
    CubicIn, CubicOut, CubicInOut, CubicOutIn,
    ElasticIn, ElasticOut, ElasticInOut, ElasticOutIn,
    ExponentialIn, ExponentialOut, ExponentialInOut, ExponentialOutIn,
    QuadraticIn, QuadraticOut, QuadraticInOut, QuadraticOutIn,
    QuarticIn, QuarticOut, QuarticInOut, QuarticOutIn,
    QuinticIn, QuinticOut, QuinticInOut, QuinticOutIn,
    SinusoidalIn, SinusoidalOut, SinusoidalInOut, SinusoidalOutIn,
    Spring
}

// (time since the cycle began, begin value, change, cycle duration) to value.
public delegate float EaseFunction(float t, float b, float c, float d);

// The easing curves. They are worked in double and rounded once, so a curve
// gives the same float whatever the caller's precision; outside 0..d they
// extrapolate by their formulas (ping-pong and wrap steps overshoot).
public static class EaseCurves
{
    // The float constants the curves were tuned with, widened exactly.
    const double HalfPi = (double)1.5707964f;
    const double Pi = (double)3.1415927f;
    const double TwoPi = (double)6.2831855f;
    const double BackOvershoot = 1.70158;

    public static float Linear(float t, float b, float c, float d) { return (float)((double)c * t / d + b); }

    // Powers: n 2 quadratic, 3 cubic, 4 quartic, 5 quintic.
    static double PowIn(int n, double t, double b, double c, double d)
    {
        return c * Math.Pow(t / d, n) + b;
    }

    static double PowOut(int n, double t, double b, double c, double d)
    {
        double r = Math.Pow(t / d - 1, n);
        return (n & 1) != 0 ? c * (r + 1) + b : -c * (r - 1) + b;
    }

    static double PowInOut(int n, double t, double b, double c, double d)
    {
        double q = t / (d / 2);
        if (q < 1)
            return c / 2 * Math.Pow(q, n) + b;
        double r = Math.Pow(q - 2, n);
        return (n & 1) != 0 ? c / 2 * (r + 2) + b : -c / 2 * (r - 2) + b;
    }

    static double SineIn(double t, double b, double c, double d) { return -c * Math.Cos(t / d * HalfPi) + c + b; }
    static double SineOut(double t, double b, double c, double d) { return c * Math.Sin(t / d * HalfPi) + b; }
    static double SineInOut(double t, double b, double c, double d) { return -c / 2 * (Math.Cos(Pi * t / d) - 1) + b; }

    static double ExpoIn(double t, double b, double c, double d) { return c * Math.Pow(2, 10 * (t / d - 1)) + b; }
    static double ExpoOut(double t, double b, double c, double d) { return c * (1 - Math.Pow(2, -10 * t / d)) + b; }

    static double ExpoInOut(double t, double b, double c, double d)
    {
        double q = t / (d / 2);
        if (q < 1)
            return c / 2 * Math.Pow(2, 10 * (q - 1)) + b;
        return c / 2 * (2 - Math.Pow(2, -10 * (q - 1))) + b;
    }

    static double CircIn(double t, double b, double c, double d)
    {
        double p = t / d;
        return -c * (Math.Sqrt(1 - p * p) - 1) + b;
    }

    static double CircOut(double t, double b, double c, double d)
    {
        double p = t / d - 1;
        return c * Math.Sqrt(1 - p * p) + b;
    }

    static double CircInOut(double t, double b, double c, double d)
    {
        double q = t / (d / 2);
        if (q < 1)
            return -c / 2 * (Math.Sqrt(1 - q * q) - 1) + b;
        q -= 2;
        return c / 2 * (Math.Sqrt(1 - q * q) + 1) + b;
    }

    static double BackIn(double t, double b, double c, double d, double s)
    {
        double p = t / d;
        return c * p * p * ((s + 1) * p - s) + b;
    }

    static double BackOut(double t, double b, double c, double d, double s)
    {
        double r = t / d - 1;
        return c * (r * r * ((s + 1) * r + s) + 1) + b;
    }

    static double BackInOut(double t, double b, double c, double d, double s)
    {
        s *= 1.525;
        double q = t / (d / 2);
        if (q < 1)
            return c / 2 * (q * q * ((s + 1) * q - s)) + b;
        double r = q - 2;
        return c / 2 * (r * r * ((s + 1) * r + s) + 2) + b;
    }

    static double BounceOut(double t, double b, double c, double d)
    {
        double p = t / d;
        if (p < (double)0.36363637f)
            return c * (7.5625 * p * p) + b;
        if (p < (double)0.72727275f)
        {
            p -= (double)0.54545456f;
            return c * (7.5625 * p * p + 0.75) + b;
        }
        if (p < (double)0.90909094f)
        {
            p -= (double)0.8181818f;
            return c * (7.5625 * p * p + 0.9375) + b;
        }
        p -= (double)0.95454544f;
        return c * (7.5625 * p * p + 0.984375) + b;
    }

    static double BounceIn(double t, double b, double c, double d) { return c - BounceOut(d - t, 0, c, d) + b; }

    static double BounceInOut(double t, double b, double c, double d)
    {
        if (t < d / 2)
            return BounceIn(t * 2, 0, c, d) * 0.5 + b;
        return BounceOut(t * 2 - d, 0, c, d) * 0.5 + c * 0.5 + b;
    }

    // Elastic with amplitude a and period pe; with a below |c| the amplitude
    // is c and the phase a quarter period.
    static double ElasticPhase(double c, ref double a, double pe)
    {
        if (Math.Abs(c) <= a)
            return pe / TwoPi * Math.Asin(c / a);
        a = c;
        return pe / 4;
    }

    static double ElasticIn(double t, double b, double c, double d, double a, double pe)
    {
        if (t == 0 || c == 0)
            return b;
        double p = t / d;
        if (p == 1)
            return b + c;
        double s = ElasticPhase(c, ref a, pe);
        double r = p - 1;
        return -(a * Math.Pow(2, 10 * r) * Math.Sin((r * d - s) * TwoPi / pe)) + b;
    }

    static double ElasticOut(double t, double b, double c, double d, double a, double pe)
    {
        if (t == 0 || c == 0)
            return b;
        double p = t / d;
        if (p == 1)
            return b + c;
        double s = ElasticPhase(c, ref a, pe);
        return a * Math.Pow(2, -10 * p) * Math.Sin((p * d - s) * TwoPi / pe) + c + b;
    }

    static double ElasticInOut(double t, double b, double c, double d, double a, double pe)
    {
        if (t == 0 || c == 0)
            return b;
        double q = t / (d / 2);
        if (q == 2)
            return b + c;
        double s = ElasticPhase(c, ref a, pe);
        double r = q - 1;
        if (q < 1)
            return -0.5 * (a * Math.Pow(2, 10 * r) * Math.Sin((r * d - s) * TwoPi / pe)) + b;
        return a * Math.Pow(2, -10 * r) * Math.Sin((r * d - s) * TwoPi / pe) * 0.5 + c + b;
    }

    static double SpringCurve(double t, double b, double c, double d)
    {
        double x = t / d;
        if (x < 0)
            x = 0;
        else if (x > 1)
            x = 1;
        double wave = Math.Sin(x * Pi * ((double)0.2f + (double)2.5f * x * x * x)) * Math.Pow(1 - x, (double)2.2f) + x;
        return b + c * wave * (1 + (double)1.2f * (1 - x));
    }

    delegate double Half(double t, double b, double c, double d);

    // The Out curve to the midpoint, then the In curve from it.
    static double OutIn(Half outCurve, Half inCurve, double t, double b, double c, double d)
    {
        if (t < d / 2)
            return outCurve(t * 2, b, c / 2, d);
        return inCurve(t * 2 - d, b + c / 2, c / 2, d);
    }

    static readonly Half s_QuadIn = (t, b, c, d) => PowIn(2, t, b, c, d);
    static readonly Half s_QuadOut = (t, b, c, d) => PowOut(2, t, b, c, d);
    static readonly Half s_CubicIn = (t, b, c, d) => PowIn(3, t, b, c, d);
    static readonly Half s_CubicOut = (t, b, c, d) => PowOut(3, t, b, c, d);
    static readonly Half s_QuartIn = (t, b, c, d) => PowIn(4, t, b, c, d);
    static readonly Half s_QuartOut = (t, b, c, d) => PowOut(4, t, b, c, d);
    static readonly Half s_QuintIn = (t, b, c, d) => PowIn(5, t, b, c, d);
    static readonly Half s_QuintOut = (t, b, c, d) => PowOut(5, t, b, c, d);
    static readonly Half s_SineIn = SineIn;
    static readonly Half s_SineOut = SineOut;
    static readonly Half s_ExpoIn = ExpoIn;
    static readonly Half s_ExpoOut = ExpoOut;
    static readonly Half s_CircIn = CircIn;
    static readonly Half s_CircOut = CircOut;
    static readonly Half s_BackIn = (t, b, c, d) => BackIn(t, b, c, d, BackOvershoot);
    static readonly Half s_BackOut = (t, b, c, d) => BackOut(t, b, c, d, BackOvershoot);
    static readonly Half s_BounceIn = BounceIn;
    static readonly Half s_BounceOut = BounceOut;

    public static float QuadraticIn(float t, float b, float c, float d) { return (float)PowIn(2, t, b, c, d); }
    public static float QuadraticOut(float t, float b, float c, float d) { return (float)PowOut(2, t, b, c, d); }
    public static float QuadraticInOut(float t, float b, float c, float d) { return (float)PowInOut(2, t, b, c, d); }
    public static float QuadraticOutIn(float t, float b, float c, float d) { return (float)OutIn(s_QuadOut, s_QuadIn, t, b, c, d); }
    public static float CubicIn(float t, float b, float c, float d) { return (float)PowIn(3, t, b, c, d); }
    public static float CubicOut(float t, float b, float c, float d) { return (float)PowOut(3, t, b, c, d); }
    public static float CubicInOut(float t, float b, float c, float d) { return (float)PowInOut(3, t, b, c, d); }
    public static float CubicOutIn(float t, float b, float c, float d) { return (float)OutIn(s_CubicOut, s_CubicIn, t, b, c, d); }
    public static float QuarticIn(float t, float b, float c, float d) { return (float)PowIn(4, t, b, c, d); }
    public static float QuarticOut(float t, float b, float c, float d) { return (float)PowOut(4, t, b, c, d); }
    public static float QuarticInOut(float t, float b, float c, float d) { return (float)PowInOut(4, t, b, c, d); }
    public static float QuarticOutIn(float t, float b, float c, float d) { return (float)OutIn(s_QuartOut, s_QuartIn, t, b, c, d); }
    public static float QuinticIn(float t, float b, float c, float d) { return (float)PowIn(5, t, b, c, d); }
    public static float QuinticOut(float t, float b, float c, float d) { return (float)PowOut(5, t, b, c, d); }
    public static float QuinticInOut(float t, float b, float c, float d) { return (float)PowInOut(5, t, b, c, d); }
    public static float QuinticOutIn(float t, float b, float c, float d) { return (float)OutIn(s_QuintOut, s_QuintIn, t, b, c, d); }
    public static float SinusoidalIn(float t, float b, float c, float d) { return (float)SineIn(t, b, c, d); }
    public static float SinusoidalOut(float t, float b, float c, float d) { return (float)SineOut(t, b, c, d); }
    public static float SinusoidalInOut(float t, float b, float c, float d) { return (float)SineInOut(t, b, c, d); }
    public static float SinusoidalOutIn(float t, float b, float c, float d) { return (float)OutIn(s_SineOut, s_SineIn, t, b, c, d); }
    public static float ExponentialIn(float t, float b, float c, float d) { return (float)ExpoIn(t, b, c, d); }
    public static float ExponentialOut(float t, float b, float c, float d) { return (float)ExpoOut(t, b, c, d); }
    public static float ExponentialInOut(float t, float b, float c, float d) { return (float)ExpoInOut(t, b, c, d); }
    public static float ExponentialOutIn(float t, float b, float c, float d) { return (float)OutIn(s_ExpoOut, s_ExpoIn, t, b, c, d); }
    public static float CircularIn(float t, float b, float c, float d) { return (float)CircIn(t, b, c, d); }
    public static float CircularOut(float t, float b, float c, float d) { return (float)CircOut(t, b, c, d); }
    public static float CircularInOut(float t, float b, float c, float d) { return (float)CircInOut(t, b, c, d); }
    public static float CircularOutIn(float t, float b, float c, float d) { return (float)OutIn(s_CircOut, s_CircIn, t, b, c, d); }
    public static float BackIn(float t, float b, float c, float d) { return (float)BackIn(t, b, c, d, BackOvershoot); }
    public static float BackOut(float t, float b, float c, float d) { return (float)BackOut(t, b, c, d, BackOvershoot); }
    public static float BackInOut(float t, float b, float c, float d) { return (float)BackInOut(t, b, c, d, BackOvershoot); }
    public static float BackOutIn(float t, float b, float c, float d) { return (float)OutIn(s_BackOut, s_BackIn, t, b, c, d); }
    public static float BounceIn(float t, float b, float c, float d) { return (float)BounceIn((double)t, b, c, d); }
    public static float BounceOut(float t, float b, float c, float d) { return (float)BounceOut((double)t, b, c, d); }
    public static float BounceInOut(float t, float b, float c, float d) { return (float)BounceInOut((double)t, b, c, d); }
    public static float BounceOutIn(float t, float b, float c, float d) { return (float)OutIn(s_BounceOut, s_BounceIn, t, b, c, d); }

    public static float ElasticIn(float t, float b, float c, float d) { return (float)ElasticIn(t, b, c, d, 0, 0.3 * d); }
    public static float ElasticOut(float t, float b, float c, float d) { return (float)ElasticOut(t, b, c, d, 0, 0.3 * d); }
    public static float ElasticInOut(float t, float b, float c, float d) { return (float)ElasticInOut(t, b, c, d, 0, 0.3 * 1.5 * d); }

    public static float ElasticOutIn(float t, float b, float c, float d)
    {
        double pe = 0.3 * d;
        if (t < d / 2.0)
            return (float)ElasticOut(t * 2.0, b, c / 2.0, d, 0, pe);
        return (float)ElasticIn(t * 2.0 - d, b + c / 2.0, c / 2.0, d, 0, pe);
    }

    public static float Spring(float t, float b, float c, float d) { return (float)SpringCurve(t, b, c, d); }

    // The offset of a punch at progress v (0..1) of amplitude a: a decaying
    // overshoot that is 0 at both ends.
    public static float Punch(float a, float v)
    {
        if (v == 0 || v == 1)
            return 0;
        const double period = 0.3;
        double s = period / TwoPi * Math.Asin(0);
        return (float)(a * Math.Pow(2, -10 * (double)v) * Math.Sin(((double)v - s) * TwoPi / period));
    }

    // One delegate per curve, made once: starting an element animation then
    // allocates nothing. Delegates are immutable, so callers may share them.
    static readonly EaseFunction[] s_Curves = MakeAll();

    static EaseFunction[] MakeAll()
    {
        EaseFunction[] all = new EaseFunction[(int)EASE_CURVE.Spring + 1];
        for (int i = 0; i < all.Length; ++i)
            all[i] = Make((EASE_CURVE)i);
        return all;
    }

    public static EaseFunction Get(EASE_CURVE curve)
    {
        int k = (int)curve;
        return k >= 0 && k < s_Curves.Length ? s_Curves[k] : s_Curves[0];
    }

    static EaseFunction Make(EASE_CURVE curve)
    {
        switch (curve)
        {
            case EASE_CURVE.BackIn: return BackIn;
            case EASE_CURVE.BackOut: return BackOut;
            case EASE_CURVE.BackInOut: return BackInOut;
            case EASE_CURVE.BackOutIn: return BackOutIn;
            case EASE_CURVE.BounceIn: return BounceIn;
            case EASE_CURVE.BounceOut: return BounceOut;
            case EASE_CURVE.BounceInOut: return BounceInOut;
            case EASE_CURVE.BounceOutIn: return BounceOutIn;
            case EASE_CURVE.CircularIn: return CircularIn;
            case EASE_CURVE.CircularOut: return CircularOut;
            case EASE_CURVE.CircularInOut: return CircularInOut;
            case EASE_CURVE.CircularOutIn: return CircularOutIn;
            case EASE_CURVE.CubicIn: return CubicIn;
            case EASE_CURVE.CubicOut: return CubicOut;
            case EASE_CURVE.CubicInOut: return CubicInOut;
            case EASE_CURVE.CubicOutIn: return CubicOutIn;
            case EASE_CURVE.ElasticIn: return ElasticIn;
            case EASE_CURVE.ElasticOut: return ElasticOut;
            case EASE_CURVE.ElasticInOut: return ElasticInOut;
            case EASE_CURVE.ElasticOutIn: return ElasticOutIn;
            case EASE_CURVE.ExponentialIn: return ExponentialIn;
            case EASE_CURVE.ExponentialOut: return ExponentialOut;
            case EASE_CURVE.ExponentialInOut: return ExponentialInOut;
            case EASE_CURVE.ExponentialOutIn: return ExponentialOutIn;
            case EASE_CURVE.QuadraticIn: return QuadraticIn;
            case EASE_CURVE.QuadraticOut: return QuadraticOut;
            case EASE_CURVE.QuadraticInOut: return QuadraticInOut;
            case EASE_CURVE.QuadraticOutIn: return QuadraticOutIn;
            case EASE_CURVE.QuarticIn: return QuarticIn;
            case EASE_CURVE.QuarticOut: return QuarticOut;
            case EASE_CURVE.QuarticInOut: return QuarticInOut;
            case EASE_CURVE.QuarticOutIn: return QuarticOutIn;
            case EASE_CURVE.QuinticIn: return QuinticIn;
            case EASE_CURVE.QuinticOut: return QuinticOut;
            case EASE_CURVE.QuinticInOut: return QuinticInOut;
            case EASE_CURVE.QuinticOutIn: return QuinticOutIn;
            case EASE_CURVE.SinusoidalIn: return SinusoidalIn;
            case EASE_CURVE.SinusoidalOut: return SinusoidalOut;
            case EASE_CURVE.SinusoidalInOut: return SinusoidalInOut;
            case EASE_CURVE.SinusoidalOutIn: return SinusoidalOutIn;
            case EASE_CURVE.Spring: return Spring;
            default: return Linear;
        }
    }
}
