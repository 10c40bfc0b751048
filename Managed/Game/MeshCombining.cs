using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// One sub-mesh of a mesh and where it goes in the combined mesh.
public struct MeshInstance
{
    public Mesh mesh;
    public int subMeshIndex;
    public Matrix4x4 transform;
}

// Merges the meshes of the enabled renderers below its object into one mesh
// per material when it starts, and switches the sources off.
public class ChildMeshCombiner : MonoBehaviour
{
    public bool generateTriangleStrips = true;

    // A mesh takes fewer vertices than this.
    public const int MaxVertices = 65536;

    void Start()
    {
        Component[] filters = GetComponentsInChildren(typeof(MeshFilter));
        Matrix4x4 toLocal = transform.worldToLocalMatrix;
        Hashtable table = new Hashtable();
        Hashtable sources = new Hashtable();
        foreach (MeshFilter filter in filters)
        {
            Renderer source = filter.renderer;
            MeshInstance instance = new MeshInstance();
            instance.mesh = filter.sharedMesh;
            if (source == null || !source.enabled || instance.mesh == null)
                continue;
            instance.transform = toLocal * filter.transform.localToWorldMatrix;
            Material[] materials = source.sharedMaterials;
            for (int m = 0; m < materials.Length; m++)
            {
                instance.subMeshIndex = Mathf.Min(m, instance.mesh.subMeshCount - 1);
                List<MeshInstance> list = (List<MeshInstance>)table[materials[m]];
                if (list == null)
                {
                    list = new List<MeshInstance>();
                    table[materials[m]] = list;
                    sources[materials[m]] = new List<Renderer>();
                }
                list.Add(instance);
                ((List<Renderer>)sources[materials[m]]).Add(source);
            }
            source.enabled = false;
        }

        // A group too big for one mesh stays as it was: its renderers go back
        // on, and each draws all of its materials, so such a renderer is kept
        // whole, out of every combined mesh, or it would be drawn twice.
        Hashtable kept = new Hashtable();
        Hashtable refused = new Hashtable();
        foreach (DictionaryEntry entry in table)
        {
            Material material = (Material)entry.Key;
            List<MeshInstance> group = (List<MeshInstance>)entry.Value;
            int vertices = 0;
            foreach (MeshInstance instance in group)
                vertices += instance.mesh.vertexCount;
            if (vertices < MaxVertices)
                continue;
            Debug.Log("\"" + name + "\" leaves " + group.Count + " meshes of material \"" + material.name + "\" uncombined: " +
                      vertices + " vertices are more than one mesh takes");
            refused[material] = true;
            foreach (Renderer source in (List<Renderer>)sources[material])
                kept[source] = true;
        }
        foreach (Renderer source in kept.Keys)
            source.enabled = true;

        foreach (DictionaryEntry entry in table)
        {
            Material material = (Material)entry.Key;
            if (refused.ContainsKey(material))
                continue;
            List<MeshInstance> group = (List<MeshInstance>)entry.Value;
            List<Renderer> groupSources = (List<Renderer>)sources[material];
            List<MeshInstance> combined = new List<MeshInstance>();
            for (int i = 0; i < group.Count; i++)
                if (!kept.ContainsKey(groupSources[i]))
                    combined.Add(group[i]);
            if (combined.Count == 0)
                continue;
            MeshInstance[] instances = combined.ToArray();
            if (table.Count == 1)
            {
                MeshFilter filter = (MeshFilter)GetComponent(typeof(MeshFilter));
                if (filter == null)
                    filter = (MeshFilter)gameObject.AddComponent(typeof(MeshFilter));
                Renderer target = (Renderer)GetComponent(typeof(MeshRenderer));
                if (target == null)
                    target = (Renderer)gameObject.AddComponent(GameConstants.MeshRendererClass);
                filter.mesh = MeshCombiner.Combine(instances, generateTriangleStrips);
                target.material = material;
                target.enabled = true;
            }
            else
            {
                GameObject child = new GameObject(GameConstants.CombinedChildName);
                child.transform.parent = transform;
                child.transform.localScale = new Vector3(1, 1, 1);
                child.transform.localRotation = Quaternion.identity;
                child.transform.localPosition = new Vector3(0, 0, 0);
                MeshFilter filter = (MeshFilter)child.AddComponent(typeof(MeshFilter));
                Renderer target = (Renderer)child.AddComponent(typeof(MeshRenderer));
                target.material = material;
                filter.mesh = MeshCombiner.Combine(instances, generateTriangleStrips);
            }
        }
    }
}

