using VexelEngine;

// Edit time only: the last seen settings of one sprite, so that a designer's
// plain field change gets the side effects an operation would have had.
public class SpriteRootMirror
{
    public SpriteManager manager;
    public Camera viewCamera;
    public SpriteRoot.ScreenPlacement screenPlacement = new SpriteRoot.ScreenPlacement();
    public bool managed;
    public int drawOrder;
    public SpriteRoot.PLANE plane;
    public SpriteRoot.WINDING winding;
    public float width, height;
    public Vector2 pixelInset;
    public SpriteRoot.ANCHOR anchor;
    public Vector3 offset;
    public Color color;
    public bool sizeFromTexels, sizeFromFrame, screenPositionSet;
    public Vector3 screenPosition;
    public bool startHidden;

    public virtual void Mirror(SpriteRoot s)
    {
        if (KitValues.Missing(s, "Sprite mirror", "", "sprite to mirror"))
            return;
        manager = s.manager;
        viewCamera = s.viewCamera;
        screenPlacement.CopyFrom(s.screenPlacement);
        managed = s.managed;
        drawOrder = s.drawOrder;
        plane = s.plane;
        winding = s.winding;
        width = s.width;
        height = s.height;
        pixelInset = s.pixelInset;
        anchor = s.anchor;
        offset = s.offset;
        color = s.color;
        sizeFromTexels = s.sizeFromTexels;
        sizeFromFrame = s.sizeFromFrame;
        screenPositionSet = s.screenPositionSet;
        screenPosition = s.screenPosition;
        startHidden = s.startHidden;
    }

    // Pixel-perfect implies following the frame's size.
    public virtual bool Validate(SpriteRoot s)
    {
        if (KitValues.Missing(s, "Sprite mirror", "", "sprite to mirror"))
            return false;
        if (s.sizeFromTexels)
            s.sizeFromFrame = true;
        return true;
    }

    public virtual bool DidChange(SpriteRoot s)
    {
        if (KitValues.Missing(s, "Sprite mirror", "", "sprite to mirror"))
            return false;
        if (s.managed != managed)
        {
            ApplyManaged(s);
            return true;
        }
        if (s.manager != manager)
        {
            ApplyManager(s);
            return true;
        }
        if (s.drawOrder != drawOrder)
        {
            ApplyDrawOrder(s);
            return true;
        }
        if (s.plane != plane || s.winding != winding || s.width != width || s.height != height)
            return true;
        if (s.pixelInset != pixelInset)
            return true;
        if (s.anchor != anchor)
            return true;
        if (s.offset != offset)
            return true;
        if (s.color.r != color.r || s.color.g != color.g || s.color.b != color.b || s.color.a != color.a)
            return true;
        if (s.sizeFromTexels != sizeFromTexels || s.sizeFromFrame != sizeFromFrame)
            return true;
        if (s.viewCamera != viewCamera)
            return true;
        if (s.screenPositionSet != screenPositionSet)
        {
            s.ReapplyScreenPosition();
            screenPositionSet = s.screenPositionSet;
        }
        if (s.screenPosition != screenPosition)
        {
            s.ReapplyScreenPosition();
            screenPosition = s.screenPosition;
        }
        if (!screenPlacement.Equals(s.screenPlacement) && s.screenPositionSet)
        {
            s.ReapplyScreenPosition();
            screenPlacement.CopyFrom(s.screenPlacement);
        }
        if (s.startHidden != startHidden)
        {
            s.Hide(s.startHidden);
            return true;
        }
        return false;
    }

    // The setter does the switch: put the old value back and flip it.
    public virtual void ApplyManaged(SpriteRoot s)
    {
        if (KitValues.Missing(s, "Sprite mirror", "", "sprite to mirror"))
            return;
        s.managed = managed;
        s.Managed = !managed;
    }

    public virtual void ApplyManager(SpriteRoot s)
    {
        if (KitValues.Missing(s, "Sprite mirror", "", "sprite to mirror"))
            return;
        if (!s.managed)
        {
            s.manager = null;
            return;
        }
        if (manager != null)
            manager.RemoveSprite(s);
        if (s.manager != null)
            s.manager.AddSprite(s);
    }

    public virtual void ApplyDrawOrder(SpriteRoot s)
    {
        if (KitValues.Missing(s, "Sprite mirror", "", "sprite to mirror"))
            return;
        if (!s.managed)
            s.drawOrder = 0;
        else
            s.SetDrawOrder(s.drawOrder);
    }
}
