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
            new object[] { "NaN move by", "move by", TweenEngine.MakeArgumentTable("amount", new Vector3(float.NaN, 0, 0), "duration", 0.2f), new Vector3(0, 1, 0), "not all finite" },
            new object[] { "infinite move by", "move by", TweenEngine.MakeArgumentTable("amount", new Vector3(0, float.PositiveInfinity, 0), "duration", 0.2f), new Vector3(0, 1, 0), "not all finite" },
            new object[] { "NaN shake", "shake", TweenEngine.MakeArgumentTable("amount", new Vector3(1, float.NaN, 1), "duration", 0.2f), new Vector3(0, 1, 0), "not all finite" },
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
}
