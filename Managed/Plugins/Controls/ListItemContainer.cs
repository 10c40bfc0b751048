using System;
using System.Collections.Generic;
using VexelEngine;

// A group of sprites, texts and controls that acts as one item of a
// scrolling list: it answers for the group's extents, hiding, clipping and
// deletion, and owns the controls below it, whose pointer events reach it
// and through it the list (a drag on any of them scrolls the list). It
// draws nothing and has no states.
public class ListItemContainer : ControlBase, IScrollingListItem, IControlContainer
{
    [NonSerialized] public List<SpriteRoot> childSprites;
    [NonSerialized] public List<SpriteText> childTexts;
    [NonSerialized] public ScrollingList list;
    [NonSerialized] public bool started;
    [NonSerialized] public Vector2 itemTopLeft;
    [NonSerialized] public Vector2 itemBottomRight;
    [NonSerialized] public Rect3D clippingRect;
    [NonSerialized] public bool clipped;
    [NonSerialized] public int index;
    [NonSerialized] public bool selected;

    public ListItemContainer()
    {
        childSprites = new List<SpriteRoot>();
        childTexts = new List<SpriteText>();
    }

    public override string Text
    {
        get { return base.Text; }
        set
        {
            base.Text = value;
            ComputeOuterEdges();
            if (textObject != null && textObject.maxWidth > 0f && list != null)
                list.Relayout();
        }
    }

    public override void UpdateCollider()
    {
        DropGone();
        for (int i = 0; i < childSprites.Count; ++i)
        {
            SpriteControlBase c = childSprites[i] as SpriteControlBase;
            if (c != null)
                c.UpdateCollider();
        }
    }

    public override TransitionList TransitionsOf(int state)
    {
        return null;
    }

    public override TransitionList[] StateTransitions { get { return null; } set { } }

    public override IControlContainer OwnerContainer
    {
        get { return ownerContainer; }
        set
        {
            DropGone();
            if (ownerContainer != null)
            {
                for (int i = 0; i < childSprites.Count; ++i)
                    ownerContainer.RemoveTransitionSubject(childSprites[i].gameObject);
                for (int i = 0; i < childTexts.Count; ++i)
                    ownerContainer.RemoveTransitionSubject(childTexts[i].gameObject);
            }
            if (value != null)
            {
                for (int i = 0; i < childSprites.Count; ++i)
                    value.AddTransitionSubject(childSprites[i].gameObject);
                for (int i = 0; i < childTexts.Count; ++i)
                    value.AddTransitionSubject(childTexts[i].gameObject);
            }
            base.OwnerContainer = value;
        }
    }

    // A drag on the group scrolls its list; the group selects nothing and
    // fires nothing. An item in no list only passes the event on.
    public override void HandlePointer(POINTER_INFO ptr)
    {
        if (deleted)
            return;
        if (!inputEnabled || !gameObject.active)
        {
            if (list != null)
                list.PointerWhileDisabled(ptr);
            base.HandlePointer(ptr);
            return;
        }
        if (list != null)
            list.TapTest(ref ptr);
        if (pointerHandler != null)
            pointerHandler(ref ptr);
        if (list != null)
        {
            switch (ptr.eventKind)
            {
                case POINTER_INFO.EventKind.IDLE:
                    if (ptr.isDown)
                        list.DragScroll(ptr);
                    break;
                case POINTER_INFO.EventKind.DRAG_MOVE:
                    if (!ptr.tapCandidate)
                        list.DragScroll(ptr);
                    break;
                case POINTER_INFO.EventKind.UP:
                case POINTER_INFO.EventKind.CLICK:
                case POINTER_INFO.EventKind.UP_OUTSIDE:
                    list.EndDrag();
                    break;
            }
        }
        base.HandlePointer(ptr);
    }

    public override string[] StateNames { get { return null; } }

    public override void Start()
    {
        if (started)
            return;
        started = true;
        ScanChildren();
    }

    // ---- children ----

    void TakeLayer(GameObject g, int uiLayer)
    {
        if (gameObject.layer == uiLayer)
            PanelManager.SetLayerRecursively(g, gameObject.layer);
    }

