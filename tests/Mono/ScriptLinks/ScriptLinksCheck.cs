using System.Collections;
using VexelEngine;

// Script components that name each other, whichever of them the loader reads
// first: a pair, a cycle of three, arrays, lists and nested objects, across
// files, within a stored prefab (loaded with the level or on demand) and in
// its copy.
public class ScriptLinksCheck : SceneCheck
{
    public LinkNode a, c;
    public LinkNode stored;
    public GameObject prefab;

    static string Label(LinkNode node)
    {
        return node == null ? "(null)" : node.label;
    }

    void Linked(LinkNode from, string to, string what)
    {
        CheckEqual(to, Label(from != null ? from.other : null), what);
        CheckEqual(to, Label(from != null ? from.otherAtAwake : null), what + ", seen in Awake");
    }

    // Stored objects of asset files never wake.
    void StoredLinked(LinkNode from, string to, string what)
    {
        CheckEqual(to, Label(from != null ? from.other : null), what);
    }

    protected override IEnumerator Run()
    {
        Check(a != null && c != null, "the check's own fields name the scene's nodes");
        if (a == null || c == null)
            yield break;
        LinkNode b = a.other;
        Linked(a, "b", "a names b (read first)");
        Linked(b, "a", "b names a");

        Linked(c, "d", "c names d");
        Linked(c != null ? c.other : null, "e", "d names e");
        Linked(c != null && c.other != null ? c.other.other : null, "c", "e names c");
        Check(c.other != null && c.other.other != null && c.other.other.other == c, "the cycle of three closes");

        CheckEqual(3, a.all != null ? a.all.Length : -1, "a's array");
        if (a.all != null && a.all.Length == 3)
            CheckEqual("a b c", Label(a.all[0]) + " " + Label(a.all[1]) + " " + Label(a.all[2]), "the array names a, b and c");
        CheckEqual(2, a.list != null ? a.list.Count : -1, "a's list");
        if (a.list != null && a.list.Count == 2)
            CheckEqual("c b", Label(a.list[0]) + " " + Label(a.list[1]), "the list names c and b");
        CheckEqual("c", Label(a.holder != null ? a.holder.link : null), "a's nested object names c");

        // The shared asset file's own pair, and a stored prefab with one.
        StoredLinked(stored, "stored two", "a script of the asset file names its neighbour");
        StoredLinked(stored != null ? stored.other : null, "stored one", "and back");

        Check(prefab != null, "the prefab");
        if (prefab == null)
            yield break;
        LinkNode root = (LinkNode)prefab.GetComponent(typeof(LinkNode));
        LinkNode child = root != null ? root.other : null;
        CheckEqual("prefab root", Label(root), "the prefab's root node");
        CheckEqual("prefab child", Label(child), "the prefab's root names its child's node");
        StoredLinked(child, "prefab root", "the child names the root");

        // A prefab of a file loaded on demand, whose scripts name each other.
        GameObject lazy = (GameObject)Resources.Load("links/lazy", typeof(GameObject));
        Check(lazy != null, "the prefab loaded on demand");
        LinkNode lazyRoot = lazy != null ? (LinkNode)lazy.GetComponent(typeof(LinkNode)) : null;
        CheckEqual("lazy root", Label(lazyRoot), "its root node");
        StoredLinked(lazyRoot, "lazy child", "its root names its child's node");
        StoredLinked(lazyRoot != null ? lazyRoot.other : null, "lazy root", "and the child the root");

        GameObject copy = (GameObject)Instantiate(prefab);
        LinkNode copyRoot = (LinkNode)copy.GetComponent(typeof(LinkNode));
        LinkNode copyChild = copyRoot != null ? copyRoot.other : null;
        Check(copyChild != null && copyChild != child && copyChild.transform.parent == copy.transform, "the copy's root names the copy's child");
        Check(copyChild != null && copyChild.other == copyRoot, "the copy's child names the copy's root");
        Check(copyRoot != null && copyRoot.otherAtAwake == copyChild && copyChild.otherAtAwake == copyRoot, "the copy's links are there in Awake");
        yield return null;
    }
}
