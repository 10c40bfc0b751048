using System;
using System.Collections;
using VexelEngine;

// The transform kinds' preparation and apply steps, driven by hand on tweens
// that wait a long delay (so nothing but the check steps them), and the path
// curve.
public class TweenPosesCheck : SceneCheck
{
    delegate void Launcher(GameObject go, Hashtable args);

    static TweenEngine Prepared(GameObject go, Launcher launch, params object[] args)
    {
        Hashtable table = TweenEngine.MakeArgumentTable(args);
        table["delay"] = 1000f;
        launch(go, table);
        Component[] all = go.GetComponents(typeof(TweenEngine));
        TweenEngine t = (TweenEngine)all[all.Length - 1];
        t.PrepareTargets();
        return t;
    }

    static void At(TweenEngine t, float progress)
    {
        t.progress = progress;
        t.applyStep();
    }

    static GameObject Make(string name, Vector3 position)
    {
        GameObject go = new GameObject(name);
        go.transform.position = position;
        return go;
    }

    protected override IEnumerator Run()
    {
        CheckPaths();
        CheckMoves();
        CheckScales();
        CheckRotations();
        CheckFromVariants();
        CheckLooks();
        CheckShakes();
        CheckPunches();
        TweenEngine.Stop();
        yield return null;
    }

    void CheckPaths()
    {
        Vector3[] line = { new Vector3(0, 0, 0), new Vector3(10, 0, 0) };
        Vector3[] c = TweenEngine.PathControlPoints(line);
        CheckEqual(4L, (long)c.Length, "two points give four control points");
        CheckEqual(new Vector3(-10, 0, 0), c[0], "reflected first");
        CheckEqual(new Vector3(20, 0, 0), c[3], "reflected last");
        CheckEqual(new Vector3(5, 0, 0), TweenEngine.PointOnPath(line, 0.5f), 1e-5f, "halfway");
        CheckEqual(10f, TweenEngine.PathLength(line), 1e-3f, "length 10");
        CheckEqual(line[0], TweenEngine.PointOnPath(line, 0f), "0 gives the first point");
        CheckEqual(line[1], TweenEngine.PointOnPath(line, 1f), 1e-5f, "1 gives the last point");
        CheckEqual(new Vector3(-5, 0, 0), TweenEngine.PointOnPath(line, -0.5f), 1e-5f, "a negative fraction continues the first section backwards");
        CheckEqual(new Vector3(15, 0, 0), TweenEngine.PointOnPath(line, 1.5f), 1e-5f, "one past 1 continues the last");
        // Fractions and paths that make no point are one error each, and
        // the object stays where it is.
        GameObject kept = new GameObject("kept off the path");
        kept.transform.position = new Vector3(1, 2, 3);
        object[][] unplaceable = {
            new object[] { float.NaN, line }, new object[] { float.PositiveInfinity, line }, new object[] { float.NegativeInfinity, line },
            new object[] { 3e38f, line }, new object[] { 0.5f, new Vector3[] { Vector3.one } }, new object[] { 0.5f, null },
            new object[] { 0.5f, new Vector3[0] },
        };
        foreach (object[] u in unplaceable)
        {
            ExpectLog(LogType.Error, "A point on a path needs");
            TweenEngine.PutOnPath(kept, (Vector3[])u[1], (float)u[0]);
            CheckEqual(new Vector3(1, 2, 3), kept.transform.position, "PutOnPath at " + u[0] + " stays");
        }

        // A closed path joins without a corner: the curve leaves the start in
        // the direction it arrives in.
        Vector3[] loop = { new Vector3(0, 0, 0), new Vector3(10, 0, 0), new Vector3(10, 0, 10), new Vector3(0, 0, 10), new Vector3(0, 0, 0) };
        Vector3 leaving = Vector3.Normalize(TweenEngine.PointOnPath(loop, 0.001f) - TweenEngine.PointOnPath(loop, 0f));
        Vector3 arriving = Vector3.Normalize(TweenEngine.PointOnPath(loop, 1f) - TweenEngine.PointOnPath(loop, 0.999f));
        Check(Vector3.Dot(leaving, arriving) > 0.99f, "a closed path has no corner at its start");
        Vector3[] open = { new Vector3(0, 0, 0), new Vector3(10, 0, 0), new Vector3(10, 0, 10), new Vector3(0, 0, 10), new Vector3(0, 0, 0.01f) };
        Vector3 openLeaving = Vector3.Normalize(TweenEngine.PointOnPath(open, 0.001f) - TweenEngine.PointOnPath(open, 0f));
        Vector3 openArriving = Vector3.Normalize(TweenEngine.PointOnPath(open, 1f) - TweenEngine.PointOnPath(open, 0.999f));
        Check(Vector3.Dot(openLeaving, openArriving) < 0.5f, "an open path keeps its corner");

        GameObject put = new GameObject("put on path");
        TweenEngine.PutOnPath(put, line, 0.5f);
        CheckEqual(new Vector3(5, 0, 0), put.transform.position, 1e-5f, "PutOnPath");

        TweenEngine.DrawPath(new Vector3[0]);
        TweenEngine.DrawLineHandles(new Vector3[0]);
        TweenEngine.DrawPath(line);
        TweenEngine.DrawLine(line, Color.red);
        ExpectLog(LogType.Error, "Handle drawing is not available");
        ExpectLog(LogType.Error, "Handle drawing is not available");
        TweenEngine.DrawLineHandles(new Vector3[] { Vector3.zero, Vector3.one, Vector3.up });
    }

