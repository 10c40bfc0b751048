using VexelEngine;

// The effects disturb a transform property around its rest value and bring
// it back at the end: punch (a decaying overshoot), shake, wobble and sway.
// Several effects on one subject run side by side.
public abstract class TransformEffectAnim : LumoAnimation
{
    protected GameObject subject;
    protected Transform subjectTransform;
    protected Vector3 start;
    protected Vector3 magnitude;
    protected Vector3 current;
    protected float progress;

    protected abstract Vector3 Read();
    protected abstract void Write(Vector3 value);

    // Each step's value; rotations set a rotation built from the angles.
    protected virtual void Apply(Vector3 value)
    {
        Write(value);
    }

    protected abstract Vector3 Offset();

    public override object GetSubject()
    {
        return subject;
    }

    public Vector3 RestValue { get { return start; } }
    public Vector3 Magnitude { get { return magnitude; } }

    // A negative amount asks for a random one between 1 and its size.
    protected static float Randomised(float amount)
    {
        return amount < 0f ? Random.Range(1f, -amount) : amount;
    }

    protected static Vector3 Randomised(Vector3 amount)
    {
        return new Vector3(Randomised(amount.x), Randomised(amount.y), Randomised(amount.z));
    }

    protected void Setup(GameObject sub, Vector3 mag, float dur, float del, AnimCallback startDel, AnimCallback completedDel)
    {
        if (!Admit(sub))
            return;
        subject = sub;
        subjectTransform = sub.transform;
        start = Read();
        // A magnitude that is not finite, or that overflows added to where
        // the subject stands, would put it at infinity or NaN: refused as
        // the interpolating animations refuse theirs.
        if (!KitValues.Finite(mag) || !KitValues.Posable(start + mag) || !KitValues.Posable(start - mag))
        {
            Debug.LogError("Kit animation " + GetType().Name + " of \"" + sub.name + "\": the magnitude " + KitValues.Text(mag) +
                           " is refused (not finite, or the way it shakes overflows a float); nothing moves.");
            AnimationDriver.RegisterAnimation(this);
            return;
        }
        Write(start);
        magnitude = Randomised(mag);
        Configure(VALUE_MODE.By, interpolator, dur, del, startDel, completedDel);
        Begin();
        AnimationDriver.Play(this);
    }

    protected void TakeSettings(GameObject target, TransitionElementSettings settings)
    {
        TakeFlags(settings);
        subjectTransform = target.transform;
    }

    protected override bool StartOn(GameObject target, TransitionElementSettings settings)
    {
        TakeSettings(target, settings);
        Setup(target, settings.vector1, settings.duration, settings.delay, null, TransitionHandler(settings));
        return true;
    }

    protected override void CaptureStartValue()
    {
        if (subjectTransform != null)
            start = Read();
    }

    protected internal override void Finish()
    {
        if (subjectTransform != null)
            Write(start);
        OnCompleted();
    }

    protected override bool DoAnim()
    {
        if (subjectTransform == null)
        {
            OnCompleted();
            return false;
        }
        progress = timeElapsed / interval;
        current = start + Offset();
        Apply(current);
        return true;
    }

    protected Vector3 PunchOffset()
    {
        return new Vector3(Punch(magnitude.x, progress), Punch(magnitude.y, progress), Punch(magnitude.z, progress));
    }

    // sin(progress 2 pi n) per axis.
    protected Vector3 Wave(Vector3 oscillations)
    {
        const float twoPi = 6.2831855f;
        return new Vector3(Mathf.Sin(progress * twoPi * oscillations.x), Mathf.Sin(progress * twoPi * oscillations.y),
                           Mathf.Sin(progress * twoPi * oscillations.z));
    }
}

public abstract class PositionEffectAnim : TransformEffectAnim
{
    protected override Vector3 Read() { return subjectTransform.localPosition; }
    protected override void Write(Vector3 value) { KitValues.PoseStep(subjectTransform, KitValues.PoseChannel.LocalPosition, value, "Kit animation", null, "position"); }
}

