using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using VexelEngine;

// The base of a scene check: a component of a test level that checks the
// running player from inside. The derived class writes Run() (a coroutine:
// `yield return Frames(n)` waits n frames) and calls Check, CheckEqual and
// ExpectLog in it. Each check component logs one summary line when Run ends,
// or at quit when it has not; tests/Support/scene_check.sh reads them. The
// derived class must not declare Start or OnApplicationQuit of its own.
public abstract class SceneCheck : MonoBehaviour
{
    class Expectation
    {
        public LogType type;
        public string text;
        public bool seen;
    }

    // One log callback serves every check component of the level.
    static readonly List<SceneCheck> s_Live = new List<SceneCheck>();
    static bool s_CallbackRegistered;

    readonly List<Expectation> m_Expected = new List<Expectation>();
    readonly List<string> m_Refused = new List<string>();
    int m_Passed;
    int m_Failed;
    int m_Frame;
    bool m_Finished;

    protected abstract IEnumerator Run();

    // Frames run since this check started, counted by the check itself.
    protected int frame
    {
        get { return m_Frame; }
    }

    // Yield the result to wait n frames.
    protected Coroutine Frames(int n)
    {
        return StartCoroutine(WaitFrames(n));
    }

    static IEnumerator WaitFrames(int n)
    {
        for (int i = 0; i < n; i++)
            yield return null;
    }

    protected bool Check(bool condition, string what)
    {
        if (condition)
            m_Passed++;
        else
            Fail(what + ": expected true, got false");
        return condition;
    }

    // Floats and doubles compare by their bits (0 and -0 differ, a NaN
    // equals the same NaN) unless a tolerance is given.
    protected bool CheckEqual(float expected, float actual, string what)
    {
        return Record(Same(expected, actual), Text(expected), Text(actual), what);
    }

    protected bool CheckEqual(float expected, float actual, float tolerance, string what)
    {
        return Record(Math.Abs(expected - actual) <= tolerance, Text(expected), Text(actual) + " (tolerance " + Text(tolerance) + ")", what);
    }

    protected bool CheckEqual(double expected, double actual, string what)
    {
        return Record(BitConverter.DoubleToInt64Bits(expected) == BitConverter.DoubleToInt64Bits(actual),
                      expected.ToString("R", CultureInfo.InvariantCulture), actual.ToString("R", CultureInfo.InvariantCulture), what);
    }

    protected bool CheckEqual(double expected, double actual, double tolerance, string what)
    {
        return Record(Math.Abs(expected - actual) <= tolerance, expected.ToString("R", CultureInfo.InvariantCulture),
                      actual.ToString("R", CultureInfo.InvariantCulture) + " (tolerance " + tolerance.ToString("R", CultureInfo.InvariantCulture) + ")", what);
    }

    protected bool CheckEqual(Vector3 expected, Vector3 actual, string what)
    {
        return Record(Same(expected.x, actual.x) && Same(expected.y, actual.y) && Same(expected.z, actual.z), Text(expected), Text(actual), what);
    }

    protected bool CheckEqual(Vector3 expected, Vector3 actual, float tolerance, string what)
    {
        bool near = Math.Abs(expected.x - actual.x) <= tolerance && Math.Abs(expected.y - actual.y) <= tolerance &&
                    Math.Abs(expected.z - actual.z) <= tolerance;
        return Record(near, Text(expected), Text(actual) + " (tolerance " + Text(tolerance) + ")", what);
    }

    protected bool CheckEqual(long expected, long actual, string what)
    {
        return Record(expected == actual, expected.ToString(CultureInfo.InvariantCulture), actual.ToString(CultureInfo.InvariantCulture), what);
    }

    protected bool CheckEqual(string expected, string actual, string what)
    {
        return Record(expected == actual, Quote(expected), Quote(actual), what);
    }

    // Anything else compares with Equals.
    protected bool CheckEqual(object expected, object actual, string what)
    {
        bool equal = expected == null ? actual == null : expected.Equals(actual);
        return Record(equal, Describe(expected), Describe(actual), what);
    }

