using System.Runtime.CompilerServices;
using VexelEngine;

// Where a sprite's quad lives. The sprite fills the corner and texture
// coordinate arrays and asks the quad to publish them.
public interface ISpriteQuad
{
    SpriteRoot Sprite { get; set; }
    Texture Texture { get; }
    Material Material { get; }
    Vector3[] Corners { get; }
    Vector2[] TexCoords { get; }
    void Setup();
    void PushCorners();
    void PushTexCoords();
    void PushColor(Color color);
    void SetHidden(bool hide);
    bool IsHidden { get; }
}

// A stand-alone sprite's quad: a four-vertex mesh of its own on the sprite's
// game object, drawn by its own renderer.
public class OwnMeshQuad : ISpriteQuad
{
    protected SpriteRoot sprite;
    protected MeshFilter meshFilter;
    protected Renderer meshRenderer;
    protected Mesh mesh;
    protected Texture texture;
    protected Vector3[] corners;
    protected Color[] colors;
    protected Vector2[] texCoords;
    protected int[] triangles;
    // What the mesh last received: a state change that lands on the same
    // corners or coordinates costs no mesh write (nor a bounds pass). The
    // corners are fields of the quad, read and written with it: a resize
    // of many sprites touches one array fewer per sprite.
    Vector3 pushedCorner0, pushedCorner1, pushedCorner2, pushedCorner3;
    Vector2[] pushedTexCoords;
    bool cornersPushed;
    bool texCoordsPushed;
    // A push was refused (its numbers not all finite) and said so: said
    // once until a push is taken again.
    bool refusalSaid;

    // Set when the quad is of this class itself: its sprite's SetColor then
    // writes the colour as PushColor would, without calling it.
    internal readonly bool plainColorPush;

    public OwnMeshQuad()
    {
        plainColorPush = GetType() == typeof(OwnMeshQuad);
        // What a resize and a recolour touch is made first, next to the
        // quad, and the rest after it.
        corners = new Vector3[4];
        colors = new Color[4];
        texCoords = new Vector2[4];
        pushedTexCoords = new Vector2[4];
        triangles = new int[6];
    }

    // Exact comparison: the engine's vector equality tolerates small
    // differences a sprite may rely on showing.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    static bool SameCorner(ref Vector3 a, ref Vector3 b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }

    static bool SameTexCoords(Vector2[] a, Vector2[] b)
    {
        for (int i = 0; i < 4; ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y)
                return false;
        return true;
    }

    void ForgetPushes()
    {
        cornersPushed = false;
        texCoordsPushed = false;
    }

    public virtual SpriteRoot Sprite
    {
        get { return sprite; }
        set
        {
            sprite = value;
            if (sprite == null)
                return;
            if (sprite.MeshRecord != this)
                sprite.MeshRecord = this;
            GameObject owner = sprite.gameObject;
            meshFilter = (MeshFilter)owner.GetComponent(typeof(MeshFilter));
            if (meshFilter == null)
                meshFilter = (MeshFilter)owner.AddComponent(typeof(MeshFilter));
            meshRenderer = (Renderer)owner.GetComponent(typeof(Renderer));
            if (meshRenderer == null)
                meshRenderer = (Renderer)owner.AddComponent(KitTexts.MeshRendererType);
            Mesh = meshFilter.sharedMesh;
            ReadTexture();
        }
    }

    private void ReadTexture()
    {
        if (meshRenderer == null)
            return;
        Material material = meshRenderer.sharedMaterial;
        if (material != null)
            texture = material.GetTexture(KitTexts.MainTextureProperty);
    }

    public virtual Texture Texture { get { return texture; } }

    public virtual Material Material
    {
        get { return meshRenderer != null ? meshRenderer.sharedMaterial : null; }
        set
        {
            if (meshRenderer == null)
                return;
            meshRenderer.sharedMaterial = value;
            texture = value != null ? value.mainTexture : null;
            if (sprite != null && texture != null)
                sprite.SetTextureSize(texture);
        }
    }

    public virtual Vector3[] Corners { get { return corners; } }
    public virtual Vector2[] TexCoords { get { return texCoords; } }
    public virtual Mesh Mesh { get { return mesh; } set { mesh = value; ForgetPushes(); } }

