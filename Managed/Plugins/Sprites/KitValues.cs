using System.Globalization;
using VexelEngine;

// The kit's one test of the numbers that become a vertex, a texture
// coordinate, a colour, a size or a position: NaN and the infinities
// (whether passed in or reached by a sum that overflowed) are never
// written; the setter that met one logs one error naming its object and the
// value, and keeps the last good value. And the kit's sinks, where such
// numbers are written: a kit object's pose (Place, Pose, NewObject), the
// vertices, texture coordinates and colours its meshes take (MeshArrays),
// and the most one mesh holds (LargestMeshVertices). The tween engine
// tests its numbers here too.
public static class KitValues
{
    // One mesh holds this many vertices at most: past it the engine refuses
    // the whole mesh and nothing of it is drawn. A sprite manager's slots
    // and a text's characters (four vertices each) are bounded by it.
    public const int LargestMeshVertices = 65000;

    // x - x is 0 for every finite x and NaN for NaN and both infinities.
    public static bool Finite(float v)
    {
        return v - v == 0f;
    }

    public static bool Finite(Vector2 v)
    {
        return Finite(v.x) && Finite(v.y);
    }

    public static bool Finite(Vector3 v)
    {
        return Finite(v.x) && Finite(v.y) && Finite(v.z);
    }

    public static bool Finite(Color c)
    {
        return Finite(c.r) && Finite(c.g) && Finite(c.b) && Finite(c.a);
    }

    public static bool Finite(Rect r)
    {
        return Finite(r.x) && Finite(r.y) && Finite(r.width) && Finite(r.height) && Finite(r.x + r.width) && Finite(r.y + r.height);
    }

