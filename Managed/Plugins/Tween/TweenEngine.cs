using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using VexelEngine;

// One tween: a component that drives one group of properties of its game
// object from a start to an end value over a duration, shaped by an easing
// curve, with an optional delay, looping and named callbacks. Tweens are
// made only by the static entry points, which launch an argument table and
// add the component; from then on it runs itself on the engine's messages.
public partial class TweenEngine : MonoBehaviour
{
    // The tables of launched tweens that have not been disposed, newest first.
    public static TweenTableList runningTweens = new TweenTableList();

    // The table Launch is adding a component for: the component's wake-up
    // takes it, whatever target the caller put into it.
    static Hashtable s_LaunchingTable;

    // Field order is layout order: the runtime places a component's reference
    // fields first and its other fields after them, each in the order they
    // are declared. The fields a running tween reads every frame are declared
    // last among the references and first among the rest, so that they lie
    // side by side on a few cache lines: between frames most of a scene's
    // tweens have left the cache. Declare no instance fields in the other
    // parts of this class but here.
    public string tweenId;
    public string methodName;
    public AudioSource audioSource;
    public Vector2[] vector2Values;
    public Rect[] rectValues;
    public PathCurve pathCurve;

    // Read every frame.
    public Color[,] colorValues;
    public Vector3[] vector3Values;
    // The own transform, fetched once: the steps use it several times each.
    Transform m_Transform;
    // The table whose look target was asked last (see HasLookTarget).
    TweenArgumentTable m_LookTable;
    public string kind;
    public Hashtable argumentTable;
    public EasingFunction easing;
    public Action applyStep;
    public float[] floatValues;
    // The kind last seen by the late step (see LateUpdate).
    string m_KindSeen;
    // The update callback as last found (no method: none to send), valid
    // while the table is a tween table of the same revision.
    TweenArgumentTable m_UpdateTable;
    GameObject m_UpdateReceiver;
    string m_UpdateMethod;
    object m_UpdateArgument;
    int m_UpdateRevision;
    public float duration;
    public float elapsed;
    public float progress;
    public float lastRealtime;
    public bool running;
    public bool physicsDriven;
    public bool backwards;
    public bool useRealTime;
    public bool useLocal;
    bool m_Disposed;
    bool m_UpdateResolved;
    bool m_KindFollowsLook;
    bool m_HasLookTarget;
    int m_LookRevision;

    public EaseCurve easeType;
    public float delay;
    public TweenLoopKind loopKind;
    public bool paused;
    public float delayStartTime;
    public bool forcedKinematic;
    public bool restarting;
    public bool delayInterrupted;
    public Space space;
    public Vector3 stepStart;
    public Vector3 stepEnd;
    public TweenColorProperty colorProperty;

    // A delay wait (before the first pass or a repeat) is under way; its
    // clock stands while the tween is paused, and delayLeft is what remains.
    bool m_InDelayWait;
    bool m_DelayClockRunning;
    float m_DelayLeft;
    // Passes ended and passes begun: BeginTween runs once per pass whichever
    // routine reaches it.
    int m_PassesEnded;
    int m_PassesBegun = -1;

    void Awake()
    {
        m_Transform = transform;
        ReadArguments();
        lastRealtime = Time.realtimeSinceStartup;
        if (argumentTable == null)
        {
            // A copy of a launched tween (its object was copied) has its id
            // but no table: the user added nothing, so it leaves quietly.
            if (tweenId == null)
                Debug.LogError(TweenTexts.ErrorNoTable);
            m_Disposed = true;
            Destroy(this);
        }
    }

