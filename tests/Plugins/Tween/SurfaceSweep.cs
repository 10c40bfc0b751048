using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using VexelEngine;

// The base of the generated sweeps over a scripting surface: the derived
// check finds its members by reflection and turns each into cases (one
// hostile value for one parameter or option); this class calls them a batch
// at a time, runs frames, and fails a case whose call lets an exception
// out, whose object ends with a pose, colour or volume that is not finite,
// or whose tween is still counted past its bound; and the batch when an
// exception is logged, an error goes on every frame, or a call or frame
// takes more than a second (a guard far above what any of them needs, so a
// loaded machine does not make it fail).
public abstract class SurfaceSweep : SceneCheck
{
    protected class SweepCase
    {
        public string label;
        public GameObject target;
        public Action<GameObject> call;
        // Whether the case's tweens must be gone once the batch's frames ran.
        public bool tweensEnd = true;
        // A case that changes what every object does (pause all, stop all)
        // runs alone.
        public bool global;
        // Makes the case's object instead of MakeTarget (a kit object of a
        // given class, a field set before it wakes).
        public Func<GameObject> make;
        // The object outlives the case (a singleton the level keeps).
        public bool keepTarget;
        // Objects the call made (a kit object's Create), judged with the
        // case's own and destroyed with it.
        public List<GameObject> made = new List<GameObject>();
    }

    // Whether the batch's objects live one frame before their calls (they
    // have started, as a script's objects have when it calls them).
    protected virtual bool SettleBeforeCalls
    {
        get { return false; }
    }

    protected const float LongestCall = 1f;

    static readonly List<string> s_Failures = new List<string>();
    MethodInfo m_ForwardLog;
    SweepCase m_Current;
    int m_CaseErrors;
    int m_CaseExceptions;
    string m_FirstCaseLog;
    int m_FrameErrors;
    int m_FrameExceptions;
    string m_FirstFrameLog;
    string m_FirstFrameStack;
    // The distinct exceptions (text and where) logged outside the calls.
    readonly List<string> m_FrameExceptionTexts = new List<string>();
    int m_Cases;
    // Errors and exceptions the sweep has seen, for checks that count them.
    protected int errorsSeen;
    protected int exceptionsSeen;

    protected int caseCount
    {
        get { return m_Cases; }
    }

    // The values every parameter or option of a type is called with.
    public static readonly float[] HostileFloats = { float.NaN, float.PositiveInfinity, float.NegativeInfinity, 3e38f, -3e38f, -0f,
                                                     1.4e-45f, 1e-30f, 0f, -5f, 3e9f };

