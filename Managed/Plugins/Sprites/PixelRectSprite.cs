using System;
using VexelEngine;

// The plain sprite: one rectangle of its texture, given in texels by its
// corner (counted from the texture's top-left) and its size.
public class PixelRectSprite : SpriteRoot
{
    public Vector2 pixelCorner;
    public Vector2 pixelSize;

    public static PixelRectSprite Create(string objectName, Vector3 position)
    {
        GameObject go = KitValues.NewObject(objectName, position, Quaternion.identity);
        return (PixelRectSprite)go.AddComponent(typeof(PixelRectSprite));
    }

    public static PixelRectSprite Create(string objectName, Vector3 position, Quaternion rotation)
    {
        return (PixelRectSprite)KitValues.NewObject(objectName, position, rotation).AddComponent(typeof(PixelRectSprite));
    }

    // Set up here, not only in Start: the engine wakes a component that the
    // level left disabled but never starts it, and its quad must still draw.
    public override void Awake()
    {
        base.Awake();
        InitMeshRecord();
    }

    public void Configure(float w, float h, Vector2 corner, Vector2 size, Material material)
    {
        width = w;
        height = h;
        pixelCorner = corner;
        pixelSize = size;
        OwnMeshQuad own = spriteQuad as OwnMeshQuad;
        if (!managed && own != null)
            own.Material = material;
        InitMeshRecord();
    }

    public void Configure(float w, float h, Vector2 corner, Vector2 size)
    {
        Configure(w, h, corner, size, spriteQuad != null ? spriteQuad.Material : null);
    }

    // The texel rectangle as UVs: the corner's point and the size's extent.
    public override void InitUVs()
    {
        Vector2 corner = PixelPointToUV(pixelCorner);
        Vector2 extent = PixelSizeToUV(pixelSize);
        drawnUVs = new Rect(corner.x, corner.y, extent.x, extent.y);
        currentFrame.uvs = drawnUVs;
    }

    public void SetPixelCorner(Vector2 corner)
    {
        if (!KitValues.Finite(corner))
        {
            KitValues.Refuse("Sprite", name, "texel corner", KitValues.Text(corner.x, corner.y));
            return;
        }
        pixelCorner = corner;
        Vector2 c = PixelPointToUV(corner);
        Vector2 extent = PixelSizeToUV(pixelSize);
        drawnUVs = new Rect(c.x, c.y, extent.x, extent.y);
        SetPixelToUV();
        if (sizeFromTexels || sizeFromFrame)
            CalcSize();
    }

    public void SetPixelCorner(int x, int y)
    {
        SetPixelCorner(new Vector2((float)x, (float)y));
    }

    public void SetPixelSize(Vector2 size)
    {
        if (!KitValues.Finite(size))
        {
            KitValues.Refuse("Sprite", name, "texel size", KitValues.Text(size.x, size.y));
            return;
        }
        pixelSize = size;
        Vector2 extent = PixelSizeToUV(size);
        drawnUVs.width = extent.x;
        drawnUVs.height = extent.y;
        if (sizeFromTexels || sizeFromFrame)
            CalcSize();
    }

    public void SetPixelSize(int x, int y)
    {
        SetPixelSize(new Vector2((float)x, (float)y));
    }

    public override void SetState(int index) { }
    public override int GetStateIndex(string stateName) { return -1; }

    public override Vector2 GetDefaultPixelSize(Func<string, string> idToPath, Func<string, Type, object> loadAsset)
    {
        return pixelSize;
    }

    public override void Copy(SpriteRoot s)
    {
        base.Copy(s);
        PixelRectSprite other = s as PixelRectSprite;
        if (other == null)
            return;
        pixelCorner = other.pixelCorner;
        pixelSize = other.pixelSize;
        InitUVs();
        SetPixelToUV(other.pixelInset);
        if (sizeFromTexels || sizeFromFrame)
            CalcSize();
        else
            SetSize(other.width, other.height);
    }