    public void ReadArguments()
    {
        // A component that slept through its launch (its object inactive)
        // was handed its table by Launch; the wake-up comes on activation.
        Hashtable table = argumentTable;
        if (table == null)
        {
            table = s_LaunchingTable;
            s_LaunchingTable = null;
        }
        if (table == null)
        {
            GameObject self = gameObject;
            foreach (Hashtable listed in runningTweens)
            {
                object target = listed[TweenKeys.Target];
                if (target is GameObject && (GameObject)target == self)
                {
                    table = listed;
                    break;
                }
            }
        }
        argumentTable = table;
        if (table == null)
            return;

        tweenId = table[TweenKeys.Id] as string;
        kind = table[TweenKeys.Kind] as string;
        methodName = table[TweenKeys.Method] as string;
        duration = ReadNumber(table, TweenKeys.Duration, TweenDefaults.duration);
        if (GetComponent(typeof(Rigidbody)) != null)
            physicsDriven = true;
        // A delay that never runs out would keep the tween counted for ever.
        delay = BoundSeconds(ReadNumber(table, TweenKeys.Delay, TweenDefaults.delay), TweenTexts.WarningLongDelay);
        colorProperty = (TweenColorProperty)ReadEnum(table, TweenKeys.ColorProperty, typeof(TweenColorProperty), 0, 0,
                                                      TweenTexts.WarningBadColorProperty);
        loopKind = (TweenLoopKind)ReadEnum(table, TweenKeys.LoopKind, typeof(TweenLoopKind), (int)TweenDefaults.loopKind, 0,
                                           TweenTexts.WarningBadLoopKind);
        // A number outside the list would finish its pass and then stay
        // counted for ever, neither disposed nor repeated.
        if (loopKind != TweenLoopKind.None && loopKind != TweenLoopKind.Loop && loopKind != TweenLoopKind.PingPong)
        {
            Debug.LogWarning(TweenTexts.WarningBadLoopKind);
            loopKind = TweenLoopKind.None;
        }
        easeType = (EaseCurve)ReadEnum(table, TweenKeys.EaseType, typeof(EaseCurve), (int)TweenDefaults.easeType,
                                       (int)TweenDefaults.easeType, TweenTexts.WarningBadEaseType);
        space = (Space)ReadEnum(table, TweenKeys.Space, typeof(Space), (int)TweenDefaults.space, (int)TweenDefaults.space,
                                TweenTexts.WarningBadSpace);
        useLocal = ReadFlag(table, TweenKeys.IsLocal, TweenDefaults.isLocal);
        useRealTime = ReadFlag(table, TweenKeys.UseRealTime, TweenDefaults.useRealTime);
        SelectEasingCurve();
    }

    // A number option: a float as the entry points store it, the default
    // when it is missing, and one error naming the option (and the default
    // used) when it holds anything else.
    static float ReadNumber(Hashtable table, string key, float missing)
    {
        if (!table.Contains(key))
            return missing;
        object value = table[key];
        if (value is float)
            return (float)value;
        Debug.LogError(TweenTexts.ErrorOptionNotNumber + key + " = " + Quoted(value) + "; the default " + missing.ToString(CultureInfo.InvariantCulture) + " is used.");
        return missing;
    }

    static bool ReadFlag(Hashtable table, string key, bool missing)
    {
        if (!table.Contains(key))
            return missing;
        object value = table[key];
        if (value is bool)
            return (bool)value;
        Debug.LogError(TweenTexts.ErrorOptionNotFlag + key + " = " + Quoted(value) + "; the default " + (missing ? "true" : "false") + " is used.");
        return missing;
    }

    static string Quoted(object value)
    {
        if (value == null)
            return "null";
        if (value is string)
            return "\"" + value + "\"";
        return Convert.ToString(value, CultureInfo.InvariantCulture) + " (" + value.GetType().Name + ")";
    }

    // The longest duration or delay a tween runs: beyond it (an infinite
    // or 3e38-second duration, a speed of 0 or 1e-45) the object would
    // never move and the tween would stay counted for ever; and a float
    // clock this far on still counts frames.
    public const float LongestSeconds = 86400f;

    // A duration or delay bounded to what can end: NaN is 0 (the pass ends
    // at once), anything past LongestSeconds is LongestSeconds; each with
    // one warning. Negative values are the callers' to judge.
    static float BoundSeconds(float seconds, string warning)
    {
        if (float.IsNaN(seconds))
        {
            Debug.LogWarning(warning + "NaN; 0 is used.");
            return 0f;
        }
        if (seconds > LongestSeconds)
        {
            Debug.LogWarning(warning + seconds.ToString("R", CultureInfo.InvariantCulture) + "; " +
                             LongestSeconds.ToString(CultureInfo.InvariantCulture) + " is used.");
            return LongestSeconds;
        }
        return seconds;
    }

