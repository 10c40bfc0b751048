using System.Collections;
using System.Runtime.CompilerServices;
using VexelEngine;

// The shared arrays of one terrain layer's mesh. Sections write into them by
// slot; the layer uploads them in one go.
public class TerrainMeshBuffers
{
    public Vector3[] vertices;
    public int[] triangles;
    public Vector2[] uv;
    public Color[] colours;
}

// The eight cells around a cell.
public class CellNeighbours
{
    public GridCell back;
    public GridCell front;
    public GridCell left;
    public GridCell right;
    public GridCell backLeft;
    public GridCell backRight;
    public GridCell frontLeft;
    public GridCell frontRight;
}

// The heights of the eight cells around a cell, kept exactly.
internal struct NeighbourHeights
{
    public double back;
    public double front;
    public double left;
    public double right;
    public double backLeft;
    public double backRight;
    public double frontLeft;
    public double frontRight;

    public NeighbourHeights(CellNeighbours n)
    {
        back = n.back.height;
        front = n.front.height;
        left = n.left.height;
        right = n.right.height;
        backLeft = n.backLeft.height;
        backRight = n.backRight.height;
        frontLeft = n.frontLeft.height;
        frontRight = n.frontRight.height;
    }
}

// One face of the grid world's terrain: four vertices and two triangles at
// fixed slots of its layer's buffers, rewritten for whichever cell its
// section shows.
public class TerrainQuad
{
    public int[] vertexSlots = new int[4];
    public int[] triangleSlots = new int[6];
    public int[] uvSlots = new int[4];
    public int[] colourSlots = new int[4];
    public int kind;
    // The first of the consecutive vertex and triangle slots, kept so that a
    // build writes straight into the buffers without reading the slot arrays.
    int m_Vertex;
    int m_Index;

    public const int KindTop = 0;
    public const int KindBackWall = 1;
    public const int KindLeftWall = 3;
    public const int KindRightWall = 4;
    public const int KindGround = 5;

    // The atlas is 4 x 4 tiles; uvs keep a small inset from the tile edges so
    // that filtering never reads the neighbouring tile.
    public const float TileSize = 0.25f;
    public const float TileInset = 0.01f;
    public const int TopTile = 12;
    public const int WallRow = 2;

    public void Init(int quadKind, int vertexStart, int indexStart)
    {
        kind = quadKind;
        m_Vertex = vertexStart;
        m_Index = indexStart;
        for (int k = 0; k < 4; k++)
        {
            vertexSlots[k] = vertexStart + k;
            uvSlots[k] = vertexStart + k;
            colourSlots[k] = vertexStart + k;
        }
        for (int k = 0; k < 6; k++)
            triangleSlots[k] = indexStart + k;
    }

    public void WriteDefaultTriangles(TerrainMeshBuffers buffers)
    {
        SetTriangles(buffers, false);
    }

    // The build calls this for every quad: the player's runtime inlines only
    // tiny methods unless asked, and a call costs as much as the writes.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public void SetTriangles(TerrainMeshBuffers buffers, bool otherDiagonal)
    {
        int[] t = buffers.triangles;
        int v0 = m_Vertex, i = m_Index;
        if (otherDiagonal)
        {
            t[i] = v0; t[i + 1] = v0 + 1; t[i + 2] = v0 + 3;
            t[i + 3] = v0 + 1; t[i + 4] = v0 + 2; t[i + 5] = v0 + 3;
        }
        else
        {
            t[i] = v0; t[i + 1] = v0 + 1; t[i + 2] = v0 + 2;
            t[i + 3] = v0 + 2; t[i + 4] = v0 + 3; t[i + 5] = v0;
        }
    }

    // Greater than 0 when one of the three cells at a corner is higher than
    // the cell itself.
    public static float Occlusion(float height, float a, float b, float c)
    {
        return Mathf.Min(1, (Mathf.Max(a, height) - height) + (Mathf.Max(b, height) - height) + (Mathf.Max(c, height) - height));
    }

    public void SetAtlasUV(TerrainMeshBuffers buffers, float column, float row, float stretch)
    {
        float u0 = column * TileSize, w0 = row * TileSize, s = stretch * TileSize;
        float left = u0 + TileInset, right = u0 + TileSize - TileInset;
        float bottom = w0 + TileInset - s, top = w0 + TileSize - TileInset;
        Vector2[] uv = buffers.uv;
        int v = m_Vertex;
        uv[v].x = left; uv[v].y = bottom;
        uv[v + 1].x = left; uv[v + 1].y = top;
        uv[v + 2].x = right; uv[v + 2].y = top;
        uv[v + 3].x = right; uv[v + 3].y = bottom;
    }

