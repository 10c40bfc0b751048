using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using VexelEngine;

// Times the game's own paths against the engine calls they come down to, in
// the real player, and logs one line a pair: "game-bench <name> <game ns>
// <baseline ns>" (nanoseconds an operation, the best of several batches).
public class GameBenchRunner : MonoBehaviour
{
    public Material blockMaterial;
    public Material groundMaterial;
    public TextAsset font;
    public Material fontMaterial;

    const int kBatches = 5;

    delegate void Operation(int i);

    static double NanosecondsPerOperation(int count, Operation before, Operation timed)
    {
        double best = double.MaxValue;
        Stopwatch watch = new Stopwatch();
        for (int batch = 0; batch < kBatches; batch++)
        {
            watch.Reset();
            for (int i = 0; i < count; i++)
            {
                if (before != null)
                    before(i);
                watch.Start();
                timed(i);
                watch.Stop();
            }
            double ns = watch.Elapsed.TotalMilliseconds * 1e6 / count;
            if (ns < best)
                best = ns;
        }
        return best;
    }

    static void Report(string name, double game, double baseline)
    {
        WriteLine("game-bench " + name + " " + game.ToString("R") + " " + baseline.ToString("R"));
    }

    static void WriteLine(string line)
    {
        VexelEngine.Debug.Log(line);
    }

    ChunkSettings Settings()
    {
        ChunkSettings settings = new ChunkSettings();
        settings.blockMaterial = blockMaterial;
        settings.groundMaterial = groundMaterial;
        settings.cellSize = 3;
        settings.width = 5;
        settings.depth = 5;
        settings.palette.topColor = new Color(0.9f, 0.9f, 0.9f, 1);
        settings.palette.groundColor = new Color(0.5f, 0.7f, 0.5f, 1);
        settings.palette.occlusionTint = new Color(0.2f, 0.2f, 0.2f, 0);
        return settings;
    }

    IEnumerator Start()
    {
        // The vehicle lands first.
        yield return null;
        yield return null;
        BenchBuildMeshes();
        BenchVehicleStep();
        BenchRowCrossing();
        BenchTerrainBuild();
        BenchRaceFrame();
        BenchListBuild();
        yield return StartCoroutine(BenchStatsRefresh());
    }

    SpriteText Text(string name, Transform parent)
    {
        GameObject go = new GameObject(name);
        go.transform.parent = parent;
        go.AddComponent(typeof(MeshRenderer));
        SpriteText text = (SpriteText)go.AddComponent(typeof(SpriteText));
        text.SetFont(font, fontMaterial);
        return text;
    }

    Transform Child(string name, Transform parent)
    {
        Transform t = new GameObject(name).transform;
        t.parent = parent;
        return t;
    }

    // A menu list of ten entries built from its prefabs (placing, layers,
    // callbacks, labels and their layout, the panel) against ten bare copies
    // of the entry prefab.
    void BenchListBuild()
    {
        GameObject entryObject = new GameObject("EntryPrefab");
        entryObject.active = false;
        entryObject.transform.position = new Vector3(0f, -300f, 0f);
        entryObject.AddComponent(typeof(BoxCollider));
        SoundStateButton button = (SoundStateButton)entryObject.AddComponent(typeof(SoundStateButton));
        button.textObject = Text("Caption", entryObject.transform);
        ListEntry entry = (ListEntry)entryObject.AddComponent(typeof(ListEntry));
        entry.marker = Child("Marker", entryObject.transform);
        entry.highlight = Child("Highlight", entryObject.transform);
        entryObject.SetActiveRecursively(true);
        Transform spacer = new GameObject("SpacerPrefab").transform;

        List<GameObject> made = new List<GameObject>();
        BenchListScreen screen = null;
        double game = NanosecondsPerOperation(20,
            delegate(int i)
            {
                GameObject panelObject = new GameObject("Panel");
                panelObject.transform.position = new Vector3(0f, -300f, 0f);
                ListPanel panel = (ListPanel)panelObject.AddComponent(typeof(ListPanel));
                panel.title = Text("Title", panelObject.transform);
                panel.titleBackground = Child("TitleBack", panelObject.transform);
                panel.body = Child("Body", panelObject.transform);
                panel.lowerEdge = Child("Edge", panelObject.transform);
                panel.foot = Child("Foot", panelObject.transform);
                screen = (BenchListScreen)panelObject.AddComponent(typeof(BenchListScreen));
                screen.panel = panel;
                screen.entryPrefab = entryObject.transform;
                screen.spacerPrefab = spacer;
                made.Add(panelObject);
            },
            delegate(int i) { screen.Build(); });
        foreach (GameObject g in made)
            Destroy(g);
        made.Clear();

        double baseline = NanosecondsPerOperation(20, null,
            delegate(int i)
            {
                for (int k = 0; k < 10; k++)
                    made.Add(((Transform)Object.Instantiate(entryObject.transform)).gameObject);
            });
        foreach (GameObject g in made)
            Destroy(g);
        Report("ListBuild", game, baseline);
    }

