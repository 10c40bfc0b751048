using VexelEngine;

// Blends and proximity tests. Functions going through Mathf.Lerp clamp
// their blend factor to 0..1; LinearBlend and AngleBlend do not.
public static class InterpolationMath
{
    const float Pi = (float)System.Math.PI;

    public static float HermiteBlend(float start, float end, float v)
    {
        return Mathf.Lerp(start, end, v * v * (3f - 2f * v));
    }

    public static Vector3 HermiteBlend(Vector3 start, Vector3 end, float v)
    {
        return new Vector3(HermiteBlend(start.x, end.x, v), HermiteBlend(start.y, end.y, v), HermiteBlend(start.z, end.z, v));
    }

    public static float SineBlend(float start, float end, float v)
    {
        return Mathf.Lerp(start, end, Mathf.Sin(v * Pi * 0.5f));
    }

    public static float CosineBlend(float start, float end, float v)
    {
        return Mathf.Lerp(start, end, 1f - Mathf.Cos(v * Pi * 0.5f));
    }

    // Passes beyond end and swings back, settling on end at v = 1.
    public static float OvershootBlend(float start, float end, float v)
    {
        v = Mathf.Clamp01(v);
        v = (Mathf.Sin(v * Pi * (0.2f + 2.5f * v * v * v)) * Mathf.Pow(1f - v, 2.2f) + v) * (1f + 1.2f * (1f - v));
        return start + (end - start) * v;
    }

    public static Quaternion OvershootRotation(Quaternion start, Quaternion end, float v)
    {
        Vector3 a = Signed(start.eulerAngles);
        Vector3 b = Signed(end.eulerAngles);
        return Quaternion.Euler(OvershootBlend(a.x, b.x, v), OvershootBlend(a.y, b.y, v), OvershootBlend(a.z, b.z, v));
    }

    static Vector3 Signed(Vector3 angles)
    {
        if (angles.x > 180f)
            angles.x -= 360f;
        if (angles.y > 180f)
            angles.y -= 360f;
        if (angles.z > 180f)
            angles.z -= 360f;
        return angles;
    }

    // With min = max the step is taken at max: 1 from there on, else 0.
    public static float SmoothStepRange(float x, float min, float max)
    {
        if (min == max)
            return x >= max ? 1f : 0f;
        x = Mathf.Clamp(x, min, max);
        float w = (x - min) / (max - min);
        return -2f * w * w * w + 3f * w * w;
    }

    public static float LinearBlend(float start, float end, float v)
    {
        return (1f - v) * start + v * end;
    }

    // With equal ends there is no direction: the answer is lineStart.
    public static Vector3 NearestPointOnLine(Vector3 lineStart, Vector3 lineEnd, Vector3 point)
    {
        if (lineStart == lineEnd)
            return lineStart;
        Vector3 d = Vector3.Normalize(lineEnd - lineStart);
        float t = Vector3.Dot(point - lineStart, d) / Vector3.Dot(d, d);
        return lineStart + t * d;
    }

    public static Vector3 NearestPointOnSegment(Vector3 lineStart, Vector3 lineEnd, Vector3 point)
    {
        if (lineStart == lineEnd)
            return lineStart;
        Vector3 d = Vector3.Normalize(lineEnd - lineStart);
        float t = Vector3.Dot(point - lineStart, d) / Vector3.Dot(d, d);
        t = Mathf.Clamp(t, 0f, Vector3.Magnitude(lineEnd - lineStart));
        return lineStart + t * d;
    }

    public static float DampedBounce(float x)
    {
        return Mathf.Abs(Mathf.Sin(6.28f * (x + 1f) * (x + 1f)) * (1f - x));
    }

    public static bool IsNear(float value, float about, float range)
    {
        return Mathf.Abs(value - about) < range;
    }

    public static bool IsNear(Vector3 value, Vector3 about, float range)
    {
        return (value - about).sqrMagnitude < range * range;
    }

    // Degrees on a circle, along the shorter arc; not wrapped back.
    public static float AngleBlend(float start, float end, float v)
    {
        const float half = 180f;
        if (end - start < -half)
            return start + ((360f - start) + end) * v;
        if (end - start > half)
            return start - ((360f - end) + start) * v;
        return start + (end - start) * v;
    }
}
