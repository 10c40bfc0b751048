using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using VexelEngine;

// Rows, terrain features, props and the terrain layers of the grid world.
public partial class GridWorldBuilder
{
    int futureCount
    {
        get { return Mathf.RoundToInt(maxHeight + 6); }
    }

    public int featureRow
    {
        get { return Mathf.RoundToInt((maxHeight + 6) / 2); }
    }

    public static float Repeat(float v, float n)
    {
        // Whole cell coordinates (every caller's in practice) wrap by integer
        // remainder, which gives the same value without a rounding call.
        int iv = (int)v, iN = (int)n;
        if (iv == v && iN == n && iN > 0 && iv > -1000000 && iv < 1000000)
        {
            int r = iv % iN;
            return r < 0 ? r + iN : r;
        }
        return v - Mathf.Floor(v / n) * n;
    }

    // ---- coordinates ----

    public Vector2 WrapFuture(int column, int row)
    {
        return new Vector2((float)(int)Repeat(column, gridSize.x), (float)(int)Repeat(row, maxHeight + 6));
    }

    public GridCell FutureCell(int column, int row)
    {
        Vector2 w = WrapFuture(column, row);
        return futureRows[(int)w.y][(int)w.x];
    }

    public GridCell VisibleCell(Vector3 p)
    {
        float c = Repeat(p.x, gridSize.x);
        float r = Repeat(p.z - rowOffset, gridSize.y + 1);
        return visibleRows[(int)r][(int)c];
    }

    public Vector2 FeatureRowToWorld(float column, float row)
    {
        return new Vector2(Mathf.RoundToInt(columnOffset + Repeat(column, gridSize.x)),
                           Mathf.RoundToInt(gridSize.y + rowOffset + 1 + Repeat(row, (maxHeight + 6) / 2)));
    }

    public bool IsBehindWindow(Vector3 p)
    {
        return p.z < (rowOffset - 3) * cellSize;
    }

    // ---- rows ----

    public void AdvanceRow()
    {
        visibleRows.Add(futureRows[0]);
        futureRows.RemoveAt(0);
        futureRows.Add(NewRow());
        RollFeature();
    }

    void RollFeature()
    {
        if (rowsSinceFeature < 1)
        {
            rowsSinceFeature += 1;
            UpdatePaths();
            return;
        }
        float r = GameRandom.value;
        float h = 0;
        bool tagTop = false;
        if (r < 0.6f)
            return;
        if (r < 0.7f)
        {
            float w = GameRandom.value * totalWeight;
            foreach (PropType type in propTypes)
            {
                if (type.rangeStart < w && w < type.rangeEnd)
                    PlaceRandomProp(type.name);
            }
        }
        else if (r < 0.9f)
        {
            h = Mathf.Round(GameRandom.Range(1, Mathf.Ceil(maxHeight / 2)));
            if (GameRandom.value < 0.8f)
                tagTop = true;
        }
        else
        {
            h = Mathf.Round(GameRandom.Range(Mathf.Ceil(maxHeight / 2), maxHeight + 1));
        }
        if (h > 0)
        {
            int x = Mathf.RoundToInt(GameRandom.value * gridSize.x);
            int z = featureRow;
            GridCell c = FutureCell(x, z);
            if (c.height == 0)
                RaiseHill(x, z, h, true);
            foreach (PropInstance prop in activeProps)
                FlattenFootprint(prop.footprint, prop.gridPosition);
            if (tagTop && c.height > 0)
                c.tag = GameConstants.GridPropTag;
        }
        rowsSinceFeature = 0;
        UpdatePaths();
    }

    void UpdatePaths()
    {
        int n = 0;
        List<GridCell> row = futureRows[(int)WrapFuture(0, featureRow).y];
        foreach (GridCell cell in row)
            if (cell.height > 0)
                n++;
        int width = Mathf.RoundToInt(gridSize.x);
        if (n > gridSize.x * 0.2f)
        {
            pathHold = 3;
            if (pathColumns == null)
            {
                int k = Mathf.RoundToInt(GameRandom.Range(4, 6));
                pathColumns = new List<int>();
                for (int i = 0; i < k; i++)
                {
                    int col = Mathf.RoundToInt(Repeat((gridSize.x / k) * i + GameRandom.Range(-2, 2), gridSize.x));
                    // A width that is not a multiple of 4 and 5 can round a
                    // column up to the width itself: wrap it into the row.
                    if (width > 0)
                        col = ((col % width) + width) % width;
                    pathColumns.Add(col);
                    if (GameRandom.value < 0.2f)
                        pathColumns.Add(Mathf.RoundToInt(Repeat(col + 1, gridSize.x)));
                }
            }
        }
        else if (n < gridSize.x * 0.1f)
        {
            pathHold -= 1;
            if (pathHold <= 0)
                pathColumns = null;
        }
        if (pathColumns != null)
        {
            foreach (List<GridCell> future in futureRows)
                foreach (int col in pathColumns)
                    future[col].height = 0;
        }
    }

    // ---- features ----

