using System.Globalization;
using VexelEngine;

// The kit's one test of the numbers that become a vertex, a texture
// coordinate, a size or a position: NaN and the infinities (whether passed
// in or reached by a sum that overflowed) are never written; the setter
// that met one logs one error naming its object and the value, and keeps
// the last good value.
public static class KitValues
{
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
            Refuse("Sprite", objectName, "frame rate", Text(framesPerSecond));
            return kept;
        }
        if (framesPerSecond > HighestFrameRate)
        {
            Debug.LogError("Sprite \"" + objectName + "\": the frame rate " + Text(framesPerSecond) + " is above the fastest, " +
                           Text(HighestFrameRate) + " frames a second, which is used instead.");
            framesPerSecond = HighestFrameRate;
        }
        return 1f / framesPerSecond;
    }

    // The one writer of a kit object's place: a position that is not finite
    // (passed in, or reached by a sum or a camera's projection that
    // overflowed) is one error naming the object, and the object stays.
    public static bool Place(Transform t, Vector3 position, bool local, string kind, string objectName, string what)
    {
        if (!Finite(position))
        {
            Refuse(kind, objectName, what, Text(position));
            return false;
        }
        if (local)
            t.localPosition = position;
        else
            t.position = position;
        return true;
    }

    // kind: what the object is ("Sprite", "Text", "List"); what: the value's
    // name ("size", "offset"); value: the value as text.
    public static void Refuse(string kind, string objectName, string what, string value)
    {
        Debug.LogError(kind + " \"" + objectName + "\": the " + what + " " + value +
                       " is refused (not a finite number, or what it makes overflows); the last good value is kept.");
    }
}