    public virtual void Setup()
    {
        ForgetPushes();
        // A quad no sprite took, or one whose sprite has no mesh filter
        // (removed since), has nothing to set up.
        if (sprite == null || !meshFilter)
        {
            Debug.LogError("A sprite's own quad was set up without its sprite and mesh; nothing is drawn.");
            return;
        }
        if (mesh == null)
        {
            meshFilter.sharedMesh = new Mesh();
            mesh = meshFilter.sharedMesh;
            if (sprite.persistent)
                Object.DontDestroyOnLoad(mesh);
        }
        mesh.Clear();
        mesh.vertices = corners;
        mesh.uv = texCoords;
        mesh.colors = colors;
        mesh.triangles = triangles;
        SetTriangles((int)sprite.winding);

        sprite.InitUVs();
        sprite.SetPixelToUV(sprite.pixelInset);

        if (sprite.sizeFromTexels)
        {
            if (texture == null)
                ReadTexture();
            if (texture != null)
                sprite.SetTextureSize(texture);
            sprite.UpdateWorldUnitsPerPixel(sprite.viewCamera != null ? sprite.viewCamera : Camera.main);
        }
        else if (!sprite.startHidden)
        {
            sprite.SetSize(sprite.width, sprite.height);
        }
        mesh.RecalculateNormals();
        sprite.SetColor(sprite.color);
    }

    // Before Setup made the mesh the arrays keep what was pushed; Setup
    // hands them to the mesh.
    // The pushes test the reference only: the sprite drops the mesh when it
    // destroys it, and an engine-object test per push costs an engine call.
    public virtual void PushCorners()
    {
        if ((object)mesh == null)
            return;
        Vector3[] four = corners;
        if (cornersPushed && SameCorner(ref four[0], ref pushedCorner0) && SameCorner(ref four[1], ref pushedCorner1)
            && SameCorner(ref four[2], ref pushedCorner2) && SameCorner(ref four[3], ref pushedCorner3))
            return;
        if (!Sound(four, null, 0))
            return;
        mesh.vertices = four;
        mesh.RecalculateBounds();
        pushedCorner0 = four[0];
        pushedCorner1 = four[1];
        pushedCorner2 = four[2];
        pushedCorner3 = four[3];
        cornersPushed = true;
    }

    public virtual void PushTexCoords()
    {
        if ((object)mesh == null)
            return;
        if (texCoordsPushed && SameTexCoords(texCoords, pushedTexCoords))
            return;
        if (!Sound(null, texCoords, 0))
            return;
        mesh.uv = texCoords;
        pushedTexCoords[0] = texCoords[0];
        pushedTexCoords[1] = texCoords[1];
        pushedTexCoords[2] = texCoords[2];
        pushedTexCoords[3] = texCoords[3];
        texCoordsPushed = true;
    }

    public virtual unsafe void PushColor(Color color)
    {
        if (!KitValues.Finite(color))
        {
            KitValues.Refuse("Sprite", sprite ? sprite.name : "", "colour", KitValues.Text(color));
            return;
        }
        long* bits = (long*)&color;
        WriteColor(bits[0], bits[1]);
    }

    // The mesh takes the quad's corners or coordinates only when all are
    // finite (a script may have written into the arrays it hands out);
    // a refusal is said once until a push is taken again.
    bool Sound(Vector3[] four, Vector2[] coords, int unused)
    {
        if (KitValues.Finite(four, 0, 4) && KitValues.Finite(coords, 0, 4))
        {
            refusalSaid = false;
            return true;
        }
        if (!refusalSaid)
        {
            refusalSaid = true;
            KitValues.MeshArrays(four, coords, null, 0, 4, "Sprite", sprite ? sprite.name : "");
        }
        return false;
    }

    // The colour's two 8-byte halves into the four corner colours, then
    // the mesh's colours set.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    internal void WriteColor(long low, long high)
    {
        Color[] four = colors;
        QuadColors.FillFour(four, 0, low, high);
        if ((object)mesh != null)
            mesh.colors = four;
    }

    public virtual void SetHidden(bool hide)
    {
        if (meshRenderer != null)
            meshRenderer.enabled = !hide;
    }

    public virtual bool IsHidden { get { return meshRenderer == null || !meshRenderer.enabled; } }

    // The sprite mirrors its corners for the other winding; the indices stay.
    public virtual void SetTriangles(int winding)
    {
        triangles[0] = 0;
        triangles[1] = 3;
        triangles[2] = 1;
        triangles[3] = 3;
        triangles[4] = 2;
        triangles[5] = 1;
        if (mesh != null)
            mesh.triangles = triangles;
    }

    public void KeepMeshAcrossLoads()
    {
        if (mesh != null)
            Object.DontDestroyOnLoad(mesh);
    }
}

// A quad's four corner colours written at once. The runtime copies a Color
// as four 4-byte pieces and reads it back as two 8-byte halves, a read that
// waits for those stores; the callers take the halves once and write them
// here as one run of eight words (the same bits).
internal static class QuadColors
{
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    internal static unsafe void FillFour(Color[] colors, int first, long low, long high)
    {
        if ((uint)(first + 3) >= (uint)colors.Length)
            throw new System.IndexOutOfRangeException();
        fixed (Color* run = &colors[first])
        {
            long* words = (long*)run;
            words[0] = low;
            words[1] = high;
            words[2] = low;
            words[3] = high;
            words[4] = low;
            words[5] = high;
            words[6] = low;
            words[7] = high;
        }
    }
}
