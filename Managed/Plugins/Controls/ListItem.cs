using System;
using VexelEngine;

// A state button that is an item of a scrolling list: the list keeps one
// item selected and shows it Active; drags on the item scroll the list; a
// press that travelled further than the list's tap tolerance is released,
// not clicked. Its extents (or a box collider set up by hand) give the list
// its size.
public class ListItem : StateButton, IScrollingListItem
{
    [NonSerialized] public ScrollingList list;
    public bool suppressPressedLook = true;
    [NonSerialized] public int index;
    [NonSerialized] public bool selected;
    [NonSerialized] public Vector2 itemTopLeft;
    [NonSerialized] public Vector2 itemBottomRight;
    [NonSerialized] public Vector3 colliderCenter;

    public static new ListItem Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (ListItem)go.AddComponent(typeof(ListItem));
    }

    public static new ListItem Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (ListItem)go.AddComponent(typeof(ListItem));
    }

    public override void Hide(bool hide)
    {
        base.Hide(hide);
        if (layerSprites != null)
            for (int i = 0; i < layerSprites.Length; ++i)
                if (layerSprites[i] != null)
                    layerSprites[i].Hide(hide);
        if (textObject != null)
            textObject.gameObject.active = !hide;
    }

    // ---- truncation: a box set up by hand is cut along with the quad ----

    enum Cut
    {
        A,
        B,
        C,
        D
    }

    void CutBox(Cut cut, float f)
    {
        BoxCollider box = collider as BoxCollider;
        if (box == null)
            return;
        if (!hasOwnCollider)
        {
            UpdateCollider();
            return;
        }
        float w = itemBottomRight.x - itemTopLeft.x;
        float h = itemTopLeft.y - itemBottomRight.y;
        Vector3 center = box.center, size = box.size;
        switch (cut)
        {
            case Cut.A: center.x = -(1f - f) * w / 2f; size.x = f * w; break;
            case Cut.B: center.x = (1f - f) * w / 2f; size.x = f * w; break;
            case Cut.C: center.y = -(1f - f) * h / 2f; size.y = f * h; break;
            case Cut.D: center.y = (1f - f) * h / 2f; size.y = f * h; break;
        }
        box.center = center;
        box.size = size;
    }

    public override void Untruncate()
    {
        base.Untruncate();
        BoxCollider box = collider as BoxCollider;
        if (box == null)
            return;
        if (hasOwnCollider)
        {
            box.center = colliderCenter;
            box.size = new Vector3(itemBottomRight.x - itemTopLeft.x, itemTopLeft.y - itemBottomRight.y, 0.001f);
        }
        else
        {
            UpdateCollider();
        }
    }

    public override void TruncateFractionD(float f)
    {
        base.TruncateFractionD(f);
        CutBox(Cut.D, f);
    }

    public override void TruncateFractionC(float f)
    {
        base.TruncateFractionC(f);
        CutBox(Cut.C, f);
    }

    public override void TruncateFractionB(float f)
    {
        base.TruncateFractionB(f);
        CutBox(Cut.B, f);
    }

    public override void TruncateFractionA(float f)
    {
        base.TruncateFractionA(f);
        CutBox(Cut.A, f);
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

    // A selected item keeps its Active look while disabled.
    public override void OnDisable()
    {
        ControlState kept = controlState;
        base.OnDisable();
        if (!deleted)
            SetControlState(kept);
    }

    public override void Awake()
    {
        base.Awake();
        BoxCollider box = collider as BoxCollider;
        if (hasOwnCollider && box != null)
        {
            Vector3 c = box.center, s = box.size;
            itemTopLeft = new Vector2(c.x - s.x * 0.5f, c.y + s.y * 0.5f);
            itemBottomRight = new Vector2(c.x + s.x * 0.5f, c.y - s.y * 0.5f);
            colliderCenter = c;
        }
        textInCollider = true;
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

    // The list measures its items with this: a clipped item still has its
    // whole size (measured by its visible part, a list laid out again packs
    // the items on its edges into each other).
    public override void ComputeOuterEdges()
    {
        base.ComputeOuterEdges();
        if (deleted)
            return;
        if (clipped)
        {
            outerTopLeft.x = Mathf.Min(outerTopLeft.x, fullTopLeft.x);
            outerTopLeft.y = Mathf.Max(outerTopLeft.y, fullTopLeft.y);
            outerBottomRight.x = Mathf.Max(outerBottomRight.x, fullBottomRight.x);
            outerBottomRight.y = Mathf.Min(outerBottomRight.y, fullBottomRight.y);
        }
        if (!hasOwnCollider)
        {
            itemTopLeft = outerTopLeft;
            itemBottomRight = outerBottomRight;
        }
    }

    // Takes the first text on the item or below it as the caption when it
    // has none yet.
    public void FindText()
    {
        if (textObject == null)
            textObject = (SpriteText)GetComponentInChildren(typeof(SpriteText));
        if (textObject == null)
            return;
        textObject.gameObject.layer = gameObject.layer;
        textObject.Parent = this;
    }

    // ---- pointer ----

    // Beyond the list's tap tolerance a press is no tap: a click becomes a
    // release. An item in no list has no tolerance to test.
    protected void DragTest(ref POINTER_INFO ptr)
    {
        if (list != null)
            list.TapTest(ref ptr);
    }

    // While input is off the list still scrolls and stops.
    protected void DisabledToList(ref POINTER_INFO ptr)
    {
        if (list != null)
            list.PointerWhileDisabled(ptr);
    }

    protected void ToContainer(ref POINTER_INFO ptr)
    {
        UIObjects.ToContainer(ownerContainer, ref ptr);
    }

    // The start every item's pointer handling shares: false when the event
    // is dealt with already (a deleted item ignores it, one whose input is
    // off lets it scroll the list and passes it on).
    protected bool TakePointer(ref POINTER_INFO ptr)
    {
        if (deleted)
            return false;
        if (!inputEnabled || !gameObject.active)
        {
            DisabledToList(ref ptr);
            ToContainer(ref ptr);
            return false;
        }
        DragTest(ref ptr);
        return RunPointerHandler(ref ptr);
    }

    protected void ScrollList(ref POINTER_INFO ptr)
    {
        if (list != null)
            list.DragScroll(ptr);
    }

    protected void EndListDrag()
    {
        if (list != null)
            list.EndDrag();
    }

    public override void OnPointer(ref POINTER_INFO ptr)
    {
        if (!TakePointer(ref ptr))
            return;
        switch (ptr.eventKind)
        {
            case POINTER_INFO.EventKind.IDLE:
                if (ptr.isDown)
                    ScrollList(ref ptr);
                break;
            case POINTER_INFO.EventKind.DOWN:
                if (!suppressPressedLook)
                    SetControlState(ControlState.Active);
                break;
            case POINTER_INFO.EventKind.UP:
            case POINTER_INFO.EventKind.UP_OUTSIDE:
                if (!selected)
                    SetControlState(ControlState.Normal);
                EndListDrag();
                break;
            case POINTER_INFO.EventKind.CLICK:
                if (list != null)
                {
                    list.EntryClicked(this);
                    list.EndDrag();
                }
                break;
            case POINTER_INFO.EventKind.HOVER:
                if (!selected)
                {
                    if (hoverSound != null && controlState != ControlState.Over)
                        hoverSound.PlayOneShot(hoverSound.clip);
                    SetControlState(ControlState.Over);
                }
                break;
            case POINTER_INFO.EventKind.LEAVE:
                if (!selected)
                    SetControlState(ControlState.Normal);
                break;
            case POINTER_INFO.EventKind.DRAG_MOVE:
                if (!ptr.tapCandidate)
                {
                    if (!selected)
                        SetControlState(ControlState.Normal);
                    ScrollList(ref ptr);
                }
                else if (!suppressPressedLook)
                {
                    SetControlState(ControlState.Active);
                }
                break;
        }
        ToContainer(ref ptr);
        Fire(ref ptr);
    }

    public override void CopyFrom(SpriteRoot s, int parts)
    {
        base.CopyFrom(s, parts);
        ListItem item = s as ListItem;
        if (item == null)
            return;
        if ((parts & COPY_PART.OPTIONS) != 0)
            list = item.list;
        if ((parts & COPY_PART.SPRITE) != 0)
        {
            outerTopLeft = item.outerTopLeft;
            outerBottomRight = item.outerBottomRight;
            itemTopLeft = item.itemTopLeft;
            itemBottomRight = item.itemBottomRight;
            colliderCenter = item.colliderCenter;
            hasOwnCollider = item.hasOwnCollider;
        }
    }

    // ---- list item ----

    public bool IsCompound()
    {
        return false;
    }

    public ScrollingList OwnerList { set { list = value; } }

    public int Index { get { return index; } set { index = value; } }

    public SpriteText TextObject { get { return textObject; } }

    public bool Selected
    {
        get { return selected; }
        set
        {
            selected = value;
            SetControlState(value ? ControlState.Active : ControlState.Normal);
        }
    }
}

// A list item that is clicked rather than selected: it shows the usual
// press and hover looks and makes the list report the click.
public class ListButton : ListItem
{
    public static new ListButton Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (ListButton)go.AddComponent(typeof(ListButton));
    }

    public static new ListButton Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (ListButton)go.AddComponent(typeof(ListButton));
    }

    public override void OnPointer(ref POINTER_INFO ptr)
    {
        if (!TakePointer(ref ptr))
            return;
        switch (ptr.eventKind)
        {
            case POINTER_INFO.EventKind.IDLE:
                if (ptr.isDown)
                    ScrollList(ref ptr);
                break;
            case POINTER_INFO.EventKind.DOWN:
                SetControlState(ControlState.Active);
                break;
            case POINTER_INFO.EventKind.UP:
            case POINTER_INFO.EventKind.CLICK:
            case POINTER_INFO.EventKind.UP_OUTSIDE:
                if (ptr.eventKind == POINTER_INFO.EventKind.CLICK && list != null)
                    list.NotifyChange(this);
                EndListDrag();
                SetControlState(UIObjects.ReleasedOver(ref ptr, this) ? ControlState.Over : ControlState.Normal);
                break;
            case POINTER_INFO.EventKind.HOVER:
                if (controlState != ControlState.Over && hoverSound != null)
                    hoverSound.PlayOneShot(hoverSound.clip);
                SetControlState(ControlState.Over);
                break;
            case POINTER_INFO.EventKind.LEAVE:
                SetControlState(ControlState.Normal);
                break;
            case POINTER_INFO.EventKind.DRAG_MOVE:
                if (!ptr.tapCandidate)
                {
                    SetControlState(ControlState.Normal);
                    ScrollList(ref ptr);
                }
                else
                {
                    SetControlState(ControlState.Active);
                }
                break;
        }
        ToContainer(ref ptr);
        Fire(ref ptr);
    }
}
