using System;
using System.Globalization;
using System.Text;
using VexelEngine;

// Curves for laying things out along a smooth line; each draws itself as
// gizmos: 20 white segments and a blue tangent at t.
public static class CurveGizmos
{
    public const int Segments = 20;

    public delegate Vector3 PointAt(float t);

    public static void DrawCurve(PointAt point, PointAt tangent, float t)
    {
        Gizmos.color = Color.white;
        Vector3 last = point(0);
        for (int i = 1; i <= Segments; i++)
        {
            Vector3 next = point((float)i / Segments);
            Gizmos.DrawLine(last, next);
            last = next;
        }
        Gizmos.color = Color.blue;
        Vector3 p = point(t);
        Gizmos.DrawLine(p, p + tangent(t));
    }
}

public class QuadraticCurve
{
    public Vector3 start, end, control;

    public QuadraticCurve(Vector3 start, Vector3 end, Vector3 control)
    {
        this.start = start;
        this.end = end;
        this.control = control;
    }

    public Vector3 GetPoint(float t)
    {
        float s = 1 - t;
        return s * s * start + 2 * s * t * control + t * t * end;
    }

    public Vector3 GetTangent(float t)
    {
        return (2 * start - 4 * control + 2 * end) * t + 2 * control - 2 * start;
    }

    public void DrawGizmos(float t)
    {
        Gizmos.color = Color.red;
        Gizmos.DrawLine(start, control);
        Gizmos.DrawLine(control, end);
        CurveGizmos.DrawCurve(GetPoint, GetTangent, t);
    }
}

public class CubicCurve
{
    public Vector3 start, end, control1, control2;

    public CubicCurve(Vector3 start, Vector3 end, Vector3 control1, Vector3 control2)
    {
        this.start = start;
        this.end = end;
        this.control1 = control1;
        this.control2 = control2;
    }

    public Vector3 GetPoint(float t)
    {
        float s = 1 - t;
        return s * s * s * start + 3 * s * s * t * control1 + 3 * s * t * t * control2 + t * t * t * end;
    }

    public Vector3 GetTangent(float t)
    {
        return (-3 * start + 9 * control1 - 9 * control2 + 3 * end) * (t * t) + (6 * start - 12 * control1 + 6 * control2) * t
               - 3 * start + 3 * control1;
    }

    public void DrawGizmos(float t)
    {
        Gizmos.color = Color.red;
        Gizmos.DrawLine(start, control1);
        Gizmos.DrawLine(control2, end);
        Gizmos.DrawSphere(start, 1.0f);
        Gizmos.DrawSphere(control1, 0.5f);
        Gizmos.color = Color.blue;
        Gizmos.DrawSphere(end, 1.0f);
        Gizmos.DrawSphere(control2, 0.5f);
        CurveGizmos.DrawCurve(GetPoint, GetTangent, t);
    }
}

// Passes through every point but the first and the last, which only shape
// the ends; needs four points at least.
public class CatmullRomSpline
{
    public Vector3[] points;

    public CatmullRomSpline(Vector3[] points)
    {
        this.points = (Vector3[])points.Clone();
    }

    void Section(float t, out int i, out float u)
    {
        int sections = points.Length - 3;
        i = Mathf.Min(Mathf.FloorToInt(t * sections), sections - 1);
        u = t * sections - i;
    }

    public Vector3 GetPoint(float t)
    {
        int i;
        float u;
        Section(t, out i, out u);
        Vector3 a = points[i], b = points[i + 1], c = points[i + 2], d = points[i + 3];
        return 0.5f * ((-a + 3 * b - 3 * c + d) * (u * u * u) + (2 * a - 5 * b + 4 * c - d) * (u * u) + (-a + c) * u + 2 * b);
    }

    public Vector3 GetTangent(float t)
    {
        int i;
        float u;
        Section(t, out i, out u);
        Vector3 a = points[i], b = points[i + 1], c = points[i + 2], d = points[i + 3];
        return 1.5f * (-a + 3 * b - 3 * c + d) * (u * u) + (2 * a - 5 * b + 4 * c - d) * u + 0.5f * (c - a);
    }

    public void DrawGizmos(float t)
    {
        CurveGizmos.DrawCurve(GetPoint, GetTangent, t);
    }
}

// Random operations over the game's random source.
public static class RandomUtil
{
    public static int[] Identity(int n)
    {
        int[] a = new int[n];
        for (int i = 0; i < n; i++)
            a[i] = i;
        return a;
    }

    public static float Value()
    {
        return GameRandom.value;
    }

    public static int Range(int min, int max)
    {
        return GameRandom.Range(min, max);
    }

