using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using VexelEngine;

// Takes the callbacks the sequences' tweens and kit animations send, and
// does to its own object what the method's name says: the world changing
// under the walk that called it.
public class SequenceReceiver : MonoBehaviour
{
    public static readonly string[] Methods =
    {
        "SeqNothing", "SeqDestroy", "SeqDestroyNow", "SeqDeactivate", "SeqUnparent", "SeqStop", "SeqDestroyParentNow", "SeqDeactivateParent",
        "SeqDestroyChildNow"
    };

    // Every receiver made, so that the end of a sequence finds the objects
    // its callbacks took out of their parents.
    public static readonly List<SequenceReceiver> All = new List<SequenceReceiver>();

    void Awake()
    {
        All.Add(this);
    }

    void SeqNothing()
    {
    }

    void SeqDestroy()
    {
        Destroy(gameObject);
    }

    void SeqDestroyNow()
    {
        DestroyImmediate(gameObject);
    }

    void SeqDeactivate()
    {
        gameObject.active = false;
    }

    void SeqUnparent()
    {
        transform.parent = null;
    }

    void SeqStop()
    {
        TweenEngine.Stop(gameObject);
    }

    // What lies around the object: a panel under its button's handler, a
    // list's carrier under its item's, a control's caption or child.
    void SeqDestroyParentNow()
    {
        if (transform.parent != null)
            DestroyImmediate(transform.parent.gameObject);
    }

    void SeqDeactivateParent()
    {
        if (transform.parent != null)
            transform.parent.gameObject.active = false;
    }

    void SeqDestroyChildNow()
    {
        if (transform.childCount > 0)
            DestroyImmediate(transform.GetChild(0).gameObject);
    }
}

// Does one deed to what lies around its object when it is disabled: the
// world changing under a walk that deactivates.
public class DisableDeed : MonoBehaviour
{
    public GameObject victim;

    void OnDisable()
    {
        if (victim != null)
            DestroyImmediate(victim);
    }
}

// Seeded random sequences of ordinary calls on the tween engine and the
// kit's animations over many frames: objects made, destroyed (at once or at
// the frame's end), deactivated and activated, put under turned and scaled
// parents; tweens and kit animations launched with delays, loops and
// callbacks that destroy, deactivate or unparent their own object; tweens
// stopped, paused and resumed; now and then a value at the edge of the
// float range. After every frame each object's pose and mesh must be
// finite and no exception may have been logged or let out of a call; once
// the sequence is over (every object active again, loops stopped, pauses
// resumed) every tween and animation must end and be counted out, and no
// error may go on frame after frame.
//
// The suite runs a few seeds. The whole sweep is tools/tween_sequences.sh,
// which sets VEXEL_SEQUENCE_SEEDS ("first:count") and VEXEL_SEQUENCE_STEPS
// (frames of calls per seed); VEXEL_SWEEP_TRACE logs every call.
public partial class TweenSequencesCheck : SceneCheck
{
    const int SuiteFirstSeed = 1;
    const int SuiteSeeds = 3;
    const int SuiteSteps = 200;
    // Frames after the calls: the longest delay and pass (a repeat's delay
    // and a second pass of a ping-pong included) end well within them.
    const int SettleFrames = 60;
    const int MostSettleFrames = 400;
    const int MostObjects = 14;
    const int MostFailures = 40;

    static readonly float[] EdgeValues = { 3e9f, -3e9f, 3e38f, -3e38f, 5e37f, -5e37f };

    System.Random m_Random;
    int m_Seed;
    int m_Step;
    readonly List<GameObject> m_Objects = new List<GameObject>();
    readonly List<AnimatedPixelRectSprite> m_Sprites = new List<AnimatedPixelRectSprite>();
    int m_Made;
    int m_Launches;
    int m_FrameErrors;
    int m_FrameExceptions;
    string m_FirstFrameLog;
    int m_SeedFailures;
    bool m_ToolRun;
    bool m_Trace;
    int m_TotalSteps;
    int m_TotalCalls;
    int m_FailedSeeds;

