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

    // kind: what the object is ("Sprite", "Text", "List"); what: the value's
    // name ("size", "offset"); value: the value as text.
    public static void Refuse(string kind, string objectName, string what, string value)
    {
        Debug.LogError(kind + " \"" + objectName + "\": the " + what + " " + value +
                       " is refused (not a finite number, or what it makes overflows); the last good value is kept.");
    }
}
