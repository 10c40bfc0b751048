using System.Collections;
using VexelEngine;

// Draws materials the race meets only later (the crash's burst, debris,
// puff and flash, the results panel) once in front of the race's camera
// while the loading screen still covers it: the software renderer builds
// the code for a material's draw state the first time it draws it, which
// would otherwise stall the frames of the first countdown's end, the first
// crash and the first results.
public class RenderWarmUp : MonoBehaviour
{
    public Camera view;
    public Mesh mesh;
    public Material[] materials;
    public int frames = 2;

    const float Distance = 4f;
    const string ObjectName = "Warm-up";

    IEnumerator Start()
    {
        if (view == null || materials == null)
            yield break;
        GameObject[] made = new GameObject[materials.Length];
        for (int i = 0; i < materials.Length; i++)
        {
            GameObject g = Place(i);
            MeshFilter filter = (MeshFilter)g.AddComponent(typeof(MeshFilter));
            filter.sharedMesh = mesh;
            MeshRenderer r = (MeshRenderer)g.AddComponent(typeof(MeshRenderer));
            r.sharedMaterial = materials[i];
            made[i] = g;
        }
        for (int f = 0; f < frames; f++)
            yield return null;
        foreach (GameObject g in made)
        {
            if (g != null)
                Destroy(g);
        }
    }

    GameObject Place(int i)
    {
        GameObject g = new GameObject(ObjectName);
        g.layer = view.gameObject.layer;
        g.transform.parent = view.transform;
        g.transform.localPosition = new Vector3(0, 0, Distance + 0.01f * i);
        g.transform.localRotation = Quaternion.identity;
        return g;
    }
}
