using System.Collections;
using VexelEngine;

// The transform kinds running in the player: each non-looping tween ends
// exactly on its pose; conflicts between tweens of one object; a rigidbody
// handed its pose by the physics step.
public class TweenRunsCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        yield return Frames(1);
        GameObject walker = new GameObject("walker");
        GameObject grower = new GameObject("grower");
        GameObject turner = new GameObject("turner");
        turner.transform.eulerAngles = new Vector3(0, 350, 0);
        GameObject shaker = new GameObject("shaker");
        shaker.transform.position = new Vector3(0, 3, 0);
        shaker.transform.eulerAngles = new Vector3(10, 20, 30);
        GameObject puncher = new GameObject("puncher");
        GameObject spinner = new GameObject("spinner");
        GameObject mover = new GameObject("mover");

        TweenEngine.StartMoveTween(walker, TweenEngine.MakeArgumentTable(
            "path", new Vector3[] { new Vector3(0, 0, 0), new Vector3(10, 0, 0), new Vector3(10, 0, 10) }, "duration", 0.5f,
            "easetype", "QuadInOut", "facetraveldirection", true, "looktime", 0.1f));
        TweenEngine.StartScaleTween(grower, new Vector3(2, 3, 4), 0.5f);
        TweenEngine.StartRotateTween(turner, TweenEngine.MakeArgumentTable("y", 10, "duration", 0.5f, "easetype", "linear"));
        TweenEngine.StartRotationShake(shaker, TweenEngine.MakeArgumentTable("amount", new Vector3(5, 5, 5), "duration", 0.4f));
        TweenEngine.StartPositionShake(shaker, TweenEngine.MakeArgumentTable("amount", new Vector3(1, 1, 1), "duration", 0.4f));
        TweenEngine.StartScalePunch(puncher, new Vector3(1, 1, 1), 0.4f);
        TweenEngine.StartRotateByTween(spinner, TweenEngine.MakeArgumentTable("y", 1f, "duration", 0.4f, "space", "world", "easetype", "linear"));
        // A punch while another tween moves the object: only the move remains.
        TweenEngine.StartMoveByTween(mover, TweenEngine.MakeArgumentTable("amount", new Vector3(5, 0, 0), "duration", 0.4f, "easetype", "linear"));
        TweenEngine.StartPositionPunch(mover, TweenEngine.MakeArgumentTable("amount", new Vector3(0, 3, 0), "duration", 0.3f));

        // The turn from 350 to 10 goes through 360, never through 180.
        float maxAway = 0f;
        for (int i = 0; i < 20; i++)
        {
            yield return null;
            float away = Quaternion.Angle(Quaternion.Euler(0, 0, 0), turner.transform.rotation);
            maxAway = Mathf.Max(maxAway, away);
        }
        Check(maxAway <= 10.01f, "350 to 10 the short way, within 10 degrees of 0");
        Check(walker.transform.position != Vector3.zero, "the walker is on its way");
        yield return Frames(25);

        CheckEqual(new Vector3(10, 0, 10), walker.transform.position, 1e-5f, "the path move ends on its last point");
        CheckEqual(new Vector3(2, 3, 4), grower.transform.localScale, "the scale ends exactly");
        CheckEqual(0f, Quaternion.Angle(Quaternion.Euler(0, 10, 0), turner.transform.rotation), 0.01f, "the turn ends on y 10");
        CheckEqual(new Vector3(0, 3, 0), shaker.transform.position, 1e-5f, "the position shake ends on its start");
        CheckEqual(0f, Quaternion.Angle(Quaternion.Euler(10, 20, 30), shaker.transform.rotation), 0.01f, "the rotation shake ends on its start");
        CheckEqual(Vector3.one, puncher.transform.localScale, "the scale punch ends on its start");
        CheckEqual(0f, Quaternion.Angle(Quaternion.identity, spinner.transform.rotation), 0.05f, "a whole turn ends where it began");
        CheckEqual(new Vector3(5, 0, 0), mover.transform.position, 1e-4f, "only the other move remains after a punch");
        CheckEqual(0L, (long)TweenEngine.Count(), "all ended");

        // by adds exactly its amount while another script moves the object.
        GameObject pushed = new GameObject("pushed");
        TweenEngine.StartMoveByTween(pushed, TweenEngine.MakeArgumentTable("amount", new Vector3(0, 4, 0), "duration", 0.2f, "easetype", "linear"));
        float pushedX = 0f;
        for (int i = 0; i < 20; i++)
        {
            pushed.transform.position += new Vector3(0.25f, 0.1f, 0);
            pushedX += 0.25f;
            yield return null;
        }
        CheckEqual(new Vector3(pushedX, 4f + 20 * 0.1f, 0), pushed.transform.position, 1e-4f, "by adds exactly its amount");

        // Conflicts: an identical launch disposes itself; any other argument
        // replaces the running one; an earlier value tween ends the check.
        GameObject twin = new GameObject("twin");
        TweenEngine.StartMoveTween(twin, new Vector3(5, 0, 0), 1f);
        yield return Frames(2);
        TweenEngine first = (TweenEngine)twin.GetComponent(typeof(TweenEngine));
        TweenEngine.StartMoveTween(twin, new Vector3(5, 0, 0), 1f);
        yield return Frames(2);
        CheckEqual(1L, (long)TweenEngine.Count(twin), "an identical launch disposes itself");
        Check((TweenEngine)twin.GetComponent(typeof(TweenEngine)) == first, "the first runs on");
        TweenEngine.StartMoveTween(twin, new Vector3(0, 5, 0), 1f);
        yield return Frames(2);
        CheckEqual(1L, (long)TweenEngine.Count(twin), "a different move replaces the running one");
        Check((TweenEngine)twin.GetComponent(typeof(TweenEngine)) != first, "the first is gone");
        TweenEngine.StartScaleTween(twin, Vector3.one * 2f, 1f);
        yield return Frames(2);
        CheckEqual(2L, (long)TweenEngine.Count(twin), "different kinds never conflict");
        TweenEngine.Stop(twin);

        GameObject guarded = new GameObject("guarded");
        TweenProbe probe = (TweenProbe)guarded.AddComponent(typeof(TweenProbe));
        TweenEngine.StartValueTween(guarded, TweenEngine.MakeArgumentTable("from", 0f, "to", 1f, "duration", 5f, "onupdate", "OnValue"));
        TweenEngine.StartMoveTween(guarded, new Vector3(5, 0, 0), 1f);
        yield return Frames(2);
        TweenEngine.StartMoveTween(guarded, new Vector3(0, 5, 0), 1f);
        yield return Frames(2);
        CheckEqual(3L, (long)TweenEngine.Count(guarded), "an earlier value tween ends the conflict check");
        Check(probe.values.Count > 0, "the value tween runs");
        TweenEngine.Stop(guarded);

        // A rigidbody object: the tween steps in the fixed step, the body is
        // kinematic while it runs and the physics step carries it.
        GameObject body = new GameObject("body");
        Rigidbody rb = (Rigidbody)body.AddComponent(typeof(Rigidbody));
        TweenEngine.StartMoveTween(body, TweenEngine.MakeArgumentTable("position", new Vector3(0, 0, 6), "duration", 0.3f, "easetype", "linear"));
        yield return Frames(3);
        TweenEngine bodyTween = (TweenEngine)body.GetComponent(typeof(TweenEngine));
        Check(bodyTween.physicsDriven, "a rigidbody makes the tween physics-driven");
        Check(rb.isKinematic, "the body is kinematic while the tween runs");
        Check(body.transform.position.z > 0f, "the physics step carries the body");
        Vector3 before = body.transform.position;
        bodyTween.applyStep();
        CheckEqual(before, body.transform.position, "a step leaves the transform where it was");
        Check(bodyTween.stepEnd.z > before.z || bodyTween.progress >= 1f, "and hands the new position on");
        yield return Frames(25);
        Check(!rb.isKinematic, "the body is switched back at the end");
        // A body that was kinematic stays so, and arrives exactly.
        GameObject carried = new GameObject("carried");
        Rigidbody kinematic = (Rigidbody)carried.AddComponent(typeof(Rigidbody));
        kinematic.isKinematic = true;
        TweenEngine.StartMoveTween(carried, TweenEngine.MakeArgumentTable("position", new Vector3(0, 0, 6), "duration", 0.3f));
        yield return Frames(30);
        CheckEqual(new Vector3(0, 0, 6), carried.transform.position, 1e-4f, "the body arrives");
        Check(kinematic.isKinematic, "a body that was kinematic stays kinematic");

        GameObject spun = new GameObject("spun body");
        spun.AddComponent(typeof(Rigidbody));
        TweenEngine.StartRotationPunch(spun, TweenEngine.MakeArgumentTable("amount", new Vector3(0, 30, 0), "duration", 1f, "delay", 1000f));
        TweenEngine spunTween = (TweenEngine)spun.GetComponent(typeof(TweenEngine));
        spunTween.PrepareTargets();
        spunTween.progress = 0.075f;
        spunTween.applyStep();
        CheckEqual(0f, Quaternion.Angle(Quaternion.identity, spun.transform.rotation), "a rotation punch step leaves the transform's rotation");
        Check(Mathf.Abs(spunTween.stepEnd.y - 17.84f) < 0.1f, "and hands the turn to the body");
        TweenEngine.Stop(spun);

        GameObject shaken = new GameObject("shaken body");
        shaken.AddComponent(typeof(Rigidbody));
        TweenEngine.StartRotationShake(shaken, TweenEngine.MakeArgumentTable("amount", new Vector3(0, 30, 0), "duration", 1f, "delay", 1000f));
        TweenEngine shakeTween = (TweenEngine)shaken.GetComponent(typeof(TweenEngine));
        shakeTween.PrepareTargets();
        shakeTween.progress = 0.2f;
        shakeTween.applyStep();
        CheckEqual(0f, Quaternion.Angle(Quaternion.identity, shaken.transform.rotation), "a rotation shake step leaves the transform's rotation");
        Check(Mathf.Abs(Mathf.DeltaAngle(0f, shakeTween.stepEnd.y)) <= 24.001f, "and hands a turn within the shrunk amount to the body");
        TweenEngine.Stop(shaken);

        // A look tween does not follow its target once it has begun.
        GameObject watcher = new GameObject("watcher");
        GameObject watched = new GameObject("watched");
        watched.transform.position = new Vector3(10, 0, 0);
        TweenEngine.StartLookTween(watcher, TweenEngine.MakeArgumentTable("looktarget", watched.transform, "duration", 0.2f, "easetype", "linear"));
        yield return Frames(3);
        watched.transform.position = new Vector3(-10, 0, 0);
        yield return Frames(20);
        CheckEqual(0f, Quaternion.Angle(Quaternion.Euler(0, 90, 0), watcher.transform.rotation), 0.05f, "the look ends where the target was when it began");

        // Values that would carry an object to infinity or NaN are refused
        // where they enter: each case one error, the object where it ends.
        object[][] hostile = {
            new object[] { "negative duration", "move to", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "duration", -0.5f), new Vector3(5, 0, 0), "is negative" },
            new object[] { "negative speed", "move to", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "speed", -2f), new Vector3(5, 0, 0), "is negative" },
            new object[] { "negative by duration", "move by", TweenEngine.MakeArgumentTable("amount", new Vector3(0, 2, 0), "duration", -1f, "easetype", "linear"), new Vector3(0, 3, 0), "is negative" },
            new object[] { "NaN move by", "move by", TweenEngine.MakeArgumentTable("amount", new Vector3(float.NaN, 0, 0), "duration", 0.2f), new Vector3(0, 1, 0), "must be a finite Vector3" },
            new object[] { "infinite move by", "move by", TweenEngine.MakeArgumentTable("amount", new Vector3(0, float.PositiveInfinity, 0), "duration", 0.2f), new Vector3(0, 1, 0), "must be a finite Vector3" },
            new object[] { "NaN shake", "shake", TweenEngine.MakeArgumentTable("amount", new Vector3(1, float.NaN, 1), "duration", 0.2f), new Vector3(0, 1, 0), "must be a finite Vector3" },
        };
        GameObject[] hostileObjects = new GameObject[hostile.Length];
        for (int i = 0; i < hostile.Length; i++)
        {
            hostileObjects[i] = new GameObject((string)hostile[i][0]);
            hostileObjects[i].transform.position = new Vector3(0, 1, 0);
            Hashtable args = (Hashtable)hostile[i][2];
            ExpectLog(LogType.Error, (string)hostile[i][4]);
            if ((string)hostile[i][1] == "move to")
                TweenEngine.StartMoveTween(hostileObjects[i], args);
            else if ((string)hostile[i][1] == "move by")
                TweenEngine.StartMoveByTween(hostileObjects[i], args);
            else
                TweenEngine.StartPositionShake(hostileObjects[i], args);
        }
        yield return Frames(5);
        for (int i = 0; i < hostile.Length; i++)
        {
            CheckEqual((Vector3)hostile[i][3], hostileObjects[i].transform.position, 1e-5f, (string)hostile[i][0] + ": the object ends on its place");
            CheckEqual(0L, (long)TweenEngine.Count(hostileObjects[i]), (string)hostile[i][0] + ": the tween has ended");
        }

        // Timings that would never end, loop kinds outside the list and
        // options of the wrong type: each is bounded or replaced with one
        // log naming it, and every tween ends. Columns: case, arguments,
        // log type, log text, the duration and delay it runs with (after
        // the speed rule), its loop kind.
        float day = TweenEngine.LongestSeconds;
        object[][] endless = {
            new object[] { "speed 0", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "speed", 0f), LogType.Warning, "duration (its own or from its speed) is NaN or longer than a day", day, 0f, TweenLoopKind.None },
            new object[] { "speed 1e-45", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "speed", 1e-45f), LogType.Warning, "duration (its own or from its speed) is NaN or longer than a day", day, 0f, TweenLoopKind.None },
            new object[] { "infinite duration", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "duration", float.PositiveInfinity), LogType.Warning, "duration (its own or from its speed) is NaN or longer than a day", day, 0f, TweenLoopKind.None },
            new object[] { "3e38 duration", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "duration", 3e38f), LogType.Warning, "duration (its own or from its speed) is NaN or longer than a day", day, 0f, TweenLoopKind.None },
            new object[] { "NaN duration", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "duration", float.NaN), LogType.Warning, "NaN; 0 is used", 0f, 0f, TweenLoopKind.None },
            new object[] { "infinite delay", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "duration", 0.1f, "delay", float.PositiveInfinity), LogType.Warning, "delay is NaN or longer than a day", 0.1f, day, TweenLoopKind.None },
            new object[] { "3e38 delay", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "duration", 0.1f, "delay", 3e38f), LogType.Warning, "delay is NaN or longer than a day", 0.1f, day, TweenLoopKind.None },
            new object[] { "loop kind 999", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "duration", 0.1f, "loopkind", 999), LogType.Warning, "loop kind is not a known name", 0.1f, 0f, TweenLoopKind.None },
            new object[] { "loop kind -1", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "duration", 0.1f, "loopkind", -1), LogType.Warning, "loop kind is not a known name", 0.1f, 0f, TweenLoopKind.None },
            new object[] { "loop kind as enum 7", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "duration", 0.1f, "loopkind", (TweenLoopKind)7), LogType.Warning, "loop kind is not a known name", 0.1f, 0f, TweenLoopKind.None },
            new object[] { "loop kind 2", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "duration", 0.1f, "loopkind", 2), null, null, 0.1f, 0f, TweenLoopKind.PingPong },
        };
        // Options of the wrong type are refused where the table enters: one
        // error naming the option, and no tween starts.
        object[][] misfits = {
            new object[] { "duration as text", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "duration", "2"), "\"duration\" = \"2\" must be a number" },
            new object[] { "duration null", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "duration", null), "\"duration\" = null must be a number" },
            new object[] { "delay as text", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "duration", 0.1f, "delay", "2"), "\"delay\" = \"2\" must be a number" },
            new object[] { "speed as text", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "duration", 0.1f, "speed", "fast"), "\"speed\" = \"fast\" must be a number" },
            new object[] { "islocal as number", TweenEngine.MakeArgumentTable("position", new Vector3(5, 0, 0), "duration", 0.1f, "islocal", 1), "\"islocal\" = 1 (Single) must be true or false" },
            new object[] { "x as text", TweenEngine.MakeArgumentTable("x", "5"), "\"x\" = \"5\" must be a number" },
            new object[] { "x null", TweenEngine.MakeArgumentTable("x", null), "\"x\" = null must be a number" },
            new object[] { "empty path", TweenEngine.MakeArgumentTable("path", new Vector3[0]), "\"path\" = " },
            new object[] { "path of one point", TweenEngine.MakeArgumentTable("path", new Vector3[] { Vector3.one }), "needs 2 points at least, it has 1" },
            new object[] { "path null", TweenEngine.MakeArgumentTable("path", null), "\"path\" = null must be an array" },
            new object[] { "path as text", TweenEngine.MakeArgumentTable("path", "road"), "\"path\" = \"road\" must be an array" },
        };
        for (int i = 0; i < misfits.Length; i++)
        {
            GameObject go = new GameObject((string)misfits[i][0]);
            ExpectLog(LogType.Error, (string)misfits[i][2]);
            TweenEngine.StartMoveTween(go, (Hashtable)misfits[i][1]);
            CheckEqual(0L, (long)TweenEngine.Count(go), (string)misfits[i][0] + ": no tween starts");
            Destroy(go);
        }
        TweenEngine[] endlessTweens = new TweenEngine[endless.Length];
        for (int i = 0; i < endless.Length; i++)
        {
            GameObject go = new GameObject((string)endless[i][0]);
            if (endless[i][2] != null)
                ExpectLog((LogType)endless[i][2], (string)endless[i][3]);
            TweenEngine.StartMoveTween(go, (Hashtable)endless[i][1]);
            endlessTweens[i] = (TweenEngine)go.GetComponent(typeof(TweenEngine));
        }
        yield return Frames(2);
        for (int i = 0; i < endless.Length; i++)
        {
            string name = (string)endless[i][0];
            if (!Check(endlessTweens[i] != null, name + ": the tween was launched"))
                continue;
            CheckEqual((float)endless[i][4], endlessTweens[i].duration, name + ": the duration it runs");
            CheckEqual((float)endless[i][5], endlessTweens[i].delay, name + ": the delay it waits");
            CheckEqual((long)(TweenLoopKind)endless[i][6], (long)endlessTweens[i].loopKind, name + ": the loop kind");
        }
        // Passes of 0.1 s (and the NaN one) end; a pass of a day, or one
        // after a day's delay, is still under way; the ping-pong loops.
        yield return Frames(20);
        for (int i = 0; i < endless.Length; i++)
        {
            string name = (string)endless[i][0];
            GameObject go = GameObject.Find(name);
            // 22 frames are 0.37 s: a pass of a second (the default) runs on.
            bool long_ = (float)endless[i][4] > 0.37f || (float)endless[i][5] > 0.37f;
            bool loops = (TweenLoopKind)endless[i][6] != TweenLoopKind.None;
            CheckEqual(long_ || loops ? 1L : 0L, (long)TweenEngine.Count(go), name + ": the tween ends when its pass does");
            TweenEngine.Stop(go);
        }

        // Huge but finite ends: a pose there overflows at a later ordinary
        // call (a turned parent, a second move), so each tween is refused
        // with one error and its object stays where it was.
        object[][] huge = {
            new object[] { "linear -5e7 to 3e38", "move", new Vector3(-5e7f, 0, 0), new Vector3(3e38f, 0, 0), "linear" },
            new object[] { "elastic move to 3e38", "move", Vector3.zero, new Vector3(3e38f, 0, 0), "ElasticOut" },
            new object[] { "elastic scale to 3e38", "scale", Vector3.one, new Vector3(3e38f, 3e38f, 3e38f), "ElasticOut" },
            new object[] { "back move by -3e38", "move by", Vector3.zero, new Vector3(0, -3e38f, 0), "BackOut" },
        };
        GameObject[] hugeObjects = new GameObject[huge.Length];
        for (int i = 0; i < huge.Length; i++)
        {
            ExpectLog(LogType.Error, "(beyond 1E+08)");
            GameObject go = hugeObjects[i] = new GameObject((string)huge[i][0]);
            string how = (string)huge[i][1];
            if (how == "scale")
            {
                go.transform.localScale = (Vector3)huge[i][2];
                TweenEngine.StartScaleTween(go, TweenEngine.MakeArgumentTable("scale", huge[i][3], "duration", 0.3f, "easetype", huge[i][4]));
            }
            else if (how == "move by")
                TweenEngine.StartMoveByTween(go, TweenEngine.MakeArgumentTable("amount", huge[i][3], "duration", 0.3f, "easetype", huge[i][4]));
            else
            {
                go.transform.position = (Vector3)huge[i][2];
                TweenEngine.StartMoveTween(go, TweenEngine.MakeArgumentTable("position", huge[i][3], "duration", 0.3f, "easetype", huge[i][4]));
            }
        }
        GameObject hugeValued = new GameObject("huge value");
        TweenProbe hugeProbe = (TweenProbe)hugeValued.AddComponent(typeof(TweenProbe));
        TweenEngine.StartValueTween(hugeValued, TweenEngine.MakeArgumentTable("from", -3e38f, "to", 3e38f, "duration", 0.3f, "onupdate", "OnValue"));
        int[] unsoundPoses = new int[huge.Length];
        for (int f = 0; f < 25; f++)
        {
            yield return null;
            for (int i = 0; i < huge.Length; i++)
            {
                Vector3 p = hugeObjects[i].transform.position, s = hugeObjects[i].transform.localScale;
                if (!Finite(p.x) || !Finite(p.y) || !Finite(p.z) || !Finite(s.x) || !Finite(s.y) || !Finite(s.z))
                    unsoundPoses[i]++;
            }
        }
        for (int i = 0; i < huge.Length; i++)
        {
            string name = (string)huge[i][0];
            CheckEqual(0L, (long)unsoundPoses[i], name + ": no pose on the way is infinite or NaN");
            Vector3 pose = (string)huge[i][1] == "scale" ? hugeObjects[i].transform.localScale : hugeObjects[i].transform.position;
            Vector3 start = (Vector3)huge[i][2];
            Check(pose.x == start.x && pose.y == start.y && pose.z == start.z,
                  name + ": it stays where it was, " + pose.x + " " + pose.y + " " + pose.z);
        }
        int unsoundValues = 0;
        foreach (object v in hugeProbe.values)
            if (!Finite((float)v))
                unsoundValues++;
        Check(hugeProbe.values.Count > 10, "the huge value tween reports its values");
        CheckEqual(0L, (long)unsoundValues, "no value of -3e38 to 3e38 is infinite or NaN");
        CheckEqual(3e38f, hugeProbe.FloatAt(hugeProbe.values.Count - 1), "the value lands on its end");

        // A tween started on a destroyed object (or with no table): one
        // error, nothing thrown into the caller.
        GameObject gone = new GameObject("gone");
        Destroy(gone);
        yield return null;
        ExpectLog(LogType.Error, "on an object that was destroyed, or on no object");
        ExpectLog(LogType.Error, "on an object that was destroyed, or on no object");
        ExpectLog(LogType.Error, "without an argument table; nothing runs. Object: table-less");
        TweenEngine.StartMoveTween(gone, new Vector3(1, 0, 0), 1f);
        TweenEngine.StartValueTween(null, TweenEngine.MakeArgumentTable("from", 0f, "to", 1f, "onupdate", "OnValue"));
        TweenEngine.StartScaleTween(new GameObject("table-less"), null);

        // Callback receivers destroyed while their tween runs: each callback
        // is dropped with one warning, and the tween runs to its end.
        GameObject valued = new GameObject("valued");
        TweenProbe updates = TweenProbe.Make("update receiver");
        TweenProbe completions = TweenProbe.Make("complete receiver");
        TweenEngine.StartValueTween(valued, TweenEngine.MakeArgumentTable("from", 0f, "to", 1f, "duration", 0.3f, "onupdate", "OnValue",
            "onupdatetarget", updates.gameObject, "oncomplete", "OnCompleted", "oncompletetarget", completions.gameObject));
        yield return Frames(3);
        Check(updates.values.Count > 0, "the update receiver hears the tween while it lives");
        ExpectLog(LogType.Warning, "receiver was destroyed; the callback is dropped and the tween runs on: onupdate");
        ExpectLog(LogType.Warning, "receiver was destroyed; the callback is dropped and the tween runs on: oncomplete");
        Destroy(updates.gameObject);
        Destroy(completions.gameObject);
        yield return Frames(30);
        CheckEqual(0L, (long)TweenEngine.Count(valued), "the tween with dead receivers ran to its end");
        CheckEqual(0L, (long)TweenEngine.Count(), "and no tween is left");
    }

    static bool Near(float actual, float expected, float relative)
    {
        return actual == expected || System.Math.Abs((double)actual - expected) <= relative * System.Math.Abs((double)expected);
    }

    static bool Finite(float v)
    {
        return !float.IsNaN(v) && !float.IsInfinity(v);
    }
}
