using VexelEngine;

public delegate void AnimFinishedDelegate(SpriteBase sprite);

// The base of every sprite that plays frame animations: the timing state,
// the finished delegate, and the registration with the animation stepper.
// The play operations are the animated subclasses'.
public abstract class SpriteBase : SpriteRoot
{
    // The stepper's copy of the next link, typed: see SpriteAnimationStepper.
    // First, right after the sprite's current frame (see SpriteRoot).
    [System.NonSerialized] internal SpriteBase nextAnimated;
    [System.NonSerialized] public AnimFinishedDelegate animFinishedDelegate;
    public bool autoPlay;
    public int primaryAnim;
    [System.NonSerialized] public int lastAnimIndex;
    [System.NonSerialized] public float frameTimeAccumulator;
    [System.NonSerialized] public float secondsPerFrame;
    [System.NonSerialized] public int pendingFrameSteps;
    [System.NonSerialized] public bool stepping;
    [System.NonSerialized] GameObject ownObject;
    // From OnDisable to the next OnEnable. The object still reads as active
    // while its behaviours are disabled, and what the disabling runs (a
    // control's look going back to normal, a kit animation's end handler)
    // may play an animation then: that play only marks the sprite, and
    // enabling it starts the stepping.
    [System.NonSerialized] bool disabled;

    // The object this sprite is on, asked of the engine once: a component
    // never moves to another object. Kept here, with the animated sprites
    // that ask for it, rather than in SpriteRoot: a field there moves every
    // plain sprite's hot fields, and their resize and recolour got slower.
    protected GameObject OwnObject
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        get { return (object)ownObject != null ? ownObject : (ownObject = gameObject); }
    }

    public override void Hide(bool hide)
    {
        base.Hide(hide);
        if (hide)
            PauseAnim();
    }

    // A disabled sprite leaves the list but stays marked, so that enabling
    // it resumes the animation where it was.
    public override void OnDisable()
    {
        disabled = true;
        base.OnDisable();
        if (stepping)
        {
            RemoveFromAnimatedList();
            stepping = true;
        }
    }

    public override void OnEnable()
    {
        disabled = false;
        base.OnEnable();
        if (Application.isPlaying && stepping)
        {
            stepping = false;
            AddToAnimatedList();
        }
    }

    public override void OnDestroy()
    {
        if (stepping)
            RemoveFromAnimatedList();
        base.OnDestroy();
    }

    public override void Copy(SpriteRoot s)
    {
        base.Copy(s);
        SpriteBase other = s as SpriteBase;
        if (other != null)
        {
            primaryAnim = other.primaryAnim;
            autoPlay = other.autoPlay;
        }
    }

    public override void Clear()
    {
        base.Clear();
        animFinishedDelegate = null;
    }

    public override void Awake()
    {
        base.Awake();
    }

    public virtual void HaltAnim() { }
    public virtual void PlayAnimBackward(string animationName) { }
    public virtual void PlayAnimBackward(int index) { }
    public virtual void PlayAnim(string animationName) { }
    public virtual void PlayAnim(int index) { }
    public virtual bool AdvanceAnim(float seconds) { return false; }

    public void AddToAnimatedList()
    {
        if (stepping || !Application.isPlaying || !gameObject.active)
            return;
        stepping = true;
        if (disabled)
            return;
        SpriteAnimationStepper.Add(this);
    }

    public void RemoveFromAnimatedList()
    {
        SpriteAnimationStepper.Remove(this);
        stepping = false;
    }

    public void PauseAnim()
    {
        if (stepping)
            RemoveFromAnimatedList();
    }

    public void RestoreStaticFrame()
    {
        if (stepping)
            HaltAnim();
        InitUVs();
        SetPixelToUV();
        if (sizeFromTexels || sizeFromFrame)
            CalcSize();
    }

    public void SetFrameRate(float framesPerSecond)
    {
        secondsPerFrame = KitValues.FrameSeconds(framesPerSecond, name, secondsPerFrame);
    }

    // Runs the finished delegate, if any; false when it destroyed the
    // sprite at once (its object with it): the end goes no further, as
    // there is nothing left to end.
    protected bool RunFinishedDelegate()
    {
        if (animFinishedDelegate != null)
            animFinishedDelegate(this);
        return this;
    }

    public void SetAnimFinishedDelegate(AnimFinishedDelegate del)
    {
        animFinishedDelegate = del;
    }

    public void SetResizedDelegate(SpriteResizedDelegate del)
    {
        resizedDelegate = del;
    }

    public void AddResizedDelegate(SpriteResizedDelegate del)
    {
        resizedDelegate = (SpriteResizedDelegate)System.Delegate.Combine(resizedDelegate, del);
    }

    public void RemoveResizedDelegate(SpriteResizedDelegate del)
    {
        resizedDelegate = (SpriteResizedDelegate)System.Delegate.Remove(resizedDelegate, del);
    }

    public bool IsStepping() { return stepping; }

    public bool Playing
    {
        get { return stepping; }
        set
        {
            if (value)
                PlayAnim(lastAnimIndex);
        }
    }

    public int LastAnimIndex { get { return lastAnimIndex; } set { lastAnimIndex = value; } }
}
