using System.Runtime.CompilerServices;
using VexelEngine;

// One chunk of the race world: W x D square cells with heights and ground
// tiles, generated from a row number or read from pattern layers, drawn as
// a block mesh (with a collider) and a ground mesh. The chunk grid builder
// pools chunks and reuses them; a reused chunk puts its entity back. Sealed:
// the pools' and the chunk table's arrays then store chunks without a type
// check each.
public sealed class WorldChunk : MonoBehaviour
{
    public ChunkMeshBuilder blockMesh;
    public ChunkMeshBuilder groundMesh;
    public ChunkCell[,] cells;
    public ChunkSettings settings;
    public GameEntity entity;
    public RollingBlock rollingBlock;
    public bool inUse;
    public int poolSlot;
    public int row;
    public Vector3 homePosition;
    public bool built;
    public float widthCells;
    public float depthCells;

    // Row-1 chunks generated since the count was last cleared: from the
    // fourth on they carry a ridge.
    public static int rowOneCount;

    const float kTileSize = 0.25f;
    const float kTileInset = 0.01f;
    // Faces of neighbouring cells overlap by this much, so no seam shows.
    const float kFaceMargin = 0.005f;

    // The chunk's two meshes are made at run time: nothing else destroys
    // them, and a level load leaves them behind with its scene.
    void OnDestroy()
    {
        if (blockMesh != null && blockMesh.mesh != null)
            Destroy(blockMesh.mesh);
        if (groundMesh != null && groundMesh.mesh != null)
            Destroy(groundMesh.mesh);
    }

    public static void ResetRowOneCount()
    {
        rowOneCount = 0;
    }

    public void GenerateRandom(ChunkSettings settings, int row, Transform decorationPrefab)
    {
        widthCells = settings.width;
        depthCells = settings.depth;
        InitMeshes(settings);
        GenerateHeights(row, decorationPrefab);
    }

    public void InitMeshes(ChunkSettings settings)
    {
        this.settings = settings;
        blockMesh = new ChunkMeshBuilder(GameConstants.BlockMeshName, transform, settings.blockMaterial);
        groundMesh = new ChunkMeshBuilder(GameConstants.GroundMeshName, transform, settings.groundMaterial);
    }

    public ChunkCell CellAt(int x, int z)
    {
        if (cells == null || x < 0 || x > cells.GetLength(0) - 1 || z < 0 || z > cells.GetLength(1) - 1)
            return null;
        return cells[x, z];
    }

    public float HeightAt(int x, int z)
    {
        ChunkCell cell = CellAt(x, z);
        return cell == null ? 0 : cell.height;
    }

    public float OcclusionFraction(int x, int z)
    {
        return cells[x, z].occludedCorners / 4;
    }

    // The chunk's transform, looked up once: pools move chunks often.
    Transform m_Transform;

