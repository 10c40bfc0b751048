using System.Collections;
using VexelEngine;

// Prefabs stored in asset files (one loaded with the level, one loaded on
// demand through Resources) are templates: they answer the flag their files
// store, but their scripts never run. Their copies, and the scene's own
// objects, run as usual.
public class PrefabAssetsCheck : SceneCheck
{
    public GameObject prefab;

    void Counts(int awakes, int enables, int starts, string what)
    {
        CheckEqual(awakes, PrefabProbe.awakes, what + ": Awake");
        CheckEqual(enables, PrefabProbe.enables, what + ": OnEnable");
        CheckEqual(starts, PrefabProbe.starts, what + ": Start");
    }

    protected override IEnumerator Run()
    {
        yield return Frames(3);
        Counts(1, 1, 1, "only the scene's probe runs");
        Check(PrefabProbe.updates >= 3, "the scene's probe updates");
        Check(prefab != null, "the stored prefab");
        Check(prefab.active && prefab.transform.GetChild(0).gameObject.active, "it answers the flags its file stores");
        Check(GameObject.Find("Stored") == null && GameObject.Find("StoredChild") == null, "stored objects are not in the world");
        CheckEqual(1, FindObjectsOfType(typeof(PrefabProbe)).Length, "one probe in the world");

        GameObject lazy = (GameObject)Resources.Load("prefabs/lazy", typeof(GameObject));
        Check(lazy != null, "a prefab loaded on demand");
        Check(lazy.active, "it answers the flag its file stores");
        int updates = PrefabProbe.updates;
        yield return Frames(2);
        Counts(1, 1, 1, "a prefab loaded on demand does not run");
        CheckEqual(updates + 2, PrefabProbe.updates, "still only the scene's probe updates");

        GameObject copy = (GameObject)Instantiate(prefab);
        Check(copy.active, "the copy is active");
        Check(copy.transform.childCount == 1 && copy.transform.GetChild(0).gameObject.active, "and so is its child");
        Counts(3, 3, 1, "the copy and its child awake at once");
        GameObject lazyCopy = (GameObject)Instantiate(lazy);
        Check(lazyCopy.active, "the copy of the prefab loaded on demand is active");
        Counts(4, 4, 1, "it awakes too");
        yield return null;
        Counts(4, 4, 4, "the copies start");
        CheckEqual(4, FindObjectsOfType(typeof(PrefabProbe)).Length, "four probes in the world");
        Check(GameObject.Find("Stored") == null && GameObject.Find("Lazy") == null, "the prefabs stay out of the world");
        Counts(4, 4, 4, "the prefabs themselves never ran");
    }
}
