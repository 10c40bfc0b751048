using System.Collections;
using VexelEngine;

// The driver across its own destruction and deactivation and across a
// level load. The check outlives the load; the reloaded level's copy of it
// leaves at once.
public class KitAnimLevelCheck : SceneCheck
{
    static KitAnimLevelCheck s_Kept;
    int completions;

    void OnDone(LumoAnimation a) { ++completions; }

    void Awake()
    {
        if (s_Kept != null)
        {
            DestroyImmediate(gameObject);
            return;
        }
        s_Kept = this;
        DontDestroyOnLoad(gameObject);
    }

    protected override IEnumerator Run()
    {
        GameObject go = new GameObject("mover");
        DontDestroyOnLoad(go);
        PositionAnim a = PositionAnim.Do(go, VALUE_MODE.By, new Vector3(1, 0, 0), EaseCurves.Linear, 0.5f, 0f, null, OnDone);
        yield return Frames(3);
        Destroy(AnimationDriver.Instance.gameObject);
        yield return null;
        Check(!AnimationDriver.HasInstance(), "the driver is gone");
        float held = a.TimeElapsed;
        yield return Frames(3);
        CheckEqual(held, a.TimeElapsed, "nothing steps without a driver");
        PositionAnim b = PositionAnim.Do(go, VALUE_MODE.By, new Vector3(0, 1, 0), EaseCurves.Linear, 0.3f, 0f, null, OnDone);
        Check(AnimationDriver.HasInstance(), "the next Play makes a driver");
        CheckEqual(held, a.TimeElapsed, "its first pass counts none of the time nothing stepped");
        yield return Frames(2);
        Check(b.TimeElapsed > 0f, "and the next Play steps");
        Check(a.TimeElapsed > held, "the older animation goes on too");
        while (a.Running || b.Running)
            yield return null;
        CheckEqual(2L, (long)completions, "both completed");
        CheckEqual(1f, go.transform.localPosition.x, 1e-6f, "the first move done");

        // Deactivated, the driver holds; active again it goes on.
        PositionAnim c = PositionAnim.Do(go, VALUE_MODE.By, Vector3.one, EaseCurves.Linear, 1f, 0f, null, null);
        yield return null;
        AnimationDriver.Instance.gameObject.active = false;
        yield return null;
        float paused = c.TimeElapsed;
        yield return Frames(3);
        CheckEqual(paused, c.TimeElapsed, "an inactive driver steps nothing");
        AnimationDriver.Instance.gameObject.active = true;
        yield return Frames(2);
        Check(c.TimeElapsed > paused, "active again, it steps");
        c.Stop();

        // A level load drops what runs, silently, into the pools.
        GameObject doomed = new GameObject("doomed");
        completions = 0;
        PositionAnim.Do(doomed, VALUE_MODE.By, Vector3.one, EaseCurves.Linear, 5f, 0f, null, OnDone);
        PositionAnim.Do(go, VALUE_MODE.By, Vector3.one, EaseCurves.Linear, 5f, 0f, null, OnDone);
        CheckEqual(2L, (long)AnimationDriver.RunningCount, "two run");
        int pooled = AnimationDriver.PooledCount(ANIM_TYPE.Position);
        Application.LoadLevel(0);
        yield return Frames(3);
        CheckEqual(0L, (long)AnimationDriver.RunningCount, "a level load drops them");
        CheckEqual(0L, (long)completions, "without callbacks");
        CheckEqual((long)pooled + 2, (long)AnimationDriver.PooledCount(ANIM_TYPE.Position), "into the pool");
        Check(AnimationDriver.HasInstance(), "the driver outlives the load");
        PositionAnim d = PositionAnim.Do(go, VALUE_MODE.By, Vector3.one, EaseCurves.Linear, 0.1f, 0f, null, OnDone);
        while (d.Running)
            yield return null;
        CheckEqual(1L, (long)completions, "and steps after it");

        yield return StartCoroutine(KeptTransition());
        yield return StartCoroutine(RestartFinished());
    }

    // A transition on a kept object across a load: the driver took its
    // animation back, and whoever gets it next is not the transition's.
    IEnumerator KeptTransition()
    {
        GameObject keeper = new GameObject("keeper");
        DontDestroyOnLoad(keeper);
        LumoTransition kept = new LumoTransition("kept");
        TransitionElementSettings move = kept.AddElement(ANIM_TYPE.Position);
        move.vector1 = new Vector3(0, 3, 0);
        move.duration = 5f;
        kept.MainSubject = keeper;
        int reports = 0;
        kept.AddCompletionHandler(t => ++reports);
        kept.Start();
        CheckEqual(1L, (long)kept.RunningCount, "the kept transition runs its move");
        CheckEqual(1L, (long)AnimationDriver.RunningCount, "alone");
        Application.LoadLevel(0);
        yield return Frames(3);
        CheckEqual(0L, (long)AnimationDriver.RunningCount, "the load drops it");

        GameObject other = new GameObject("other");
        int otherDone = 0;
        PositionAnim theirs = PositionAnim.Do(other, VALUE_MODE.By, new Vector3(1, 0, 0), EaseCurves.Linear, 0.3f, 0f, null, a => ++otherDone);
        CheckEqual(0L, (long)kept.RunningCount, "the transition holds nothing the driver took back");
        kept.StopSafe();
        kept.End();
        kept.Pause();
        Check(theirs.Running && !theirs.Paused, "its stop, end and pause leave another object's animation running");
        Check(other.transform.position.x < 0.5f, "not snapped to its end");
        CheckEqual(0L, (long)reports, "and it reports nothing");
        while (theirs.Running)
            yield return null;
        CheckEqual(1L, (long)otherDone, "the other animation completes with its callback");
        CheckEqual(1f, other.transform.position.x, 1e-5f, "where it was going");

        // Started again, the transition runs a move of its own.
        kept.Start();
        CheckEqual(1L, (long)kept.RunningCount, "started again it runs");
        kept.End();
        CheckEqual(3f, keeper.transform.localPosition.y, 1e-5f, "and ends at its destination");
        CheckEqual(1L, (long)reports, "reporting once");
    }

    // Restarting an animation that finished (and went back to the pool) is
    // a caller error: refused, not listed as running while pooled.
    IEnumerator RestartFinished()
    {
        GameObject go = new GameObject("restarted");
        PositionAnim done = PositionAnim.Do(go, VALUE_MODE.By, new Vector3(1, 0, 0), EaseCurves.Linear, 0.05f, 0f, null, null);
        while (done.Running)
            yield return null;
        yield return null;
        int pooled = AnimationDriver.PooledCount(ANIM_TYPE.Position);
        int running = AnimationDriver.RunningCount;
        ExpectLog(LogType.Error, "that has finished was played again");
        done.Restart();
        Check(!done.Running, "a finished animation restarted does not run");
        CheckEqual((long)running, (long)AnimationDriver.RunningCount, "nothing more is listed as running");
        CheckEqual((long)pooled, (long)AnimationDriver.PooledCount(ANIM_TYPE.Position), "the pool holds what it held");
        PositionAnim next = PositionAnim.Do(go, VALUE_MODE.By, new Vector3(1, 0, 0), EaseCurves.Linear, 0.05f, 0f, null, null);
        Check(next.Running, "the next animation from the pool runs");
        CheckEqual((long)pooled - 1, (long)AnimationDriver.PooledCount(ANIM_TYPE.Position), "taken once from the pool");
        while (next.Running)
            yield return null;
    }
}