    void CheckMoves()
    {
        GameObject a = Make("move y", new Vector3(1, 2, 3));
        TweenEngine y = Prepared(a, TweenEngine.StartMoveTween, "y", 5f);
        At(y, 1f);
        CheckEqual(new Vector3(1, 5, 3), a.transform.position, "y alone from (1, 2, 3)");

        GameObject b = Make("move vector2", new Vector3(1, 2, 3));
        ExpectLog(LogType.Error, "\"position\" = (7.0, 7.0) (Vector2) must be a Vector3 or a Transform");
        TweenEngine.StartMoveTween(b, TweenEngine.MakeArgumentTable("position", new Vector2(7, 7)));
        CheckEqual(0L, (long)TweenEngine.Count(b), "a Vector2 position starts no tween");
        CheckEqual(new Vector3(1, 2, 3), b.transform.position, "and moves nothing");

        // A Transform target with isLocal: the end local position is the
        // target's world position.
        GameObject parent = Make("parent", new Vector3(100, 0, 0));
        GameObject child = Make("child", new Vector3(100, 1, 0));
        child.transform.parent = parent.transform;
        GameObject target = Make("target", new Vector3(3, 4, 5));
        TweenEngine local = Prepared(child, TweenEngine.StartMoveTween, "position", target.transform, "islocal", true);
        At(local, 1f);
        CheckEqual(new Vector3(3, 4, 5), child.transform.localPosition, 1e-4f, "isLocal with a Transform: the target's world position as local");

        // by (0, 0, 10) on an object turned 90 degrees about y: its own z is
        // the world x.
        foreach (int space in new int[] { 1, 0 })
        {
            GameObject turned = Make("turned", Vector3.zero);
            turned.transform.eulerAngles = new Vector3(0, 90, 0);
            TweenEngine by = Prepared(turned, TweenEngine.StartMoveByTween, "amount", new Vector3(0, 0, 10), "space", (Space)space, "easetype", "linear");
            At(by, 0.5f);
            At(by, 1f);
            Vector3 expected = space == 1 ? new Vector3(10, 0, 0) : new Vector3(0, 0, 10);
            CheckEqual(expected, turned.transform.position, 1e-4f, "by in space " + space);
        }
        GameObject added = Make("add", Vector3.zero);
        TweenEngine add = Prepared(added, TweenEngine.StartMoveAddTween, "x", 2f, "z", 1f, "easetype", "linear");
        At(add, 1f);
        CheckEqual(new Vector3(2, 0, 1), added.transform.position, 1e-5f, "add is by, from axes");

        TweenEngine speed = Prepared(Make("speed", Vector3.zero), TweenEngine.StartMoveTween, "position", new Vector3(0, 10, 0), "speed", 2, "duration", 9);
        CheckEqual(5f, speed.duration, "speed 2 over 10 units: 5 s");

        // The three-point path from its first point, and from elsewhere.
        Vector3[] path = { new Vector3(0, 0, 0), new Vector3(10, 0, 0), new Vector3(10, 0, 10) };
        GameObject walker = Make("walker", Vector3.zero);
        TweenEngine along = Prepared(walker, TweenEngine.StartMoveTween, "path", path, "easetype", "linear", "facetraveldirection", true);
        Vector3[] expectedControls = { new Vector3(-10, 0, 0), new Vector3(0, 0, 0), new Vector3(10, 0, 0), new Vector3(10, 0, 10), new Vector3(10, 0, 20) };
        CheckEqual((long)expectedControls.Length, (long)along.vector3Values.Length, "control points of the three-point path");
        for (int i = 0; i < expectedControls.Length && i < along.vector3Values.Length; i++)
            CheckEqual(expectedControls[i], along.vector3Values[i], "control point " + i);
        CheckEqual(new Vector3(10, 0, 0), along.pathCurve.Interpolate(0.5f), 1e-5f, "the path at 0.5");
        At(along, 0.3f);
        CheckEqual(along.pathCurve.Interpolate(0.3f), walker.transform.position, "on the curve");
        CheckEqual(along.pathCurve.Interpolate(0.35f), (Vector3)along.argumentTable["looktarget"], 1e-5f, "the faced point lies 0.05 ahead");
        At(along, 1f);
        CheckEqual(new Vector3(10, 0, 10), (Vector3)along.argumentTable["looktarget"], 1e-5f, "at the end it faces the last point");
        path[1] = new Vector3(99, 0, 0);
        CheckEqual(new Vector3(10, 0, 0), along.vector3Values[2], "the path was copied");

        GameObject elsewhere = Make("elsewhere", new Vector3(0, 0, -5));
        TweenEngine segment = Prepared(elsewhere, TweenEngine.StartMoveTween, "path", new Vector3[] { Vector3.zero, new Vector3(10, 0, 0) });
        CheckEqual(5L, (long)segment.vector3Values.Length, "a start segment is put in front");
        CheckEqual(new Vector3(0, 0, -5), segment.pathCurve.Interpolate(0f), "the curve begins where the object stands");
        GameObject jumper = Make("jumper", new Vector3(0, 0, -5));
        TweenEngine jump = Prepared(jumper, TweenEngine.StartMoveTween, "path", new Vector3[] { Vector3.zero, new Vector3(10, 0, 0) },
                                    "movetopathstart", false);
        CheckEqual(4L, (long)jump.vector3Values.Length, "moveToPathStart false: no start segment");
        At(jump, 0f);
        CheckEqual(Vector3.zero, jumper.transform.position, "and the object jumps to the first point");
        Transform[] marks = { Make("m1", new Vector3(0, 0, 0)).transform, Make("m2", new Vector3(0, 0, 8)).transform };
        TweenEngine byTransforms = Prepared(Make("by transforms", Vector3.zero), TweenEngine.StartMoveTween, "path", marks, "speed", 4f);
        CheckEqual(TweenEngine.PathLength(byTransforms.vector3Values) / 4f, byTransforms.duration, "speed over the path length of the control array");

        ExpectLog(LogType.Error, "needs 2 points at least, it has 1");
        GameObject single = Make("single", Vector3.zero);
        TweenEngine.StartMoveTween(single, TweenEngine.MakeArgumentTable("path", new Vector3[] { Vector3.one }));
        CheckEqual(0L, (long)Listed(single), "a one-point path starts no tween");

        GameObject from = Make("move from", Vector3.zero);
        TweenEngine.StartMoveFromTween(from, TweenEngine.MakeArgumentTable("path", new Vector3[] { new Vector3(1, 0, 0), new Vector3(2, 0, 0) }, "delay", 1000f));
        CheckEqual(new Vector3(1, 0, 0), from.transform.position, "the from-move puts the object at the first point");
        Vector3[] launched = (Vector3[])TweenEngine.runningTweens[0]["path"];
        CheckEqual(3L, (long)launched.Length, "and appends where it stood");
        CheckEqual(Vector3.zero, launched[2], "the appended point");
    }

