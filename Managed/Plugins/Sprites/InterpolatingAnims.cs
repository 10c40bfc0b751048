using System;
using VexelEngine;

// What the interpolating kinds share: a begin value, a change and an end
// value per segment; By takes the destination as an amount, To and FromTo
// as the end. The curve runs once per component.
public abstract class Vector3ValueAnim : LumoAnimation
{
    protected GameObject subject;
    protected Transform subjectTransform;
    protected Vector3 start;
    protected Vector3 change;
    protected Vector3 end;
    protected Vector3 current;

    protected abstract Vector3 Read();
    protected abstract void Write(Vector3 value);

    protected virtual Vector3 ChangeBy(Vector3 begin, Vector3 amount)
    {
        return amount;
    }

    public override object GetSubject()
    {
        return subject;
    }

    public Vector3 StartValue { get { return start; } }
    public Vector3 EndValue { get { return end; } }

    protected void Setup(GameObject sub, VALUE_MODE valueMode, Vector3 begin, Vector3 dest, EaseFunction curve, float dur, float del,
                         AnimCallback startDel, AnimCallback completedDel)
    {
        if (!Admit(sub))
            return;
        subjectTransform = sub.transform;
        SetupOn(sub, valueMode, begin, dest, curve, dur, del, startDel, completedDel);
    }

    // Setup once the subject's transform is known.
    void SetupOn(GameObject sub, VALUE_MODE valueMode, Vector3 begin, Vector3 dest, EaseFunction curve, float dur, float del,
                 AnimCallback startDel, AnimCallback completedDel)
    {
        subject = sub;
        start = begin;
        change = valueMode == VALUE_MODE.By ? ChangeBy(begin, dest) : dest - begin;
        end = start + change;
        // The curve runs from start by change: ends that are not finite, or
        // whose difference or sum overflows a float (-3e38 to 3e38), would
        // put the subject at infinity or NaN, and ends beyond the largest
        // pose value overflow at a later ordinary call (or fail at every
        // step's writer, an error a frame). Such an animation is refused
        // and goes back to the pool; the subject stays.
        if (!KitValues.Posable(begin) || !KitValues.Posable(dest) || !KitValues.Finite(change) || !KitValues.Posable(end))
        {
            Debug.LogError("Kit animation " + GetType().Name + " of \"" + (sub != null ? sub.name : "") + "\": from " + KitValues.Text(begin) + " to "
                           + KitValues.Text(dest) + " (" + valueMode + ") is refused (not finite, beyond " + KitValues.Text(KitValues.LargestPoseValue) +
                           ", or the way between overflows a float); nothing moves.");
            AnimationDriver.RegisterAnimation(this);
            return;
        }
        Configure(valueMode, CurveOrLinear(curve), dur, del, startDel, completedDel);
        Begin();
        // Before Play: the first pass of the program runs inside Play and
        // may already finish a zero-length animation at its end value.
        if (valueMode == VALUE_MODE.FromTo && del == 0f)
            Write(start);
        AnimationDriver.Play(this);
    }

    protected bool StartFrom(GameObject target, TransitionElementSettings settings)
    {
        TakeFlags(settings);
        subjectTransform = target.transform;
        Vector3 begin = settings.mode == VALUE_MODE.FromTo ? settings.vector1 : Read();
        Vector3 dest = settings.mode == VALUE_MODE.FromTo ? settings.vector2 : settings.vector1;
        SetupOn(target, settings.mode, begin, dest, GetInterpolator(settings.curve), settings.duration, settings.delay, null,
                TransitionHandler(settings));
        return true;
    }

    protected override bool StartOn(GameObject target, TransitionElementSettings settings)
    {
        return StartFrom(target, settings);
    }

    protected override void CaptureStartValue()
    {
        if (mode == VALUE_MODE.By && subjectTransform != null)
            start = Read();
    }

    protected override void WrapAround()
    {
        if (mode == VALUE_MODE.By && !restartOnRepeat)
        {
            start = end;
            end = start + change;
        }
    }

    protected internal override void Finish()
    {
        if (subjectTransform != null)
            Write(end);
        OnCompleted();
    }