    public void PlaceRandomProp(string name)
    {
        PropType type = FindPropType(name);
        for (int i = 0; i < 5; i++)
        {
            Vector2 p = FeatureRowToWorld(GameRandom.value * gridSize.x, (maxHeight + 6) / 2);
            GridCell c = FutureCell(Mathf.RoundToInt(p.x), Mathf.RoundToInt(p.y));
            if (c.height == 0)
            {
                PlaceProp(type, new Vector2(p.x - gridSize.x / 2, p.y));
                return;
            }
        }
    }

    public void PlaceProp(PropType type, Vector2 position)
    {
        PropInstance instance = type.Take();
        if (instance == null)
            return;
        instance.gridPosition = position;
        instance.transform.SendMessage(GameConstants.PropPlacedMessage, SendMessageOptions.DontRequireReceiver);
        instance.transform.position = new Vector3(position.x + 0.5f, 0, position.y + 0.5f) * cellSize;
        activeProps.Add(instance);
        // The oldest stays taken and where it is; it only stops being kept
        // flat.
        if (activeProps.Count > 4)
            activeProps.RemoveAt(0);
        FlattenFootprint(instance.footprint, position);
    }

    void FlattenFootprint(Vector2 footprint, Vector2 position)
    {
        for (int i = 0; (float)i < footprint.x; i++)
            for (int j = 0; (float)j < footprint.y; j++)
                FutureCell((int)position.x + i, (int)position.y - j).height = 0;
    }

    public PropType FindPropType(string name)
    {
        foreach (PropType type in propTypes)
            if (string.Equals(type.name, name, StringComparison.Ordinal))
                return type;
        return null;
    }

    // A height of HeightFromNeighbours smooths the cell from its neighbours.
    public const float HeightFromNeighbours = -100;

    public void RaiseHill(int x, int z, float height, bool spread)
    {
        GridCell c = FutureCell(x, z);
        if (height == HeightFromNeighbours)
            SmoothCell(x, z);
        else
            c.height = height;
        if (c.height == 0)
            return;
        for (int i = 1; (float)i < c.height * 2; i++)
        {
            SmoothCell(x - i, z);
            SmoothCell(x + i, z);
        }
        if (spread)
        {
            RaiseHill(x, z + 1, HeightFromNeighbours, false);
            for (int k = 1; (float)k < c.height * 2; k++)
                RaiseHill(x, z - k, HeightFromNeighbours, false);
        }
    }

    public void SmoothCell(int x, int z)
    {
        float m = FutureCell(x, z).height;
        m = Mathf.Max(m, FutureCell(x, z - 1).height);
        m = Mathf.Max(m, FutureCell(x, z + 1).height);
        m = Mathf.Max(m, FutureCell(x - 1, z).height);
        m = Mathf.Max(m, FutureCell(x + 1, z).height);
        FutureCell(x, z).height = StepDown(m);
    }

    public float StepDown(float v)
    {
        float r = GameRandom.value;
        if (r < 0.85f)
            return Mathf.Max(0, v - 1);
        if (r < 0.95f)
            return Mathf.Max(0, v - 2);
        return v;
    }

    // ---- terrain layers ----

    public void MakeLayer(string name, TerrainMeshLayer layer, bool blocks, float fraction)
    {
        layer.gameObject = new GameObject(name);
        layer.gameObject.transform.parent = transform;
        layer.meshRenderer = (MeshRenderer)layer.gameObject.AddComponent(GameConstants.MeshRendererClass);
        MeshFilter filter = (MeshFilter)layer.gameObject.AddComponent(GameConstants.MeshFilterClass);
        layer.mesh = new Mesh();
        layer.mesh.name = GameConstants.GridTerrainMeshName;
        filter.mesh = layer.mesh;
        int n = Mathf.CeilToInt(gridSize.x * gridSize.y * fraction);
        layer.sections = new TerrainSection[n];
        int v = 0, i = 0;
        for (int k = 0; k < n; k++)
        {
            TerrainSection s = new TerrainSection();
            s.Init(k, blocks ? TerrainSection.KindSetBlock : TerrainSection.KindSetGround, v, i);
            layer.sections[k] = s;
            v += s.VertexCount();
            i += s.IndexCount();
        }
        TerrainMeshBuffers buffers = new TerrainMeshBuffers();
        buffers.vertices = new Vector3[v];
        buffers.uv = new Vector2[v];
        buffers.colours = new Color[v];
        Color grey = new Color(0.5f, 0.5f, 0.5f, 1);
        for (int k = 0; k < v; k++)
            buffers.colours[k] = grey;
        buffers.triangles = new int[i];
        layer.buffers = buffers;
        foreach (TerrainSection s in layer.sections)
            s.WriteTriangles(buffers);
        layer.Apply(true);
    }

    // Repeat(v, n) as a whole index. Callers pass v and n rounded to floats;
    // kept in doubles they need no rounding again.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    static int WrapIndex(double v, double n)
    {
        int iv = (int)v, iN = (int)n;
        if (iv == v && iN == n && iN > 0 && iv > -1000000 && iv < 1000000)
        {
            // Inside the grid already in the common case: no division.
            if (iv >= 0 && iv < iN)
                return iv;
            int r = iv % iN;
            return r < 0 ? r + iN : r;
        }
        return (int)Repeat((float)v, (float)n);
    }