    static int Listed(GameObject go)
    {
        int n = 0;
        foreach (Hashtable t in TweenEngine.runningTweens)
            n += (GameObject)t["target"] == go ? 1 : 0;
        return n;
    }

    void CheckScales()
    {
        object[] cases =
        {
            // start, launcher, arguments, end
            Vector3.one, (Launcher)TweenEngine.StartScaleTween, new object[] { "x", 2f }, new Vector3(2, 1, 1),
            new Vector3(1, 3, 0.5f), (Launcher)TweenEngine.StartScaleByTween, new object[] { "amount", new Vector3(2, 2, 2) }, new Vector3(2, 6, 1),
            new Vector3(1, 3, 0.5f), (Launcher)TweenEngine.StartScaleByTween, new object[] { "y", 0f }, new Vector3(1, 0, 0.5f),
            Vector3.one, (Launcher)TweenEngine.StartScaleAddTween, new object[] { "amount", new Vector3(1, 0, 0) }, new Vector3(2, 1, 1),
            new Vector3(1, 3, 0.5f), (Launcher)TweenEngine.StartScaleByTween, new object[0], new Vector3(1, 3, 0.5f),
            Vector3.one, (Launcher)TweenEngine.StartScaleTween, new object[] { "scale", new Vector3(1, 1, 4), "speed", 1f }, new Vector3(1, 1, 4),
        };
        for (int i = 0; i < cases.Length; i += 4)
        {
            GameObject go = new GameObject("scale " + i / 4);
            go.transform.localScale = (Vector3)cases[i];
            TweenEngine t = Prepared(go, (Launcher)cases[i + 1], (object[])cases[i + 2]);
            At(t, 0.5f);
            At(t, 1f);
            CheckEqual((Vector3)cases[i + 3], go.transform.localScale, "scale case " + i / 4);
            if (i / 4 == 5)
                CheckEqual(3f, t.duration, "speed 1 from (1, 1, 1) to (1, 1, 4): 3 s");
        }
    }