    // An enumeration argument: its own type as it stands, anything else as a
    // name (or number) parsed ignoring case. Each launch reads four: its own
    // type is read as the number it holds (every one of them is an int
    // inside), which boxes nothing, as a conversion through the
    // enumeration's interface would.
    static int ReadEnum(Hashtable table, string key, Type type, int missing, int unparsed, string warning)
    {
        if (!table.Contains(key))
            return missing;
        object value = table[key];
        if (value != null && value.GetType() == type)
            return (int)value;
        try
        {
            string name = Convert.ToString(value, CultureInfo.InvariantCulture);
            return Convert.ToInt32(Enum.Parse(type, name, true), CultureInfo.InvariantCulture);
        }
        catch (Exception)
        {
            Debug.LogWarning(warning);
            return unparsed;
        }
    }

    public void SelectEasingCurve()
    {
        EasingFunction curve = CurveOf(easeType);
        if (curve != null)
            easing = curve;
    }

    IEnumerator Start()
    {
        if (m_Disposed)
            yield break;
        if (delay > 0f)
        {
            m_DelayLeft = delay;
            m_InDelayWait = true;
            m_DelayClockRunning = true;
            yield return StartCoroutine("WaitOutDelay");
        }
        // A pause during the wait stops it; the resumed wait begins the tween.
        if (!m_InDelayWait)
            BeginTween();
    }

    IEnumerator WaitOutDelay()
    {
        delayStartTime = Time.time;
        m_DelayClockRunning = true;
        yield return new WaitForSeconds(m_DelayLeft);
        m_InDelayWait = false;
        m_DelayClockRunning = false;
        if (delayInterrupted)
        {
            delayInterrupted = false;
            BeginTween();
        }
    }

    IEnumerator RestartAfterDelay()
    {
        restarting = true;
        if (delay > 0f)
        {
            delayStartTime = Time.time;
            m_DelayLeft = delay;
            m_InDelayWait = true;
            m_DelayClockRunning = true;
            yield return new WaitForSeconds(delay);
            m_InDelayWait = false;
            m_DelayClockRunning = false;
        }
        BeginTween();
    }

    public void RestartDelayWait()
    {
        StartCoroutine("WaitOutDelay");
    }

    // Whether the tween goes on after a callback it ran: the callback may
    // have destroyed the object (at once or at the frame's end), stopped
    // the tween, or taken the component away. Every step that runs a
    // callback asks this before it touches the object again.
    bool GoesOnAfterCallback()
    {
        return !m_Disposed && this;
    }

    public void BeginTween()
    {
        if (m_Disposed || m_PassesBegun == m_PassesEnded)
            return;
        m_PassesBegun = m_PassesEnded;
        RunNamedCallback(TweenKeys.OnStart);
        if (!GoesOnAfterCallback())
            return;
        if (!restarting)
        {
            ResolveConflicts();
            PrepareTargets();
            if (applyStep == null)
            {
                Debug.LogError(TweenTexts.ErrorNoApplyStep + kind + " " + methodName);
                Dispose();
                return;
            }
            // A NaN or infinite amount, target or start would carry the
            // object to NaN or infinity: such a tween is refused, and the
            // object stays where it is.
            string unsound = UnsoundValue();
            if (unsound != null)
            {
                Debug.LogError(TweenTexts.ErrorUnsoundValue + unsound + " (" + kind + " " + methodName + ")");
                Dispose();
                return;
            }
            // A negative speed or duration would run the pass backwards
            // for ever, past its start towards infinity.
            if (duration < 0f)
            {
                Debug.LogError(TweenTexts.ErrorNegativeDuration + duration.ToString("R", CultureInfo.InvariantCulture) + " (" + kind + " " + methodName + ")");
                duration = 0f;
            }
            // The speed rule has run: a speed of 0 or next to it gives an
            // endless (or undefined) duration.
            duration = BoundSeconds(duration, TweenTexts.WarningLongDuration + "(" + kind + " " + methodName + "): ");
            if (easing == null && UsesCurve(kind))
            {
                Debug.LogWarning(TweenTexts.WarningNoCurve);
                easing = ExpoOut;
            }
        }
        if (kind == TweenKinds.ClipShot && audioSource != null)
            audioSource.PlayOneShot(audioSource.clip);
        if (IsBodyKind(kind))
            MakeBodyKinematic();
        running = true;
    }

