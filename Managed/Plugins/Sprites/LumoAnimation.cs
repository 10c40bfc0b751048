using VexelEngine;

// The kind of a kit animation; the number is what scene data stores.
public enum ANIM_TYPE
{
    PlayClip,
    SpriteColor,
    MaterialColor,
    TextColor,
    Position,
    PositionPunch,
    PositionShake,
    PositionWobble,
    PositionSway,
    Scale,
    ScalePunch,
    Rotation,
    RotationPunch,
    RotationSway,
    RotationWobble,
    Volume,
    Pitch
}

// How an interpolating animation's two values combine: By an amount, To a
// destination from the current value, FromTo between two given values.
public enum VALUE_MODE
{
    By,
    To,
    FromTo
}

public delegate void AnimCallback(LumoAnimation anim);

// One timed change of one subject: a delay, a cycle that may repeat (wrap or
// ping-pong), an easing curve and two callbacks. The driver steps it on real
// time and recycles it when it ends, so nobody keeps using an animation
// after its completion callback ran.
public abstract class LumoAnimation : ILinkedListItem<LumoAnimation>
{
    protected object data;
    protected AnimCallback completedDelegate;
    protected AnimCallback startDelegate;
    protected EaseFunction interpolator;
    protected LumoAnimation prevItem;
    protected LumoAnimation nextItem;

    public ANIM_TYPE type;
    public bool pingPong = true;
    public bool repeatDelay;
    public bool restartOnRepeat;
    protected internal bool running;
    // Lying in the driver's pool: its links belong to the pool's list.
    protected internal bool pooled;
    protected bool paused;
    protected VALUE_MODE mode = VALUE_MODE.By;
    protected float direction = 1f;
    protected float timeElapsed;
    protected float wait;
    protected float delay;
    protected float duration;
    protected float interval;

    public LumoAnimation prev { get { return prevItem; } set { prevItem = value; } }
    public LumoAnimation next { get { return nextItem; } set { nextItem = value; } }

    public object Data { get { return data; } set { data = value; } }
    public AnimCallback CompletedDelegate { get { return completedDelegate; } set { completedDelegate = value; } }
    public AnimCallback StartDelegate { get { return startDelegate; } set { startDelegate = value; } }
    public float Duration { get { return duration; } }
    public float Wait { get { return wait; } }
    public VALUE_MODE Mode { get { return mode; } }
    public bool Paused { get { return paused; } }
    public bool Running { get { return running; } }

    // Position in the current cycle, seconds (for checks and tools).
    public float TimeElapsed { get { return timeElapsed; } }

    public static EaseFunction GetInterpolator(EASE_CURVE curve)
    {
        return EaseCurves.Get(curve);
    }

    public static float Punch(float amplitude, float value)
    {
        return EaseCurves.Punch(amplitude, value);
    }

    public void SetPaused(bool value)
    {
        paused = running && value;
    }

    protected virtual void CaptureStartValue()
    {
    }

    // The object animated; the driver compares it by reference.
    public abstract object GetSubject();

    protected virtual void WrapAround()
    {
    }

    // The end state, then completion. Kinds apply their end value first.
    protected internal virtual void Finish()
    {
        OnCompleted();
    }

    public virtual void Stop()
    {
        AnimationDriver.Stop(this);
    }

    public void End()
    {
        AnimationDriver.StopAnimation(this, true);
    }

    // Applies the value for timeElapsed; false (after completing) when the
    // subject is gone.
    protected abstract bool DoAnim();

    // Configures the animation from a transition element and plays it;
    // false when the target lacks what the kind animates. A missing (or
    // destroyed) object or settings is one error and nothing starts.
    public virtual bool Start(GameObject target, TransitionElementSettings settings)
    {
        if (KitValues.Missing(target, "Kit animation", type.ToString(), "object to animate") ||
            KitValues.Missing(settings, "Kit animation", type.ToString(), "transition element's settings"))
            return false;
        return StartOn(target, settings);
    }

    // What the kind does once its object and settings are known to be there.
    protected virtual bool StartOn(GameObject target, TransitionElementSettings settings)
    {
        return false;
    }

    protected void Begin()
    {
        wait = delay;
        if (wait == 0f && startDelegate != null)
            startDelegate(this);
        interval = duration < 0f ? -duration : duration;
        direction = 1f;
        timeElapsed = 0f;
        SetPaused(false);
    }

    // Back to the beginning of the first cycle without Begin's start call
    // (the kinds that offer Restart read their start value again first).
    protected void RewindTiming()
    {
        direction = 1f;
        timeElapsed = 0f;
        wait = delay;
    }