    // A destroyed subject refuses the write with a null-reference error;
    // asking the engine first would cost a call per animation and frame.
    protected override bool DoAnim()
    {
        current.x = Eased(start.x, change.x);
        current.y = Eased(start.y, change.y);
        current.z = Eased(start.z, change.z);
        try
        {
            Write(current);
        }
        catch (NullReferenceException)
        {
            if (subjectTransform != null)
                throw;
            OnCompleted();
            return false;
        }
        return true;
    }

    // A curve's overshoot past a change near the float's limit (an elastic
    // or back curve) overflows; only then is the value worked again in
    // double, as begin + change * the curve's own shape from 0 to 1, and
    // bounded to the float range.
    // The overshoot of ends near the largest pose value is bounded to it:
    // the pose writer refuses what lies beyond (an error a step).
    float Eased(float b, float c)
    {
        float v = interpolator(timeElapsed, b, c, interval);
        if (!KitValues.Finite(v))
        {
            double r = b + (double)c * interpolator(timeElapsed, 0f, 1f, interval);
            if (double.IsNaN(r))
                return b;
            v = (float)Math.Max(-float.MaxValue, Math.Min(float.MaxValue, r));
        }
        if (v > KitValues.LargestPoseValue)
            return KitValues.LargestPoseValue;
        if (v < -KitValues.LargestPoseValue)
            return -KitValues.LargestPoseValue;
        return v;
    }

    public void Restart()
    {
        if (subjectTransform == null)
            return;
        RewindTiming();
        if (mode == VALUE_MODE.By)
        {
            start = Read();
            end = start + change;
        }
        AnimationDriver.Play(this);
    }
}

public class PositionAnim : Vector3ValueAnim
{
    public PositionAnim()
    {
        type = ANIM_TYPE.Position;
    }

    protected override Vector3 Read() { return subjectTransform.localPosition; }
    protected override void Write(Vector3 value) { KitValues.PoseStep(subjectTransform, KitValues.PoseChannel.LocalPosition, value, "Kit animation", null, "position"); }

    public static PositionAnim Do(GameObject sub, VALUE_MODE mode, Vector3 begin, Vector3 dest, EaseFunction interp, float dur, float delay,
                                  AnimCallback startDel, AnimCallback del)
    {
        PositionAnim anim = (PositionAnim)AnimationDriver.GetAnimation(ANIM_TYPE.Position);
        anim.Setup(sub, mode, begin, dest, interp, dur, delay, startDel, del);
        return anim;
    }

    public static PositionAnim Do(GameObject sub, VALUE_MODE mode, Vector3 dest, EaseFunction interp, float dur, float delay,
                                  AnimCallback startDel, AnimCallback del)
    {
        return Do(sub, mode, sub ? sub.transform.localPosition : Vector3.zero, dest, interp, dur, delay, startDel, del);
    }
}

public class ScaleAnim : Vector3ValueAnim
{
    public ScaleAnim()
    {
        type = ANIM_TYPE.Scale;
    }

    protected override Vector3 Read() { return subjectTransform.localScale; }
    protected override void Write(Vector3 value) { KitValues.PoseStep(subjectTransform, KitValues.PoseChannel.LocalScale, value, "Kit animation", null, "scale"); }

    // By scales: the destination is a factor per axis.
    protected override Vector3 ChangeBy(Vector3 begin, Vector3 factor)
    {
        return Vector3.Scale(begin, factor) - begin;
    }

    public static ScaleAnim Do(GameObject sub, VALUE_MODE mode, Vector3 begin, Vector3 dest, EaseFunction interp, float dur, float delay,
                               AnimCallback startDel, AnimCallback del)
    {
        ScaleAnim anim = (ScaleAnim)AnimationDriver.GetAnimation(ANIM_TYPE.Scale);
        anim.Setup(sub, mode, begin, dest, interp, dur, delay, startDel, del);
        return anim;
    }

    public static ScaleAnim Do(GameObject sub, VALUE_MODE mode, Vector3 dest, EaseFunction interp, float dur, float delay,
                               AnimCallback startDel, AnimCallback del)
    {
        return Do(sub, mode, sub ? sub.transform.localScale : Vector3.one, dest, interp, dur, delay, startDel, del);
    }
}

// Euler angles in degrees, component by component: no wrap and no shortest
// path, so a turn of 360 turns all the way round.
public class RotationAnim : Vector3ValueAnim
{
    public RotationAnim()
    {
        type = ANIM_TYPE.Rotation;
    }