    public static List<object> HostileValues(Type type)
    {
        List<object> values = new List<object>();
        if (type == typeof(float))
            foreach (float f in HostileFloats)
                values.Add(f);
        else if (type == typeof(double))
            foreach (float f in HostileFloats)
                values.Add((double)f);
        else if (type == typeof(int) || type == typeof(long) || type == typeof(short))
        {
            foreach (long v in new long[] { int.MinValue, -1, 0, int.MaxValue, 1000000 })
                values.Add(Convert.ChangeType(v < 0 && type == typeof(short) ? -1 : (type == typeof(short) ? Math.Min(v, short.MaxValue) : v), type,
                                              CultureInfo.InvariantCulture));
        }
        else if (type == typeof(bool))
        {
            values.Add(true);
            values.Add(false);
        }
        else if (type == typeof(string))
        {
            values.Add(null);
            values.Add("");
            values.Add(new string('W', 100000));
            values.Add("RGBA(nan,inf,-1,2)[#zz]\n\t\u0000");
        }
        else if (type == typeof(Vector2))
            foreach (float f in HostileFloats)
                values.Add(new Vector2(f, f == 0f ? 1f : f));
        else if (type == typeof(Vector3))
        {
            foreach (float f in HostileFloats)
                values.Add(new Vector3(f, 1f, f));
        }
        else if (type == typeof(Color))
            foreach (float f in HostileFloats)
                values.Add(new Color(f, 0.5f, f, f));
        else if (type == typeof(Rect))
            foreach (float f in HostileFloats)
                values.Add(new Rect(f, 0f, f, 1f));
        else if (type == typeof(Quaternion))
        {
            values.Add(new Quaternion(float.NaN, 0f, 0f, 1f));
            values.Add(new Quaternion(0f, 0f, 0f, 0f));
            values.Add(new Quaternion(3e38f, 3e38f, 0f, 1f));
        }
        else if (type.IsEnum)
        {
            Type under = Enum.GetUnderlyingType(type);
            values.Add(Enum.ToObject(type, Convert.ChangeType(-1, under == typeof(byte) ? typeof(int) : under, CultureInfo.InvariantCulture)));
            values.Add(Enum.ToObject(type, 999));
        }
        else if (type == typeof(Vector3[]))
        {
            values.Add(null);
            values.Add(new Vector3[0]);
            values.Add(new Vector3[] { Vector3.one });
            values.Add(new Vector3[] { Vector3.zero, new Vector3(float.NaN, 0f, 0f), Vector3.one });
            values.Add(new Vector3[] { new Vector3(3e38f, 0f, 0f), new Vector3(-3e38f, 0f, 0f), Vector3.one });
        }
        else if (type == typeof(Transform[]))
        {
            values.Add(null);
            values.Add(new Transform[0]);
            values.Add(new Transform[] { null, null });
        }
        else if (type.IsArray)
        {
            values.Add(null);
            values.Add(Array.CreateInstance(type.GetElementType(), 0));
        }
        else if (!type.IsValueType)
            values.Add(null);
        return values;
    }

    // Values an option of a table is tried with: every hostile value of
    // the types options hold, and values of the wrong type.
    public static List<object> HostileOptionValues()
    {
        List<object> values = new List<object>();
        foreach (float f in new float[] { float.NaN, float.PositiveInfinity, float.NegativeInfinity, 3e38f, -3e38f, -0f, 1.4e-45f, 0f, -5f })
            values.Add(f);
        values.Add(1e300);
        values.Add(int.MaxValue);
        values.Add("5");
        values.Add(null);
        values.Add(new Vector3(float.NaN, 0f, 0f));
        values.Add(new Vector3(3e38f, -3e38f, 3e38f));
        values.Add(new Vector2(float.PositiveInfinity, 0f));
        values.Add(new Color(float.NaN, 1f, 1f, float.NegativeInfinity));
        values.Add(new Rect(0f, float.NaN, 1f, 1f));
        values.Add(new Vector3[0]);
        values.Add(new Vector3[] { Vector3.one });
        values.Add(new Transform[] { null });
        values.Add(new object());
        values.Add(true);
        return values;
    }

    public static string Describe(object value)
    {
        if (value == null)
            return "null";
        if (value is string)
        {
            string s = (string)value;
            return s.Length > 20 ? "a string of " + s.Length + " characters" : "\"" + s + "\"";
        }
        if (value is float)
            return ((float)value).ToString("R", CultureInfo.InvariantCulture) + "f";
        if (value is Array)
            return value.GetType().GetElementType().Name + "[" + ((Array)value).Length + "]";
        if (value is IFormattable)
            return ((IFormattable)value).ToString(null, CultureInfo.InvariantCulture) + " (" + value.GetType().Name + ")";
        return value.ToString() + " (" + value.GetType().Name + ")";
    }

    public static string Signature(MethodBase m)
    {
        string s = m.DeclaringType.Name + "." + m.Name + "(";
        ParameterInfo[] ps = m.GetParameters();
        for (int i = 0; i < ps.Length; i++)
            s += (i > 0 ? ", " : "") + ps[i].ParameterType.Name;
        return s + ")";
    }

    protected static bool Finite(float v)
    {
        return !float.IsNaN(v) && !float.IsInfinity(v);
    }

    protected static bool Finite(Vector3 v)
    {
        return Finite(v.x) && Finite(v.y) && Finite(v.z);
    }

    protected static bool Finite(Color c)
    {
        return Finite(c.r) && Finite(c.g) && Finite(c.b) && Finite(c.a);
    }

