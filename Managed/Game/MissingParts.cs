using VexelEngine;

// A part a damaged level lost (a component a load repair removed, a
// reference that reads as null): the script that needs it every frame
// checks once, at its start, and leaves out what it would have done with it,
// said in one line naming the object, rather than fail every frame.
public static class MissingParts
{
    // True when the part is there; otherwise says so once and switches the
    // script off.
    public static bool Check(Object part, MonoBehaviour owner, string what)
    {
        if (part != null)
            return true;
        Debug.LogError("'" + owner.gameObject.name + "' has no " + what + " (a damaged level?): its " + owner.GetType().Name +
                       " is left out");
        owner.enabled = false;
        return false;
    }
}
