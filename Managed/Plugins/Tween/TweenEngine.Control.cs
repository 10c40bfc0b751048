using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// Pausing, resuming, stopping and counting tweens from outside, and the
// named callbacks a tween runs. Kind texts select tweens by a prefix of
// their kind name followed by their method name ("move" every move,
// "moveto" only move-to), letter case ignored.
public partial class TweenEngine
{
    static bool MatchesKindText(string kind, string method, string text)
    {
        if (string.IsNullOrEmpty(text))
            return true;
        string name = (kind ?? "") + (method ?? "");
        // A text longer than the name matches nothing.
        return name.ToLowerInvariant().StartsWith(text.ToLowerInvariant(), StringComparison.Ordinal);
    }

    static bool IsDead(object target)
    {
        VexelEngine.Object o = target as VexelEngine.Object;
        return (object)o != null && !o;
    }

    // Tables whose game object was destroyed: their tweens are gone with it.
    static void PurgeDeadTargets()
    {
        for (int i = runningTweens.Count - 1; i >= 0; i--)
        {
            if (IsDead(runningTweens[i][TweenKeys.Target]))
                runningTweens.RemoveAt(i);
        }
    }

    static List<GameObject> CollectTargets()
    {
        PurgeDeadTargets();
        List<GameObject> targets = new List<GameObject>(runningTweens.Count);
        for (int i = 0; i < runningTweens.Count; i++)
            targets.Add(runningTweens[i][TweenKeys.Target] as GameObject);
        return targets;
    }

    static TweenEngine[] TweensOf(GameObject target)
    {
        if (!target)
            return new TweenEngine[0];
        Component[] found = target.GetComponents(typeof(TweenEngine));
        TweenEngine[] tweens = new TweenEngine[found.Length];
        for (int i = 0; i < found.Length; i++)
            tweens[i] = (TweenEngine)found[i];
        return tweens;
    }

    static List<GameObject> ChildrenOf(GameObject target)
    {
        List<GameObject> children = new List<GameObject>();
        foreach (Transform child in target.transform)
            children.Add(child.gameObject);
        return children;
    }

    // ---- pause ----

    public static void Pause(GameObject target)
    {
        foreach (TweenEngine tween in TweensOf(target))
            tween.PauseOne();
    }

    public static void Pause(GameObject target, bool includeChildren)
    {
        Pause(target);
        if (includeChildren && target)
        {
            foreach (GameObject child in ChildrenOf(target))
                Pause(child, true);
        }
    }

    public static void Pause(GameObject target, string kindText)
    {
        foreach (TweenEngine tween in TweensOf(target))
        {
            if (MatchesKindText(tween.kind, tween.methodName, kindText))
                tween.PauseOne();
        }
    }

    public static void Pause(GameObject target, string kindText, bool includeChildren)
    {
        Pause(target, kindText);
        if (includeChildren && target)
        {
            foreach (GameObject child in ChildrenOf(target))
                Pause(child, kindText, true);
        }
    }

    public static void Pause()
    {
        foreach (GameObject target in CollectTargets())
            Pause(target);
    }

    public static void Pause(string kindText)
    {
        foreach (GameObject target in CollectTargets())
            Pause(target, kindText);
    }

    // ---- resume ----

    public static void Resume(GameObject target)
    {
        foreach (TweenEngine tween in TweensOf(target))
            tween.enabled = true;
    }

    public static void Resume(GameObject target, bool includeChildren)
    {
        Resume(target);
        if (includeChildren && target)
        {
            foreach (GameObject child in ChildrenOf(target))
                Resume(child, true);
        }
    }

    public static void Resume(GameObject target, string kindText)
    {
        foreach (TweenEngine tween in TweensOf(target))
        {
            if (MatchesKindText(tween.kind, tween.methodName, kindText))
                tween.enabled = true;
        }
    }

    public static void Resume(GameObject target, string kindText, bool includeChildren)
    {
        Resume(target, kindText);
        if (includeChildren && target)
        {
            foreach (GameObject child in ChildrenOf(target))
                Resume(child, kindText, true);
        }
    }

    public static void Resume()
    {
        foreach (GameObject target in CollectTargets())
            Resume(target);
    }

    public static void Resume(string kindText)
    {
        foreach (GameObject target in CollectTargets())
            Resume(target, kindText);
    }

    // ---- count ----

    public static int Count()
    {
        PurgeDeadTargets();
        return runningTweens.Count;
    }

    public static int Count(string kindText)
    {
        PurgeDeadTargets();
        int n = 0;
        for (int i = 0; i < runningTweens.Count; i++)
        {
            Hashtable table = runningTweens[i];
            if (MatchesKindText(table[TweenKeys.Kind] as string, table[TweenKeys.Method] as string, kindText))
                n++;
        }
        return n;
    }

    public static int Count(GameObject target)
    {
        return TweensOf(target).Length;
    }

    public static int Count(GameObject target, string kindText)
    {
        int n = 0;
        foreach (TweenEngine tween in TweensOf(target))
        {
            if (MatchesKindText(tween.kind, tween.methodName, kindText))
                n++;
        }
        return n;
    }

    // ---- stop ----

    public static void Stop(GameObject target)
    {
        foreach (TweenEngine tween in TweensOf(target))
            tween.Dispose();
    }

    public static void Stop(GameObject target, bool includeChildren)
    {
        Stop(target);
        if (includeChildren && target)
        {
            foreach (GameObject child in ChildrenOf(target))
                Stop(child, true);
        }
    }

    public static void Stop(GameObject target, string kindText)
    {
        foreach (TweenEngine tween in TweensOf(target))
        {
            if (MatchesKindText(tween.kind, tween.methodName, kindText))
                tween.Dispose();
        }
    }