    public void SetTileUV(TerrainMeshBuffers buffers, int tile, float stretch)
    {
        // The integer division already is whole: no rounding call needed.
        SetAtlasUV(buffers, tile % 4, tile / 4, stretch);
    }

    // Walls use atlas row 2; a wall taller than one unit reaches down into
    // rows 1 and 0.
    public void SetWallUV(TerrainMeshBuffers buffers, int column, float stretch)
    {
        if (column > 3)
            return;
        SetAtlasUV(buffers, column, WallRow, stretch);
    }

    // The player's runtime rounds every float it stores through one
    // register, so each rounding waits for the one before it, and it copies
    // a struct read from a local or an array element through a temporary
    // before storing it; a struct copied from a reference to another
    // reference is moved straight. The build below stores as few floats as
    // it can and writes the buffers' elements in place through references:
    // a corner is copied whole from the one before and only its changed
    // coordinates computed, untiled atlas corners come from a table, and a
    // colour is worked out only when a corner uses it. Every stored value is
    // the one the vector and colour operators gave (checked bit for bit
    // against them), and the elements are written in the same order as
    // before, each checked against its array.

    // The atlas corners of one tile, in corner order.
    struct TileCorners
    {
        public Vector2 c0;
        public Vector2 c1;
        public Vector2 c2;
        public Vector2 c3;
    }

    // The sixteen tiles' corners, unstretched.
    static readonly TileCorners[] s_TileCorners = MakeTileCorners();

