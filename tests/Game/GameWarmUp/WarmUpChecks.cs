using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// The race's warm-up meets each draw state the race gives its shapes. The
// track places them scaled, and their parts are scaled in the prefab; the
// renderer builds separate code for a lit mesh unscaled, scaled evenly
// (normals rescaled) and scaled unevenly (normals renormalised), so a
// warm-up that drew each shape at one scale left the first scaled orb of a
// cold start to build its code in the middle of the countdown's end.
public class WarmUpChecks : SceneCheck
{
    public Material material;

    protected override IEnumerator Run()
    {
        Mesh mesh = Quad();
        GameObject shape = new GameObject("Shape");
        shape.transform.position = new Vector3(0, -100, 0);
        Part(shape, mesh, Vector3.one);
        Part(shape, mesh, new Vector3(0.6f, 0.6f, 0.6f));
        // Hidden until its page shows, as the tutorial's shapes are.
        Part(shape, Quad(), new Vector3(1f, 2f, 1f)).active = false;

        GameObject viewObject = new GameObject("View");
        Camera view = (Camera)viewObject.AddComponent(typeof(Camera));
        RenderWarmUp warmUp = (RenderWarmUp)viewObject.AddComponent(typeof(RenderWarmUp));
        warmUp.view = view;
        warmUp.mesh = mesh;
        warmUp.materials = new Material[] { material };
        warmUp.shapes = new Transform[] { shape.transform };

        List<string> drawn = new List<string>();
        for (int f = 0; f < warmUp.frames + 2; f++)
        {
            foreach (MeshRenderer r in FindObjectsOfType(typeof(MeshRenderer)))
            {
                if (r.transform.parent == viewObject.transform && !drawn.Contains(Key(r)))
                    drawn.Add(Key(r));
            }
            yield return Frames(1);
        }
        Check(drawn.Count > 0, "the warm-up draws");
        foreach (string kind in new string[] { "unscaled", "even", "uneven" })
            Check(drawn.Contains(mesh.GetInstanceID() + "/" + material.GetInstanceID() + "/" + kind), "its materials drawn " + kind);
        // The shape placed as it is, and scaled evenly and unevenly.
        foreach (Vector3 placed in new Vector3[] { Vector3.one, new Vector3(2f, 2f, 2f), new Vector3(1f, 3f, 1f) })
        {
            shape.transform.localScale = placed;
            foreach (MeshRenderer r in shape.GetComponentsInChildren(typeof(MeshRenderer), true))
                Check(drawn.Contains(Key(r)), "a part drawn " + Kind(r.transform.lossyScale) + " placed at " + placed);
        }
        CheckEqual(0, CountChildren(viewObject.transform), "and then leaves nothing behind");
    }

    static int CountChildren(Transform t)
    {
        int n = 0;
        foreach (Transform child in t)
            n++;
        return n;
    }

    static Mesh Quad()
    {
        Mesh m = new Mesh();
        m.vertices = new Vector3[] { new Vector3(-1, -1, 0), new Vector3(1, -1, 0), new Vector3(1, 1, 0), new Vector3(-1, 1, 0) };
        m.normals = new Vector3[] { -Vector3.forward, -Vector3.forward, -Vector3.forward, -Vector3.forward };
        m.triangles = new int[] { 0, 2, 1, 0, 3, 2 };
        return m;
    }

    GameObject Part(GameObject shape, Mesh mesh, Vector3 scale)
    {
        GameObject g = new GameObject("Part");
        g.transform.parent = shape.transform;
        g.transform.localPosition = Vector3.zero;
        g.transform.localScale = scale;
        MeshFilter filter = (MeshFilter)g.AddComponent(typeof(MeshFilter));
        filter.sharedMesh = mesh;
        MeshRenderer r = (MeshRenderer)g.AddComponent(typeof(MeshRenderer));
        r.sharedMaterial = material;
        return g;
    }

    static string Key(MeshRenderer r)
    {
        MeshFilter filter = (MeshFilter)r.GetComponent(typeof(MeshFilter));
        return filter.sharedMesh.GetInstanceID() + "/" + r.sharedMaterial.GetInstanceID() + "/" + Kind(r.transform.lossyScale);
    }

    static string Kind(Vector3 s)
    {
        const float e = 1e-4f;
        bool even = Mathf.Abs(s.x - s.y) < e && Mathf.Abs(s.y - s.z) < e;
        if (even && Mathf.Abs(s.x - 1f) < e)
            return "unscaled";
        return even ? "even" : "uneven";
    }
}
