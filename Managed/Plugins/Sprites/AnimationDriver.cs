using System;
using System.Collections;
using VexelEngine;

// Runs every kit animation: one coroutine steps the running list once per
// frame by the real time since its previous pass (so kit animations ignore
// the time scale), recycles the ones that end into a pool per kind, and
// offers the stop, end and pause operations. Its state is static and
// outlives the component; the component only carries the coroutine.
public class AnimationDriver : MonoBehaviour
{
    public const string ObjectName = "Kit animation driver";
    const int KindCount = (int)ANIM_TYPE.Pitch + 1;

    static AnimationDriver instance;
    static readonly LumoLinkedList<LumoAnimation>[] freeAnimations = new LumoLinkedList<LumoAnimation>[KindCount];
    static readonly LumoLinkedList<LumoAnimation> runningAnimations = new LumoLinkedList<LumoAnimation>();
    static bool stepping;
    static bool stepperIdle = true;
    static float lastTime = Time.realtimeSinceStartup;
    static float currentTime;
    static float timeDelta;
    static LumoAnimation scratchAnimation;
    // A stepping loop of a driver that was disabled or destroyed ends at its
    // next resumption once this has moved on.
    static int stepperGeneration;
    static LinkedListIterator<LumoAnimation> stepIterator;
    static bool creating;

    public static AnimationDriver Instance
    {
        get { return Driver(false); }
    }

    // A driver made again after the last was destroyed picks up what is
    // listed: from the next frame, or at once when a Play asks for it.
    static AnimationDriver Driver(bool forPlay)
    {
        if (instance == null)
        {
            creating = true;
            try
            {
                GameObject go = new GameObject(ObjectName);
                instance = (AnimationDriver)go.AddComponent(typeof(AnimationDriver));
            }
            finally
            {
                creating = false;
            }
            if (!forPlay && !runningAnimations.Empty)
                EnsureStepping(false);
        }
        return instance;
    }

    public static bool HasInstance()
    {
        return instance != null;
    }

    public static int RunningCount { get { return runningAnimations.Count; } }

    public static bool IsStepping { get { return stepping; } }

    // The animation objects kept idle for one kind (for checks and tools).
    public static int PooledCount(ANIM_TYPE kind)
    {
        int k = (int)kind;
        if (k < 0 || k >= KindCount || freeAnimations[k] == null)
            return 0;
        return freeAnimations[k].Count;
    }

    public static LumoAnimation CreateAnimation(ANIM_TYPE kind)
    {
        switch (kind)
        {
            case ANIM_TYPE.PlayClip: return new ClipAnim();
            case ANIM_TYPE.SpriteColor: return new SpriteColorAnim();
            case ANIM_TYPE.MaterialColor: return new MaterialColorAnim();
            case ANIM_TYPE.TextColor: return new TextColorAnim();
            case ANIM_TYPE.Position: return new PositionAnim();
            case ANIM_TYPE.PositionPunch: return new PositionPunchAnim();
            case ANIM_TYPE.PositionShake: return new PositionShakeAnim();
            case ANIM_TYPE.PositionWobble: return new PositionWobbleAnim();
            case ANIM_TYPE.PositionSway: return new PositionSwayAnim();
            case ANIM_TYPE.Scale: return new ScaleAnim();
            case ANIM_TYPE.ScalePunch: return new ScalePunchAnim();
            case ANIM_TYPE.Rotation: return new RotationAnim();
            case ANIM_TYPE.RotationPunch: return new RotationPunchAnim();
            case ANIM_TYPE.RotationSway: return new RotationSwayAnim();
            case ANIM_TYPE.RotationWobble: return new RotationWobbleAnim();
            case ANIM_TYPE.Volume: return new VolumeAnim();
            case ANIM_TYPE.Pitch: return new PitchAnim();
            default: return null;
        }
    }

