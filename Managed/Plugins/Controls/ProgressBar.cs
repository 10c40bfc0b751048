using System;
using VexelEngine;

// A value from 0 to 1 as a horizontal bar: the bar's own sprite is the
// filled part cut to the value, an empty-part sprite made at start-up shows
// the rest. It takes no pointer input.
public class ProgressBar : SpriteControlBase
{
    [NonSerialized] public FrameAnimatedSprite emptySprite;
    public SpriteAnimationClip[] stateClips = new SpriteAnimationClip[]
    {
        new SpriteAnimationClip(KitTexts.ProgressClipNames[0]), new SpriteAnimationClip(KitTexts.ProgressClipNames[1])
    };
    public SpriteRoot[] filledLayers = new SpriteRoot[0];
    public SpriteRoot[] emptyLayers = new SpriteRoot[0];
    [NonSerialized] public int[] filledLayerAnims;
    [NonSerialized] public int[] emptyLayerAnims;
    public float fraction;

    public static ProgressBar Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (ProgressBar)go.AddComponent(typeof(ProgressBar));
    }

    public static ProgressBar Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (ProgressBar)go.AddComponent(typeof(ProgressBar));
    }

    public override SpriteAnimationClip[] Clips { get { return stateClips; } set { stateClips = value; } }

    public override TransitionList[] StateTransitions { get { return null; } set { } }

    public override TransitionList TransitionsOf(int state)
    {
        return null;
    }

    public float Fraction
    {
        get { return fraction; }
        set
        {
            // Clamping lets NaN through, and the fill would take it.
            if (!KitValues.Finite(value))
            {
                KitValues.Refuse("Progress bar", name, "fraction", KitValues.Text(value), "not a finite number");
                return;
            }
            fraction = Mathf.Clamp01(value);
            UpdateFill();
        }
    }

    void UpdateFill()
    {
        float t = fraction;
        TruncateFractionA(t);
        if (emptySprite != null)
            emptySprite.TruncateFractionB(1f - t);
        for (int i = 0; i < filledLayers.Length; ++i)
            if (filledLayers[i] != null)
                filledLayers[i].TruncateFractionA(t);
        for (int i = 0; i < emptyLayers.Length; ++i)
            if (emptyLayers[i] != null)
                emptyLayers[i].TruncateFractionB(1f - t);
    }

    static SpriteRoot[] Present(SpriteRoot[] layers)
    {
        if (layers == null)
            return new SpriteRoot[0];
        int n = 0;
        foreach (SpriteRoot l in layers)
            if (l != null)
                ++n;
        SpriteRoot[] present = new SpriteRoot[n];
        n = 0;
        foreach (SpriteRoot l in layers)
            if (l != null)
                present[n++] = l;
        return present;
    }

    int[] LayerLooks(SpriteRoot[] layers, string look)
    {
        if (layers == null)
            return new int[0];
        int[] anims = new int[layers.Length];
        for (int i = 0; i < layers.Length; ++i)
        {
            anims[i] = -1;
            if (layers[i] == null)
            {
                Debug.LogError("Progress bar \"" + name + "\" has a missing layer sprite (number " + i + ").");
                continue;
            }
            anims[i] = layers[i].GetStateIndex(look);
            if (anims[i] != -1)
                layers[i].SetState(anims[i]);
        }
        return anims;
    }

    public override void Start()
    {
        // No layer list is a list of none.
        if (filledLayers == null)
            filledLayers = new SpriteRoot[0];
        if (emptyLayers == null)
            emptyLayers = new SpriteRoot[0];
        base.Start();
        // Null layers stay out of the groups the control base cuts.
        layerGroups = new SpriteRoot[][] { Present(filledLayers), Present(emptyLayers) };
        if (Application.isPlaying)
        {
            filledLayerAnims = LayerLooks(filledLayers, KitTexts.FilledLayerName);
            emptyLayerAnims = LayerLooks(emptyLayers, KitTexts.EmptyLayerName);

            GameObject go = MakeChildObject(KitTexts.EmptyBarSuffix, Vector3.zero);
            AnimatedSprite empty = (AnimatedSprite)go.AddComponent(typeof(AnimatedSprite));
            emptySprite = empty;
            empty.plane = plane;
            empty.sizeFromFrame = sizeFromFrame;
            empty.sizeFromTexels = sizeFromTexels;
            empty.persistent = persistent;
            ShareManager(empty, drawOrder, "Progress bar \"", NoManagerEnd);
            empty.SetAnchor(anchor);
            empty.Configure(width, height, spriteQuad != null ? spriteQuad.Material : null);
            if (stateClips != null && stateClips.Length > 1 && stateClips[1] != null && stateClips[1].frames != null &&
                stateClips[1].frames.Length > 0)
            {
                SpriteRuntimeAnimation anim = new SpriteRuntimeAnimation();
                anim.CopyFrom(stateClips[1], 0);
                empty.animations = new SpriteRuntimeAnimation[] { anim };
                empty.PlayAnim(0, 0);
            }
            empty.viewCamera = viewCamera;
            empty.Hide(hidden);
            Fraction = fraction;
            if (ownerContainer != null)
                ownerContainer.AttachChild(go);
            SetState(0);
        }
        if (managed && hidden)
            Hide(true);
    }

    public override void InitUVs()
    {
        ShowFirstFrameOf(0);
    }

    public override void Hide(bool hide)
    {
        base.Hide(hide);
        if (emptySprite != null)
            emptySprite.Hide(hide);
    }

    public override void SetColor(Color c)
    {
        base.SetColor(c);
        if (emptySprite != null)
            emptySprite.SetColor(c);
    }

    public override void Unclip()
    {
        base.Unclip();
        if (emptySprite != null)
            emptySprite.Unclip();
    }

    public override bool Clipped
    {
        get { return clipped; }
        set
        {
            base.Clipped = value;
            if (emptySprite != null)
                emptySprite.Clipped = value;
        }
    }

    public override Rect3D ClippingRect
    {
        get { return clippingRect; }
        set
        {
            base.ClippingRect = value;
            if (emptySprite != null)
                emptySprite.ClippingRect = value;
        }
    }

    public override IControlContainer OwnerContainer
    {
        get { return ownerContainer; }
        set
        {
            if (!ReferenceEquals(value, ownerContainer) && emptySprite != null)
            {
                if (ownerContainer != null)
                    ownerContainer.DetachChild(emptySprite.gameObject);
                if (value != null)
                    value.AttachChild(emptySprite.gameObject);
            }
            base.OwnerContainer = value;
        }
    }

    // The bar takes no input and passes none on.
    public override void OnPointer(ref POINTER_INFO ptr)
    {
    }

    public override void CopyFrom(SpriteRoot s, int parts)
    {
        base.CopyFrom(s, parts);
        ProgressBar b = s as ProgressBar;
        if (b == null || !Application.isPlaying)
            return;
        if ((parts & COPY_PART.SPRITE) != 0 && emptySprite != null && b.emptySprite != null)
            emptySprite.Copy(b.emptySprite);
    }
}
