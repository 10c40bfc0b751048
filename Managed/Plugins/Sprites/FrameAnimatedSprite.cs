using System;
using System.Collections.Generic;
using VexelEngine;

// A sprite that plays flip-book animations: one run-time animation per
// authored clip, stepped by the animation stepper; the base of the sprite
// controls.
public abstract class FrameAnimatedSprite : SpriteBase
{
    [NonSerialized] public SpriteRuntimeAnimation[] animations = new SpriteRuntimeAnimation[0];
    [NonSerialized] public SpriteRuntimeAnimation curAnim;
    [NonSerialized] public Texture2D[] sourceTextures;
    [NonSerialized] public SpriteFrameData[] sourceFrameData;

    public abstract SpriteAnimationClip[] Clips { get; set; }

    public override void Awake()
    {
        base.Awake();
        BuildAnimations();
    }

    protected void BuildAnimations()
    {
        SpriteAnimationClip[] clips = Clips ?? new SpriteAnimationClip[0];
        animations = new SpriteRuntimeAnimation[clips.Length];
        for (int i = 0; i < clips.Length; ++i)
        {
            animations[i] = new SpriteRuntimeAnimation();
            animations[i].CopyFrom(clips[i], i);
        }
    }

    // ---- playing ----

    public void PlayAnim(SpriteRuntimeAnimation anim, int frame)
    {
        if (deleted || !OwnObject.active || anim == null)
            return;
        curAnim = anim;
        lastAnimIndex = anim.listIndex;
        anim.Rewind();
        anim.JumpToFrame(frame - 1);
        // A rate of exactly 0 shows one frame and is not stepped.
        secondsPerFrame = anim.frameRate != 0f ? KitValues.SequenceFrameSeconds(ref anim.frameRate, name, secondsPerFrame > 0f ? secondsPerFrame : 1f) : 1f;
        frameTimeAccumulator = secondsPerFrame;
        if ((anim.FrameCount > 1 || anim.endMode != ANIM_END_MODE.KEEP_LAST_FRAME) && anim.frameRate != 0f)
        {
            AdvanceAnim(0f);
            if (!stepping)
                AddToAnimatedList();
        }
        else
        {
            // Not stepped: also not by a registration an earlier play left.
            PauseAnim();
            if (animFinishedDelegate != null)
                animFinishedDelegate(this);
            AdvanceAnim(0f);
        }
    }

    public void PlayAnim(SpriteRuntimeAnimation anim)
    {
        PlayAnim(anim, 0);
    }

    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
    public void PlayAnim(int index, int frame)
    {
        if (index < 0 || index >= animations.Length)
        {
            Debug.LogError("Sprite \"" + name + "\" has no animation " + index + ".");
            return;
        }
        PlayAnim(animations[index], frame);
    }

    public override void PlayAnim(int index)
    {
        PlayAnim(index, 0);
    }

    public void PlayAnim(string animName, int frame)
    {
        SpriteRuntimeAnimation anim = GetAnim(animName);
        if (anim == null)
        {
            Debug.LogError("Sprite \"" + name + "\" has no animation \"" + animName + "\".");
            return;
        }
        PlayAnim(anim, frame);
    }

    public override void PlayAnim(string animName)
    {
        PlayAnim(animName, 0);
    }

    public void PlayAnimBackward(SpriteRuntimeAnimation anim, int frame)
    {
        if (anim == null)
            return;
        curAnim = anim;
        anim.Rewind();
        anim.RewindToEnd();
        if (frame >= 0)
            anim.JumpToFrame(frame + 1);
        if (anim.frameRate == 0f)
            anim.frameRate = KitValues.LowestFrameRate;
        secondsPerFrame = KitValues.SequenceFrameSeconds(ref anim.frameRate, name, secondsPerFrame > 0f ? secondsPerFrame : 1f);
        frameTimeAccumulator = secondsPerFrame;
        if (anim.FrameCount > 1)
        {
            AdvanceAnim(0f);
            if (!stepping)
                AddToAnimatedList();
        }
        else
        {
            // Not stepped: also not by a registration an earlier play left.
            PauseAnim();
            if (animFinishedDelegate != null)
                animFinishedDelegate(this);
            AdvanceAnim(0f);
        }
    }