    void CheckRotations()
    {
        float[] shortest = { 350, 10, 370, 10, 350, -10, 0, 180, 180, 0, 600, 240 };
        for (int i = 0; i < shortest.Length; i += 3)
        {
            GameObject go = new GameObject("rotate to");
            go.transform.eulerAngles = new Vector3(0, shortest[i], 0);
            TweenEngine t = Prepared(go, TweenEngine.StartRotateTween, "rotation", new Vector3(0, shortest[i + 1], 0));
            CheckEqual(shortest[i + 2], t.vector3Values[1].y, 1e-3f, "rotate " + shortest[i] + " to " + shortest[i + 1]);
        }
        TweenEngine speed = Prepared(new GameObject("rotate speed"), TweenEngine.StartRotateTween, "rotation", new Vector3(0, 90, 0), "speed", 90f);
        CheckEqual(1f, speed.duration, "speed 90 over 90 degrees: 1 s");

        // add about the own axis against the world axis, on a tilted object.
        Quaternion tilt = Quaternion.Euler(90, 0, 0);
        foreach (int space in new int[] { 1, 0 })
        {
            GameObject go = new GameObject("rotate add");
            go.transform.rotation = tilt;
            TweenEngine add = Prepared(go, TweenEngine.StartRotateAddTween, "amount", new Vector3(0, 90, 0), "space", (Space)space, "easetype", "linear");
            At(add, 0.5f);
            At(add, 1f);
            Quaternion expected = space == 1 ? tilt * Quaternion.Euler(0, 90, 0) : Quaternion.Euler(0, 90, 0) * tilt;
            CheckEqual(0f, Quaternion.Angle(expected, go.transform.rotation), 0.05f, "add in space " + space);
        }
        GameObject turns = new GameObject("rotate by");
        TweenEngine quarter = Prepared(turns, TweenEngine.StartRotateByTween, "y", 0.25f, "space", Space.World, "easetype", "linear");
        At(quarter, 0.5f);
        At(quarter, 1f);
        CheckEqual(0f, Quaternion.Angle(Quaternion.Euler(0, 90, 0), turns.transform.rotation), 0.05f, "by 0.25 turns 90 degrees");
    }