    // What is not finite on the object or below it: poses, light colours,
    // audio levels, and (for the kit) the meshes it draws. Null when all are.
    protected virtual string Unsound(GameObject go)
    {
        if (!go)
            return null;
        foreach (Transform t in go.GetComponentsInChildren(typeof(Transform), true))
        {
            if (!Finite(t.localPosition) || !Finite(t.localScale) || !Finite(t.localEulerAngles))
                return "the pose of \"" + t.name + "\" is not finite: " + t.localPosition + " " + t.localEulerAngles + " " + t.localScale;
            Light light = (Light)t.GetComponent(typeof(Light));
            if (light != null && !Finite(light.color))
                return "the light colour of \"" + t.name + "\" is not finite";
            AudioSource source = (AudioSource)t.GetComponent(typeof(AudioSource));
            if (source != null && (!Finite(source.volume) || !Finite(source.pitch)))
                return "the audio source of \"" + t.name + "\" has volume " + source.volume + ", pitch " + source.pitch;
            MeshFilter filter = (MeshFilter)t.GetComponent(typeof(MeshFilter));
            if (filter != null && filter.sharedMesh != null)
            {
                string mesh = UnsoundMesh(filter.sharedMesh);
                if (mesh != null)
                    return "the mesh of \"" + t.name + "\": " + mesh;
            }
            Renderer renderer = (Renderer)t.GetComponent(typeof(Renderer));
            if (renderer != null && renderer.sharedMaterial != null &&
                !Finite(renderer.sharedMaterial.color))
                return "the material colour of \"" + t.name + "\" is not finite";
        }
        return null;
    }

    protected static string UnsoundMesh(Mesh mesh)
    {
        foreach (Vector3 v in mesh.vertices)
            if (!Finite(v))
                return "a vertex is not finite: " + v;
        foreach (Vector2 uv in mesh.uv)
            if (!Finite(uv.x) || !Finite(uv.y))
                return "a texture coordinate is not finite: " + uv;
        foreach (Color c in mesh.colors)
            if (!Finite(c))
                return "a vertex colour is not finite: " + c;
        return null;
    }

    protected virtual void PrepareTarget(GameObject go)
    {
    }

    GameObject MakeCaseTarget(SweepCase c)
    {
        if (s_Trace)
            Debug.Log("sweep making: " + c.label);
        if (c.make == null)
            return MakeTarget(c.label);
        m_Current = c;
        m_CaseExceptions = 0;
        m_FirstCaseLog = null;
        try
        {
            GameObject made = c.make();
            if (m_CaseExceptions > 0)
                SweepFail(c.label + ": a raw exception was logged while its object was made: " + Clip(m_FirstCaseLog));
            return made;
        }
        catch (Exception e)
        {
            Exception inner = e is TargetInvocationException && e.InnerException != null ? e.InnerException : e;
            SweepFail(c.label + ": making its object let " + inner.GetType().Name + " out: " + Clip(inner.Message) + " at " + Clip(inner.StackTrace));
            return null;
        }
        finally
        {
            m_Current = null;
        }
    }

    protected virtual GameObject MakeTarget(string label)
    {
        GameObject go = new GameObject("sweep target");
        PrepareTarget(go);
        return go;
    }

    protected virtual int CountTweens(GameObject go)
    {
        return 0;
    }

    // Every log of the sweep is expected (refusals are its purpose); the
    // sweep judges them itself and then hands them to the check's own log
    // reading.
    void OnSweepLog(string condition, string stackTrace, LogType type)
    {
        bool bad = type == LogType.Error || type == LogType.Exception || type == LogType.Assert;
        if (bad && condition != null && !condition.StartsWith("check failed: "))
        {
            errorsSeen++;
            if (type == LogType.Exception)
                exceptionsSeen++;
            if (m_Current != null)
            {
                if (type == LogType.Exception)
                    m_CaseExceptions++;
                else
                    m_CaseErrors++;
                if (m_FirstCaseLog == null)
                    m_FirstCaseLog = condition;
            }
            else
            {
                if (type == LogType.Exception)
                {
                    m_FrameExceptions++;
                    string where = Clip(condition) + " at " + Clip(stackTrace);
                    if (m_FrameExceptionTexts.Count < 20 && !m_FrameExceptionTexts.Contains(where))
                        m_FrameExceptionTexts.Add(where);
                }
                else
                    m_FrameErrors++;
                if (m_FirstFrameLog == null || (type == LogType.Exception && !m_FirstFrameLog.StartsWith("exception")))
                {
                    m_FirstFrameLog = (type == LogType.Exception ? "exception " : "") + condition;
                    m_FirstFrameStack = stackTrace;
                }
            }
            ExpectLog(type, condition);
        }
        if (m_ForwardLog != null)
            m_ForwardLog.Invoke(null, new object[] { condition, stackTrace, type });
    }