    public void PlayAnimBackward(SpriteRuntimeAnimation anim)
    {
        PlayAnimBackward(anim, -1);
    }

    public void PlayAnimBackward(int index, int frame)
    {
        if (index < 0 || index >= animations.Length)
        {
            Debug.LogError("Sprite \"" + name + "\" has no animation " + index + ".");
            return;
        }
        PlayAnimBackward(animations[index], frame);
    }

    public override void PlayAnimBackward(int index)
    {
        PlayAnimBackward(index, -1);
    }

    public void PlayAnimBackward(string animName, int frame)
    {
        SpriteRuntimeAnimation anim = GetAnim(animName);
        if (anim == null)
        {
            Debug.LogError("Sprite \"" + name + "\" has no animation \"" + animName + "\".");
            return;
        }
        anim.RewindToEnd();
        PlayAnimBackward(anim, frame);
    }

    public override void PlayAnimBackward(string animName)
    {
        PlayAnimBackward(animName, -1);
    }

    public void DoAnim(SpriteRuntimeAnimation anim)
    {
        if (curAnim == null || curAnim != anim || !stepping)
            PlayAnim(anim);
    }

    public void DoAnim(int index)
    {
        if (curAnim == null || index < 0 || index >= animations.Length || curAnim != animations[index] || !stepping)
            PlayAnim(index);
    }

    public void DoAnim(string animName)
    {
        if (curAnim == null || curAnim.animName != animName || !stepping)
            PlayAnim(animName);
    }

    public void SetCurFrame(int index)
    {
        if (curAnim == null)
            return;
        curAnim.JumpToFrame(index - curAnim.Direction);
        frameTimeAccumulator = secondsPerFrame;
        AdvanceAnim(0f);
    }

    public override void HaltAnim()
    {
        RemoveFromAnimatedList();
        if (curAnim != null)
            curAnim.Rewind();
        RestoreStaticFrame();
    }

    public void UnpauseAnim()
    {
        if (curAnim != null)
            AddToAnimatedList();
    }

    public SpriteRuntimeAnimation GetCurAnim()
    {
        return curAnim;
    }

    public SpriteRuntimeAnimation GetAnim(string animName)
    {
        for (int i = 0; i < animations.Length; ++i)
            if (animations[i].animName == animName)
                return animations[i];
        return null;
    }

    public override int GetStateIndex(string stateName)
    {
        for (int i = 0; i < animations.Length; ++i)
            if (string.Equals(animations[i].animName, stateName, StringComparison.OrdinalIgnoreCase))
                return i;
        return -1;
    }

    public override void SetState(int index)
    {
        PlayAnim(index);
    }

    public override bool AdvanceAnim(float seconds)
    {
        if (curAnim == null)
            return false;
        // Written out rather than through the engine's Max (a call), and as
        // a statement: a conditional expression goes through memory. The
        // frames due are counted in a local and the field is set where a
        // finished animation or the end of the step shows it.
        if (seconds < 0f)
            seconds = 0f;
        frameTimeAccumulator += seconds;
        int steps = (int)(frameTimeAccumulator / secondsPerFrame);
        if (steps < 1)
        {
            pendingFrameSteps = steps;
            return true;
        }
        while (steps > 0)
        {
            if (curAnim.TryStepFrame(ref currentFrame))
            {
                --steps;
                frameTimeAccumulator -= secondsPerFrame;
                continue;
            }
            pendingFrameSteps = steps;
            return FinishAnim();
        }
        pendingFrameSteps = 0;
        ShowCurrentFrame();
        return true;
    }