    public static void Stop(GameObject target, string kindText, bool includeChildren)
    {
        Stop(target, kindText);
        if (includeChildren && target)
        {
            foreach (GameObject child in ChildrenOf(target))
                Stop(child, kindText, true);
        }
    }

    public static void Stop()
    {
        foreach (GameObject target in CollectTargets())
            Stop(target);
        runningTweens.Clear();
    }

    public static void Stop(string kindText)
    {
        foreach (GameObject target in CollectTargets())
            Stop(target, kindText);
    }

    // ---- callbacks ----

    // The receiver and argument keys of the three callbacks, made once: a
    // step runs its update callback every frame.
    static readonly string s_OnStartTarget = TweenKeys.OnStart + TweenKeys.TargetSuffix;
    static readonly string s_OnUpdateTarget = TweenKeys.OnUpdate + TweenKeys.TargetSuffix;
    static readonly string s_OnCompleteTarget = TweenKeys.OnComplete + TweenKeys.TargetSuffix;
    static readonly string s_OnStartParams = TweenKeys.OnStart + TweenKeys.ParamsSuffix;
    static readonly string s_OnCompleteParams = TweenKeys.OnComplete + TweenKeys.ParamsSuffix;

    static string ReceiverKey(string key)
    {
        if (key == TweenKeys.OnUpdate)
            return s_OnUpdateTarget;
        if (key == TweenKeys.OnStart)
            return s_OnStartTarget;
        if (key == TweenKeys.OnComplete)
            return s_OnCompleteTarget;
        return key + TweenKeys.TargetSuffix;
    }

    static string ParamsKey(string key)
    {
        if (key == TweenKeys.OnUpdate)
            return TweenKeys.OnUpdateParams;
        if (key == TweenKeys.OnStart)
            return s_OnStartParams;
        if (key == TweenKeys.OnComplete)
            return s_OnCompleteParams;
        return key + TweenKeys.ParamsSuffix;
    }

    // Sends the method named under the key to its receiver (the key followed
    // by "target", else this object) with the value under the key followed
    // by "params"; a missing method is no error. Child copies of colour
    // tweens stay silent.
    public void RunNamedCallback(string key)
    {
        Hashtable table = argumentTable;
        bool update = (object)key == (object)TweenKeys.OnUpdate;
        // The update callback runs every step: what it found in the table
        // holds for as long as the table is unchanged but for the argument
        // the value steps write themselves.
        if (update && m_UpdateResolved && (object)table == m_UpdateTable && m_UpdateRevision == m_UpdateTable.revision)
        {
            if (m_UpdateMethod != null)
                m_UpdateReceiver.SendMessage(m_UpdateMethod, m_UpdateArgument, SendMessageOptions.DontRequireReceiver);
            return;
        }
        // Runs every step, mostly for a key the table lacks: that costs one
        // lookup.
        if (table == null || !table.Contains(key) || table.Contains(TweenKeys.ChildCopy))
        {
            if (update)
                KeepUpdateCallback(table, null, null, null);
            return;
        }
        string receiverKey = ReceiverKey(key);
        GameObject receiver = table.Contains(receiverKey) ? (GameObject)table[receiverKey] : gameObject;
        string method = table[key] as string;
        if (method == null)
        {
            Debug.LogError(TweenTexts.ErrorCallbackNotString + key);
            Dispose();
            return;
        }
        string paramsKey = ParamsKey(key);
        // A missing key reads as null.
        object argument = table[paramsKey];
        if (update)
            KeepUpdateCallback(table, receiver, method, argument);
        receiver.SendMessage(method, argument, SendMessageOptions.DontRequireReceiver);
    }

    // The update callback as last found (m_UpdateTable and the fields after
    // it, declared with the component's other fields).
    void KeepUpdateCallback(Hashtable table, GameObject receiver, string method, object argument)
    {
        m_UpdateTable = table as TweenArgumentTable;
        m_UpdateResolved = m_UpdateTable != null;
        if (!m_UpdateResolved)
            return;
        m_UpdateRevision = m_UpdateTable.revision;
        m_UpdateReceiver = receiver;
        m_UpdateMethod = method;
        m_UpdateArgument = argument;
    }

    // A value step's argument for the update callback: written to the table
    // as always, and kept with the callback when nothing else changed it.
    void SetUpdateArgument(object value)
    {
        Hashtable table = argumentTable;
        bool current = m_UpdateResolved && (object)table == m_UpdateTable && m_UpdateRevision == m_UpdateTable.revision;
        table[TweenKeys.OnUpdateParams] = value;
        if (current)
        {
            m_UpdateRevision = m_UpdateTable.revision;
            m_UpdateArgument = value;
        }
    }
}

// The argument table of a launched tween: a hash table that counts its
// changes, so that a tween can tell whether what it read from it still holds.
public sealed class TweenArgumentTable : Hashtable
{
    public int revision;

    // The hash of the key asked last. A tween's steps ask for the same few
    // key texts again and again, and a text hashes through every character.
    object m_HashedKey;
    int m_KeyHash;

    public TweenArgumentTable(int capacity) : base(capacity)
    {
    }

    protected override int GetHash(object key)
    {
        if (key != null && (object)key == m_HashedKey)
            return m_KeyHash;
        int hash = base.GetHash(key);
        // A text never changes, so its hash holds for as long as it lives.
        if (key is string)
        {
            m_HashedKey = key;
            m_KeyHash = hash;
        }
        return hash;
    }

    public override object this[object key]
    {
        set
        {
            base[key] = value;
            revision++;
        }
    }

    public override void Add(object key, object value)
    {
        base.Add(key, value);
        revision++;
    }

    public override void Remove(object key)
    {
        base.Remove(key);
        revision++;
    }

    public override void Clear()
    {
        base.Clear();
        revision++;
    }
}
