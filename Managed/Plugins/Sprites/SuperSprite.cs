using System;
using VexelEngine;

// One step of a super sprite's sequence: a frame-animated sprite playing one
// named animation.
[Serializable]
public class SuperSpriteAnimElement
{
    public FrameAnimatedSprite sprite;
    public string animName;
    [NonSerialized] public SpriteRuntimeAnimation anim;

    public void Init()
    {
        if (sprite == null)
            return;
        GameObject go = sprite.gameObject;
        bool wasActive = go.active;
        if (!wasActive)
            go.active = true;
        anim = sprite.GetAnim(animName);
        if (!wasActive)
            go.active = false;
        if (anim == null)
            Debug.LogError("Super sprite step: no animation \"" + animName + "\" on \"" + go.name + "\".");
    }

    public void Play()
    {
        if (KitValues.Missing(sprite, "Super sprite step", animName, "sprite to play"))
            return;
        sprite.PlayAnim(anim);
    }

    public void PlayReversed()
    {
        if (KitValues.Missing(sprite, "Super sprite step", animName, "sprite to play"))
            return;
        sprite.PlayAnimBackward(anim);
    }
}

// A sequence of steps, each shown and played in turn.
[Serializable]
public class SuperSpriteAnim
{
    public delegate void AnimCompleteDelegate(SuperSpriteAnim anim);

    public enum END_ACTION { Do_Nothing = 0, Play_Default_Anim = 1, Deactivate = 2, Destroy = 3 }

    public string name;
    public SuperSpriteAnimElement[] spriteAnims = new SuperSpriteAnimElement[0];
    [NonSerialized] public AnimCompleteDelegate onComplete;
    [NonSerialized] public int index;
    public int loopCycles;
    public bool pingPong;
    public END_ACTION onAnimEnd = END_ACTION.Do_Nothing;
    public bool deactivateNonPlaying;
    public bool deactivateRecursively;
    [NonSerialized] protected int curElement;
    [NonSerialized] protected int stepDir = 1;
    [NonSerialized] protected int loopsDone;
    [NonSerialized] protected bool isRunning;

    public int CurrentStep { get { return curElement; } }
    public int StepDirection { get { return stepDir; } }

    public void Init(int i, AnimCompleteDelegate handler)
    {
        onComplete = handler;
        index = i;
        System.Collections.Generic.List<SuperSpriteAnimElement> kept = new System.Collections.Generic.List<SuperSpriteAnimElement>();
        foreach (SuperSpriteAnimElement e in spriteAnims ?? new SuperSpriteAnimElement[0])
        {
            if (e == null || e.sprite == null)
                continue;
            e.Init();
            HideSprite(e.sprite, true);
            kept.Add(e);
        }
        spriteAnims = kept.ToArray();
    }

    public void HideSprite(FrameAnimatedSprite s, bool hide)
    {
        if (KitValues.Missing(s, "Super sprite sequence", name, "sprite to hide or show"))
            return;
        if (deactivateNonPlaying)
        {
            if (deactivateRecursively)
                s.gameObject.SetActiveRecursively(!hide);
            else
                s.gameObject.active = !hide;
        }
        else
        {
            s.Hide(hide);
        }
    }

    public void Reset()
    {
        Stop();
        curElement = 0;
        stepDir = 1;
        loopsDone = 0;
        foreach (SuperSpriteAnimElement e in spriteAnims)
            HideSprite(e.sprite, true);
    }

    public void Play()
    {
        if (curElement < 0 || curElement >= spriteAnims.Length)
            return;
        isRunning = true;
        FrameAnimatedSprite s = spriteAnims[curElement].sprite;
        s.animFinishedDelegate = OnSpriteAnimEnded;
        HideSprite(s, false);
        spriteAnims[curElement].Play();
    }

    public void Stop()
    {
        isRunning = false;
        if (curElement < 0 || curElement >= spriteAnims.Length)
            return;
        FrameAnimatedSprite s = spriteAnims[curElement].sprite;
        s.HaltAnim();
        s.animFinishedDelegate = null;
    }

    public void Pause()
    {
        isRunning = false;
        FrameAnimatedSprite s = GetCurrentSprite();
        if (s != null)
            s.PauseAnim();
    }

    public void Unpause()
    {
        isRunning = true;
        FrameAnimatedSprite s = GetCurrentSprite();
        if (s != null)
            s.UnpauseAnim();
    }

    public bool IsRunning { get { return isRunning; } }

    public FrameAnimatedSprite GetCurrentSprite()
    {
        return curElement >= 0 && curElement < spriteAnims.Length ? spriteAnims[curElement].sprite : null;
    }

    public void Hide(bool hide)
    {
        FrameAnimatedSprite s = GetCurrentSprite();
        if (s != null)
            HideSprite(s, hide);
    }

    public bool IsHidden()
    {
        FrameAnimatedSprite s = GetCurrentSprite();
        return s != null && s.IsHidden;
    }

    public void Delete()
    {
        foreach (SuperSpriteAnimElement e in spriteAnims)
        {
            if (e.sprite == null)
                continue;
            e.sprite.Delete();
            DestroyObject(e.sprite.gameObject);
        }
    }

    static void DestroyObject(GameObject go)
    {
        VexelEngine.Object.Destroy(go);
    }

