using System.Collections.Generic;
using VexelEngine;

// Collects the faces of one of a chunk's two meshes and uploads them once.
public class ChunkMeshBuilder
{
    public GameObject gameObject;
    public MeshRenderer renderer;
    public Mesh mesh;
    public List<Vector3> vertices;
    public List<int> triangles;
    public List<Vector2> uvs;
    public List<Color> colours;

    public ChunkMeshBuilder(string name, Transform parent, Material material)
    {
        Create(name, parent, material);
    }

    public void Create(string name, Transform parent, Material material)
    {
        gameObject = new GameObject(name);
        gameObject.transform.parent = parent;
        renderer = (MeshRenderer)gameObject.AddComponent(typeof(MeshRenderer));
        MeshFilter filter = (MeshFilter)gameObject.AddComponent(typeof(MeshFilter));
        mesh = new Mesh();
        mesh.name = name;
        filter.mesh = mesh;
        renderer.sharedMaterial = material;
        vertices = new List<Vector3>();
        triangles = new List<int>();
        uvs = new List<Vector2>();
        colours = new List<Color>();
    }

    public void Finish(string layerName, string tag, bool addCollider)
    {
        mesh.vertices = vertices.ToArray();
        mesh.colors = colours.ToArray();
        mesh.uv = uvs.ToArray();
        mesh.triangles = triangles.ToArray();
        mesh.RecalculateNormals();
        mesh.RecalculateBounds();
        mesh.Optimize();
        if (!addCollider)
            return;
        int layer = LayerMask.NameToLayer(layerName);
        if (layer < 0)
            Debug.LogError("The layer \"" + layerName + "\" of the chunk blocks is not defined");
        else
            gameObject.layer = layer;
        gameObject.tag = tag;
        MeshCollider collider = (MeshCollider)gameObject.AddComponent(typeof(MeshCollider));
        collider.sharedMesh = mesh;
    }
}