    private void ShowCurrentFrame()
    {
        drawnUVs = currentFrame.uvs;
        SetPixelToUV();
        if (sizeFromTexels || sizeFromFrame)
            CalcSize();
        else if (anchor == ANCHOR.FRAME_OFFSETS)
            SetSize(width, height);
    }

    // The running animation has no frame left: its end mode, then the
    // finished delegate once.
    private bool FinishAnim()
    {
        switch (curAnim.endMode)
        {
            case ANIM_END_MODE.KEEP_LAST_FRAME:
                PauseAnim();
                ShowCurrentFrame();
                break;
            case ANIM_END_MODE.RESTORE_STATIC:
                RestoreStaticFrame();
                break;
            case ANIM_END_MODE.PLAY_PRIMARY_ANIM:
                if (RunFinishedDelegate())
                    PlayAnim(primaryAnim);
                return false;
            case ANIM_END_MODE.HIDE_SPRITE:
                Hide(true);
                break;
            case ANIM_END_MODE.DEACTIVATE_OBJECT:
                gameObject.active = false;
                break;
            case ANIM_END_MODE.DESTROY_OBJECT:
                if (!RunFinishedDelegate())
                    return false;
                if (!deleted)
                    OnDestroy();
                Destroy(gameObject);
                if (!stepping)
                    curAnim = null;
                return false;
        }
        RunFinishedDelegate();
        if (!stepping)
            curAnim = null;
        return false;
    }

    public override void Clear()
    {
        base.Clear();
        if (curAnim != null)
        {
            PauseAnim();
            curAnim = null;
        }
    }

    public override void Copy(SpriteRoot s)
    {
        base.Copy(s);
        FrameAnimatedSprite other = s as FrameAnimatedSprite;
        if (other == null)
            return;
        if (other.spriteQuad != null)
        {
            if (other.animations != null && other.animations.Length > 0)
            {
                animations = new SpriteRuntimeAnimation[other.animations.Length];
                for (int i = 0; i < animations.Length; ++i)
                    animations[i] = other.animations[i].Clone();
            }
        }
        else if (Clips != null)
        {
            SpriteAnimationClip[] saved = Clips;
            Clips = other.Clips;
            BuildAnimations();
            Clips = saved;
        }
    }

    public void CopyWithClips(SpriteRoot s)
    {
        base.Copy(s);
        FrameAnimatedSprite other = s as FrameAnimatedSprite;
        if (other == null)
            return;
        SpriteAnimationClip[] from = other.Clips ?? new SpriteAnimationClip[0];
        SpriteAnimationClip[] copies = new SpriteAnimationClip[from.Length];
        for (int i = 0; i < from.Length; ++i)
        {
            copies[i] = new SpriteAnimationClip();
            copies[i].Copy(from[i]);
        }
        Clips = copies;
        BuildAnimations();
    }

    public void Configure(float w, float h)
    {
        width = w;
        height = h;
        InitMeshRecord();
    }

    public void Configure(float w, float h, Material material)
    {
        width = w;
        height = h;
        OwnMeshQuad own = spriteQuad as OwnMeshQuad;
        if (!managed && own != null)
            own.Material = material;
        InitMeshRecord();
    }

    public virtual SpriteAnimationClip DefaultClip()
    {
        SpriteAnimationClip[] clips = Clips;
        return clips != null && clips.Length > 0 ? clips[0] : null;
    }

    public virtual SpriteFrameData DefaultFrameData()
    {
        SpriteAnimationClip clip = DefaultClip();
        return clip != null && clip.frames != null && clip.frames.Length > 0 ? clip.frames[0] : null;
    }

    public Texture2D[] SourceTextures { get { return sourceTextures; } }
    public SpriteFrameData[] SourceFrameData { get { return sourceFrameData; } }