    protected override SpriteRootMirror NewMirror()
    {
        return new PixelRectSpriteMirror();
    }
}

public class PixelRectSpriteMirror : SpriteRootMirror
{
    public Vector2 pixelCorner, pixelSize;

    public override void Mirror(SpriteRoot s)
    {
        base.Mirror(s);
        PixelRectSprite p = s as PixelRectSprite;
        AnimatedPixelRectSprite a = s as AnimatedPixelRectSprite;
        pixelCorner = p != null ? p.pixelCorner : a != null ? a.pixelCorner : Vector2.zero;
        pixelSize = p != null ? p.pixelSize : a != null ? a.pixelSize : Vector2.zero;
    }

    public override bool DidChange(SpriteRoot s)
    {
        if (base.DidChange(s))
            return true;
        PixelRectSprite p = s as PixelRectSprite;
        AnimatedPixelRectSprite a = s as AnimatedPixelRectSprite;
        Vector2 corner = p != null ? p.pixelCorner : a != null ? a.pixelCorner : Vector2.zero;
        Vector2 size = p != null ? p.pixelSize : a != null ? a.pixelSize : Vector2.zero;
        return corner != pixelCorner || size != pixelSize;
    }
}

// The animated pixel-rectangle sprite: its static look a texel rectangle, its
// animations cell-grid sequences cut from its texture.
public class AnimatedPixelRectSprite : SpriteBase
{
    public CellGridSequence[] sequences;
    [NonSerialized] public CellGridSequence curSequence;
    public Vector2 pixelCorner;
    public Vector2 pixelSize;

    public static AnimatedPixelRectSprite Create(string objectName, Vector3 position)
    {
        GameObject go = KitValues.NewObject(objectName, position, Quaternion.identity);
        return (AnimatedPixelRectSprite)go.AddComponent(typeof(AnimatedPixelRectSprite));
    }

    public static AnimatedPixelRectSprite Create(string objectName, Vector3 position, Quaternion rotation)
    {
        return (AnimatedPixelRectSprite)KitValues.NewObject(objectName, position, rotation).AddComponent(typeof(AnimatedPixelRectSprite));
    }

    public override void Awake()
    {
        base.Awake();
        if (sequences == null)
            sequences = new CellGridSequence[0];
        BindSequences();
        // As the plain pixel rectangle: a disabled sprite is drawn too.
        InitMeshRecord();
    }

    // Each sequence learns its place and cuts its frames from the texture.
    public void BindSequences()
    {
        for (int i = 0; i < sequences.Length; ++i)
        {
            sequences[i].listIndex = i;
            sequences[i].BuildFrames(this);
        }
    }

    public override void Start()
    {
        base.Start();
        // The texture size is known now: cut the frames again.
        BindSequences();
        if (autoPlay && primaryAnim >= 0 && primaryAnim < sequences.Length && Application.isPlaying)
            PlayAnim(primaryAnim);
    }

    public void Configure(float w, float h, Vector2 corner, Vector2 size, Material material)
    {
        width = w;
        height = h;
        pixelCorner = corner;
        pixelSize = size;
        OwnMeshQuad own = spriteQuad as OwnMeshQuad;
        if (!managed && own != null)
            own.Material = material;
        InitMeshRecord();
    }

    public void Configure(float w, float h, Vector2 corner, Vector2 size)
    {
        Configure(w, h, corner, size, spriteQuad != null ? spriteQuad.Material : null);
    }

    public override void InitUVs()
    {
        Vector2 corner = PixelPointToUV(pixelCorner);
        Vector2 extent = PixelSizeToUV(pixelSize);
        drawnUVs = new Rect(corner.x, corner.y, extent.x, extent.y);
    }

    public void SetPixelCorner(Vector2 corner)
    {
        if (!KitValues.Finite(corner))
        {
            KitValues.Refuse("Sprite", name, "texel corner", KitValues.Text(corner.x, corner.y));
            return;
        }
        pixelCorner = corner;
        Vector2 c = PixelPointToUV(corner);
        Vector2 extent = PixelSizeToUV(pixelSize);
        drawnUVs = new Rect(c.x, c.y, extent.x, extent.y);
        SetPixelToUV();
        if (sizeFromTexels || sizeFromFrame)
            CalcSize();
    }