public abstract class ScaleEffectAnim : TransformEffectAnim
{
    protected override Vector3 Read() { return subjectTransform.localScale; }
    protected override void Write(Vector3 value) { KitValues.PoseStep(subjectTransform, KitValues.PoseChannel.LocalScale, value, "Kit animation", null, "scale"); }
}

// The rest value and the end are written as angles, each step as a rotation.
public abstract class RotationEffectAnim : TransformEffectAnim
{
    protected override Vector3 Read() { return subjectTransform.localEulerAngles; }
    protected override void Write(Vector3 value) { KitValues.PoseStep(subjectTransform, KitValues.PoseChannel.LocalEulerAngles, value, "Kit animation", null, "rotation"); }
    protected override void Apply(Vector3 value)
    {
        if (KitValues.Finite(value))
            subjectTransform.localRotation = Quaternion.Euler(value);
        else
            KitValues.Refuse("Kit animation", subjectTransform ? subjectTransform.name : "", "rotation", KitValues.Text(value));
    }
}

public class PositionPunchAnim : PositionEffectAnim
{
    public PositionPunchAnim()
    {
        type = ANIM_TYPE.PositionPunch;
    }

    protected override Vector3 Offset() { return PunchOffset(); }

    public static PositionPunchAnim Do(GameObject sub, Vector3 mag, float dur, float delay, AnimCallback startDel, AnimCallback del)
    {
        PositionPunchAnim anim = (PositionPunchAnim)AnimationDriver.GetAnimation(ANIM_TYPE.PositionPunch);
        anim.subjectTransform = sub ? sub.transform : null;
        anim.Setup(sub, mag, dur, delay, startDel, del);
        return anim;
    }
}

public class ScalePunchAnim : ScaleEffectAnim
{
    public ScalePunchAnim()
    {
        type = ANIM_TYPE.ScalePunch;
    }

    protected override Vector3 Offset() { return PunchOffset(); }

    public static ScalePunchAnim Do(GameObject sub, Vector3 mag, float dur, float delay, AnimCallback startDel, AnimCallback del)
    {
        ScalePunchAnim anim = (ScalePunchAnim)AnimationDriver.GetAnimation(ANIM_TYPE.ScalePunch);
        anim.subjectTransform = sub ? sub.transform : null;
        anim.Setup(sub, mag, dur, delay, startDel, del);
        return anim;
    }
}

public class RotationPunchAnim : RotationEffectAnim
{
    public RotationPunchAnim()
    {
        type = ANIM_TYPE.RotationPunch;
    }

    protected override Vector3 Offset() { return PunchOffset(); }

    public static RotationPunchAnim Do(GameObject sub, Vector3 mag, float dur, float delay, AnimCallback startDel, AnimCallback del)
    {
        RotationPunchAnim anim = (RotationPunchAnim)AnimationDriver.GetAnimation(ANIM_TYPE.RotationPunch);
        anim.subjectTransform = sub ? sub.transform : null;
        anim.Setup(sub, mag, dur, delay, startDel, del);
        return anim;
    }
}

// Random jitter whose size falls linearly to nothing at the end.
public class PositionShakeAnim : PositionEffectAnim
{
    public PositionShakeAnim()
    {
        type = ANIM_TYPE.PositionShake;
        pingPong = false;
    }

    protected override Vector3 Offset()
    {
        Vector3 m = magnitude - progress * magnitude;
        return new Vector3(Random.Range(-m.x, m.x), Random.Range(-m.y, m.y), Random.Range(-m.z, m.z));
    }

    public static PositionShakeAnim Do(GameObject sub, Vector3 mag, float dur, float delay, AnimCallback startDel, AnimCallback del)
    {
        PositionShakeAnim anim = (PositionShakeAnim)AnimationDriver.GetAnimation(ANIM_TYPE.PositionShake);
        anim.subjectTransform = sub ? sub.transform : null;
        anim.Setup(sub, mag, dur, delay, startDel, del);
        return anim;
    }
}

// A sine that dies down; oscillations per axis.
public class PositionWobbleAnim : PositionEffectAnim
{
    protected Vector3 oscillations;

