using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// An entity whose restore is counted, to see that the chunk reaches the
// subclass's override.
public class MovedEntity : GameEntity
{
    public int restores;

    public override void RestoreState()
    {
        restores++;
        base.RestoreState();
    }
}

// Builds its chunk from layers when sent "BuildNow", so that a build failing
// on bad layers fails inside an engine message, which logs it.
public class ChunkBuildProbe : MonoBehaviour
{
    public ChunkSettings settings;
    public int[,] heights;
    public int[,] tiles;
    public int[,] props;
    public VexelEngine.Object[] prefabs;

    public void BuildNow()
    {
        ((WorldChunk)GetComponent(typeof(WorldChunk))).BuildFromLayers(settings, heights, tiles, props, prefabs);
    }
}

// World chunks on the real engine: pattern sources, heights from row
// numbers under scripted draws, chunks from layers, the block mesh's faces
// (the worked example and a table of 3 x 3 fixtures), the block collider,
// the entity protocol and the event hub. A few chunks stay in view for the
// golden picture.
public class ChunkChecks : SceneCheck
{
    public Material blockMaterial;
    public Material groundMaterial;

    static readonly Color kTop = new Color(0.5f, 0.5f, 0.5f, 1);
    static readonly Color kGround = new Color(0.25f, 0.5f, 0.25f, 1);
    static readonly Color kHighlight = new Color(0.25f, 0.25f, 0.25f, 0);
    static readonly Color kWall1 = new Color(0.375f, 0.375f, 0.375f, 1);
    static readonly Color kWall2 = new Color(0.3125f, 0.3125f, 0.3125f, 1);
    static readonly Color kTint = new Color(0.125f, 0.125f, 0.125f, 0);

    ChunkSettings Settings(float cellSize, int width, int depth)
    {
        ChunkSettings settings = new ChunkSettings();
        settings.blockMaterial = blockMaterial;
        settings.groundMaterial = groundMaterial;
        settings.cellSize = cellSize;
        settings.width = width;
        settings.depth = depth;
        ChunkPalette p = settings.palette;
        p.topColor = kTop;
        p.groundColor = kGround;
        p.highlightColor = kHighlight;
        p.wallColor1 = kWall1;
        p.wallColor2 = kWall2;
        p.wallColor3 = kWall2;
        p.occlusionTint = kTint;
        return settings;
    }

    static WorldChunk NewChunk(string name)
    {
        return (WorldChunk)new GameObject(name).AddComponent(typeof(WorldChunk));
    }

    static Transform Prop(string name)
    {
        GameObject prop = GameObject.CreatePrimitive(PrimitiveType.Cube);
        prop.name = name;
        prop.transform.position = new Vector3(0, -50, 0);
        return prop.transform;
    }