    public void OnSpriteAnimEnded(SpriteBase finishedBase)
    {
        if (KitValues.Missing(finishedBase as FrameAnimatedSprite, "Super sprite sequence", name, "frame-animated sprite whose animation ended"))
            return;
        FrameAnimatedSprite finished = finishedBase as FrameAnimatedSprite;
        int n = spriteAnims.Length;
        int following = curElement + stepDir;
        if (following >= 0 && following < n)
        {
            finished.animFinishedDelegate = null;
            HideSprite(finished, true);
            curElement = following;
        }
        else if (stepDir > 0 && pingPong)
        {
            stepDir = -1;
            SpriteRuntimeAnimation a = spriteAnims[curElement].anim;
            finished.PlayAnimBackward(a, a != null ? a.FrameCount - 2 : -1);
            return;
        }
        else
        {
            if (loopsDone + 1 > loopCycles && loopCycles != -1)
            {
                isRunning = false;
                finished.animFinishedDelegate = null;
                if (onComplete != null)
                    onComplete(this);
                return;
            }
            ++loopsDone;
            if (pingPong)
            {
                spriteAnims[curElement].sprite.PlayAnim(spriteAnims[curElement].anim, 1);
                stepDir = 1;
                return;
            }
            HideSprite(finished, true);
            finished.animFinishedDelegate = null;
            curElement = 0;
        }
        FrameAnimatedSprite shown = spriteAnims[curElement].sprite;
        HideSprite(shown, false);
        shown.animFinishedDelegate = OnSpriteAnimEnded;
        if (stepDir > 0)
            spriteAnims[curElement].Play();
        else
            spriteAnims[curElement].PlayReversed();
    }
}

// Plays sequences whose steps are frame-animated sprites of their own.
public class SuperSprite : MonoBehaviour
{
    public delegate void AnimCompleteDelegate(SuperSprite sprite);

    public SuperSpriteAnim[] animations = new SuperSpriteAnim[0];
    [NonSerialized] public SuperSpriteAnim curAnim;
    [NonSerialized] public AnimCompleteDelegate animCompleteDelegate;
    public bool playDefaultOnStart;
    public int defaultAnim;
    [NonSerialized] public bool animating;
    [NonSerialized] public bool initialized;

    // Runs once: a PlayAnim before the engine's Start runs it, and the engine's
    // call that follows must not set the sequences up again (that would hide
    // the step playing and so pause it).
    public void Start()
    {
        if (initialized)
            return;
        initialized = true;
        if (animations == null)
            animations = new SuperSpriteAnim[0];
        for (int i = 0; i < animations.Length; ++i)
            if (animations[i] != null)
                animations[i].Init(i, AnimFinished);
        // The checked by-index play: a default past the sequences plays nothing.
        if (playDefaultOnStart)
            PlayAnim(defaultAnim);
    }

    public void PlayAnim(SuperSpriteAnim a)
    {
        if (!initialized)
            Start();
        if (a == null)
            return;
        if (curAnim != null)
            curAnim.Hide(true);
        curAnim = a;
        a.Reset();
        animating = true;
        a.Play();
    }

    public void PlayAnim(int i)
    {
        if (i >= 0 && i < animations.Length)
            PlayAnim(animations[i]);
    }

    public void PlayAnim(string animName)
    {
        SuperSpriteAnim a = GetAnim(animName);
        if (a != null)
            PlayAnim(a);
    }

    public void DoAnim(SuperSpriteAnim a)
    {
        if (curAnim != a || !animating)
            PlayAnim(a);
    }

    public void DoAnim(int i)
    {
        if (curAnim == null || curAnim != GetAnim(i) || !animating)
            PlayAnim(i);
    }

    public void DoAnim(string animName)
    {
        if (curAnim == null || curAnim != GetAnim(animName) || !animating)
            PlayAnim(animName);
    }

    public void StopAnim()
    {
        if (curAnim != null)
            curAnim.Stop();
        animating = false;
    }

    public void PauseAnim()
    {
        if (curAnim != null)
            curAnim.Pause();
        animating = false;
    }

    public void UnpauseAnim()
    {
        if (curAnim != null)
            curAnim.Unpause();
        animating = true;
    }

    public void Hide(bool hide)
    {
        if (curAnim == null)
            return;
        curAnim.Hide(hide);
        if (animating && hide)
            curAnim.Pause();
        else if (animating && !hide)
            curAnim.Unpause();
    }

    public bool IsHidden()
    {
        return curAnim != null && curAnim.IsHidden();
    }

    public SuperSpriteAnim GetCurAnim() { return curAnim; }

    public FrameAnimatedSprite GetCurrentSprite()
    {
        return curAnim != null ? curAnim.GetCurrentSprite() : null;
    }

    public SuperSpriteAnim GetAnim(int i)
    {
        return i >= 0 && i < animations.Length ? animations[i] : null;
    }

    public SuperSpriteAnim GetAnim(string animName)
    {
        foreach (SuperSpriteAnim a in animations)
            if (a != null && a.name == animName)
                return a;
        return null;
    }

    public bool IsAnimating { get { return animating; } }

    public void SetAnimCompleteDelegate(AnimCompleteDelegate del)
    {
        animCompleteDelegate = del;
    }

    public void AnimFinished(SuperSpriteAnim a)
    {
        animating = false;
        if (animCompleteDelegate != null)
            animCompleteDelegate(this);
        if (curAnim == null)
            return;
        switch (curAnim.onAnimEnd)
        {
            case SuperSpriteAnim.END_ACTION.Play_Default_Anim:
                PlayAnim(defaultAnim);
                break;
            case SuperSpriteAnim.END_ACTION.Deactivate:
                gameObject.SetActiveRecursively(false);
                break;
            case SuperSpriteAnim.END_ACTION.Destroy:
                foreach (SuperSpriteAnim each in animations)
                    if (each != null)
                        each.Delete();
                Destroy(gameObject);
                break;
        }
    }
}
