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

    // The player's runtime rounds every float it stores, and each rounding
    // waits for the one before it, so the build below stores as few floats
    // as it can: a corner is copied whole and only its changed coordinates
    // are computed. Every stored value is the one the vector and colour
    // operators gave (checked bit for bit against them).

    // A face lying flat: corners 0 - 3 at (x, z), (x, z + s), (x + s, z + s),
    // (x + s, z) of the first corner.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    void WriteFlatCorners(Vector3[] v, Vector3 first, float s)
    {
        int i = m_Vertex;
        Vector3 corner = first;
        v[i] = corner;
        corner.z = first.z + s;
        v[i + 1] = corner;
        corner.x = first.x + s;
        v[i + 2] = corner;
        corner.z = first.z;
        v[i + 3] = corner;
    }

    // A wall's corners: the origin plus (x0, low, z0), (x0, high, z0),
    // (x1, high, z1), (x1, low, z1). Low and high come rounded.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    void WriteWallCorners(Vector3[] v, Vector3 origin, float low, float high, float x0, float z0, float x1, float z1)
    {
        int i = m_Vertex;
        Vector3 corner;
        corner.x = origin.x + x0;
        corner.y = origin.y + low;
        corner.z = origin.z + z0;
        v[i] = corner;
        corner.y = origin.y + high;
        v[i + 1] = corner;
        corner.x = origin.x + x1;
        corner.z = origin.z + z1;
        v[i + 2] = corner;
        corner.y = origin.y + low;
        v[i + 3] = corner;
    }

    // The atlas tile at a whole column and row, its bottom lowered by
    // `lowered` (the stretch times the tile size, rounded).
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    void WriteTileUV(Vector2[] uv, float column, float row, float lowered)
    {
        int v = m_Vertex;
        Vector2 corner;
        corner.x = column * TileSize + TileInset;
        corner.y = row * TileSize + TileInset - lowered;
        uv[v] = corner;
        corner.y = row * TileSize + TileSize - TileInset;
        uv[v + 1] = corner;
        corner.x = column * TileSize + TileSize - TileInset;
        uv[v + 2] = corner;
        corner.y = row * TileSize + TileInset - lowered;
        uv[v + 3] = corner;
    }

    // a - tint and a + highlight, component by component as the colour
    // operators do.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    static void Shade(Color a, Color tint, Color highlight, out Color shaded, out Color lit)
    {
        shaded.r = a.r - tint.r; shaded.g = a.g - tint.g; shaded.b = a.b - tint.b; shaded.a = a.a - tint.a;
        lit.r = a.r + highlight.r; lit.g = a.g + highlight.g; lit.b = a.b + highlight.b; lit.a = a.a + highlight.a;
    }

    public void Build(Vector3 origin, float s, TerrainMeshBuffers buffers, GridCell cell, CellNeighbours n, TerrainPalette palette)
    {
        // One draw per quad and build, whatever the kind: walls of one cell
        // pick their columns independently.
        float r = GameRandom.value;
        int wallColumn = r < 0.7f ? 0 : r < 0.8f ? 1 : r < 0.9f ? 2 : 3;
        Color[] colours = buffers.colours;
        int c = m_Vertex;
        Color shaded, lit;
        switch (kind)
        {
            case KindTop:
            case KindGround:
            {
                // A corner is shaded when one of its three neighbours is
                // higher than the cell.
                float h = cell.height;
                bool o0 = n.back.height > h || n.backLeft.height > h || n.left.height > h;
                bool o1 = n.left.height > h || n.frontLeft.height > h || n.front.height > h;
                bool o2 = n.front.height > h || n.frontRight.height > h || n.right.height > h;
                bool o3 = n.right.height > h || n.backRight.height > h || n.back.height > h;
                Vector3 first = origin;
                if (kind == KindTop)
                {
                    first.y = origin.y + h * s;
                    WriteFlatCorners(buffers.vertices, first, s);
                    WriteTileUV(buffers.uv, (float)(TopTile % 4), (float)(TopTile / 4), 0f);
                    // Lit corners of a top take the highlight.
                    Shade(palette.topColour, palette.occlusionTint, palette.highlightColour, out shaded, out lit);
                }
                else
                {
                    WriteFlatCorners(buffers.vertices, first, s);
                    int tile = cell.tile;
                    WriteTileUV(buffers.uv, (float)(tile % 4), (float)(tile / 4), 0f);
                    Color ground = palette.groundColour;
                    Color tint = palette.occlusionTint;
                    shaded.r = ground.r - tint.r; shaded.g = ground.g - tint.g; shaded.b = ground.b - tint.b; shaded.a = ground.a - tint.a;
                    lit = ground;
                    int occluded = 0;
                    if (o0)
                        occluded += 1;
                    if (o1)
                        occluded += 1;
                    if (o2)
                        occluded += 1;
                    if (o3)
                        occluded += 1;
                    // A quarter per shaded corner: multiplying by a power of
                    // two gives what dividing gives, without the division.
                    cell.shade = (float)occluded * 0.25f;
                }
                if (o0) colours[c] = shaded; else colours[c] = lit;
                if (o1) colours[c + 1] = shaded; else colours[c + 1] = lit;
                if (o2) colours[c + 2] = shaded; else colours[c + 2] = lit;
                if (o3) colours[c + 3] = shaded; else colours[c + 3] = lit;
                SetTriangles(buffers, h < n.backLeft.height || h < n.frontRight.height);
                break;
            }
            case KindBackWall:
            {
                if (!(n.back.height < cell.height))
                    break;
                float h = cell.height, hb = n.back.height;
                WriteWallCorners(buffers.vertices, origin, (float)(hb * s), (float)(h * s), 0f, 0f, s, 0f);
                if (wallColumn <= 3)
                    WriteTileUV(buffers.uv, (float)wallColumn, (float)WallRow, (float)((float)(h - hb - 1) * TileSize));
                Shade(palette.backWallColour, palette.occlusionTint, palette.highlightColour, out shaded, out lit);
                colours[c] = shaded;
                colours[c + 3] = shaded;
                if (n.backLeft.height >= h) colours[c + 1] = shaded; else colours[c + 1] = lit;
                if (n.backRight.height >= h) colours[c + 2] = shaded; else colours[c + 2] = lit;
                SetTriangles(buffers, h < n.backLeft.height);
                break;
            }
            case KindLeftWall:
            {
                if (!(n.left.height < cell.height))
                    break;
                float h = cell.height, hl = n.left.height;
                WriteWallCorners(buffers.vertices, origin, (float)(hl * s), (float)(h * s), 0f, s, 0f, 0f);
                if (wallColumn <= 3)
                    WriteTileUV(buffers.uv, (float)wallColumn, (float)WallRow, (float)((float)(h - hl - 1) * TileSize));
                Shade(palette.leftWallColour, palette.occlusionTint, palette.highlightColour, out shaded, out lit);
                colours[c] = shaded;
                colours[c + 3] = shaded;
                if (n.frontLeft.height >= h)
                {
                    colours[c + 1] = shaded;
                    SetTriangles(buffers, true);
                }
                else
                {
                    colours[c + 1] = lit;
                }
                if (n.backLeft.height >= h)
                {
                    colours[c + 2] = shaded;
                    SetTriangles(buffers, false);
                }
                else
                {
                    colours[c + 2] = lit;
                }
                break;
            }
            case KindRightWall:
            {
                if (!(n.right.height < cell.height))
                    break;
                float h = cell.height, hr = n.right.height;
                WriteWallCorners(buffers.vertices, origin, (float)(hr * s), (float)(h * s), s, 0f, s, s);
                if (wallColumn <= 3)
                    WriteTileUV(buffers.uv, (float)wallColumn, (float)WallRow, (float)((float)(h - hr - 1) * TileSize));
                Shade(palette.rightWallColour, palette.occlusionTint, palette.highlightColour, out shaded, out lit);
                colours[c] = shaded;
                colours[c + 3] = shaded;
                if (n.backRight.height >= h)
                {
                    colours[c + 1] = shaded;
                    SetTriangles(buffers, true);
                }
                else
                {
                    colours[c + 1] = lit;
                }
                if (n.frontRight.height >= h)
                {
                    colours[c + 2] = shaded;
                    SetTriangles(buffers, false);
                }
                else
                {
                    colours[c + 2] = lit;
                }
                break;
            }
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

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public void Rebuild(TerrainMeshBuffers buffers, Vector3 cellPosition, float cellSize, GridCell cell, CellNeighbours neighbours, TerrainPalette palette)
    {
        position = cellPosition;
        // cellPosition * cellSize, without the operator's two calls.
        Vector3 origin;
        origin.x = cellPosition.x * cellSize;
        origin.y = cellPosition.y * cellSize;
        origin.z = cellPosition.z * cellSize;
        for (int k = 0; k < quadOrder.Length; k++)
            quadOrder[k].Build(origin, cellSize, buffers, cell, neighbours, palette);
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
