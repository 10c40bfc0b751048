using VexelEngine;

// Samples the accelerometer for tilt steering and takes small jitter out of
// it with a dead band per axis that adapts to the smallest changes seen.
// The thresholds only ever shrink; all state lives for the whole run.
public static class TiltFilter
{
    static Vector3 s_Current = new Vector3(0, 0, 0);
    static Vector3 s_Previous = new Vector3(0, 0, 0);
    static Vector3 s_LastOutput = new Vector3(0, 0, 0);
    static Vector3 s_Small = new Vector3(0.03f, 0.03f, 0.03f);
    static Vector3 s_Large = new Vector3(0.06f, 0.06f, 0.06f);

    public static Vector3 Current
    {
        get { return s_Current; }
    }

    public static Vector3 Previous
    {
        get { return s_Previous; }
    }

    public static void Update()
    {
        Update(Input.acceleration);
    }

    // A sample that is not finite is passed over: one nan would stay in the
    // thresholds and the vehicle's heading for the rest of the run.
    public static void Update(Vector3 raw)
    {
        if (!Finite(raw.x) || !Finite(raw.y) || !Finite(raw.z))
            raw = s_LastOutput;
        s_Previous = s_Current;
        s_Current = Filter(s_LastOutput, raw);
        s_LastOutput = s_Current;
    }

    static bool Finite(float v)
    {
        return !float.IsNaN(v) && !float.IsInfinity(v);
    }

    public static Vector3 LowPass(Vector3 a, Vector3 b, float k)
    {
        return new Vector3(b.x * k + a.x * (1 - k), b.y * k + a.y * (1 - k), b.z * k + a.z * (1 - k));
    }

    public static Vector3 HighPass(Vector3 a, Vector3 b, float k)
    {
        return new Vector3(a.x - (a.x * k + b.x * (1 - k)),
                           a.y - (a.y * k + b.y * (1 - k)),
                           a.z - (a.z * k + b.z * (1 - k)));
    }

    static Vector3 Filter(Vector3 last, Vector3 raw)
    {
        // The changes are kept in float locals so that the equality tests
        // below compare single-precision values, never a wider intermediate.
        // GameMath.Abs gives System.Math.Abs's bits without its native call.
        float dx = GameMath.Abs(raw.x - last.x);
        float dy = GameMath.Abs(raw.y - last.y);
        float dz = GameMath.Abs(raw.z - last.z);
        Adapt(dx, ref s_Small.x, ref s_Large.x);
        Adapt(dy, ref s_Small.y, ref s_Large.y);
        Adapt(dz, ref s_Small.z, ref s_Large.z);
        Vector3 v = raw;
        v.x = DeadBand(v.x, dx, s_Small.x, s_Large.x);
        v.y = DeadBand(v.y, dy, s_Small.y, s_Large.y);
        v.z = DeadBand(v.z, dz, s_Small.z, s_Large.z);
        return v;
    }

    static void Adapt(float d, ref float small, ref float large)
    {
        if (d > 0 && d <= small)
            small = d;
        if (d > small && d <= large)
            large = d;
    }

    static float DeadBand(float value, float d, float small, float large)
    {
        if (small == d)
            value = value > 0 ? value - small : value + small;
        if (large == d)
            value = value > 0 ? value - large : value + large;
        return value;
    }
}
