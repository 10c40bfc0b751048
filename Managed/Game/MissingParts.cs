using System.Collections.Generic;
using VexelEngine;

// A part a damaged level lost (a component a load repair removed, a
// reference into a file that could not be read): the script that needs it
// checks once and leaves out what it would have done with it, said in one
// line naming the object, rather than fail every frame or every call.
public static class MissingParts
{
    static readonly Dictionary<string, bool> s_Said = new Dictionary<string, bool>();

    // A part used every frame: when it is lost the script is switched off.
    public static bool Check(Object part, MonoBehaviour owner, string what)
    {
        if (part != null)
            return true;
        Say("'" + owner.gameObject.name + "' has no " + what + " (a damaged level?): its " + owner.GetType().Name +
            " is left out");
        owner.enabled = false;
        return false;
    }

    // A part used now and then (a prefab to copy): what needs it is left
    // out, said once.
    public static bool Has(Object part, Component owner, string what)
    {
        if (part != null)
            return true;
        Say("'" + owner.gameObject.name + "' has no " + what + " (a damaged level?): what needs it is left out");
        return false;
    }

    static void Say(string line)
    {
        if (s_Said.ContainsKey(line))
            return;
        s_Said[line] = true;
        Debug.LogError(line);
    }
}
