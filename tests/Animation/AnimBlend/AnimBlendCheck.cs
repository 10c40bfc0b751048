using System;
using System.Collections;
using VexelEngine;

// A level animating a child's rotation, a material colour and a script float,
// with events: the values are read after the animation update of chosen
// frames (LateUpdate), among them the blend of two clips while they fade.
public class AnimBlendCheck : SceneCheck
{
    public Animation rig;
    public Transform arm;
    public Renderer body;
    public Material paint;
    public Mover mover;
    public AnimationClip slide;

    const float kStep = 1f / 60f;
    AnimationCurve[] m_Rotation;
    AnimationCurve m_Green;
    float m_WakeTime;
    int m_Late;

    void Awake()
    {
        m_WakeTime = Time.time;
        // The swing clip's curves, as authored: flat keys at 0 and 2.
        float[] from = { 0f, 0f, 0f, 1f };
        float[] to = { 0f, 0f, 0.70710677f, 0.70710677f };
        m_Rotation = new AnimationCurve[4];
        for (int i = 0; i < 4; i++)
            m_Rotation[i] = new AnimationCurve(new Keyframe(0f, from[i], 0f, 0f), new Keyframe(2f, to[i], 0f, 0f));
        m_Green = new AnimationCurve(new Keyframe(0f, 1f, 0f, 0f), new Keyframe(2f, 0f, 0f, 0f));
    }

    protected override IEnumerator Run()
    {
        // SampleAnimation at 5 on a looping [0, 2] clip samples time 1.
        GameObject puppet = new GameObject("Puppet");
        puppet.SampleAnimation(slide, 5f);
        CheckEqual(1f, puppet.transform.localPosition.x, 1e-5f, "SampleAnimation wraps 5 to 1");
        // The LateUpdate checks run meanwhile.
        yield return Frames(112);
        Check(m_Late >= 100, "the late-update checks ran");
        CheckEqual(1, Mover.halves, "the event at 0.5 fired once");
        CheckEqual(1, Mover.lates, "the event at 1.2 fired once");
        CheckFiredAt(0.5f, Mover.halfTime, "half");
        CheckFiredAt(1.2f, Mover.lateTime, "late");
    }

    // Fired in the update whose step crosses the event's time.
    void CheckFiredAt(float eventTime, float firedAt, string what)
    {
        float t = firedAt - m_WakeTime;
        Check(t >= eventTime && t - kStep < eventTime + 1e-5f, "the " + what + " event fired in the frame crossing its time (" + t + ")");
    }

    void CheckPose(float t, string when)
    {
        Quaternion expected = new Quaternion(m_Rotation[0].Evaluate(t), m_Rotation[1].Evaluate(t), m_Rotation[2].Evaluate(t), m_Rotation[3].Evaluate(t));
        float length = Mathf.Sqrt(expected.x * expected.x + expected.y * expected.y + expected.z * expected.z + expected.w * expected.w);
        Quaternion rotation = arm.localRotation;
        CheckEqual(expected.z / length, rotation.z, 1e-5f, "arm rotation z " + when);
        CheckEqual(expected.w / length, rotation.w, 1e-5f, "arm rotation w " + when);
        CheckEqual(m_Green.Evaluate(t), body.sharedMaterial.color.g, 1e-5f, "material green " + when);
    }

    void LateUpdate()
    {
        m_Late++;
        float t = Time.time - m_WakeTime;
        switch (m_Late)
        {
        case 10:
        case 60:
            CheckPose(t, "at frame " + m_Late);
            // The write goes to the renderer's own copy, never to the asset.
            CheckEqual(1f, paint.color.g, "the asset material keeps its colour");
            Check(body.sharedMaterial != paint, "the renderer holds an instance of the material");
            break;
        case 20:
            rig.Blend("slow", 0.3f, 0f);
            rig.Blend("fast", 0.1f, 0f);
            break;
        case 21:
            // 0.3 and 0.1 blend as 0.75 and 0.25: 7.5 + 5.
            CheckEqual(12.5f, mover.speed, 1e-4f, "two clips weighted 0.3 and 0.1");
            CheckPose(t, "while the speed clips blend");
            // Cross-fade slow out and fast in over half a second.
            rig.Blend("slow", 0f, 0.5f);
            rig.Blend("fast", 1f, 0.5f);
            break;
        case 24:
        case 31:
        case 41:
        {
            float faded = (m_Late - 21) * kStep;
            float slow = Mathf.Max(0f, 0.3f - 0.6f * faded);
            float fast = Mathf.Min(1f, 0.1f + 1.8f * faded);
            CheckEqual((10f * slow + 20f * fast) / (slow + fast), mover.speed, 2e-3f, "cross-fade after " + (m_Late - 21) + " frames");
            break;
        }
        case 80:
            // The animated script goes; the animation binds again without it.
            Destroy(mover);
            break;
        case 82:
            Check(mover == null, "the script is gone");
            CheckPose(t, "after the script was destroyed");
            break;
        case 100:
            CheckPose(t, "at frame 100");
            break;
        }
    }
}