    delegate Vector3 Reader(Transform t);

    // The from-variants put the object on the given pose at once and run
    // back to where it stood; a transform gives its pose, single axes
    // replace only theirs, isLocal works in the parent's space.
    void CheckFromVariants()
    {
        Reader world = delegate(Transform t) { return t.position; };
        Reader local = delegate(Transform t) { return t.localPosition; };
        Reader scale = delegate(Transform t) { return t.localScale; };
        Reader euler = delegate(Transform t) { return t.eulerAngles; };
        GameObject mark = Make("from mark", new Vector3(4, 5, 6));
        mark.transform.localScale = new Vector3(2, 2, 2);
        mark.transform.eulerAngles = new Vector3(0, 30, 0);
        object[] cases =
        {
            // launcher, arguments, reader, start, put at once
            (Launcher)TweenEngine.StartMoveFromTween, new object[] { "position", new Vector3(5, 0, 0) }, world, new Vector3(1, 2, 3), new Vector3(5, 0, 0),
            (Launcher)TweenEngine.StartMoveFromTween, new object[] { "x", 7f }, world, new Vector3(1, 2, 3), new Vector3(7, 2, 3),
            (Launcher)TweenEngine.StartMoveFromTween, new object[] { "position", mark.transform }, world, new Vector3(1, 2, 3), new Vector3(4, 5, 6),
            (Launcher)TweenEngine.StartMoveFromTween, new object[] { "position", new Vector3(2, 0, 0), "islocal", true }, local, new Vector3(1, 0, 0), new Vector3(2, 0, 0),
            (Launcher)TweenEngine.StartScaleFromTween, new object[] { "scale", new Vector3(3, 3, 3) }, scale, Vector3.one, new Vector3(3, 3, 3),
            (Launcher)TweenEngine.StartScaleFromTween, new object[] { "y", 0.5f }, scale, Vector3.one, new Vector3(1, 0.5f, 1),
            (Launcher)TweenEngine.StartScaleFromTween, new object[] { "scale", mark.transform }, scale, Vector3.one, new Vector3(2, 2, 2),
            (Launcher)TweenEngine.StartRotateFromTween, new object[] { "rotation", new Vector3(0, 0, 0) }, euler, new Vector3(0, 60, 0), Vector3.zero,
            (Launcher)TweenEngine.StartRotateFromTween, new object[] { "z", 45f }, euler, new Vector3(0, 60, 0), new Vector3(0, 60, 45),
            (Launcher)TweenEngine.StartRotateFromTween, new object[] { "rotation", mark.transform }, euler, new Vector3(0, 60, 0), new Vector3(0, 30, 0),
        };
        GameObject parent = Make("from parent", new Vector3(10, 0, 0));
        for (int i = 0; i < cases.Length; i += 5)
        {
            string name = "from case " + i / 5;
            GameObject go = new GameObject(name);
            go.transform.parent = parent.transform;
            Reader read = (Reader)cases[i + 2];
            Vector3 start = (Vector3)cases[i + 3];
            Launcher launch = (Launcher)cases[i];
            if (read == world || read == local)
                go.transform.localPosition = start - (read == world ? parent.transform.position : Vector3.zero);
            else if (read == scale)
                go.transform.localScale = start;
            else
                go.transform.eulerAngles = start;
            TweenEngine t = Prepared(go, launch, (object[])cases[i + 1]);
            CheckEqual((Vector3)cases[i + 4], read(go.transform), 1e-4f, name + ": put at once");
            At(t, 0f);
            CheckEqual((Vector3)cases[i + 4], read(go.transform), 1e-3f, name + ": starts there");
            At(t, 1f);
            CheckEqual(start, read(go.transform), 1e-3f, name + ": ends where it stood");
        }

        // The short forms launch at once with their duration.
        GameObject quick = Make("from quick", Vector3.zero);
        TweenEngine.StartMoveFromTween(quick, new Vector3(0, 1, 0), 0.5f);
        TweenEngine.StartScaleFromTween(quick, new Vector3(0, 0, 0), 0.5f);
        TweenEngine.StartRotateFromTween(quick, new Vector3(0, 45, 0), 0.5f);
        CheckEqual(new Vector3(0, 1, 0), quick.transform.position, "the short move-from puts the object");
        CheckEqual(Vector3.zero, quick.transform.localScale, "the short scale-from");
        CheckEqual(new Vector3(0, 45, 0), quick.transform.eulerAngles, 1e-3f, "the short rotate-from");
        CheckEqual(3L, (long)Listed(quick), "three launched");
        CheckEqual(0.5f, (float)TweenEngine.runningTweens[0]["duration"], "with their duration");
        TweenEngine.Stop(quick);
    }