    // An exception the surface throws on purpose, as its contract says (an
    // index out of range, an argument it refuses), in the surface's own
    // code and with its own message; not one the runtime raised (a null
    // dereference, a cast, an array index), which is a fault.
    protected virtual bool Deliberate(Exception e)
    {
        if (e is NullReferenceException || e is InvalidCastException || e is OutOfMemoryException || e is ArithmeticException)
            return false;
        if (!(e is ArgumentException || e is IndexOutOfRangeException || e is InvalidOperationException || e is NotSupportedException))
            return false;
        MethodBase thrower = e.TargetSite;
        if (thrower == null || thrower.DeclaringType == null || thrower.DeclaringType.Assembly != SurfaceAssembly)
            return false;
        Exception plain = (Exception)Activator.CreateInstance(e.GetType());
        return e.Message != plain.Message;
    }

    // The assembly whose members the sweep calls.
    protected virtual Assembly SurfaceAssembly
    {
        get { return null; }
    }

    protected void CaptureLogs()
    {
        m_ForwardLog = typeof(SceneCheck).GetMethod("OnLog", BindingFlags.NonPublic | BindingFlags.Static);
        Application.RegisterLogCallback(OnSweepLog);
    }

    protected void SweepFail(string text)
    {
        SweepCheck(false, text);
    }

    // One check of the sweep; past 400 failures the rest are only counted.
    protected void SweepCheck(bool ok, string failure)
    {
        if (ok || s_Failures.Count < 400)
            Check(ok, failure);
        else
            s_Failures.Add(failure);
    }

    static string Clip(string s)
    {
        if (s == null)
            return "";
        int line = s.IndexOf('\n');
        if (line >= 0)
            s = s.Substring(0, line);
        return s.Length > 240 ? s.Substring(0, 240) + "..." : s;
    }

    // Runs the cases a batch at a time: every call of the batch in one
    // frame, each on its own new object, then the frames; judges each case.
    protected IEnumerator RunCases(List<SweepCase> cases, int batchSize, int frames)
    {
        List<SweepCase> globals = new List<SweepCase>();
        List<SweepCase> batch = new List<SweepCase>();
        foreach (SweepCase c in cases)
        {
            if (c.global)
                globals.Add(c);
            else
            {
                batch.Add(c);
                if (batch.Count == batchSize)
                {
                    yield return StartCoroutine(RunBatch(batch, frames));
                    batch = new List<SweepCase>();
                }
            }
        }
        if (batch.Count > 0)
            yield return StartCoroutine(RunBatch(batch, frames));
        // Together, after the others: what one of them does to every tween
        // (pause, stop) reaches no other case's tween.
        foreach (SweepCase c in globals)
            c.tweensEnd = false;
        if (globals.Count > 0)
            yield return StartCoroutine(RunBatch(globals, frames));
    }

    protected virtual void AfterBatch()
    {
    }

    // Set in the environment, every case's label is logged before its call
    // (to find the case a crash follows).
    static readonly bool s_Trace = !string.IsNullOrEmpty(Environment.GetEnvironmentVariable("VEXEL_SWEEP_TRACE"));