    public void ScanChildren()
    {
        int uiLayer = UIManager.Exists ? UIManager.instance.gameObject.layer : -1;
        childSprites.Clear();
        Component[] sprites = GetComponentsInChildren(typeof(SpriteRoot), true);
        for (int i = 0; i < sprites.Length; ++i)
        {
            SpriteRoot s = (SpriteRoot)sprites[i];
            TakeLayer(s.gameObject, uiLayer);
            SpriteControlBase c = s as SpriteControlBase;
            if (c == null || c.OfferContainer(this))
                childSprites.Add(s);
            if (ownerContainer != null)
                ownerContainer.AddTransitionSubject(s.gameObject);
        }
        childTexts.Clear();
        Component[] texts = GetComponentsInChildren(typeof(SpriteText), true);
        for (int i = 0; i < texts.Length; ++i)
        {
            SpriteText t = (SpriteText)texts[i];
            if (t.Parent != null)
                continue;
            TakeLayer(t.gameObject, uiLayer);
            childTexts.Add(t);
            if (ownerContainer != null)
                ownerContainer.AddTransitionSubject(t.gameObject);
        }
    }

    public void AttachChild(GameObject g)
    {
        // A container destroyed while its controls still name it (their
        // own object kept) holds nothing: it is not touched.
        if (this == null)
            return;
        if (KitValues.Missing(g, "Item container", name, "object to attach"))
            return;
        SpriteRoot s = (SpriteRoot)g.GetComponent(typeof(SpriteRoot));
        if (s != null)
        {
            SpriteControlBase c = s as SpriteControlBase;
            if (c != null)
            {
                if (!ReferenceEquals(c.OwnerContainer, this))
                    c.OwnerContainer = this;
                if (ownerContainer != null)
                    ownerContainer.AddTransitionSubject(g);
            }
            childSprites.Add(s);
            return;
        }
        SpriteText t = (SpriteText)g.GetComponent(typeof(SpriteText));
        if (t != null)
        {
            childTexts.Add(t);
            if (ownerContainer != null)
                ownerContainer.AddTransitionSubject(g);
        }
    }

    public void DetachChild(GameObject g)
    {
        if (this == null)
            return;
        if (KitValues.Missing(g, "Item container", name, "object to detach"))
            return;
        SpriteRoot s = (SpriteRoot)g.GetComponent(typeof(SpriteRoot));
        if (s != null)
        {
            childSprites.Remove(s);
            SpriteControlBase c = s as SpriteControlBase;
            if (c != null && ReferenceEquals(c.OwnerContainer, this))
                c.OwnerContainer = null;
            if (ownerContainer != null)
                ownerContainer.RemoveTransitionSubject(g);
            return;
        }
        SpriteText t = (SpriteText)g.GetComponent(typeof(SpriteText));
        if (t != null)
        {
            childTexts.Remove(t);
            if (ownerContainer != null)
                ownerContainer.RemoveTransitionSubject(g);
        }
    }

    public void AddTransitionSubject(GameObject g)
    {
    }

    public void RemoveTransitionSubject(GameObject g)
    {
    }

    public void MakeChild(GameObject g)
    {
        if (KitValues.Missing(g, "Item container", name, "object to make a child"))
            return;
        AttachChild(g);
        g.transform.parent = transform;
    }

    public SpriteRoot GetSprite(string spriteName)
    {
        for (int i = 0; i < childSprites.Count; ++i)
            if (childSprites[i].gameObject.name == spriteName)
                return childSprites[i];
        return null;
    }

    public SpriteText GetText(string textName)
    {
        for (int i = 0; i < childTexts.Count; ++i)
            if (childTexts[i].gameObject.name == textName)
                return childTexts[i];
        return null;
    }

    // ---- list item ----

    public bool IsCompound()
    {
        return true;
    }