    void BenchBuildMeshes()
    {
        ChunkSettings settings = Settings();
        GameRandom.Script(0.5f);
        WorldChunk template = (WorldChunk)new GameObject("Template").AddComponent(typeof(WorldChunk));
        template.GenerateRandom(settings, 3, null);
        GameRandom.EndScript();
        Vector3[][] vertices = { template.groundMesh.vertices.ToArray(), template.blockMesh.vertices.ToArray() };
        Color[][] colours = { template.groundMesh.colours.ToArray(), template.blockMesh.colours.ToArray() };
        Vector2[][] uvs = { template.groundMesh.uvs.ToArray(), template.blockMesh.uvs.ToArray() };
        int[][] triangles = { template.groundMesh.triangles.ToArray(), template.blockMesh.triangles.ToArray() };
        int blockLayer = LayerMask.NameToLayer(GameConstants.BlockLayer);

        WorldChunk chunk = null;
        double game = NanosecondsPerOperation(40,
            delegate(int i)
            {
                chunk = (WorldChunk)new GameObject("Chunk").AddComponent(typeof(WorldChunk));
                chunk.cells = template.cells;
                chunk.InitMeshes(settings);
            },
            delegate(int i) { chunk.BuildMeshes(); });

        ChunkMeshBuilder[] targets = new ChunkMeshBuilder[2];
        double baseline = NanosecondsPerOperation(40,
            delegate(int i)
            {
                Transform parent = new GameObject("Chunk").transform;
                targets[0] = new ChunkMeshBuilder(GameConstants.GroundMeshName, parent, groundMaterial);
                targets[1] = new ChunkMeshBuilder(GameConstants.BlockMeshName, parent, blockMaterial);
            },
            delegate(int i)
            {
                for (int m = 0; m < 2; m++)
                {
                    int n = vertices[m].Length;
                    Vector3[] v = new Vector3[n];
                    Color[] c = new Color[n];
                    Vector2[] uv = new Vector2[n];
                    int[] t = new int[triangles[m].Length];
                    for (int k = 0; k < n; k++)
                    {
                        v[k] = vertices[m][k];
                        c[k] = colours[m][k];
                        uv[k] = uvs[m][k];
                    }
                    for (int k = 0; k < t.Length; k++)
                        t[k] = triangles[m][k];
                    Mesh mesh = targets[m].mesh;
                    mesh.vertices = v;
                    mesh.colors = c;
                    mesh.uv = uv;
                    mesh.triangles = t;
                    mesh.RecalculateNormals();
                    mesh.RecalculateBounds();
                    mesh.Optimize();
                }
                GameObject block = targets[1].gameObject;
                block.layer = blockLayer;
                block.tag = GameConstants.WallTag;
                ((MeshCollider)block.AddComponent(typeof(MeshCollider))).sharedMesh = targets[1].mesh;
            });
        Report("BuildMeshes", game, baseline);
    }

    void BenchVehicleStep()
    {
        VehicleEntity vehicle = (VehicleEntity)GameObject.Find("Bench vehicle").GetComponent(typeof(VehicleEntity));
        double game = NanosecondsPerOperation(500, null, delegate(int i) { vehicle.Step(1.0 / 60); });

        CharacterController controller = vehicle.controller;
        Transform heading = vehicle.headingPivot, model = vehicle.modelPivot.transform, roll = vehicle.rollPivot.transform;
        Transform visual = vehicle.visualRoot, body = vehicle.transform;
        int mask = vehicle.groundMask;
        Quaternion q = Quaternion.identity;
        double baseline = NanosecondsPerOperation(500, null, delegate(int i)
        {
            Vector3 p = body.position;
            heading.rotation = q;
            heading.RotateAround(heading.up, 0.001f);
            model.localRotation = q;
            model.RotateAroundLocal(Vector3.up, 0.001f);
            roll.RotateAroundLocal(Vector3.forward, 0.001f);
            controller.Move(Vector3.zero);
            RaycastHit hit;
            Physics.Raycast(p + Vector3.up * 20, -Vector3.up, out hit, float.PositiveInfinity, mask);
            body.position = p;
            visual.rotation = q;
        });
        Report("VehicleStep", game, baseline);
    }