    static int[,] Filled(int rows, int columns, int value)
    {
        int[,] grid = new int[rows, columns];
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < columns; c++)
                grid[r, c] = value;
        return grid;
    }

    static float[] Repeat(int count, float value)
    {
        float[] draws = new float[count];
        for (int i = 0; i < count; i++)
            draws[i] = value;
        return draws;
    }

    static float[] Join(params float[][] parts)
    {
        List<float> all = new List<float>();
        foreach (float[] part in parts)
            all.AddRange(part);
        return all.ToArray();
    }

    void CheckColour(Color expected, Color actual, string what)
    {
        Check(Mathf.Abs(expected.r - actual.r) < 1e-6f && Mathf.Abs(expected.g - actual.g) < 1e-6f &&
              Mathf.Abs(expected.b - actual.b) < 1e-6f && Mathf.Abs(expected.a - actual.a) < 1e-6f,
              what + " (" + expected + " against " + actual + ")");
    }

    void CheckVector(Vector3 expected, Vector3 actual, string what)
    {
        CheckEqual(expected.x, actual.x, 1e-5f, what + " x");
        CheckEqual(expected.y, actual.y, 1e-5f, what + " y");
        CheckEqual(expected.z, actual.z, 1e-5f, what + " z");
    }

    protected override IEnumerator Run()
    {
        CheckPatternSources();
        WorldChunk example = CheckWorkedExample();
        CheckFaceFixtures();
        CheckGeneratedRows();
        CheckLayers();
        CheckEvents();
        CheckBadLayers();
        MovedEntity entity = MakeEntityChunk();

        // A frame for the entity's Start and the physics scene.
        yield return Frames(2);

        int blockLayer = LayerMask.NameToLayer(GameConstants.BlockLayer);
        CheckEqual(8, blockLayer, "the block layer of the test level");
        RaycastHit hit;
        bool hitBlock = Physics.Raycast(new Vector3(3.5f, 10, 4.5f), new Vector3(0, -1, 0), out hit, 100, 1 << blockLayer);
        Check(hitBlock, "a ray down onto the raised cell hits the block collider");
        if (hitBlock)
        {
            CheckEqual(2.01f, hit.point.y, 1e-4f, "the ray hits the block top at 2 x 1.005");
            CheckEqual(blockLayer, hit.collider.gameObject.layer, "the block collider's layer");
            CheckEqual(GameConstants.WallTag, hit.collider.gameObject.tag, "the block collider's tag");
            CheckEqual(example.blockMesh.gameObject.GetInstanceID(), hit.collider.gameObject.GetInstanceID(), "the collider is the block mesh's");
        }
        Check(!Physics.Raycast(new Vector3(1.5f, 10, 1.5f), new Vector3(0, -1, 0), out hit, 100, 1 << blockLayer),
              "the ground mesh has no collider");

        CheckEntityReset(entity);

        yield return Frames(30);
    }

    void CheckPatternSources()
    {
        GameObject holder = new GameObject("Patterns");
        ChunkPatternSource set1 = (ChunkPatternSource)holder.AddComponent(typeof(ChunkPatternSet1));
        CheckEqual(3, set1.layers.Count, "pattern set 1 holds three layers");
        for (int i = 0; i < set1.layers.Count; i++)
        {
            int[,] layer = (int[,])set1.layers[i];
            CheckEqual(80, layer.GetLength(0), "rows of layer " + i);
            CheckEqual(9, layer.GetLength(1), "columns of layer " + i);
        }
        int[,] heights = (int[,])set1.layers[0];
        string row53 = "", row54 = "";
        for (int c = 0; c < 9; c++)
        {
            row53 += heights[53, c];
            row54 += heights[54, c];
        }
        CheckEqual("030000030", row53, "layer 0 row 53");
        CheckEqual("031000130", row54, "layer 0 row 54");
        ChunkPatternSource bare = (ChunkPatternSource)new GameObject("Bare patterns").AddComponent(typeof(ChunkPatternSource));
        CheckEqual(0, bare.layers.Count, "the base source ends start-up with an empty list");
    }

    // A raised cell of height 2 at (3, 4), ground around it, cell size 1.
    WorldChunk CheckWorkedExample()
    {
        int[,] heights = new int[6, 6];
        heights[6 - 1 - 4, 3] = 2;
        WorldChunk chunk = NewChunk("Worked example");
        chunk.BuildFromLayers(Settings(1, 6, 6), heights, Filled(6, 6, 0), null, null);
        Check(chunk.IsBuilt(), "the worked example is built");
        ChunkMeshBuilder b = chunk.blockMesh;
        CheckEqual(16, b.vertices.Count, "top and three walls");
        CheckEqual(16, b.mesh.vertexCount, "the block mesh got every vertex");
        CheckVector(new Vector3(3.015f, 2.01f, 4.02f), b.vertices[0], "top corner 0");
        CheckVector(new Vector3(3.015f, 2.01f, 5.025f), b.vertices[1], "top corner 1");
        CheckVector(new Vector3(4.02f, 2.01f, 5.025f), b.vertices[2], "top corner 2");
        CheckVector(new Vector3(4.02f, 2.01f, 4.02f), b.vertices[3], "top corner 3");
        for (int i = 0; i < 4; i++)
            CheckColour(kTop + kHighlight, b.colours[i], "top corner " + i + " lit");
        CheckEqual("0,1,2,0,2,3", string.Join(",", Array.ConvertAll(b.triangles.GetRange(0, 6).ToArray(), t => t.ToString())),
                   "the top's default diagonal");
        CheckEqual(0.76f, b.uvs[0].y, 1e-6f, "the top's tile lies in atlas row 3");
        Check(b.uvs[0].x > 0 && b.uvs[0].x < 1, "the top's tile column");
        CheckEqual(0f, b.vertices[4].y, 1e-6f, "the back wall's foot");
        CheckEqual(2.01f, b.vertices[5].y, 1e-5f, "the back wall's top");
        CheckEqual(4.02f, b.vertices[4].z, 1e-5f, "the back wall faces the cell behind");
        CheckColour(kWall1 - kTint, b.colours[4], "back wall bottom corner shaded");
        CheckColour(kWall1 + kHighlight, b.colours[5], "back wall top corner lit");
        CheckColour(kWall1 + kHighlight, b.colours[6], "back wall top corner lit");
        CheckColour(kWall1 - kTint, b.colours[7], "back wall bottom corner shaded");
        CheckEqual(0.26f, b.uvs[4].y, 1e-6f, "the back wall's v at its foot, one tile down");
        CheckEqual(0.74f, b.uvs[5].y, 1e-6f, "the back wall's v at its top");
        CheckEqual(0, chunk.groundMesh.gameObject.layer, "the ground mesh keeps the default layer");
        Check(chunk.groundMesh.gameObject.collider == null, "the ground mesh has no collider component");
        CheckEqual(35 * 4, chunk.groundMesh.vertices.Count, "one ground top for each flat cell");
        return chunk;
    }

    class FaceCase
    {
        public string what;
        public int[,] layer;   // rows from the front (z = 2) to the back (z = 0)
        public int x, z;
        public string face;
        public int vertices;
        public bool otherDiagonal;
        public float foot = -1, top = -1;
    }

    void CheckFaceFixtures()
    {
        FaceCase[] cases =
        {
            new FaceCase { what = "raised cell on the left edge: left wall from 0 to h",
                           layer = new int[,] { { 0, 0, 0 }, { 2, 0, 0 }, { 0, 0, 0 } }, x = 0, z = 1,
                           face = GameConstants.FaceLeftWall, vertices = 4, foot = 0, top = 2.01f },
            new FaceCase { what = "higher back neighbour: no back wall",
                           layer = new int[,] { { 0, 0, 0 }, { 0, 1, 0 }, { 0, 2, 0 } }, x = 1, z = 1,
                           face = GameConstants.FaceBackWall, vertices = 0 },
            new FaceCase { what = "back neighbour one lower: a wall of 1",
                           layer = new int[,] { { 0, 0, 0 }, { 0, 2, 0 }, { 0, 1, 0 } }, x = 1, z = 1,
                           face = GameConstants.FaceBackWall, vertices = 4, foot = 1.005f, top = 2.01f },
            new FaceCase { what = "ground with a raised back-left neighbour",
                           layer = new int[,] { { 0, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 } }, x = 1, z = 1,
                           face = GameConstants.FaceTop, vertices = 4, otherDiagonal = true },
            new FaceCase { what = "left wall, front-left high and back-left low",
                           layer = new int[,] { { 2, 0, 0 }, { 0, 1, 0 }, { 0, 0, 0 } }, x = 1, z = 1,
                           face = GameConstants.FaceLeftWall, vertices = 4, otherDiagonal = true },
            new FaceCase { what = "left wall, front-left and back-left high",
                           layer = new int[,] { { 2, 0, 0 }, { 0, 1, 0 }, { 2, 0, 0 } }, x = 1, z = 1,
                           face = GameConstants.FaceLeftWall, vertices = 4, otherDiagonal = false },
        };
        foreach (FaceCase c in cases)
        {
            WorldChunk chunk = NewChunk("Fixture");
            chunk.BuildFromLayers(Settings(1, 3, 3), c.layer, Filled(3, 3, 1), null, null);
            ChunkCell cell = chunk.CellAt(c.x, c.z);
            float fraction = chunk.OcclusionFraction(c.x, c.z);
            ChunkMeshBuilder scratch = new ChunkMeshBuilder("Scratch", chunk.transform, blockMaterial);
            chunk.EmitFace(scratch, c.face, cell, cell.neighbours);
            CheckEqual(c.vertices, scratch.vertices.Count, c.what + ": vertices");
            chunk.SetPosition(new Vector3(500, 0, -10));
            if (c.vertices == 0)
                continue;
            CheckEqual(c.otherDiagonal ? 3 : 2, scratch.triangles[2], c.what + ": diagonal");
            if (c.foot >= 0)
            {
                CheckEqual(c.foot, scratch.vertices[0].y, 1e-5f, c.what + ": foot");
                CheckEqual(c.top, scratch.vertices[1].y, 1e-5f, c.what + ": top");
                float d = Mathf.Max(0, c.top / 1.005f - c.foot / 1.005f - 1) * 0.25f;
                CheckEqual(0.5f + 0.01f - d, scratch.uvs[0].y, 1e-5f, c.what + ": foot v");
            }
            if (c.face == GameConstants.FaceTop)
            {
                CheckEqual(0.25f, fraction, c.what + ": occlusion fraction");
                CheckColour(kGround - kTint, scratch.colours[0], c.what + ": corner 0 shaded");
                CheckColour(kGround + new Color(0, 0, 0, 1), scratch.colours[1], c.what + ": lit ground corner, alpha + 1");
            }
            if (c.face == GameConstants.FaceLeftWall && c.x == 1)
            {
                CheckColour(kWall2 - kTint, scratch.colours[1], c.what + ": front-left corner shaded");
                CheckColour(c.otherDiagonal ? kWall2 + kHighlight : kWall2 - kTint, scratch.colours[2], c.what + ": back-left corner");
            }
        }

        WorldChunk passes = NewChunk("Passes");
        passes.BuildFromLayers(Settings(1, 3, 3), new int[,] { { 0, 0, 0 }, { 0, 1, 0 }, { 0, 0, 0 } }, Filled(3, 3, 1), null, null);
        ChunkMeshBuilder none = new ChunkMeshBuilder("Scratch", passes.transform, blockMaterial);
        passes.EmitCell(none, passes.CellAt(0, 0), false);
        passes.EmitCell(none, passes.CellAt(1, 1), true);
        CheckEqual(0, none.vertices.Count, "a flat cell in the block pass and a raised one in the ground pass emit nothing");
        passes.SetPosition(new Vector3(500, 0, 0));
    }

    void CheckGeneratedRows()
    {
        Transform decoration = Prop("Decoration");

        WorldChunk flat = NewChunk("Row 0");
        flat.GenerateRandom(Settings(1, 5, 5), 0, decoration);
        int raised = 0;
        bool tilesInRange = true;
        for (int x = 0; x < 5; x++)
            for (int z = 0; z < 5; z++)
            {
                if (flat.HeightAt(x, z) != 0)
                    raised++;
                int tile = flat.CellAt(x, z).tile;
                tilesInRange &= tile >= 0 && tile <= 3;
            }
        CheckEqual(0, raised, "row 0 is flat");
        Check(tilesInRange, "row 0 keeps its drawn tiles 0 to 3 (no approach shading)");
        CheckEqual(2, flat.transform.childCount, "row 0: the two meshes and no decoration");
        CheckEqual(0, flat.blockMesh.vertices.Count, "row 0: an empty block mesh");
        CheckEqual(new Vector2(5, 5), flat.SizeInCells(), "the size in cells");
        flat.SetPosition(new Vector3(500, 0, 10));

        WorldChunk.ResetRowOneCount();
        for (int i = 0; i < 3; i++)
        {
            WorldChunk marker = NewChunk("Row 1");
            marker.GenerateRandom(Settings(1, 5, 5), 1, decoration);
            int count = 0;
            for (int x = 0; x < 5; x++)
                for (int z = 0; z < 5; z++)
                    count += marker.CellAt(x, z).height;
            CheckEqual(1, count, "row-1 chunk " + (i + 1) + ": one marker cell");
            CheckEqual(1f, marker.HeightAt(2, 4), "the marker stands at (W / 2, D - 1)");
            marker.SetPosition(new Vector3(500, 0, 20 + 6 * i));
        }
        // The fourth: 40 tile draws, then r = 1: a ridge of r^2 (D - 4) + 3 = 7 cells.
        GameRandom.Script(0.5f, Join(Repeat(40, 0.5f), new float[] { 1f }));
        WorldChunk ridge = NewChunk("Ridge");
        ridge.GenerateRandom(Settings(1, 5, 8), 1, decoration);
        GameRandom.EndScript();
        CheckEqual(4, WorldChunk.rowOneCount, "four row-1 chunks counted");
        string column = "";
        for (int z = 0; z < 8; z++)
            column += ridge.CellAt(2, z).height;
        CheckEqual("01111111", column, "the fourth row-1 chunk: a ridge of 7 from the far edge");
        ridge.SetPosition(new Vector3(500, 0, 40));

        // Row 5, W = 5, D = 12: 60 tile draws (fraction 0.5: tile 2), 146
        // smoothing draws of 0 (each step one lower), then the corridor at
        // c + 1, two wide.
        GameRandom.Script(0f, Join(Repeat(60, 0.5f), Repeat(146, 0f), new float[] { 1f, 0f }));
        WorldChunk hill = NewChunk("Row 5");
        hill.GenerateRandom(Settings(1, 5, 12), 5, decoration);
        CheckEqual(0, GameRandom.scriptedLeft, "row 5 took the drawn fractions as counted");
        GameRandom.EndScript();
        CheckEqual(5f, hill.HeightAt(2, 10), "the peak keeps 5 at (W / 2, RoundToInt(D / 1.15))");
        CheckEqual(4f, hill.HeightAt(1, 10), "one step out");
        CheckEqual(4f, hill.HeightAt(2, 9), "one row back");
        bool nonNegative = true, corridorFlat = true;
        for (int x = 0; x < 5; x++)
            for (int z = 0; z < 12; z++)
            {
                nonNegative &= hill.HeightAt(x, z) >= 0;
                if (x >= 3)
                    corridorFlat &= hill.HeightAt(x, z) == 0;
            }
        Check(nonNegative, "no height below 0");
        Check(corridorFlat, "the corridor (columns 3 and 4) is flat over the whole depth");
        CheckEqual(1f, hill.HeightAt(2, 6), "the centre column's first raised row");
        CheckEqual(0f, hill.HeightAt(2, 5), "and the ground before it");
        CheckEqual(7, hill.CellAt(2, 6).tile, "approach tile 7 at the first raised cell");
        CheckEqual(7, hill.CellAt(2, 3).tile, "approach tile 7 three back");
        CheckEqual(6, hill.CellAt(2, 2).tile, "approach tile 6 four back");
        CheckEqual(6, hill.CellAt(2, 0).tile, "approach tile 6 at the near edge; cells outside skipped");
        CheckEqual(2, hill.CellAt(3, 0).tile, "a flat column keeps its drawn tile");
        hill.SetPosition(new Vector3(7, 0, 0));

        // A narrow chunk whose corridor would reach past its last column.
        // Smoothing draws of 0.85 keep each step level: every column is
        // raised, so the corridor is carved at c + 1, two wide.
        GameRandom.Script(0f, Join(Repeat(15, 0.5f), Repeat(20, 0.85f), new float[] { 1f, 0f }));
        WorldChunk narrow = NewChunk("Narrow");
        narrow.GenerateRandom(Settings(1, 3, 5), 2, decoration);
        CheckEqual(0, GameRandom.scriptedLeft, "the narrow hill took the drawn fractions as counted");
        GameRandom.EndScript();
        Check(narrow.IsBuilt(), "a 3-wide hill whose corridor reaches past the chunk is still built");
        float corridor = 0;
        for (int z = 0; z < 5; z++)
            corridor += narrow.HeightAt(2, z);
        CheckEqual(0f, corridor, "its corridor, clipped to column 2");
        CheckEqual(2f, narrow.HeightAt(1, 4), "the peak column stays raised");
        CheckEqual(2f, narrow.HeightAt(0, 1), "and the other column");
        narrow.SetPosition(new Vector3(500, 0, 60));

        CheckEqual(0f, hill.HeightAt(-1, 0), "HeightAt outside the chunk");
        Check(hill.CellAt(5, 0) == null, "CellAt (W, 0) is none");
        Check(hill.CellAt(0, 12) == null, "CellAt (0, D) is none");
        hill.ResetContents();
        Check(hill.entity == null, "ResetContents with nothing registered does nothing");

        // Unscripted hills stay within the peak and above the ground.
        for (int row = 2; row <= 3; row++)
        {
            WorldChunk random = NewChunk("Hill " + row);
            random.GenerateRandom(Settings(1, 5, 5), row, decoration);
            bool inRange = true;
            for (int x = 0; x < 5; x++)
                for (int z = 0; z < 5; z++)
                    inRange &= random.HeightAt(x, z) >= 0 && random.HeightAt(x, z) <= row;
            Check(inRange, "an unscripted hill of row " + row + " stays between 0 and its peak");
            random.SetPosition(new Vector3(13 + 6 * (row - 2), 0, 0));
        }
    }

    void CheckLayers()
    {
        Transform[] prefabs = { Prop("Prop1"), Prop("Prop2"), Prop("Prop3") };
        int[,] tiles = { { -1, 8, 9 }, { 1, 2, 3 }, { 4, 5, 6 }, { 7, 10, 11 } };
        int[,] props = new int[4, 3];
        props[1, 1] = -3;
        GameRandom.Script(1f);
        WorldChunk chunk = NewChunk("Tiles");
        chunk.BuildFromLayers(Settings(2, 3, 4), null, tiles, props, prefabs);
        GameRandom.EndScript();
        CheckEqual(8, chunk.CellAt(1, 3).tile, "the first layer row lands at z = D - 1");
        CheckEqual(7, chunk.CellAt(0, 0).tile, "the last layer row at z = 0");
        CheckEqual(4, chunk.CellAt(0, 3).tile, "tile -1 is drawn from 0 to 4");
        Transform clone = null;
        foreach (Transform child in chunk.transform)
            if (child.name.StartsWith("Prop"))
                clone = child;
        Check(clone != null && clone.name.StartsWith("Prop3"), "prop -3 clones the third prefab");
        if (clone != null)
        {
            CheckVector(new Vector3(3, 0, 5), clone.localPosition, "the prop stands at its cell's centre");
            CheckVector(new Vector3(-2, 2, 2), clone.localScale, "the prop is mirrored on x");
        }
        chunk.SetPosition(new Vector3(500, 0, 70));

        ChunkPatternSource source = (ChunkPatternSource)new GameObject("Set 1").AddComponent(typeof(ChunkPatternSet1));
        Transform[] five = { Prop("P1"), Prop("P2"), Prop("P3"), Prop("P4"), Prop("P5") };
        WorldChunk pattern = NewChunk("Pattern");
        pattern.BuildFromLayers(Settings(1, 9, 80), (int[,])source.layers[0], (int[,])source.layers[1], (int[,])source.layers[2], five);
        Check(pattern.IsBuilt(), "a chunk of pattern set 1 is built");
        string row54 = "";
        for (int x = 0; x < 9; x++)
            row54 += pattern.HeightAt(x, 80 - 1 - 54);
        CheckEqual("031000130", row54, "layer row 54 lands at z = 25");
        int clones = 0;
        bool tilesInRange = true;
        foreach (Transform child in pattern.transform)
            if (child.name.StartsWith("P"))
                clones++;
        int[,] layer1 = (int[,])source.layers[1];
        for (int x = 0; x < 9; x++)
            for (int z = 0; z < 80; z++)
            {
                int given = layer1[80 - 1 - z, x], tile = pattern.CellAt(x, z).tile;
                tilesInRange &= given == -1 ? tile >= 0 && tile <= 4 : tile == given;
            }
        CheckEqual(13, clones, "the thirteen props of layer 2");
        Check(tilesInRange, "layer 1's tiles are taken, its -1 drawn from 0 to 4");
        pattern.SetPosition(new Vector3(-10, 0, -30));
    }

    void CheckBadLayers()
    {
        string[] whats = { "a prop past the prefab array", "a tiles layer shorter than the heights", "no settings" };
        string[] exceptions = { "IndexOutOfRange", "IndexOutOfRange", "NullReference" };
        for (int i = 0; i < 3; i++)
        {
            GameObject holder = new GameObject("Bad " + i);
            WorldChunk chunk = (WorldChunk)holder.AddComponent(typeof(WorldChunk));
            ChunkBuildProbe probe = (ChunkBuildProbe)holder.AddComponent(typeof(ChunkBuildProbe));
            probe.settings = i == 2 ? null : Settings(1, 3, 3);
            probe.heights = new int[3, 3];
            probe.tiles = i == 1 ? new int[2, 3] : new int[3, 3];
            probe.props = new int[3, 3];
            probe.props[0, 0] = 2;
            probe.prefabs = new VexelEngine.Object[] { Prop("Only") };
            if (i != 0)
                probe.props = null;
            ExpectLog(LogType.Exception, exceptions[i]);
            holder.SendMessage("BuildNow");
            Check(!chunk.IsBuilt(), whats[i] + ": the chunk stays unbuilt");
            holder.transform.position = new Vector3(500, 0, 100 + 5 * i);
        }
    }

    MovedEntity MakeEntityChunk()
    {
        WorldChunk chunk = NewChunk("Entity chunk");
        chunk.BuildFromLayers(Settings(1, 2, 2), null, Filled(2, 2, 0), null, null);
        GameObject thing = GameObject.CreatePrimitive(PrimitiveType.Cube);
        thing.transform.parent = chunk.transform;
        thing.transform.position = new Vector3(1, 2, 3);
        thing.transform.rotation = Quaternion.Euler(0, 30, 0);
        thing.transform.localScale = new Vector3(1, 2, 1);
        MovedEntity entity = (MovedEntity)thing.AddComponent(typeof(MovedEntity));
        chunk.AnnounceToChildren();
        Check(chunk.entity == entity, "the announcement registers the entity with its chunk");
        return entity;
    }

    void CheckEntityReset(MovedEntity entity)
    {
        WorldChunk chunk = (WorldChunk)entity.transform.parent.GetComponent(typeof(WorldChunk));
        Vector3 position = entity.transform.position;
        Quaternion rotation = entity.transform.rotation;
        CheckEqual(new Vector3(1, 2, 3), entity.savedPosition, "Start saved the position");
        CheckEqual(1, entity.restores, "Start saves, then resets through the virtual slot");
        entity.transform.position = new Vector3(9, 9, 9);
        entity.transform.Rotate(10, 20, 30);
        entity.transform.localScale = new Vector3(3, 3, 3);
        chunk.ResetContents();
        CheckEqual(2, entity.restores, "ResetContents reaches the subclass's restore");
        CheckEqual(position, entity.transform.position, "position back");
        Check(rotation == entity.transform.rotation, "rotation back");
        CheckEqual(new Vector3(1, 2, 1), entity.transform.localScale, "scale back");
        entity.transform.position = new Vector3(-4, 0, 0);
        entity.Reset();
        CheckEqual(3, entity.restores, "Reset restores through the virtual slot");
        CheckEqual(position, entity.transform.position, "position back after Reset");
        chunk.SetPosition(new Vector3(500, 0, 130));
    }

    string m_Calls = "";

    void A() { m_Calls += "A"; }
    void B() { m_Calls += "B"; }
    void Thrower() { m_Calls += "T"; throw new InvalidOperationException("a subscriber fails"); }

    void CheckEvents()
    {
        string raised = "nothing";
        try
        {
            GameEvents.RaiseLanded();
            GameEvents.RaiseCrashed(null, Vector3.zero, Vector3.up, Vector3.zero);
        }
        catch (Exception e)
        {
            raised = e.GetType().Name;
        }
        CheckEqual("nothing", raised, "raising without subscribers throws");

        LandedHandler a = A, b = B;
        GameEvents.Landed += a;
        GameEvents.Landed += b;
        GameEvents.Landed += a;
        GameEvents.RaiseLanded();
        CheckEqual("ABA", m_Calls, "subscribers in order, one added twice called twice");
        GameEvents.Landed -= a;
        m_Calls = "";
        GameEvents.RaiseLanded();
        CheckEqual("AB", m_Calls, "removed once, called once");
        GameEvents.Landed -= a;
        GameEvents.Landed -= b;

        GameEvents.MusicBar += new MusicBarHandler(Thrower);
        GameEvents.MusicBar += new MusicBarHandler(B);
        m_Calls = "";
        bool thrown = false;
        try
        {
            GameEvents.RaiseMusicBar();
        }
        catch (InvalidOperationException)
        {
            thrown = true;
        }
        Check(thrown, "a subscriber's exception leaves the raise");
        CheckEqual("T", m_Calls, "the subscribers after a thrower are not called");
        GameEvents.MusicBar -= new MusicBarHandler(Thrower);
        GameEvents.MusicBar -= new MusicBarHandler(B);
        m_Calls = "";
        GameEvents.RaiseMusicBar();
        CheckEqual("", m_Calls, "removed by an equal delegate");
    }
}