    void Widen(Transform from, Vector3 tlPoint, Vector3 brPoint)
    {
        Vector3 tl = transform.InverseTransformPoint(from.TransformPoint(tlPoint));
        Vector3 br = transform.InverseTransformPoint(from.TransformPoint(brPoint));
        itemTopLeft.x = Mathf.Min(itemTopLeft.x, tl.x);
        itemTopLeft.y = Mathf.Max(itemTopLeft.y, tl.y);
        itemBottomRight.x = Mathf.Max(itemBottomRight.x, br.x);
        itemBottomRight.y = Mathf.Min(itemBottomRight.y, br.y);
    }

    // The extents always hold the group's own origin.
    public void ComputeOuterEdges()
    {
        if (!started)
            Start();
        DropGone();
        itemTopLeft = Vector2.zero;
        itemBottomRight = Vector2.zero;
        if (textObject != null)
            Widen(textObject.transform, textObject.TopLeft, textObject.BottomRight);
        for (int i = 0; i < childTexts.Count; ++i)
        {
            SpriteText t = childTexts[i];
            if (t.gameObject.active)
                Widen(t.transform, t.TopLeft, t.BottomRight);
        }
        for (int i = 0; i < childSprites.Count; ++i)
        {
            SpriteRoot s = childSprites[i];
            if (!s.gameObject.active)
                continue;
            SpriteControlBase c = s as SpriteControlBase;
            if (c != null)
            {
                c.ComputeOuterEdges();
                Widen(s.transform, c.OuterTopLeft, c.OuterBottomRight);
            }
            else
            {
                Widen(s.transform, s.TopLeft, s.BottomRight);
            }
        }
    }

    public Vector2 OuterTopLeft { get { return itemTopLeft; } }

    public Vector2 OuterBottomRight { get { return itemBottomRight; } }

    public void Hide(bool hide)
    {
        DropGone();
        for (int i = 0; i < childSprites.Count; ++i)
            childSprites[i].Hide(hide);
        for (int i = 0; i < childTexts.Count; ++i)
            childTexts[i].Hide(hide);
        if (textObject != null)
            textObject.Hide(hide);
    }

    public bool Managed { get { return false; } }

    public Rect3D ClippingRect
    {
        get { return clippingRect; }
        set
        {
            clipped = true;
            clippingRect = value;
            ClipAll();
        }
    }

    void ClipAll()
    {
        DropGone();
        for (int i = 0; i < childSprites.Count; ++i)
            childSprites[i].ClippingRect = clippingRect;
        for (int i = 0; i < childTexts.Count; ++i)
            childTexts[i].ClippingRect = clippingRect;
        if (textObject != null)
            textObject.ClippingRect = clippingRect;
    }

    public bool Clipped
    {
        get { return clipped; }
        set
        {
            if (value && !clipped)
            {
                clipped = true;
                ClipAll();
            }
            else if (!value && clipped)
            {
                Unclip();
            }
            clipped = value;
        }
    }

    public void Unclip()
    {
        DropGone();
        clipped = false;
        for (int i = 0; i < childSprites.Count; ++i)
            childSprites[i].Unclip();
        for (int i = 0; i < childTexts.Count; ++i)
            childTexts[i].Unclip();
        if (textObject != null)
            textObject.Unclip();
    }

    public ScrollingList OwnerList { set { list = value; } }

    // A sprite, control or text of the group destroyed on its own (a
    // button's handler destroying the button) leaves the group before the
    // next walk over it: hiding, clipping, measuring, colliders.
    void DropGone()
    {
        if (childSprites != null)
            childSprites.RemoveAll(x => x == null);
        if (childTexts != null)
            childTexts.RemoveAll(x => x == null);
    }

    // However it is destroyed, the list it is in lets it go. The item keeps
    // its list: a click handler that destroyed it returns into the item's
    // own pointer handling, which still ends the list's drag.
    public override void OnDestroy()
    {
        base.OnDestroy();
        if (list != null)
            list.EntryGone(this);
    }

    public int Index { get { return index; } set { index = value; } }

    public SpriteText TextObject { get { return textObject; } }

    public bool Selected { get { return selected; } set { selected = value; } }

    public void Delete()
    {
        DropGone();
        for (int i = 0; i < childSprites.Count; ++i)
            childSprites[i].OnDestroy();
        for (int i = 0; i < childTexts.Count; ++i)
            childTexts[i].DeleteMesh();
    }
}
