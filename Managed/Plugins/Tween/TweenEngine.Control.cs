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
        runningTweens.RemoveAll(s_TargetIsDead);
    }

    // A table whose component was taken away while its object was inactive
    // (the engine sends such a component no OnDestroy) is gone as well.
    static readonly Predicate<Hashtable> s_TargetIsDead = delegate(Hashtable table)
    {
        TweenEngine owner;
        bool known = s_Owners.TryGetValue(table, out owner);
        if (!IsDead(table[TweenKeys.Target]) && !(known && !owner))
            return false;
        if (known)
            s_Owners.Remove(table);
        return true;
    };

    // The component each listed table was launched with.
    static readonly Dictionary<Hashtable, TweenEngine> s_Owners = new Dictionary<Hashtable, TweenEngine>(new SameTable());

    sealed class SameTable : IEqualityComparer<Hashtable>
    {
        public bool Equals(Hashtable a, Hashtable b)
        {
            return ReferenceEquals(a, b);
        }

        public int GetHashCode(Hashtable t)
        {
            return System.Runtime.CompilerServices.RuntimeHelpers.GetHashCode(t);
        }
    }

    // Takes the table out of the running list, and its owner with it.
    static void Unlist(Hashtable table)
    {
        runningTweens.Remove(table);
        if (!runningTweens.Contains(table))
            s_Owners.Remove(table);
    }

    // Each object with running tweens once, in the list's order: an object
    // is listed once per tween, and visiting it once per tween made pausing,
    // resuming or stopping n tweens on one object cost n² steps.
    static List<GameObject> CollectTargets()
    {
        PurgeDeadTargets();
        List<GameObject> targets = new List<GameObject>();
        HashSet<GameObject> seen = new HashSet<GameObject>(s_SameObject);
        foreach (Hashtable table in runningTweens)
        {
            GameObject target = table[TweenKeys.Target] as GameObject;
            if (seen.Add(target))
                targets.Add(target);
        }
        return targets;
    }

    sealed class SameObject : IEqualityComparer<GameObject>
    {
        public bool Equals(GameObject a, GameObject b)
        {
            return ReferenceEquals(a, b);
        }

        public int GetHashCode(GameObject o)
        {
            return System.Runtime.CompilerServices.RuntimeHelpers.GetHashCode(o);
        }
    }

    static readonly SameObject s_SameObject = new SameObject();

    // The object's tweens that still run: one stopped or ended in this
    // frame is no longer counted, paused or stopped, though its component
    // goes only at the frame's end.
    static TweenEngine[] TweensOf(GameObject target)
    {
        if (!target)
            return new TweenEngine[0];
        Component[] found = target.GetComponents(typeof(TweenEngine));
        int live = 0;
        for (int i = 0; i < found.Length; i++)
            if (!((TweenEngine)found[i]).m_Disposed)
                live++;
        TweenEngine[] tweens = new TweenEngine[live];
        live = 0;
        for (int i = 0; i < found.Length; i++)
        {
            TweenEngine tween = (TweenEngine)found[i];
            if (!tween.m_Disposed)
                tweens[live++] = tween;
        }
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
        foreach (Hashtable table in runningTweens)
        {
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
        s_Owners.Clear();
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
            if (m_UpdateMethod == null)
                return;
            if (m_UpdateReceiver == null)
                DropDeadReceiver(table, key, s_OnUpdateTarget);
            else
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
        if (receiver == null)
        {
            DropDeadReceiver(table, key, receiverKey);
            return;
        }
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

    // A receiver destroyed while the tween runs cannot take its callback:
    // the callback is dropped with one warning and the tween runs on to its
    // end, as it would without one.
    void DropDeadReceiver(Hashtable table, string key, string receiverKey)
    {
        Debug.LogWarning(TweenTexts.WarningDeadReceiver + key + " (" + table[key] + ")");
        table.Remove(key);
        table.Remove(receiverKey);
        m_UpdateResolved = false;
        m_UpdateReceiver = null;
        m_UpdateMethod = null;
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
        if (current)
            m_UpdateTable.WriteStepValue(TweenKeys.OnUpdateParams, value);
        else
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
//
// A value tween writes its value under one key every step. The table keeps
// that value aside until anything else touches the table, and then writes
// it to its buckets first: every member that reads or changes the table,
// its key and value views and its enumerators do so. A reader therefore
// sees what writing each step through would have left, an enumerator used
// across a step fails as it would have, and a step writes no bucket.
public sealed class TweenArgumentTable : Hashtable, IEnumerable
{
    public int revision;

    // The hash of the key asked last. A tween's steps ask for the same few
    // key texts again and again, and a text hashes through every character.
    object m_HashedKey;
    int m_KeyHash;

    // The key of the step writes (present in the buckets while set) and the
    // value kept aside for it.
    object m_StepKey;
    object m_HeldValue;
    bool m_Holding;
    ICollection m_Keys;
    ICollection m_Values;

    public TweenArgumentTable(int capacity) : base(capacity)
    {
    }

    // Writes the value under the key, as the indexer does.
    public void WriteStepValue(object key, object value)
    {
        if (key != null && (object)key == m_StepKey)
        {
            m_HeldValue = value;
            m_Holding = true;
            revision++;
            return;
        }
        this[key] = value;
        m_StepKey = key;
    }

    // Writes the value kept aside to the buckets.
    void Release()
    {
        if (!m_Holding)
            return;
        m_Holding = false;
        object value = m_HeldValue;
        m_HeldValue = null;
        base[m_StepKey] = value;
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
        get
        {
            Release();
            return base[key];
        }
        set
        {
            Release();
            base[key] = value;
            revision++;
        }
    }

    public override void Add(object key, object value)
    {
        Release();
        base.Add(key, value);
        revision++;
    }

    public override void Remove(object key)
    {
        Release();
        base.Remove(key);
        m_StepKey = null;
        revision++;
    }

    public override void Clear()
    {
        Release();
        base.Clear();
        m_StepKey = null;
        revision++;
    }

    public override int Count
    {
        get
        {
            Release();
            return base.Count;
        }
    }

    public override bool Contains(object key)
    {
        Release();
        return base.Contains(key);
    }

    public override bool ContainsKey(object key)
    {
        Release();
        return base.ContainsKey(key);
    }

    public override bool ContainsValue(object value)
    {
        Release();
        return base.ContainsValue(value);
    }

    public override void CopyTo(Array array, int arrayIndex)
    {
        Release();
        base.CopyTo(array, arrayIndex);
    }

    public override object Clone()
    {
        Release();
        return base.Clone();
    }

    public override void GetObjectData(System.Runtime.Serialization.SerializationInfo info,
                                       System.Runtime.Serialization.StreamingContext context)
    {
        Release();
        base.GetObjectData(info, context);
    }

    public override IDictionaryEnumerator GetEnumerator()
    {
        Release();
        return new HeldEnumerator(this, base.GetEnumerator());
    }

    IEnumerator IEnumerable.GetEnumerator()
    {
        return GetEnumerator();
    }

    public override ICollection Keys
    {
        get
        {
            Release();
            if (m_Keys == null)
                m_Keys = new HeldView(this, base.Keys);
            return m_Keys;
        }
    }

    public override ICollection Values
    {
        get
        {
            Release();
            if (m_Values == null)
                m_Values = new HeldView(this, base.Values);
            return m_Values;
        }
    }

    // An enumerator of the buckets that first writes a value kept aside
    // since, which fails it as a write through would have.
    sealed class HeldEnumerator : IDictionaryEnumerator
    {
        readonly TweenArgumentTable m_Table;
        readonly IEnumerator m_Inner;

        public HeldEnumerator(TweenArgumentTable table, IEnumerator inner)
        {
            m_Table = table;
            m_Inner = inner;
        }

        public bool MoveNext()
        {
            m_Table.Release();
            return m_Inner.MoveNext();
        }

        public void Reset()
        {
            m_Table.Release();
            m_Inner.Reset();
        }

        public object Current { get { return m_Inner.Current; } }
        public DictionaryEntry Entry { get { return ((IDictionaryEnumerator)m_Inner).Entry; } }
        public object Key { get { return ((IDictionaryEnumerator)m_Inner).Key; } }
        public object Value { get { return ((IDictionaryEnumerator)m_Inner).Value; } }
    }

    // The live key or value view of the table, in the same way.
    sealed class HeldView : ICollection
    {
        readonly TweenArgumentTable m_Table;
        readonly ICollection m_Inner;

        public HeldView(TweenArgumentTable table, ICollection inner)
        {
            m_Table = table;
            m_Inner = inner;
        }

        public int Count
        {
            get
            {
                m_Table.Release();
                return m_Inner.Count;
            }
        }

        public bool IsSynchronized { get { return m_Inner.IsSynchronized; } }
        public object SyncRoot { get { return m_Inner.SyncRoot; } }

        public void CopyTo(Array array, int index)
        {
            m_Table.Release();
            m_Inner.CopyTo(array, index);
        }

        public IEnumerator GetEnumerator()
        {
            m_Table.Release();
            return new HeldEnumerator(m_Table, m_Inner.GetEnumerator());
        }
    }
}
