using System.Collections;
using VexelEngine;

// The game's tweens on the real tween engine: a gauge's value tween, the
// rig's zoom punch and its rotation shake.
public class TweenChecks : SceneCheck
{
    public Material gaugeMaterial;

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
    }
}
