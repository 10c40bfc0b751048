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
    }
}