    public PositionWobbleAnim()
    {
        type = ANIM_TYPE.PositionWobble;
        pingPong = false;
    }

    public Vector3 Oscillations { get { return oscillations; } }

    protected override Vector3 Offset()
    {
        Vector3 w = Wave(oscillations);
        return Vector3.Scale(w, magnitude) * (1f - progress);
    }

    protected override bool StartOn(GameObject target, TransitionElementSettings settings)
    {
        TakeSettings(target, settings);
        oscillations = Randomised(settings.vector2);
        Setup(target, settings.vector1, settings.duration, settings.delay, null, TransitionHandler(settings));
        return true;
    }

    public static PositionWobbleAnim Do(GameObject sub, Vector3 mag, Vector3 oscillations, float dur, float delay, AnimCallback startDel,
                                        AnimCallback del)
    {
        PositionWobbleAnim anim = (PositionWobbleAnim)AnimationDriver.GetAnimation(ANIM_TYPE.PositionWobble);
        anim.subjectTransform = sub ? sub.transform : null;
        anim.oscillations = Randomised(oscillations);
        anim.Setup(sub, mag, dur, delay, startDel, del);
        return anim;
    }
}

public class RotationWobbleAnim : RotationEffectAnim
{
    protected Vector3 oscillations;

    public RotationWobbleAnim()
    {
        type = ANIM_TYPE.RotationWobble;
        pingPong = false;
    }

    protected override Vector3 Offset()
    {
        Vector3 w = Wave(oscillations);
        return Vector3.Scale(w, magnitude) * (1f - progress);
    }

    protected override bool StartOn(GameObject target, TransitionElementSettings settings)
    {
        TakeSettings(target, settings);
        oscillations = Randomised(settings.vector2);
        Setup(target, settings.vector1, settings.duration, settings.delay, null, TransitionHandler(settings));
        return true;
    }

    public static RotationWobbleAnim Do(GameObject sub, Vector3 mag, Vector3 oscillations, float dur, float delay, AnimCallback startDel,
                                        AnimCallback del)
    {
        RotationWobbleAnim anim = (RotationWobbleAnim)AnimationDriver.GetAnimation(ANIM_TYPE.RotationWobble);
        anim.subjectTransform = sub ? sub.transform : null;
        anim.oscillations = Randomised(oscillations);
        anim.Setup(sub, mag, dur, delay, startDel, del);
        return anim;
    }
}

// A steady sine, one oscillation count for every axis.
public class PositionSwayAnim : PositionEffectAnim
{
    protected float oscillations;

    public PositionSwayAnim()
    {
        type = ANIM_TYPE.PositionSway;
        pingPong = false;
    }

    public float Oscillations { get { return oscillations; } }

    protected override Vector3 Offset()
    {
        return Vector3.Scale(Wave(new Vector3(oscillations, oscillations, oscillations)), magnitude);
    }

    protected override bool StartOn(GameObject target, TransitionElementSettings settings)
    {
        TakeSettings(target, settings);
        oscillations = Randomised(settings.value1);
        Setup(target, settings.vector1, settings.duration, settings.delay, null, TransitionHandler(settings));
        return true;
    }

    public static PositionSwayAnim Do(GameObject sub, Vector3 mag, float oscillations, float dur, float delay, AnimCallback startDel,
                                      AnimCallback del)
    {
        PositionSwayAnim anim = (PositionSwayAnim)AnimationDriver.GetAnimation(ANIM_TYPE.PositionSway);
        anim.subjectTransform = sub ? sub.transform : null;
        anim.oscillations = Randomised(oscillations);
        anim.Setup(sub, mag, dur, delay, startDel, del);
        return anim;
    }
}

// Negative amounts are taken as they are: they sway the other way.
public class RotationSwayAnim : RotationEffectAnim
{
    protected float oscillations;

    public RotationSwayAnim()
    {
        type = ANIM_TYPE.RotationSway;
        pingPong = false;
    }

    public float Oscillations { get { return oscillations; } }