    public void SetPixelCorner(int x, int y)
    {
        SetPixelCorner(new Vector2((float)x, (float)y));
    }

    public void SetPixelSize(Vector2 size)
    {
        if (!KitValues.Finite(size))
        {
            KitValues.Refuse("Sprite", name, "texel size", KitValues.Text(size.x, size.y));
            return;
        }
        pixelSize = size;
        Vector2 extent = PixelSizeToUV(size);
        drawnUVs.width = extent.x - 2f * uvInset.x;
        drawnUVs.height = extent.y - 2f * uvInset.y;
        if (sizeFromTexels || sizeFromFrame)
            CalcSize();
    }

    public void SetPixelSize(int x, int y)
    {
        SetPixelSize(new Vector2((float)x, (float)y));
    }

    public override Vector2 GetDefaultPixelSize(Func<string, string> idToPath, Func<string, Type, object> loadAsset)
    {
        return pixelSize;
    }

    public void AddAnimation(CellGridSequence sequence)
    {
        if (KitValues.Missing(sequence, "Sprite", name, "sequence to add"))
            return;
        if (sequences == null)
            sequences = new CellGridSequence[0];
        CellGridSequence[] grown = new CellGridSequence[sequences.Length + 1];
        sequences.CopyTo(grown, 0);
        grown[sequences.Length] = sequence;
        sequence.listIndex = sequences.Length;
        sequences = grown;
    }

    public CellGridSequence GetCurAnim() { return curSequence; }

    public CellGridSequence GetAnim(string seqName)
    {
        foreach (CellGridSequence s in sequences)
            if (s.seqName == seqName)
                return s;
        return null;
    }

    public override int GetStateIndex(string stateName)
    {
        for (int i = 0; i < sequences.Length; ++i)
            if (string.Equals(sequences[i].seqName, stateName, StringComparison.OrdinalIgnoreCase))
                return i;
        return -1;
    }

    public override void SetState(int index)
    {
        PlayAnim(index);
    }

    // Whether a play is stepped depends on the frames there are, not on the
    // steps a play takes: a part that loops for ever has no step count
    // (-1), and yet it must play.
    static int FrameCount(CellGridSequence anim)
    {
        int frames = 0;
        for (int i = 0; anim.parts != null && i < anim.parts.Length; ++i)
            frames += anim.parts[i].FrameCount;
        return frames;
    }