    // An idle object of the kind, else a new one; null for an unknown kind.
    public static LumoAnimation GetAnimation(ANIM_TYPE kind)
    {
        int k = (int)kind;
        if (k >= 0 && k < KindCount)
        {
            LumoLinkedList<LumoAnimation> pool = freeAnimations[k];
            if (pool != null && pool.Head != null)
            {
                LumoAnimation anim = pool.Head;
                pool.Remove(anim);
                anim.pooled = false;
                return anim;
            }
        }
        return CreateAnimation(kind);
    }

    public static void RegisterAnimation(LumoAnimation anim)
    {
        if (KitValues.Missing(anim, "Animation driver", "", "animation to take back"))
            return;
        anim.ClearDelegates();
        // Pooled twice it would be handed out twice.
        if (anim.pooled)
            return;
        int k = (int)anim.type;
        if (freeAnimations[k] == null)
            freeAnimations[k] = new LumoLinkedList<LumoAnimation>();
        freeAnimations[k].Add(anim);
        anim.pooled = true;
    }

    public static void Play(LumoAnimation anim)
    {
        if (KitValues.Missing(anim, "Animation driver", "", "animation to play"))
            return;
        // A finished animation went back to the pool: playing it again would
        // list it as running while the pool still holds it (the two lists
        // share its links), and the pool would hand it to someone else.
        if (anim.pooled)
        {
            Debug.LogError("A kit animation (" + anim.type + ") that has finished was played again; it belongs to the driver's pool now: " +
                           "start a new one instead.");
            return;
        }
        if (!anim.running)
        {
            // A completion callback that replays its own animation finds it
            // still listed: it is running again, not listed twice.
            if (!Listed(anim))
                runningAnimations.Add(anim);
            anim.running = true;
        }
        EnsureStepping(true);
    }

    static bool Listed(LumoAnimation anim)
    {
        return ReferenceEquals(runningAnimations.Head, anim) || anim.prev != null;
    }

    public static void StopAnimation(LumoAnimation anim, bool end)
    {
        if (anim == null || !anim.running)
            return;
        if (end)
            anim.Finish();
        else
            anim.OnCompleted();
        // A callback that played it again keeps it.
        if (anim.running)
            return;
        runningAnimations.Remove(anim);
        RegisterAnimation(anim);
    }

    public static void Stop(LumoAnimation anim)
    {
        StopAnimation(anim, false);
    }

    public static void StopAnimationsOf(object subject)
    {
        StopAnimationsOf(subject, false);
    }

    public static void StopAnimationsOf(object subject, bool end)
    {
        StopMatching(subject, false, ANIM_TYPE.PlayClip, end);
    }

    public static void StopAnimationOf(object subject, ANIM_TYPE kind, bool end)
    {
        StopMatching(subject, true, kind, end);
    }

    public static void EndAnimationsOf(object subject)
    {
        StopAnimationsOf(subject, true);
    }

    // The walk's iterator is moved off any animation a callback removes.
    static void StopMatching(object subject, bool byKind, ANIM_TYPE kind, bool end)
    {
        if (runningAnimations.Empty)
            return;
        LinkedListIterator<LumoAnimation> it = runningAnimations.Begin();
        do
        {
            LumoAnimation anim = it.Current;
            if (anim != null && anim.running && (!byKind || anim.type == kind) && ReferenceEquals(anim.GetSubject(), subject))
                StopAnimation(anim, end);
        } while (it.Next());
    }

    public static void EndAll()
    {
        ForAll(0);
    }

    public static void StopAll()
    {
        ForAll(1);
    }

    public static void PauseAll()
    {
        ForAll(2);
    }

    public static void ResumeAll()
    {
        ForAll(3);
    }

    static void ForAll(int what)
    {
        if (runningAnimations.Empty)
            return;
        LinkedListIterator<LumoAnimation> it = runningAnimations.Begin();
        do
        {
            LumoAnimation anim = it.Current;
            if (anim == null)
                continue;
            switch (what)
            {
                case 0: anim.End(); break;
                case 1: anim.Stop(); break;
                case 2: anim.SetPaused(true); break;
                default: anim.SetPaused(false); break;
            }
        } while (it.Next());
    }

