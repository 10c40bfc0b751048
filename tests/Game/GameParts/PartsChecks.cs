using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// The game's small parts on the real engine: camera followers, the small
// scene behaviours, mesh combining with strip joining, and the curve and
// random utilities under scripted draws.
public class PartsChecks : SceneCheck
{
    public Material matA;
    public Material matB;
    public Material sheetMaterial;
    public Mesh cube;
    public Material glowMaterial;
    public Material steadyMaterial;

    float m_GlowMin = float.MaxValue, m_GlowMax = float.MinValue, m_SteadyMin = float.MaxValue, m_SteadyMax = float.MinValue;

    RecordingSounds m_Sounds = new RecordingSounds();
    Transform m_Camera;
    CameraFollower m_Follower;
    GameObject m_Doomed;
    GameObject m_Mover;
    GameObject m_Scaler;
    GUITexture m_Centred;
    GameObject m_Shared, m_Split, m_Huge;
    MeshRenderer m_ChildA, m_ChildB, m_Disabled, m_HugeA, m_MixedAB, m_MixedA;
    GameObject m_Mixed;

    static GameObject Make(string name, Vector3 position, Transform parent)
    {
        GameObject made = new GameObject(name);
        if (parent != null)
            made.transform.parent = parent;
        made.transform.position = position;
        return made;
    }

    MeshRenderer Child(Transform parent, string name, Vector3 position, Mesh mesh, Material material)
    {
        GameObject child = Make(name, position, parent);
        MeshFilter filter = (MeshFilter)child.AddComponent(typeof(MeshFilter));
        filter.sharedMesh = mesh;
        MeshRenderer renderer = (MeshRenderer)child.AddComponent(typeof(MeshRenderer));
        renderer.sharedMaterial = material;
        return renderer;
    }

    static Mesh BigMesh(int vertices)
    {
        Mesh mesh = new Mesh();
        mesh.vertices = new Vector3[vertices];
        mesh.triangles = new int[] { 0, 1, 2 };
        return mesh;
    }

