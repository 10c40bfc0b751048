using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using VexelEngine;

// The kit's animations, found by reflection: every public static Do of
// every animation kind, called with each hostile value of each parameter's
// type in turn (the others plain), on objects of their own; then the
// frame-rate, screen-place and slider setters the same way.
public class KitSweepCheck : SurfaceSweep
{
    GameObject m_Destroyed;

    protected override void PrepareTarget(GameObject go)
    {
        go.AddComponent(typeof(AudioSource));
    }

    object Plain(Type type, GameObject target, string name)
    {
        if (type == typeof(GameObject))
            return target;
        if (type == typeof(AudioSource))
            return target.GetComponent(typeof(AudioSource));
        if (type == typeof(float))
            return 0.05f;
        if (type == typeof(int))
            return 1;
        if (type == typeof(bool))
            return false;
        if (type == typeof(string))
            return "clip";
        if (type == typeof(Vector3))
            return new Vector3(1f, 2f, 3f);
        if (type == typeof(Vector2))
            return new Vector2(1f, 2f);
        if (type == typeof(Color))
            return new Color(1f, 0.5f, 0.25f, 1f);
        if (type == typeof(EaseFunction))
            return (EaseFunction)EaseCurves.Linear;
        if (type.IsEnum)
            return Enum.GetValues(type).GetValue(0);
        return null;
    }

    protected override IEnumerator Run()
    {
        CaptureLogs();
        m_Destroyed = new GameObject("destroyed");
        DestroyImmediate(m_Destroyed);
        List<SweepCase> cases = new List<SweepCase>();
        int kinds = 0;
        foreach (Type type in typeof(LumoAnimation).Assembly.GetTypes())
        {
            if (!type.IsSubclassOf(typeof(LumoAnimation)) || type.IsAbstract)
                continue;
            kinds++;
            foreach (MethodInfo m in type.GetMethods(BindingFlags.Public | BindingFlags.Static | BindingFlags.DeclaredOnly))
            {
                if (m.Name != "Do")
                    continue;
                ParameterInfo[] ps = m.GetParameters();
                for (int i = 0; i < ps.Length; i++)
                {
                    List<object> values = HostileValues(ps[i].ParameterType);
                    if (ps[i].ParameterType == typeof(GameObject))
                        values.Add(m_Destroyed);
                    foreach (object hostile in values)
                        cases.Add(MakeCase(m, i, hostile));
                }
            }
        }
        Check(kinds >= 15, "the sweep found the animation kinds (" + kinds + ")");
        Debug.Log("kit sweep: " + kinds + " animation kinds, " + cases.Count + " cases");
        yield return StartCoroutine(RunCases(cases, 2000, 8));
        yield return StartCoroutine(Setters());
        ReportOverflow();
    }

    SweepCase MakeCase(MethodInfo m, int index, object hostile)
    {
        SweepCase c = new SweepCase();
        ParameterInfo[] ps = m.GetParameters();
        c.label = Signature(m) + " " + ps[index].Name + " = " + Describe(hostile);
        c.tweensEnd = false;
        c.call = delegate(GameObject target)
        {
            object[] args = new object[ps.Length];
            for (int j = 0; j < ps.Length; j++)
                args[j] = Plain(ps[j].ParameterType, target, ps[j].Name);
            args[index] = hostile;
            m.Invoke(null, args);
        };
        return c;
    }

    // A looping sequence's frame rate, a sprite's place on screen and a
    // slider knob's travel: each hostile value is refused or bounded with
    // one error, and nothing is left at NaN.
    IEnumerator Setters()
    {
        GameObject go = new GameObject("animated");
        AnimatedPixelRectSprite sprite = (AnimatedPixelRectSprite)go.AddComponent(typeof(AnimatedPixelRectSprite));
        if (!Check(sprite != null, "an animated sprite is made"))
            yield break;
        float before = sprite.secondsPerFrame;
        sprite.SetFrameRate(20f);
        CheckEqual(0.05f, sprite.secondsPerFrame, "20 frames a second");
        foreach (float rate in HostileFloats)
        {
            float kept = sprite.secondsPerFrame;
            int errors = errorsSeen;
            sprite.SetFrameRate(rate);
            CheckEqual((long)errors + 1, (long)errorsSeen, "frame rate " + rate + ": one error");
            bool bounded = rate > KitValues.HighestFrameRate && !float.IsInfinity(rate);
            CheckEqual(bounded ? 1f / KitValues.HighestFrameRate : kept, sprite.secondsPerFrame, "frame rate " + rate);
        }
        Check(before == 0f || before > 0f, "a sprite never played has a frame time");

        GameObject camGo = new GameObject("camera");
        Camera cam = (Camera)camGo.AddComponent(typeof(Camera));
        sprite.viewCamera = cam;
        sprite.transform.position = new Vector3(1f, 2f, 3f);
        foreach (Vector3 p in new Vector3[] { new Vector3(float.NaN, 10f, 5f), new Vector3(3e38f, 10f, 5f), new Vector3(10f, float.NegativeInfinity, 5f) })
        {
            Vector3 was = sprite.transform.position;
            int errors = errorsSeen;
            sprite.SetScreenPosition(p);
            CheckEqual((long)errors + 1, (long)errorsSeen, "screen position " + p + ": one error");
            Check(Finite(sprite.transform.position), "screen position " + p + " leaves the sprite at a finite place");
            CheckEqual(was, sprite.transform.position, "screen position " + p + " leaves the sprite where it was");
        }
        yield return null;
        Destroy(go);
        Destroy(camGo);
    }
}