    Transform Cached
    {
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        get
        {
            if ((object)m_Transform == null)
                m_Transform = transform;
            return m_Transform;
        }
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public void SetPosition(Vector3 position)
    {
        Cached.position = position;
    }

    public void AnnounceToChildren()
    {
        BroadcastMessage(GameConstants.RegisterWithChunkMessage, this, SendMessageOptions.DontRequireReceiver);
    }

    // Inlined into a pool's release: most chunks hold neither, and unset
    // fields need no call at all to tell.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public void ResetContents()
    {
        if ((object)entity != null || (object)rollingBlock != null)
            ResetHeldContents();
    }

    void ResetHeldContents()
    {
        if ((object)entity != null && entity != null)
            entity.RestoreState();
        if ((object)rollingBlock != null && rollingBlock != null)
            rollingBlock.Place();
    }

    public void SetEntity(GameEntity entity)
    {
        this.entity = entity;
    }

    public void Deactivate()
    {
        gameObject.SetActiveRecursively(false);
    }

    public void Activate()
    {
        gameObject.SetActiveRecursively(true);
    }

    public Vector2 SizeInCells()
    {
        return new Vector2(widthCells, depthCells);
    }

    public bool IsBuilt()
    {
        return built;
    }

    void GenerateHeights(int row, Transform decorationPrefab)
    {
        int W = settings.width;
        int D = settings.depth;
        float s = settings.cellSize;
        cells = new ChunkCell[W, D];
        for (int x = 0; x < W; x++)
        {
            for (int z = 0; z < D; z++)
            {
                ChunkCell cell = new ChunkCell();
                cell.tile = Mathf.RoundToInt(GameRandom.track.Range(0, 3.4f));
                cell.x = x;
                cell.z = z;
                cells[x, z] = cell;
            }
        }

        if (row >= 2)
        {
            int c = Mathf.RoundToInt(W / 2);
            int zc = Mathf.RoundToInt(D / 1.15f);
            cells[c, zc].height = row;
            SpreadRow(zc, W, D, false);
            for (int i = 1; i < Mathf.RoundToInt(D - 1); i++)
            {
                SpreadRow(zc + i, W, D, true);
                SpreadRow(zc - i, W, D, true);
            }
        }
        else if (row == 1)
        {
            int c = Mathf.RoundToInt(W / 2);
            int zt = Mathf.RoundToInt(D - 1);
            cells[c, zt].height = 1;
            rowOneCount += 1;
            if (rowOneCount > 3)
            {
                float r = GameRandom.track.value;
                int n = Mathf.RoundToInt(r * r * (D - 4) + 3);
                for (int k = 0; k < n; k++)
                    cells[c, zt - k].height = 1;
            }
        }

        if (CountFlatColumns() < 2)
        {
            int c = Mathf.RoundToInt(W / 2);
            int x0 = c + Mathf.RoundToInt(GameRandom.track.Range(-1.4f, 1.4f));
            int corridor = GameRandom.track.value < 0.8f ? 2 : 1;
            // A narrow chunk could put the corridor past its last column;
            // the corridor is clipped to the chunk.
            for (int x = System.Math.Max(x0, 0); x < x0 + corridor && x < W; x++)
            {
                for (int z = 0; z < D; z++)
                    cells[x, z].height = 0;
            }
        }

        for (int x = 0; x < W; x++)
        {
            ChunkCell highest = cells[x, 0];
            int firstRaised = 0;
            for (int z = 1; z < D; z++)
            {
                ChunkCell cell = cells[x, z];
                if (highest.height <= cell.height)
                    highest = cell;
                if (firstRaised == 0 && cell.height > 0)
                    firstRaised = z;
            }
            if (highest.height > 0)
            {
                int n = highest.height + 6;
                for (int k = 0; k < n; k++)
                {
                    ChunkCell cell = CellAt(x, firstRaised - k);
                    if (cell != null)
                        cell.tile = Mathf.CeilToInt((1 - (float)k / n) * 3) + 4;
                }
            }
        }

        BuildMeshes();

        if (GameRandom.track.value < 0.4f && (row == 2 || row == 3))
        {
            for (int attempt = 0; attempt < 20; attempt++)
            {
                int x = Mathf.FloorToInt(GameRandom.track.Range(0, W - 1 + 0.4f));
                int z = Mathf.FloorToInt(GameRandom.track.Range(0, D - 1 + 0.4f));
                ChunkCell cell = CellAt(x, z);
                if (cell == null || cell.height != 1 || HeightAt(x, z + 1) != 0)
                    continue;
                Transform decoration = (Transform)Instantiate(decorationPrefab);
                decoration.parent = transform;
                decoration.localScale = new Vector3(s, s, s);
                decoration.localPosition = new Vector3(x * s, 0, z * s);
                float mirror;
                if (HeightAt(x - 1, z) == 0 && HeightAt(x - 1, z + 1) == 0)
                    mirror = -1;
                else if (HeightAt(x + 1, z) == 0 && HeightAt(x + 1, z + 1) == 0)
                    mirror = 1;
                else
                    mirror = GameRandom.track.value < 0.5f ? 1 : -1;
                Vector3 scale = decoration.localScale;
                scale.x *= mirror;
                decoration.localScale = scale;
                break;
            }
        }
    }

    void SpreadRow(int z, int W, int D, bool centreIncluded)
    {
        int c = Mathf.RoundToInt(W / 2);
        if (centreIncluded)
            SmoothCell(c, z, W, D);
        for (int k = 1; k < Mathf.RoundToInt(W - 1); k++)
        {
            SmoothCell(c + k, z, W, D);
            SmoothCell(c - k, z, W, D);
        }
    }

    void SmoothCell(int x, int z, int W, int D)
    {
        x = Mathf.Clamp(x, 0, W - 1);
        z = Mathf.Clamp(z, 0, D - 1);
        int a = x - 1 >= 0 ? cells[x - 1, z].height : 0;
        int b = x + 1 < W ? cells[x + 1, z].height : 0;
        int c = z - 1 >= 0 ? cells[x, z - 1].height : 0;
        int d = z + 1 < D ? cells[x, z + 1].height : 0;
        int m = System.Math.Max(System.Math.Max(a, b), System.Math.Max(c, d));
        float r = GameRandom.track.value;
        if (r < 0.8f)
            m = System.Math.Max(0, m - 1);
        else if (r >= 0.9f)
            m = System.Math.Max(0, m - 2);
        cells[x, z].height = m;
    }

    int CountFlatColumns()
    {
        int flat = 0;
        for (int x = 0; x < cells.GetLength(0); x++)
        {
            bool allFlat = true;
            for (int z = 0; z < cells.GetLength(1); z++)
            {
                if (cells[x, z].height != 0)
                {
                    allFlat = false;
                    break;
                }
            }
            if (allFlat)
                flat++;
        }
        return flat;
    }

    public void BuildFromLayers(ChunkSettings settings, int[,] heights, int[,] tiles, int[,] props, Object[] prefabs)
    {
        InitMeshes(settings);
        float s = settings.cellSize;
        if (heights == null)
            heights = new int[settings.depth, settings.width];
        int rows = heights.GetLength(0);
        int cols = heights.GetLength(1);
        cells = new ChunkCell[cols, rows];
        for (int i = 0; i < rows; i++)
        {
            for (int j = 0; j < cols; j++)
            {
                // Layers are written with their first row as the far edge.
                int r = rows - i - 1;
                ChunkCell cell = new ChunkCell();
                cell.height = heights[r, j];
                int tile = tiles[r, j];
                cell.tile = tile == -1 ? Mathf.RoundToInt(GameRandom.track.Range(0, 4.4f)) : tile;
                cell.x = j;
                cell.z = i;
                cells[j, i] = cell;
                if (props == null)
                    continue;
                int v = props[r, j];
                float mirror = v < 0 ? -1 : 1;
                int n = System.Math.Abs(v);
                if (n > 0)
                {
                    Transform prop = (Transform)Instantiate(prefabs[n - 1]);
                    prop.parent = transform;
                    prop.localScale = new Vector3(s * mirror, s, s);
                    prop.localPosition = new Vector3(j * s, 0, i * s) + new Vector3(0.5f, 0, 0.5f) * s;
                }
            }
        }
        BuildMeshes();
    }

    public void BuildMeshes()
    {
        int W = cells.GetLength(0);
        int D = cells.GetLength(1);
        for (int x = 0; x < W; x++)
        {
            for (int z = 0; z < D; z++)
            {
                // Both passes see the same neighbours: found once a cell.
                ChunkCell cell = cells[x, z];
                EmitCell(groundMesh, cell, true);
                EmitCellFaces(blockMesh, cell, false);
            }
        }
        groundMesh.Finish(GameConstants.GroundLayer, GameConstants.GroundTag, false);
        blockMesh.Finish(GameConstants.BlockLayer, GameConstants.WallTag, true);
        built = true;
    }

    public void EmitCell(ChunkMeshBuilder target, ChunkCell cell, bool groundPass)
    {
        int x = cell.x;
        int z = cell.z;
        int W = cells == null ? 0 : cells.GetLength(0);
        int D = cells == null ? 0 : cells.GetLength(1);
        cell.neighbours = new CellNeighbourHeights(
            HeightIn(x, z - 1, W, D), HeightIn(x, z + 1, W, D), HeightIn(x - 1, z, W, D), HeightIn(x + 1, z, W, D),
            HeightIn(x - 1, z - 1, W, D), HeightIn(x + 1, z - 1, W, D), HeightIn(x - 1, z + 1, W, D), HeightIn(x + 1, z + 1, W, D));
        EmitCellFaces(target, cell, groundPass);
    }

    // HeightAt with the grid's extent passed in rather than asked per cell.
    float HeightIn(int x, int z, int W, int D)
    {
        if (x < 0 || x >= W || z < 0 || z >= D)
            return 0;
        ChunkCell cell = cells[x, z];
        return cell == null ? 0 : cell.height;
    }

    // A cell's faces for one pass, from the neighbours it already holds.
    void EmitCellFaces(ChunkMeshBuilder target, ChunkCell cell, bool groundPass)
    {
        if (groundPass)
        {
            if (cell.height == 0)
                EmitFace(target, GameConstants.FaceTop, cell, cell.neighbours);
        }
        else if (cell.height > 0)
        {
            EmitFace(target, GameConstants.FaceTop, cell, cell.neighbours);
            EmitFace(target, GameConstants.FaceBackWall, cell, cell.neighbours);
            EmitFace(target, GameConstants.FaceLeftWall, cell, cell.neighbours);
            EmitFace(target, GameConstants.FaceRightWall, cell, cell.neighbours);
        }
    }

    public int TileVariant()
    {
        float r = GameRandom.track.value;
        if (r < 0.55f)
            return 0;
        if (r < 0.75f)
            return 1;
        if (r < 0.9f)
            return 2;
        return 3;
    }

    public static float Occlusion(float h, float a, float b, float c)
    {
        return System.Math.Min(1, (System.Math.Max(a, h) - h) + (System.Math.Max(b, h) - h) + (System.Math.Max(c, h) - h));
    }

    public void EmitFace(ChunkMeshBuilder target, string kind, ChunkCell cell, CellNeighbourHeights n)
    {
        ChunkPalette palette = settings.palette;
        float h = cell.height;
        float step = settings.cellSize + kFaceMargin;
        Vector3 origin = new Vector3(cell.x * step, 0, cell.z * step);
        int start = target.vertices.Count;
        int tile = cell.tile;
        float w = 0;
        float low = 0;
        bool otherDiagonal = false;

        if (kind == GameConstants.FaceTop)
        {
            if (h > 0)
                tile = TileVariant() + 12;
            Color baseColour = h > 0 ? palette.topColor : palette.groundColor;
            Color lit = baseColour + (h > 0 ? palette.highlightColor : new Color(0, 0, 0, 1));
            Color shaded = baseColour - palette.occlusionTint;
            target.vertices.Add(origin + new Vector3(0, h, 0) * step);
            target.vertices.Add(origin + new Vector3(0, h, 1) * step);
            target.vertices.Add(origin + new Vector3(1, h, 1) * step);
            target.vertices.Add(origin + new Vector3(1, h, 0) * step);
            target.colours.Add(CornerColour(cell, Occlusion(h, n.back, n.backLeft, n.left), lit, shaded));
            target.colours.Add(CornerColour(cell, Occlusion(h, n.left, n.frontLeft, n.front), lit, shaded));
            target.colours.Add(CornerColour(cell, Occlusion(h, n.front, n.frontRight, n.right), lit, shaded));
            target.colours.Add(CornerColour(cell, Occlusion(h, n.right, n.backRight, n.back), lit, shaded));
            otherDiagonal = h < n.backLeft || h < n.frontRight;
        }
        else
        {
            tile = TileVariant() + 8;
            ChunkCell neighbour;
            Color baseColour;
            if (kind == GameConstants.FaceBackWall)
            {
                neighbour = CellAt(cell.x, cell.z - 1);
                baseColour = palette.wallColor1;
            }
            else if (kind == GameConstants.FaceLeftWall)
            {
                neighbour = CellAt(cell.x - 1, cell.z);
                baseColour = palette.wallColor2;
            }
            else
            {
                neighbour = CellAt(cell.x + 1, cell.z);
                baseColour = palette.wallColor2;
            }
            if (neighbour == null)
            {
                w = h;
                low = 0;
            }
            else
            {
                w = h - neighbour.height;
                low = neighbour.height;
            }
            if (w > 0)
            {
                Color lit = baseColour + palette.highlightColor;
                Color shaded = baseColour - palette.occlusionTint;
                Color c1, c2;
                if (kind == GameConstants.FaceBackWall)
                {
                    target.vertices.Add(origin + new Vector3(0, low, 0) * step);
                    target.vertices.Add(origin + new Vector3(0, h, 0) * step);
                    target.vertices.Add(origin + new Vector3(1, h, 0) * step);
                    target.vertices.Add(origin + new Vector3(1, low, 0) * step);
                    c1 = n.backLeft < h ? lit : shaded;
                    c2 = n.backRight < h ? lit : shaded;
                    otherDiagonal = h < n.backLeft;
                }
                else if (kind == GameConstants.FaceLeftWall)
                {
                    target.vertices.Add(origin + new Vector3(0, low, 1) * step);
                    target.vertices.Add(origin + new Vector3(0, h, 1) * step);
                    target.vertices.Add(origin + new Vector3(0, h, 0) * step);
                    target.vertices.Add(origin + new Vector3(0, low, 0) * step);
                    c1 = WallCorner(n.frontLeft < h, lit, shaded, ref otherDiagonal, true);
                    c2 = WallCorner(n.backLeft < h, lit, shaded, ref otherDiagonal, false);
                }
                else
                {
                    target.vertices.Add(origin + new Vector3(1, low, 0) * step);
                    target.vertices.Add(origin + new Vector3(1, h, 0) * step);
                    target.vertices.Add(origin + new Vector3(1, h, 1) * step);
                    target.vertices.Add(origin + new Vector3(1, low, 1) * step);
                    c1 = WallCorner(n.backRight < h, lit, shaded, ref otherDiagonal, true);
                    c2 = WallCorner(n.frontRight < h, lit, shaded, ref otherDiagonal, false);
                }
                target.colours.Add(shaded);
                target.colours.Add(c1);
                target.colours.Add(c2);
                target.colours.Add(shaded);
            }
        }

        if (target.vertices.Count == start)
            return;
        int b = start;
        if (otherDiagonal)
        {
            target.triangles.Add(b); target.triangles.Add(b + 1); target.triangles.Add(b + 3);
            target.triangles.Add(b + 3); target.triangles.Add(b + 1); target.triangles.Add(b + 2);
        }
        else
        {
            target.triangles.Add(b); target.triangles.Add(b + 1); target.triangles.Add(b + 2);
            target.triangles.Add(b); target.triangles.Add(b + 2); target.triangles.Add(b + 3);
        }
        float u = (tile % 4) * kTileSize;
        float v = (tile / 4) * kTileSize;
        float d = System.Math.Max(0, w - 1) * kTileSize;
        target.uvs.Add(new Vector2(u + kTileInset, v + kTileInset - d));
        target.uvs.Add(new Vector2(u + kTileInset, v + kTileSize - kTileInset));
        target.uvs.Add(new Vector2(u + kTileSize - kTileInset, v + kTileSize - kTileInset));
        target.uvs.Add(new Vector2(u + kTileSize - kTileInset, v + kTileInset - d));
    }

    static Color CornerColour(ChunkCell cell, float occlusion, Color lit, Color shaded)
    {
        if (occlusion > 0)
        {
            cell.occludedCorners += 1;
            return shaded;
        }
        return lit;
    }

    // A side wall's upper corner: lit while the diagonal neighbour is lower;
    // a shaded corner sets the diagonal (the second corner has the last word).
    static Color WallCorner(bool lower, Color lit, Color shaded, ref bool otherDiagonal, bool first)
    {
        if (lower)
            return lit;
        otherDiagonal = first;
        return shaded;
    }
}