    static TileCorners[] MakeTileCorners()
    {
        Vector2[] corners = new Vector2[64];
        for (int tile = 0; tile < 16; tile++)
            WriteTileCorners(corners, tile * 4, (float)(tile % 4), (float)(tile / 4), 0f);
        TileCorners[] tiles = new TileCorners[16];
        for (int tile = 0; tile < 16; tile++)
        {
            tiles[tile].c0 = corners[tile * 4];
            tiles[tile].c1 = corners[tile * 4 + 1];
            tiles[tile].c2 = corners[tile * 4 + 2];
            tiles[tile].c3 = corners[tile * 4 + 3];
        }
        return tiles;
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    static void Copy(ref Vector2 to, ref Vector2 from)
    {
        to = from;
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    static void Copy(ref Vector3 to, ref Vector3 from)
    {
        to = from;
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    static void Copy(ref Color to, ref Color from)
    {
        to = from;
    }

    // The atlas tile at a whole column and row, its bottom lowered by
    // `lowered` (the stretch times the tile size, rounded), as SetAtlasUV
    // writes it.
    static void WriteTileCorners(Vector2[] uv, int v, double column, double row, double lowered)
    {
        ref Vector2 c0 = ref uv[v];
        c0.x = (float)(column * TileSize + TileInset);
        c0.y = (float)(row * TileSize + TileInset - lowered);
        ref Vector2 c1 = ref uv[v + 1];
        Copy(ref c1, ref c0);
        c1.y = (float)(row * TileSize + TileSize - TileInset);
        ref Vector2 c2 = ref uv[v + 2];
        Copy(ref c2, ref c1);
        c2.x = (float)(column * TileSize + TileSize - TileInset);
        ref Vector2 c3 = ref uv[v + 3];
        Copy(ref c3, ref c2);
        c3.y = c0.y;
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    void WriteTile(Vector2[] uv, int tile, double lowered)
    {
        int v = m_Vertex;
        if (lowered == 0 && tile >= 0 && tile < 16)
        {
            ref TileCorners corners = ref s_TileCorners[tile];
            Copy(ref uv[v], ref corners.c0);
            Copy(ref uv[v + 1], ref corners.c1);
            Copy(ref uv[v + 2], ref corners.c2);
            Copy(ref uv[v + 3], ref corners.c3);
            return;
        }
        WriteTileCorners(uv, v, (float)(tile % 4), (float)(tile / 4), lowered);
    }

    // A wall's corners: the origin plus (x0, low, z0), (x0, high, z0),
    // (x1, high, z1), (x1, low, z1); low and high come rounded.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    void WriteWallCorners(Vector3[] v, ref Vector3 origin, double low, double high, double x0, double z0, double x1, double z1)
    {
        int i = m_Vertex;
        ref Vector3 c0 = ref v[i];
        c0.x = (float)(origin.x + x0);
        c0.y = (float)(origin.y + low);
        c0.z = (float)(origin.z + z0);
        ref Vector3 c1 = ref v[i + 1];
        Copy(ref c1, ref c0);
        c1.y = (float)(origin.y + high);
        ref Vector3 c2 = ref v[i + 2];
        Copy(ref c2, ref c1);
        c2.x = (float)(origin.x + x1);
        c2.z = (float)(origin.z + z1);
        ref Vector3 c3 = ref v[i + 3];
        Copy(ref c3, ref c2);
        c3.y = c0.y;
    }

    // The wall colour less the tint into `shaded`, plus the highlight into
    // `lit` when a corner is lit.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    static void WallShades(ref Color wall, TerrainPalette palette, bool anyLit, out Color shaded, out Color lit)
    {
        shaded.r = wall.r - palette.occlusionTint.r; shaded.g = wall.g - palette.occlusionTint.g;
        shaded.b = wall.b - palette.occlusionTint.b; shaded.a = wall.a - palette.occlusionTint.a;
        lit = wall;
        if (anyLit)
        {
            lit.r = wall.r + palette.highlightColour.r; lit.g = wall.g + palette.highlightColour.g;
            lit.b = wall.b + palette.highlightColour.b; lit.a = wall.a + palette.highlightColour.a;
        }
    }

    public void Build(Vector3 origin, float s, TerrainMeshBuffers buffers, GridCell cell, CellNeighbours n, TerrainPalette palette)
    {
        NeighbourHeights heights = new NeighbourHeights(n);
        Build(ref origin, s, buffers, cell, ref heights, palette);
    }

    // The origin and the neighbours' heights by reference: a section's
    // quads share them without a copy per call. Inlined into the section's
    // rebuild, so that the quads of a section cost one call, not one each.
    // The size comes as a double holding the float exactly.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    internal void Build(ref Vector3 origin, double s, TerrainMeshBuffers buffers, GridCell cell, ref NeighbourHeights n, TerrainPalette palette)
    {
        // One draw per quad and build, whatever the kind: walls of one cell
        // pick their columns independently.
        double r = GameRandom.valueAsDouble;
        switch (kind)
        {
            case KindTop:
            case KindGround:
                BuildFlat(ref origin, s, buffers, cell, ref n, palette);
                break;
            // A wall stands only above a lower neighbour.
            case KindBackWall:
                if (n.back < cell.height)
                    BuildWall(ref origin, s, buffers, cell.height, n.back, n.backLeft, n.backRight, ref palette.backWallColour, palette, r, 0, 0, s, 0);
                break;
            case KindLeftWall:
                if (n.left < cell.height)
                    BuildWall(ref origin, s, buffers, cell.height, n.left, n.frontLeft, n.backLeft, ref palette.leftWallColour, palette, r, 0, s, 0, 0);
                break;
            case KindRightWall:
                if (n.right < cell.height)
                    BuildWall(ref origin, s, buffers, cell.height, n.right, n.backRight, n.frontRight, ref palette.rightWallColour, palette, r, s, 0, s, s);
                break;
        }
    }

    // A top or the ground: inlined on its own, so that a wall's build does
    // not set up its locals (the runtime clears an inlined method's locals
    // where it is inlined).
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    void BuildFlat(ref Vector3 origin, double s, TerrainMeshBuffers buffers, GridCell cell, ref NeighbourHeights n, TerrainPalette palette)
    {
        int c = m_Vertex;
        // A corner is shaded when one of its three neighbours is higher
        // than the cell.
        double h = cell.height;
        bool o0 = n.back > h || n.backLeft > h || n.left > h;
        bool o1 = n.left > h || n.frontLeft > h || n.front > h;
        bool o2 = n.front > h || n.frontRight > h || n.right > h;
        bool o3 = n.right > h || n.backRight > h || n.back > h;
        bool top = kind == KindTop;

        // Corners (x, z), (x, z + s), (x + s, z + s), (x + s, z).
        Vector3[] v = buffers.vertices;
        ref Vector3 v0 = ref v[c];
        Copy(ref v0, ref origin);
        if (top)
            v0.y = (float)(origin.y + h * s);
        ref Vector3 v1 = ref v[c + 1];
        Copy(ref v1, ref v0);
        v1.z = (float)(origin.z + s);
        ref Vector3 v2 = ref v[c + 2];
        Copy(ref v2, ref v1);
        v2.x = (float)(origin.x + s);
        ref Vector3 v3 = ref v[c + 3];
        Copy(ref v3, ref v2);
        v3.z = origin.z;

        WriteTile(buffers.uv, top ? TopTile : cell.tile, 0);

        Color[] colours = buffers.colours;
        if (top)
        {
            // The palette's colours are read in place, not copied.
            Color lit = palette.topColour;
            Color shaded = lit;
            if (o0 || o1 || o2 || o3)
            {
                shaded.r = lit.r - palette.occlusionTint.r; shaded.g = lit.g - palette.occlusionTint.g;
                shaded.b = lit.b - palette.occlusionTint.b; shaded.a = lit.a - palette.occlusionTint.a;
            }
            if (!(o0 && o1 && o2 && o3))
            {
                // Lit corners of a top take the highlight.
                lit.r = lit.r + palette.highlightColour.r; lit.g = lit.g + palette.highlightColour.g;
                lit.b = lit.b + palette.highlightColour.b; lit.a = lit.a + palette.highlightColour.a;
            }
            if (o0) Copy(ref colours[c], ref shaded); else Copy(ref colours[c], ref lit);
            if (o1) Copy(ref colours[c + 1], ref shaded); else Copy(ref colours[c + 1], ref lit);
            if (o2) Copy(ref colours[c + 2], ref shaded); else Copy(ref colours[c + 2], ref lit);
            if (o3) Copy(ref colours[c + 3], ref shaded); else Copy(ref colours[c + 3], ref lit);
        }
        else
        {
            // Lit corners of the ground take the ground colour as it is.
            Color shaded = palette.groundColour;
            int occluded = 0;
            if (o0 || o1 || o2 || o3)
            {
                shaded.r = palette.groundColour.r - palette.occlusionTint.r; shaded.g = palette.groundColour.g - palette.occlusionTint.g;
                shaded.b = palette.groundColour.b - palette.occlusionTint.b; shaded.a = palette.groundColour.a - palette.occlusionTint.a;
            }
            if (o0) { Copy(ref colours[c], ref shaded); occluded += 1; } else Copy(ref colours[c], ref palette.groundColour);
            if (o1) { Copy(ref colours[c + 1], ref shaded); occluded += 1; } else Copy(ref colours[c + 1], ref palette.groundColour);
            if (o2) { Copy(ref colours[c + 2], ref shaded); occluded += 1; } else Copy(ref colours[c + 2], ref palette.groundColour);
            if (o3) { Copy(ref colours[c + 3], ref shaded); occluded += 1; } else Copy(ref colours[c + 3], ref palette.groundColour);
            // A quarter per shaded corner: multiplying by a power of two
            // gives what dividing gives, without the division.
            cell.shade = (float)occluded * 0.25f;
        }
        SetTriangles(buffers, h < n.backLeft || h < n.frontRight);
    }

    // A wall of a cell of height h down to the lower cell beside it (height
    // hl): corners 1 and 2 are shaded when the cells beside the lower one
    // (heights h1 and h2) are as high as the cell. A back wall takes the
    // other diagonal when the first is higher; a side wall takes it when
    // its first corner is shaded, and the default one when its second is.
    void BuildWall(ref Vector3 origin, double s, TerrainMeshBuffers buffers, double h, double hl, double h1, double h2, ref Color wall, TerrainPalette palette, double draw, double x0, double z0, double x1, double z1)
    {
        if (!(hl < h))
            return;
        int wallColumn = draw < 0.7f ? 0 : draw < 0.8f ? 1 : draw < 0.9f ? 2 : 3;
        WriteWallCorners(buffers.vertices, ref origin, (float)(hl * s), (float)(h * s), x0, z0, x1, z1);
        if (wallColumn <= 3)
            WriteTile(buffers.uv, WallRow * 4 + wallColumn, (float)((float)(h - hl - 1) * TileSize));
        bool shaded1 = h1 >= h, shaded2 = h2 >= h;
        Color shaded, lit;
        WallShades(ref wall, palette, !shaded1 || !shaded2, out shaded, out lit);
        Color[] colours = buffers.colours;
        int c = m_Vertex;
        Copy(ref colours[c], ref shaded);
        Copy(ref colours[c + 3], ref shaded);
        if (shaded1) Copy(ref colours[c + 1], ref shaded); else Copy(ref colours[c + 1], ref lit);
        if (shaded2) Copy(ref colours[c + 2], ref shaded); else Copy(ref colours[c + 2], ref lit);
        if (kind == KindBackWall)
        {
            SetTriangles(buffers, h < h1);
        }
        else
        {
            if (shaded1)
                SetTriangles(buffers, true);
            if (shaded2)
                SetTriangles(buffers, false);
        }
    }

    // Sections are cleared without touching their geometry: a released
    // section keeps showing its cell until it is rebuilt.
    public void Clear(TerrainMeshBuffers buffers)
    {
    }
}

// A fixed range of a terrain layer's buffers with one quad per face kind.
public class TerrainSection
{
    public const int KindSetGround = 0;
    public const int KindSetBlock = 1;

    public Hashtable quads;
    // The quads in the table's order, kept so that a rebuild walks them
    // without an enumerator.
    public TerrainQuad[] quadOrder = new TerrainQuad[0];
    public int slot;
    public bool active;
    public Vector3 position;
    public int vertexStart;
    public int indexStart;
    public int kindSet;

    public void Init(int sectionSlot, int sectionKindSet, int firstVertex, int firstIndex)
    {
        slot = sectionSlot;
        kindSet = sectionKindSet;
        vertexStart = firstVertex;
        indexStart = firstIndex;
        if (kindSet == KindSetGround)
        {
            quads = new Hashtable(1);
            AddQuad(TerrainQuad.KindGround);
        }
        else if (kindSet == KindSetBlock)
        {
            quads = new Hashtable(4);
            AddQuad(TerrainQuad.KindTop);
            AddQuad(TerrainQuad.KindBackWall);
            AddQuad(TerrainQuad.KindLeftWall);
            AddQuad(TerrainQuad.KindRightWall);
        }
        else
        {
            quads = new Hashtable();
        }
    }

    public void AddQuad(int kind)
    {
        TerrainQuad quad = new TerrainQuad();
        quad.Init(kind, vertexStart + VertexCount(), indexStart + IndexCount());
        quads[kind] = quad;
        quadOrder = new TerrainQuad[quads.Count];
        quads.Values.CopyTo(quadOrder, 0);
    }

    public int VertexCount()
    {
        int n = 0;
        foreach (TerrainQuad quad in quadOrder)
            n += quad.vertexSlots.Length;
        return n;
    }

    public int IndexCount()
    {
        int n = 0;
        foreach (TerrainQuad quad in quadOrder)
            n += quad.triangleSlots.Length;
        return n;
    }

    public void WriteTriangles(TerrainMeshBuffers buffers)
    {
        for (int k = 0; k < quadOrder.Length; k++)
            quadOrder[k].WriteDefaultTriangles(buffers);
    }

    public void Rebuild(TerrainMeshBuffers buffers, Vector3 cellPosition, float cellSize, GridCell cell, CellNeighbours neighbours, TerrainPalette palette)
    {
        NeighbourHeights heights = new NeighbourHeights(neighbours);
        Rebuild(buffers, ref cellPosition, cellSize, cell, ref heights, palette);
    }

    // The position by reference and the size as a double holding the float
    // exactly: neither is copied or rounded again on the way in.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    internal void Rebuild(TerrainMeshBuffers buffers, ref Vector3 cellPosition, double cellSize, GridCell cell, ref NeighbourHeights neighbours, TerrainPalette palette)
    {
        position = cellPosition;
        // cellPosition * cellSize, without the operator's two calls.
        Vector3 origin;
        origin.x = (float)(cellPosition.x * cellSize);
        origin.y = (float)(cellPosition.y * cellSize);
        origin.z = (float)(cellPosition.z * cellSize);
        for (int k = 0; k < quadOrder.Length; k++)
            quadOrder[k].Build(ref origin, cellSize, buffers, cell, ref neighbours, palette);
    }

    public void Clear(TerrainMeshBuffers buffers)
    {
        for (int k = 0; k < quadOrder.Length; k++)
            quadOrder[k].Clear(buffers);
    }
}

// One game object with one mesh, cut into sections that are taken and
// released like a pool: sections [0, used) are active, each section's slot is
// its index.
public class TerrainMeshLayer
{
    public GameObject gameObject;
    public MeshRenderer meshRenderer;
    public Mesh mesh;
    public TerrainSection[] sections;
    public TerrainMeshBuffers buffers;
    public int used;

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public TerrainSection TakeSection()
    {
        if (used >= sections.Length)
            return null;
        TerrainSection s = sections[used];
        s.active = true;
        used += 1;
        return s;
    }

    public void ReleaseSection(TerrainSection s)
    {
        s.active = false;
        s.Clear(buffers);
        used -= 1;
        TerrainSection last = sections[used];
        int slot = s.slot;
        s.slot = last.slot;
        last.slot = slot;
        sections[last.slot] = last;
        sections[used] = s;
    }

    public int FreeCount()
    {
        return sections.Length - used;
    }

    public void Apply(bool recalculateNormals)
    {
        mesh.vertices = buffers.vertices;
        mesh.colors = buffers.colours;
        mesh.uv = buffers.uv;
        mesh.triangles = buffers.triangles;
        if (recalculateNormals)
            mesh.RecalculateNormals();
        mesh.RecalculateBounds();
    }
}
