using System.Collections;
using VexelEngine;

// The game's tweens on the real tween engine: a gauge's value tween, the
// rig's zoom punch and its rotation shake, and moves that turn as they go
// (the menu rig's flight along a path, the crash view's move looking at the
// crash) ending turned alike however their frames fell.
public class TweenChecks : SceneCheck
{
    public Material gaugeMaterial;

    // A flight as the menu's along a path that bends from +x to +z, and a
    // move to a point looking at another, as the crash view's; with one
    // frame as long as `longFrame` times the others `at` frames in (1: none).
    IEnumerator TurningMoves(int at, float longFrame, Vector3[] ends)
    {
        GameObject flier = new GameObject("Flier"), viewer = new GameObject("Viewer");
        flier.transform.position = new Vector3(0, 0, 50);
        viewer.transform.position = new Vector3(0, 5, 60);
        Vector3[] path = { new Vector3(0, 0, 50), new Vector3(10, 0, 50), new Vector3(10, 0, 60) };
        TweenEngine.StartMoveTween(flier, TweenEngine.MakeArgumentTable(
            "path", path, "duration", 0.5f, "easetype", "SineInOut", "facetraveldirection", true, "islocal", false,
            "lookahead", 0.01f, "looktime", 0f));
        GameServices.Tweens.MoveTo(viewer, new Vector3(8, 5, 60), 0.5f, new Vector3(0, 0, 70), 0);
        for (int i = 0; i < 36; i++)
        {
            Time.timeScale = i == at ? longFrame : 1;
            yield return null;
        }
        Time.timeScale = 1;
        ends[0] = flier.transform.forward;
        ends[1] = viewer.transform.forward;
        Check(flier.transform.position == path[2] && viewer.transform.position == new Vector3(8, 5, 60), "both moves arrived");
        Destroy(flier);
        Destroy(viewer);
    }

    protected override IEnumerator Run()
    {
        GameObject holder = new GameObject("Gauge");
        ChargeGauge gauge = (ChargeGauge)holder.AddComponent(typeof(ChargeGauge));
        gauge.material = gaugeMaterial;
        gauge.TweenTo(1, 0.25f);
        CameraRig rig = CameraRig.Instance;
        rig.ZoomPunch();
        yield return Frames(12);
        Check(gauge.value > 0 && gauge.value < 1, "the gauge is on its way");
        Check(rig.extraDistance > 0.5f && rig.extraDistance < 2.5f, "the zoom punch pulls back");
        yield return Frames(12);
        CheckEqual(1f, gauge.value, "the gauge arrives");
        yield return Frames(60);
        Check(rig.extraDistance > 0 && rig.extraDistance < 2.5f, "and comes back in after its delay");
        yield return Frames(60);
        CheckEqual(0f, rig.extraDistance, "the punch ends where it started");

        Quaternion still = rig.shakeSource.transform.localRotation;
        rig.Shake(5, 0.3f);
        yield return Frames(8);
        Check(Quaternion.Angle(still, rig.shakeSource.transform.localRotation) > 0.01f, "the shake turns the shake source");
        yield return Frames(20);
        CheckEqual(0f, Quaternion.Angle(still, rig.shakeSource.transform.localRotation), 1e-3f, "and lets it go");

        // At the end the flier faces along the path's last bend (+z) and
        // the viewer looks from its end at the point: with a long frame
        // (20 frames' time at once) in the middle or at the end too.
        Vector3[] plain = new Vector3[2], cut = new Vector3[2];
        yield return StartCoroutine(TurningMoves(-1, 1, plain));
        CheckEqual(new Vector3(0, 0, 1), plain[0], 1e-5f, "a path flight ends facing along the path");
        CheckEqual(new Vector3(-8, -5, 10).normalized, plain[1], 1e-5f, "a move ends looking from its end at its look target");
        foreach (int at in new int[] { 10, 25 })
        {
            yield return StartCoroutine(TurningMoves(at, 20, cut));
            CheckEqual(plain[0], cut[0], 1e-5f, "the flight with a long frame " + at + " frames in ends turned alike");
            CheckEqual(plain[1], cut[1], 1e-5f, "the look move with a long frame " + at + " frames in ends turned alike");
        }
    }
}
