using VexelEngine;

// The smooth curve of a move along a path: a uniform Catmull-Rom spline over
// its own copy of the control points, where 0 gives the first path point and
// 1 the last. The fraction is not clamped.
public class PathCurve
{
    public Vector3[] points;

    public PathCurve(Vector3[] controlPoints)
    {
        points = new Vector3[controlPoints.Length];
        System.Array.Copy(controlPoints, points, controlPoints.Length);
    }

    public Vector3 Interpolate(float t)
    {
        return TweenEngine.PathPoint(points, t);
    }
}