    void CheckLooks()
    {
        GameObject eye = new GameObject("eye");
        TweenEngine look = Prepared(eye, TweenEngine.StartLookTween, "looktarget", new Vector3(10, 0, 0), "easetype", "linear");
        CheckEqual(90f, look.vector3Values[1].y, 1e-3f, "a target at (10, 0, 0): +90 about y");
        CheckEqual(0f, Quaternion.Angle(Quaternion.identity, eye.transform.rotation), "the trial look-at is undone");
        At(look, 1f);
        CheckEqual(0f, Quaternion.Angle(Quaternion.Euler(0, 90, 0), eye.transform.rotation), 0.05f, "faces the target at the end");

        TweenEngine axis = Prepared(new GameObject("axis x"), TweenEngine.StartLookTween, "looktarget", new Vector3(10, 0, 0), "axis", "x");
        CheckEqual(Vector3.zero, axis.vector3Values[1], 1e-4f, "axis x discards the y turn");

        GameObject wrap = new GameObject("wrap");
        wrap.transform.eulerAngles = new Vector3(0, 10, 0);
        float yaw = 200f * Mathf.Deg2Rad;
        TweenEngine around = Prepared(wrap, TweenEngine.StartLookTween, "looktarget", new Vector3(Mathf.Sin(yaw), 0, Mathf.Cos(yaw)));
        CheckEqual(-160f, around.vector3Values[1].y, 1e-2f, "start 10, trial 200: end -160");

        // isLocal on a child of a turned parent: the child ends facing the
        // target.
        GameObject parent = new GameObject("turned parent");
        parent.transform.eulerAngles = new Vector3(0, 90, 0);
        GameObject child = new GameObject("looking child");
        child.transform.parent = parent.transform;
        child.transform.localRotation = Quaternion.identity;
        TweenEngine local = Prepared(child, TweenEngine.StartLookTween, "looktarget", new Vector3(0, 0, -10), "islocal", true, "easetype", "linear");
        At(local, 1f);
        CheckEqual(new Vector3(0, 0, -1), child.transform.forward, 1e-4f, "isLocal: the child ends facing the target");
    }