    // Edit time: the textures of every clip frame and their frame records, in
    // matching order, for the atlas builder.
    public virtual void GatherSourceTextures(Func<string, string> guidToPath, Func<string, Type, object> load, Func<string, string> pathToGuid)
    {
        if (guidToPath == null || load == null || pathToGuid == null)
        {
            Debug.LogError("Sprite \"" + name + "\": gathering the source textures needs its three look-ups; nothing is gathered.");
            return;
        }
        List<Texture2D> textures = new List<Texture2D>();
        List<SpriteFrameData> frames = new List<SpriteFrameData>();
        GatherClipTextures(guidToPath, load, pathToGuid, textures, frames);
        sourceTextures = textures.ToArray();
        sourceFrameData = frames.ToArray();
    }

    protected void GatherClipTextures(Func<string, string> guidToPath, Func<string, Type, object> load, Func<string, string> pathToGuid,
                                      List<Texture2D> textures, List<SpriteFrameData> frames)
    {
        SpriteAnimationClip[] clips = Clips ?? new SpriteAnimationClip[0];
        foreach (SpriteAnimationClip clip in clips)
        {
            clip.BuildFrames();
            if (clip.frameGUIDs.Length >= clip.framePaths.Length)
            {
                for (int i = 0; i < clip.frameGUIDs.Length; ++i)
                {
                    textures.Add(load(guidToPath(clip.frameGUIDs[i]), typeof(Texture2D)) as Texture2D);
                    frames.Add(clip.frames[i]);
                }
                clip.framePaths = new string[0];
            }
            else
            {
                clip.frameGUIDs = new string[clip.framePaths.Length];
                clip.frames = new SpriteFrameData[clip.framePaths.Length];
                for (int i = 0; i < clip.framePaths.Length; ++i)
                {
                    clip.frames[i] = new SpriteFrameData();
                    if (string.IsNullOrEmpty(clip.framePaths[i]))
                        continue;
                    clip.frameGUIDs[i] = pathToGuid(clip.framePaths[i]);
                    textures.Add(load(clip.framePaths[i], typeof(Texture2D)) as Texture2D);
                    frames.Add(clip.frames[i]);
                }
            }
        }
    }

    public override Vector2 GetDefaultPixelSize(Func<string, string> guidToPath, Func<string, Type, object> load)
    {
        SpriteAnimationClip clip = DefaultClip();
        if (clip == null || clip.frameGUIDs == null || clip.frameGUIDs.Length == 0)
            return Vector2.zero;
        SpriteFrameData data = DefaultFrameData();
        if (data == null)
        {
            Debug.LogWarning("Sprite \"" + name + "\" has no frame data for its default clip.");
            return Vector2.zero;
        }
        Texture2D tex = load(guidToPath(clip.frameGUIDs[0]), typeof(Texture2D)) as Texture2D;
        if (tex == null)
        {
            Texture main = spriteQuad != null && spriteQuad.Material != null ? spriteQuad.Material.mainTexture : null;
            if (main == null)
                return Vector2.zero;
            return new Vector2(data.uvs.width * main.width, data.uvs.height * main.height);
        }
        return new Vector2(tex.width / (2f * data.sizeScale.x), tex.height / (2f * data.sizeScale.y));
    }
}

// The plain frame-animated sprite: it owns its clips.
public class AnimatedSprite : FrameAnimatedSprite
{
    public SpriteAnimationClip[] clips;

    public override SpriteAnimationClip[] Clips { get { return clips; } set { clips = value; } }

    public override void Awake()
    {
        if (clips == null)
            clips = new SpriteAnimationClip[0];
        base.Awake();
    }

    public override void Start()
    {
        base.Start();
        if (autoPlay && primaryAnim >= 0 && primaryAnim < animations.Length && Application.isPlaying)
            PlayAnim(primaryAnim);
    }
}

// A frame-animated sprite with a static frame of its own, shown while no
// animation plays; it starts its primary animation by itself.
public class StaticFrameSprite : FrameAnimatedSprite
{
    public string staticTexturePath = "";
    public string staticTextureGUID = "";
    public SpriteFrameData staticFrameData = new SpriteFrameData();
    public SpriteAnimationClip[] clips;
    [NonSerialized] public SPRITE_FRAME staticFrame = new SPRITE_FRAME(0f);

