using System;
using VexelEngine;

// Paths given as arrays of points: the curve through them, its length,
// placing objects on it and drawing it with gizmo lines (which draw nothing
// in the player; the computations still run).
public partial class TweenEngine
{
    public const string GizmoMode = "gizmos";
    public const string HandleMode = "handles";
    const int SamplesPerPoint = 20;

    // The transforms' positions; a missing array or transform is one
    // error and an empty path (which every caller refuses or skips).
    static Vector3[] Positions(Transform[] path)
    {
        if (path == null)
            return new Vector3[0];
        Vector3[] points = new Vector3[path.Length];
        for (int i = 0; i < path.Length; i++)
        {
            if (!path[i])
            {
                Debug.LogError(TweenTexts.ErrorBadFraction + "(a transform of the path is missing or was destroyed)");
                return new Vector3[0];
            }
            points[i] = path[i].position;
        }
        return points;
    }

    // A path the curve operations can use: two points at least, all finite.
    static bool UsablePath(Vector3[] path)
    {
        if (path == null || path.Length < 2)
            return false;
        foreach (Vector3 p in path)
            if (!FiniteVector(p))
                return false;
        return true;
    }

    // The path's points with a reflected control point at each end, or, for
    // a closed path, the wrapped neighbours so that the curve joins smoothly.
    public static Vector3[] PathControlPoints(Vector3[] path)
    {
        // A path too short for a curve stands still at its point (or at the
        // origin): the callers get a curve they can sample, and an error.
        if (path == null || path.Length < 2)
        {
            Debug.LogError(TweenTexts.ErrorBadFraction + "(a path of " + (path == null ? 0 : path.Length) + " points)");
            Vector3 p = path != null && path.Length == 1 ? path[0] : Vector3.zero;
            path = new Vector3[] { p, p };
        }
        int n = path.Length + 2;
        Vector3[] c = new Vector3[n];
        Array.Copy(path, 0, c, 1, path.Length);
        c[0] = c[1] + (c[1] - c[2]);
        c[n - 1] = c[n - 2] + (c[n - 2] - c[n - 3]);
        if (c[1] == c[n - 2])
        {
            c[0] = c[n - 3];
            c[n - 1] = c[2];
        }
        return c;
    }

    public static Vector3 PathPoint(Vector3[] c, float t)
    {
        if (c == null || c.Length < 4 || !IsFinite(t))
        {
            Debug.LogError(TweenTexts.ErrorBadFraction + t.ToString("R", System.Globalization.CultureInfo.InvariantCulture));
            return c != null && c.Length > 1 ? c[1] : Vector3.zero;
        }
        int sections = c.Length - 3;
        // A fraction before the start continues the first section backwards,
        // as one past the end continues the last.
        double scaled = Math.Floor((double)t * sections);
        int i = scaled < 0 ? 0 : scaled > sections - 1 ? sections - 1 : (int)scaled;
        float u = t * sections - i;
        Vector3 a = c[i], b = c[i + 1], d = c[i + 3];
        Vector3 cc = c[i + 2];
        return 0.5f * ((-a + 3f * b - 3f * cc + d) * (u * u * u) + (2f * a - 5f * b + 4f * cc - d) * (u * u) + (-a + cc) * u + 2f * b);
    }

    public static float PathLength(Vector3[] path)
    {
        if (!UsablePath(path))
        {
            Debug.LogError(TweenTexts.ErrorBadFraction + "(the path's length: a path of two finite points at least is needed)");
            return 0f;
        }
        Vector3[] c = PathControlPoints(path);
        Vector3 p = PathPoint(c, 0f);
        float length = 0f;
        int m = path.Length * SamplesPerPoint;
        for (int i = 1; i <= m; i++)
        {
            Vector3 q = PathPoint(c, (float)i / m);
            length += Vector3.Distance(p, q);
            p = q;
        }
        return length;
    }

    public static float PathLength(Transform[] path)
    {
        return PathLength(Positions(path));
    }

    public static Vector3 PointOnPath(Vector3[] path, float fraction)
    {
        return PathPoint(PathControlPoints(path), fraction);
    }

    public static Vector3 PointOnPath(Transform[] path, float fraction)
    {
        return PointOnPath(Positions(path), fraction);
    }

    public static void PutOnPath(GameObject target, Vector3[] path, float fraction)
    {
        PutOnPath(target ? target.transform : null, path, fraction);
    }

    // The one writer of the placing family: a missing object, a path that
    // makes no curve, or a point that is not finite (a fraction far past
    // the ends) is one error and the object stays.
    public static void PutOnPath(Transform target, Vector3[] path, float fraction)
    {
        if (!target)
        {
            Debug.LogError(TweenTexts.ErrorDestroyedTarget);
            return;
        }
        if (!UsablePath(path) || !IsFinite(fraction))
        {
            Debug.LogError(TweenTexts.ErrorBadFraction + fraction.ToString("R", System.Globalization.CultureInfo.InvariantCulture) +
                           " (a path of " + (path == null ? 0 : path.Length) + " points)");
            return;
        }
        Vector3 point = PointOnPath(path, fraction);
        if (!FiniteVector(point))
        {
            Debug.LogError(TweenTexts.ErrorBadFraction + fraction.ToString("R", System.Globalization.CultureInfo.InvariantCulture) +
                           " (the point " + point + " is not finite)");
            return;
        }
        target.position = point;
    }

