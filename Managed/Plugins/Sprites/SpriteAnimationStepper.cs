using System;
using System.Collections;
using VexelEngine;

// Steps every playing sprite once per frame by the real time since the
// previous pass, from one coroutine. The list of sprites is threaded
// through the sprites' own links.
public class SpriteAnimationStepper : MonoBehaviour
{
    public const string ObjectName = "Sprite animation stepper";

    private static SpriteAnimationStepper instance;
    private static SpriteBase head;
    private static SpriteBase cursor;
    // The sprite the pass visits next: a step that removes it moves this on,
    // so the pass neither steps a sprite that left nor ends early.
    private static SpriteBase passNext;
    // Only written: see StepRun.
    private static SpriteBase readAhead;
    private static bool hiddenAhead;
    private static bool running;
    private static bool loopIdle = true;
    // A loop of an earlier stepper (or an earlier enabling) ends at its next
    // resume once this has moved on.
    private static int loopGeneration;

    public static SpriteAnimationStepper Instance
    {
        get
        {
            if (instance == null)
            {
                GameObject go = new GameObject(ObjectName);
                instance = (SpriteAnimationStepper)go.AddComponent(typeof(SpriteAnimationStepper));
            }
            return instance;
        }
    }

    public static bool IsRunning { get { return running; } }
    public static SpriteBase Head { get { return head; } }

    public static void Add(SpriteBase sprite)
    {
        if (KitValues.Missing(sprite, "Animation stepper", "", "sprite to step"))
            return;
        // A sprite already in the list is not linked again: a second link
        // would leave its old neighbour pointing at it after its removal,
        // and the stepper would step it (destroyed, too) for good.
        if (ReferenceEquals(head, sprite) || (object)sprite.prev != null)
            return;
        if ((object)head != null)
        {
            sprite.next = head;
            sprite.nextAnimated = head;
            head.prev = sprite;
            head = sprite;
        }
        else
        {
            head = sprite;
        }
        // Also with a non-empty list: a destroyed or disabled stepper left
        // its sprites without a loop.
        if (!running || instance == null)
            Instance.StartStepping();
    }

    public static void Remove(SpriteBase sprite)
    {
        if ((object)sprite == null)
        {
            KitValues.Missing(sprite, "Animation stepper", "", "sprite to stop stepping");
            return;
        }
        SpriteBase after = (SpriteBase)sprite.next;
        SpriteBase before = (SpriteBase)sprite.prev;
        if (ReferenceEquals(passNext, sprite))
            passNext = after;
        if (ReferenceEquals(head, sprite))
        {
            head = after;
            if (after != null)
                after.prev = null;
        }
        else if (after != null)
        {
            if (before != null)
            {
                before.next = after;
                before.nextAnimated = after;
            }
            after.prev = before;
        }
        else if (before != null)
        {
            before.next = null;
            before.nextAnimated = null;
        }
        sprite.prev = null;
        sprite.next = null;
        sprite.nextAnimated = null;
    }

    public void StartStepping()
    {
        if (running)
            return;
        // The engine refuses a coroutine on an inactive object: the loop is
        // not running then, and OnEnable starts it when the object is back.
        if (!gameObject.active)
            return;
        running = true;
        StartCoroutine(WaitForIdleLoop());
    }

    void Awake()
    {
        DontDestroyOnLoad(this);
    }

    // A re-enabled or new stepper picks up the sprites left in the list.
    void OnEnable()
    {
        if (instance == null)
            instance = this;
        if (instance == this && (object)head != null)
            StartStepping();
    }

    void OnDisable()
    {
        StopLoop();
    }

    void OnDestroy()
    {
        StopLoop();
    }

    private void StopLoop()
    {
        if (instance != null && instance != this)
            return;
        running = false;
        loopIdle = true;
        ++loopGeneration;
    }

    IEnumerator WaitForIdleLoop()
    {
        while (!loopIdle)
            yield return null;
        StartCoroutine(StepLoop());
    }

    IEnumerator StepLoop()
    {
        int generation = loopGeneration;
        float last = Time.realtimeSinceStartup;
        loopIdle = false;
        while (running && generation == loopGeneration)
        {
            yield return null;
            if (generation != loopGeneration)
                yield break;
            float now = Time.realtimeSinceStartup;
            float elapsed = now - last;
            last = now;
            StepAll(elapsed);
        }
        if (generation == loopGeneration)
            loopIdle = true;
    }

    // One pass: a sprite whose step throws is logged and the pass goes on
    // with the sprite after it.
    public static void StepAll(float elapsed)
    {
        cursor = head;
        while ((object)cursor != null)
        {
            try
            {
                StepRun(elapsed);
            }
            catch (Exception e)
            {
                Debug.LogError("Animation step of \"" + SafeName(cursor) + "\" failed: " + e);
                // A link that is not an animated sprite fails before the pass
                // has moved on: the pass ends there rather than retrying it.
                cursor = ReferenceEquals(passNext, cursor) ? null : passNext;
            }
        }
        passNext = null;
        readAhead = null;
    }

    // Steps from the cursor to the end of the list, outside the handler's
    // frame so that the sprite stays in a register; the cursor is left on a
    // sprite whose step throws.
    static void StepRun(float elapsed)
    {
        SpriteBase sprite = cursor;
        do
        {
            cursor = sprite;
            // A destroyed sprite has left the list in its OnDestroy: the pass
            // tests references only, not engine objects (an engine call each).
            // The sprite keeps its link typed as well: while the link is the
            // same object no cast is needed, and a link written elsewhere is
            // cast (and fails for a sprite that does not animate).
            SpriteBase after = sprite.nextAnimated;
            if ((object)after != (object)sprite.m_Next)
                sprite.nextAnimated = after = (SpriteBase)sprite.m_Next;
            passNext = after;
            // Read ahead, two sprites on: a sprite's link lies beside its
            // timing fields, which are then on their way before its step,
            // and its hidden flag just before its current frame, which a
            // frame step writes. (A stepped sprite is not hidden: hiding
            // pauses it; the flag is only read.)
            if ((object)after != null)
            {
                SpriteBase ahead = after.nextAnimated;
                if ((object)ahead != null)
                {
                    readAhead = ahead.nextAnimated;
                    if (ahead.hidden)
                        hiddenAhead = true;
                }
            }
            sprite.AdvanceAnim(elapsed);
            sprite = passNext;
        }
        while ((object)sprite != null);
        cursor = null;
    }

    static string SafeName(SpriteBase sprite)
    {
        try
        {
            return sprite.name;
        }
        catch (Exception)
        {
            return "a destroyed sprite";
        }
    }
}