    void Awake()
    {
        GameServices.Sounds = m_Sounds;
        // Every draw 0.9 until the checks script their own: the tip label
        // picks 3 of 4, the wave animators re-phase at 0.9.
        GameRandom.Script(0.9f);
        TextTable.Instance.LoadText("menu.tip.0\tTip zero\nmenu.tip.1\tTip one\nmenu.tip.2\tTip two\nmenu.tip.3\tTip three\n");
        m_Camera = Camera.main.transform;

        // Followers and the facer start without a target.
        m_Follower = (CameraFollower)Make("Follower", new Vector3(5, 5, 5), null).AddComponent(typeof(CameraFollower));
        m_Follower.positionScale = new Vector3(0, 1, 1);
        m_Follower.offset = new Vector3(0, 5, 0);
        Make("Facer", new Vector3(2, 7, 6), null).AddComponent(typeof(CameraFacer));

        // Behaviours that act at start.
        TimedSelfDestruct doomed = (TimedSelfDestruct)Make("Doomed", Vector3.zero, null).AddComponent(typeof(TimedSelfDestruct));
        doomed.delay = 0.1f;
        m_Doomed = doomed.gameObject;
        TweenPath path = (TweenPath)Make("Path", Vector3.zero, null).AddComponent(typeof(TweenPath));
        path.pathLabel = GameConstants.MoverPathName;
        path.pathPoints = new List<Vector3>(new Vector3[] { new Vector3(0, 0, 0), new Vector3(0, 0, 10), new Vector3(10, 0, 10) });
        path.enabled = false;
        path.enabled = true;
        m_Mover = Make("Mover", new Vector3(10, 0, 10), null);
        m_Mover.AddComponent(typeof(PathTweenMover));
        m_Scaler = Make("Scaler", Vector3.zero, null);
        m_Scaler.AddComponent(typeof(ScreenPositionScaler));
        GameObject gui = Make("Centred", Vector3.zero, null);
        m_Centred = (GUITexture)gui.AddComponent(typeof(GUITexture));
        ((CentredGuiTexture)gui.AddComponent(typeof(CentredGuiTexture))).texture = m_Centred;
        GameObject warm = GameObject.Find("Prewarm");
        ParticleEmitter emitter = (ParticleEmitter)warm.GetComponent(typeof(ParticleEmitter));
        ParticlePrewarm prewarm = (ParticlePrewarm)warm.AddComponent(typeof(ParticlePrewarm));
        PrewarmEntry entry = new PrewarmEntry();
        entry.emitter = emitter;
        entry.seconds = 2.5f;
        PrewarmEntry none = new PrewarmEntry();
        prewarm.entries = new PrewarmEntry[] { entry, none };
        Make("Kept", Vector3.zero, null).AddComponent(typeof(KeepAcrossLevels));

        // Combiners: two children of one material; children of two
        // materials, one of them with more materials than sub-meshes, and a
        // disabled child; a group too big for one mesh.
        m_Shared = Make("Shared", new Vector3(0, 0, 20), null);
        m_Shared.transform.localScale = new Vector3(2, 2, 2);
        m_ChildA = Child(m_Shared.transform, "A", new Vector3(-2, 0, 20), cube, matA);
        m_ChildB = Child(m_Shared.transform, "B", new Vector3(2, 0, 20), cube, matA);
        m_Shared.AddComponent(typeof(ChildMeshCombiner));
        // (The level holds this group: a renderer of two materials.)
        m_Split = GameObject.Find("Split");
        m_Disabled = (MeshRenderer)GameObject.Find("Off").GetComponent(typeof(MeshRenderer));
        ((ChildMeshCombiner)m_Split.AddComponent(typeof(ChildMeshCombiner))).generateTriangleStrips = false;
        m_Huge = Make("Huge", new Vector3(0, 0, 40), null);
        m_HugeA = Child(m_Huge.transform, "A", new Vector3(0, 0, 40), BigMesh(32768), matB);
        Child(m_Huge.transform, "B", new Vector3(0, 0, 40), BigMesh(32768), matB);
        ((ChildMeshCombiner)m_Huge.AddComponent(typeof(ChildMeshCombiner))).generateTriangleStrips = false;
        // A renderer of materials [A, B] beside a B group too big for one
        // mesh, and a renderer of A alone.
        m_Mixed = Make("Mixed", new Vector3(0, 0, 60), null);
        // (A copy of the level's [A, B] renderer, made before any combiner starts.)
        GameObject ab = (GameObject)Instantiate(GameObject.Find("AB"));
        ab.transform.parent = m_Mixed.transform;
        ab.transform.position = new Vector3(0, 0, 60);
        m_MixedAB = (MeshRenderer)ab.GetComponent(typeof(MeshRenderer));
        m_MixedA = Child(m_Mixed.transform, "A", new Vector3(2, 0, 60), cube, matA);
        Child(m_Mixed.transform, "Big 1", new Vector3(0, 0, 60), BigMesh(32768), matB);
        Child(m_Mixed.transform, "Big 2", new Vector3(0, 0, 60), BigMesh(32768), matB);
        ((ChildMeshCombiner)m_Mixed.AddComponent(typeof(ChildMeshCombiner))).generateTriangleStrips = false;
    }

    void LateUpdate()
    {
        if (frame < 1)
            return;
        float glow = glowMaterial.GetFloat(GameConstants.WaveProperty), steady = steadyMaterial.GetFloat(GameConstants.WaveProperty);
        m_GlowMin = Mathf.Min(m_GlowMin, glow);
        m_GlowMax = Mathf.Max(m_GlowMax, glow);
        m_SteadyMin = Mathf.Min(m_SteadyMin, steady);
        m_SteadyMax = Mathf.Max(m_SteadyMax, steady);
    }

