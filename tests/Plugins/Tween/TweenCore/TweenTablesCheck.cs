using System;
using System.Collections;
using System.Reflection;
using VexelEngine;

// Argument tables, launching and the easing curves, checked without waiting
// for tweens to run.
public class TweenTablesCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        CheckTables();
        CheckRunningList();
        CheckLaunch();
        CheckLaunchGarbage();
        CheckCurves();
        CheckValuePreparation();
        CheckCallbackChanges();
        CheckStepValuesAsWritten();
        yield return StartCoroutine(CheckTablesAgainstTheSimpleWay());
        yield return null;
    }

    // Seeded tables of keys in any letter case (two of them differing only
    // in case now and then), of every kind of value, normalised by the
    // engine and by the simple way it was first written (copy the caller's
    // table, convert through the copy, lower-case into a third): the same
    // keys, values and value types, the same caller's table after, and a
    // raise where the simple way raises. Each table is launched too: one
    // with keys differing only in case is one error and nothing runs (the
    // launch let the raise out), any other runs. VEXEL_TWEEN_TABLES sets
    // how many (300 here), VEXEL_TWEEN_TABLES_SEED the first seed; a
    // failure names its seed.
    IEnumerator CheckTablesAgainstTheSimpleWay()
    {
        int count = EnvironmentNumber("VEXEL_TWEEN_TABLES", 300);
        int firstSeed = EnvironmentNumber("VEXEL_TWEEN_TABLES_SEED", 1);
        string[] keys = { "somekey", "other", "wide", "name7", "x1", "alpha1" };
        int failures = 0, raised = 0;
        GameObject target = null;
        for (int n = 0; n < count; n++)
        {
            int seed = firstSeed + n;
            if (n % 1000 == 0)
            {
                if (target != null)
                    Destroy(target);
                target = new GameObject("normalised tables");
                yield return null;
            }
            System.Random random = new System.Random(seed);
            Hashtable mine = new Hashtable(), simple = new Hashtable(), launched = new Hashtable();
            int entries = random.Next(7);
            for (int i = 0; i < entries; i++)
            {
                object key = random.Next(12) == 0 ? (object)random.Next(3) : RandomCase(keys[random.Next(keys.Length)], random);
                object value = RandomValue(random);
                if (mine.Contains(key))
                    continue;
                mine.Add(key, value);
                simple.Add(key, value);
                launched.Add(key, value);
            }
            Hashtable ours = null, theirs = null;
            Exception ourRaise = null, theirRaise = null;
            try { ours = TweenEngine.NormalizeArgumentTypes(mine); } catch (Exception e) { ourRaise = e; }
            try { theirs = NormalizeTheSimpleWay(simple); } catch (Exception e) { theirRaise = e; }
            string differs = null;
            if ((ourRaise == null) != (theirRaise == null) || (ourRaise != null && ourRaise.GetType() != theirRaise.GetType()))
                differs = "raised " + Describe(ourRaise) + ", the simple way " + Describe(theirRaise);
            else if (ourRaise == null)
                differs = SameEntries(ours, theirs, "the normalised table") ?? SameEntries(mine, simple, "the caller's table");
            bool clash = theirRaise is ArgumentException;
            if (clash)
            {
                raised++;
                ExpectLog(LogType.Error, "differ only in letter case");
            }
            launched["from"] = 0f;
            launched["to"] = 1f;
            launched["duration"] = 0.01f;
            launched["onupdate"] = "OnValue";
            int before = TweenEngine.Count(target);
            try
            {
                TweenEngine.StartValueTween(target, launched);
            }
            catch (Exception e)
            {
                differs = differs ?? "the launch let out " + Describe(e);
            }
            if (differs == null && TweenEngine.Count(target) != before + (clash ? 0 : 1))
                differs = clash ? "a table with keys differing only in case ran" : "the table did not run";
            if (differs != null && failures++ < 5)
                Check(false, "tween table seed " + seed + " (VEXEL_TWEEN_TABLES_SEED=" + seed + " VEXEL_TWEEN_TABLES=1): " + differs);
        }
        if (target != null)
            Destroy(target);
        Debug.Log("tween tables: " + count + " from seed " + firstSeed + ", " + raised + " with keys differing only in case, " + failures + " failed");
        CheckEqual(0L, (long)failures, "tables normalised and launched as the simple way would (" + count + " from seed " + firstSeed + ")");
    }

    static int EnvironmentNumber(string name, int otherwise)
    {
        int value;
        string text = Environment.GetEnvironmentVariable(name);
        return text != null && int.TryParse(text, out value) && value > 0 ? value : otherwise;
    }

    static string RandomCase(string key, System.Random random)
    {
        char[] letters = key.ToCharArray();
        for (int i = 0; i < letters.Length; i++)
            if (random.Next(4) == 0)
                letters[i] = char.ToUpperInvariant(letters[i]);
        return new string(letters);
    }

    static object RandomValue(System.Random random)
    {
        switch (random.Next(9))
        {
            case 0: return null;
            case 1: return random.Next(-5, 5);
            case 2: return random.NextDouble() * 10.0 - 5.0;
            case 3: return (float)random.Next(-5, 5) / 4f;
            case 4: return (long)random.Next();
            case 5: return "text" + random.Next(3);
            case 6: return new Vector3(random.Next(3), 1f, 2f);
            case 7: return (EaseCurve)random.Next(5);
            default: return random.Next(2) == 0;
        }
    }

    // The normalisation as first written, kept here as the model.
    static Hashtable NormalizeTheSimpleWay(Hashtable args)
    {
        Hashtable copy = new Hashtable(args);
        foreach (DictionaryEntry entry in copy)
        {
            object value = entry.Value;
            if (value == null)
                continue;
            if (value.GetType() == typeof(int))
                args[entry.Key] = (float)(int)value;
            else if (value.GetType() == typeof(double))
                args[entry.Key] = (float)(double)value;
        }
        Hashtable result = new Hashtable(args.Count);
        foreach (DictionaryEntry entry in args)
            result.Add(entry.Key.ToString().ToLowerInvariant(), entry.Value);
        return result;
    }

    // Null when both hold the same keys with equal values of one type.
    static string SameEntries(Hashtable a, Hashtable b, string what)
    {
        if (a.Count != b.Count)
            return what + " has " + a.Count + " entries, the simple way's " + b.Count;
        foreach (DictionaryEntry entry in b)
        {
            if (!a.Contains(entry.Key))
                return what + " lacks \"" + entry.Key + "\"";
            object mine = a[entry.Key];
            object theirs = entry.Value;
            bool same = mine == null ? theirs == null : theirs != null && mine.GetType() == theirs.GetType() && mine.Equals(theirs);
            if (!same)
                return what + " holds " + Describe(mine) + " under \"" + entry.Key + "\", the simple way " + Describe(theirs);
        }
        return null;
    }

    static string Describe(object value)
    {
        return value == null ? "null" : value is Exception ? value.GetType().Name : value + " (" + value.GetType().Name + ")";
    }

    void CheckTables()
    {
        ExpectLog(LogType.Error, "odd number of arguments");
        Check(TweenEngine.MakeArgumentTable("a", 1, "b") == null, "three objects make no table");
        CheckEqual(0L, (long)TweenEngine.MakeArgumentTable().Count, "no objects make an empty table");

        bool raised = false;
        try
        {
            TweenEngine.NormalizeArgumentTypes(TweenEngine.MakeArgumentTable("Delay", 1, "delay", 2));
        }
        catch (ArgumentException)
        {
            raised = true;
        }
        Check(raised, "keys differing only in case raise");

        Hashtable caller = TweenEngine.MakeArgumentTable("Position", new Vector3(1, 2, 3), "SomeKey", 5, "Other", 2.5,
                                                        "Wide", 7L);
        Hashtable normal = TweenEngine.NormalizeArgumentTypes(caller);
        CheckEqual(typeof(float), caller["SomeKey"].GetType(), "the caller's integer becomes a float");
        CheckEqual(5f, (float)caller["SomeKey"], "under its own key");
        CheckEqual(2.5f, (float)caller["Other"], "a double becomes a float");
        CheckEqual(typeof(long), caller["Wide"].GetType(), "other integer widths stay");
        Check(!caller.Contains("somekey"), "the caller's keys keep their case");
        Check(normal.Contains("somekey") && normal.Contains("position") && !normal.Contains("Position"), "the copy is lower-cased");
        normal["added"] = 1f;
        Check(!caller.Contains("added"), "the copy is a table of its own");
    }

    // The running tweens' list against a plain list doing the same: a
    // fixed run of inserts at the front and at random places, appends,
    // removals of a table (the newest of two copies too), removals by
    // place, by a test, and reads by place in every order. Both must hold
    // the same tables in the same order after every step.
    void CheckRunningList()
    {
        TweenTableList list = new TweenTableList();
        System.Collections.Generic.List<Hashtable> model = new System.Collections.Generic.List<Hashtable>();
        Hashtable[] tables = new Hashtable[12];
        for (int i = 0; i < tables.Length; i++)
            tables[i] = TweenEngine.MakeArgumentTable("n", (float)i);
        System.Random random = new System.Random(122);
        int mismatches = 0;
        string first = null;
        for (int step = 0; step < 3000; step++)
        {
            int op = random.Next(8);
            Hashtable t = tables[random.Next(tables.Length)];
            string what;
            if (op <= 2)
            {
                list.Insert(0, t);
                model.Insert(0, t);
                what = "insert at the front";
            }
            else if (op == 3)
            {
                int at = random.Next(model.Count + 1);
                list.Insert(at, t);
                model.Insert(at, t);
                what = "insert at " + at;
            }
            else if (op == 4)
            {
                list.Add(t);
                model.Add(t);
                what = "append";
            }
            else if (op == 5)
            {
                bool a = list.Remove(t), b = model.Remove(t);
                what = "remove a table";
                if (a != b)
                    mismatches++;
            }
            else if (op == 6 && model.Count > 0)
            {
                int at = random.Next(model.Count);
                list.RemoveAt(at);
                model.RemoveAt(at);
                what = "remove at " + at;
            }
            else
            {
                int every = 3 + random.Next(4);
                Predicate<Hashtable> drop = delegate(Hashtable h) { return (int)(float)h["n"] % every == 0; };
                if (list.RemoveAll(drop) != model.RemoveAll(drop))
                    mismatches++;
                what = "remove every " + every + "th";
            }
            bool same = list.Count == model.Count;
            // Read by place forwards, backwards and jumping, and walked.
            for (int i = 0; same && i < model.Count; i++)
                same = list[i] == model[i];
            for (int i = model.Count - 1; same && i >= 0; i--)
                same = list[i] == model[i];
            for (int i = 0; same && i < model.Count; i += 3)
                same = list[model.Count - 1 - i] == model[model.Count - 1 - i];
            int k = 0;
            foreach (Hashtable h in list)
                same &= k < model.Count && h == model[k++];
            for (int i = 0; same && i < tables.Length; i++)
                same = list.Contains(tables[i]) == model.Contains(tables[i]) && list.IndexOf(tables[i]) == model.IndexOf(tables[i]);
            if (!same)
            {
                mismatches++;
                if (first == null)
                    first = "step " + step + " (" + what + ")";
            }
        }
        CheckEqual(0L, (long)mismatches, "the running list matches a plain list at every step" + (first != null ? "; the first differs at " + first : ""));
        list.Clear();
        CheckEqual(0L, (long)list.Count, "and empties");
    }

    // A launch keeps what its tween needs (the component, its table and
    // their listings) and leaves little garbage: it once left 3.6 KB a
    // launch (the table copied twice, its id made a letter at a time, each
    // entry and enumeration value boxed), and its collections made many
    // launches in one call cost more each than a few. The count is the
    // runtime's own of the bytes this thread allocated; the callers' tables
    // are made beforehand, and a few launches first make what is made once.
    // Each row: the entry point, a table of its options, and the bytes a
    // launch may allocate.
    struct GarbageCase
    {
        public string name;
        public Action<GameObject, Hashtable> launch;
        public Func<int, Hashtable> table;
        public long bound;
    }

    void CheckLaunchGarbage()
    {
        MethodInfo counter = typeof(GC).GetMethod("GetAllocatedBytesForCurrentThread");
        if (!Check(counter != null, "the runtime counts the bytes a thread allocates"))
            return;
        Func<long> allocated = (Func<long>)Delegate.CreateDelegate(typeof(Func<long>), counter);
        GarbageCase[] cases =
        {
            new GarbageCase { name = "value", launch = TweenEngine.StartValueTween, bound = 1600,
                              table = i => TweenEngine.MakeArgumentTable("from", 0f, "to", 1f + i, "duration", 1000f, "onUpdate", "OnValue") },
            new GarbageCase { name = "move to", launch = TweenEngine.StartMoveTween, bound = 1600,
                              table = i => TweenEngine.MakeArgumentTable("position", new Vector3(i, 0f, 0f), "duration", 1000f, "easetype", "quadIn") },
            new GarbageCase { name = "scale by, a loop", launch = TweenEngine.StartScaleByTween, bound = 1600,
                              table = i => TweenEngine.MakeArgumentTable("amount", Vector3.one, "duration", 1000f, "loopkind", TweenLoopKind.PingPong,
                                                                         "delay", 5) },
            new GarbageCase { name = "position punch", launch = TweenEngine.StartPositionPunch, bound = 1600,
                              table = i => TweenEngine.MakeArgumentTable("amount", Vector3.one, "duration", 1000f) },
        };
        foreach (GarbageCase c in cases)
        {
            GameObject one = new GameObject("many launches");
            const int warm = 20, launches = 200;
            Hashtable[] tables = new Hashtable[warm + launches];
            for (int i = 0; i < tables.Length; i++)
                tables[i] = c.table(i);
            for (int i = 0; i < warm; i++)
                c.launch(one, tables[i]);
            long before = allocated();
            for (int i = warm; i < tables.Length; i++)
                c.launch(one, tables[i]);
            long perLaunch = (allocated() - before) / launches;
            Debug.Log("launch garbage: " + c.name + " " + perLaunch);
            CheckEqual((long)(warm + launches), (long)TweenEngine.Count(one), c.name + ": every launch runs");
            Check(perLaunch <= c.bound, c.name + ": a launch allocates " + perLaunch + " bytes (at most " + c.bound + ")");
            TweenEngine.Stop(one);
            Destroy(one);
        }
    }

    void CheckLaunch()
    {
        GameObject a = new GameObject("launch a");
        GameObject other = new GameObject("launch other");
        int before = TweenEngine.runningTweens.Count;

        TweenEngine.StartValueTween(a, TweenEngine.MakeArgumentTable("from", 1, "to", 2.0, "onupdate", "OnValue", "delay", 100));
        Hashtable first = TweenEngine.runningTweens[0];
        CheckEqual("float", (string)first["method"], "an integer from makes a float value tween");
        CheckEqual((object)EaseCurve.Linear, first["easetype"], "value tweens default to Linear");
        CheckEqual("value", (string)first["kind"], "kind value");
        CheckEqual(15L, (long)((string)first["id"]).Length, "an id of 15 characters");
        Check((GameObject)first["target"] == a, "the target is the object");
        TweenEngine component = (TweenEngine)a.GetComponent(typeof(TweenEngine));
        Check(component != null && component.argumentTable == first, "the added component took its table");
        CheckEqual((object)EaseCurve.Linear, (object)component.easeType, "the component reads ease type 21");

        TweenEngine.StartValueTween(a, TweenEngine.MakeArgumentTable("from", 0f, "to", 2f, "onupdate", "OnValue", "delay", 100));
        Check(TweenEngine.runningTweens[0] != first && TweenEngine.runningTweens[1] == first, "the newer table sits at index 0");
        string id0 = (string)first["id"], id1 = (string)TweenEngine.runningTweens[0]["id"];
        Check(id0 != id1, "each launch has an id of its own (" + id0 + ", " + id1 + ")");
        foreach (char c in id0 + id1)
            if (!Check(TweenTexts.IdAlphabet.IndexOf(c) >= 0, "an id is made of the id alphabet's letters: " + c))
                break;

        ExpectLog(LogType.Error, "\"from\" = \"one\" must be a float, Vector2, Vector3, Color or Rect");
        TweenEngine.StartValueTween(a, TweenEngine.MakeArgumentTable("from", "one", "to", 2f, "onupdate", "OnValue"));
        ExpectLog(LogType.Error, "value tween needs");
        TweenEngine.StartValueTween(a, TweenEngine.MakeArgumentTable("from", 0f, "to", 2f));
        CheckEqual((long)(before + 2), (long)TweenEngine.runningTweens.Count, "refused value tweens launch nothing");

        TweenEngine.StartScalePunch(a, TweenEngine.MakeArgumentTable("amount", Vector3.one, "easeType", EaseCurve.CubicInOut, "delay", 100));
        CheckEqual((object)EaseCurve.Punch, TweenEngine.runningTweens[0]["easetype"], "punch forces ease type 28");
        CheckEqual("punch", (string)TweenEngine.runningTweens[0]["kind"], "punch kind");
        CheckEqual("scale", (string)TweenEngine.runningTweens[0]["method"], "punch scale method");

        // A caller-given target other than the object: the component is added
        // to the object, takes this table, and the table keeps the target.
        GameObject b = new GameObject("launch b");
        Hashtable foreign = TweenEngine.MakeArgumentTable("from", 0f, "to", 1f, "onupdate", "OnValue", "target", other, "delay", 100);
        TweenEngine.StartValueTween(b, foreign);
        TweenEngine onB = (TweenEngine)b.GetComponent(typeof(TweenEngine));
        Check(onB != null && onB.argumentTable == TweenEngine.runningTweens[0], "a foreign-target table goes to the added component");
        Check((GameObject)TweenEngine.runningTweens[0]["target"] == other, "the caller's target stays");
        CheckEqual(0L, (long)TweenEngine.Count(other), "nothing is added to the caller's target");

        // Enumeration arguments by name, any case; a bad name warns once.
        TweenEngine.StartValueTween(b, TweenEngine.MakeArgumentTable("from", 0f, "to", 1f, "onupdate", "OnValue", "delay", 100,
                                                                     "easetype", "bounceout", "looptype", "x", "loopkind", "PINGPONG"));
        TweenEngine named = LastTweenOn(b);
        CheckEqual((object)EaseCurve.BounceOut, (object)named.easeType, "ease type by name, any case");
        CheckEqual((object)TweenLoopKind.PingPong, (object)named.loopKind, "loop kind by name");
        ExpectLog(LogType.Warning, "loop kind is not a known name");
        TweenEngine.StartValueTween(b, TweenEngine.MakeArgumentTable("from", 0f, "to", 1f, "onupdate", "OnValue", "delay", 100,
                                                                     "loopkind", "sometimes"));
        CheckEqual((object)TweenLoopKind.None, (object)LastTweenOn(b).loopKind, "a bad loop kind falls back to none");

        TweenEngine.Stop(a);
        TweenEngine.Stop(b);
    }

    static TweenEngine LastTweenOn(GameObject go)
    {
        Component[] all = go.GetComponents(typeof(TweenEngine));
        return (TweenEngine)all[all.Length - 1];
    }

    // ---- curves against double-precision references ----

    delegate double Reference(double s, double e, double t);

    static double Clamp01(double x)
    {
        return x < 0 ? 0 : x > 1 ? 1 : x;
    }

    static double Bounce(double s, double e, double t)
    {
        double c = e - s, k = 7.5625;
        if (t < 1 / 2.75)
            return c * k * t * t + s;
        if (t < 2 / 2.75)
        {
            t -= 1.5 / 2.75;
            return c * (k * t * t + 0.75) + s;
        }
        if (t < 2.5 / 2.75)
        {
            t -= 2.25 / 2.75;
            return c * (k * t * t + 0.9375) + s;
        }
        t -= 2.625 / 2.75;
        return c * (k * t * t + 0.984375) + s;
    }

    static double InOut(double t, Func<double, double> first, Func<double, double> second)
    {
        double u = t / 0.5;
        return u < 1 ? first(u) : second(u);
    }

    void CheckCurves()
    {
        const double P = Math.PI, O = 1.70158;
        object[] rows =
        {
            EaseCurve.QuadIn, (Reference)((s, e, t) => (e - s) * t * t + s),
            EaseCurve.QuadOut, (Reference)((s, e, t) => -(e - s) * t * (t - 2) + s),
            EaseCurve.QuadInOut, (Reference)((s, e, t) => InOut(t, u => (e - s) / 2 * u * u + s, u => -(e - s) / 2 * ((u - 1) * (u - 3) - 1) + s)),
            EaseCurve.CubicIn, (Reference)((s, e, t) => (e - s) * t * t * t + s),
            EaseCurve.CubicOut, (Reference)((s, e, t) => (e - s) * (Math.Pow(t - 1, 3) + 1) + s),
            EaseCurve.CubicInOut, (Reference)((s, e, t) => InOut(t, u => (e - s) / 2 * u * u * u + s, u => (e - s) / 2 * (Math.Pow(u - 2, 3) + 2) + s)),
            EaseCurve.QuartIn, (Reference)((s, e, t) => (e - s) * Math.Pow(t, 4) + s),
            EaseCurve.QuartOut, (Reference)((s, e, t) => -(e - s) * (Math.Pow(t - 1, 4) - 1) + s),
            EaseCurve.QuartInOut, (Reference)((s, e, t) => InOut(t, u => (e - s) / 2 * Math.Pow(u, 4) + s, u => -(e - s) / 2 * (Math.Pow(u - 2, 4) - 2) + s)),
            EaseCurve.QuintIn, (Reference)((s, e, t) => (e - s) * Math.Pow(t, 5) + s),
            EaseCurve.QuintOut, (Reference)((s, e, t) => (e - s) * (Math.Pow(t - 1, 5) + 1) + s),
            EaseCurve.QuintInOut, (Reference)((s, e, t) => InOut(t, u => (e - s) / 2 * Math.Pow(u, 5) + s, u => (e - s) / 2 * (Math.Pow(u - 2, 5) + 2) + s)),
            EaseCurve.SineIn, (Reference)((s, e, t) => -(e - s) * Math.Cos(t * P / 2) + (e - s) + s),
            EaseCurve.SineOut, (Reference)((s, e, t) => (e - s) * Math.Sin(t * P / 2) + s),
            EaseCurve.SineInOut, (Reference)((s, e, t) => -(e - s) / 2 * (Math.Cos(P * t) - 1) + s),
            EaseCurve.ExpoIn, (Reference)((s, e, t) => (e - s) * Math.Pow(2, 10 * (t - 1)) + s),
            EaseCurve.ExpoOut, (Reference)((s, e, t) => (e - s) * (1 - Math.Pow(2, -10 * t)) + s),
            EaseCurve.ExpoInOut, (Reference)((s, e, t) => InOut(t, u => (e - s) / 2 * Math.Pow(2, 10 * (u - 1)) + s, u => (e - s) / 2 * (2 - Math.Pow(2, -10 * (u - 1))) + s)),
            EaseCurve.CircIn, (Reference)((s, e, t) => -(e - s) * (Math.Sqrt(1 - t * t) - 1) + s),
            EaseCurve.CircOut, (Reference)((s, e, t) => (e - s) * Math.Sqrt(1 - (t - 1) * (t - 1)) + s),
            EaseCurve.CircInOut, (Reference)((s, e, t) => InOut(t, u => -(e - s) / 2 * (Math.Sqrt(1 - u * u) - 1) + s, u => (e - s) / 2 * (Math.Sqrt(1 - (u - 2) * (u - 2)) + 1) + s)),
            EaseCurve.Linear, (Reference)((s, e, t) => s + (e - s) * Clamp01(t)),
            EaseCurve.Spring, (Reference)((s, e, t) => { double q = Clamp01(t); return s + (e - s) * ((Math.Sin(q * P * (0.2 + 2.5 * q * q * q)) * Math.Pow(1 - q, 2.2) + q) * (1 + 1.2 * (1 - q))); }),
            EaseCurve.BounceOut, (Reference)Bounce,
            EaseCurve.BackIn, (Reference)((s, e, t) => (e - s) * t * t * ((O + 1) * t - O) + s),
            EaseCurve.BackOut, (Reference)((s, e, t) => (e - s) * ((t - 1) * (t - 1) * ((O + 1) * (t - 1) + O) + 1) + s),
            EaseCurve.BackInOut, (Reference)((s, e, t) => { double o = O * 1.525; return InOut(t, u => (e - s) / 2 * (u * u * ((o + 1) * u - o)) + s, u => (e - s) / 2 * ((u - 2) * (u - 2) * ((o + 1) * (u - 2) + o) + 2) + s); }),
            EaseCurve.ElasticOut, (Reference)((s, e, t) => t == 0 ? s : t == 1 ? e : (e - s) * Math.Pow(2, -10 * t) * Math.Sin((t - 0.075) * 2 * P / 0.3) + (e - s) + s),
        };
        float[] ts = { 0f, 0.5f, 1f, 1.5f };
        for (int i = 0; i < rows.Length; i += 2)
        {
            EaseCurve type = (EaseCurve)rows[i];
            Reference reference = (Reference)rows[i + 1];
            EasingFunction curve = TweenEngine.CurveOf(type);
            if (!Check(curve != null, type + " has a curve"))
                continue;
            foreach (float t in ts)
            {
                double expected = reference(2.0, 7.0, t);
                float actual = curve(2f, 7f, t);
                if (double.IsNaN(expected))
                    Check(float.IsNaN(actual), type + " at " + t + " is NaN");
                else
                    CheckEqual((float)expected, actual, 2e-5f * (float)Math.Max(1.0, Math.Abs(expected)), type + " at " + t);
            }
        }
        Check(TweenEngine.CurveOf(EaseCurve.Punch) == null, "Punch selects no curve");
        Check(TweenEngine.CurveOf((EaseCurve)40) == null, "numbers past the members select none");
        Check(TweenEngine.CurveOf((EaseCurve)(-1)) == null, "negative numbers select none");

        CheckEqual(2f + 5f / 1024f, TweenEngine.ExpoIn(2f, 7f, 0f), "ExpoIn(0) = s + c/1024");
        CheckEqual(2f + 5f * 1023f / 1024f, TweenEngine.ExpoOut(2f, 7f, 1f), "ExpoOut(1) = s + c*1023/1024");
        CheckEqual(2f, TweenEngine.ElasticOut(2f, 7f, 0f), "ElasticOut(0) is exactly s");
        CheckEqual(7f, TweenEngine.ElasticOut(2f, 7f, 1f), "ElasticOut(1) is exactly e");
        CheckEqual(7f, TweenEngine.Spring(2f, 7f, 1f), 1e-6f, "Spring(1) is e");
        CheckEqual(3.5f, TweenEngine.QuadInOut(1f, 6f, 0.5f), "QuadInOut(0.5) = s + c/2");
        CheckEqual(1f + 5f * 2.25f, TweenEngine.QuadIn(1f, 6f, 1.5f), "QuadIn(1.5) extrapolates");
        Check(float.IsNaN(TweenEngine.Linear(0f, 1f, float.NaN)), "Linear keeps NaN");

        // BounceOut on both sides of each branch threshold: each branch's own
        // formula, single-precision thresholds (the third in double).
        float[] thresholds = { 0.36363637f, 0.72727275f, (float)(2.5 / 2.75) };
        foreach (float th in thresholds)
        {
            float below = th - 1e-6f, at = th;
            CheckEqual((float)Bounce(0, 1, below), TweenEngine.BounceOut(0f, 1f, below), 1e-5f, "BounceOut just below " + th);
            CheckEqual((float)Bounce(0, 1, at), TweenEngine.BounceOut(0f, 1f, at), 1e-5f, "BounceOut at " + th);
        }
        CheckEqual(7.5625f * 0.36363637f * 0.36363637f, TweenEngine.BounceOut(0f, 1f, 0.36363634f), 1e-6f, "first branch just below 1/2.75");
        CheckEqual(0.75f, TweenEngine.BounceOut(0f, 1f, 0.54545456f), "second branch's vertex");
        CheckEqual(0.9375f, TweenEngine.BounceOut(0f, 1f, 0.81818181f), "third branch's vertex");
        CheckEqual(0.984375f, TweenEngine.BounceOut(0f, 1f, 0.95454544f), "fourth branch's vertex");
        CheckEqual(1f, TweenEngine.BounceOut(0f, 1f, 1f), 1e-5f, "BounceOut(1) within a few millionths of e");

        CheckEqual(370f, TweenEngine.LerpAngle360(350f, 10f, 1f), "350 to 10 the short way");
        CheckEqual(360f, TweenEngine.LerpAngle360(350f, 10f, 0.5f), "350 to 10 halfway");
        CheckEqual(-10f, TweenEngine.LerpAngle360(10f, 350f, 1f), "10 to 350 the short way");
        CheckEqual(0f, TweenEngine.LerpAngle360(10f, 350f, 0.5f), "10 to 350 halfway");
        CheckEqual(90f, TweenEngine.LerpAngle360(0f, 180f, 0.5f), "0 to 180 halfway");
        CheckEqual(180f, TweenEngine.LerpAngle360(0f, 180f, 1f), "0 to 180 stays");
    }

    // The value variants' preparation and apply, driven by hand on a tween
    // that waits a long delay.
    void CheckValuePreparation()
    {
        GameObject go = new GameObject("value prep");
        object[] cases =
        {
            0f, 10f, 2f,
            10f, 0f, 2f,
            new Vector2(0, 0), new Vector2(3, 4), 5f,
            new Vector3(0, 0, 0), new Vector3(0, 3, 4), 5f,
        };
        float[] speeds = { 5f, 5f, 1f, 1f };
        for (int i = 0; i < cases.Length; i += 3)
        {
            TweenEngine.StartValueTween(go, TweenEngine.MakeArgumentTable("from", cases[i], "to", cases[i + 1], "onupdate", "OnValue",
                                                                          "speed", speeds[i / 3], "duration", 9f, "delay", 100f));
            TweenEngine t = LastTweenOn(go);
            t.PrepareTargets();
            CheckEqual((float)cases[i + 2], t.duration, 1e-6f, "speed gives the duration, case " + i / 3);
        }

        TweenEngine.StartValueTween(go, TweenEngine.MakeArgumentTable("from", new Rect(0, 0, 10, 10), "to", new Rect(10, 0, 30, 10),
                                                                      "onupdate", "OnValue", "speed", 1f, "delay", 100f));
        TweenEngine rect = LastTweenOn(go);
        rect.PrepareTargets();
        CheckEqual(1f, rect.duration, "rect ignores speed");
        rect.progress = 0.5f;
        rect.applyStep();
        CheckEqual((object)new Rect(5, 0, 20, 10), rect.argumentTable["onupdateparams"], "linear rect at 0.5, each component on its own");

        TweenEngine.StartValueTween(go, TweenEngine.MakeArgumentTable("from", new Color(0, 0, 0, 0), "to", new Color(1, 0.5f, 0.25f, 1),
                                                                      "onupdate", "OnValue", "speed", 1f, "delay", 100f, "easetype", "BackOut"));
        TweenEngine color = LastTweenOn(go);
        color.PrepareTargets();
        CheckEqual(1f, color.duration, "colour ignores speed");
        color.progress = 0.5f;
        color.applyStep();
        Color half = (Color)color.argumentTable["onupdateparams"];
        CheckEqual(TweenEngine.BackOut(0f, 0.5f, 0.5f), half.g, "colour channels eased on their own");
        Check(half.r > 1f, "an overshooting curve takes a channel past 1");

        // At exactly 1 the end value itself, though the curve stops short.
        TweenEngine.StartValueTween(go, TweenEngine.MakeArgumentTable("from", 0f, "to", 10f, "onupdate", "OnValue", "delay", 100f,
                                                                      "easetype", EaseCurve.ExpoOut));
        TweenEngine expo = LastTweenOn(go);
        expo.PrepareTargets();
        expo.progress = 1f;
        expo.applyStep();
        CheckEqual(10f, (float)expo.argumentTable["onupdateparams"], "exactly to at progress 1");
        expo.progress = 0.999f;
        expo.applyStep();
        Check((float)expo.argumentTable["onupdateparams"] < 10f, "short of to before 1");

        // An ease type past the curves selects none; the tween begins on
        // ExpoOut rather than stepping without a curve.
        TweenEngine.StartValueTween(go, TweenEngine.MakeArgumentTable("from", 0f, "to", 10f, "onupdate", "OnValue", "delay", 100f,
                                                                      "easetype", (EaseCurve)40));
        TweenEngine uncurved = LastTweenOn(go);
        Check(uncurved.easing == null, "ease type 40 selects no curve");
        ExpectLog(LogType.Warning, "selects no curve; ExpoOut is used instead");
        uncurved.BeginTween();
        Check(uncurved.easing != null && uncurved.easing.Method.Name == "ExpoOut", "it begins on ExpoOut");
        uncurved.progress = 0.5f;
        uncurved.applyStep();
        CheckEqual(TweenEngine.ExpoOut(0f, 10f, 0.5f), (float)uncurved.argumentTable["onupdateparams"], "and steps on it");
        TweenEngine.Stop(go);
    }

    object m_First;
    object m_Second;
    int m_FirstCalls;
    int m_SecondCalls;

    void OnFirst(object value)
    {
        m_First = value;
        m_FirstCalls++;
    }

    void OnSecond(object value)
    {
        m_Second = value;
        m_SecondCalls++;
    }

    // Steps after the first keep what the update callback found in the
    // table only while nothing else changed it: a callback renamed or
    // removed between steps is the one used.
    void CheckCallbackChanges()
    {
        GameObject go = new GameObject("callback changes");
        TweenEngine.StartValueTween(go, TweenEngine.MakeArgumentTable("from", 0f, "to", 10f, "onupdate", "OnFirst", "onupdatetarget", gameObject,
                                                                      "delay", 100f, "easetype", EaseCurve.Linear));
        TweenEngine t = LastTweenOn(go);
        t.PrepareTargets();
        t.progress = 0.25f;
        t.StepTween();
        CheckEqual(2.5f, (float)m_First, "the update callback reaches its receiver");
        t.progress = 0.5f;
        t.StepTween();
        CheckEqual(5f, (float)m_First, "and the next step's value");
        t.argumentTable["onupdate"] = "OnSecond";
        t.progress = 0.75f;
        t.StepTween();
        CheckEqual(7.5f, (float)m_Second, "a renamed callback is called");
        CheckEqual(2, m_FirstCalls, "the old name no more");
        t.progress = 0.8f;
        t.StepTween();
        CheckEqual(8f, (float)m_Second, "and keeps being called");
        t.argumentTable.Remove("onupdate");
        t.progress = 0.9f;
        t.StepTween();
        Check(m_FirstCalls == 2 && m_SecondCalls == 2, "a removed callback is called no more");
        CheckEqual(9f, (float)t.argumentTable["onupdateparams"], "while the value still goes to the table");
        TweenEngine.Stop(go);
    }

    // A value step's writes look to every reader of the table as writes
    // through to a plain table would: a key or value view taken before the
    // steps, an enumerator that a step overtook (it fails), a value read and
    // a copy. Each is asked first after the steps, before anything else
    // reads the table.
    void CheckStepValuesAsWritten()
    {
        GameObject go = new GameObject("step values");
        TweenEngine.StartValueTween(go, TweenEngine.MakeArgumentTable("from", 0f, "to", 10f, "onupdate", "OnFirst", "onupdatetarget", gameObject,
                                                                      "delay", 100f, "easetype", EaseCurve.Linear));
        TweenEngine t = LastTweenOn(go);
        Hashtable table = t.argumentTable;
        t.PrepareTargets();
        Hashtable plain = new Hashtable(table);
        ICollection values = table.Values;
        ICollection keys = table.Keys;
        float[] steps = {0.1f, 0.2f, 0.3f, 0.4f};
        StepTo(t, plain, steps);
        Check(ViewHolds(values, 4f), "a value view taken before the steps shows the last value");
        StepTo(t, plain, 0.5f);
        CheckEqual(plain.Count, keys.Count, "a key view counts as a plain table's");
        StepTo(t, plain, 0.6f);
        object[] copied = new object[values.Count];
        StepTo(t, plain, 0.7f);
        values.CopyTo(copied, 0);
        Check(Array.IndexOf(copied, 7f) >= 0, "a value view copies the last value");
        IEnumerator overtaken = table.GetEnumerator();
        IEnumerator plainOvertaken = plain.GetEnumerator();
        IEnumerator overtakenView = values.GetEnumerator();
        StepTo(t, plain, 0.8f);
        bool fails = FailsOnMove(overtaken);
        CheckEqual(FailsOnMove(plainOvertaken), fails, "an enumerator overtaken by a step fails as a plain table's");
        Check(fails, "and it fails");
        StepTo(t, plain, 0.9f);
        Check(FailsOnMove(overtakenView), "so does one of a value view");
        StepTo(t, plain, 0.25f);
        CheckEqual(2.5f, (float)table["onupdateparams"], "the last step's value is read");
        StepTo(t, plain, 0.75f);
        Hashtable copy = (Hashtable)table.Clone();
        StepTo(t, plain, 0.5f);
        CheckEqual(7.5f, (float)copy["onupdateparams"], "a copy has the value of when it was made");
        int entries = 0;
        foreach (DictionaryEntry entry in table)
        {
            if ((string)entry.Key == "onupdateparams")
                CheckEqual(5f, (float)entry.Value, "an enumeration shows the last value");
            entries++;
        }
        CheckEqual(plain.Count, entries, "and every entry");
        TweenEngine.Stop(go);
    }

    // Steps the tween to each progress, writing the same key of the plain
    // table alongside.
    static void StepTo(TweenEngine t, Hashtable plain, params float[] progresses)
    {
        foreach (float progress in progresses)
        {
            t.progress = progress;
            t.StepTween();
            plain["onupdateparams"] = t.floatValues[2];
        }
    }

    static bool ViewHolds(ICollection view, object wanted)
    {
        foreach (object item in view)
        {
            if (wanted.Equals(item))
                return true;
        }
        return false;
    }

    static bool FailsOnMove(IEnumerator enumerator)
    {
        try
        {
            enumerator.MoveNext();
            return false;
        }
        catch (InvalidOperationException)
        {
            return true;
        }
    }
}
