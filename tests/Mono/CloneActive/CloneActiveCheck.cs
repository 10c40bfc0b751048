using System.Collections;
using VexelEngine;

// A copy's root is active whatever its source's state; every game object
// below it takes its source's own flag. A prefab of an asset file answers
// the flag its file stores, and a script may switch it, but it stays out of
// the world as a template: its own scripts never wake. The scripts of a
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
        Check(stored.active && !sleeping.active && lazy.active, "the prefabs answer the flags their files store");
        Check(stored.transform.Find("Shown").gameObject.active && !stored.transform.Find("Hidden").gameObject.active,
              "and so do their children");
        Check(GameObject.Find("Stored") == null && GameObject.Find("Lazy") == null, "the prefabs are out of the world");
        foreach (GameObject prefab in new GameObject[] { stored, sleeping, lazy })
            foreach (Component c in prefab.GetComponentsInChildren(typeof(ActiveProbe), true))
                Check(!((ActiveProbe)c).awoken && !((ActiveProbe)c).enabledOnce, ((ActiveProbe)c).label + ": a template's script never wakes");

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
        Check(!stored.transform.Find("Hidden").gameObject.active, "the prefab's child stored inactive stays so");

        // Switched off by a script, a prefab's child is copied inactive.
        stored.transform.Find("Shown").gameObject.active = false;
        ExpectCopy("a prefab whose child a script switched off", Copy(stored), both, new bool[] { false, false });
        Check(stored.active, "the prefab keeps its own flag");

        // Switched on by a script, a prefab's child stored inactive is copied
        // active, and stays out of the world itself.
        GameObject hiddenTemplate = stored.transform.Find("Hidden").gameObject;
        hiddenTemplate.active = true;
        Check(hiddenTemplate.active, "a script switches the prefab's child on");
        ActiveProbe hiddenProbe = (ActiveProbe)hiddenTemplate.GetComponent(typeof(ActiveProbe));
        Check(!hiddenProbe.awoken && !hiddenProbe.enabledOnce, "switched on, the prefab's child does not wake");
        Check(GameObject.Find("Hidden") == null, "nor joins the world");
        ExpectCopy("a prefab whose child a script switched on", Copy(stored), both, new bool[] { false, true });
        hiddenTemplate.active = false;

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