    protected override IEnumerator Run()
    {
        ExpectLog(LogType.Log, "meshes of material \"B\" uncombined: 65536 vertices");
        ExpectLog(LogType.Log, "\"Mixed\" leaves 3 meshes of material \"B\" uncombined: 65560 vertices");
        ExpectLog(LogType.Error, "An alias sampler needs one weight at least");
        yield return null;
        CheckStart();
        yield return Frames(2);
        CheckFollowers();
        CheckBehaviours();
        CheckCombiners();
        CheckStrips();
        CheckCurves();
        CheckRandom();
        CheckMenuEffects();
        // A second and a half: more than a whole period of the wave.
        yield return Frames(90);
        Check(m_Doomed == null, "destroyed after its delay");
        CheckEqual(0.84f, m_GlowMin, 0.02f, "the default triangle wave goes down to 0.84");
        CheckEqual(1.0f, m_GlowMax, 0.02f, "and up to 1.0");
        Check(m_GlowMin >= 0.84f - 1e-6f && m_GlowMax <= 1.0f + 1e-6f, "and no further");
        CheckEqual(1.0f, m_SteadyMin, 1e-6f, "an unknown wave kind: a constant 1.0");
        CheckEqual(1.0f, m_SteadyMax, 1e-6f, "");
        GameRandom.EndScript();
    }

    void CheckStart()
    {
        Check(m_Doomed != null, "a timed object lives until its delay");
        CheckEqual(new Vector3(5, 5, 5), m_Follower.transform.position, "a follower's first frame only finds the camera");
        PathTweenMover mover = (PathTweenMover)m_Mover.GetComponent(typeof(PathTweenMover));
        CheckEqual(new Vector3(10, 0, 10), mover.path[0], "the path mover takes the path reversed");
        CheckEqual(new Vector3(0, 0, 0), mover.path[2], "");
        Check(m_Mover.GetComponent(typeof(TweenEngine)) != null, "and starts a tween on its object");
        Check(!((ScreenPositionScaler)m_Scaler.GetComponent(typeof(ScreenPositionScaler))).pending, "the scaler scales once, in its first frame");
    }

    void CheckFollowers()
    {
        CheckEqual(new Vector3(0, 12, -4), m_Follower.transform.position, "scale (0, 1, 1), offset (0, 5, 0): x pinned at 0, y the camera's height + 5");
        Check(m_Follower.target == m_Camera, "the follower took the main camera");
        GameObject facer = GameObject.Find("Facer");
        CheckEqual(new Vector3(0, 0, -1), facer.transform.forward, 1e-5f, "the facer looks at the camera");

        // The jitter redraws only past 0.2 s.
        JitterCameraFollower jitter = (JitterCameraFollower)Make("Jitter", Vector3.zero, null).AddComponent(typeof(JitterCameraFollower));
        jitter.target = Make("Target", new Vector3(10, 0, 0), null).transform;
        jitter.jitterTimer = 0.1f;
        GameRandom.Script(0.5f, 0f, 1f);
        jitter.Advance(0.1f);
        CheckEqual(new Vector3(0, 0, 0), jitter.jitter, "exactly 0.2 s: no new jitter");
        CheckEqual(0.2f, jitter.jitterTimer, "");
        jitter.Advance(0.01f);
        CheckEqual(new Vector3(-20, 4, 0), jitter.jitter, "past 0.2 s: x = 10 - 30, y = 4");
        CheckEqual(0.01f, jitter.jitterTimer, 1e-6f, "the clock keeps what it ran past the interval");
        // A frame of 0.45 s holds two draws' time: both are drawn, so the
        // game's random numbers go as far as at any frame rate.
        GameRandom.Script(0.5f, 1f, 0f, 0.5f, 0.5f, 0.25f);
        jitter.Advance(0.45f);
        CheckEqual(1, GameRandom.scriptedLeft, "a long frame draws for each interval in it");
        CheckEqual(new Vector3(10, 0, 0), jitter.jitter, "the last of them shows");
        GameRandom.Script(0.5f);
        Destroy(jitter.gameObject);
    }