    public static bool Finite(Quaternion q)
    {
        return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w);
    }

    // Every element from first on, count of them (clipped to the array).
    public static bool Finite(Vector3[] v, int first, int count)
    {
        if (v == null)
            return true;
        int end = System.Math.Min(v.Length, first + count);
        for (int i = System.Math.Max(0, first); i < end; ++i)
            if (v[i].x - v[i].x != 0f || v[i].y - v[i].y != 0f || v[i].z - v[i].z != 0f)
                return false;
        return true;
    }

    public static bool Finite(Vector2[] v, int first, int count)
    {
        if (v == null)
            return true;
        int end = System.Math.Min(v.Length, first + count);
        for (int i = System.Math.Max(0, first); i < end; ++i)
            if (v[i].x - v[i].x != 0f || v[i].y - v[i].y != 0f)
                return false;
        return true;
    }

    public static bool Finite(Color[] c, int first, int count)
    {
        if (c == null)
            return true;
        int end = System.Math.Min(c.Length, first + count);
        for (int i = System.Math.Max(0, first); i < end; ++i)
            if (!Finite(c[i]))
                return false;
        return true;
    }

    public static string Text(float v)
    {
        return v.ToString("R", CultureInfo.InvariantCulture);
    }

    public static string Text(float a, float b)
    {
        return "(" + Text(a) + ", " + Text(b) + ")";
    }

    public static string Text(Vector3 v)
    {
        return "(" + Text(v.x) + ", " + Text(v.y) + ", " + Text(v.z) + ")";
    }

    public static string Text(Color c)
    {
        return "(r " + Text(c.r) + ", g " + Text(c.g) + ", b " + Text(c.b) + ", a " + Text(c.a) + ")";
    }

    public static string Text(Rect r)
    {
        return "(x " + Text(r.x) + ", y " + Text(r.y) + ", width " + Text(r.width) + ", height " + Text(r.height) + ")";
    }

    // The fastest an animation steps: beyond it a frame of the game would
    // step one cell per due frame by the million (a frame rate of 3e9 took
    // seconds a frame, and more each frame). The slowest: below it a frame
    // would never come (the animation freezes).
    public const float HighestFrameRate = 1000f;
    public const float LowestFrameRate = 0.0001f;

    // The one way a frame rate becomes seconds per frame: a rate that is not
    // a finite number or is below the slowest is refused (one error, kept
    // stays); one above the fastest is bounded to it with one error.
    public static float FrameSeconds(float framesPerSecond, string objectName, float kept)
    {
        if (!Finite(framesPerSecond) || framesPerSecond < LowestFrameRate)
        {
            Refuse("Sprite", objectName, "frame rate", Text(framesPerSecond), "not a finite number of frames a second from " + Text(LowestFrameRate) + " on");
            return kept;
        }
        if (framesPerSecond > HighestFrameRate)
        {
            Bounded("Sprite", objectName, "frame rate", Text(framesPerSecond), Text(HighestFrameRate) + " frames a second",
                    "above the fastest");
            framesPerSecond = HighestFrameRate;
        }
        return 1f / framesPerSecond;
    }

    // A sequence's own frame rate as seconds per frame: judged as above,
    // and the rate used written back to the sequence, so that its next play
    // (a sequence replaying itself at its end plays every few frames) finds
    // it sound and says nothing again: one error, not one per replay.
    public static float SequenceFrameSeconds(ref float framesPerSecond, string objectName, float kept)
    {
        float seconds = FrameSeconds(framesPerSecond, objectName, kept);
        if (!(Finite(framesPerSecond) && framesPerSecond >= LowestFrameRate && framesPerSecond <= HighestFrameRate))
            framesPerSecond = System.Math.Min(System.Math.Max(1f / seconds, LowestFrameRate), HighestFrameRate);
        return seconds;
    }

    // The one writer of a kit object's place: a position that is not finite
    // (passed in, or reached by a sum or a camera's projection that
    // overflowed) is one error naming the object, and the object stays.
    public static bool Place(Transform t, Vector3 position, bool local, string kind, string objectName, string what)
    {
        return Pose(t, local ? PoseChannel.LocalPosition : PoseChannel.Position, position, kind, objectName, what);
    }

    public enum PoseChannel { LocalPosition, Position, LocalScale, LocalEulerAngles }

    // The largest coordinate, scale or angle a pose takes from the kit or a
    // tween. A finite value far beyond it (3e9, 3e38) is taken, and then an
    // ordinary call (a parent turned or scaled, a path or a second move from
    // there) overflows to infinity or NaN: a world of a hundred thousand
    // kilometres keeps every such product finite.
    public const float LargestPoseValue = 1e8f;

    // Finite, and within LargestPoseValue on every axis.
    public static bool Posable(Vector3 v)
    {
        return Finite(v) && System.Math.Abs(v.x) <= LargestPoseValue && System.Math.Abs(v.y) <= LargestPoseValue &&
               System.Math.Abs(v.z) <= LargestPoseValue;
    }

    // The one writer of a kit object's pose, by channel: a value that is
    // not finite is one error and the object keeps its pose, and so is a
    // transform that is missing. objectName: the name the error gives (null:
    // the transform's own, asked only then).
    public static bool Pose(Transform t, PoseChannel channel, Vector3 value, string kind, string objectName, string what)
    {
        if (Missing(t, kind, objectName ?? "", "transform to place"))
            return false;
        return PoseStep(t, channel, value, kind, objectName, what);
    }

    // The same for an animation's step, which asks nothing of the engine
    // first (a call per animation and frame): a destroyed transform throws
    // the engine's null-reference error, which the step takes as its
    // subject gone.
    internal static bool PoseStep(Transform t, PoseChannel channel, Vector3 value, string kind, string objectName, string what)
    {
        if (!Posable(value))
        {
            Refuse(kind, objectName ?? (t ? t.name : ""), what, Text(value),
                   "not a finite number within " + Text(LargestPoseValue) + " on each axis");
            return false;
        }
        switch (channel)
        {
            case PoseChannel.LocalPosition: t.localPosition = value; break;
            case PoseChannel.Position: t.position = value; break;
            case PoseChannel.LocalScale: t.localScale = value; break;
            default: t.localEulerAngles = value; break;
        }
        return true;
    }

    // A new game object for a kit object's Create: named, and placed and
    // turned as asked where that is finite (else it stays at the origin,
    // unturned, with one error).
    public static GameObject NewObject(string name, Vector3 position, Quaternion rotation)
    {
        GameObject go = new GameObject(name);
        if (!Finite(position) || !Finite(rotation))
        {
            Refuse("New object", name, "place", Text(position) + " turned " + rotation);
            return go;
        }
        go.transform.position = position;
        go.transform.rotation = rotation;
        return go;
    }

    // The one test before a mesh of the kit takes vertices, texture
    // coordinates and colours (a sprite's quad, a manager's slot, a text's
    // characters): from first on, count of each, all finite. A script can
    // write into the arrays a quad hands out; nothing it wrote that is not a
    // number reaches the mesh. False (with one error naming the object)
    // when refused.
    public static bool MeshArrays(Vector3[] vertices, Vector2[] coords, Color[] colors, int first, int count, string kind, string objectName)
    {
        if (Finite(vertices, first, count) && Finite(coords, first, count) && Finite(colors, first, count))
            return true;
        Refuse(kind, objectName, "mesh's vertices, texture coordinates or colours", "(" + count + " from " + first + ")");
        return false;
    }

    // A value that is not a finite number, or past a named limit, is
    // replaced (by the limit, or a value that ends what it would never end),
    // with one error in the same form as a refusal: what is used instead.
    public static void Bounded(string kind, string objectName, string what, string value, string used)
    {
        Bounded(kind, objectName, what, value, used, "not a finite number, or out of range");
    }

    public static void Bounded(string kind, string objectName, string what, string value, string used, string why)
    {
        Debug.LogError(kind + " \"" + objectName + "\": the " + what + " " + value + " is refused (" + why + "); " + used + " is used instead.");
    }

    // The one test of an object a kit operation is handed: none, or one
    // that was destroyed, is one error in one form (kind and name of the
    // object asked, what it was handed), and the operation does nothing.
    // True when missing.
    public static bool Missing(object handed, string kind, string objectName, string what)
    {
        VexelEngine.Object engineObject = handed as VexelEngine.Object;
        if ((object)engineObject != null ? (bool)engineObject : handed != null)
            return false;
        Debug.LogError(kind + " \"" + objectName + "\": the " + what + " is missing or was destroyed; nothing is done.");
        return true;
    }

    // An enumeration value that names none of its members is one error,
    // and the caller keeps (or takes) a member instead. True when known.
    public static bool Known<T>(T value, string kind, string objectName, string what) where T : struct
    {
        if (System.Enum.IsDefined(typeof(T), value))
            return true;
        Refuse(kind, objectName, what, System.Convert.ToInt64(value, CultureInfo.InvariantCulture).ToString(CultureInfo.InvariantCulture),
               "not one of its " + typeof(T).Name + " values");
        return false;
    }

    // kind: what the object is ("Sprite", "Text", "List"); what: the value's
    // name ("size", "offset"); value: the value as text.
    public static void Refuse(string kind, string objectName, string what, string value)
    {
        Refuse(kind, objectName, what, value, "not a finite number, or what it makes overflows");
    }

    // why: what the value is not ("not one of its four states").
    public static void Refuse(string kind, string objectName, string what, string value, string why)
    {
        Debug.LogError(kind + " \"" + objectName + "\": the " + what + " " + value + " is refused (" + why + "); the last good value is kept.");
    }
}
