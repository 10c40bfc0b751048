using System.Collections.Generic;
using VexelEngine;

// A named list of points laid out in a scene, registered under its
// lower-cased name while the component is enabled, so that scripts can fetch
// the points by name and hand them to a move tween. Lookups return copies.
public class TweenPath : MonoBehaviour
{
    public string pathLabel = "";
    public List<Vector3> pathPoints = new List<Vector3>(new Vector3[] { Vector3.zero, Vector3.zero });
    public Color gizmoTint = new Color(0f, 1f, 1f, 1f);
    public bool showInGizmos = true;
    // Kept for scene data that carries them; the player does not read them.
    public string initialLabel = "";
    public int nodeCount;
    public bool pathVisible;

    public static Dictionary<string, TweenPath> pathsByName = new Dictionary<string, TweenPath>();

    static string Key(string name)
    {
        return (name ?? "").ToLowerInvariant();
    }

    void OnEnable()
    {
        string key = Key(pathLabel ?? "");
        if (!pathsByName.ContainsKey(key))
            pathsByName.Add(key, this);
    }

    void OnDisable()
    {
        // Only this component's own entry: a same-named component that never
        // registered must not take the first one's entry with it.
        string key = Key(pathLabel ?? "");
        TweenPath registered;
        if (pathsByName.TryGetValue(key, out registered) && ReferenceEquals(registered, this))
            pathsByName.Remove(key);
    }

    void OnDrawGizmos()
    {
        if (showInGizmos && pathPoints.Count > 0)
            TweenEngine.DrawPathGizmos(pathPoints.ToArray(), gizmoTint);
    }

    static TweenPath Find(string name)
    {
        string key = Key(name);
        TweenPath path;
        if (!pathsByName.TryGetValue(key, out path))
        {
            Debug.Log(TweenTexts.MissingPathBefore + key + TweenTexts.MissingPathAfter);
            return null;
        }
        return path;
    }

    public static Vector3[] GetPath(string name)
    {
        TweenPath path = Find(name);
        return path == null ? null : path.pathPoints.ToArray();
    }

    public static Vector3[] GetPathReversed(string name)
    {
        TweenPath path = Find(name);
        if (path == null)
            return null;
        List<Vector3> reversed = new List<Vector3>(path.pathPoints);
        reversed.Reverse();
        return reversed.ToArray();
    }
}