    // The plug-ins' one finite test (the kit's, which the tween engine
    // shares).
    static bool IsFinite(float v)
    {
        return KitValues.Finite(v);
    }

    // Turns an object to look at a transform or a point; where the look
    // leaves angles that are not finite numbers (a point out at the edge of
    // the float range, seen from afar) the object keeps the turn it had and
    // the answer is false, for the caller to say so.
    static bool LookAtSoundly(Transform t, object looked, Vector3 up)
    {
        if (!LookIsSound(t, looked, up))
            return false;
        Quaternion before = t.rotation;
        if (looked is Transform)
            t.LookAt((Transform)looked, up);
        else if (looked is Vector3)
            t.LookAt((Vector3)looked, up);
        else
            return false;
        Vector3 turned = t.eulerAngles;
        if (IsFinite(turned.x) && IsFinite(turned.y) && IsFinite(turned.z))
            return true;
        t.rotation = before;
        return false;
    }

    // Whether a look from the transform at a transform or a point makes a
    // finite turn, judged before anything is written: the way to the
    // target and the up direction must be finite numbers whose lengths are
    // too (a point at the edge of the float range, seen from afar, makes
    // an infinite way, and the turn made of it is NaN, which the transform
    // held, and physics complained of, until it was put back).
    static bool LookIsSound(Transform t, object looked, Vector3 up)
    {
        Vector3 at;
        if (looked is Transform)
        {
            Transform target = (Transform)looked;
            if (!target)
                return false;
            at = target.position;
        }
        else if (looked is Vector3)
            at = (Vector3)looked;
        else
            return false;
        Vector3 way = at - t.position;
        return IsFinite(way.x) && IsFinite(way.y) && IsFinite(way.z) && IsFinite(way.sqrMagnitude) &&
               IsFinite(up.x) && IsFinite(up.y) && IsFinite(up.z) && IsFinite(up.sqrMagnitude);
    }

    // The first value the preparation computed that is not a finite number,
    // as text; null when all are.
    string UnsoundValue()
    {
        // What reaches a pose (a place, scale, turn or amount, a path's
        // points) is judged by what it would make: beyond the kit's largest
        // pose value a later ordinary call overflows it.
        bool pose = IsBodyKind(kind);
        if (vector3Values != null)
            foreach (Vector3 v in vector3Values)
                if (!IsFinite(v.x) || !IsFinite(v.y) || !IsFinite(v.z))
                    return v.ToString();
                else if (pose && !KitValues.Posable(v))
                    return v.ToString() + " (beyond " + KitValues.Text(KitValues.LargestPoseValue) + ")";
        if (vector2Values != null)
            foreach (Vector2 v in vector2Values)
                if (!IsFinite(v.x) || !IsFinite(v.y))
                    return v.ToString();
        if (floatValues != null)
            foreach (float f in floatValues)
                if (!IsFinite(f))
                    return f.ToString(CultureInfo.InvariantCulture);
        return null;
    }

    static bool UsesCurve(string kind)
    {
        return kind != TweenKinds.Punch && kind != TweenKinds.Shake && kind != TweenKinds.ClipShot;
    }

    static bool IsBodyKind(string kind)
    {
        return kind == TweenKinds.Move || kind == TweenKinds.Scale || kind == TweenKinds.Rotate || kind == TweenKinds.Punch ||
               kind == TweenKinds.Shake || kind == TweenKinds.Look;
    }

    void Update()
    {
        if (running && !physicsDriven)
            Step();
    }

    void FixedUpdate()
    {
        if (running && physicsDriven)
            Step();
    }

    void Step()
    {
        if (m_Disposed)
            return;
        // NaN compares false both ways and so finishes the pass.
        if (!backwards ? progress < 1f : progress > 0f)
            StepTween();
        else
            FinishTween();
    }