    void CheckBehaviours()
    {
        CheckEqual(new Vector3(384, 512, 5), ScreenPositionScaler.ScaledPosition(new Vector3(320, 480, 5), 768, 1024, new Vector2(640, 960)),
                   "(320, 480, 5) on 768 x 1024");
        CheckEqual(new Rect(320, 480, 0, 0), CentredGuiTexture.CentreInset(641, 961), "641 x 961: inset (320, 480)");

        SheetAnimator sheet = (SheetAnimator)Make("Sheet", Vector3.zero, null).AddComponent(typeof(SheetAnimator));
        sheet.material = sheetMaterial;
        sheet.grid = new Vector2(4, 2);
        sheet.enabled = false;
        double index, column, row;
        SheetAnimator.FrameAt(5.2, 1, sheet.grid, out index, out column, out row);
        CheckEqual("5 1 1", index + " " + column + " " + row, "4 x 2 at 5.2 s: index 5, column 1, row 1");
        sheet.ShowAt(5.2);
        CheckEqual(new Vector3(0.25f, 0.5f, 0), (Vector3)sheetMaterial.mainTextureScale, "scale (0.25, 0.5)");
        CheckEqual(new Vector3(0.255f, 0.5f, 0), (Vector3)SheetAnimator.OffsetFor(sheetMaterial.mainTextureScale, column, row, 2), 1e-6f, "offset (0.255, 0.5)");
        SheetAnimator.FrameAt(7.6, 1, sheet.grid, out index, out column, out row);
        CheckEqual("8 0 2", index + " " + column + " " + row, "7.6 of 8 rounds to 8: column 0, row 2");
        sheet.ShowAt(7.6);
        CheckEqual(0f, SheetAnimator.OffsetFor(sheetMaterial.mainTextureScale, column, row, 2).y, "offset y 0");

        CheckEqual(3, ParticlePrewarm.StepCount(2.5f), "prewarm 2.5 s: three steps");
        CheckEqual(0, ParticlePrewarm.StepCount(0), "0 s: none");

        RandomSoundAtPosition sound = (RandomSoundAtPosition)Make("Sound", new Vector3(1, 2, 3), null).AddComponent(typeof(RandomSoundAtPosition));
        sound.PlayRandomSound();
        CheckEqual(1, m_Sounds.Count("at " + sound.gameObject.GetInstanceID()), "a random sound under the object's instance ID");
    }

    void CheckCombiners()
    {
        MeshFilter filter = (MeshFilter)m_Shared.GetComponent(typeof(MeshFilter));
        MeshRenderer renderer = (MeshRenderer)m_Shared.GetComponent(typeof(MeshRenderer));
        Check(filter != null && renderer != null, "one material: the combiner's object gets a filter and a renderer");
        if (filter != null && renderer != null)
        {
            CheckEqual(48, filter.sharedMesh.vertexCount, "with both cubes");
            Check(renderer.enabled && renderer.sharedMaterial == matA, "drawn with the material");
            Check(!m_ChildA.enabled && !m_ChildB.enabled, "the children are off");
            Vector3[] v = filter.sharedMesh.vertices;
            // Child A sits 2 units left in world space, 1 in the combiner's
            // space scaled by 2; its cube shrinks by half with it.
            CheckEqual(new Vector3(-1, 0, 0) + cube.vertices[0] * 0.5f, v[0], 1e-5f, "child A's corner in the combiner's space");
            Check(filter.sharedMesh.GetTriangleStrip(0).Length > 0 || filter.sharedMesh.GetTriangles(0).Length == 72, "indices for both cubes");
        }

        int children = 0, vertices = 0;
        foreach (Transform child in m_Split.transform)
        {
            if (child.name != GameConstants.CombinedChildName)
                continue;
            children++;
            MeshFilter f = (MeshFilter)child.GetComponent(typeof(MeshFilter));
            vertices += f.sharedMesh.vertexCount;
            CheckEqual(Vector3.zero, child.localPosition, "combined children sit at the combiner");
        }
        CheckEqual(2, children, "two materials: two children");
        CheckEqual(72, vertices, "matA: both cubes; matB: the second cube's last sub-mesh");
        Check(!m_Disabled.enabled && m_Disabled.gameObject.active, "a disabled child is left as it was");

        Check(m_HugeA.enabled, "a group of 65,536 vertices stays uncombined, its renderers on");
        CheckEqual(2, m_Huge.transform.childCount, "no combined child for it");

        // The [A, B] renderer stays on for its B part, so it stays whole and
        // out of the combined A mesh: drawn once, by itself.
        int mixedVertices = 0, mixedChildren = 0;
        foreach (Transform child in m_Mixed.transform)
            if (child.name == GameConstants.CombinedChildName)
            {
                mixedChildren++;
                mixedVertices += ((MeshFilter)child.GetComponent(typeof(MeshFilter))).sharedMesh.vertexCount;
            }
        CheckEqual(2, m_MixedAB.sharedMaterials.Length, "the copied renderer has materials [A, B]");
        Check(m_MixedAB.enabled, "the [A, B] renderer is on for its uncombined B part");
        CheckEqual(1, mixedChildren, "one combined child: material A");
        CheckEqual(24, mixedVertices, "the combined A mesh holds the A-only cube, not the [A, B] one");
        Check(!m_MixedA.enabled, "the A-only renderer is drawn by the combined mesh");
    }

