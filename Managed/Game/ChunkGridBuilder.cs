using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using VexelEngine;

// A pool of world chunks of one kind: entries [0, used) are in use, the rest
// free, and every chunk's poolSlot is its index.
public class ChunkPool
{
    public WorldChunk[] chunks;
    public int used;

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public WorldChunk Take(bool random)
    {
        if (used == chunks.Length)
            return null;
        int index = used;
        // The integer draw itself: made a float and floored, as a pool
        // index it would come back unchanged.
        if (random)
            index = GameRandom.track.Range(used, chunks.Length);
        WorldChunk chunk = chunks[index];
        chunk.inUse = true;
        if (index != used)
            Swap(index, used);
        used += 1;
        return chunk;
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public void Return(WorldChunk chunk)
    {
        chunk.inUse = false;
        chunk.SetPosition(chunk.homePosition);
        chunk.ResetContents();
        used -= 1;
        Swap(chunk.poolSlot, used);
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public int FreeCount()
    {
        return chunks.Length - used;
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    void Swap(int a, int b)
    {
        WorldChunk first = chunks[a];
        WorldChunk second = chunks[b];
        Store(ref chunks[a], second);
        Store(ref chunks[b], first);
        second.poolSlot = a;
        first.poolSlot = b;
    }

    // A store through the element's address: the runtime checks the array's
    // type in place there, where an element store calls a type-check helper.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    static void Store(ref WorldChunk slot, WorldChunk chunk)
    {
        slot = chunk;
    }
}

// What a row of the track is laid out with, at a given game time: the race
// screen's difficulty ramps. False while it has none to give (before the
// start, paused, ended): the builder then keeps what it last had.
public interface ITrackDifficulty
{
    bool DifficultyAt(double time, out float density, out float spread);
}

// Makes the race world of a chunk level: spawns the vehicle and hands it to
// the race screen and the camera rig, sets fog and light, builds pools of
// chunks of six kinds, lays out the first window and the start chunk, and
// then keeps a window of chunks around the vehicle as it drives.
public class ChunkGridBuilder : MonoBehaviour
{
    public VexelEngine.Object defaultVehiclePrefab;
    public Transform vehicle;
    public VehicleEntity vehicleEntity;
    public Transform decorationPrefab;
    public Material groundMaterial;
    public ChunkPool[] pools;
    public ChunkTable chunkTable = new ChunkTable();
    public GameObject groundCollider;
    public WorldChunk currentChunk;
    public VexelEngine.Object[] startPropPrefabs;
    public List<Vector2> forcedCells;
    public ChunkPatternSource patternSource;
    public ChunkSettings settings;
    public Vector2 gridCell = new Vector2(0, 0);
    public Vector2 fineCell = new Vector2(0, 0);
    public Vector2 windowSize = new Vector2(5, 9);
    public Rect window = new Rect(0, 0, 0, 0);
    public Vector2 chunkSize;
    public float laneShift;
    public int laneCount = 3;
    public float farClip;
    public float density;
    public float spread;
    public float pulse;
    public int barRaised;
    public bool specialsEnabled;

    // Set once the pools, the first window and the ground collider exist: a
    // start-up stopped by a fault before that leaves the frame step idle
    // instead of failing every frame.
    bool m_Streaming;

    public const int KindFlat = 0;
    public const int KindOrb = 4;
    public const int KindJump = 5;

    void Start()
    {
        StartCoroutine(GameConstants.BuildRoutine);
    }

    public IEnumerator BuildRoutine()
    {
        // Each race lays out its own track from one seed of the game's.
        GameRandom.track.Seed(GameRandom.NewSeed());
        float s = settings.cellSize;
        VehicleOption chosen = PlaySetup.Instance.selectedVehicle;
        Transform spawned;
        if (chosen != null)
        {
            spawned = (Transform)Instantiate(chosen.vehiclePrefab, Vector3.zero, Quaternion.identity);
        }
        else
        {
            Application.LoadLevelAdditive(GameConstants.RaceLevel);
            yield return null;
            spawned = (Transform)Instantiate(defaultVehiclePrefab, Vector3.zero, Quaternion.identity);
        }
        vehicle = spawned;
        vehicle.name = GameConstants.VehicleName;
        vehicle.position = new Vector3(0.5f, 0, 5) * s;
        // The race screen and the camera rig come with the race level: a
        // track whose race level could not be loaded is not built.
        GameObject raceScreen = GameObject.Find(GameConstants.RaceScreenObject);
        if (!MissingParts.Has(raceScreen, this, "race screen"))
            yield break;
        raceScreen.SendMessage(GameConstants.AttachVehicleMessage, vehicle);
        raceScreen.SendMessage(GameConstants.SetGridBuilderMessage, this);
        GameObject rig = GameObject.Find(GameConstants.CameraRigObject);
        if (MissingParts.Has(rig, this, "camera rig"))
            rig.SendMessage(GameConstants.SetTargetMessage, vehicle);
        vehicleEntity = (VehicleEntity)vehicle.GetComponent(GameConstants.VehicleClass);

        ChunkPalette palette = settings.palette;
        Color shadow = palette.shadowColor;
        palette.occlusionTint = new Color(1 - shadow.r, 1 - shadow.g, 1 - shadow.b, 1);

        // The world is built for the race level's camera.
        if (!MissingParts.Has(Camera.main, this, "main camera"))
            yield break;
        RenderSettings.fog = true;
        RenderSettings.fogColor = palette.fogColor;
        farClip = Camera.main.farClipPlane;
        RenderSettings.fogStartDistance = farClip / 4;
        RenderSettings.fogEndDistance = farClip;
        RenderSettings.fogMode = FogMode.Linear;
        RenderSettings.ambientLight = palette.ambientColor;
        Camera.main.backgroundColor = palette.fogColor;

        WorldChunk.rowOneCount = 0;
        forcedCells = new List<Vector2>();
        chunkSize = new Vector2(settings.width * s, settings.depth * s);
        pools = new ChunkPool[6];

        int n = Mathf.RoundToInt(windowSize.x * windowSize.y);
        BuildPool(0, n + (int)windowSize.x, null);
        BuildPool(1, n / 3, null);
        BuildPool(2, n / 3, null);
        BuildPool(3, n / 3, null);
        BuildPool(KindOrb, 9, settings.FindPrefab(GameConstants.OrbEntryName));
        BuildPool(KindJump, 3, settings.FindPrefab(GameConstants.JumpEntryName));

        laneShift = settings.width / 2;

        int h = Mathf.RoundToInt(windowSize.x / 2);
        for (int x = -h; x < windowSize.x - h; x++)
        {
            for (int z = 0; z < windowSize.y; z++)
            {
                WorldChunk chunk = TakeChunk(KindFlat);
                chunk.SetPosition(new Vector3(x * settings.width + LaneShift(z), 0, z * settings.depth) * s);
                Register(chunk, x, z);
            }
        }

        groundCollider = new GameObject(GameConstants.GroundColliderName);
        groundCollider.transform.parent = transform;
        int groundLayer = LayerMask.NameToLayer(GameConstants.GroundColliderLayer);
        if (groundLayer < 0)
            Debug.LogError("The layer \"" + GameConstants.GroundColliderLayer + "\" of the ground collider is not defined");
        else
            groundCollider.layer = groundLayer;
        BoxCollider box = (BoxCollider)groundCollider.AddComponent(GameConstants.BoxColliderClass);
        box.size = new Vector3(30 * s, 4, 30 * s);
        box.center = new Vector3(0, -2, 0);

        m_Streaming = true;

        patternSource = (ChunkPatternSource)GetComponent(typeof(ChunkPatternSource));
        int[,] heights = (int[,])patternSource.layers[0];
        int[,] tiles = (int[,])patternSource.layers[1];
        int[,] props = (int[,])patternSource.layers[2];

        GameObject startObject = new GameObject(GameConstants.StartChunkName);
        startObject.transform.parent = transform;
        WorldChunk start = (WorldChunk)startObject.AddComponent(GameConstants.WorldChunkClass);
        settings.groundMaterial = groundMaterial;
        start.BuildFromLayers(settings, heights, tiles, props, startPropPrefabs);
        start.SetPosition(new Vector3(-s * (heights.GetLength(1) / 2), 0, vehicle.position.z - 3 * s));

        yield return null;
        StartCoroutine(GameConstants.FinishLoadingRoutine);
        SetSpecialsFrom(Time.time + 8.0);
        yield return new WaitForSeconds(8);
        specialsEnabled = true;
    }

    public IEnumerator FinishLoadingRoutine()
    {
        yield return null;
        LevelLoadRunner.Instance.FinishLoading();
    }

    public void BuildPool(int kind, int count, ChunkPrefabEntry entry)
    {
        float s = settings.cellSize;
        ChunkPool pool = new ChunkPool();
        pools[kind] = pool;
        string label = kind.ToString();
        int randomRow = kind;
        if (entry != null)
        {
            label = entry.name + GameConstants.PoolEntrySuffix;
            randomRow = 0;
        }
        GameObject group = new GameObject(GameConstants.PoolGroupPrefix + label);
        group.transform.parent = transform;
        pool.chunks = new WorldChunk[count];
        for (int i = 0; i < count; i++)
        {
            GameObject holder = new GameObject(GameConstants.ChunkObjectPrefix + i);
            holder.transform.parent = group.transform;
            WorldChunk chunk = (WorldChunk)holder.AddComponent(GameConstants.WorldChunkClass);
            chunk.poolSlot = i;
            chunk.row = kind;
            if (entry != null)
            {
                Transform clone = (Transform)Instantiate(entry.prefab);
                clone.parent = holder.transform;
                if (entry.scaleByCell)
                    clone.localScale = new Vector3(1, 1, 1) * s;
                clone.localPosition = new Vector3((settings.width / 2 + 0.5f) * s, 0, (settings.depth / 2 + 0.5f) * s);
                clone.SendMessage(GameConstants.PrefabSetupMessage, SendMessageOptions.DontRequireReceiver);
                if (entry.name == GameConstants.JumpEntryName)
                    chunk.BuildFromLayers(settings, null, MakeLandmarkTiles(ChunkPatternTables.LandmarkTiles()), null, null);
            }
            if (!chunk.built)
                chunk.GenerateRandom(settings, randomRow, decorationPrefab);
            pool.chunks[i] = chunk;
            chunk.homePosition = new Vector3(chunkSize.x * i, 0, -chunkSize.y * (kind + 1));
            holder.transform.position = chunk.homePosition;
            chunk.AnnounceToChildren();
        }
    }

    // Stamps the layout onto the middle of a chunk of random ground tiles.
    // A layout larger than the chunk is clipped to it: stamped whole it would
    // index outside the chunk and stop the level's start-up.
    public int[,] MakeLandmarkTiles(int[,] layout)
    {
        int W = settings.width, D = settings.depth;
        int[,] result = new int[D, W];
        for (int r = 0; r < D; r++)
            for (int c = 0; c < W; c++)
                result[r, c] = Mathf.RoundToInt(GameRandom.track.Range(0, 3.4f));
        int R = layout.GetLength(0), C = layout.GetLength(1);
        for (int i = 0; i < R; i++)
        {
            for (int j = 0; j < C; j++)
            {
                int r = D / 2 + i - R / 2, c = W / 2 + j - C / 2;
                if (r >= 0 && r < D && c >= 0 && c < W)
                    result[r, c] = layout[i, j];
            }
        }
        return result;
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static int Key(int x, int z)
    {
        return (x & 0xFFFF) | ((z & 0xFFFF) << 16);
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public void Register(WorldChunk chunk, int x, int z)
    {
        chunkTable.Set(Key(x, z), chunk);
    }

    public WorldChunk ChunkAt(int x, int z)
    {
        WorldChunk chunk;
        return chunkTable.TryGetValue(Key(x, z), out chunk) ? chunk : null;
    }

    // Chunks are never destroyed while the level runs, so the table alone
    // says whether a cell has one (no engine call per cell).
    bool HasChunk(int x, int z)
    {
        return chunkTable.ContainsKey(Key(x, z));
    }

    public void Forget(int x, int z)
    {
        // A key of the last full window (the low 16 bits of x and z, as
        // keys are made) going away ends what is known of it, and so does
        // a removal made elsewhere since.
        ChunkTable table = chunkTable;
        if (m_FullKnown && (m_FullRemovals != table.Removals || (SameLowBits(x, m_FullX0, m_FullX1) && SameLowBits(z, m_FullZ0, m_FullZ1))))
            m_FullKnown = false;
        table.Remove(Key(x, z));
        m_FullRemovals = table.Removals;
    }

    // Forget, for a cell whose slot is known to hold its chunk.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    void ForgetSlot(int x, int z, int slot)
    {
        ChunkTable table = chunkTable;
        if (m_FullKnown && (m_FullRemovals != table.Removals || (SameLowBits(x, m_FullX0, m_FullX1) && SameLowBits(z, m_FullZ0, m_FullZ1))))
            m_FullKnown = false;
        table.RemoveSlot(slot);
        m_FullRemovals = table.Removals;
    }

    // Whether some v' in [lo, hi) has the low 16 bits of v.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    static bool SameLowBits(int v, int lo, int hi)
    {
        long width = (long)hi - lo;
        return width >= 0x10000 || ((v - lo) & 0xFFFF) < width;
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public float LaneShift(int z)
    {
        return z % laneCount >= laneCount - 1 ? laneShift : 0;
    }

    public WorldChunk TakeChunk(int kind)
    {
        if (kind == -1)
        {
            // The draws compared as doubles, each exactly the float drawn:
            // a float handed back by the inlined property is rounded and
            // stored again on its way out.
            kind = GameRandom.track.valueAsDouble < density ? Mathf.FloorToInt(GameRandom.track.Range(0, 3.999f * spread)) : 0;
            if (GameRandom.track.valueAsDouble < 0.12f && pools[KindOrb].FreeCount() > 0)
                kind = KindOrb;
            if (specialsEnabled && kind != KindOrb && GameRandom.track.valueAsDouble < 0.08f && pools[KindJump].FreeCount() > 0)
                kind = KindJump;
        }
        for (int k = kind; k >= 0; k--)
        {
            if (pools[k].FreeCount() > 0)
                return pools[k].Take(true);
        }
        return pools[kind].Take(true);
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public void ReleaseChunk(WorldChunk chunk)
    {
        pools[chunk.row].Return(chunk);
    }

    // The forced cells as they stand, copied once per fill: each empty cell
    // searches them, and a list read is a call per entry. Every change to
    // the list in the fill is made to the copy too.
    Vector2[] m_Forced = new Vector2[8];
    int m_ForcedCount = -1;

    void CopyForcedCells()
    {
        List<Vector2> list = forcedCells;
        int count = list.Count;
        m_ForcedCount = count;
        if (m_Forced.Length < count)
            m_Forced = new Vector2[count * 2];
        // One copy of the list's entries (the class library's own code)
        // rather than a list read, a call, per entry: entries that match no
        // column of the window stay until the list is trimmed, so it mostly
        // holds several.
        list.CopyTo(0, m_Forced, 0, count);
        m_ForcedRowKnown = false;
    }

    void AddForcedCell(Vector2 cell)
    {
        forcedCells.Add(cell);
        if (m_ForcedCount == m_Forced.Length)
            System.Array.Resize(ref m_Forced, m_ForcedCount * 2);
        m_Forced[m_ForcedCount++] = cell;
        m_ForcedRowKnown = false;
    }

    // Whether a forced cell of the copy lies on row z, told once per row: a
    // cell of a row without one needs no search of its own. A removal in the
    // search leaves the answer standing (the search then finds nothing, as
    // it would have); an addition or a new copy asks again.
    bool m_ForcedRowKnown;
    int m_ForcedRowZ;
    bool m_ForcedOnRow;

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    bool ForcedCellOnRow(int z)
    {
        return m_ForcedRowKnown && m_ForcedRowZ == z ? m_ForcedOnRow : LookForForcedCellOnRow(z);
    }

    bool LookForForcedCellOnRow(int z)
    {
        double rowValue = (float)z;
        bool any = false;
        Vector2[] entries = m_Forced;
        for (int i = 0; i < m_ForcedCount; i++)
        {
            if (entries[i].y == rowValue)
            {
                any = true;
                break;
            }
        }
        m_ForcedOnRow = any;
        m_ForcedRowZ = z;
        m_ForcedRowKnown = true;
        return any;
    }

    // A rectangle's x, y, width and height, in that order (its layout is
    // the engine's, fixed). Read through its properties, each float is
    // rounded and stored twice more on its way out of the inlined getter,
    // and every such rounding waits for the one before.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    static unsafe float* RectFields(Rect* rect)
    {
        return (float*)rect;
    }

    // The last filled window while every one of its cells is known to hold
    // a chunk: it had one when that fill ended, and no key of it has been
    // removed since (the builder forgets through Forget, and any other
    // removal shows in the table's count). A fill takes those cells as
    // filled without asking the table: a row crossing asks it only about
    // the new row.
    bool m_FullKnown;
    int m_FullX0, m_FullX1, m_FullZ0, m_FullZ1;
    int m_FullRemovals;
    ChunkTable m_FullTable;

    public unsafe void FillWindow(Rect r)
    {
        float s = settings.cellSize;
        // The rectangle's x, y, width and height read in place (see
        // RectFields).
        float* f = RectFields(&r);
        int x0 = (int)f[0], z0 = (int)f[1];
        int x1 = (int)(f[0] + f[2]), z1 = (int)(f[1] + f[3]);
        // Copied at the first empty cell, where the list is first read.
        m_ForcedCount = -1;
        // The lane shift is worked out once per row (a remainder is a
        // division), at the row's first empty cell as before.
        m_ShiftKnown = false;
        float width = f[2];
        ChunkTable table = chunkTable;
        bool known = m_FullKnown && (object)m_FullTable == table && m_FullRemovals == table.Removals;
        bool allFilled = true;
        // The walk over the window stays small (the runtime then keeps its
        // values in registers); an empty cell is filled by FillCell.
        bool columnsKnown = x0 >= m_FullX0 && x1 <= m_FullX1;
        // Known rows over known columns have every cell filled: that run
        // of rows is passed over at once.
        int knownFrom = z1, knownTo = z1;
        if (known && columnsKnown)
        {
            knownFrom = z0 > m_FullZ0 ? z0 : m_FullZ0;
            knownTo = z1 < m_FullZ1 ? z1 : m_FullZ1;
            if (knownFrom >= knownTo)
                knownFrom = knownTo = z1;
        }
        for (int z = z0; z < z1; z++)
        {
            if (z == knownFrom)
            {
                z = knownTo - 1;
                continue;
            }
            bool rowKnown = known && z >= m_FullZ0 && z < m_FullZ1;
            for (int x = x0; x < x1; x++)
            {
                if (rowKnown && x >= m_FullX0 && x < m_FullX1)
                    continue;
                // HasChunk, spelled out.
                if (!table.ContainsKey((x & 0xFFFF) | ((z & 0xFFFF) << 16)) && !FillCell(width, x, z, s))
                    allFilled = false;
            }
        }
        if (forcedCells.Count > 5)
            forcedCells.RemoveAt(forcedCells.Count - 1);
        m_FullKnown = allFilled;
        m_FullX0 = x0;
        m_FullX1 = x1;
        m_FullZ0 = z0;
        m_FullZ1 = z1;
        m_FullRemovals = table.Removals;
        m_FullTable = table;
    }

    // The lane shift of the row last filled in this fill.
    bool m_ShiftKnown;
    int m_ShiftZ;
    float m_Shift;

    // One empty cell of the window being filled: a forced orb chunk or a
    // chosen one, placed and registered, perhaps starting an orb trail.
    // False when every pool it may take from is used up.
    bool FillCell(float width, int x, int z, float s)
    {
        if (m_ForcedCount < 0)
            CopyForcedCells();
        WorldChunk chunk = null;
        bool forced = false;
        // The cell's wrapped column, worked out once for all entries.
        // Within one width of zero the remainder is the column itself (the
        // remainder goes through a runtime helper call).
        // The values are held in double locals (float ones the runtime
        // rounds and stores each time they are written), each a float
        // value as before.
        int forcedCount = m_ForcedCount;
        if (forcedCount > 0 && ForcedCellOnRow(z))
        {
            // A float made from an int is a whole number: rounding it
            // changes nothing.
            double px = (float)x, w = width;
            int column = px > -w && px < w ? (int)px : Mathf.RoundToInt(x % width);
            // entry.x == column and entry.y == z compare the entry's floats
            // with the integers made floats.
            double columnValue = (float)column, rowValue = (float)z;
            Vector2[] entries = m_Forced;
            for (int i = 0; i < forcedCount; i++)
            {
                if (entries[i].x == columnValue && entries[i].y == rowValue)
                {
                    chunk = TakeChunk(KindOrb);
                    forcedCells.RemoveAt(i);
                    m_ForcedCount--;
                    System.Array.Copy(entries, i + 1, entries, i, m_ForcedCount - i);
                    forced = true;
                    break;
                }
            }
        }
        if ((object)chunk == null)
            chunk = TakeChunk(-1);
        if ((object)chunk == null)
            return false;
        // new Vector3(x * W + LaneShift(z), 0, z * D) * s, with the same
        // roundings.
        if (!m_ShiftKnown || m_ShiftZ != z)
        {
            m_Shift = LaneShift(z);
            m_ShiftZ = z;
            m_ShiftKnown = true;
        }
        // Each product is rounded once, by its store.
        Vector3 at;
        at.x = (float)(x * settings.width + m_Shift) * s;
        at.y = 0f * s;
        at.z = (float)(z * settings.depth) * s;
        chunk.SetPosition(at);
        Register(chunk, x, z);
        // An orb trail starts behind an orb chunk.
        if (!forced && chunk.row == KindOrb && GameRandom.track.valueAsDouble < 0.8f)
        {
            int count = GameRandom.track.valueAsDouble < 0.3f ? 2 : 1;
            int offset = 0;
            for (int j = 0; j < count; j++)
            {
                offset += Mathf.RoundToInt(GameRandom.track.value * 3 - 1);
                AddForcedCell(new Vector2(Mathf.RoundToInt((x + offset) % width), z + j + 1));
            }
        }
        return true;
    }

    // Which columns of the old window lie inside the new one: the same for
    // every row, so told once per prune.
    bool[] m_ColumnInside = new bool[8];
    // The columns as told by the last prune, for as long as its old
    // window's columns and the new window's side edges are the same (a
    // crossing to the next row keeps them).
    bool m_ColumnsKnown;
    int m_ColumnsX0, m_ColumnsX1;
    double m_ColumnsLeft, m_ColumnsRight;
    bool m_AllColumnsInside;

    public unsafe void PruneWindow(Rect next, Rect old)
    {
        // Both rectangles' fields read in place (see RectFields).
        float* o = RectFields(&old);
        float* n = RectFields(&next);
        int x0 = (int)o[0], z0 = (int)o[1];
        int x1 = (int)(o[0] + o[2]), z1 = (int)(o[1] + o[3]);
        // next.Contains, spelled out with its own comparisons, in double
        // precision as the runtime evaluates them (the far edges are double
        // sums): whether a row lies inside is told once per row, whether a
        // column does once per prune.
        double left = n[0], right = (double)n[0] + n[2];
        double top = n[1], bottom = (double)n[1] + n[3];
        bool allInside;
        if (m_ColumnsKnown && x0 == m_ColumnsX0 && x1 == m_ColumnsX1 && left == m_ColumnsLeft && right == m_ColumnsRight)
        {
            allInside = m_AllColumnsInside;
        }
        else
        {
            int columns = x1 > x0 ? x1 - x0 : 0;
            if (m_ColumnInside.Length < columns)
                m_ColumnInside = new bool[columns];
            bool[] inColumn = m_ColumnInside;
            allInside = true;
            for (int x = x0; x < x1; x++)
            {
                double px = (float)x;
                bool inside = px >= left && px < right;
                inColumn[x - x0] = inside;
                allInside &= inside;
            }
            m_ColumnsKnown = true;
            m_ColumnsX0 = x0;
            m_ColumnsX1 = x1;
            m_ColumnsLeft = left;
            m_ColumnsRight = right;
            m_AllColumnsInside = allInside;
        }
        bool[] columnInside = m_ColumnInside;
        // With every column inside, a row inside keeps all its chunks, and
        // the rows inside are one run [insideFrom, insideTo): a row's float
        // grows with the row, so those at or past the top edge and those
        // before the bottom one meet in a run. Only the rows before and after
        // it are walked, in the same order; the run is found from both ends,
        // with the row's own test.
        int insideFrom = z1, insideTo = z1;
        if (allInside)
        {
            insideFrom = z0;
            while (insideFrom < z1 && !RowInside(insideFrom, top, bottom))
                insideFrom++;
            insideTo = z1;
            while (insideTo > insideFrom && !RowInside(insideTo - 1, top, bottom))
                insideTo--;
        }
        for (int z = z0; z < z1; z++)
        {
            if (z == insideFrom)
            {
                z = insideTo - 1;
                continue;
            }
            // The rows walked around the run were each found outside.
            bool rowInside = !allInside && RowInside(z, top, bottom);
            for (int x = x0; x < x1; x++)
            {
                if (rowInside && columnInside[x - x0])
                    continue;
                // The slot found is removed straight, without a second
                // search, unless the release changed the table.
                ChunkTable table = chunkTable;
                WorldChunk chunk;
                int slot = table.SlotOf((x & 0xFFFF) | ((z & 0xFFFF) << 16), out chunk);
                if (slot >= 0)
                {
                    int version = table.Version;
                    ReleaseChunk(chunk);
                    if ((object)table == chunkTable && table.Version == version)
                        ForgetSlot(x, z, slot);
                    else
                        Forget(x, z);
                }
            }
        }
    }

    // Whether the new window's rows hold row z: next.Contains's own
    // comparisons, in double precision as the runtime evaluates them.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    static bool RowInside(int z, double top, double bottom)
    {
        double pz = (float)z;
        return pz >= top && pz < bottom;
    }

    // The race music's place in bars, from the race screen. Not stored
    // fields: the level's data keeps its layout.
    bool m_BarsKnown;
    float m_Bars;
    int m_LastBar = -1;

    // The game time the reading stands for and the length of a bar: each
    // bar passed is raised with its own time.
    double m_BarsTime = double.NaN;
    double m_BarSeconds;

    public void SetMusicBars(float bars)
    {
        m_Bars = bars;
        m_BarsKnown = true;
        m_BarsTime = double.NaN;
    }

    public void SetMusicBars(float bars, double time, double barSeconds)
    {
        m_Bars = bars;
        m_BarsKnown = true;
        m_BarsTime = time;
        m_BarSeconds = barSeconds;
    }

    // The game time bar number `bar` began, by the last reading (the
    // frame's time when the reading has none).
    double BarTime(int bar)
    {
        if (double.IsNaN(m_BarsTime))
            return Time.time;
        double at = m_BarsTime - (m_Bars - bar) * m_BarSeconds;
        return at < m_BarsTime ? at : m_BarsTime;
    }

    // The bars this frame passed, not yet raised: they are raised in game
    // time order with the cells the vehicle reached in the same frame (a
    // block laid out before a bar rolls at it, one laid out after waits for
    // the next), whatever the frame's length.
    double[] m_PendingBars = new double[5];
    int m_PendingCount;
    int m_PendingNext;

    void RaisePendingBarsUpTo(double time)
    {
        while (m_PendingNext < m_PendingCount && m_PendingBars[m_PendingNext] <= time)
            GameEvents.RaiseMusicBar(m_PendingBars[m_PendingNext++]);
    }

    // A bar is raised for every bar the music has passed since the last
    // frame: the pulse's peak alone (a twentieth of a bar) is stepped over
    // by a long frame, and a bar missed leaves the rolling blocks elsewhere
    // when the vehicle meets them. The music's start (or its loop, or a new
    // track) begins a bar when the pulse is at its peak, as before.
    void RaiseBarsPassed()
    {
        m_PendingCount = 0;
        m_PendingNext = 0;
        int bar = Mathf.FloorToInt(m_Bars);
        if (m_LastBar < 0 || bar < m_LastBar)
        {
            if (pulse >= 0.9f)
                m_PendingBars[m_PendingCount++] = BarTime(bar);
        }
        else
        {
            // More than a few at once is a stall, not music to catch up on.
            int passed = System.Math.Min(bar - m_LastBar, 4);
            for (int i = 0; i < passed; i++)
                m_PendingBars[m_PendingCount++] = BarTime(bar - passed + 1 + i);
        }
        m_LastBar = bar;
        barRaised = pulse >= 0.9f ? 1 : 0;
    }

    // The farthest the window is walked one cell at a time; a vehicle put
    // farther away at once gets its new window straight.
    const int MaxWindowSteps = 64;

    // Each row and column the window steps to is laid out with the
    // difficulty of the game time the vehicle reached it, not of the frame
    // that found it there: a long frame finds the vehicle rows later than
    // short frames do, and the ramps (and the jump gates, allowed from a
    // time on) had moved on meanwhile, so a draw near the density chose
    // another chunk and the track ahead parted from the same race at other
    // frame times. The vehicle's place is seen once a frame, with the time
    // it stands for; a cell's crossing time lies between two sightings, in
    // proportion to the way.
    ITrackDifficulty m_Difficulty;
    bool m_Seen;
    double m_SeenX, m_SeenZ, m_SeenTime;
    double m_SpecialsFrom;
    bool m_SpecialsTimed;

    public void SetDifficulty(ITrackDifficulty source)
    {
        m_Difficulty = source;
    }

    // The time from which jump gates may come, once known (the first eight
    // seconds of a race have none).
    public void SetSpecialsFrom(double time)
    {
        m_SpecialsFrom = time;
        m_SpecialsTimed = true;
    }

    // The difficulty of the game time t, for the cells filled next.
    public void TakeDifficultyAt(double t)
    {
        float d, sp;
        if (m_Difficulty != null && m_Difficulty.DifficultyAt(t, out d, out sp))
        {
            density = d;
            spread = sp;
        }
        if (m_SpecialsTimed)
            specialsEnabled = t >= m_SpecialsFrom;
    }

    // The vehicle reached the next cell at game time t: the bars before it
    // come first, then the cell is laid out with that time's difficulty.
    void ReachedAt(double t)
    {
        RaisePendingBarsUpTo(t);
        TakeDifficultyAt(t);
    }

    // When the vehicle crossed into the cell `to` along one axis, going
    // from a to b (a world coordinate on that axis) between the times t0
    // and t1: the crossing's share of the way, cells `size` wide.
    static double CrossingTime(int to, bool up, double a, double b, double size, double t0, double t1)
    {
        double edge = (up ? to : to + 1) * size;
        double way = b - a;
        if (way == 0 || !(t1 > t0))
            return t1;
        double share = (edge - a) / way;
        share = share < 0 ? 0 : (share > 1 ? 1 : share);
        return t0 + share * (t1 - t0);
    }

    // Walks the window as MoveWindowTo does, each step laid out with the
    // difficulty of the time the vehicle reached that cell: it went from
    // (x0, z0) at t0 to (x1, z1) at t1 (world coordinates).
    public void MoveWindowTo(int fromX, int fromZ, int toX, int toZ, double x0, double z0, double t0, double x1, double z1, double t1)
    {
        m_Timed = true;
        m_WayX0 = x0;
        m_WayZ0 = z0;
        m_WayX1 = x1;
        m_WayZ1 = z1;
        m_WayT0 = t0;
        m_WayT1 = t1;
        MoveWindowTo(fromX, fromZ, toX, toZ);
        m_Timed = false;
    }

    bool m_Timed;
    double m_WayX0, m_WayZ0, m_WayX1, m_WayZ1, m_WayT0, m_WayT1;

    // Moves the window from the cell (fromX, fromZ) to (toX, toZ) one cell
    // at a time (along the axis with the larger share of its way still to
    // go, as a drive across them would), filling and pruning at each: a long
    // frame that crosses several rows lays out the rows as short frames
    // crossing one at a time do (the pools' order, and so the chunks taken,
    // follows every fill and prune), so the track ahead does not depend on
    // how the frames cut the drive.
    public void MoveWindowTo(int fromX, int fromZ, int toX, int toZ)
    {
        int x = fromX, z = fromZ;
        int dx = toX - x, dz = toZ - z;
        if (System.Math.Abs(dx) + System.Math.Abs(dz) > MaxWindowSteps)
        {
            x = toX;
            z = toZ;
        }
        do
        {
            int leftX = toX - x, leftZ = toZ - z;
            if (leftZ != 0 && (System.Math.Abs(leftZ) * System.Math.Abs(dx) >= System.Math.Abs(leftX) * System.Math.Abs(dz)))
            {
                z += leftZ > 0 ? 1 : -1;
                if (m_Timed)
                    ReachedAt(CrossingTime(z, leftZ > 0, m_WayZ0, m_WayZ1, (double)settings.depth * settings.cellSize, m_WayT0, m_WayT1));
            }
            else if (leftX != 0)
            {
                x += leftX > 0 ? 1 : -1;
                if (m_Timed)
                    ReachedAt(CrossingTime(x, leftX > 0, m_WayX0, m_WayX1, (double)settings.width * settings.cellSize, m_WayT0, m_WayT1));
            }
            else if (m_Timed)
            {
                ReachedAt(m_WayT1);
            }
            Rect next = new Rect(x - Mathf.RoundToInt(windowSize.x / 2), z - Mathf.RoundToInt(windowSize.y * 0.2f), windowSize.x, windowSize.y);
            FillWindow(next);
            PruneWindow(next, window);
            window = next;
        }
        while (x != toX || z != toZ);
    }

    void Update()
    {
        if (!m_Streaming || vehicle == null)
            return;
        if (m_BarsKnown)
        {
            RaiseBarsPassed();
        }
        else if (pulse >= 0.9f && barRaised == 0)
        {
            GameEvents.RaiseMusicBar();
            barRaised = 1;
        }
        else if (pulse < 0.9f && barRaised == 1)
        {
            barRaised = 0;
        }

        float s = settings.cellSize;
        Vector3 p = vehicle.position;
        int cx = Mathf.FloorToInt(p.x / (settings.width * s));
        int cz = Mathf.FloorToInt(p.z / (settings.depth * s));
        Vector2 cell = new Vector2(cx, cz);
        // The time the vehicle's place stands for: the end of its last
        // step (this frame's or, when it steps after the builder, the last
        // one's).
        double seen = (object)vehicleEntity != null && vehicleEntity.HasStepped ? vehicleEntity.PositionTime : Time.time;
        if (cell != gridCell)
        {
            groundCollider.transform.position = new Vector3(cx * settings.width * s, 0, cz * settings.depth * s);
            if (m_Seen)
                MoveWindowTo((int)gridCell.x, (int)gridCell.y, cx, cz, m_SeenX, m_SeenZ, m_SeenTime, p.x, p.z, seen);
            else
                MoveWindowTo((int)gridCell.x, (int)gridCell.y, cx, cz, p.x, p.z, seen, p.x, p.z, seen);
            currentChunk = ChunkAt(cx, cz);
        }
        RaisePendingBarsUpTo(double.PositiveInfinity);
        gridCell = cell;
        m_Seen = true;
        m_SeenX = p.x;
        m_SeenZ = p.z;
        m_SeenTime = seen;

        Vector2 fine = new Vector2(Mathf.RoundToInt(p.x / s), Mathf.RoundToInt(p.z / s));
        // A vehicle without the vehicle component has no shade to take.
        if (fine != fineCell && currentChunk != null && (object)vehicleEntity != null)
        {
            // Every third row is shifted along x: the cell under the vehicle
            // is found in the row's own chunks, which may be the neighbour
            // of the current chunk.
            float local = p.x / s - LaneShift(cz);
            int column = Mathf.FloorToInt(local / settings.width);
            WorldChunk under = column == cx ? currentChunk : ChunkAt(column, cz);
            if (under != null)
            {
                int lx = Mathf.FloorToInt(local) - column * settings.width;
                int lz = Mathf.FloorToInt(p.z / s) - cz * settings.depth;
                vehicleEntity.SetShade(under.OcclusionFraction(lx, lz));
            }
        }
        fineCell = fine;
    }
}
