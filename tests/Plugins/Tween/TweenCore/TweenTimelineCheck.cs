using System.Collections;
using VexelEngine;

// The tween timeline in the player: value tweens deliver the eased value
// every frame and land exactly on the end; delays, loops and ping-pong.
public class TweenTimelineCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        yield return Frames(2);
        TweenProbe linear = TweenProbe.Make("linear");
        TweenProbe delayed = TweenProbe.Make("delayed");
        TweenProbe loop = TweenProbe.Make("loop");
        TweenProbe pingPong = TweenProbe.Make("ping-pong");
        TweenProbe zero = TweenProbe.Make("zero duration");
        float launched = Time.time;
        TweenEngine.StartValueTween(linear.gameObject, TweenEngine.MakeArgumentTable(
            "from", 0, "to", 10, "duration", 1, "onUpdate", "OnValue", "onStart", "OnStarted", "onComplete", "OnCompletedWith",
            "onCompleteParams", "done"));
        TweenEngine.StartValueTween(delayed.gameObject, TweenEngine.MakeArgumentTable(
            "from", 0f, "to", 1f, "duration", 0.2f, "delay", 0.5f, "onupdate", "OnValue", "onstart", "OnStarted"));
        TweenEngine.StartValueTween(loop.gameObject, TweenEngine.MakeArgumentTable(
            "from", 0f, "to", 1f, "duration", 0.25f, "delay", 0.1f, "loopkind", TweenLoopKind.Loop, "onupdate", "OnValue",
            "onstart", "OnStarted", "oncomplete", "OnCompleted"));
        TweenEngine.StartValueTween(pingPong.gameObject, TweenEngine.MakeArgumentTable(
            "from", 0f, "to", 1f, "duration", 0.25f, "delay", 0.1f, "loopkind", "pingpong", "onupdate", "OnValue",
            "onstart", "OnStarted", "oncomplete", "OnCompleted"));
        TweenEngine.StartValueTween(zero.gameObject, TweenEngine.MakeArgumentTable(
            "from", 3f, "to", 4f, "duration", 0f, "onupdate", "OnValue", "oncomplete", "OnCompleted"));
        yield return Frames(75);

        // 0 to 10, linear, 1 s: the value of every step is 10 x the time run
        // so far; the frame that reaches the end only applies, the next
        // delivers exactly 10 once more and completes.
        int n = linear.values.Count;
        CheckEqual(1L, (long)linear.starts.Count, "onStart once");
        CheckEqual(launched, linear.starts[0], "no delay: begins in the frame it was launched");
        CheckEqual(1L, (long)linear.completes.Count, "onComplete once");
        if (Check(n > 60, "a value every frame"))
        {
            CheckEqual(0f, linear.FloatAt(0), "the first value is from");
            float t0 = linear.valueTimes[0];
            bool allEased = true;
            for (int i = 0; i < n - 1; i++)
            {
                if (System.Math.Abs(linear.FloatAt(i) - 10f * (linear.valueTimes[i] - t0)) > 1e-3f)
                    allEased = false;
            }
            Check(allEased, "each value is the linear curve at the time run");
            CheckEqual(10f, linear.FloatAt(n - 1), "exactly 10 last");
            Check(linear.FloatAt(n - 2) < 10f, "the step before the end is short of it");
            Check(linear.valueTimes[n - 1] > linear.valueTimes[n - 2], "the end comes on the frame after the last step");
            CheckEqual(linear.valueTimes[n - 1], linear.completes[0], "onComplete in the finishing frame");
            CheckEqual((long)n, (long)linear.valuesAtComplete[0], "after the last value");
            CheckEqual("done", (string)linear.completeArgs[0], "with its parameters");
        }
        CheckEqual(0L, (long)TweenEngine.Count(linear.gameObject), "a finished tween removes itself");

        // The delay is waited out in game time before the first step.
        if (Check(delayed.starts.Count == 1 && delayed.values.Count > 0, "the delayed tween ran"))
        {
            CheckEqual(0.5f, delayed.starts[0] - launched, 0.021f, "begins 0.5 s after launch");
            // It begins in the wait's coroutine, after the frame's updates:
            // the first step comes with the next frame.
            CheckEqual(1f / 60f, delayed.valueTimes[0] - delayed.starts[0], 1e-4f, "and steps from the next frame");
        }

        // Duration 0: the start value, then the end on the next frame.
        if (Check(zero.values.Count == 2, "a zero duration gives two values"))
        {
            CheckEqual(3f, zero.FloatAt(0), "zero duration: start first");
            CheckEqual(4f, zero.FloatAt(1), "zero duration: end next");
            Check(zero.valueTimes[1] > zero.valueTimes[0], "on the next frame");
        }

        // Loop: the pass ends at 1, the next begins at 0 after the delay.
        Check(loop.starts.Count >= 2 && loop.completes.Count >= 2, "the loop ran two passes at least");
        if (loop.starts.Count >= 2 && loop.completes.Count >= 1)
        {
            CheckEqual(0.1f, loop.starts[1] - loop.completes[0], 0.021f, "the delay is waited before a repeat");
            int firstOfSecond = loop.valuesAtComplete[0];
            CheckEqual(1f, loop.FloatAt(firstOfSecond - 1), "a loop pass ends on 1");
            CheckEqual(0f, loop.FloatAt(firstOfSecond), "the next pass begins on 0");
            Check(loop.FloatAt(firstOfSecond + 1) > 0f, "and rises");
        }
        // Ping-pong: the second pass runs back to 0.
        if (Check(pingPong.completes.Count >= 2, "ping-pong ran two passes"))
        {
            int endFirst = pingPong.valuesAtComplete[0], endSecond = pingPong.valuesAtComplete[1];
            CheckEqual(1f, pingPong.FloatAt(endFirst - 1), "forwards ends on 1");
            CheckEqual(0f, pingPong.FloatAt(endSecond - 1), "backwards ends on 0");
            bool falling = true;
            for (int i = endFirst + 1; i < endSecond; i++)
            {
                if (pingPong.FloatAt(i) > pingPong.FloatAt(i - 1))
                    falling = false;
            }
            Check(falling, "the second pass falls");
            CheckEqual(0.1f, pingPong.starts[1] - pingPong.completes[0], 0.021f, "ping-pong waits the delay too");
            CheckEqual((long)pingPong.completes.Count, (long)pingPong.starts.Count - (pingPong.starts.Count > pingPong.completes.Count ? 1 : 0),
                       "onStart and onComplete once a pass");
        }
        TweenEngine.Stop(loop.gameObject);
        TweenEngine.Stop(pingPong.gameObject);

        // Time scale 0: a real-time tween advances, a game-time one stands.
        TweenProbe real = TweenProbe.Make("real time");
        TweenProbe game = TweenProbe.Make("game time");
        TweenProbe nan = TweenProbe.Make("not a number");
        Time.timeScale = 0f;
        TweenEngine.StartValueTween(real.gameObject, TweenEngine.MakeArgumentTable("from", 0f, "to", 1f, "duration", 10f,
                                                                                  "userealtime", true, "onupdate", "OnValue"));
        TweenEngine.StartValueTween(game.gameObject, TweenEngine.MakeArgumentTable("from", 0f, "to", 1f, "duration", 10f, "onupdate", "OnValue"));
        // Duration 0 and no time passing: the progress is not a number; the
        // pass ends at its end.
        TweenEngine.StartValueTween(nan.gameObject, TweenEngine.MakeArgumentTable("from", 3f, "to", 4f, "duration", 0f,
                                                                                 "onupdate", "OnValue", "oncomplete", "OnCompleted"));
        yield return Frames(10);
        Time.timeScale = 1f;
        Check(real.values.Count > 5 && real.FloatAt(real.values.Count - 1) > 0f, "a real-time tween advances at time scale 0");
        Check(game.values.Count > 5 && game.FloatAt(game.values.Count - 1) == 0f, "a game-time tween stands at time scale 0");
        if (Check(nan.completes.Count == 1 && nan.values.Count == 2, "a not-a-number pass finishes"))
            CheckEqual(4f, nan.FloatAt(1), "on the end of its direction");
        TweenEngine.Stop(real.gameObject);
        TweenEngine.Stop(game.gameObject);
    }
}
