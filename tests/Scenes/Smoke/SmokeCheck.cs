using System;
using System.Collections;
using VexelEngine;

// The player's clocks under the fixed step, a turning cube, and an expected
// error of its own. What it logs must be the same in every run.
public class SmokeCheck : SceneCheck
{
    const float kStep = 0.016666667f;

    // The first fractions of the generator seeded with 0, as the engine's
    // own tests compute them.
    static readonly float[] kSeedZero = {0.584139645f, 0.584082425f, 0.673606932f, 0.76650703f};

    protected override IEnumerator Run()
    {
        Transform cube = GameObject.Find("Cube").transform;
        // Nothing else draws from the generator in this level.
        for (int i = 0; i < kSeedZero.Length; i++)
        {
            float fraction = VexelEngine.Random.value;
            Debug.Log("smoke: random fraction " + i + " " + fraction.ToString("R"));
            CheckEqual(kSeedZero[i], fraction, "random fraction " + i + " of the fixed seed");
        }
        DateTime before = LocalClock.now;
        yield return null;
        TimeSpan tick = LocalClock.now - before;
        Debug.Log("smoke: local clock " + before.ToString("yyyy-MM-dd HH:mm:ss.fffffff") + " then +" + tick.Ticks + " ticks");
        yield return null;
        CheckEqual(0.016666667, (LocalClock.now - before - tick).TotalSeconds, 1e-6, "the local clock's advance over a frame");
        // The first frame after start advances by the engine's first step;
        // every frame after it by the fixed step.
        float first = Time.time;
        float angle = cube.eulerAngles.y;
        yield return Frames(30);
        Debug.Log("smoke: time " + Time.time.ToString("R") + " angle " + cube.eulerAngles.y.ToString("R"));
        CheckEqual(kStep, Time.deltaTime, "the frame step");
        CheckEqual(first + 30 * kStep, Time.time, 2e-6f, "the time after 30 more frames");
        CheckEqual(angle + 90f * 30 * kStep, cube.eulerAngles.y, 1e-3f, "the cube's angle after 30 frames at 90 degrees a second");

        ExpectLog(LogType.Error, "smoke: an error of its own");
        Debug.LogError("smoke: an error of its own");
        yield return Frames(2);
    }
}