    static Mesh StripMesh(int n)
    {
        Mesh mesh = new Mesh();
        mesh.vertices = new Vector3[n];
        int[] strip = new int[n];
        for (int i = 0; i < n; i++)
            strip[i] = i;
        mesh.SetTriangleStrip(strip, 0);
        return mesh;
    }

    static MeshInstance Instance(Mesh mesh, Matrix4x4 m)
    {
        MeshInstance instance = new MeshInstance();
        instance.mesh = mesh;
        instance.transform = m;
        return instance;
    }

    static string Text(int[] a)
    {
        return RandomUtil.Join(a);
    }

    void CheckStrips()
    {
        Matrix4x4 id = Matrix4x4.identity;
        Mesh four = StripMesh(4), five = StripMesh(5);
        Mesh joined = MeshCombiner.Combine(new MeshInstance[] { Instance(four, id), Instance(five, id) }, true);
        CheckEqual("0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8", Text(joined.GetTriangleStrip(0)), "strips of 4 and 5: 11 indices");
        joined = MeshCombiner.Combine(new MeshInstance[] { Instance(five, id), Instance(four, id) }, true);
        CheckEqual("0, 1, 2, 3, 4, 4, 5, 5, 5, 6, 7, 8", Text(joined.GetTriangleStrip(0)), "5 and 4: 12 indices");
        CheckEqual(GameConstants.CombinedMeshName, joined.name, "the combined mesh's name");

        // One mesh without a strip turns strips off for the whole call.
        Mesh list = new Mesh();
        list.vertices = new Vector3[] { Vector3.zero, Vector3.right, Vector3.up };
        list.normals = new Vector3[] { new Vector3(0, 0, 2), new Vector3(0, 0, 2), new Vector3(0, 0, 2) };
        list.triangles = new int[] { 0, 1, 2 };
        Matrix4x4 scale3 = Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(3, 3, 3));
        Mesh mixed = MeshCombiner.Combine(new MeshInstance[] { Instance(four, id), Instance(list, scale3) }, true);
        CheckEqual(0, mixed.GetTriangleStrip(0).Length, "a mesh without a strip: no strip");
        CheckEqual("0, 1, 2, 2, 1, 3, 4, 5, 6", Text(mixed.GetTriangles(0)), "one triangle list: the strip's triangles, then the list after their vertices");
        CheckEqual(new Vector3(0, 0, 1), mixed.normals[4], "a normal (0, 0, 2) under scale 3 is (0, 0, 1)");
        CheckEqual(new Vector3(3, 0, 0), mixed.vertices[5], "points scaled");
        CheckEqual(new Vector3(0, 0, 0), mixed.normals[0], "a mesh without normals leaves its part zero");
    }

    void CheckMenuEffects()
    {
        SpriteText tip = (SpriteText)GameObject.Find("Tip").GetComponent(typeof(SpriteText));
        CheckEqual("Tip three", tip.Text, "a draw of 0.9 shows tip 3 of 4");
        CheckEqual(0.85f, tip.characterSize, "at character size 0.85");
        CheckEqual(0, RandomTipLabel.PickIndex(1, 1), "a count of 1 always picks tip 0");
        CheckEqual(3, RandomTipLabel.PickIndex(1, 4), "a count of 4 reaches tip 3");
        CheckEqual(-1f, MaterialWaveAnimator.Wave(GameConstants.WaveTriangle, 0), "the triangle starts at -1");
        CheckEqual(1f, MaterialWaveAnimator.Wave(GameConstants.WaveTriangle, 0.5f), "and peaks at the half");
        CheckEqual(-1f, MaterialWaveAnimator.Wave(GameConstants.WaveSquare, 0.5f), "the square drops at the half");
        CheckEqual(0.75f, MaterialWaveAnimator.Wave(GameConstants.WaveInverseSaw, 0.25f), "inverse saw");
        CheckEqual(1f, MaterialWaveAnimator.Wave("Triangle", 0), "names match exactly: any other is 1");
        GameRandom.Script(0.25f);
        CheckEqual(0.5f, MaterialWaveAnimator.Wave(GameConstants.WaveNoise, 0), "noise draws 1 - 2r");
    }

    void CheckCurves()
    {
        Vector3 p0 = new Vector3(0, 0, 0), p1 = new Vector3(1, 2, 0), p2 = new Vector3(3, 1, 0), p3 = new Vector3(4, 4, 1), p4 = new Vector3(6, 0, 2);
        CatmullRomSpline spline = new CatmullRomSpline(new Vector3[] { p0, p1, p2, p3, p4 });
        CheckEqual(p3, spline.GetPoint(1), 1e-5f, "Catmull-Rom at t = 1 is P3");
        CheckEqual(p1, spline.GetPoint(0), 1e-5f, "and at t = 0 P1");
        CheckEqual(0.5f * (p2 - p0), spline.GetTangent(0), 1e-5f, "the tangent at P1 is (P2 - P0) / 2");

        QuadraticCurve q = new QuadraticCurve(p0, p2, p1);
        CheckEqual(p0, q.GetPoint(0), "a quadratic starts at its start");
        CheckEqual(p2, q.GetPoint(1), 1e-6f, "and ends at its end");
        CheckEqual(0.25f * p0 + 0.5f * p1 + 0.25f * p2, q.GetPoint(0.5f), 1e-6f, "its middle");
        CheckEqual(2 * (p1 - p0), q.GetTangent(0), 1e-6f, "its tangent at the start");

        CubicCurve c = new CubicCurve(p0, p3, p1, p2);
        CheckEqual(p3, c.GetPoint(1), 1e-5f, "a cubic ends at its end");
        CheckEqual(3 * (p1 - p0), c.GetTangent(0), 1e-5f, "its tangent at the start");
        CheckEqual(3 * (p3 - p2), c.GetTangent(1), 1e-5f, "and at the end");
        q.DrawGizmos(0.5f);
        c.DrawGizmos(0.5f);
        spline.DrawGizmos(0.5f);
    }

    void CheckRandom()
    {
        GameRandom.Script(0.5f);
        CheckEqual(2, RandomUtil.PickWeighted(new float[] { 1, 1, 2 }, 4), "PickWeighted([1, 1, 2], 4) at 0.5 is 2");
        CheckEqual(2, RandomUtil.PickWeighted(new float[] { 1, 1, 2 }), "the total defaults to the sum");
        GameRandom.Script(0.999f);
        CheckEqual(1, RandomUtil.PickWeighted(new float[] { 1, 1 }, 3), "past the end: the last index");
        GameRandom.Script(0.5f);
        CheckEqual("0, 1, 2, 3, 4", Text(RandomUtil.SampleSorted(5, 5)), "SampleSorted(5, 5) is 0 .. 4");
        GameRandom.Script(0.9f, 0.1f, 0.9f, 0.9f, 0.1f);
        CheckEqual("1, 4", Text(RandomUtil.SampleSorted(5, 2)), "two of five, ascending");
        GameRandom.Script(0f);
        int[] a = RandomUtil.Identity(4);
        RandomUtil.Shuffle(a);
        CheckEqual("3, 0, 1, 2", Text(a), "every position swaps with a drawn one");
        CheckEqual("[]", RandomUtil.Join(new int[0]), "an empty list");
        CheckEqual("0.5, 2", RandomUtil.Join(new float[] { 0.5f, 2 }), "floats joined");
        CheckEqual(6, RandomUtil.Sum(new int[] { 1, 2, 3 }), "sums");

        AliasSampler alias = new AliasSampler(new float[] { 1, 3 });
        CheckEqual(2f, alias.average, "weights [1, 3]: average 2");
        CheckEqual("1, 1", Text(alias.aliases), "aliases [1, 1]");
        CheckEqual(2f, alias.probabilities[1], "the large one keeps 2");
        GameRandom.Script(0.2f);
        CheckEqual(0, alias.Sample(), "x = 0.4: index 0, 0.8 < 1");
        GameRandom.Script(0.3f);
        CheckEqual(1, alias.Sample(), "x = 0.6: 1.2 is past 1, its alias");
        AliasSampler empty = new AliasSampler(new float[0]);
        CheckEqual(0, empty.Sample(), "no weights: samples 0");

        // Ordinary weights whose float rounding leaves the last large entry
        // just under the average, and random tables: each builds, and the
        // table's cells give every index its share of the weight.
        List<float[]> tables = new List<float[]>();
        tables.Add(new float[] { 2, 3, 2, 4, 2, 3 });
        tables.Add(new float[] { 0.9f, 0.1f, 0.9f, 0.1f, 1.1f, 0.2f });
        tables.Add(new float[] { 5 });
        tables.Add(new float[] { 1, 1, 1, 1 });
        tables.Add(new float[] { 0, 0, 7 });
        System.Random draw = new System.Random(92);
        for (int t = 0; t < 300; t++)
        {
            float[] w = new float[1 + draw.Next(12)];
            for (int i = 0; i < w.Length; i++)
                w[i] = draw.Next(4) == 0 ? draw.Next(1, 6) : (float)System.Math.Round(draw.NextDouble() * 3, 1 + draw.Next(3)) + 0.01f;
            tables.Add(w);
        }
        int built = 0, fair = 0;
        foreach (float[] w in tables)
        {
            string name = RandomUtil.Join(w);
            AliasSampler sampler;
            try
            {
                sampler = new AliasSampler(w);
            }
            catch (System.Exception e)
            {
                Check(false, "weights [" + name + "] build: " + e.GetType().Name);
                continue;
            }
            built++;
            if (AliasShares(sampler, w, name))
                fair++;
        }
        CheckEqual(tables.Count, built, "every weight table builds an alias sampler");
        CheckEqual(tables.Count, fair, "and samples each index by its weight");
    }

    // Each index's chance from the table: its own cell's part below its
    // probability, plus the rest of every cell that names it as alias.
    bool AliasShares(AliasSampler sampler, float[] w, string name)
    {
        int n = w.Length;
        double sum = 0;
        foreach (float x in w)
            sum += x;
        double[] share = new double[n];
        for (int i = 0; i < n; i++)
        {
            double own = System.Math.Max(0, System.Math.Min(1, sampler.probabilities[i] / (double)sampler.average));
            share[i] += own / n;
            int alias = sampler.aliases[i];
            if (alias < 0 || alias >= n)
            {
                Check(false, "weights [" + name + "]: alias " + alias + " out of range");
                return false;
            }
            share[alias] += (1 - own) / n;
        }
        for (int i = 0; i < n; i++)
            if (System.Math.Abs(share[i] - w[i] / sum) > 1e-4)
            {
                Check(false, "weights [" + name + "]: index " + i + " has share " + share[i] + ", weight " + w[i] / sum);
                return false;
            }
        return true;
    }
}