    protected override Vector3 Read() { return subjectTransform.localEulerAngles; }
    protected override void Write(Vector3 value) { KitValues.PoseStep(subjectTransform, KitValues.PoseChannel.LocalEulerAngles, value, "Kit animation", null, "rotation"); }

    public static RotationAnim Do(GameObject sub, VALUE_MODE mode, Vector3 begin, Vector3 dest, EaseFunction interp, float dur, float delay,
                                  AnimCallback startDel, AnimCallback del)
    {
        RotationAnim anim = (RotationAnim)AnimationDriver.GetAnimation(ANIM_TYPE.Rotation);
        anim.Setup(sub, mode, begin, dest, interp, dur, delay, startDel, del);
        return anim;
    }

    public static RotationAnim Do(GameObject sub, VALUE_MODE mode, Vector3 dest, EaseFunction interp, float dur, float delay,
                                  AnimCallback startDel, AnimCallback del)
    {
        return Do(sub, mode, sub ? sub.transform.localEulerAngles : Vector3.zero, dest, interp, dur, delay, startDel, del);
    }
}

// Colours run r, g, b and a through the curve, unclamped. A new colour
// animation first stops an older one of its kind on the same subject (ends
// it when the new one is relative).
public abstract class ColorValueAnim : LumoAnimation
{
    protected Color start;
    protected Color change;
    protected Color end;
    protected Color current;

    protected abstract bool SubjectGone();
    protected abstract Color Read();
    protected abstract void Write(Color value);

    public Color EndValue { get { return end; } }

    protected void Setup(VALUE_MODE valueMode, Color begin, Color dest, EaseFunction curve, float dur, float del, AnimCallback startDel,
                         AnimCallback completedDel)
    {
        start = begin;
        change = valueMode == VALUE_MODE.By ? dest : dest - begin;
        end = start + change;
        if (!KitValues.Finite(begin) || !KitValues.Finite(dest) || !KitValues.Finite(change) || !KitValues.Finite(end))
        {
            Refused(begin.ToString(), dest.ToString(), valueMode);
            return;
        }
        Configure(valueMode, CurveOrLinear(curve), dur, del, startDel, completedDel);
        Begin();
        AnimationDriver.StopAnimationOf(GetSubject(), type, valueMode == VALUE_MODE.By);
        if (valueMode == VALUE_MODE.FromTo && del == 0f)
            Write(start);
        AnimationDriver.Play(this);
    }

    protected void StartFrom(TransitionElementSettings settings)
    {
        TakeFlags(settings);
        Color begin = settings.mode == VALUE_MODE.FromTo ? settings.color1 : Read();
        Color dest = settings.mode == VALUE_MODE.FromTo ? settings.color2 : settings.color1;
        Setup(settings.mode, begin, dest, GetInterpolator(settings.curve), settings.duration, settings.delay, null, TransitionHandler(settings));
    }

    protected override void CaptureStartValue()
    {
        if (mode == VALUE_MODE.By && !SubjectGone())
            start = Read();
    }

    protected override void WrapAround()
    {
        if (mode == VALUE_MODE.By && !restartOnRepeat)
        {
            start = end;
            end = start + change;
        }
    }

    protected internal override void Finish()
    {
        if (!SubjectGone())
            Write(end);
        OnCompleted();
    }

    protected override bool DoAnim()
    {
        if (SubjectGone())
        {
            OnCompleted();
            return false;
        }
        current.r = interpolator(timeElapsed, start.r, change.r, interval);
        current.g = interpolator(timeElapsed, start.g, change.g, interval);
        current.b = interpolator(timeElapsed, start.b, change.b, interval);
        current.a = interpolator(timeElapsed, start.a, change.a, interval);
        Write(current);
        return true;
    }

    protected void RestartColor()
    {
        if (SubjectGone())
            return;
        RewindTiming();
        if (mode == VALUE_MODE.By)
        {
            start = Read();
            end = start + change;
        }
        AnimationDriver.Play(this);
    }
}

public class SpriteColorAnim : ColorValueAnim
{
    protected SpriteRoot sprite;

    public SpriteColorAnim()
    {
        type = ANIM_TYPE.SpriteColor;
    }

    public override object GetSubject() { return sprite; }
    protected override bool SubjectGone() { return sprite == null; }
    protected override Color Read() { return sprite.color; }
    protected override void Write(Color value) { sprite.SetColor(value); }

