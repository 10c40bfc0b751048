using VexelEngine;

// A layer with animations for every button state but Over.
public class LayerSprite : FrameAnimatedSprite
{
    public SpriteAnimationClip[] clips = new SpriteAnimationClip[]
    {
        new SpriteAnimationClip(KitTexts.ButtonLayerNames[0]), new SpriteAnimationClip(KitTexts.ButtonLayerNames[2]),
        new SpriteAnimationClip(KitTexts.ButtonLayerNames[3])
    };

    public override SpriteAnimationClip[] Clips { get { return clips; } set { clips = value; } }
}
