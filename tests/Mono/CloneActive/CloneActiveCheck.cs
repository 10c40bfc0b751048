using System.Collections;
using VexelEngine;

// A copy's root is active whatever its source's state; every game object
// below it takes its source's own flag: for a prefab of an asset file (held
// out of the world as a template) the flag the file stores. The scripts of a
// child copied inactive do not wake until it is switched on.
public class CloneActiveCheck : SceneCheck
{
    public GameObject stored;
    public GameObject sleeping;
    public GameObject template;
    public GameObject live;

    // names and flags: the copy's children by name, each with its expected flag.
    void ExpectCopy(string what, GameObject copy, string[] names, bool[] flags)
    {
        if (!Check(copy != null, what + ": a copy"))
            return;
        Check(copy.active, what + ": the copied root is active");
        for (int i = 0; i < names.Length; i++)
        {
            Transform child = copy.transform.Find(names[i]);
            if (Check(child != null, what + ": child " + names[i]))
                CheckEqual(flags[i], child.gameObject.active, what + ": child " + names[i] + " active");
        }
        Component[] probes = copy.GetComponentsInChildren(typeof(ActiveProbe), true);
        foreach (Component c in probes)
        {
            ActiveProbe probe = (ActiveProbe)c;
            CheckEqual(probe.gameObject.active, probe.awoken, what + ": " + probe.label + " awoken");
            CheckEqual(probe.gameObject.active, probe.enabledOnce, what + ": " + probe.label + " enabled");
        }
    }

    static GameObject Copy(Object source)
    {
        Object made = Instantiate(source);
        Component component = made as Component;
        return component != null ? component.gameObject : (GameObject)made;
    }

    protected override IEnumerator Run()
    {
        yield return null;
        GameObject lazy = (GameObject)Resources.Load("prefabs/lazy", typeof(GameObject));
        Check(lazy != null, "a prefab loaded on demand");
        Check(!stored.active && !sleeping.active && !lazy.active, "the prefabs are out of the world");

        string[] both = { "Shown", "Hidden" };
        bool[] shownHidden = { true, false };
        GameObject storedCopy = Copy(stored);
        ExpectCopy("a prefab with a child stored inactive", storedCopy, both, shownHidden);
        ExpectCopy("the same prefab through its transform", Copy(stored.transform), both, shownHidden);
        ExpectCopy("a prefab loaded through Resources", Copy(lazy), new string[] { "Hidden" }, new bool[] { false });
        ExpectCopy("a prefab stored inactive", Copy(sleeping), new string[] { "Awake child" }, new bool[] { true });
        ExpectCopy("an inactive scene object", Copy(template), both, shownHidden);
        ExpectCopy("an active scene object", Copy(live), new string[0], new bool[0]);
        ExpectCopy("a copy of a copy", Copy(storedCopy), both, shownHidden);
        ExpectCopy("a prefab's inactive child alone", Copy(stored.transform.Find("Hidden").gameObject), new string[0], new bool[0]);
        Check(!stored.transform.Find("Hidden").gameObject.active, "the prefab's child stays out of the world");

        // Switched off by a script, a prefab's child is copied inactive.
        stored.transform.Find("Shown").gameObject.active = false;
        ExpectCopy("a prefab whose child a script switched off", Copy(stored), both, new bool[] { false, false });
        Check(!stored.active, "the prefab is still out of the world");

        yield return null;
        ActiveProbe hidden = (ActiveProbe)storedCopy.transform.Find("Hidden").GetComponent(typeof(ActiveProbe));
        Check(!hidden.started, "the inactive child's script did not start");
        Check(((ActiveProbe)storedCopy.GetComponent(typeof(ActiveProbe))).started, "the copied root's script started");
        hidden.gameObject.active = true;
        Check(hidden.awoken && hidden.enabledOnce, "switched on, the inactive child's script wakes");
        yield return null;
        Check(hidden.started, "and starts");
    }
}