    IEnumerator RunBatch(List<SweepCase> batch, int frames)
    {
        if (SettleBeforeCalls)
        {
            foreach (SweepCase c in batch)
                c.target = MakeCaseTarget(c);
            if (s_Trace)
                Debug.Log("sweep settles");
            float settleStart = Time.realtimeSinceStartup;
            m_FrameExceptions = 0;
            m_FrameExceptionTexts.Clear();
            m_FirstFrameLog = null;
            yield return null;
            float settled = Time.realtimeSinceStartup - settleStart;
            if (settled > LongestCall)
                SweepFail("the frame the batch starting with " + batch[0].label + " woke in took " + settled.ToString("F2", CultureInfo.InvariantCulture) + " s");
            if (m_FrameExceptions > 0)
                foreach (string text in m_FrameExceptionTexts)
                    SweepFail("a raw exception was logged in the frame the batch starting with " + batch[0].label + " woke in: " + text);
        }
        foreach (SweepCase c in batch)
        {
            m_Cases++;
            if (!SettleBeforeCalls)
                c.target = MakeCaseTarget(c);
            m_Current = c;
            m_CaseErrors = 0;
            m_CaseExceptions = 0;
            m_FirstCaseLog = null;
            float start = Time.realtimeSinceStartup;
            if (s_Trace)
                Debug.Log("sweep case: " + c.label);
            try
            {
                c.call(c.target);
            }
            catch (TargetInvocationException e)
            {
                Exception inner = e.InnerException ?? e;
                SweepCheck(Deliberate(inner), c.label + ": " + inner.GetType().Name + " escaped into the caller: " +
                                              Clip(inner.Message) + " at " + Clip(inner.StackTrace));
            }
            catch (Exception e)
            {
                SweepFail(c.label + ": " + e.GetType().Name + " escaped into the caller: " + Clip(e.Message));
            }
            m_Current = null;
            float took = Time.realtimeSinceStartup - start;
            if (took > LongestCall)
                SweepFail(c.label + ": the call took " + took.ToString("F2", CultureInfo.InvariantCulture) + " s");
            if (m_CaseExceptions > 0)
                SweepFail(c.label + ": a raw exception was logged: " + Clip(m_FirstCaseLog));
        }
        int lastFrameErrors = 0;
        for (int f = 0; f < frames; f++)
        {
            m_FrameErrors = 0;
            m_FrameExceptions = 0;
            m_FrameExceptionTexts.Clear();
            m_FirstFrameLog = null;
            float start = Time.realtimeSinceStartup;
            yield return null;
            float took = Time.realtimeSinceStartup - start;
            if (took > LongestCall)
                SweepFail("a frame after " + batch[0].label + " (batch of " + batch.Count + ") took " + took.ToString("F2", CultureInfo.InvariantCulture) + " s");
            if (m_FrameExceptions > 0)
                foreach (string text in m_FrameExceptionTexts)
                    SweepFail("a raw exception was logged in a frame after the batch starting with " + batch[0].label + ": " + text);
            // Refusals come at the call or when the tween begins; an error in
            // each of the last frames is one that repeats.
            if (f >= frames - 2 && m_FrameErrors > 0)
            {
                if (lastFrameErrors > 0)
                    SweepFail("errors repeat every frame after the batch starting with " + batch[0].label + ": " + Clip(m_FirstFrameLog));
                lastFrameErrors = m_FrameErrors;
            }
        }
        foreach (SweepCase c in batch)
        {
            string unsound = Unsound(c.target);
            foreach (GameObject m in c.made)
                if (unsound == null)
                    unsound = Unsound(m);
            bool stillCounted = unsound == null && c.tweensEnd && c.target && CountTweens(c.target) > 0;
            SweepCheck(unsound == null && !stillCounted,
                       c.label + ": " + (unsound ?? "its tween is still counted after " + frames + " frames"));
        }
        foreach (SweepCase c in batch)
        {
            if (c.target && !c.keepTarget)
                Destroy(c.target);
            foreach (GameObject m in c.made)
                if (m)
                    Destroy(m);
        }
        AfterBatch();
        yield return null;
    }

    protected void ReportOverflow()
    {
        if (s_Failures.Count > 0)
            Check(false, s_Failures.Count + " more failures (not listed)");
    }
}