    void CheckShakes()
    {
        GameObject go = new GameObject("shake");
        go.transform.position = new Vector3(1, 2, 3);
        Vector3 amount = new Vector3(2, 1, 0);
        TweenEngine shake = Prepared(go, TweenEngine.StartPositionShake, "amount", amount, "space", Space.World);
        bool within = true, moved = false;
        for (int i = 0; i < 1000; i++)
        {
            float p = i / 1000f;
            At(shake, p);
            Vector3 d = go.transform.position - new Vector3(1, 2, 3);
            float k = 1f - p;
            if (Mathf.Abs(d.x) > amount.x * k + 1e-5f || Mathf.Abs(d.y) > amount.y * k + 1e-5f || d.z != 0f)
                within = false;
            if (d.x != 0f)
                moved = true;
        }
        Check(within, "every offset within the amount times (1 - progress)");
        Check(moved, "and it moves");
        At(shake, 1f);
        CheckEqual(new Vector3(1, 2, 3), go.transform.position, "progress 1 puts it back on its start");

        GameObject still = new GameObject("still");
        TweenEngine none = Prepared(still, TweenEngine.StartRotationShake, "amount", Vector3.zero);
        At(none, 0.2f);
        CheckEqual(Vector3.zero, still.transform.eulerAngles, 1e-6f, "amount 0 never moves");

        // With a look target the offset runs along the start orientation's
        // axes and the rotation is left as found.
        GameObject looking = new GameObject("shake looking");
        looking.transform.eulerAngles = new Vector3(0, 90, 0);
        TweenEngine withLook = Prepared(looking, TweenEngine.StartPositionShake, "x", 1f, "looktarget", new Vector3(0, 0, 10));
        looking.transform.eulerAngles = new Vector3(0, 30, 0);
        At(withLook, 0f);
        CheckEqual(0f, Quaternion.Angle(Quaternion.Euler(0, 30, 0), looking.transform.rotation), 1e-3f, "the rotation is left as found");
        CheckEqual(0f, looking.transform.position.x, 1e-5f, "the own x of the start orientation is the world z");

        GameObject scaled = new GameObject("shake scale");
        TweenEngine scaleShake = Prepared(scaled, TweenEngine.StartScaleShake, "y", 0.5f);
        At(scaleShake, 0.5f);
        Vector3 s = scaled.transform.localScale;
        Check(s.x == 1f && s.z == 1f && Mathf.Abs(s.y - 1f) <= 0.25f, "a scale shake jitters y within its range");
    }

    void CheckPunches()
    {
        CheckEqual(0.5946f, TweenEngine.PunchCurve(1f, 0.075f), 1e-4f, "PunchCurve at 0.075");
        CheckEqual(0f, TweenEngine.PunchCurve(1f, 0.15f), 1e-4f, "PunchCurve at 0.15");
        CheckEqual(-0.2102f, TweenEngine.PunchCurve(1f, 0.225f), 1e-4f, "PunchCurve at 0.225");
        CheckEqual(0f, TweenEngine.PunchCurve(3f, 0f), "PunchCurve at 0 is exactly 0");
        CheckEqual(0f, TweenEngine.PunchCurve(3f, 1f), "PunchCurve at 1 is exactly 0");

        GameObject up = new GameObject("punch up");
        GameObject down = new GameObject("punch down");
        TweenEngine p2 = Prepared(up, TweenEngine.StartPositionPunch, "amount", new Vector3(0, 2, 0), "space", Space.World);
        TweenEngine m2 = Prepared(down, TweenEngine.StartPositionPunch, "amount", new Vector3(0, -2, 0), "space", Space.World);
        At(p2, 0.075f);
        At(m2, 0.075f);
        CheckEqual(1.189f, up.transform.position.y, 1e-3f, "a punch of 2 at 0.075");
        CheckEqual(-up.transform.position.y, down.transform.position.y, "-2 mirrors 2");
        At(p2, 1f);
        CheckEqual(0f, up.transform.position.y, 1e-6f, "the punch ends where it began");

        GameObject scaled = new GameObject("punch scale");
        scaled.transform.localScale = new Vector3(1, 2, 3);
        TweenEngine sp = Prepared(scaled, TweenEngine.StartScalePunch, "amount", Vector3.one);
        At(sp, 0.3f);
        At(sp, 1f);
        CheckEqual(new Vector3(1, 2, 3), scaled.transform.localScale, "a scale punch ends exactly on its start scale");
    }
}
