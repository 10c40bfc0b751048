using VexelEngine;

namespace RenderTests
{
    // A quad over the whole view, built as a script builds one: its mesh, a
    // 2x2 texture filled from colours, a material of its own, tinted.
    public static class QuadPainter
    {
        public static string Paint(Shader shader)
        {
            GameObject quad = new GameObject("Quad", typeof(MeshFilter));
            quad.AddComponent("MeshRenderer");

            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(-1, -1, 0), new Vector3(1, -1, 0), new Vector3(1, 1, 0), new Vector3(-1, 1, 0) };
            mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1) };
            // Both windings: seen from either side.
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2 };
            mesh.RecalculateBounds();
            ((MeshFilter)quad.GetComponent(typeof(MeshFilter))).mesh = mesh;

            Texture2D texture = new Texture2D(2, 2, TextureFormat.RGBA32, false);
            texture.SetPixels(new Color[] { new Color(1, 0, 0, 1), new Color(0, 1, 0, 1), new Color(0, 0, 1, 1), new Color(1, 1, 1, 1) });
            texture.Apply();

            Material material = new Material(shader);
            material.mainTexture = texture;
            material.color = new Color(1, 0.5f, 1, 1);
            quad.renderer.material = material;
            return quad.renderer.sharedMaterial.GetColor("_Color") + " " + texture.width + "x" + texture.height;
        }
    }
}
