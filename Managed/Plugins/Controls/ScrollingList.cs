using System;
using System.Collections.Generic;
using VexelEngine;

// A template a list instantiates as an item at start, with its caption (an
// empty text gives none).
[Serializable]
public class ListTemplateEntry
{
    public GameObject item;
    public string text;
}

// What a scrolling list asks of its items. The operations keep their order:
// implementations fill them in this order.
public interface IScrollingListItem
{
    // A group of sprites made by instantiating it, rather than one sprite
    // the sprite manager makes.
    bool IsCompound();
    void ComputeOuterEdges();
    Vector2 OuterTopLeft { get; }
    Vector2 OuterBottomRight { get; }
    void Hide(bool hide);
    // Drawn by a sprite manager: such an item stays active while hidden.
    bool Managed { get; }
    Rect3D ClippingRect { get; set; }
    bool Clipped { get; set; }
    void Unclip();
    void UpdateCollider();
    GameObject gameObject { get; }
    Transform transform { get; }
    ScrollingList OwnerList { set; }
    int Index { get; set; }
    string Text { get; set; }
    SpriteText TextObject { get; }
    object UserData { get; set; }
    bool Selected { get; set; }
    // Releases what the item owns before its game object is destroyed.
    void Delete();
}

// The kit's scrolling list: item controls laid out in a row or a column
// under one child (the carrier), moved together by moving that child, and
// shown only while they fall inside the window, the ones on its edges
// clipped. Pointer drags on the list or its items scroll it; on release it
// coasts, slowing down, and springs back when pulled past an end.
public class ScrollingList : MonoBehaviour, IUIObject
{
    public enum LIST_AXIS
    {
        AXIS_HORIZONTAL = 0,
        AXIS_VERTICAL = 1
    }

    public enum ITEM_ORDER
    {
        FORWARD = 0,
        REVERSE = 1
    }

    public enum CROSS_ALIGN
    {
        LEADING = 0,
        MIDDLE = 1,
        TRAILING = 2
    }

    // Coasting: friction per 0.166 s, the smoothing of the drag speed, the
    // speed below which it stops.
    const float CoastPeriod = 0.166f;
    const float Friction = 0.4f;
    const float Smoothing = 0.5533333f;
    const float RestSpeed = 0.0001f;

    public Slider scrollBar;
    public GameObject[] presetObjects = new GameObject[0];
    public ListTemplateEntry[] presetTemplates = new ListTemplateEntry[0];
    public MonoBehaviour invokeTarget;
    public string invokeMethod;
    public SpriteManager spriteManager;
    [NonSerialized] public IScrollingListItem currentSelection;
    [NonSerialized] public GameObject itemCarrier;
    [NonSerialized] public List<IScrollingListItem> entries = new List<IScrollingListItem>();
    [NonSerialized] public List<IScrollingListItem> shownEntries = new List<IScrollingListItem>();
    [NonSerialized] public List<IScrollingListItem> shownEntriesNext = new List<IScrollingListItem>();
    [NonSerialized] protected IControlContainer ownerContainer;
    [NonSerialized] protected PointerHandler pointerHandler;
    [NonSerialized] protected ChangeHandler changeHandler;
    public bool dragToScroll = true;
    public LIST_AXIS axis = LIST_AXIS.AXIS_HORIZONTAL;
    public ITEM_ORDER itemOrder = ITEM_ORDER.FORWARD;
    public CROSS_ALIGN crossAlign = CROSS_ALIGN.MIDDLE;
    public Vector2 windowSize;
    [NonSerialized] public Rect3D windowRect;
    public float gap;
    public bool gapAtEnds = true;
    public bool activateOnInsert = true;
    public bool cullEntries = true;
    public bool recullOnMove;
    public float tapTolerance = float.NaN;
    [NonSerialized] public float contentLength;
    public float scrollFraction;
    [SerializeField] protected bool inputEnabled = true;
    [NonSerialized] public Vector3 lastPosition;
    [NonSerialized] public Quaternion lastRotation;
    [NonSerialized] public Vector3 lastScale;
    [NonSerialized] public bool started;
    [NonSerialized] public bool inMotion;
    [NonSerialized] public bool released;
    [NonSerialized] public float smoothedStep;
    [NonSerialized] public float pullLimit;
    [NonSerialized] public float stepDelta;
    [NonSerialized] public float lastRealtime;
    [NonSerialized] public float frameTime;
    // The carrier's transform, kept: every scroll step moves it.
    [NonSerialized] Transform carrier;