    // Whether a grid of w columns and hgt rows (whole sizes found by
    // truncation) really has whole sizes, of less than a million cells a
    // side: then a cell's wrapped row and column step by one to its
    // neighbours, and a whole coordinate inside the grid is its own index.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    bool WholeGrid(int w, int hgt)
    {
        return !(w != gridSize.x || hgt != gridSize.y + 1 || w <= 0 || hgt <= 0) && w < 1000000 && hgt < 1000000;
    }

    public void BuildCell(Vector3 p)
    {
        // The cell's row and column, as VisibleCell finds them; its
        // neighbours come from the same rows.
        int w = (int)gridSize.x, hgt = (int)(gridSize.y + 1);
        bool whole = WholeGrid(w, hgt);
        int c = (int)p.x;
        if (!(whole && c == p.x && (uint)c < (uint)w))
            c = WrapIndex(p.x, gridSize.x);
        double vz = (float)(p.z - rowOffset);
        int r = (int)vz;
        if (!(whole && r == vz && (uint)r < (uint)hgt))
            r = WrapIndex(vz, (float)(gridSize.y + 1));
        List<GridCell> row = visibleRows[r];
        GridCell cell = row[c];
        if (cell.height > 0 && cell.tag != null && cell.tag == GameConstants.GridPropTag)
        {
            PlaceProp(FindPropType(cell.tag), new Vector2(p.x, p.z));
            // The placed prop's scripts may have moved the window.
            w = (int)gridSize.x;
            hgt = (int)(gridSize.y + 1);
            whole = WholeGrid(w, hgt);
            c = WrapIndex(p.x, gridSize.x);
            r = WrapIndex((float)(p.z - rowOffset), (float)(gridSize.y + 1));
            row = visibleRows[r];
        }
        TerrainMeshLayer layer = null;
        if (cell.height != 0 && blockLayer.used < blockLayer.sections.Length)
        {
            layer = blockLayer;
        }
        else
        {
            // A raised cell with no block section left becomes flat.
            cell.height = 0;
            if (groundLayer.used < groundLayer.sections.Length)
                layer = groundLayer;
        }
        if (layer == null)
            return;
        TerrainSection section = layer.TakeSection();
        // The neighbours' heights are read once: nothing from here on
        // changes a height.
        NeighbourHeights n;
        if (whole)
        {
            int left = c == 0 ? w - 1 : c - 1, right = c + 1 == w ? 0 : c + 1;
            List<GridCell> back = visibleRows[r == 0 ? hgt - 1 : r - 1];
            List<GridCell> front = visibleRows[r + 1 == hgt ? 0 : r + 1];
            n.back = back[c].height;
            n.front = front[c].height;
            n.left = row[left].height;
            n.right = row[right].height;
            n.backLeft = back[left].height;
            n.backRight = back[right].height;
            n.frontLeft = front[left].height;
            n.frontRight = front[right].height;
        }
        else
        {
            n.back = VisibleCell(p + new Vector3(0, 0, -1)).height;
            n.front = VisibleCell(p + new Vector3(0, 0, 1)).height;
            n.left = VisibleCell(p + new Vector3(-1, 0, 0)).height;
            n.right = VisibleCell(p + new Vector3(1, 0, 0)).height;
            n.backLeft = VisibleCell(p + new Vector3(-1, 0, -1)).height;
            n.backRight = VisibleCell(p + new Vector3(1, 0, -1)).height;
            n.frontLeft = VisibleCell(p + new Vector3(-1, 0, 1)).height;
            n.frontRight = VisibleCell(p + new Vector3(1, 0, 1)).height;
        }
        section.Rebuild(layer.buffers, ref p, cellSize, cell, ref n, palette);
    }

    public Vector3 WrapIntoWindow(float minX, float maxX, float minZ, float maxZ, Vector2 size, Vector3 p)
    {
        Vector3 r = p;
        if (p.x < minX)
            r.x += size.x;
        if (maxX < p.x)
            r.x -= size.x;
        if (p.z < minZ)
            r.z += size.y;
        if (maxZ < p.z)
            r.z -= size.y;
        return r;
    }

    public void RecycleSections(TerrainMeshLayer layer, float minX, float maxX, float minZ, float maxZ)
    {
        List<TerrainSection> moved = new List<TerrainSection>();
        List<Vector3> targets = new List<Vector3>();
        for (int k = 0; k < layer.used; k++)
        {
            TerrainSection s = layer.sections[k];
            Vector3 q = WrapIntoWindow(minX, maxX, minZ, maxZ, gridSize, s.position);
            if (q.x != s.position.x || q.z != s.position.z)
            {
                moved.Add(s);
                targets.Add(q);
            }
        }
        foreach (TerrainSection s in moved)
            layer.ReleaseSection(s);
        foreach (Vector3 q in targets)
            BuildCell(q);
    }
}