    public virtual bool Step(float timeDelta)
    {
        if (paused)
            return true;
        if (wait > 0f)
        {
            // A subject destroyed while the animation waits ends it now:
            // counted as running until the wait was over, it would also
            // run its start callback for an object that is gone.
            if (SubjectDestroyed())
            {
                OnCompleted();
                return false;
            }
            wait -= timeDelta;
            if (wait >= 0f)
                return true;
            if (StartCallbackStopped())
                return false;
            timeDelta = -wait;
            CaptureStartValue();
        }
        timeElapsed += timeDelta * direction;
        if (timeElapsed >= interval || timeElapsed < 0f)
        {
            if (duration >= 0f)
            {
                Finish();
                return false;
            }
            if (pingPong)
            {
                if (timeElapsed >= interval)
                {
                    direction = -1f;
                }
                else
                {
                    if (repeatDelay)
                        wait = delay;
                    else if (StartCallbackStopped())
                        return false;
                    direction = 1f;
                }
            }
            else
            {
                if (repeatDelay)
                    wait = delay;
                else if (StartCallbackStopped())
                    return false;
                WrapAround();
                timeElapsed -= interval;
            }
        }
        return DoAnim();
    }

    bool SubjectDestroyed()
    {
        Object subject = GetSubject() as Object;
        return !ReferenceEquals(subject, null) && subject == null;
    }

    // The start callback runs inside the step: one that stops this
    // animation (destroying or deactivating its subject does) has completed
    // it and handed it back to the driver, and the step ends there instead
    // of going on with an animation that is no longer its own.
    bool StartCallbackStopped()
    {
        if (startDelegate == null)
            return false;
        bool wasRunning = running;
        startDelegate(this);
        return wasRunning && !running;
    }

    public void OnCompleted()
    {
        running = false;
        SetPaused(false);
        if (completedDelegate != null)
            completedDelegate(this);
    }

    public void Reset()
    {
        running = false;
        ClearDelegates();
    }

    public void ClearDelegates()
    {
        data = null;
        completedDelegate = null;
        startDelegate = null;
    }

    // The longest delay an animation waits, in seconds (a day).
    public const float LongestDelay = 86400f;

    // Whether the subject exists: an animation of a destroyed (or no)
    // subject is one error, and the animation goes back to its pool.
    protected bool Admit(Object sub)
    {
        if (sub)
            return true;
        Debug.LogError("Kit animation " + GetType().Name + ": its subject is missing or was destroyed; nothing is animated.");
        AnimationDriver.RegisterAnimation(this);
        return false;
    }

    // Values that are not finite, or whose way between overflows, would
    // write NaN or infinity into the subject: refused, back to the pool.
    protected void Refused(string begin, string dest, VALUE_MODE valueMode)
    {
        Debug.LogError("Kit animation " + GetType().Name + ": from " + begin + " to " + dest + " (" + valueMode +
                       ") is refused (not finite, or the way between overflows a float); nothing changes.");
        AnimationDriver.RegisterAnimation(this);
    }

    // The common tail of a kind's configuration: timing, curve, callbacks.
    // An interpolating animation eases by its curve at every step: none
    // given is one error and the straight line is used.
    protected EaseFunction CurveOrLinear(EaseFunction curve)
    {
        if (curve != null)
            return curve;
        KitValues.Bounded("Kit animation", GetType().Name, "easing curve", "(none)", "the linear curve");
        return EaseCurves.Linear;
    }

    protected void Configure(VALUE_MODE mode, EaseFunction curve, float duration, float delay, AnimCallback startDel,
                             AnimCallback completedDel)
    {
        this.mode = mode;
        interpolator = curve;
        // A negative duration repeats for ever by design; NaN or an infinite
        // one would never reach its end (NaN puts the subject at NaN): such
        // an animation ends at once at its end value instead.
        if (!KitValues.Finite(duration))
        {
            KitValues.Bounded("Kit animation", GetType().Name, "duration", KitValues.Text(duration), "0 (the animation ends at its end value)");
            duration = 0f;
        }
        // A delay that never runs out would keep the animation waiting for
        // ever, unseen: NaN is no delay, anything past a day is a day, each
        // with one error (as the tween engine bounds its own).
        if (!(delay <= LongestDelay))
        {
            // NaN is no delay; anything longer than a day is a day.
            float bounded = delay > 0f ? LongestDelay : 0f;
            KitValues.Bounded("Kit animation", GetType().Name, "delay", KitValues.Text(delay), KitValues.Text(bounded) + " seconds");
            delay = bounded;
        }
        this.duration = duration;
        this.delay = delay;
        startDelegate = startDel;
        completedDelegate = completedDel;
    }

    // The settings' repeat flags; element configuration always sets all three.
    protected void TakeFlags(TransitionElementSettings settings)
    {
        pingPong = settings.pingPong;
        restartOnRepeat = settings.restartOnRepeat;
        repeatDelay = settings.repeatDelay;
    }

    // The owning transition's handler, or none for an element without owner.
    protected static AnimCallback TransitionHandler(TransitionElementSettings settings)
    {
        LumoTransition owner = settings.Owner;
        return owner != null ? owner.ElementHandler : null;
    }
}