    public void PlayAnim(CellGridSequence anim)
    {
        if (deleted || !OwnObject.active || anim == null)
            return;
        curSequence = anim;
        lastAnimIndex = anim.listIndex;
        anim.Rewind();
        // A rate of exactly 0 shows one frame and is not stepped.
        secondsPerFrame = anim.frameRate != 0f ? KitValues.SequenceFrameSeconds(ref anim.frameRate, name, secondsPerFrame > 0f ? secondsPerFrame : 1f) : 1f;
        frameTimeAccumulator = secondsPerFrame;
        if ((FrameCount(anim) > 1 || anim.endMode != ANIM_END_MODE.KEEP_LAST_FRAME) && anim.frameRate != 0f)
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

    public override void PlayAnim(int index)
    {
        if (index < 0 || index >= sequences.Length)
        {
            Debug.LogError("Sprite \"" + name + "\" has no animation " + index + ".");
            return;
        }
        PlayAnim(sequences[index]);
    }

    public override void PlayAnim(string seqName)
    {
        CellGridSequence s = GetAnim(seqName);
        if (s == null)
        {
            Debug.LogError("Sprite \"" + name + "\" has no animation \"" + seqName + "\".");
            return;
        }
        PlayAnim(s);
    }

    public void PlayAnimBackward(CellGridSequence anim)
    {
        if (anim == null)
            return;
        curSequence = anim;
        anim.Rewind();
        anim.RewindToEnd();
        if (anim.frameRate == 0f)
            anim.frameRate = KitValues.LowestFrameRate;
        secondsPerFrame = KitValues.SequenceFrameSeconds(ref anim.frameRate, name, secondsPerFrame > 0f ? secondsPerFrame : 1f);
        frameTimeAccumulator = secondsPerFrame;
        if (FrameCount(anim) > 1)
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

    public override void PlayAnimBackward(int index)
    {
        if (index < 0 || index >= sequences.Length)
        {
            Debug.LogError("Sprite \"" + name + "\" has no animation " + index + ".");
            return;
        }
        PlayAnimBackward(sequences[index]);
    }

    public override void PlayAnimBackward(string seqName)
    {
        CellGridSequence s = GetAnim(seqName);
        if (s == null)
        {
            Debug.LogError("Sprite \"" + name + "\" has no animation \"" + seqName + "\".");
            return;
        }
        s.RewindToEnd();
        PlayAnimBackward(s);
    }

    public void DoAnim(CellGridSequence anim)
    {
        if (curSequence == null || curSequence != anim || !stepping)
            PlayAnim(anim);
    }

    public void DoAnim(int index)
    {
        if (curSequence == null || index < 0 || index >= sequences.Length || curSequence != sequences[index] || !stepping)
            PlayAnim(index);
    }

    public void DoAnim(string seqName)
    {
        if (curSequence == null || curSequence.seqName != seqName || !stepping)
            PlayAnim(seqName);
    }

    public override void HaltAnim()
    {
        RemoveFromAnimatedList();
        if (curSequence != null)
            curSequence.Rewind();
        RestoreStaticFrame();
    }

    public void UnpauseAnim()
    {
        if (curSequence != null)
            AddToAnimatedList();
    }

    public override bool AdvanceAnim(float seconds)
    {
        if (curSequence == null)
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
            if (curSequence.TryStepFrame(ref currentFrame))
            {
                --steps;
                frameTimeAccumulator -= secondsPerFrame;
                continue;
            }
            pendingFrameSteps = steps;
            return FinishAnim();
        }
        pendingFrameSteps = 0;
        ShowFrame();
        return true;
    }

    private void ShowFrame()
    {
        drawnUVs = currentFrame.uvs;
        SetPixelToUV();
        if (sizeFromTexels || sizeFromFrame)
            CalcSize();
    }

    private bool FinishAnim()
    {
        switch (curSequence.endMode)
        {
            case ANIM_END_MODE.KEEP_LAST_FRAME:
                PauseAnim();
                ShowFrame();
                break;
            case ANIM_END_MODE.RESTORE_STATIC:
                RestoreStaticFrame();
                curSequence = null;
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
                    curSequence = null;
                return false;
        }
        RunFinishedDelegate();
        if (!stepping)
            curSequence = null;
        return false;
    }

    public override void Clear()
    {
        base.Clear();
        if (curSequence != null)
        {
            PauseAnim();
            curSequence = null;
        }
    }

    public override void Copy(SpriteRoot s)
    {
        base.Copy(s);
        AnimatedPixelRectSprite other = s as AnimatedPixelRectSprite;
        if (other == null)
            return;
        pixelCorner = other.pixelCorner;
        pixelSize = other.pixelSize;
        InitUVs();
        SetPixelToUV(other.pixelInset);
        if (sizeFromTexels || sizeFromFrame)
            CalcSize();
        else
            SetSize(other.width, other.height);
        if (other.sequences != null && other.sequences.Length > 0)
        {
            sequences = new CellGridSequence[other.sequences.Length];
            for (int i = 0; i < sequences.Length; ++i)
                sequences[i] = other.sequences[i].Clone();
        }
        BindSequences();
    }

    protected override SpriteRootMirror NewMirror()
    {
        return new PixelRectSpriteMirror();
    }
}