    public static SpriteColorAnim Do(SpriteRoot sub, VALUE_MODE mode, Color begin, Color dest, EaseFunction interp, float dur, float delay,
                                     AnimCallback startDel, AnimCallback del)
    {
        SpriteColorAnim anim = (SpriteColorAnim)AnimationDriver.GetAnimation(ANIM_TYPE.SpriteColor);
        anim.sprite = sub;
        anim.Setup(mode, begin, dest, interp, dur, delay, startDel, del);
        return anim;
    }

    public static SpriteColorAnim Do(SpriteRoot sub, VALUE_MODE mode, Color dest, EaseFunction interp, float dur, float delay,
                                     AnimCallback startDel, AnimCallback del)
    {
        return Do(sub, mode, sub ? sub.color : new Color(1f, 1f, 1f, 1f), dest, interp, dur, delay, startDel, del);
    }

    protected override bool StartOn(GameObject target, TransitionElementSettings settings)
    {
        sprite = (SpriteRoot)target.GetComponent(typeof(SpriteRoot));
        if (sprite == null)
            return false;
        StartFrom(settings);
        return true;
    }

    public void Restart()
    {
        RestartColor();
    }
}

// The subject is the renderer's own material instance.
public class MaterialColorAnim : ColorValueAnim
{
    protected Material material;

    public MaterialColorAnim()
    {
        type = ANIM_TYPE.MaterialColor;
    }

    public override object GetSubject() { return material; }
    protected override bool SubjectGone() { return material == null; }
    protected override Color Read() { return material.color; }
    protected override void Write(Color value) { material.color = value; }

    public static MaterialColorAnim Do(Material sub, VALUE_MODE mode, Color begin, Color dest, EaseFunction interp, float dur, float delay,
                                       AnimCallback startDel, AnimCallback del)
    {
        MaterialColorAnim anim = (MaterialColorAnim)AnimationDriver.GetAnimation(ANIM_TYPE.MaterialColor);
        anim.material = sub;
        anim.Setup(mode, begin, dest, interp, dur, delay, startDel, del);
        return anim;
    }

    public static MaterialColorAnim Do(Material sub, VALUE_MODE mode, Color dest, EaseFunction interp, float dur, float delay,
                                       AnimCallback startDel, AnimCallback del)
    {
        return Do(sub, mode, sub ? sub.color : new Color(1f, 1f, 1f, 1f), dest, interp, dur, delay, startDel, del);
    }

    protected override bool StartOn(GameObject target, TransitionElementSettings settings)
    {
        Renderer renderer = target.renderer;
        if (renderer == null)
            return false;
        material = renderer.material;
        if (material == null)
            return false;
        StartFrom(settings);
        return true;
    }

    public void Restart()
    {
        RestartColor();
    }
}

public class TextColorAnim : ColorValueAnim
{
    protected SpriteText text;

    public TextColorAnim()
    {
        type = ANIM_TYPE.TextColor;
    }

    public override object GetSubject() { return text; }
    protected override bool SubjectGone() { return text == null; }
    protected override Color Read() { return text.color; }
    protected override void Write(Color value) { text.SetColor(value); }

    public static TextColorAnim Do(SpriteText sub, VALUE_MODE mode, Color begin, Color dest, EaseFunction interp, float dur, float delay,
                                   AnimCallback startDel, AnimCallback del)
    {
        TextColorAnim anim = (TextColorAnim)AnimationDriver.GetAnimation(ANIM_TYPE.TextColor);
        anim.text = sub;
        anim.Setup(mode, begin, dest, interp, dur, delay, startDel, del);
        return anim;
    }

    public static TextColorAnim Do(SpriteText sub, VALUE_MODE mode, Color dest, EaseFunction interp, float dur, float delay,
                                   AnimCallback startDel, AnimCallback del)
    {
        return Do(sub, mode, sub ? sub.color : new Color(1f, 1f, 1f, 1f), dest, interp, dur, delay, startDel, del);
    }

    protected override bool StartOn(GameObject target, TransitionElementSettings settings)
    {
        text = (SpriteText)target.GetComponent(typeof(SpriteText));
        if (text == null)
            return false;
        StartFrom(settings);
        return true;
    }
}

// Volume and pitch of an audio source; like the colours, a new one stops an
// older one of its kind on the same source.
public abstract class AudioValueAnim : LumoAnimation
{
    protected AudioSource source;
    protected float start;
    protected float change;
    protected float end;
    protected float current;

