using System.Collections;
using VexelEngine;

// The player's clocks under the fixed step, a turning cube, and an expected
// error of its own. What it logs must be the same in every run.
public class SmokeCheck : SceneCheck
{
    const float kStep = 0.016666667f;

    protected override IEnumerator Run()
    {
        Transform cube = GameObject.Find("Cube").transform;
        yield return null;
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
