using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using VexelEngine;

// The tween engine's whole scripting surface, found by reflection: every
// public static method of the engine and of the path component, called
// with each hostile value of each parameter's type in turn (the others
// plain), and every entry point that takes a table called with each option
// key (every constant of TweenKeys) set to each hostile option value.
public class TweenSweepCheck : SurfaceSweep
{
    GameObject m_Destroyed;
    GameObject m_Other;

    protected override void PrepareTarget(GameObject go)
    {
        go.AddComponent(typeof(AudioSource));
        go.AddComponent(typeof(Light));
        GameObject child = new GameObject("sweep child");
        child.transform.parent = go.transform;
        child.AddComponent(typeof(Light));
    }

    protected override int CountTweens(GameObject go)
    {
        return TweenEngine.Count(go);
    }

    // A tween option or parameter whose hostile value may rightly keep a
    // tween running up to the engine's longest bound (a day) or for ever
    // (a loop).
    static bool MayRunLong(string name)
    {
        name = name.ToLowerInvariant();
        return name.Contains("duration") || name.Contains("delay") || name.Contains("speed") || name.Contains("loop") ||
               name == "time" || name.Contains("table") || name == "args";
    }

    static bool IsGlobal(MethodInfo m)
    {
        foreach (ParameterInfo p in m.GetParameters())
            if (p.ParameterType == typeof(GameObject) || p.ParameterType == typeof(Transform))
                return false;
        return true;
    }

    object Plain(Type type, GameObject target, string name)
    {
        if (type == typeof(GameObject))
            return target;
        if (type == typeof(Transform))
            return target.transform;
        if (type == typeof(float))
            return name.Contains("alpha") || name.Contains("volume") || name.Contains("pitch") || name.Contains("amount") ? 0.5f : 0.05f;
        if (type == typeof(double))
            return 0.05;
        if (type == typeof(int))
            return 1;
        if (type == typeof(bool))
            return false;
        if (type == typeof(string))
            return "move";
        if (type == typeof(Vector3))
            return new Vector3(1f, 2f, 3f);
        if (type == typeof(Vector2))
            return new Vector2(1f, 2f);
        if (type == typeof(Color))
            return new Color(1f, 0.5f, 0.25f, 1f);
        if (type == typeof(Rect))
            return new Rect(0f, 0f, 1f, 1f);
        if (type == typeof(Vector3[]))
            return new Vector3[] { Vector3.zero, Vector3.one, new Vector3(2f, 0f, 0f) };
        if (type == typeof(Transform[]))
            return new Transform[] { target.transform, m_Other.transform };
        if (type == typeof(Hashtable))
            return BaseTable();
        if (type.IsEnum)
            return Enum.GetValues(type).GetValue(0);
        if (type == typeof(Texture2D))
            return new Texture2D(2, 2, TextureFormat.ARGB32, false);
        return null;
    }

    static Hashtable BaseTable()
    {
        Hashtable table = new Hashtable();
        table["duration"] = 0.05f;
        return table;
    }

    protected override IEnumerator Run()
    {
        CaptureLogs();
        m_Destroyed = new GameObject("destroyed");
        DestroyImmediate(m_Destroyed);
        m_Other = new GameObject("other");
        List<SweepCase> cases = new List<SweepCase>();
        List<MethodInfo> methods = new List<MethodInfo>();
        foreach (Type type in new Type[] { typeof(TweenEngine), typeof(TweenPath) })
            foreach (MethodInfo m in type.GetMethods(BindingFlags.Public | BindingFlags.Static | BindingFlags.DeclaredOnly))
                if (!m.IsGenericMethod && !m.IsSpecialName)
                    methods.Add(m);
        List<string> keys = new List<string>();
        foreach (FieldInfo f in typeof(TweenKeys).GetFields(BindingFlags.Public | BindingFlags.Static))
            if (f.IsLiteral && f.FieldType == typeof(string))
                keys.Add((string)f.GetValue(null));
        List<object> optionValues = HostileOptionValues();
        optionValues.Add(m_Destroyed);
        int tables = 0;
        foreach (MethodInfo m in methods)
        {
            ParameterInfo[] ps = m.GetParameters();
            bool global = IsGlobal(m);
            for (int i = 0; i < ps.Length; i++)
            {
                Type type = ps[i].ParameterType;
                if (type.IsByRef)
                    continue;
                List<object> values = HostileValues(type);
                if (type == typeof(GameObject))
                    values.Add(m_Destroyed);
                foreach (object hostile in values)
                    cases.Add(MakeCase(m, i, hostile, null, null, global, MayRunLong(ps[i].Name)));
                if (type == typeof(Hashtable))
                {
                    tables++;
                    foreach (string key in keys)
                        foreach (object value in optionValues)
                            cases.Add(MakeCase(m, i, null, key, value, global, MayRunLong(key)));
                }
            }
        }
        Check(methods.Count > 80, "the sweep found the entry points (" + methods.Count + ")");
        Check(keys.Count > 40, "the sweep found the option keys (" + keys.Count + ")");
        Check(tables > 30, "the sweep found the entry points that take tables (" + tables + ")");
        Debug.Log("tween sweep: " + methods.Count + " methods, " + keys.Count + " option keys, " + cases.Count + " cases");
        yield return StartCoroutine(RunCases(cases, 3000, 8));
        ReportOverflow();
        Debug.Log("tween sweep: " + caseCount + " cases run");
    }

    SweepCase MakeCase(MethodInfo m, int index, object hostile, string key, object option, bool global, bool mayRunLong)
    {
        SweepCase c = new SweepCase();
        ParameterInfo[] ps = m.GetParameters();
        c.label = Signature(m) + " " + (key != null ? "option \"" + key + "\" = " + Describe(option) : ps[index].Name + " = " + Describe(hostile));
        c.global = global;
        c.tweensEnd = !mayRunLong;
        c.call = delegate(GameObject target)
        {
            object[] args = new object[ps.Length];
            for (int j = 0; j < ps.Length; j++)
                args[j] = Plain(ps[j].ParameterType, target, ps[j].Name.ToLowerInvariant());
            if (key != null)
                ((Hashtable)args[index])[key] = option;
            else
                args[index] = hostile;
            m.Invoke(null, args);
        };
        return c;
    }

    protected override void AfterBatch()
    {
        // What a global case paused or a camera fade it added must not
        // reach the next batch.
        TweenEngine.Resume();
    }
}
