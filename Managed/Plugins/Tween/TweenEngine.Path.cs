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

    static Vector3[] Positions(Transform[] path)
    {
        Vector3[] points = new Vector3[path.Length];
        for (int i = 0; i < path.Length; i++)
            points[i] = path[i].position;
        return points;
    }

    // The path's points with a reflected control point at each end, or, for
    // a closed path, the wrapped neighbours so that the curve joins smoothly.
    public static Vector3[] PathControlPoints(Vector3[] path)
    {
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
        int sections = c.Length - 3;
        int i = Math.Min((int)Math.Floor(t * sections), sections - 1);
        float u = t * sections - i;
        Vector3 a = c[i], b = c[i + 1], d = c[i + 3];
        Vector3 cc = c[i + 2];
        return 0.5f * ((-a + 3f * b - 3f * cc + d) * (u * u * u) + (2f * a - 5f * b + 4f * cc - d) * (u * u) + (-a + cc) * u + 2f * b);
    }

    public static float PathLength(Vector3[] path)
    {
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
        target.transform.position = PointOnPath(path, fraction);
    }

    public static void PutOnPath(Transform target, Vector3[] path, float fraction)
    {
        target.position = PointOnPath(path, fraction);
    }

    public static void PutOnPath(GameObject target, Transform[] path, float fraction)
    {
        target.transform.position = PointOnPath(path, fraction);
    }

    public static void PutOnPath(Transform target, Transform[] path, float fraction)
    {
        target.position = PointOnPath(path, fraction);
    }

    public static void DrawLine(Vector3[] line) { DrawLineGizmos(line); }
    public static void DrawLine(Vector3[] line, Color color) { DrawLineGizmos(line, color); }
    public static void DrawLine(Transform[] line) { DrawLineGizmos(line); }
    public static void DrawLine(Transform[] line, Color color) { DrawLineGizmos(line, color); }

    public static void DrawLineGizmos(Vector3[] line) { DrawLineGizmos(line, TweenDefaults.gizmoColor); }
    public static void DrawLineGizmos(Transform[] line) { DrawLineGizmos(line, TweenDefaults.gizmoColor); }

    public static void DrawLineGizmos(Vector3[] line, Color color)
    {
        if (line.Length > 0)
            DrawLineSegments(line, color, GizmoMode);
    }

    public static void DrawLineGizmos(Transform[] line, Color color)
    {
        if (line.Length > 0)
            DrawLineSegments(Positions(line), color, GizmoMode);
    }

    public static void DrawLineHandles(Vector3[] line) { DrawLineHandles(line, TweenDefaults.gizmoColor); }
    public static void DrawLineHandles(Transform[] line) { DrawLineHandles(line, TweenDefaults.gizmoColor); }

    public static void DrawLineHandles(Vector3[] line, Color color)
    {
        if (line.Length > 0)
            DrawLineSegments(line, color, HandleMode);
    }

    public static void DrawLineHandles(Transform[] line, Color color)
    {
        if (line.Length > 0)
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
        if (path.Length > 0)
            DrawPathCurve(path, color, GizmoMode);
    }

    public static void DrawPathGizmos(Transform[] path, Color color)
    {
        if (path.Length > 0)
            DrawPathCurve(Positions(path), color, GizmoMode);
    }

    public static void DrawPathHandles(Vector3[] path) { DrawPathHandles(path, TweenDefaults.gizmoColor); }
    public static void DrawPathHandles(Transform[] path) { DrawPathHandles(path, TweenDefaults.gizmoColor); }

    public static void DrawPathHandles(Vector3[] path, Color color)
    {
        if (path.Length > 0)
            DrawPathCurve(path, color, HandleMode);
    }

    public static void DrawPathHandles(Transform[] path, Color color)
    {
        if (path.Length > 0)
            DrawPathCurve(Positions(path), color, HandleMode);
    }

    public static void DrawLineSegments(Vector3[] points, Color color, string mode)
    {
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