    void BenchRowCrossing()
    {
        GameObject holder = new GameObject("Builder");
        holder.active = false;
        ChunkGridBuilder builder = (ChunkGridBuilder)holder.AddComponent(typeof(ChunkGridBuilder));
        builder.settings = Settings();
        builder.decorationPrefab = new GameObject("Decoration").transform;
        builder.forcedCells = new List<Vector2>();
        builder.chunkSize = new Vector2(15, 15);
        builder.laneShift = 2;
        builder.pools = new ChunkPool[6];
        int[] counts = { 50, 15, 15, 15, 9, 3 };
        Stopwatch watch = Stopwatch.StartNew();
        for (int k = 0; k < 6; k++)
            builder.BuildPool(k, counts[k], null);
        watch.Stop();
        WriteLine("game-bench-startup chunks 107 ms-per-chunk " + (watch.Elapsed.TotalMilliseconds / 107).ToString("R"));

        Rect window = new Rect(-2, 0, 5, 9);
        builder.FillWindow(window);
        int row = 0;
        double game = NanosecondsPerOperation(40, null, delegate(int i)
        {
            row++;
            Rect next = new Rect(-2, row, 5, 9);
            builder.FillWindow(next);
            builder.PruneWindow(next, window);
            window = next;
        });

        Transform[] moved = new Transform[10];
        for (int i = 0; i < 10; i++)
            moved[i] = builder.pools[0].chunks[i].transform;
        double baseline = NanosecondsPerOperation(40, null, delegate(int i)
        {
            for (int k = 0; k < 10; k++)
                moved[k].position = new Vector3(k * 15, 0, i * 15);
        });
        Report("RowCrossing", game, baseline);
    }

