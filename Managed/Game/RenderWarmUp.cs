using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// Draws materials the race meets only later (the crash's burst, debris,
// puff and flash, the results panel) once in front of the race's camera
// while the loading screen still covers it, and the particle effects (the
// thrusters lit at the countdown's end, the sparks, the puffs) as the race
// draws them: the software renderer builds the code for a draw state (the
// material, and the vertex data a renderer gives it) the first time it draws
// it, which would otherwise stall the frames of the first countdown's end,
// the first scrape, the first crash and the first results. An object's
// scale is part of that state (a lit mesh scaled evenly or unevenly has its
// normals rescaled or renormalised, each its own code), so every mesh and
// material is drawn at each kind of scale. The tutorial draws its pages'
// shapes the same way, behind its backdrop.
public class RenderWarmUp : MonoBehaviour
{
    public Camera view;
    public Mesh mesh;
    public Material[] materials;
    // Particle effects, copied and made to emit; their own scripts are
    // switched off in the copies, which only show.
    public Transform[] effects;
    // What the track puts on the way (orbs, gates, blocks, props): each of
    // their shapes drawn with its own mesh and materials, without the
    // prefab's colliders and scripts.
    public Transform[] shapes;
    public int frames = 2;
    // How far in front of the view the copies stand: where a cover hides
    // them (in front of the view, under the loading screen), or behind an
    // opaque backdrop that the depth test hides them behind.
    public float distance = 4f;

    const string ObjectName = "Warm-up";

    IEnumerator Start()
    {
        if (view == null || materials == null)
            yield break;
        int effectCount = effects != null ? effects.Length : 0;
        List<GameObject> made = new List<GameObject>();
        for (int i = 0; i < materials.Length; i++)
            Draw(mesh, materials[i], made);
        for (int i = 0; i < effectCount; i++)
        {
            if (effects[i] == null)
                continue;
            Transform copy = (Transform)Instantiate(effects[i]);
            foreach (MonoBehaviour b in copy.GetComponentsInChildren(typeof(MonoBehaviour)))
                b.enabled = false;
            copy.parent = view.transform;
            copy.localPosition = new Vector3(0, 0, distance + 0.01f * made.Count);
            foreach (ParticleEmitter e in copy.GetComponentsInChildren(typeof(ParticleEmitter)))
            {
                e.emit = true;
                e.Simulate(0.1f);
            }
            made.Add(copy.gameObject);
        }
        if (shapes != null)
        {
            foreach (Transform shape in shapes)
            {
                if (shape == null)
                    continue;
                foreach (MeshFilter source in shape.GetComponentsInChildren(typeof(MeshFilter), true))
                {
                    Renderer looks = source.renderer;
                    if (looks == null || source.sharedMesh == null)
                        continue;
                    Draw(source.sharedMesh, looks.sharedMaterial, made);
                }
            }
        }
        for (int f = 0; f < frames; f++)
            yield return null;
        foreach (GameObject g in made)
        {
            if (g != null)
                Destroy(g);
        }
    }

    // Unscaled, scaled evenly, scaled unevenly.
    static readonly Vector3[] Scales = { Vector3.one, new Vector3(0.5f, 0.5f, 0.5f), new Vector3(0.5f, 1f, 0.75f) };

    void Draw(Mesh shape, Material material, List<GameObject> made)
    {
        foreach (Vector3 scale in Scales)
        {
            GameObject g = Place(made.Count);
            g.transform.localScale = scale;
            MeshFilter filter = (MeshFilter)g.AddComponent(typeof(MeshFilter));
            filter.sharedMesh = shape;
            MeshRenderer r = (MeshRenderer)g.AddComponent(typeof(MeshRenderer));
            r.sharedMaterial = material;
            made.Add(g);
        }
    }

    GameObject Place(int i)
    {
        GameObject g = new GameObject(ObjectName);
        g.layer = view.gameObject.layer;
        g.transform.parent = view.transform;
        g.transform.localPosition = new Vector3(0, 0, distance + 0.01f * i);
        g.transform.localRotation = Quaternion.identity;
        return g;
    }
}