    public static int Index(int n)
    {
        return Range(0, n);
    }

    // Every position swaps with one drawn from the whole array.
    public static void Shuffle(int[] a)
    {
        for (int i = 0; i < a.Length; i++)
        {
            int j = Index(a.Length);
            int t = a[i];
            a[i] = a[j];
            a[j] = t;
        }
    }

    public static int Sum(int[] a)
    {
        int s = 0;
        foreach (int v in a)
            s += v;
        return s;
    }

    public static float Sum(float[] w)
    {
        float s = 0;
        foreach (float v in w)
            s += v;
        return s;
    }

    public static int PickWeighted(float[] w, float total)
    {
        if (w.Length == 0)
            throw new IndexOutOfRangeException("no weights to pick from");
        float r = total * Value();
        for (int i = 0; i < w.Length; i++)
        {
            if (r < w[i])
                return i;
            r -= w[i];
        }
        return w.Length - 1;
    }

    public static int PickWeighted(float[] w)
    {
        return PickWeighted(w, Sum(w));
    }

    // k distinct values of 0 .. n - 1 in ascending order.
    public static int[] SampleSorted(int n, int k)
    {
        int[] result = new int[k];
        while (n > 0)
        {
            if (Value() < (float)k / n)
            {
                k -= 1;
                result[k] = n - 1;
                if (k == 0)
                    break;
            }
            n -= 1;
        }
        if (k != 0)
            result[0] = 0;
        return result;
    }

    public static string Join(int[] a)
    {
        if (a.Length == 0)
            return GameConstants.EmptyListText;
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < a.Length; i++)
        {
            if (i > 0)
                b.Append(GameConstants.ListSeparator);
            b.Append(a[i].ToString(CultureInfo.InvariantCulture));
        }
        return b.ToString();
    }

    public static string Join(float[] a)
    {
        if (a.Length == 0)
            return GameConstants.EmptyListText;
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < a.Length; i++)
        {
            if (i > 0)
                b.Append(GameConstants.ListSeparator);
            b.Append(a[i].ToString(CultureInfo.InvariantCulture));
        }
        return b.ToString();
    }
}

// Draws indices in proportion to their weights in constant time (the alias
// method); logs its tables when built.
public class AliasSampler
{
    public float[] probabilities;
    public int[] aliases;
    public float average;

    public AliasSampler(float[] weights)
    {
        int n = weights == null ? 0 : weights.Length;
        if (n == 0)
        {
            // Nothing to divide among: every sample is 0.
            Debug.LogError("An alias sampler needs one weight at least; it samples 0");
            probabilities = new float[0];
            aliases = new int[0];
            return;
        }
        probabilities = (float[])weights.Clone();
        float sum = RandomUtil.Sum(probabilities);
        Debug.Log(string.Format(CultureInfo.InvariantCulture, GameConstants.AliasWeightsFormat, RandomUtil.Join(probabilities)));
        average = sum / n;
        Debug.Log(string.Format(CultureInfo.InvariantCulture, GameConstants.AliasAverageFormat, average));
        int[] order = new int[n];
        int lo = 0, hi = n - 1;
        for (int i = 0; i < n; i++)
        {
            if (probabilities[i] < average)
                order[lo++] = i;
            else
                order[hi--] = i;
        }
        Debug.Log(string.Format(CultureInfo.InvariantCulture, GameConstants.AliasOrderFormat, RandomUtil.Join(order)));
        hi += 1;
        Debug.Log(string.Format(CultureInfo.InvariantCulture, GameConstants.AliasLargeFormat, hi));
        aliases = new int[n];
        for (int k = 0; k < n - 1; k++)
        {
            // Float rounding can leave the last large entry just under the
            // average before the small ones are used up: with no large one
            // left, the entries still waiting each fill their own cell.
            if (hi >= n)
            {
                for (int j = k; j < n; j++)
                {
                    probabilities[order[j]] = average;
                    aliases[order[j]] = order[j];
                }
                break;
            }
            int small = order[k];
            float excess = average - probabilities[small];
            int large = order[hi];
            probabilities[large] -= excess;
            aliases[small] = large;
            if (probabilities[large] < average)
                hi += 1;
        }
        aliases[order[n - 1]] = order[n - 1];
    }

    public int Sample()
    {
        int n = probabilities.Length;
        if (n == 0)
            return 0;
        float x = RandomUtil.Value() * n;
        int i = Mathf.Min(Mathf.FloorToInt(x), n - 1);
        float f = (x - i) * average;
        return f < probabilities[i] ? i : aliases[i];
    }
}