    public override SpriteAnimationClip[] Clips { get { return clips; } set { clips = value; } }

    public static StaticFrameSprite Create(string objectName, Vector3 position)
    {
        GameObject go = KitValues.NewObject(objectName, position, Quaternion.identity);
        return (StaticFrameSprite)go.AddComponent(typeof(StaticFrameSprite));
    }

    public static StaticFrameSprite Create(string objectName, Vector3 position, Quaternion rotation)
    {
        return (StaticFrameSprite)KitValues.NewObject(objectName, position, rotation).AddComponent(typeof(StaticFrameSprite));
    }

    public void AddAnimation(SpriteRuntimeAnimation anim)
    {
        SpriteRuntimeAnimation[] grown = new SpriteRuntimeAnimation[animations.Length + 1];
        animations.CopyTo(grown, 0);
        grown[animations.Length] = anim;
        animations = grown;
    }

    public override void Awake()
    {
        if (clips == null)
            clips = new SpriteAnimationClip[0];
        staticFrame = staticFrameData != null ? staticFrameData.ToStruct() : new SPRITE_FRAME(0f);
        base.Awake();
        currentFrame = staticFrame;
        // Set up here, not only in Start: a sprite the level left disabled is
        // woken but never started, and it still shows its static frame.
        InitMeshRecord();
    }

    public override void Start()
    {
        base.Start();
        if (autoPlay && primaryAnim >= 0 && primaryAnim < animations.Length && Application.isPlaying)
            PlayAnim(primaryAnim);
    }

    public override void InitUVs()
    {
        currentFrame = staticFrame;
        drawnUVs = staticFrame.uvs;
    }

    public override void Copy(SpriteRoot s)
    {
        base.Copy(s);
        StaticFrameSprite other = s as StaticFrameSprite;
        if (other == null)
            return;
        staticFrame = other.staticFrame;
        if (sizeFromTexels || sizeFromFrame)
            CalcSize();
        else
            SetSize(other.width, other.height);
        SetPixelToUV();
    }

    public override SpriteAnimationClip DefaultClip()
    {
        if (clips != null && clips.Length > 0 && primaryAnim >= 0 && primaryAnim < clips.Length)
            return clips[primaryAnim];
        return null;
    }

    public override SpriteFrameData DefaultFrameData()
    {
        return staticFrameData;
    }

    public override Vector2 GetDefaultPixelSize(Func<string, string> guidToPath, Func<string, Type, object> load)
    {
        if (string.IsNullOrEmpty(staticTextureGUID))
            return Vector2.zero;
        Texture2D tex = load(guidToPath(staticTextureGUID), typeof(Texture2D)) as Texture2D;
        if (tex == null)
            return Vector2.zero;
        return new Vector2(tex.width / (2f * staticFrameData.sizeScale.x), tex.height / (2f * staticFrameData.sizeScale.y));
    }

    public override void GatherSourceTextures(Func<string, string> guidToPath, Func<string, Type, object> load, Func<string, string> pathToGuid)
    {
        if (guidToPath == null || load == null || pathToGuid == null)
        {
            Debug.LogError("Sprite \"" + name + "\": gathering the source textures needs its three look-ups; nothing is gathered.");
            return;
        }
        List<Texture2D> textures = new List<Texture2D>();
        List<SpriteFrameData> frames = new List<SpriteFrameData>();
        GatherClipTextures(guidToPath, load, pathToGuid, textures, frames);
        if (staticTextureGUID != null && staticTextureGUID.Length > 1)
            staticTexturePath = guidToPath(staticTextureGUID);
        else
            staticTextureGUID = pathToGuid(staticTexturePath);
        textures.Add(load(staticTexturePath, typeof(Texture2D)) as Texture2D);
        frames.Add(staticFrameData);
        sourceTextures = textures.ToArray();
        sourceFrameData = frames.ToArray();
    }
}