    // The grid world's whole terrain (both layers, 20 x 36 cells, raised
    // side walls and an open lane as at a grid level's start) built cell by
    // cell through the sections and quads, then one upload per layer,
    // against the same finished arrays written straight into preallocated
    // ones and uploaded the same way.
    void BenchTerrainBuild()
    {
        GameObject holder = new GameObject("Grid");
        holder.active = false;
        GridWorldBuilder b = (GridWorldBuilder)holder.AddComponent(typeof(GridWorldBuilder));
        b.palette.topColour = new Color(0.9f, 0.9f, 0.9f, 1);
        b.palette.groundColour = new Color(0.5f, 0.7f, 0.5f, 1);
        b.palette.occlusionTint = new Color(0.2f, 0.2f, 0.2f, 1);
        int width = 20, rows = 37;
        float[,] heights = new float[rows, width];
        b.visibleRows = new List<List<GridCell>>();
        for (int z = 0; z < rows; z++)
        {
            List<GridCell> row = new List<GridCell>();
            for (int x = 0; x < width; x++)
            {
                GridCell cell = new GridCell();
                heights[z, x] = x < 2 || x >= width - 2 ? 2 : (x + z) % 7 == 0 ? 1 : 0;
                cell.tile = (x * 3 + z) % 16;
                row.Add(cell);
            }
            b.visibleRows.Add(row);
        }
        b.activeProps = new List<PropInstance>();

        Operation fresh = delegate(int i)
        {
            for (int z = 0; z < rows; z++)
                for (int x = 0; x < width; x++)
                    b.visibleRows[z][x].height = heights[z, x];
            b.blockLayer = new TerrainMeshLayer();
            b.MakeLayer("blocks", b.blockLayer, true, 0.25f);
            b.groundLayer = new TerrainMeshLayer();
            b.MakeLayer("ground", b.groundLayer, false, 1);
        };
        Operation buildCells = delegate(int i)
        {
            for (int x = 0; x < width; x++)
                for (int z = 0; z < 36; z++)
                    b.BuildCell(new Vector3(x, 0, z));
        };
        // The bytes allocated per cell come from a build of their own: the
        // heap's size is no quick question here (tens of microseconds a
        // call), so it stays out of the timed builds. A first build compiles
        // the path.
        fresh(0);
        buildCells(0);
        fresh(0);
        long before = System.GC.GetTotalMemory(false);
        buildCells(0);
        long after = System.GC.GetTotalMemory(false);
        double bytesPerCell = after >= before ? (after - before) / 720.0 : 0;
        double game = NanosecondsPerOperation(10, fresh, delegate(int i)
            {
                buildCells(i);
                b.groundLayer.Apply(true);
                b.blockLayer.Apply(true);
            });

        TerrainMeshBuffers[] finished = { b.groundLayer.buffers, b.blockLayer.buffers };
        Mesh[] meshes = { b.groundLayer.mesh, b.blockLayer.mesh };
        TerrainMeshBuffers[] targets = new TerrainMeshBuffers[2];
        for (int m = 0; m < 2; m++)
        {
            targets[m] = new TerrainMeshBuffers();
            targets[m].vertices = new Vector3[finished[m].vertices.Length];
            targets[m].colours = new Color[finished[m].colours.Length];
            targets[m].uv = new Vector2[finished[m].uv.Length];
            targets[m].triangles = new int[finished[m].triangles.Length];
        }
        double baseline = NanosecondsPerOperation(10, null, delegate(int i)
        {
            for (int m = 0; m < 2; m++)
            {
                TerrainMeshBuffers from = finished[m], to = targets[m];
                for (int k = 0; k < from.vertices.Length; k++)
                {
                    to.vertices[k] = from.vertices[k];
                    to.colours[k] = from.colours[k];
                    to.uv[k] = from.uv[k];
                }
                for (int k = 0; k < from.triangles.Length; k++)
                    to.triangles[k] = from.triangles[k];
                Mesh mesh = meshes[m];
                mesh.vertices = to.vertices;
                mesh.colors = to.colours;
                mesh.uv = to.uv;
                mesh.triangles = to.triangles;
                mesh.RecalculateNormals();
                mesh.RecalculateBounds();
            }
        });
        Report("TerrainBuild", game, baseline);
        WriteLine("game-bench-terrain-alloc bytes-per-cell " + bytesPerCell.ToString("R"));
    }

    static SpriteText RaceText(string name)
    {
        return (SpriteText)GameObject.Find("Race " + name).GetComponent(typeof(SpriteText));
    }

    // The race screen's frame update in a running race (no countdown, no
    // builder) against the engine calls it comes down to: three texts, the
    // beat's material float, the music's time, the vehicle's target speed
    // and the camera's field of view.
    void BenchRaceFrame()
    {
        GameObject holder = new GameObject("Race");
        holder.active = false;
        RaceScreen race = (RaceScreen)holder.AddComponent(typeof(RaceScreen));
        AudioSource music = (AudioSource)holder.AddComponent(typeof(AudioSource));
        Camera camera = (Camera)GameObject.Find("Race camera").GetComponent(typeof(Camera));
        CameraRig rig = (CameraRig)FindObjectOfType(typeof(CameraRig));
        rig.cameras = new Camera[] { camera };
        VehicleEntity vehicle = (VehicleEntity)GameObject.Find("Bench vehicle").GetComponent(typeof(VehicleEntity));
        race.scoreText = RaceText("Score");
        race.speedText = RaceText("Speed");
        race.chainText = RaceText("Chain");
        race.beatMaterial = groundMaterial;
        race.musicSource = music;
        race.vehicle = vehicle;
        race.cameraRig = rig;
        race.count = 0;
        race.firstFrame = false;
        race.baseSpeed = 70;
        race.chain = 3;
        race.runTimeTarget = float.MaxValue;
        System.Reflection.MethodInfo update = typeof(RaceScreen).GetMethod("Update",
            System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic);
        System.Action step = (System.Action)System.Delegate.CreateDelegate(typeof(System.Action), race, update);
        double game = NanosecondsPerOperation(2000, null, delegate(int i) { step(); });

        SpriteText score = race.scoreText, speed = race.speedText, chain = race.chainText;
        Material beat = groundMaterial;
        float total = 0;
        double baseline = NanosecondsPerOperation(2000, null, delegate(int i)
        {
            float pulse = 1 - 2 * music.time;
            beat.SetFloat(GameConstants.PulseProperty, Mathf.Clamp(pulse, 0.25f, 1));
            vehicle.targetSpeed = 85;
            total += 0.085f;
            score.Text = ((int)total).ToString();
            speed.Text = Mathf.Round(vehicle.speed * 10).ToString();
            chain.Text = "3";
            camera.fieldOfView = 35;
        });
        Report("RaceFrame", game, baseline);
        Destroy(holder);
    }