    public static ScrollingList Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (ScrollingList)go.AddComponent(typeof(ScrollingList));
    }

    public static ScrollingList Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (ScrollingList)go.AddComponent(typeof(ScrollingList));
    }

    float Lead { get { return gapAtEnds ? gap : 0f; } }

    float WindowLength { get { return axis == LIST_AXIS.AXIS_HORIZONTAL ? windowSize.x : windowSize.y; } }

    // Content and lead beyond the window; negative when it all fits.
    float Overhang { get { return contentLength + Lead - WindowLength; } }

    bool CarrierGone { get { return (object)itemCarrier == null || itemCarrier == null; } }

    public virtual void Awake()
    {
        itemCarrier = new GameObject(KitTexts.ListCarrierName);
        carrier = itemCarrier.transform;
        carrier.parent = transform;
        carrier.localPosition = Vector3.zero;
        carrier.localRotation = Quaternion.identity;
        carrier.localScale = Vector3.one;
        if (itemOrder == ITEM_ORDER.REVERSE)
            scrollFraction = 1f;
    }

    public virtual void Start()
    {
        if (started)
            return;
        started = true;
        lastRealtime = Time.realtimeSinceStartup;
        Transform t = transform;
        lastPosition = t.position;
        lastRotation = t.rotation;
        lastScale = t.lossyScale;
        UpdateWindowRect();
        if (scrollBar != null)
            scrollBar.AddChangeHandler(ScrollBarMoved);
        if (collider == null && dragToScroll)
        {
            BoxCollider box = (BoxCollider)gameObject.AddComponent(typeof(BoxCollider));
            box.size = new Vector3(windowSize.x, windowSize.y, 0.001f);
            box.center = Vector3.forward * 0.01f;
            box.isTrigger = true;
        }
        if (presetObjects != null)
            for (int i = 0; i < presetObjects.Length; ++i)
                if (presetObjects[i] != null)
                    Append(presetObjects[i]);
        if (presetTemplates != null)
        {
            for (int i = 0; i < presetTemplates.Length; ++i)
            {
                ListTemplateEntry entry = presetTemplates[i];
                if (entry == null)
                    continue;
                string text = entry.text == "" ? null : entry.text;
                if (entry.item != null)
                    Spawn(entry.item, text);
                else if (presetTemplates[0] != null && presetTemplates[0].item != null)
                    Spawn(presetTemplates[0].item, text);
            }
        }
        if (float.IsNaN(tapTolerance))
        {
            UIManager ui = UIManager.Instance;
            if (ui != null)
                tapTolerance = ui.tapTolerance;
        }
    }

    // ---- items ----

    public int EntryCount { get { return entries.Count; } }

    public float ContentLength { get { return contentLength; } }

    public IScrollingListItem EntryAt(int index)
    {
        return index >= 0 && index < entries.Count ? entries[index] : null;
    }

    public void Append(GameObject g)
    {
        IScrollingListItem item = g != null ? g.GetComponent(typeof(IScrollingListItem)) as IScrollingListItem : null;
        if (item == null)
        {
            Debug.LogWarning("\"" + (g != null ? g.name : "null") + KitTexts.NotAListItem + name + KitTexts.NotAListItemEnd);
            return;
        }
        InsertAt(item, entries.Count, null);
    }

    public void Append(IScrollingListItem item)
    {
        InsertAt(item, entries.Count, null);
    }

    public void Append(IScrollingListItem item, string text)
    {
        InsertAt(item, entries.Count, text);
    }

    public void InsertAt(IScrollingListItem item, int position)
    {
        InsertAt(item, position, null);
    }

    public void InsertAt(IScrollingListItem item, int position, string text)
    {
        if (KitValues.Missing(item, "List", name, "item to insert"))
            return;
        if (!started)
            Start();
        GameObject go = item.gameObject;
        if (activateOnInsert && !go.active)
            go.SetActiveRecursively(true);
        go.layer = gameObject.layer;
        if (ownerContainer != null)
            ownerContainer.AttachChild(go);
        Transform t = item.transform;
        t.parent = carrier;
        t.localRotation = Quaternion.identity;
        t.localScale = Vector3.one;
        t.localPosition = Vector3.zero;
        item.OwnerList = this;
        if (text != null)
            item.Text = text;
        item.ComputeOuterEdges();
        // Its edges place it and every item after it: an edge that is not
        // finite would put them all at NaN or infinity.
        if (!KitValues.Finite(item.OuterTopLeft) || !KitValues.Finite(item.OuterBottomRight))
        {
            KitValues.Refuse("Scrolling list", name, "item \"" + go.name + "\" with edges",
                             KitValues.Text(item.OuterTopLeft) + " " + KitValues.Text(item.OuterBottomRight));
            item.OwnerList = null;
            return;
        }
        item.UpdateCollider();
        position = Mathf.Clamp(position, 0, entries.Count);
        item.Hide(true);
        if (!item.Managed)
            go.SetActiveRecursively(false);
        if (position == entries.Count)
            AppendPlaced(item);
        else
        {
            entries.Insert(position, item);
            Relayout();
        }
    }

    // An appended item goes after the last one; earlier items stay put.
    void AppendPlaced(IScrollingListItem item)
    {
        float w = windowSize.x, h = windowSize.y, lead = Lead;
        Vector2 tl = item.OuterTopLeft, br = item.OuterBottomRight;
        bool empty = entries.Count == 0;
        bool forward = itemOrder == ITEM_ORDER.FORWARD;
        float x = 0f, y = 0f, size;
        Vector3 p = Vector3.zero;
        Vector2 lastBR = Vector2.zero;
        if (!empty)
        {
            IScrollingListItem last = entries[entries.Count - 1];
            p = last.transform.localPosition;
            lastBR = last.OuterBottomRight;
        }
        if (axis == LIST_AXIS.AXIS_HORIZONTAL)
        {
            if (empty)
                x = forward ? -w / 2f - tl.x + lead : w / 2f + tl.x - lead;
            else
                x = forward ? p.x + lastBR.x + gap - tl.x : p.x - lastBR.x - gap + tl.x;
            switch (crossAlign)
            {
                case CROSS_ALIGN.LEADING: y = h / 2f - tl.y; break;
                case CROSS_ALIGN.TRAILING: y = -h / 2f - br.y; break;
            }
            size = br.x - tl.x;
        }
        else
        {
            if (empty)
                y = forward ? h / 2f - tl.y - lead : -h / 2f + tl.y + lead;
            else
                y = forward ? p.y + lastBR.y - gap - tl.y : p.y - lastBR.y + gap + tl.y;
            switch (crossAlign)
            {
                case CROSS_ALIGN.LEADING: x = -w / 2f - tl.x; break;
                case CROSS_ALIGN.TRAILING: x = w / 2f - br.x; break;
            }
            size = tl.y - br.y;
        }
        item.transform.localPosition = new Vector3(x, y, 0f);
        item.Index = entries.Count;
        entries.Add(item);
        AdjustContentLength(size + (!empty || gapAtEnds ? gap : 0f));
        CullEntries();
    }

    public IScrollingListItem Spawn(GameObject template)
    {
        return Spawn(template, entries.Count, null);
    }

    public IScrollingListItem Spawn(GameObject template, string text)
    {
        return Spawn(template, entries.Count, text);
    }

    public IScrollingListItem Spawn(GameObject template, int position)
    {
        return Spawn(template, position, null);
    }

    public IScrollingListItem Spawn(GameObject template, int position, string text)
    {
        if (template == null)
            return null;
        IScrollingListItem pattern = template.GetComponent(typeof(IScrollingListItem)) as IScrollingListItem;
        if (pattern == null)
            return null;
        GameObject made;
        if (spriteManager != null)
        {
            if (pattern.IsCompound())
            {
                made = (GameObject)Instantiate(template);
                Component[] sprites = made.GetComponentsInChildren(typeof(SpriteRoot), true);
                for (int i = 0; i < sprites.Length; ++i)
                    spriteManager.AddSprite((SpriteRoot)sprites[i]);
            }
            else
            {
                SpriteRoot sprite = spriteManager.ForwardWithIdentityPose(template);
                if (sprite == null)
                    return null;
                made = sprite.gameObject;
            }
        }
        else
        {
            made = (GameObject)Instantiate(template);
        }
        IScrollingListItem item = made.GetComponent(typeof(IScrollingListItem)) as IScrollingListItem;
        if (item == null)
            return null;
        InsertAt(item, position, text);
        return item;
    }

    public void RemoveEntry(IScrollingListItem item, bool destroy)
    {
        RemoveEntry(entries.IndexOf(item), destroy);
    }

    public void RemoveEntry(int index, bool destroy)
    {
        if (index < 0 || index >= entries.Count)
            return;
        IScrollingListItem item = entries[index];
        // The list lets the item go before it touches it: taking its look
        // back stops its transition, whose handlers may destroy it, and it
        // is no longer ours then (its destruction tells no list).
        entries.RemoveAt(index);
        shownEntries.Remove(item);
        item.OwnerList = null;
        // The selection goes with its item: the next click would otherwise
        // clear the look of an item that left (or was destroyed).
        bool wasSelected = ReferenceEquals(item, currentSelection);
        if (wasSelected)
            currentSelection = null;
        if (ownerContainer != null && !UIObjects.IsGone(item))
            ownerContainer.DetachChild(item.gameObject);
        if (wasSelected && !UIObjects.IsGone(item))
            item.Selected = false;
        if (UIObjects.IsGone(item))
        {
            Relayout();
            return;
        }
        if (!destroy)
        {
            item.transform.parent = null;
            item.gameObject.SetActiveRecursively(false);
        }
        else
        {
            item.Delete();
            Destroy(item.gameObject);
        }
        Relayout();
    }

    // An item destroyed by anyone (directly, with a parent, with the
    // carrier, by its own callback) leaves the list here, the one place its
    // destruction reaches the list: every later walk over the entries (the
    // layout, the visibility pass, an insert after it) would otherwise meet
    // a dead item.
    internal void EntryGone(IScrollingListItem item)
    {
        int index = -1;
        for (int i = 0; i < entries.Count; ++i)
        {
            if (ReferenceEquals(entries[i], item))
            {
                index = i;
                break;
            }
        }
        if (index < 0)
            return;
        if (ReferenceEquals(item, currentSelection))
            currentSelection = null;
        RemoveByReference(shownEntries, item);
        RemoveByReference(shownEntriesNext, item);
        entries.RemoveAt(index);
        // The gap closes at the list's next update: laid out here, inside a
        // destruction, the walk would meet items going at the same time (a
        // level's end, a carrier destroyed with everything on it).
        layoutStale = true;
    }

    static void RemoveByReference(List<IScrollingListItem> list, IScrollingListItem item)
    {
        for (int i = list.Count - 1; i >= 0; --i)
            if (ReferenceEquals(list[i], item))
                list.RemoveAt(i);
    }

    public void RemoveAll(bool destroy)
    {
        DetachEntries();
        for (int i = 0; i < entries.Count; ++i)
        {
            IScrollingListItem item = entries[i];
            if (UIObjects.IsGone(item))
                continue;
            item.transform.parent = null;
            if (destroy)
                Destroy(item.gameObject);
            else
                item.gameObject.SetActiveRecursively(false);
        }
        currentSelection = null;
        shownEntries.Clear();
        for (int i = 0; i < entries.Count; ++i)
            if (!UIObjects.IsGone(entries[i]))
                entries[i].OwnerList = null;
        entries.Clear();
        Relayout();
    }

    // ---- selection ----

    public IScrollingListItem CurrentSelection
    {
        get { return currentSelection; }
        set
        {
            if (currentSelection != null && !UIObjects.IsGone(currentSelection))
                currentSelection.Selected = false;
            if (value == null)
                return;
            currentSelection = value;
            value.Selected = true;
        }
    }

    public void SelectIndex(int index)
    {
        if (index < 0 || index >= entries.Count)
        {
            if (currentSelection != null && !UIObjects.IsGone(currentSelection))
                currentSelection.Selected = false;
            return;
        }
        CurrentSelection = entries[index];
    }

    public void EntryClicked(IScrollingListItem item)
    {
        if (KitValues.Missing(item, "List", name, "item clicked"))
            return;
        if (currentSelection != null && !UIObjects.IsGone(currentSelection))
            currentSelection.Selected = false;
        currentSelection = item;
        item.Selected = true;
        NotifyChange(item);
    }

    public void NotifyChange(IScrollingListItem item)
    {
        if (invokeTarget != null && !string.IsNullOrEmpty(invokeMethod))
            invokeTarget.Invoke(invokeMethod, 0f);
        if (changeHandler != null)
            changeHandler(this);
    }

    // ---- layout ----

    public void Relayout()
    {
        LayOut(false);
    }

    public void RefreshLayout()
    {
        LayOut(true);
    }

    // An item destroyed since the last layout left a gap.
    [NonSerialized] bool layoutStale;

    void LayOut(bool refresh)
    {
        layoutStale = false;
        bool horizontal = axis == LIST_AXIS.AXIS_HORIZONTAL;
        bool forward = itemOrder == ITEM_ORDER.FORWARD;
        float w = windowSize.x, h = windowSize.y, lead = Lead;
        float r = horizontal ? (forward ? -w / 2f + lead : w / 2f - lead) : (forward ? h / 2f - lead : -h / 2f + lead);
        // Increasing for horizontal forward and vertical reverse.
        float direction = horizontal == forward ? 1f : -1f;
        contentLength = 0f;
        for (int i = 0; i < entries.Count; ++i)
        {
            IScrollingListItem item = entries[i];
            if (refresh)
                item.ComputeOuterEdges();
            Vector2 tl = item.OuterTopLeft, br = item.OuterBottomRight;
            float size;
            if (horizontal)
            {
                item.transform.localPosition = new Vector3(forward ? r - tl.x : r + tl.x, 0f, 0f);
                size = br.x - tl.x;
            }
            else
            {
                item.transform.localPosition = new Vector3(0f, forward ? r - tl.y : r + tl.y, 0f);
                size = tl.y - br.y;
            }
            contentLength += size + gap;
            r += direction * (size + gap);
            item.Index = i;
        }
        // n items have n - 1 gaps between them; none has no gap at all.
        if (!gapAtEnds && entries.Count > 0)
            contentLength -= gap;
        AdjustContentLength(0f);
        CullEntries();
    }

    // Keeps the scrolled distance when the content grows or shrinks.
    public void AdjustContentLength(float change)
    {
        contentLength += change;
        float window = WindowLength, lead = Lead;
        float before = (contentLength - change + lead) - window;
        float after = (contentLength + lead) - window;
        // Content that fits has nothing to scroll: an exact fit would divide
        // 0 by 0 (a NaN carrier hides every item) and shorter content would
        // give a negative pull limit.
        if (after <= 0f)
        {
            pullLimit = 0.5f;
            ApplyScroll(0f);
            return;
        }
        pullLimit = window / after * 0.5f;
        ApplyScroll(Mathf.Clamp01(before * scrollFraction / after));
    }

    public void UpdateWindowRect()
    {
        float w = windowSize.x / 2f, h = windowSize.y / 2f;
        windowRect.FromPoints(new Vector3(-w, h, 0f), new Vector3(w, h, 0f), new Vector3(-w, -h, 0f));
        windowRect.MultFast(transform.localToWorldMatrix);
        for (int i = 0; i < entries.Count; ++i)
        {
            SpriteText text = entries[i].TextObject;
            if (text != null)
                text.ClippingRect = windowRect;
        }
    }

    // The one place that moves the carrier.
    // A position that is not a number (or not finite: scrolling is not
    // clamped, pulling past the ends is allowed) would place every item and
    // the linked scroll bar's knob at it.
    bool ScrollPositionIsFinite(float position)
    {
        // A finite position far out of range (3e38) still overflows the
        // carrier's offset (scrollable length times position).
        float along = Math.Max(Overhang, 0f) * position;
        if (KitValues.Finite(position) && KitValues.Finite(along))
            return true;
        KitValues.Refuse("Scrolling list", name, "scroll position", position.ToString(System.Globalization.CultureInfo.InvariantCulture),
                         "not a finite number, or what it makes overflows");
        return false;
    }

    public void ApplyScroll(float position)
    {
        if (!ScrollPositionIsFinite(position))
            return;
        float scrollable = Overhang;
        if (scrollable < 0f)
            scrollable = 0f;
        if (!CarrierGone)
        {
            float along = scrollable * position;
            Vector3 place;
            if (axis == LIST_AXIS.AXIS_VERTICAL)
                place = new Vector3(0f, itemOrder == ITEM_ORDER.FORWARD ? along : -along, 0f);
            else
                place = new Vector3(itemOrder == ITEM_ORDER.FORWARD ? -along : along, 0f, 0f);
            // Moving the carrier tells every item on it: written only when
            // it moves, an append that leaves the scroll where it was (a
            // list filled from the top) costs the same however long the
            // list, instead of a walk over every item each.
            Vector3 was = carrier.localPosition;
            if (was.x != place.x || was.y != place.y || was.z != place.z)
                carrier.localPosition = place;
        }
        scrollFraction = position;
        CullEntries();
        if (scrollBar != null)
            scrollBar.Value = position;
    }

    // The axis edge of item i the visibility pass tests.
    float EdgeOf(int i)
    {
        IScrollingListItem item = entries[i];
        Vector3 p = item.transform.localPosition;
        bool forward = itemOrder == ITEM_ORDER.FORWARD;
        if (axis == LIST_AXIS.AXIS_HORIZONTAL)
            return p.x + (forward ? item.OuterBottomRight.x : item.OuterTopLeft.x);
        return p.y + (forward ? item.OuterBottomRight.y : item.OuterTopLeft.y);
    }

    // Window edges in the carrier's space, set by each visibility pass.
    float cullLeft, cullRight, cullTop, cullBottom;

    bool LiesBefore(int i)
    {
        float e = EdgeOf(i);
        bool forward = itemOrder == ITEM_ORDER.FORWARD;
        if (axis == LIST_AXIS.AXIS_HORIZONTAL)
            return forward ? e < cullLeft : e > cullRight;
        return forward ? e > cullTop : e < cullBottom;
    }

    bool ReachesFarSide(int i)
    {
        float e = EdgeOf(i);
        bool forward = itemOrder == ITEM_ORDER.FORWARD;
        if (axis == LIST_AXIS.AXIS_HORIZONTAL)
            return forward ? e >= cullRight : e <= cullLeft;
        return forward ? e <= cullBottom : e >= cullTop;
    }

    static void ShowItem(IScrollingListItem item)
    {
        GameObject go = item.gameObject;
        if (!go.active)
            go.SetActiveRecursively(true);
        item.Hide(false);
    }

    static void HideItem(IScrollingListItem item)
    {
        item.Hide(true);
        if (!item.Managed)
            item.gameObject.SetActiveRecursively(false);
    }

    public void CullEntries()
    {
        if (CarrierGone || entries.Count == 0 || !cullEntries)
            return;
        Vector3 m = carrier.localPosition;
        float w = windowSize.x / 2f, h = windowSize.y / 2f;
        cullLeft = -w - m.x;
        cullRight = w - m.x;
        cullTop = h - m.y;
        cullBottom = -h - m.y;
        int count = entries.Count;
        int first = (int)((count - 1) * Mathf.Clamp01(scrollFraction));
        // A fraction set to NaN by a caller guesses no index at all.
        if (!(first >= 0 && first < count))
            first = 0;
        if (LiesBefore(first))
        {
            ++first;
            while (first < count && LiesBefore(first))
                ++first;
            // Scrolled past every item: what was shown stays shown.
            if (first >= count)
                return;
        }
        else
        {
            while (first > 0 && !LiesBefore(first - 1))
                --first;
        }

        IScrollingListItem item = entries[first];
        shownEntriesNext.Add(item);
        ShowItem(item);
        item.ClippingRect = windowRect;
        int last = first;
        if (!ReachesFarSide(first))
        {
            for (int i = first + 1; i < count && i < entries.Count; ++i)
            {
                item = entries[i];
                ShowItem(item);
                last = i;
                if (ReachesFarSide(i))
                {
                    item.ClippingRect = windowRect;
                    shownEntriesNext.Add(item);
                    break;
                }
                item.Clipped = false;
                shownEntriesNext.Add(item);
            }
        }

        int old = shownEntries.Count;
        if (old > 0)
        {
            int oldFirst = shownEntries[0].Index, oldLast = shownEntries[old - 1].Index;
            if (oldFirst <= last && first <= oldLast)
            {
                int front = 0;
                while (front < old && shownEntries[front].Index < first)
                    HideItem(shownEntries[front++]);
                for (int k = old - 1; k >= front && shownEntries[k].Index > last; --k)
                    HideItem(shownEntries[k]);
            }
            else
            {
                for (int k = 0; k < old; ++k)
                    HideItem(shownEntries[k]);
            }
        }
        List<IScrollingListItem> swap = shownEntries;
        shownEntries = shownEntriesNext;
        shownEntriesNext = swap;
        shownEntriesNext.Clear();
    }

    public void Reveal()
    {
        gameObject.SetActiveRecursively(true);
        CullEntries();
    }

    // ---- scrolling ----

    public float ScrollFraction
    {
        get { return scrollFraction; }
        set { JumpTo(value); }
    }

    public void JumpTo(float position)
    {
        if (!ScrollPositionIsFinite(position))
            return;
        smoothedStep = 0f;
        stepDelta = 0f;
        ApplyScroll(position);
    }

    public void ScrollBarMoved(IUIObject obj)
    {
        Slider bar = obj as Slider;
        if (bar != null)
            ApplyScroll(bar.Value);
    }

    public void DragScroll(POINTER_INFO ptr)
    {
        if (!dragToScroll || !inputEnabled)
            return;
        if (ptr.moveDelta.sqrMagnitude == 0f)
        {
            stepDelta = 0f;
            return;
        }
        // Content that fits has no length to scroll by.
        float scrollable = Overhang;
        if (!(scrollable > 0f) || CarrierGone)
        {
            stepDelta = 0f;
            return;
        }
        Plane plane = new Plane(-carrier.forward, carrier.position);
        float now, before;
        plane.Raycast(ptr.currentRay, out now);
        plane.Raycast(ptr.lastRay, out before);
        Transform t = transform;
        Vector3 d = t.InverseTransformPoint(ptr.currentRay.origin + ptr.currentRay.direction * now) -
                    t.InverseTransformPoint(ptr.lastRay.origin + ptr.lastRay.direction * before);
        if (axis == LIST_AXIS.AXIS_HORIZONTAL)
            stepDelta = -d.x / scrollable * t.localScale.x;
        else
            stepDelta = d.y / scrollable * t.localScale.y;
        if (itemOrder == ITEM_ORDER.REVERSE)
            stepDelta = -stepDelta;
        // Past an end the drag fades out linearly, to nothing at the pull limit.
        float target = scrollFraction + stepDelta;
        if (target > 1f)
            stepDelta *= Mathf.Clamp01(1f - (target - 1f) / pullLimit);
        else if (target < 0f)
            stepDelta *= Mathf.Clamp01(target / pullLimit + 1f);
        ApplyScroll(scrollFraction + stepDelta);
        released = false;
        inMotion = true;
    }

    public void EndDrag()
    {
        released = true;
        if (smoothedStep != 0f)
            stepDelta = smoothedStep;
        smoothedStep = 0f;
    }

    public virtual void Update()
    {
        if (layoutStale)
            Relayout();
        float now = Time.realtimeSinceStartup;
        frameTime = now - lastRealtime;
        lastRealtime = now;
        Transform t = transform;
        Vector3 position = t.position;
        Quaternion rotation = t.rotation;
        Vector3 scale = t.lossyScale;
        if (position != lastPosition || rotation != lastRotation || scale != lastScale)
        {
            lastPosition = position;
            lastRotation = rotation;
            lastScale = scale;
            UpdateWindowRect();
            if (recullOnMove)
                CullEntries();
        }
        if (!(inMotion && released))
        {
            smoothedStep = Mathf.Lerp(smoothedStep, stepDelta, Smoothing);
            return;
        }
        // A frame longer than the period would overshoot: friction and
        // spring take at most the whole step.
        float k = Mathf.Min(frameTime / CoastPeriod, 1f);
        stepDelta -= stepDelta * Friction * k;
        if (scrollFraction < 0f)
        {
            scrollFraction -= scrollFraction * 1f * k;
            stepDelta *= Mathf.Clamp01(scrollFraction / pullLimit + 1f);
        }
        if (scrollFraction > 1f)
        {
            scrollFraction -= (scrollFraction - 1f) * 1f * k;
            stepDelta *= Mathf.Clamp01(1f - (scrollFraction - 1f) / pullLimit);
        }
        if (Mathf.Abs(stepDelta) < RestSpeed)
        {
            stepDelta = 0f;
            if (-RestSpeed < scrollFraction && scrollFraction < RestSpeed)
                scrollFraction = Mathf.Clamp01(scrollFraction);
        }
        ApplyScroll(scrollFraction + stepDelta);
        if (scrollFraction >= 0f && scrollFraction <= 1.001f && stepDelta == 0f)
            inMotion = false;
    }

    public void OnDrawGizmos()
    {
        Transform t = transform;
        Vector3 p = t.position;
        Vector3 scale = t.lossyScale;
        Vector3 r = t.TransformDirection(Vector3.right * windowSize.x * 0.5f * scale.x);
        Vector3 u = t.TransformDirection(Vector3.up * windowSize.y * 0.5f * scale.y);
        Vector3 c1 = p - r + u, c2 = p - r - u, c3 = p + r - u, c4 = p + r + u;
        Gizmos.color = new Color(1f, 0f, 0.5f, 1f);
        Gizmos.DrawLine(c1, c2);
        Gizmos.DrawLine(c2, c3);
        Gizmos.DrawLine(c3, c4);
        Gizmos.DrawLine(c4, c1);
    }

    // ---- UI object ----

    public bool InputEnabled
    {
        get { return inputEnabled; }
        set
        {
            inputEnabled = value;
            for (int i = 0; i < entries.Count; ++i)
            {
                IUIObject o = entries[i] as IUIObject;
                if (o != null)
                    o.InputEnabled = value;
            }
        }
    }

    public virtual IControlContainer OwnerContainer
    {
        get { return ownerContainer; }
        set
        {
            if (ReferenceEquals(value, ownerContainer))
            {
                ownerContainer = value;
                return;
            }
            if (ownerContainer != null)
                DetachEntries();
            ownerContainer = value;
            AttachEntries();
        }
    }

    public void AttachEntries()
    {
        if (ownerContainer == null)
            return;
        for (int i = 0; i < entries.Count; ++i)
            ownerContainer.AttachChild(entries[i].gameObject);
    }

    public void DetachEntries()
    {
        if (ownerContainer == null)
            return;
        for (int i = 0; i < entries.Count; ++i)
            ownerContainer.DetachChild(entries[i].gameObject);
    }

    // Beyond the tap tolerance a press is no tap: a click becomes a release.
    public void TapTest(ref POINTER_INFO ptr)
    {
        float tolerance = tapTolerance;
        if ((ptr.pointerPos - ptr.pressPosition).sqrMagnitude > tolerance * tolerance)
        {
            ptr.tapCandidate = false;
            if (ptr.eventKind == POINTER_INFO.EventKind.CLICK)
                ptr.eventKind = POINTER_INFO.EventKind.UP;
        }
        else
        {
            ptr.tapCandidate = true;
        }
    }

    // An item whose input is off still scrolls the list and stops it.
    public void PointerWhileDisabled(POINTER_INFO ptr)
    {
        switch (ptr.eventKind)
        {
            case POINTER_INFO.EventKind.IDLE:
            case POINTER_INFO.EventKind.DRAG_MOVE:
                DragScroll(ptr);
                break;
            case POINTER_INFO.EventKind.UP:
            case POINTER_INFO.EventKind.CLICK:
            case POINTER_INFO.EventKind.UP_OUTSIDE:
                EndDrag();
                break;
        }
    }

    public bool OfferContainer(IControlContainer c)
    {
        if (!UIObjects.IsNearestContainer(transform, c))
            return false;
        ownerContainer = c;
        return true;
    }

    public bool AcceptsFocus()
    {
        return false;
    }

    void Forward(POINTER_INFO ptr)
    {
        UIObjects.ToContainer(OwnerContainer, ref ptr);
    }

    public void HandlePointer(POINTER_INFO ptr)
    {
        if (!inputEnabled)
        {
            Forward(ptr);
            return;
        }
        if (float.IsNaN(tapTolerance) || (ptr.pressPosition - ptr.pointerPos).sqrMagnitude <= tapTolerance * tapTolerance)
            ptr.tapCandidate = true;
        else
        {
            ptr.tapCandidate = false;
            if (ptr.eventKind == POINTER_INFO.EventKind.CLICK)
                ptr.eventKind = POINTER_INFO.EventKind.UP;
        }
        if (pointerHandler != null)
            pointerHandler(ref ptr);
        switch (ptr.eventKind)
        {
            case POINTER_INFO.EventKind.IDLE:
                if (ptr.isDown)
                    DragScroll(ptr);
                break;
            case POINTER_INFO.EventKind.DRAG_MOVE:
                if (!ptr.tapCandidate)
                    DragScroll(ptr);
                break;
            case POINTER_INFO.EventKind.UP:
            case POINTER_INFO.EventKind.CLICK:
            case POINTER_INFO.EventKind.UP_OUTSIDE:
                EndDrag();
                break;
        }
        Forward(ptr);
    }

    public void SetPointerHandler(PointerHandler handler) { pointerHandler = handler; }
    public void AddPointerHandler(PointerHandler handler) { pointerHandler += handler; }
    public void RemovePointerHandler(PointerHandler handler) { pointerHandler -= handler; }
    public void SetChangeHandler(ChangeHandler handler) { changeHandler = handler; }
    public void AddChangeHandler(ChangeHandler handler) { changeHandler += handler; }
    public void RemoveChangeHandler(ChangeHandler handler) { changeHandler -= handler; }
}