    protected AudioValueAnim()
    {
        pingPong = false;
    }

    protected abstract float Read();
    protected abstract void Write(float value);

    public override object GetSubject() { return source; }
    public float EndValue { get { return end; } }

    protected void Setup(AudioSource sub, VALUE_MODE valueMode, float begin, float dest, EaseFunction curve, float dur, float del,
                         AnimCallback startDel, AnimCallback completedDel)
    {
        if (!Admit(sub))
            return;
        source = sub;
        start = begin;
        change = valueMode == VALUE_MODE.By ? dest : dest - begin;
        end = start + change;
        if (!KitValues.Finite(begin) || !KitValues.Finite(dest) || !KitValues.Finite(change) || !KitValues.Finite(end))
        {
            Refused(KitValues.Text(begin), KitValues.Text(dest), valueMode);
            return;
        }
        Configure(valueMode, CurveOrLinear(curve), dur, del, startDel, completedDel);
        Begin();
        AnimationDriver.StopAnimationOf(source, type, valueMode == VALUE_MODE.By);
        if (valueMode == VALUE_MODE.FromTo && del == 0f)
            Write(start);
        AnimationDriver.Play(this);
    }

    protected override bool StartOn(GameObject target, TransitionElementSettings settings)
    {
        source = target.audio;
        if (source == null)
            return false;
        TakeFlags(settings);
        float begin = settings.mode == VALUE_MODE.FromTo ? settings.value1 : Read();
        float dest = settings.mode == VALUE_MODE.FromTo ? settings.value2 : settings.value1;
        Setup(source, settings.mode, begin, dest, GetInterpolator(settings.curve), settings.duration, settings.delay, null,
              TransitionHandler(settings));
        return true;
    }

    protected override void CaptureStartValue()
    {
        if (mode == VALUE_MODE.By && source != null)
            start = Read();
    }

    protected override void WrapAround()
    {
        if (mode == VALUE_MODE.By && !restartOnRepeat)
        {
            start = end;
            end = start + change;
        }
    }

    protected internal override void Finish()
    {
        if (source != null)
            Write(end);
        OnCompleted();
    }

    protected override bool DoAnim()
    {
        if (source == null)
        {
            OnCompleted();
            return false;
        }
        current = interpolator(timeElapsed, start, change, interval);
        Write(current);
        return true;
    }
}

public class VolumeAnim : AudioValueAnim
{
    public VolumeAnim()
    {
        type = ANIM_TYPE.Volume;
    }

    protected override float Read() { return source.volume; }
    protected override void Write(float value) { source.volume = value; }

    public static VolumeAnim Do(AudioSource sub, VALUE_MODE mode, float begin, float dest, EaseFunction interp, float dur, float delay,
                                AnimCallback startDel, AnimCallback del)
    {
        VolumeAnim anim = (VolumeAnim)AnimationDriver.GetAnimation(ANIM_TYPE.Volume);
        anim.Setup(sub, mode, begin, dest, interp, dur, delay, startDel, del);
        return anim;
    }

    public static VolumeAnim Do(AudioSource sub, VALUE_MODE mode, float dest, EaseFunction interp, float dur, float delay,
                                AnimCallback startDel, AnimCallback del)
    {
        return Do(sub, mode, sub ? sub.volume : 0f, dest, interp, dur, delay, startDel, del);
    }
}

public class PitchAnim : AudioValueAnim
{
    public PitchAnim()
    {
        type = ANIM_TYPE.Pitch;
    }

    protected override float Read() { return source.pitch; }
    protected override void Write(float value) { source.pitch = value; }

    public static PitchAnim Do(AudioSource sub, VALUE_MODE mode, float begin, float dest, EaseFunction interp, float dur, float delay,
                               AnimCallback startDel, AnimCallback del)
    {
        PitchAnim anim = (PitchAnim)AnimationDriver.GetAnimation(ANIM_TYPE.Pitch);
        anim.Setup(sub, mode, begin, dest, interp, dur, delay, startDel, del);
        return anim;
    }

    public static PitchAnim Do(AudioSource sub, VALUE_MODE mode, float dest, EaseFunction interp, float dur, float delay,
                               AnimCallback startDel, AnimCallback del)
    {
        return Do(sub, mode, sub ? sub.pitch : 1f, dest, interp, dur, delay, startDel, del);
    }
}