    void Awake()
    {
        DontDestroyOnLoad(this);
    }

    // A driver re-enabled (or made again) goes on with what is listed, from
    // the next frame: a level load re-enables the kept driver before it
    // tells it that the level was loaded, and a pass in between would
    // complete the animations of the old level's destroyed subjects.
    void OnEnable()
    {
        if (instance == null)
            instance = this;
        if (!creating && instance == this && !runningAnimations.Empty)
            EnsureStepping(false);
    }

    // Its coroutines stop with it: without this reset nothing would ever be
    // stepped again.
    void OnDisable()
    {
        StopStepping();
    }

    void OnDestroy()
    {
        StopStepping();
    }

    void StopStepping()
    {
        if (instance != null && instance != this)
            return;
        stepping = false;
        stepperIdle = true;
        ++stepperGeneration;
    }

    // The first Play steps inside the call; a restart after the driver was
    // disabled or destroyed steps from the next frame.
    static void EnsureStepping(bool passNow)
    {
        AnimationDriver driver = Driver(passNow);
        if (stepping || !driver.gameObject.active)
            return;
        stepping = true;
        driver.StartCoroutine(driver.WaitAndStartStepping(passNow));
    }

    IEnumerator WaitAndStartStepping(bool passNow)
    {
        while (!stepperIdle)
            yield return null;
        StartCoroutine(StepAnimations(passNow));
    }

    IEnumerator StepAnimations(bool passNow)
    {
        int generation = stepperGeneration;
        if (stepIterator == null)
            stepIterator = runningAnimations.Begin();
        stepperIdle = false;
        // The first pass measures from here: the class may have been set up
        // long before (a query at start-up), and while no stepping ran
        // nothing was stepped, so that gap is no time of any animation.
        lastTime = Time.realtimeSinceStartup;
        if (!passNow)
            yield return null;
        while (stepping && generation == stepperGeneration)
        {
            currentTime = Time.realtimeSinceStartup;
            timeDelta = currentTime - lastTime;
            lastTime = currentTime;
            StepPass(timeDelta);
            yield return null;
        }
        if (generation == stepperGeneration)
            stepperIdle = true;
    }

    // One pass, newest animation first. An animation whose step or callback
    // throws is logged and pooled, and the pass goes on.
    public static void StepPass(float elapsed)
    {
        if (stepIterator == null)
            stepIterator = runningAnimations.Begin();
        if (stepIterator.Begin(runningAnimations))
            return;
        do
        {
            LumoAnimation anim = stepIterator.Current;
            if (anim == null)
                continue;
            bool goesOn;
            try
            {
                goesOn = anim.Step(elapsed);
            }
            catch (Exception e)
            {
                Debug.LogError("A kit animation (" + anim.type + ") failed in its step and was dropped: " + e);
                anim.running = false;
                goesOn = false;
            }
            // Stopped inside its own step (a start callback that took its
            // subject away): the stop took it off the list and pooled it
            // already, and removing it again would unlink it from the pool.
            if (goesOn || anim.running || anim.pooled)
                continue;
            scratchAnimation = anim;
            runningAnimations.Remove(anim);
            RegisterAnimation(anim);
            scratchAnimation = null;
        } while (stepIterator.NextNoRemove());
    }

    // The old level's subjects are gone: drop everything, no callbacks.
    void OnLevelWasLoaded(int level)
    {
        LumoAnimation anim = runningAnimations.Head;
        while (anim != null)
        {
            LumoAnimation following = anim.next;
            anim.Reset();
            runningAnimations.Remove(anim);
            RegisterAnimation(anim);
            anim = following;
        }
    }

    public static void StartTransition(LumoTransition transition)
    {
        if (KitValues.Missing(transition, "Animation driver", "", "transition to start"))
            return;
        transition.StartAnimations();
    }
}