    protected override IEnumerator Run()
    {
        int first = SuiteFirstSeed, count = SuiteSeeds, steps = SuiteSteps;
        string seeds = Environment.GetEnvironmentVariable("VEXEL_SEQUENCE_SEEDS");
        if (!string.IsNullOrEmpty(seeds))
        {
            m_ToolRun = true;
            string[] parts = seeds.Split(':');
            first = int.Parse(parts[0], CultureInfo.InvariantCulture);
            count = parts.Length > 1 ? int.Parse(parts[1], CultureInfo.InvariantCulture) : 1;
        }
        string stepText = Environment.GetEnvironmentVariable("VEXEL_SEQUENCE_STEPS");
        if (!string.IsNullOrEmpty(stepText))
            steps = int.Parse(stepText, CultureInfo.InvariantCulture);
        m_Trace = !string.IsNullOrEmpty(Environment.GetEnvironmentVariable("VEXEL_SWEEP_TRACE"));
        m_ForwardLog = typeof(SceneCheck).GetMethod("OnLog", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
        Application.RegisterLogCallback(OnSequenceLog);
        yield return StartCoroutine(KitCases());
        if (m_StepperBroken)
            yield break;
        for (int seed = first; seed < first + count; seed++)
            yield return StartCoroutine(RunSeed(seed, steps));
        Debug.Log("tween sequences: " + count + " seeds, " + m_TotalSteps + " frames, " + m_TotalCalls + " calls, " + m_FailedSeeds +
                  " seeds failed");
    }

    // The check's own log reading, which this one stands in front of.
    System.Reflection.MethodInfo m_ForwardLog;

    void OnSequenceLog(string condition, string stackTrace, LogType type)
    {
        Judge(condition, stackTrace, type);
        if (m_ForwardLog != null)
            m_ForwardLog.Invoke(null, new object[] { condition, stackTrace, type });
    }

    void Judge(string condition, string stackTrace, LogType type)
    {
        if (condition == null || condition.StartsWith("check failed: "))
            return;
        if (type != LogType.Error && type != LogType.Exception && type != LogType.Assert)
            return;
        // Refusals are what hostile values must get; the check judges
        // exceptions and errors that repeat itself.
        ExpectLog(type, condition);
        if (type == LogType.Exception)
        {
            m_FrameExceptions++;
            if (m_FirstFrameLog == null || !m_FirstFrameLog.StartsWith("exception"))
                m_FirstFrameLog = "exception " + Clip(condition) + " at " + (m_Trace ? stackTrace : Where(stackTrace));
        }
        else
        {
            m_FrameErrors++;
            if (m_FirstFrameLog == null)
                m_FirstFrameLog = Clip(condition);
        }
    }

    // The first frame of a stack that is the kit's or the engine's own
    // managed code (the native wrapper above it names no culprit).
    static string Where(string stack)
    {
        if (stack == null)
            return "";
        foreach (string line in stack.Split('\n'))
        {
            string t = line.Trim();
            if (t.Length > 0 && t.IndexOf("(wrapper", StringComparison.Ordinal) < 0)
                return Clip(t);
        }
        return Clip(stack);
    }

    static string Clip(string s)
    {
        if (s == null)
            return "";
        int line = s.IndexOf('\n');
        if (line >= 0)
            s = s.Substring(0, line);
        return s.Length > 200 ? s.Substring(0, 200) + "..." : s;
    }

    void Fail(string what)
    {
        if (m_SeedFailures == 0)
            m_FailedSeeds++;
        m_SeedFailures++;
        if (m_SeedFailures <= MostFailures)
            Check(false, "seed " + m_Seed + ", frame " + m_Step + ": " + what);
        if (m_SeedFailures == 1)
            Debug.Log("tween sequences: replay with tools/tween_sequences.sh --seed " + m_Seed + " --steps " + SeedSteps);
    }

    int SeedSteps;
    bool m_CountBroken;

    // Every traced line, printed or not, goes into the seed's hash: a seed
    // names one sequence only if the same seed makes the same calls wherever
    // it runs.
    uint m_TraceHash;

    void Trace(string what)
    {
        uint hash = m_TraceHash ^ (uint)m_Step;
        foreach (char c in what)
            hash = (hash ^ c) * 16777619u;
        m_TraceHash = hash * 16777619u;
        if (m_Trace)
            Debug.Log("sequence " + m_Seed + "/" + m_Step + ": " + what);
    }

    IEnumerator RunSeed(int seed, int steps)
    {
        m_Seed = seed;
        SeedSteps = steps;
        m_Random = new System.Random(seed);
        m_SeedFailures = 0;
        m_Objects.Clear();
        m_Sprites.Clear();
        ClearKit();
        m_Launches = 0;
        m_Made = 0;
        m_TraceHash = 2166136261u;
        int callsBefore = m_TotalCalls;
        for (m_Step = 0; m_Step < steps; m_Step++)
        {
            m_FrameErrors = 0;
            m_FrameExceptions = 0;
            m_FirstFrameLog = null;
            AdvanceHeld(false);
            int calls = 1 + m_Random.Next(4);
            for (int i = 0; i < calls; i++)
                Call();
            float start = Time.realtimeSinceStartup;
            yield return null;
            m_TotalSteps++;
            JudgeFrame(start);
        }
        // The sequence is over: what it left is let run out.
        m_FrameErrors = 0;
        m_FrameExceptions = 0;
        m_FirstFrameLog = null;
        // The hands let go before the world settles.
        AdvanceHeld(true);
        Settle();
        int lastErrors = 0;
        int answering = SettleFrames - 10;
        for (int f = 0; f < answering + 10; f++, m_Step++)
        {
            // A callback that deactivates its object at every step is
            // answered by activating it again, as the scene's script would,
            // until the tween has run out. The other tweens of that object
            // wait their turn: the first in the walk deactivates it before
            // theirs, so they run one after another, and the answering goes
            // on while any is counted (up to a bound).
            if (f == answering - 1 && answering < MostSettleFrames - 10 && TweenEngine.Count() > 0)
                answering++;
            if (f > 0 && f < answering)
                ActivateAll();
            m_FrameErrors = 0;
            m_FrameExceptions = 0;
            m_FirstFrameLog = null;
            float start = Time.realtimeSinceStartup;
            yield return null;
            JudgeFrame(start);
            if (f >= answering + 8 && m_FrameErrors > 0)
            {
                if (lastErrors > 0)
                    Fail("errors go on every frame once the calls are over: " + m_FirstFrameLog);
                lastErrors = m_FrameErrors;
            }
        }
        JudgeCounts("once all should have ended");
        // And destroying what is left leaves nothing counted.
        foreach (SequenceReceiver r in SequenceReceiver.All)
            if (r)
                Destroy(r.gameObject);
        SequenceReceiver.All.Clear();
        yield return null;
        yield return null;
        JudgeCounts("once every object is destroyed");
        // A destroyed pop-up panel must not stay in the input manager's chain.
        if (UIManager.Exists && (UIManager.instance.pointerListeners != null || UIManager.instance.rayPointerListeners != null))
        {
            Fail("the input manager still calls listeners once every object is destroyed");
            UIManager.instance.pointerListeners = null;
            UIManager.instance.rayPointerListeners = null;
        }
        Check(m_SeedFailures == 0, "seed " + seed + ": " + steps + " frames of calls without a fault (" + m_SeedFailures + " failures)");
        Debug.Log("sequence " + seed + "/end: " + steps + " frames, " + (m_TotalCalls - callsBefore) + " calls, trace " + m_TraceHash.ToString("x8"));
    }

    void JudgeFrame(float start)
    {
        if (m_FrameExceptions > 0)
            Fail("a raw exception was logged: " + m_FirstFrameLog);
        float took = Time.realtimeSinceStartup - start;
        // Wall-clock only in the tool's long runs; the suite bounds the cost
        // by what is counted (below).
        if (m_ToolRun && took > 1f)
            Fail("a frame took " + took.ToString("F2", CultureInfo.InvariantCulture) + " s");
        if (AnimationDriver.RunningCount < 0 && !m_CountBroken)
        {
            m_CountBroken = true;
            Fail("the kit animation driver counts " + AnimationDriver.RunningCount + " running animations");
        }
        int running = TweenEngine.Count();
        if (running > m_Launches * 4 + 4)
            Fail(running + " tweens are counted after " + m_Launches + " launches");
        m_Objects.RemoveAll(delegate(GameObject go) { return !go; });
        m_Sprites.RemoveAll(delegate(AnimatedPixelRectSprite s) { return !s; });
        foreach (GameObject go in m_Objects)
        {
            string unsound = Unsound(go);
            if (unsound != null)
            {
                Fail(unsound);
                // One object's fault once: its pose is put back so that the
                // sequence goes on judging the rest.
                foreach (Transform t in go.GetComponentsInChildren(typeof(Transform), true))
                {
                    t.localPosition = Vector3.zero;
                    t.localScale = Vector3.one;
                    t.localRotation = Quaternion.identity;
                }
            }
        }
    }

    // How the component of a table that outlived its end stands: what a
    // replay needs to tell a frozen tween from a lost one.
    static string StateOf(GameObject target, Hashtable table)
    {
        foreach (TweenEngine tween in target.GetComponents(typeof(TweenEngine)))
            if (tween.argumentTable == table)
                return (tween.running ? "; running, at " + tween.progress.ToString("F3", CultureInfo.InvariantCulture) : "; not running") + (tween.paused ? ", paused" : "");
        return "; no component holds it";
    }

    void JudgeCounts(string when)
    {
        int all = TweenEngine.Count();
        if (all != 0)
        {
            List<string> left = new List<string>();
            foreach (Hashtable table in TweenEngine.runningTweens)
            {
                GameObject target = table["target"] as GameObject;
                left.Add((table["kind"] as string) + " " + (table["method"] as string) + " on \"" + (target ? target.name : "a destroyed object") +
                         "\"" + (target && !target.active ? " (inactive)" : "") +
                         (target ? " (" + target.GetComponents(typeof(TweenEngine)).Length + " components, " + TweenEngine.Count(target) + " counted" +
                                   StateOf(target, table) + ")" : ""));
            }
            Fail(all + " tweens are still counted " + when + ": " + string.Join(", ", left.ToArray()));
        }
        foreach (SequenceReceiver r in SequenceReceiver.All)
        {
            if (!r)
                continue;
            GameObject go = r.gameObject;
            int own = TweenEngine.Count(go);
            if (own != 0)
                Fail(own + " tweens of \"" + go.name + "\" are still counted " + when);
        }
        if (AnimationDriver.RunningCount != 0)
            Fail(AnimationDriver.RunningCount + " kit animations are still running " + when + ": " + RunningKit());
        SpriteBase stepped = SpriteAnimationStepper.Head;
        if ((object)stepped != null)
            Fail("a sprite is still stepped " + when + ": " + (stepped ? "\"" + stepped.name + "\" (" + stepped.GetType().Name + (stepped.gameObject.active ? "" : ", inactive") + ")" : "a destroyed sprite"));
        if (UIManager.Exists && (UIManager.instance.inputBlocked || UIManager.instance.lockCount != 0))
            Fail("the kit's input is still locked " + when + " (" + UIManager.instance.lockCount + " locks)");
    }

    // What the driver still runs, read from its list (it offers only a count).
    internal static string RunningKit()
    {
        System.Reflection.FieldInfo field = typeof(AnimationDriver).GetField("runningAnimations",
                                                                             System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
        LumoLinkedList<LumoAnimation> list = field != null ? field.GetValue(null) as LumoLinkedList<LumoAnimation> : null;
        if (list == null)
            return "?";
        List<string> parts = new List<string>();
        for (LumoAnimation a = list.Head; a != null && parts.Count < 8; a = a.next)
        {
            object subject = a.GetSubject();
            Component c = subject as Component;
            GameObject g = c != null ? c.gameObject : subject as GameObject;
            parts.Add(a.type + " of " + (g ? "\"" + g.name + "\"" + (g.active ? "" : " (inactive)") : "a destroyed object") +
                      (a.Paused ? " (paused)" : "") + ", " + a.Duration + " s");
        }
        return string.Join(", ", parts.ToArray());
    }

    static bool Finite(float v)
    {
        return !float.IsNaN(v) && !float.IsInfinity(v);
    }

    static bool Finite(Vector3 v)
    {
        return Finite(v.x) && Finite(v.y) && Finite(v.z);
    }

    static bool Finite(Color c)
    {
        return Finite(c.r) && Finite(c.g) && Finite(c.b) && Finite(c.a);
    }

    static string Unsound(GameObject go)
    {
        foreach (Transform t in go.GetComponentsInChildren(typeof(Transform), true))
        {
            if (!Finite(t.localPosition) || !Finite(t.localScale) || !Finite(t.localEulerAngles) || !Finite(t.position))
                return "the pose of \"" + t.name + "\" is not finite: " + t.localPosition + " " + t.localEulerAngles + " " + t.localScale + " at " +
                       t.position;
            string kit = UnsoundKit(t);
            if (kit != null)
                return kit;
            Light light = (Light)t.GetComponent(typeof(Light));
            if (light != null && !Finite(light.color))
                return "the light colour of \"" + t.name + "\" is not finite";
            Renderer renderer = (Renderer)t.GetComponent(typeof(Renderer));
            if (renderer != null && renderer.sharedMaterial != null && !Finite(renderer.sharedMaterial.color))
                return "the material colour of \"" + t.name + "\" is not finite";
            MeshFilter filter = (MeshFilter)t.GetComponent(typeof(MeshFilter));
            if (filter != null && filter.sharedMesh != null)
            {
                foreach (Vector3 v in filter.sharedMesh.vertices)
                    if (!Finite(v))
                        return "a vertex of \"" + t.name + "\" is not finite: " + v;
                foreach (Color c in filter.sharedMesh.colors)
                    if (!Finite(c))
                        return "a vertex colour of \"" + t.name + "\" is not finite: " + c;
            }
        }
        return null;
    }

    // ---- the calls ----

    bool Chance(double p)
    {
        return m_Random.NextDouble() < p;
    }

    float Between(float low, float high)
    {
        return low + (float)m_Random.NextDouble() * (high - low);
    }

    // An ordinary number, now and then one at the edge of the float range.
    float Amount(float low, float high)
    {
        if (Chance(0.06))
            return EdgeValues[m_Random.Next(EdgeValues.Length)];
        return Between(low, high);
    }

    // What a script may write straight into a transform: now and then not
    // a number at all, or far beyond any pose.
    static readonly float[] HostileValues = { 1e30f, -1e30f, float.PositiveInfinity, float.NegativeInfinity, float.NaN, 3e38f, 2e8f };

    float Hostile(float low, float high)
    {
        if (Chance(0.3))
            return HostileValues[m_Random.Next(HostileValues.Length)];
        return Amount(low, high);
    }

    Vector3 HostilePoint(float low, float high)
    {
        return new Vector3(Hostile(low, high), Hostile(low, high), Hostile(low, high));
    }

    // A script's own write to a transform, a turn or a move; the poses are
    // judged after the frame like every other.
    string Write()
    {
        GameObject go = PickOrChild();
        if (go == null)
            return "no object";
        Transform t = go.transform;
        Vector3 v;
        string label;
        switch (m_Random.Next(10))
        {
            case 0: v = HostilePoint(-10f, 10f); t.position = v; label = "position ="; break;
            case 1: v = HostilePoint(-10f, 10f); t.localPosition = v; label = "localPosition ="; break;
            case 2: v = HostilePoint(0.2f, 3f); t.localScale = v; label = "localScale ="; break;
            case 3: v = HostilePoint(-360f, 360f); t.eulerAngles = v; label = "eulerAngles ="; break;
            case 4: v = HostilePoint(-360f, 360f); t.localEulerAngles = v; label = "localEulerAngles ="; break;
            case 5:
                v = HostilePoint(-1f, 1f);
                t.rotation = new Quaternion(v.x, v.y, v.z, Hostile(-1f, 1f));
                label = "rotation =";
                break;
            case 6: v = HostilePoint(-10f, 10f); t.Translate(v); label = "Translate"; break;
            case 7: v = HostilePoint(-360f, 360f); t.Rotate(v); label = "Rotate"; break;
            case 8: v = HostilePoint(-10f, 10f); t.RotateAround(Vector3.zero, Vector3.up, v.x); label = "RotateAround"; break;
            default: v = HostilePoint(-10f, 10f); t.LookAt(v); label = "LookAt"; break;
        }
        Trace("write " + go.name + " " + label + " " + v);
        return "write " + go.name + " " + label + " " + v;
    }

    Vector3 Point()
    {
        return new Vector3(Amount(-10f, 10f), Amount(-10f, 10f), Amount(-10f, 10f));
    }

    Vector3 Scale()
    {
        return new Vector3(Amount(0.2f, 3f), Amount(0.2f, 3f), Amount(0.2f, 3f));
    }

    // A colour or fade tween runs a copy of itself on every object below
    // its own (one per child, and so on down), each counted: a launch on a
    // panel manager's tree counts as many tweens as the tree has objects.
    static int Copies(GameObject go)
    {
        return go ? go.GetComponentsInChildren(typeof(Transform), true).Length - 1 : 0;
    }

    GameObject Pick()
    {
        m_Objects.RemoveAll(delegate(GameObject go) { return !go; });
        if (m_Objects.Count == 0)
            return null;
        return m_Objects[m_Random.Next(m_Objects.Count)];
    }

    GameObject PickOrChild()
    {
        GameObject go = Pick();
        if (go != null && go.transform.childCount > 0 && Chance(0.3))
            return go.transform.GetChild(m_Random.Next(go.transform.childCount)).gameObject;
        return go;
    }

    string Callback()
    {
        return SequenceReceiver.Methods[m_Random.Next(SequenceReceiver.Methods.Length)];
    }

    void Call()
    {
        m_TotalCalls++;
        // Past 100: the kit's controls.
        int what = m_Random.Next(130);
        string label = "?";
        float start = Time.realtimeSinceStartup;
        try
        {
            if (what < 12 || m_Objects.Count == 0)
                label = Make();
            else if (what < 50)
                label = LaunchTween();
            else if (what < 60)
                label = LaunchKit();
            else if (what < 65)
                label = PlaySprite();
            else if (what < 72)
                label = Activation();
            else if (what < 78)
                label = Reparent();
            else if (what < 84)
                label = Destruction();
            else if (what < 91)
                label = StopFamily();
            else if (what < 96)
                label = Write();
            else if (what < 100)
                label = RawLaunch();
            else
                label = KitCall();
        }
        catch (Exception e)
        {
            Fail("the call " + label + " let " + e.GetType().Name + " out: " + Clip(e.Message) + " at " + (m_Trace ? e.StackTrace : Where(e.StackTrace)));
        }
        // Wall-clock only in the tool's long runs, as for frames.
        float took = Time.realtimeSinceStartup - start;
        if (m_ToolRun && took > 1f)
            Fail("the call " + label + " took " + took.ToString("F2", CultureInfo.InvariantCulture) + " s");
    }

    string Make()
    {
        if (m_Objects.Count >= MostObjects)
            return Destruction();
        GameObject go = new GameObject("seq " + m_Seed + "." + (++m_Made));
        go.AddComponent(typeof(SequenceReceiver));
        if (Chance(0.4))
            go.AddComponent(typeof(Light));
        if (Chance(0.5))
        {
            GameObject child = new GameObject(go.name + " child");
            child.AddComponent(typeof(SequenceReceiver));
            if (Chance(0.5))
                child.AddComponent(typeof(Light));
            child.transform.parent = go.transform;
            child.transform.localPosition = new Vector3(1f, 0f, 0f);
        }
        go.transform.position = new Vector3(Between(-5f, 5f), Between(-5f, 5f), Between(-5f, 5f));
        m_Objects.Add(go);
        Trace("make " + go.name);
        return "make " + go.name;
    }

    Hashtable Options()
    {
        Hashtable table = new Hashtable();
        table["duration"] = Between(0.02f, 0.4f);
        if (Chance(0.4))
            table["delay"] = Between(0.02f, 0.3f);
        if (Chance(0.12))
        {
            table["loopkind"] = Chance(0.5) ? TweenLoopKind.Loop : TweenLoopKind.PingPong;
            table["duration"] = Between(0.02f, 0.15f);
        }
        if (Chance(0.3))
            table["easetype"] = (EaseCurve)m_Random.Next(10);
        if (Chance(0.3))
            table["islocal"] = true;
        if (Chance(0.25))
            table["onstart"] = Callback();
        if (Chance(0.25))
            table["onupdate"] = Callback();
        if (Chance(0.3))
            table["oncomplete"] = Callback();
        return table;
    }

    string LaunchTween()
    {
        GameObject go = PickOrChild();
        if (go == null)
            return "no object";
        // A call may destroy the object at once (a callback it runs).
        string name = go.name;
        Hashtable table = Options();
        int kind = m_Random.Next(16);
        string label = "";
        switch (kind)
        {
            case 0:
                table["position"] = Point();
                TweenEngine.StartMoveTween(go, table);
                label = "move to";
                break;
            case 1:
                table["amount"] = Point();
                TweenEngine.StartMoveByTween(go, table);
                label = "move by";
                break;
            case 2:
                table["position"] = Point();
                TweenEngine.StartMoveFromTween(go, table);
                label = "move from";
                break;
            case 3:
            {
                int n = 2 + m_Random.Next(4);
                Vector3[] path = new Vector3[n];
                for (int i = 0; i < n; i++)
                    path[i] = Point();
                table["path"] = path;
                TweenEngine.StartMoveTween(go, table);
                label = "move along a path of " + n;
                break;
            }
            case 4:
                table["scale"] = Scale();
                TweenEngine.StartScaleTween(go, table);
                label = "scale to";
                break;
            case 5:
                table["amount"] = Scale();
                TweenEngine.StartScaleByTween(go, table);
                label = "scale by";
                break;
            case 6:
                table["rotation"] = Point() * 30f;
                TweenEngine.StartRotateTween(go, table);
                label = "rotate to";
                break;
            case 7:
                table["amount"] = new Vector3(Amount(-1f, 1f), Amount(-1f, 1f), Amount(-1f, 1f));
                TweenEngine.StartRotateByTween(go, table);
                label = "rotate by";
                break;
            case 8:
            {
                GameObject other = Pick();
                if (other != null && other != go && Chance(0.5))
                    table["looktarget"] = other.transform;
                else
                    table["looktarget"] = Point();
                TweenEngine.StartLookTween(go, table);
                label = "look";
                break;
            }
            case 9:
                table["amount"] = Point();
                TweenEngine.StartPositionPunch(go, table);
                label = "punch";
                break;
            case 10:
                table["amount"] = Point();
                TweenEngine.StartPositionShake(go, table);
                label = "shake";
                break;
            case 11:
                table["color"] = new Color(Between(0f, 1f), Between(0f, 1f), Between(0f, 1f), Between(0f, 1f));
                m_Launches += Copies(go);
                TweenEngine.StartColorTween(go, table);
                label = "colour";
                break;
            case 12:
                table["alpha"] = Between(0f, 1f);
                m_Launches += Copies(go);
                TweenEngine.StartFadeTween(go, table);
                label = "fade";
                break;
            case 13:
                table["from"] = Amount(-10f, 10f);
                table["to"] = Amount(-10f, 10f);
                if (!table.Contains("onupdate"))
                    table["onupdate"] = Callback();
                TweenEngine.StartValueTween(go, table);
                label = "value";
                break;
            case 14:
                table["amount"] = Scale();
                TweenEngine.StartScaleAddTween(go, table);
                label = "scale add";
                break;
            default:
                table["amount"] = Point();
                TweenEngine.StartMoveAddTween(go, table);
                label = "move add";
                break;
        }
        m_Launches++;
        label += " on \"" + name + "\" " + Describe(table);
        Trace(label);
        return label;
    }

    static string Describe(Hashtable table)
    {
        List<string> parts = new List<string>();
        foreach (DictionaryEntry e in table)
        {
            object v = e.Value;
            string text = v is Array ? ((Array)v).Length + " points" : Convert.ToString(v, CultureInfo.InvariantCulture);
            parts.Add(e.Key + "=" + text);
        }
        parts.Sort(string.CompareOrdinal);
        return "{" + string.Join(", ", parts.ToArray()) + "}";
    }

    AnimCallback KitCallback(GameObject go)
    {
        string method = Callback();
        if (method == "SeqNothing")
            return null;
        return delegate(LumoAnimation anim)
        {
            if (go)
                go.SendMessage(method, null, SendMessageOptions.DontRequireReceiver);
        };
    }

    string LaunchKit()
    {
        GameObject go = PickOrChild();
        if (go == null)
            return "no object";
        string name = go.name;
        float duration = Between(0.02f, 0.4f);
        float delay = Chance(0.4) ? Between(0.02f, 0.3f) : 0f;
        AnimCallback started = Chance(0.3) ? KitCallback(go) : null;
        AnimCallback done = Chance(0.5) ? KitCallback(go) : null;
        string label;
        switch (m_Random.Next(5))
        {
            case 0:
                PositionAnim.Do(go, Chance(0.5) ? VALUE_MODE.To : VALUE_MODE.By, Point(), EaseCurves.Linear, duration, delay, started, done);
                label = "kit position";
                break;
            case 1:
                ScaleAnim.Do(go, VALUE_MODE.To, Scale(), EaseCurves.Linear, duration, delay, started, done);
                label = "kit scale";
                break;
            case 2:
                RotationAnim.Do(go, VALUE_MODE.By, Point() * 10f, EaseCurves.Linear, duration, delay, started, done);
                label = "kit rotation";
                break;
            case 3:
                PositionPunchAnim.Do(go, Point(), duration, delay, started, done);
                label = "kit punch";
                break;
            default:
                PositionShakeAnim.Do(go, Point(), duration, delay, started, done);
                label = "kit shake";
                break;
        }
        label += " on \"" + name + "\" for " + duration + " s after " + delay + " s";
        Trace(label);
        return label;
    }

    // A sprite playing a short sequence of cells whose end destroys,
    // deactivates or hides its object, with a finished delegate that may
    // destroy the sprite first; now and then at a frame rate past the
    // fastest, replaying itself.
    string PlaySprite()
    {
        if (m_Sprites.Count >= 4)
            return Destruction();
        GameObject go = new GameObject("seq sprite " + m_Seed + "." + (++m_Made));
        go.AddComponent(typeof(SequenceReceiver));
        AnimatedPixelRectSprite sprite = (AnimatedPixelRectSprite)go.AddComponent(typeof(AnimatedPixelRectSprite));
        CellGridSequence seq = new CellGridSequence();
        seq.seqName = "cells";
        bool fast = Chance(0.15);
        seq.frameRate = fast ? 3e9f : Between(10f, 60f);
        ANIM_END_MODE[] ends = { ANIM_END_MODE.KEEP_LAST_FRAME, ANIM_END_MODE.RESTORE_STATIC, ANIM_END_MODE.HIDE_SPRITE,
                                 ANIM_END_MODE.DEACTIVATE_OBJECT, ANIM_END_MODE.DESTROY_OBJECT, ANIM_END_MODE.PLAY_PRIMARY_ANIM };
        seq.endMode = ends[m_Random.Next(ends.Length)];
        CellGridAnimation part = new CellGridAnimation();
        part.cellSize = new Vector2(8f, 8f);
        part.columns = 2;
        part.rows = 1;
        part.cellCount = 2;
        seq.AddPart(part);
        sprite.sequences = new CellGridSequence[] { seq };
        sprite.BindSequences();
        string method = Callback();
        if (method != "SeqNothing")
            sprite.SetAnimFinishedDelegate(delegate(SpriteBase s) { if (s) s.SendMessage(method, null, SendMessageOptions.DontRequireReceiver); });
        string label = "sprite \"" + go.name + "\" ending " + seq.endMode + " at " + seq.frameRate + " frames a second, finished: " + method;
        Trace(label);
        m_Objects.Add(go);
        m_Sprites.Add(sprite);
        sprite.PlayAnim(0);
        return label;
    }

    string Activation()
    {
        GameObject go = PickOrChild();
        if (go == null)
            return "no object";
        bool active = !go.active;
        // Named first: what wakes may destroy it (a panel's transition end).
        string label = (active ? "activate" : "deactivate") + " \"" + go.name + "\"";
        Trace(label);
        go.active = active;
        return label;
    }

    string Reparent()
    {
        GameObject go = Pick();
        GameObject parent = Pick();
        if (go == null)
            return "no object";
        string label;
        if (parent == null || parent == go || Chance(0.25))
        {
            label = "unparent \"" + go.name + "\"";
            Trace(label);
            go.transform.parent = null;
            return label;
        }
        else
        {
            // No loops: a parent under its own child is not asked.
            for (Transform t = parent.transform; t != null; t = t.parent)
                if (t == go.transform)
                    return "no loop";
            if (Chance(0.5))
            {
                parent.transform.rotation = Quaternion.Euler(Between(0f, 360f), Between(0f, 360f), Between(0f, 360f));
                parent.transform.localScale = new Vector3(Between(0.2f, 3f), Between(0.2f, 3f), Between(0.2f, 3f));
            }
            label = "put \"" + go.name + "\" under \"" + parent.name + "\"";
            Trace(label);
            go.transform.parent = parent.transform;
        }
        return label;
    }

    string Destruction()
    {
        GameObject go = PickOrChild();
        if (go == null)
            return "no object";
        string label;
        switch (m_Random.Next(4))
        {
            case 0:
                label = "destroy \"" + go.name + "\" at once";
                Trace(label);
                DestroyImmediate(go);
                break;
            case 1:
            {
                // A tween component taken away directly.
                Component tween = go.GetComponent(typeof(TweenEngine));
                label = "destroy a tween component of \"" + go.name + "\"" + (tween == null ? " (none)" : "");
                Trace(label);
                if (tween != null)
                {
                    if (Chance(0.5))
                        DestroyImmediate(tween);
                    else
                        Destroy(tween);
                }
                break;
            }
            default:
                label = "destroy \"" + go.name + "\"";
                Trace(label);
                Destroy(go);
                break;
        }
        return label;
    }

    string StopFamily()
    {
        GameObject go = PickOrChild();
        string label;
        switch (m_Random.Next(9))
        {
            case 0:
                label = "stop all";
                Trace(label);
                TweenEngine.Stop();
                break;
            case 1:
                label = "stop all moves";
                Trace(label);
                TweenEngine.Stop("move");
                break;
            case 2:
                label = "pause \"" + (go ? go.name : "none") + "\"";
                Trace(label);
                TweenEngine.Pause(go);
                break;
            case 3:
                label = "resume \"" + (go ? go.name : "none") + "\"";
                Trace(label);
                TweenEngine.Resume(go);
                break;
            case 4:
                label = "count";
                Trace(label);
                TweenEngine.Count(go);
                TweenEngine.Count(go, "scale");
                break;
            case 5:
                label = "stop kit animations of \"" + (go ? go.name : "none") + "\"";
                Trace(label);
                if (go)
                    AnimationDriver.StopAnimationsOf(go, Chance(0.5));
                break;
            case 6:
                label = "stop the colours of \"" + (go ? go.name : "none") + "\" and its children";
                Trace(label);
                TweenEngine.Stop(go, "color", true);
                break;
            default:
                label = "stop \"" + (go ? go.name : "none") + "\"";
                Trace(label);
                TweenEngine.Stop(go);
                break;
        }
        return label;
    }

    // The public launch, handed a table as a script writes it: every entry
    // point's checks hold for it too.
    string RawLaunch()
    {
        GameObject go = Pick();
        if (go == null)
            return "no object";
        Hashtable table = new Hashtable();
        table["kind"] = Chance(0.5) ? "move" : "scale";
        table["method"] = "to";
        table["duration"] = Chance(0.3) ? (object)float.NaN : Chance(0.3) ? (object)"long" : (object)Between(0.02f, 0.3f);
        table[Chance(0.5) ? "position" : "scale"] = Chance(0.5) ? new Vector3(float.NaN, 0f, 1f) : Point();
        if (Chance(0.3))
            table["easetype"] = "no such curve";
        if (Chance(0.3))
            table["oncomplete"] = Chance(0.5) ? (object)Callback() : (object)42;
        string label = "launch on \"" + go.name + "\" " + Describe(table);
        Trace(label);
        TweenEngine.Launch(go, table);
        m_Launches++;
        return label;
    }

    void ActivateAll()
    {
        foreach (SequenceReceiver r in SequenceReceiver.All)
            if (r && !r.gameObject.active)
                r.gameObject.active = true;
        // And what lies between them (a list's item carrier).
        foreach (GameObject go in m_Objects)
            if (go)
                foreach (Transform t in go.GetComponentsInChildren(typeof(Transform), true))
                    if (!t.gameObject.active)
                        t.gameObject.active = true;
    }

    void Settle()
    {
        Trace("settle");
        ActivateAll();
        // Loops are stopped, as a script stops what it set going for ever.
        List<GameObject> looping = new List<GameObject>();
        foreach (SequenceReceiver r in SequenceReceiver.All)
            if (r)
                looping.Add(r.gameObject);
        // Colour copies on what lies between receivers (a list's carrier) too.
        foreach (GameObject go in m_Objects)
            if (go)
                foreach (Transform t in go.GetComponentsInChildren(typeof(Transform), true))
                    looping.Add(t.gameObject);
        foreach (GameObject go in looping)
        {
            if (!go)
                continue;
            foreach (Component c in go.GetComponents(typeof(TweenEngine)))
                if (((TweenEngine)c).loopKind != TweenLoopKind.None)
                {
                    TweenEngine.Stop(go);
                    break;
                }
        }
        foreach (AnimatedPixelRectSprite sprite in m_Sprites)
            if (sprite)
                sprite.PauseAnim();
        SettleKit();
        TweenEngine.Resume();
    }
}
