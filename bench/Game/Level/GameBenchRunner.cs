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
        double game = NanosecondsPerOperation(500, null, delegate(int i) { vehicle.Step(); });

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
}