    protected override Vector3 Offset()
    {
        return Vector3.Scale(Wave(new Vector3(oscillations, oscillations, oscillations)), magnitude);
    }

    protected override bool StartOn(GameObject target, TransitionElementSettings settings)
    {
        TakeSettings(target, settings);
        oscillations = settings.value1;
        magnitude = settings.vector1;
        SetupRaw(target, settings.duration, settings.delay, null, TransitionHandler(settings));
        return true;
    }

    void SetupRaw(GameObject sub, float dur, float del, AnimCallback startDel, AnimCallback completedDel)
    {
        if (!Admit(sub))
            return;
        if (!KitValues.Finite(magnitude) || !KitValues.Finite(oscillations))
        {
            Debug.LogError("Kit animation " + GetType().Name + " of \"" + sub.name + "\": the magnitude " + KitValues.Text(magnitude) + " or "
                           + KitValues.Text(oscillations) + " oscillations are refused (not finite); nothing moves.");
            AnimationDriver.RegisterAnimation(this);
            return;
        }
        subject = sub;
        subjectTransform = sub.transform;
        start = Read();
        Write(start);
        Configure(VALUE_MODE.By, interpolator, dur, del, startDel, completedDel);
        Begin();
        AnimationDriver.Play(this);
    }

    public static RotationSwayAnim Do(GameObject sub, Vector3 mag, float oscillations, float dur, float delay, AnimCallback startDel,
                                      AnimCallback del)
    {
        RotationSwayAnim anim = (RotationSwayAnim)AnimationDriver.GetAnimation(ANIM_TYPE.RotationSway);
        anim.oscillations = oscillations;
        anim.magnitude = mag;
        anim.SetupRaw(sub, dur, delay, startDel, del);
        return anim;
    }
}

// Plays a clip on the subject's animation component and lasts while it
// plays; the duration field holds the blend's fade length.
public class ClipAnim : LumoAnimation
{
    protected GameObject subject;
    protected string clipName;
    protected bool started;
    protected float blendWeight;

    public ClipAnim()
    {
        type = ANIM_TYPE.PlayClip;
        pingPong = false;
    }

    public override object GetSubject()
    {
        return subject;
    }

    void Setup(GameObject sub, string clip, float weight, float fade, float del, AnimCallback startDel, AnimCallback completedDel)
    {
        started = false;
        subject = sub;
        clipName = clip;
        blendWeight = weight;
        Configure(mode, interpolator, fade, del, startDel, completedDel);
        Begin();
        AnimationDriver.Play(this);
    }

    // Not played (and not running) when the subject has no animation component.
    public static ClipAnim Do(GameObject sub, string clip, float weight, float fade, float delay, AnimCallback startDel, AnimCallback del)
    {
        ClipAnim anim = (ClipAnim)AnimationDriver.GetAnimation(ANIM_TYPE.PlayClip);
        if (!sub)
        {
            anim.Admit(sub);
            return anim;
        }
        if (sub.animation == null)
            return anim;
        anim.Setup(sub, clip, weight, fade, delay, startDel, del);
        return anim;
    }

    protected override bool StartOn(GameObject target, TransitionElementSettings settings)
    {
        if (target.animation == null)
            return false;
        TakeFlags(settings);
        Setup(target, settings.clipName, settings.value1, settings.duration, settings.delay, null, TransitionHandler(settings));
        return true;
    }

    public override bool Step(float timeDelta)
    {
        if (wait > 0f)
        {
            wait -= timeDelta;
            if (wait >= 0f)
                return true;
        }
        // A subject destroyed while its clip plays completes the animation
        // once (asking it whether it plays would raise).
        Animation anim = subject != null ? subject.animation : null;
        if (anim == null)
        {
            OnCompleted();
            return false;
        }
        if (!started)
        {
            if (blendWeight == 0f && duration == 0f)
                anim.Play(clipName);
            else
                anim.Blend(clipName, blendWeight, duration);
            started = true;
            return true;
        }
        if (anim.IsPlaying(clipName))
            return true;
        Finish();
        return false;
    }

    protected override bool DoAnim()
    {
        return true;
    }
}