    static SpriteText StatsText(string name, Transform parent, SpriteText like)
    {
        GameObject go = new GameObject(name);
        go.transform.parent = parent;
        go.AddComponent(typeof(MeshRenderer));
        SpriteText text = (SpriteText)go.AddComponent(typeof(SpriteText));
        text.font = like.font;
        text.SetFont(like.font, like.renderer.sharedMaterial);
        return text;
    }

    static Transform StatsChild(string name, Transform parent)
    {
        Transform t = new GameObject(name).transform;
        t.parent = parent;
        return t;
    }

    // The statistics screen's refresh on show (every row's name and total
    // filled again by message, the scroller reset) against sixteen raw text
    // sets.
    IEnumerator BenchStatsRefresh()
    {
        SpriteText like = RaceText("Score");
        GameObject holder = new GameObject("Stats");
        holder.active = false;
        StatsScreen screen = (StatsScreen)holder.AddComponent(typeof(StatsScreen));

        GameObject panelObject = new GameObject("Stats panel");
        ListPanel panel = (ListPanel)panelObject.AddComponent(typeof(ListPanel));
        panel.title = StatsText("Title", panelObject.transform, like);
        panel.titleBackground = StatsChild("Title back", panelObject.transform);
        panel.body = StatsChild("Body", panelObject.transform);
        panel.lowerEdge = StatsChild("Edge", panelObject.transform);
        panel.foot = StatsChild("Foot", panelObject.transform);

        GameObject entry = new GameObject("Entry");
        entry.active = false;
        entry.AddComponent(typeof(BoxCollider));
        SoundStateButton button = (SoundStateButton)entry.AddComponent(typeof(SoundStateButton));
        button.textObject = StatsText("Caption", entry.transform, like);
        ListEntry listEntry = (ListEntry)entry.AddComponent(typeof(ListEntry));
        listEntry.marker = StatsChild("Marker", entry.transform);
        listEntry.highlight = StatsChild("Highlight", entry.transform);
        entry.SetActiveRecursively(true);

        GameObject row = new GameObject("Row");
        StatRowView view = (StatRowView)row.AddComponent(typeof(StatRowView));
        view.label = StatsText("Label", row.transform, like);
        view.valueText = StatsText("Value", row.transform, like);
        view.follower = StatsChild("After", row.transform);
        view.marker = StatsChild("New", row.transform);

        GameObject rows = new GameObject("Stats rows");
        screen.panel = panel;
        screen.spacerPrefab = new GameObject("Spacer").transform;
        screen.entryPrefab = entry.transform;
        screen.rowPrefab = row.transform;
        screen.rowsParent = rows.transform;
        screen.scroller = (DragScroller)rows.AddComponent(typeof(DragScroller));
        screen.scroller.content = rows.transform;
        screen.Build();
        // The rows' texts take their font when they wake.
        yield return null;
        screen.Show();
        StatRowView first = (StatRowView)screen.rows[0].row.GetComponent(typeof(StatRowView));
        if (first.valueText.Text != "0")
            VexelEngine.Debug.LogError("the statistics rows were not filled: \"" + first.valueText.Text + "\"");

        double game = NanosecondsPerOperation(200, null, delegate(int i) { screen.Show(); });

        SpriteText[] texts = new SpriteText[16];
        for (int k = 0; k < texts.Length; k++)
            texts[k] = StatsText("Raw " + k, rows.transform, like);
        string[] values = { "RUNS PLAYED", "12" };
        double baseline = NanosecondsPerOperation(200, null, delegate(int i)
        {
            for (int k = 0; k < texts.Length; k++)
                texts[k].Text = values[k & 1];
        });
        Report("StatsRefresh", game, baseline);
        Destroy(holder);
    }
}