    // A log of this type whose message contains text must arrive before the
    // check ends; each expectation takes one log and each log one
    // expectation. Expected errors and exceptions are what the runner
    // allows in the player's error count.
    protected void ExpectLog(LogType type, string text)
    {
        Expectation e = new Expectation();
        e.type = type;
        e.text = text;
        m_Expected.Add(e);
    }

    // From now until the check ends, a log of any type containing text
    // fails it (what must not happen leaves no other trace).
    protected void RefuseLog(string text)
    {
        m_Refused.Add(text);
    }

    void Start()
    {
        Debug.Log("scene check started: " + GetType().Name);
        s_Live.Add(this);
        if (!s_CallbackRegistered)
        {
            s_CallbackRegistered = true;
            Application.RegisterLogCallback(OnLog);
        }
        StartCoroutine(CountFrames());
        StartCoroutine(Drive());
    }

    IEnumerator CountFrames()
    {
        while (true)
        {
            yield return null;
            m_Frame++;
        }
    }

    // Runs Run() step by step so that an exception in it fails the check
    // and ends it, instead of only ending the coroutine.
    IEnumerator Drive()
    {
        IEnumerator run = Run();
        while (true)
        {
            object current;
            try
            {
                if (run == null || !run.MoveNext())
                    break;
                current = run.Current;
            }
            catch (Exception e)
            {
                Fail("Run threw " + e.GetType().FullName + ": " + e.Message + "\n" + e.StackTrace);
                break;
            }
            yield return current;
        }
        Finish(null);
    }

    void OnApplicationQuit()
    {
        if (!m_Finished)
            Finish("did not finish");
    }

    void Finish(string unfinished)
    {
        if (m_Finished)
            return;
        m_Finished = true;
        s_Live.Remove(this);
        if (unfinished != null)
            Fail("Run " + unfinished);
        int expectedLogs = 0;
        foreach (Expectation e in m_Expected)
        {
            if (!e.seen)
                Fail("expected log: expected " + e.type + " containing " + Quote(e.text) + ", got none");
            else if (e.type == LogType.Error || e.type == LogType.Assert || e.type == LogType.Exception)
                expectedLogs++;
        }
        Debug.Log("scene checks " + GetType().Name + ": " + m_Passed + " passed, " + m_Failed + " failed, " + expectedLogs +
                  " expected logs" + (unfinished != null ? " (" + unfinished + ")" : ""));
    }

    static void OnLog(string condition, string stackTrace, LogType type)
    {
        if (condition != null && !condition.StartsWith("check failed: "))
        {
            foreach (SceneCheck check in s_Live)
                foreach (string refused in check.m_Refused)
                    if (condition.Contains(refused))
                        check.Fail("refused log: a " + type + " containing " + Quote(refused) + " arrived: " + Quote(condition));
        }
        foreach (SceneCheck check in s_Live)
            foreach (Expectation e in check.m_Expected)
                if (!e.seen && e.type == type && condition != null && condition.Contains(e.text))
                {
                    e.seen = true;
                    check.m_Passed++;
                    return;
                }
    }

    bool Record(bool equal, string expected, string actual, string what)
    {
        if (equal)
            m_Passed++;
        else
            Fail(what + ": expected " + expected + ", got " + actual);
        return equal;
    }

    void Fail(string text)
    {
        m_Failed++;
        Debug.Log("check failed: " + text + " (frame " + m_Frame + ")");
    }

    static bool Same(float a, float b)
    {
        return BitConverter.ToInt32(BitConverter.GetBytes(a), 0) == BitConverter.ToInt32(BitConverter.GetBytes(b), 0);
    }

    static string Text(float v)
    {
        return v.ToString("R", CultureInfo.InvariantCulture);
    }

    static string Text(Vector3 v)
    {
        return "(" + Text(v.x) + ", " + Text(v.y) + ", " + Text(v.z) + ")";
    }

    static string Quote(string s)
    {
        return s == null ? "null" : "\"" + s + "\"";
    }

    static string Describe(object o)
    {
        if (o == null)
            return "null";
        if (o is string)
            return Quote((string)o);
        if (o is float)
            return Text((float)o);
        if (o is IFormattable)
            return ((IFormattable)o).ToString(null, CultureInfo.InvariantCulture);
        return o.ToString();
    }
}