    // Whether the kind last seen turns towards a look target: the text is
    // compared again only when another one is set (m_KindSeen,
    // m_KindFollowsLook).
    void LateUpdate()
    {
        if (m_Disposed || !running || argumentTable == null)
            return;
        if ((object)kind != (object)m_KindSeen || kind == null)
        {
            m_KindSeen = kind;
            m_KindFollowsLook = kind == TweenKinds.Move || kind == TweenKinds.Shake || kind == TweenKinds.Punch;
        }
        if (m_KindFollowsLook && HasLookTarget())
            FollowLookNormalized(gameObject, argumentTable);
    }

    // Whether the table holds a look target, asked again only when the
    // table changed since (m_LookTable, m_LookRevision, m_HasLookTarget).
    bool HasLookTarget()
    {
        Hashtable table = argumentTable;
        TweenArgumentTable counted = table as TweenArgumentTable;
        if ((object)counted != null && (object)counted == m_LookTable && counted.revision == m_LookRevision)
            return m_HasLookTarget;
        bool has = table.Contains(TweenKeys.LookTarget);
        m_LookTable = counted;
        m_LookRevision = (object)counted != null ? counted.revision : 0;
        m_HasLookTarget = has;
        return has;
    }

    public void StepTween()
    {
        applyStep();
        RunNamedCallback(TweenKeys.OnUpdate);
        if (!GoesOnAfterCallback())
            return;
        AdvanceProgress();
    }

    public void AdvanceProgress()
    {
        float now = Time.realtimeSinceStartup;
        if (useRealTime)
            elapsed += now - lastRealtime;
        else
            elapsed += Time.deltaTime;
        progress = elapsed / duration;
        // Past the end, 0 / 0, or below 0 (a duration of -0 makes any time
        // -infinity) is the end: the next frame finishes the pass, and no
        // step sees a progress no curve or shake is defined at.
        if (!(progress >= 0f && progress <= 1f))
            progress = 1f;
        if (backwards)
            progress = 1f - progress;
        lastRealtime = now;
    }

    public void FinishTween()
    {
        running = false;
        m_PassesEnded++;
        // A pass whose progress is not a number ends at its direction's end.
        if (float.IsNaN(progress))
            progress = backwards ? 0f : 1f;
        else
            progress = progress > 0.5f ? 1f : 0f;
        applyStep();
        FaceLookTargetAtEnd();
        if (kind == TweenKinds.Value)
        {
            RunNamedCallback(TweenKeys.OnUpdate);
            if (!GoesOnAfterCallback())
            {
                // Its object gone, the tween is over: no repeat, and no
                // completion for an object that is no more.
                Dispose();
                return;
            }
        }
        if (loopKind != TweenLoopKind.None)
            RepeatTween();
        else
            Dispose();
        // The repeat's start callback may have destroyed the object (its
        // parent destroyed at once): no completion for an object that is no more.
        if (!this)
            return;
        RunNamedCallback(TweenKeys.OnComplete);
    }

    public void RepeatTween()
    {
        RestoreBodyKinematic();
        switch (loopKind)
        {
            case TweenLoopKind.Loop:
                progress = 0f;
                elapsed = 0f;
                applyStep();
                break;
            case TweenLoopKind.PingPong:
                backwards = !backwards;
                elapsed = 0f;
                break;
            default:
                return;
        }
        // An inactive object runs no coroutine: its repeat waits for the
        // activation (OnEnable), as a wait cut short by a deactivation does.
        if (!gameObject.active || paused)
        {
            restarting = true;
            m_DelayLeft = delay > 0f ? delay : 0f;
            m_InDelayWait = true;
            m_DelayClockRunning = false;
            return;
        }
        StartCoroutine("RestartAfterDelay");
    }

    // The tween components of the object whose conflicts were resolved last,
    // in the engine's order, kept until a tween is launched anywhere: the
    // tweens launched together on one object begin together, and asking the
    // engine for the whole list once per tween made their first frame
    // quadratic in their number. A component destroyed since is passed
    // over, as the engine would no longer list it.
    static GameObject s_ConflictObject;
    static Component[] s_ConflictTweens;

    static void ForgetConflictList()
    {
        s_ConflictObject = null;
        s_ConflictTweens = null;
    }