    public static void PutOnPath(GameObject target, Transform[] path, float fraction)
    {
        PutOnPath(target ? target.transform : null, Positions(path), fraction);
    }

    public static void PutOnPath(Transform target, Transform[] path, float fraction)
    {
        PutOnPath(target, Positions(path), fraction);
    }

    public static void DrawLine(Vector3[] line) { DrawLineGizmos(line); }
    public static void DrawLine(Vector3[] line, Color color) { DrawLineGizmos(line, color); }
    public static void DrawLine(Transform[] line) { DrawLineGizmos(line); }
    public static void DrawLine(Transform[] line, Color color) { DrawLineGizmos(line, color); }

    public static void DrawLineGizmos(Vector3[] line) { DrawLineGizmos(line, TweenDefaults.gizmoColor); }
    public static void DrawLineGizmos(Transform[] line) { DrawLineGizmos(line, TweenDefaults.gizmoColor); }

    public static void DrawLineGizmos(Vector3[] line, Color color)
    {
        if (line != null && line.Length > 0)
            DrawLineSegments(line, color, GizmoMode);
    }

    public static void DrawLineGizmos(Transform[] line, Color color)
    {
        if (line != null && line.Length > 0)
            DrawLineSegments(Positions(line), color, GizmoMode);
    }

    public static void DrawLineHandles(Vector3[] line) { DrawLineHandles(line, TweenDefaults.gizmoColor); }
    public static void DrawLineHandles(Transform[] line) { DrawLineHandles(line, TweenDefaults.gizmoColor); }

    public static void DrawLineHandles(Vector3[] line, Color color)
    {
        if (line != null && line.Length > 0)
            DrawLineSegments(line, color, HandleMode);
    }

    public static void DrawLineHandles(Transform[] line, Color color)
    {
        if (line != null && line.Length > 0)
            DrawLineSegments(Positions(line), color, HandleMode);
    }

    public static void DrawPath(Vector3[] path) { DrawPathGizmos(path); }
    public static void DrawPath(Vector3[] path, Color color) { DrawPathGizmos(path, color); }
    public static void DrawPath(Transform[] path) { DrawPathGizmos(path); }
    public static void DrawPath(Transform[] path, Color color) { DrawPathGizmos(path, color); }

    public static void DrawPathGizmos(Vector3[] path) { DrawPathGizmos(path, TweenDefaults.gizmoColor); }
    public static void DrawPathGizmos(Transform[] path) { DrawPathGizmos(path, TweenDefaults.gizmoColor); }

    public static void DrawPathGizmos(Vector3[] path, Color color)
    {
        if (path != null && path.Length > 0)
            DrawPathCurve(path, color, GizmoMode);
    }

    public static void DrawPathGizmos(Transform[] path, Color color)
    {
        if (path != null && path.Length > 0)
            DrawPathCurve(Positions(path), color, GizmoMode);
    }

    public static void DrawPathHandles(Vector3[] path) { DrawPathHandles(path, TweenDefaults.gizmoColor); }
    public static void DrawPathHandles(Transform[] path) { DrawPathHandles(path, TweenDefaults.gizmoColor); }

    public static void DrawPathHandles(Vector3[] path, Color color)
    {
        if (path != null && path.Length > 0)
            DrawPathCurve(path, color, HandleMode);
    }

    public static void DrawPathHandles(Transform[] path, Color color)
    {
        if (path != null && path.Length > 0)
            DrawPathCurve(Positions(path), color, HandleMode);
    }

    public static void DrawLineSegments(Vector3[] points, Color color, string mode)
    {
        if (points == null)
            return;
        Gizmos.color = color;
        for (int i = 0; i < points.Length - 1; i++)
        {
            if (mode == GizmoMode)
                Gizmos.DrawLine(points[i], points[i + 1]);
            else if (mode == HandleMode)
                Debug.LogError(TweenTexts.ErrorNoHandles);
        }
    }

    public static void DrawPathCurve(Vector3[] path, Color color, string mode)
    {
        if (!UsablePath(path))
            return;
        Vector3[] c = PathControlPoints(path);
        Vector3 p = PathPoint(c, 0f);
        Gizmos.color = color;
        int m = path.Length * SamplesPerPoint;
        for (int i = 1; i <= m; i++)
        {
            Vector3 q = PathPoint(c, (float)i / m);
            if (mode == GizmoMode)
                Gizmos.DrawLine(q, p);
            else if (mode == HandleMode)
                Debug.LogError(TweenTexts.ErrorNoHandles);
            p = q;
        }
    }
}