// Concatenates the vertex streams of mesh instances and joins their indices
// as one triangle strip or one triangle list.
public static class MeshCombiner
{
    public static Mesh Combine(MeshInstance[] instances, bool generateStrips)
    {
        int vertexCount = 0, triangleCount = 0, stripCount = 0;
        foreach (MeshInstance instance in instances)
        {
            if (instance.mesh == null)
                continue;
            vertexCount += instance.mesh.vertexCount;
            if (generateStrips)
            {
                int n = instance.mesh.GetTriangleStrip(instance.subMeshIndex).Length;
                if (n == 0)
                {
                    generateStrips = false;
                }
                else
                {
                    if (stripCount != 0)
                        stripCount += (stripCount & 1) == 1 ? 3 : 2;
                    stripCount += n;
                }
            }
        }
        if (!generateStrips)
        {
            foreach (MeshInstance instance in instances)
                if (instance.mesh != null)
                    triangleCount += instance.mesh.GetTriangles(instance.subMeshIndex).Length;
        }

        Vector3[] positions = new Vector3[vertexCount];
        Vector3[] normals = new Vector3[vertexCount];
        Vector4[] tangents = new Vector4[vertexCount];
        Vector2[] uv = new Vector2[vertexCount];
        Vector2[] uv2 = new Vector2[vertexCount];
        Color[] colours = new Color[vertexCount];
        int[] triangles = new int[triangleCount];
        int[] strip = new int[stripCount];

        int offset = 0;
        foreach (MeshInstance instance in instances)
            if (instance.mesh != null)
                CopyPoints(instance.mesh.vertexCount, instance.mesh.vertices, positions, ref offset, instance.transform);
        offset = 0;
        foreach (MeshInstance instance in instances)
            if (instance.mesh != null)
                CopyNormals(instance.mesh.vertexCount, instance.mesh.normals, normals, ref offset, instance.transform.inverse.transpose);
        offset = 0;
        foreach (MeshInstance instance in instances)
            if (instance.mesh != null)
                CopyTangents(instance.mesh.vertexCount, instance.mesh.tangents, tangents, ref offset, instance.transform.inverse.transpose);
        offset = 0;
        foreach (MeshInstance instance in instances)
            if (instance.mesh != null)
                CopyTexCoords(instance.mesh.vertexCount, instance.mesh.uv, uv, ref offset);
        offset = 0;
        foreach (MeshInstance instance in instances)
            if (instance.mesh != null)
                CopyTexCoords(instance.mesh.vertexCount, instance.mesh.uv2, uv2, ref offset);
        offset = 0;
        foreach (MeshInstance instance in instances)
            if (instance.mesh != null)
                CopyColours(instance.mesh.vertexCount, instance.mesh.colors, colours, ref offset);

        int vertexOffset = 0, triangleOffset = 0, stripOffset = 0;
        foreach (MeshInstance instance in instances)
        {
            if (instance.mesh == null)
                continue;
            if (generateStrips)
            {
                int[] s = instance.mesh.GetTriangleStrip(instance.subMeshIndex);
                // Degenerate indices join the strips; each strip starts at an
                // even position, so every strip keeps its winding.
                if (stripOffset != 0)
                {
                    if ((stripOffset & 1) == 1)
                    {
                        strip[stripOffset] = strip[stripOffset - 1];
                        strip[stripOffset + 1] = s[0] + vertexOffset;
                        strip[stripOffset + 2] = s[0] + vertexOffset;
                        stripOffset += 3;
                    }
                    else
                    {
                        strip[stripOffset] = strip[stripOffset - 1];
                        strip[stripOffset + 1] = s[0] + vertexOffset;
                        stripOffset += 2;
                    }
                }
                for (int i = 0; i < s.Length; i++)
                    strip[stripOffset + i] = s[i] + vertexOffset;
                stripOffset += s.Length;
            }
            else
            {
                int[] t = instance.mesh.GetTriangles(instance.subMeshIndex);
                for (int i = 0; i < t.Length; i++)
                    triangles[triangleOffset + i] = t[i] + vertexOffset;
                triangleOffset += t.Length;
            }
            vertexOffset += instance.mesh.vertexCount;
        }

        Mesh mesh = new Mesh();
        mesh.name = GameConstants.CombinedMeshName;
        mesh.vertices = positions;
        mesh.normals = normals;
        mesh.colors = colours;
        mesh.uv = uv;
        mesh.uv2 = uv2;
        mesh.tangents = tangents;
        if (generateStrips)
            mesh.SetTriangleStrip(strip, 0);
        else
            mesh.triangles = triangles;
        return mesh;
    }

    public static void CopyPoints(int count, Vector3[] src, Vector3[] dst, ref int offset, Matrix4x4 m)
    {
        for (int i = 0; i < src.Length; i++)
            dst[offset + i] = m.MultiplyPoint(src[i]);
        offset += count;
    }

    public static void CopyNormals(int count, Vector3[] src, Vector3[] dst, ref int offset, Matrix4x4 m)
    {
        for (int i = 0; i < src.Length; i++)
            dst[offset + i] = m.MultiplyVector(src[i]).normalized;
        offset += count;
    }

    public static void CopyTangents(int count, Vector4[] src, Vector4[] dst, ref int offset, Matrix4x4 m)
    {
        for (int i = 0; i < src.Length; i++)
        {
            Vector4 s = src[i];
            Vector3 v = m.MultiplyVector(new Vector3(s.x, s.y, s.z)).normalized;
            dst[offset + i] = new Vector4(v.x, v.y, v.z, s.w);
        }
        offset += count;
    }

    public static void CopyTexCoords(int count, Vector2[] src, Vector2[] dst, ref int offset)
    {
        for (int i = 0; i < src.Length; i++)
            dst[offset + i] = src[i];
        offset += count;
    }

    public static void CopyColours(int count, Color[] src, Color[] dst, ref int offset)
    {
        for (int i = 0; i < src.Length; i++)
            dst[offset + i] = src[i];
        offset += count;
    }
}