    Component[] TweensOfObject()
    {
        GameObject self = gameObject;
        if ((object)self != (object)s_ConflictObject || s_ConflictTweens == null)
        {
            s_ConflictTweens = GetComponents(typeof(TweenEngine));
            s_ConflictObject = self;
        }
        return s_ConflictTweens;
    }

    public void ResolveConflicts()
    {
        // The walk ends at the first value tween, which for a value tween is
        // itself at the latest: value tweens never conflict.
        if (kind == TweenKinds.Value)
            return;
        Component[] tweens = TweensOfObject();
        for (int i = 0; i < tweens.Length; i++)
        {
            TweenEngine other = (TweenEngine)tweens[i];
            if (!other)
                continue;
            if (other.kind == TweenKinds.Value)
                return;
            if (!other.running || other.kind != kind)
                continue;
            Hashtable theirs = other.argumentTable;
            if (theirs == null || theirs.Count != argumentTable.Count)
            {
                other.Dispose();
                return;
            }
            foreach (DictionaryEntry entry in argumentTable)
            {
                string key = (string)entry.Key;
                if (!theirs.Contains(key) || (key != TweenKeys.Id && !SameValue(entry.Value, theirs[key])))
                {
                    other.Dispose();
                    return;
                }
            }
            Dispose();
        }
    }

    static bool SameValue(object a, object b)
    {
        return a == null ? b == null : a.Equals(b);
    }

    public void MakeBodyKinematic()
    {
        Rigidbody body = (Rigidbody)GetComponent(typeof(Rigidbody));
        if (body != null && !body.isKinematic)
        {
            body.isKinematic = true;
            forcedKinematic = true;
        }
    }

    public void RestoreBodyKinematic()
    {
        if (!forcedKinematic)
            return;
        Rigidbody body = (Rigidbody)GetComponent(typeof(Rigidbody));
        if (body != null && body.isKinematic)
        {
            body.isKinematic = false;
            forcedKinematic = false;
        }
    }

    void OnEnable()
    {
        if (m_Disposed)
            return;
        if (running)
            MakeBodyKinematic();
        // A running tween goes on where it stood; real time spent paused or
        // inactive is not progress.
        lastRealtime = Time.realtimeSinceStartup;
        paused = false;
        // A wait (a delay or a repeat's) cut short by a pause or by the
        // object's deactivation, which stops every coroutine of the object,
        // goes on with what was left of it and then begins the pass.
        if (m_InDelayWait && !m_DelayClockRunning)
        {
            delayInterrupted = true;
            RestartDelayWait();
        }
    }

    void OnDisable()
    {
        RestoreBodyKinematic();
        StopDelayClock();
    }

    // Stands the clock of a wait under way: what it has run is taken off,
    // and the wait's coroutine is stopped (a deactivation stops it anyway).
    void StopDelayClock()
    {
        if (m_InDelayWait && m_DelayClockRunning)
        {
            m_DelayLeft -= Time.time - delayStartTime;
            if (!(m_DelayLeft > 0f))
                m_DelayLeft = 0f;
            m_DelayClockRunning = false;
            StopCoroutine("WaitOutDelay");
            StopCoroutine("RestartAfterDelay");
        }
    }

    // A tween component taken away directly (not by Stop or its end) takes
    // its table out of the running list with it, as its object's
    // destruction does: it would be counted for ever.
    void OnDestroy()
    {
        if (m_Disposed)
            return;
        m_Disposed = true;
        if (argumentTable != null)
            Unlist(argumentTable);
    }

    // Called by the pause family on each selected component.
    void PauseOne()
    {
        // Only a wait under way is shortened, by the time it has run; the
        // rest is waited after the resume.
        StopDelayClock();
        paused = true;
        enabled = false;
    }

    public void Dispose()
    {
        // Once: a second disposal would take out a listing of the same table
        // that another tween launched with it still holds.
        if (m_Disposed)
            return;
        m_Disposed = true;
        // The component's own table, not merely one with an equal id: callers
        // may give two tweens one id. The list finds it without a search.
        if (argumentTable != null)
            Unlist(argumentTable);
        Destroy(this);
    }
}
