using System.Collections;
using VexelEngine;

// Pausing, resuming, stopping and counting tweens, and the callbacks.
public class TweenControlCheck : SceneCheck
{
    static Hashtable Waiting(params object[] more)
    {
        Hashtable t = TweenEngine.MakeArgumentTable(more);
        t["delay"] = 100f;
        return t;
    }

    protected override IEnumerator Run()
    {
        yield return Frames(2);

        // Pausing 0.3 s into a 1 s delay: the rest, 0.7 s, is waited after
        // the resume. A second pause in the same wait takes only what was
        // waited since the resume.
        TweenProbe once = TweenProbe.Make("paused once");
        TweenProbe twice = TweenProbe.Make("paused twice");
        TweenProbe running = TweenProbe.Make("paused running");
        foreach (TweenProbe p in new TweenProbe[] { once, twice })
            TweenEngine.StartValueTween(p.gameObject, TweenEngine.MakeArgumentTable("from", 0f, "to", 1f, "delay", 1f,
                                                                                    "onupdate", "OnValue", "onstart", "OnStarted"));
        TweenEngine.StartValueTween(running.gameObject, TweenEngine.MakeArgumentTable("from", 0f, "to", 10f, "duration", 3f, "delay", 0.05f,
                                                                                      "loopkind", "loop", "onupdate", "OnValue",
                                                                                      "onstart", "OnStarted", "oncomplete", "OnCompleted"));
        yield return Frames(18);
        TweenEngine.Pause(once.gameObject);
        TweenEngine.Pause(twice.gameObject);
        TweenEngine.Pause(twice.gameObject);
        TweenEngine.Pause(running.gameObject);
        TweenEngine pausedOne = (TweenEngine)once.GetComponent(typeof(TweenEngine));
        Check(pausedOne.paused, "a paused tween is disabled");
        int valuesAtPause = running.values.Count;
        float lastAtPause = running.FloatAt(valuesAtPause - 1);
        yield return Frames(20);
        CheckEqual((long)valuesAtPause, (long)running.values.Count, "a paused tween stands still");
        float resumed = Time.time;
        TweenEngine.Resume(once.gameObject);
        TweenEngine.Resume(twice.gameObject);
        TweenEngine.Resume(running.gameObject);
        TweenEngine.Resume(running.gameObject);
        yield return Frames(6);
        TweenEngine.Pause(twice.gameObject);
        float pausedAgain = Time.time;
        yield return Frames(10);
        float resumedAgain = Time.time;
        TweenEngine.Resume(twice.gameObject);
        yield return Frames(50);

        if (Check(once.starts.Count == 1, "onStart once after a pause in the delay"))
            CheckEqual(0.7f, once.starts[0] - resumed, 0.035f, "begins 0.7 s after the resume");
        if (Check(twice.starts.Count == 1, "onStart once after two pauses"))
            CheckEqual(0.7f - (pausedAgain - resumed), twice.starts[0] - resumedAgain, 0.035f, "each pause takes only the time waited");
        CheckEqual(1L, (long)running.starts.Count, "a resumed running tween does not begin again");
        if (Check(running.values.Count > valuesAtPause + 1, "a resumed running tween goes on"))
        {
            float next = running.FloatAt(valuesAtPause);
            Check(next > lastAtPause && next - lastAtPause < 0.3f, "from where it stood");
        }
        TweenEngine.Stop(once.gameObject);
        TweenEngine.Stop(twice.gameObject);
        TweenEngine.Stop(running.gameObject);
        yield return null;

        // Kind texts: a prefix of kind + method, letter case ignored; longer
        // texts match nothing.
        GameObject a = new GameObject("kinds");
        TweenEngine.StartMoveTween(a, Waiting("position", Vector3.one));
        TweenEngine.StartMoveByTween(a, Waiting("amount", Vector3.one));
        TweenEngine.StartScaleTween(a, Waiting("scale", Vector3.one));
        CheckEqual(3L, (long)TweenEngine.Count(), "three listed");
        CheckEqual(2L, (long)TweenEngine.Count("MOVE"), "MOVE matches every move");
        CheckEqual(1L, (long)TweenEngine.Count("moveto"), "moveto only move-to");
        CheckEqual(0L, (long)TweenEngine.Count("movetoandfurther"), "a longer text matches nothing");
        CheckEqual(1L, (long)TweenEngine.Count(a, "MoveBy"), "per object, by kind");
        CheckEqual(3L, (long)TweenEngine.Count(a), "per object");

        // A copy of an object tweens run on carries copies of their
        // components, which no launch made: they leave it without a word. One
        // added by hand is refused aloud.
        GameObject copy = (GameObject)Object.Instantiate(a);
        GameObject byHand = new GameObject("by hand");
        ExpectLog(LogType.Error, "was added without being launched");
        byHand.AddComponent(typeof(TweenEngine));
        yield return null;
        CheckEqual(0L, (long)copy.GetComponents(typeof(TweenEngine)).Length, "a copy of a tweened object runs none of its tweens");
        CheckEqual(0L, (long)byHand.GetComponents(typeof(TweenEngine)).Length, "one added by hand is removed");
        CheckEqual(3L, (long)TweenEngine.Count(), "neither is listed");
        Object.Destroy(copy);
        Object.Destroy(byHand);
        TweenEngine.Pause(a, "moveto");
        int disabled = 0;
        foreach (TweenEngine t in a.GetComponents(typeof(TweenEngine)))
            disabled += t.paused ? 1 : 0;
        CheckEqual(1L, (long)disabled, "Pause with moveto pauses one");
        TweenEngine.Pause("movetoandfurther");
        TweenEngine.Resume("MOVE");
        TweenEngine.Resume();
        disabled = 0;
        foreach (TweenEngine t in a.GetComponents(typeof(TweenEngine)))
            disabled += t.paused ? 1 : 0;
        CheckEqual(0L, (long)disabled, "resumed by kind text");
        TweenEngine.Stop(a, "move");
        CheckEqual(1L, (long)TweenEngine.Count(), "stopping move leaves the scale tween listed");
        // Their components go at the frame's end; stopped, they no longer count.
        CheckEqual(0L, (long)TweenEngine.Count(a, "move"), "stopped tweens are not counted in the frame they stop");
        CheckEqual(2L, (long)a.GetComponents(typeof(TweenEngine)).Length - TweenEngine.Count(a, "scale"), "though their components stay until its end");
        yield return null;
        CheckEqual(0L, (long)TweenEngine.Count(a, "move"), "and are gone the next frame");
        CheckEqual(1L, (long)TweenEngine.Count(a, "scale"), "the scale tween runs on");

        // A subtree: Stop with children reaches child and grandchild.
        GameObject parent = new GameObject("parent");
        GameObject child = new GameObject("child");
        GameObject grandchild = new GameObject("grandchild");
        child.transform.parent = parent.transform;
        grandchild.transform.parent = child.transform;
        foreach (GameObject g in new GameObject[] { parent, child, grandchild })
            TweenEngine.StartRotateTween(g, Waiting("rotation", Vector3.one));
        TweenEngine.Pause(parent, true);
        CheckEqual(true, ((TweenEngine)grandchild.GetComponent(typeof(TweenEngine))).paused, "pause reaches the grandchild");
        TweenEngine.Resume(parent, "rot", true);
        CheckEqual(false, ((TweenEngine)grandchild.GetComponent(typeof(TweenEngine))).paused, "resume by kind reaches it too");
        TweenEngine.Stop(parent, true);
        CheckEqual(1L, (long)TweenEngine.Count(), "Stop with children disposes all three");

        // A destroyed target: its table is purged; the list forms go on.
        GameObject doomed = new GameObject("doomed");
        TweenEngine.StartMoveTween(doomed, Waiting("position", Vector3.one));
        Object.Destroy(doomed);
        yield return null;
        Check(doomed == null, "the doomed object is gone");
        CheckEqual(1L, (long)TweenEngine.Count(), "a dead target's table is not counted");
        TweenEngine.Pause();
        TweenEngine.Resume();
        GameObject b = new GameObject("stopped by all");
        TweenEngine.StartScaleTween(b, Waiting("scale", Vector3.one));
        TweenEngine.Stop();
        CheckEqual(0L, (long)TweenEngine.runningTweens.Count, "Stop() empties the list");
        CheckEqual(0L, (long)TweenEngine.Count(b, "scale"), "a stopped tween is not counted in its frame");
        yield return null;
        CheckEqual(0L, (long)TweenEngine.Count(b), "and is gone after it");

        // Callbacks: a receiver given by key, a child copy silent, a number
        // instead of a method name, and a table no dispatch row takes.
        TweenProbe sender = TweenProbe.Make("sender");
        TweenProbe receiver = TweenProbe.Make("receiver");
        TweenProbe silent = TweenProbe.Make("silent");
        TweenProbe broken = TweenProbe.Make("broken");
        TweenEngine.StartValueTween(sender.gameObject, TweenEngine.MakeArgumentTable("from", 0f, "to", 1f, "duration", 0.05f,
            "onupdate", "OnValue", "onComplete", "OnCompletedWith", "onCompleteTarget", receiver.gameObject, "OnCompleteParams", 42));
        TweenEngine.StartValueTween(silent.gameObject, TweenEngine.MakeArgumentTable("from", 0f, "to", 1f, "duration", 0.05f,
            "onupdate", "OnValue", "onstart", "OnStarted", "childcopy", true));
        ExpectLog(LogType.Error, "\"onstart\" = 5 (Single) must be a text");
        TweenEngine.StartValueTween(broken.gameObject, TweenEngine.MakeArgumentTable("from", 0f, "to", 1f, "onupdate", "OnValue",
                                                                                   "onstart", 5));
        ExpectLog(LogType.Error, "name nothing it can run");
        GameObject handMade = new GameObject("hand-made");
        TweenEngine.Launch(handMade, TweenEngine.MakeArgumentTable("kind", "color", "method", "by"));
        yield return Frames(10);
        CheckEqual(0L, (long)sender.completes.Count, "the completion goes to the named receiver");
        if (Check(receiver.completes.Count == 1, "the receiver completes once"))
            CheckEqual((object)42f, receiver.completeArgs[0], "with the parameters");
        CheckEqual(0L, (long)silent.starts.Count + silent.values.Count, "a child copy runs no callback");
        CheckEqual(0L, (long)broken.values.Count, "a non-string callback starts no tween");
        CheckEqual(0L, (long)TweenEngine.Count(broken.gameObject) + TweenEngine.Count(handMade), "both are disposed");
        CheckEqual(0L, (long)TweenEngine.runningTweens.Count, "and unlisted");

        // Launched on inactive objects: the components wake only when their
        // object is activated, and each then takes the table it was
        // launched with, also one whose target the caller gave.
        GameObject sleeper = new GameObject("sleeper");
        sleeper.active = false;
        TweenEngine.StartMoveTween(sleeper, TweenEngine.MakeArgumentTable("position", new Vector3(1f, 0f, 0f), "duration", 0.05f));
        TweenEngine.StartScaleTween(sleeper, TweenEngine.MakeArgumentTable("scale", new Vector3(2f, 2f, 2f), "duration", 0.05f));
        GameObject aimed = new GameObject("aimed elsewhere");
        aimed.active = false;
        TweenEngine.StartMoveTween(aimed, TweenEngine.MakeArgumentTable("position", new Vector3(0f, 3f, 0f), "duration", 0.05f,
                                                                          "target", receiver.gameObject));
        yield return Frames(5);
        CheckEqual(3L, (long)TweenEngine.runningTweens.Count, "listed while their objects sleep");
        CheckEqual(Vector3.zero, sleeper.transform.position, "nothing runs before the activation");
        sleeper.active = true;
        aimed.active = true;
        yield return Frames(10);
        CheckEqual(new Vector3(1f, 0f, 0f), sleeper.transform.position, "the first launch runs with its own table");
        CheckEqual(new Vector3(2f, 2f, 2f), sleeper.transform.localScale, "the second with its own");
        CheckEqual(new Vector3(0f, 3f, 0f), aimed.transform.position, "a caller-given target runs too");
        CheckEqual(0L, (long)TweenEngine.runningTweens.Count, "all three are done and unlisted");
    }
}
