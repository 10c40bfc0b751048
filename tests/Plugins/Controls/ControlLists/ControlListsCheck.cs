using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// The scrolling list, its items and the item container: layout per axis and
// order, the visibility pass, dragging, coasting and spring-back, selection,
// truncation of a hand-made box, the container's extents and forwarding;
// then a tap and a fling of scripted mouse input on a list on screen.
public class ControlListsCheck : SceneCheck
{
    public Material atlas;
    ScrollingList menu;
    ListItem[] menuItems = new ListItem[12];
    int menuChanges;
    float offscreen = 100f;

    const ScrollingList.LIST_AXIS H = ScrollingList.LIST_AXIS.AXIS_HORIZONTAL;
    const ScrollingList.LIST_AXIS V = ScrollingList.LIST_AXIS.AXIS_VERTICAL;
    const ScrollingList.ITEM_ORDER FWD = ScrollingList.ITEM_ORDER.FORWARD;
    const ScrollingList.ITEM_ORDER REV = ScrollingList.ITEM_ORDER.REVERSE;

    void OnMenuChanged(IUIObject o)
    {
        ++menuChanges;
    }

    // A list far off screen, so that no ray of the scripted input meets it.
    ScrollingList Away(string name, ScrollingList.LIST_AXIS axis, ScrollingList.ITEM_ORDER order, Vector2 window, float gap, bool ends)
    {
        offscreen += 50f;
        return ListKit.List(name, new Vector3(offscreen, 0f, 0f), axis, order, window, gap, ends);
    }

    ListItem Sized(string name, ScrollingList.LIST_AXIS axis, float size)
    {
        return axis == H ? ListKit.Item(atlas, name, size, 1f) : ListKit.Item(atlas, name, 1f, size);
    }

    void Awake()
    {
        // On screen: a column of twelve items, 1.4 x 0.4 with gaps of 0.1,
        // in a window 2.4 high; item 3 sits at world y -0.6.
        menu = ListKit.List("Menu", Vector3.zero, V, FWD, new Vector2(1.6f, 2.4f), 0.1f, true);
        menu.AddChangeHandler(OnMenuChanged);
    }

    protected override IEnumerator Run()
    {
        for (int i = 0; i < menuItems.Length; ++i)
        {
            menuItems[i] = ListKit.Item(atlas, "Menu item " + i, 1.4f, 0.4f);
            menu.Append(menuItems[i]);
        }
        yield return null;
        Layout();
        Visibility();
        yield return StartCoroutine(Scrolling());
        Items();
        Container();
        yield return StartCoroutine(Spawning());
        Owned();
        yield return StartCoroutine(Scripted());
    }

    struct LayoutCase
    {
        public string name;
        public ScrollingList.LIST_AXIS axis;
        public ScrollingList.ITEM_ORDER order;
        public bool ends;
        public float gap;
        public Vector2 window;
        public float[] sizes;
        public float content;
        public float[] along;

        public LayoutCase(string name, ScrollingList.LIST_AXIS axis, ScrollingList.ITEM_ORDER order, bool ends, float gap, Vector2 window,
                          float[] sizes, float content, float[] along)
        {
            this.name = name;
            this.axis = axis;
            this.order = order;
            this.ends = ends;
            this.gap = gap;
            this.window = window;
            this.sizes = sizes;
            this.content = content;
            this.along = along;
        }
    }

    void Layout()
    {
        // Positions along the axis, as appended and again after a full
        // layout pass: both ways must agree.
        LayoutCase[] cases =
        {
            new LayoutCase("one item 10 with gaps 2 at the ends", H, FWD, true, 2f, new Vector2(20f, 4f), new float[] { 10f }, 12f, new float[] { -3f }),
            new LayoutCase("no end gaps: (n - 1) gaps", H, FWD, false, 2f, new Vector2(20f, 4f), new float[] { 10f, 4f, 6f }, 24f,
                           new float[] { -5f, 4f, 11f }),
            new LayoutCase("right to left", H, REV, true, 1f, new Vector2(20f, 4f), new float[] { 4f, 6f }, 12f, new float[] { 7f, 1f }),
            new LayoutCase("top down", V, FWD, true, 1f, new Vector2(4f, 10f), new float[] { 2f, 2f }, 6f, new float[] { 3f, 0f }),
            new LayoutCase("bottom up, no end gaps", V, REV, false, 1f, new Vector2(4f, 10f), new float[] { 2f, 4f }, 7f, new float[] { -4f, 0f }),
        };
        foreach (LayoutCase c in cases)
        {
            ScrollingList list = Away(c.name, c.axis, c.order, c.window, c.gap, c.ends);
            for (int i = 0; i < c.sizes.Length; ++i)
                list.Append(Sized(c.name + " " + i, c.axis, c.sizes[i]));
            for (int pass = 0; pass < 2; ++pass)
            {
                string how = pass == 0 ? " (appended)" : " (laid out again)";
                CheckEqual(c.content, list.ContentLength, 1e-5f, c.name + ": content length" + how);
                for (int i = 0; i < c.sizes.Length; ++i)
                {
                    Vector3 p = list.EntryAt(i).transform.localPosition;
                    CheckEqual(c.along[i], c.axis == H ? p.x : p.y, 1e-5f, c.name + ": item " + i + how);
                }
                list.RefreshLayout();
            }
        }

        ScrollingList reverse = Away("reverse", V, REV, new Vector2(4f, 10f), 0f, true);
        CheckEqual(1f, reverse.scrollFraction, "a reverse list starts at its end");

        // Content shorter than the window, and content that fits exactly
        // (its scrollable length is 0: no NaN carrier, no item lost).
        float[][] fits = { new float[] { 4f }, new float[] { 10f, 10f } };
        for (int f = 0; f < fits.Length; ++f)
        {
            string what = f == 0 ? "short content" : "an exact fit";
            ScrollingList list = Away(what, H, FWD, new Vector2(20f, 4f), f == 0 ? 1f : 0f, f == 0);
            for (int i = 0; i < fits[f].Length; ++i)
                list.Append(Sized(what + " " + i, H, fits[f][i]));
            list.JumpTo(0.7f);
            CheckEqual(Vector3.zero, list.itemCarrier.transform.localPosition, 0f, what + ": the carrier stays at the origin");
            Check(list.pullLimit > 0f, what + ": a positive pull limit, got " + list.pullLimit);
            list.RefreshLayout();
            CheckEqual(0f, list.scrollFraction, what + ": laid out again, it sits at the start");
            CheckEqual(Vector3.zero, list.itemCarrier.transform.localPosition, 0f, what + ": carrier still at the origin");
            for (int i = 0; i < fits[f].Length; ++i)
            {
                ListItem item = (ListItem)list.EntryAt(i);
                Check(item.gameObject.active && !item.IsHidden, what + ": item " + i + " is shown");
            }
            CheckEqual(f == 0 ? "0" : "0,1", ListKit.Shown(list), what + ": every item is shown");
        }

        // Across the axis: appended items take the cross alignment, a middle
        // insert lays everything out on the centre line; appending again
        // leaves the others where they are.
        ScrollingList cross = Away("cross", H, FWD, new Vector2(10f, 4f), 1f, true);
        cross.crossAlign = ScrollingList.CROSS_ALIGN.LEADING;
        ListItem a = Sized("A", H, 2f), b = Sized("B", H, 2f), c2 = Sized("C", H, 2f), d = Sized("D", H, 2f);
        cross.Append(a);
        cross.crossAlign = ScrollingList.CROSS_ALIGN.TRAILING;
        cross.Append(b);
        CheckEqual(new Vector3(-3f, 1.5f, 0f), a.transform.localPosition, "leading: the top edge on the window's");
        CheckEqual(new Vector3(0f, -1.5f, 0f), b.transform.localPosition, "trailing: the bottom edge on the window's");
        cross.InsertAt(c2, 1);
        CheckEqual(new Vector3(-3f, 0f, 0f), a.transform.localPosition, "a middle insert relays A");
        CheckEqual(new Vector3(0f, 0f, 0f), c2.transform.localPosition, "the inserted C between");
        CheckEqual(new Vector3(3f, 0f, 0f), b.transform.localPosition, "and B after it");
        CheckEqual("0,1,2", a.Index + "," + c2.Index + "," + b.Index, "indices follow the list order");
        cross.crossAlign = ScrollingList.CROSS_ALIGN.LEADING;
        cross.Append(d);
        CheckEqual(new Vector3(6f, 1.5f, 0f), d.transform.localPosition, "appended after B");
        CheckEqual(new Vector3(-3f, 0f, 0f), a.transform.localPosition, "appending moves no earlier item");

        // An object without an item is refused with a warning naming both.
        GameObject stray = new GameObject("Stray");
        cross.Append(stray);
        CheckEqual(4L, (long)cross.EntryCount, "the stray object was not added");
        Check(cross.EntryAt(4) == null && cross.EntryAt(-1) == null, "no entry outside the range");
    }

    ScrollingList strip;
    ListItem[] stripItems = new ListItem[10];

    void Visibility()
    {
        // Ten items 2 wide in a window 5 wide: content 20, 15 to scroll.
        strip = Away("strip", H, FWD, new Vector2(5f, 2f), 0f, false);
        strip.tapTolerance = 10f;
        for (int i = 0; i < stripItems.Length; ++i)
        {
            stripItems[i] = Sized("Strip " + i, H, 2f);
            strip.Append(stripItems[i]);
        }
        strip.JumpTo(0f);
        CheckEqual("0,1,2", ListKit.Shown(strip), "at the start the first three are shown");
        Check(stripItems[0].Clipped && !stripItems[1].Clipped && stripItems[2].Clipped, "the edge items are clipped, the middle one not");
        Check(!stripItems[3].gameObject.active && stripItems[3].IsHidden, "item 3 waits hidden and inactive");
        strip.JumpTo(0.5f);
        CheckEqual(new Vector3(-7.5f, 0f, 0f), strip.itemCarrier.transform.localPosition, "half way the carrier moved 7.5");
        CheckEqual("3,4,5,6", ListKit.Shown(strip), "half way, from the guessed index back and on");
        Check(!stripItems[0].gameObject.active && stripItems[4].gameObject.active, "the first went, the middle came");
        strip.JumpTo(5f);
        CheckEqual("3,4,5,6", ListKit.Shown(strip), "scrolled past every item, the shown ones stay");
        Check(stripItems[4].gameObject.active && !stripItems[4].IsHidden, "and stay shown");
        strip.JumpTo(0.4f);
        // Item 2's right edge lies on the window's left edge: still shown.
        CheckEqual("2,3,4,5", ListKit.Shown(strip), "overlapping ranges hide only what left");
        Check(!stripItems[6].gameObject.active, "item 6 hidden again");
        // A position that is no number (or infinite) would place every item
        // at it: refused, the list stays where it was.
        Vector3 carrierAt = strip.itemCarrier.transform.localPosition;
        ExpectLog(LogType.Error, "the scroll position NaN is refused");
        strip.JumpTo(float.NaN);
        ExpectLog(LogType.Error, "the scroll position Infinity is refused");
        strip.JumpTo(float.PositiveInfinity);
        // Finite, but the scrollable length times it is not.
        ExpectLog(LogType.Error, "the scroll position 3E+38 is refused");
        strip.JumpTo(3e38f);
        ExpectLog(LogType.Error, "the scroll position -3E+38 is refused");
        strip.ScrollFraction = -3e38f;
        CheckEqual(0.4f, strip.ScrollFraction, "a NaN, infinite or overflowing position is refused");
        CheckEqual(carrierAt, strip.itemCarrier.transform.localPosition, "and the items stay");
        CheckEqual("2,3,4,5", ListKit.Shown(strip), "shown as before");

        // An item whose height is no finite number, appended between two
        // sound ones: one error naming it, and every item's place finite.
        float[] heights = { float.NaN, float.PositiveInfinity, float.NegativeInfinity };
        foreach (float h in heights)
        {
            string itemName = "Item of height " + h;
            ScrollingList column = ListKit.List("Column " + h, new Vector3(-40f, 0f, 0f), V, FWD, new Vector2(1.6f, 2.4f), 0.1f, true);
            column.Append(ListKit.Item(atlas, "Above " + h, 1f, 0.5f));
            ExpectLog(LogType.Error, "\"" + itemName + "\": the size");
            column.Append(ListKit.Item(atlas, itemName, 1f, h));
            column.Append(ListKit.Item(atlas, "Below " + h, 1f, 0.5f));
            int unsound = 0;
            foreach (Transform t in column.itemCarrier.transform)
            {
                Vector3 p = t.position;
                if (float.IsNaN(p.x) || float.IsInfinity(p.x) || float.IsNaN(p.y) || float.IsInfinity(p.y) || float.IsNaN(p.z) || float.IsInfinity(p.z))
                    ++unsound;
            }
            CheckEqual(3L, (long)column.EntryCount, itemName + ": three items");
            CheckEqual(0L, (long)unsound, itemName + ": no item's place is infinite or NaN");
        }
    }

    struct PullCase
    {
        public float start, raw, expected;
        public string name;

        public PullCase(string name, float start, float raw, float expected)
        {
            this.name = name;
            this.start = start;
            this.raw = raw;
            this.expected = expected;
        }
    }

    IEnumerator Scrolling()
    {
        ScrollingList list = strip;
        Vector3 at = list.transform.position;
        float limit = list.pullLimit;
        CheckEqual(5f / 15f * 0.5f, limit, 1e-6f, "the pull limit: half the window over the scrollable length");

        // Tap test with the list's own tolerance (10 pixels).
        POINTER_INFO.EventKind seen = POINTER_INFO.EventKind.IDLE;
        bool tap = false;
        list.SetPointerHandler(delegate(ref POINTER_INFO p) { seen = p.eventKind; tap = p.tapCandidate; });
        float[] travels = { 6f, 10f, 10.5f };
        POINTER_INFO.EventKind[] becomes = { POINTER_INFO.EventKind.CLICK, POINTER_INFO.EventKind.CLICK, POINTER_INFO.EventKind.UP };
        for (int i = 0; i < travels.Length; ++i)
        {
            list.HandlePointer(ListKit.Record(POINTER_INFO.EventKind.CLICK, POINTER_INFO.PointerKind.KIND_MOUSE, travels[i]));
            CheckEqual(becomes[i].ToString(), seen.ToString(), "a click after " + travels[i] + " pixels");
            Check(tap == (becomes[i] == POINTER_INFO.EventKind.CLICK), "its tap flag after " + travels[i]);
        }
        list.SetPointerHandler(null);

        // The drag fades out past an end, to nothing at the pull limit.
        PullCase[] pulls =
        {
            new PullCase("inside", 0.5f, 0.1f, 0.6f),
            new PullCase("half the limit past the end", 1f, limit / 2f, 1f + limit / 4f),
            new PullCase("the whole limit past the end", 1f, limit, 1f),
            new PullCase("half the limit before the start", 0f, -limit / 2f, -limit / 4f),
        };
        foreach (PullCase c in pulls)
        {
            list.JumpTo(c.start);
            // stepDelta = -dx / 15 on a horizontal list.
            list.DragScroll(ListKit.Drag(at, 0f, -c.raw * 15f, 0f, 0f));
            CheckEqual(c.expected, list.scrollFraction, 1e-5f, "drag " + c.name);
            Check(list.inMotion && !list.released, "dragging: in motion, not released (" + c.name + ")");
        }
        POINTER_INFO still = ListKit.Drag(at, 0f, 1f, 0f, 0f);
        still.moveDelta = Vector3.zero;
        list.DragScroll(still);
        CheckEqual(0f, list.stepDelta, "a drag that did not move zeroes the step");

        // Spring back: the excess shrinks by frameTime / 0.166 per frame.
        list.EndDrag();
        list.JumpTo(1.2f);
        list.inMotion = list.released = true;
        yield return null;
        float k = list.frameTime / 0.166f;
        CheckEqual(1.2f - 0.2f * k, list.scrollFraction, 1e-5f, "spring-back by frameTime / 0.166 of the excess");
        Check(list.inMotion, "still moving above 1.001");

        // Below 0.0001 it stops; within 0.0001 of 0 it snaps to 0.
        list.JumpTo(-0.00005f);
        list.inMotion = list.released = true;
        list.stepDelta = 0.00005f;
        yield return null;
        CheckEqual(0f, list.scrollFraction, "a creeping list snaps to 0");
        CheckEqual(0f, list.stepDelta, "and stops");
        Check(!list.inMotion, "at rest");
        CheckEqual(Vector3.zero, list.itemCarrier.transform.localPosition, 0f, "the carrier at the start");

        // JumpTo mid-coast stops there.
        list.JumpTo(0.2f);
        list.inMotion = list.released = true;
        list.stepDelta = 0.05f;
        yield return null;
        Check(list.scrollFraction > 0.2f, "coasting on");
        list.JumpTo(0.5f);
        yield return null;
        CheckEqual(0.5f, list.scrollFraction, "JumpTo(0.5) mid-coast stops at 0.5");
        Check(!list.inMotion, "and ends the motion");

        // A frame longer than the period springs back once, not past the end.
        list.JumpTo(1.5f);
        list.inMotion = list.released = true;
        list.lastRealtime = Time.realtimeSinceStartup - 1f;
        list.Update();
        CheckEqual(1f, list.scrollFraction, 1e-6f, "a one-second frame springs back to the end, not beyond");

        // Content that fits gives a drag nothing to scroll by.
        ScrollingList fits = Away("fits", H, FWD, new Vector2(20f, 4f), 0f, false);
        fits.Append(Sized("fits 0", H, 20f));
        fits.DragScroll(ListKit.Drag(fits.transform.position, 0f, -3f, 0f, 0f));
        CheckEqual(0f, fits.stepDelta, "no step on content that fits");
        Check(!fits.inMotion, "and no motion");
        CheckEqual(Vector3.zero, fits.itemCarrier.transform.localPosition, 0f, "the carrier stays");
        list.JumpTo(0f);

        // A slider linked as scroll bar: the list sets it, it sets the list.
        GameObject sliderObject = new GameObject("Bar");
        sliderObject.active = false;
        sliderObject.transform.position = new Vector3(offscreen, 30f, 0f);
        sliderObject.AddComponent(typeof(MeshFilter));
        sliderObject.AddComponent(KitTexts.MeshRendererType);
        Slider slider = (Slider)sliderObject.AddComponent(typeof(Slider));
        slider.width = 4f;
        slider.height = 0.5f;
        slider.knobSize = new Vector2(0.5f, 0.5f);
        sliderObject.active = true;
        ScrollingList barred = Away("barred", H, FWD, new Vector2(5f, 2f), 0f, false);
        barred.scrollBar = slider;
        for (int i = 0; i < 5; ++i)
            barred.Append(Sized("barred " + i, H, 2f));
        barred.JumpTo(0.25f);
        CheckEqual(0.25f, slider.Value, "the list moves its scroll bar");
        barred.JumpTo(1.2f);
        CheckEqual(1f, slider.Value, "which keeps to 0..1");
        yield return null;
        slider.KnobMoved(slider.Knob, 0.6f);
        CheckEqual(0.6f, barred.scrollFraction, "the scroll bar moves the list");
        CheckEqual(new Vector3(-3f, 0f, 0f), barred.itemCarrier.transform.localPosition, 1e-5f, "by 0.6 of its 5 to scroll");
    }

    void Send(IUIObject target, POINTER_INFO.EventKind kind, POINTER_INFO.PointerKind pointer, float travel)
    {
        target.HandlePointer(ListKit.Record(kind, pointer, travel));
    }

    void Items()
    {
        const POINTER_INFO.PointerKind MOUSE = POINTER_INFO.PointerKind.KIND_MOUSE;
        const POINTER_INFO.PointerKind TOUCH = POINTER_INFO.PointerKind.KIND_TOUCH;
        int changes = 0;
        strip.SetChangeHandler(delegate(IUIObject o) { ++changes; });
        ListItem one = stripItems[1], two = stripItems[2];

        // Beyond the tolerance a tap is a release: nothing selected.
        Send(one, POINTER_INFO.EventKind.DOWN, MOUSE, 0f);
        CheckEqual("Normal", one.GetControlState().ToString(), "a press shows no Active look by default");
        Send(one, POINTER_INFO.EventKind.CLICK, MOUSE, 50f);
        Check(strip.CurrentSelection == null, "a far tap selects nothing");
        CheckEqual(0L, (long)changes, "and reports nothing");

        Send(one, POINTER_INFO.EventKind.DOWN, MOUSE, 0f);
        Send(one, POINTER_INFO.EventKind.CLICK, MOUSE, 3f);
        Check(ReferenceEquals(strip.CurrentSelection, one), "a near tap selects");
        CheckEqual(1L, (long)changes, "and the list reports it");
        POINTER_INFO.EventKind[] through = { POINTER_INFO.EventKind.HOVER, POINTER_INFO.EventKind.LEAVE, POINTER_INFO.EventKind.UP };
        foreach (POINTER_INFO.EventKind kind in through)
        {
            Send(one, kind, MOUSE, 0f);
            CheckEqual("Active", one.GetControlState().ToString(), "selected stays Active through " + kind);
        }
        one.gameObject.active = false;
        one.gameObject.active = true;
        CheckEqual("Active", one.GetControlState().ToString(), "and through being disabled");

        one.suppressPressedLook = false;
        Send(two, POINTER_INFO.EventKind.HOVER, MOUSE, 0f);
        CheckEqual("Over", two.GetControlState().ToString(), "an unselected item hovers");
        two.suppressPressedLook = false;
        Send(two, POINTER_INFO.EventKind.DOWN, MOUSE, 0f);
        Send(two, POINTER_INFO.EventKind.DRAG_MOVE, MOUSE, 4f);
        CheckEqual("Active", two.GetControlState().ToString(), "with the pressed look on, a drag that is still a tap shows Active");
        Send(two, POINTER_INFO.EventKind.CLICK, MOUSE, 4f);
        Check(ReferenceEquals(strip.CurrentSelection, two) && one.GetControlState() == StateButton.ControlState.Normal,
              "a tap on another item moves the selection");

        // A list button is clicked, not selected: on a touch screen it ends
        // Normal and the selection stays.
        ListButton button = ListKit.Item<ListButton>(atlas, "List button", 2f, 1f, false);
        strip.Append(button);
        // Scrolled into view, as an item must be to be pressed: one out of
        // view is inactive and only hands a press on to the list.
        float scrolled = strip.scrollFraction;
        strip.ApplyScroll(1f);
        Check(button.gameObject.active, "the list button is in view");
        changes = 0;
        Send(button, POINTER_INFO.EventKind.DOWN, TOUCH, 0f);
        CheckEqual("Active", button.GetControlState().ToString(), "a pressed list button shows Active");
        Send(button, POINTER_INFO.EventKind.CLICK, TOUCH, 0f);
        CheckEqual("Normal", button.GetControlState().ToString(), "a touch tap ends Normal");
        Check(ReferenceEquals(strip.CurrentSelection, two), "the selection is kept");
        CheckEqual(1L, (long)changes, "the list reports the click");
        strip.ApplyScroll(scrolled);

        // Removing the selected item takes the selection with it.
        strip.RemoveEntry(two, true);
        Check(strip.CurrentSelection == null, "removing the selected item clears the selection");
        Send(one, POINTER_INFO.EventKind.DOWN, MOUSE, 0f);
        Send(one, POINTER_INFO.EventKind.CLICK, MOUSE, 0f);
        Check(ReferenceEquals(strip.CurrentSelection, one), "the next tap selects without touching the removed one");
        CheckEqual(10L, (long)strip.EntryCount, "ten and the button less one");
        strip.SetChangeHandler(null);

        // An item in no list handles its events alone.
        ListItem free = ListKit.Item(atlas, "Free item", 1f, 1f);
        free.transform.position = new Vector3(offscreen, 50f, 0f);
        POINTER_INFO.EventKind[] all =
        {
            POINTER_INFO.EventKind.DOWN, POINTER_INFO.EventKind.DRAG_MOVE, POINTER_INFO.EventKind.IDLE, POINTER_INFO.EventKind.CLICK,
            POINTER_INFO.EventKind.UP, POINTER_INFO.EventKind.UP_OUTSIDE
        };
        List<string> taken = new List<string>();
        free.AddPointerHandler(delegate(ref POINTER_INFO p) { taken.Add(p.eventKind.ToString()); });
        foreach (POINTER_INFO.EventKind kind in all)
            Send(free, kind, MOUSE, 30f);
        CheckEqual("DOWN,DRAG_MOVE,IDLE,CLICK,UP,UP_OUTSIDE", string.Join(",", taken.ToArray()), "an item in no list takes every event");
        taken.Clear();
        free.InputEnabled = false;
        foreach (POINTER_INFO.EventKind kind in all)
            Send(free, kind, MOUSE, 30f);
        CheckEqual(0L, (long)taken.Count, "disabled, it takes none (and has no list to hand them to)");

        // Truncating an item with a box set up by hand (2 x 1) cuts the box.
        ListItem boxed = ListKit.Item<ListItem>(atlas, "Boxed", 2f, 1f, true);
        boxed.transform.position = new Vector3(offscreen, 60f, 0f);
        BoxCollider box = (BoxCollider)boxed.collider;
        string[] cuts = { "A", "B", "C", "D" };
        Vector3[] centres = { new Vector3(-0.5f, 0f, 0f), new Vector3(0.5f, 0f, 0f), new Vector3(0f, -0.25f, 0f), new Vector3(0f, 0.25f, 0f) };
        Vector3[] sizes = { new Vector3(1f, 1f, 0.001f), new Vector3(1f, 1f, 0.001f), new Vector3(2f, 0.5f, 0.001f), new Vector3(2f, 0.5f, 0.001f) };
        for (int i = 0; i < cuts.Length; ++i)
        {
            boxed.Untruncate();
            switch (i)
            {
                case 0: boxed.TruncateFractionA(0.5f); break;
                case 1: boxed.TruncateFractionB(0.5f); break;
                case 2: boxed.TruncateFractionC(0.5f); break;
                case 3: boxed.TruncateFractionD(0.5f); break;
            }
            CheckEqual(centres[i], box.center, 1e-6f, "TruncateFraction" + cuts[i] + "(0.5): box centre");
            CheckEqual(sizes[i], box.size, 1e-6f, "TruncateFraction" + cuts[i] + "(0.5): box size");
        }
        box.size = new Vector3(2f, 1f, 5f);
        boxed.Untruncate();
        CheckEqual(Vector3.zero, box.center, "Untruncate restores the centre");
        CheckEqual(new Vector3(2f, 1f, 0.001f), box.size, "and the size, 0.001 deep");

        // A wrapping caption that grows lays the list out again.
        ScrollingList column = Away("column", V, FWD, new Vector2(4f, 6f), 0.5f, false);
        ListItem captioned = Sized("Captioned", V, 1f), below = Sized("Below", V, 1f);
        column.Append(captioned, "one");
        column.Append(below);
        float before = below.transform.localPosition.y;
        captioned.textObject.maxWidth = 0.3f;
        captioned.Text = "a caption long enough to wrap over several lines";
        float after = below.transform.localPosition.y;
        Check(after < before, "the item below moved down: " + before + " to " + after);
        CheckEqual(captioned.transform.localPosition.y + captioned.OuterBottomRight.y - 0.5f - below.OuterTopLeft.y, after, 1e-5f,
                   "and sits one gap under the grown item");
    }

    void Container()
    {
        // A text whose left edge is at -5 and a sprite reaching 3.
        GameObject g = new GameObject("Group");
        g.transform.position = new Vector3(offscreen, 80f, 0f);
        ListKit.Text("Caption", g.transform, new Vector3(-5f, 0f, 0f), "x", SpriteText.Anchor.UpperLeft);
        ListKit.Plain(atlas, "Right", g.transform, new Vector3(2f, 0f, 0f), 2f, 1f, 5);
        ListItemContainer group = (ListItemContainer)g.AddComponent(typeof(ListItemContainer));
        group.ComputeOuterEdges();
        CheckEqual(-5f, group.OuterTopLeft.x, 1e-5f, "the text's left edge");
        CheckEqual(3f, group.OuterBottomRight.x, 1e-5f, "the sprite's right edge");

        GameObject right = new GameObject("All right");
        right.transform.position = new Vector3(offscreen, 90f, 0f);
        AnimatedSprite hidden = ListKit.Plain(atlas, "Inactive", right.transform, new Vector3(-4f, 0f, 0f), 1f, 1f, 5);
        hidden.gameObject.active = false;
        ListKit.Plain(atlas, "Far right", right.transform, new Vector3(2f, 0f, 0f), 2f, 1f, 5);
        ListItemContainer rightGroup = (ListItemContainer)right.AddComponent(typeof(ListItemContainer));
        rightGroup.ComputeOuterEdges();
        CheckEqual(2L, (long)rightGroup.childSprites.Count, "an inactive child is collected");
        CheckEqual(0f, rightGroup.OuterTopLeft.x, "but ignored: children right of the origin still give 0");
        CheckEqual(3f, rightGroup.OuterBottomRight.x, 1e-5f, "and reach 3");

        rightGroup.AttachChild(hidden.gameObject);
        CheckEqual(3L, (long)rightGroup.childSprites.Count, "attaching again lists it twice");
        rightGroup.DetachChild(hidden.gameObject);
        CheckEqual(2L, (long)rightGroup.childSprites.Count, "detaching removes one");

        // Clipping on and off reaches every child.
        Rect3D r = new Rect3D(new Rect(offscreen - 1f, 89f, 2f, 2f));
        rightGroup.ClippingRect = r;
        rightGroup.Clipped = false;
        Check(!rightGroup.childSprites[1].Clipped, "unclipped, the children are unclipped");
        rightGroup.Clipped = true;
        Check(rightGroup.Clipped && rightGroup.childSprites[1].Clipped, "clipped again, the stored rectangle is applied to them");

        // In a list: a drag on a child button scrolls it, a tap on the
        // child fires the child and ends the list's drag.
        ScrollingList row = Away("row", H, FWD, new Vector2(3f, 2f), 0f, false);
        row.tapTolerance = 10f;
        int fired = 0, listChanges = 0;
        row.SetChangeHandler(delegate(IUIObject o) { ++listChanges; });
        ListItemContainer[] cells = new ListItemContainer[3];
        StateButton[] buttons = new StateButton[3];
        for (int i = 0; i < 3; ++i)
        {
            GameObject cell = new GameObject("Cell " + i);
            GameObject b = new GameObject("Cell button " + i);
            b.active = false;
            b.transform.parent = cell.transform;
            b.AddComponent(typeof(MeshFilter));
            b.AddComponent(KitTexts.MeshRendererType);
            b.renderer.sharedMaterial = atlas;
            buttons[i] = (StateButton)b.AddComponent(typeof(StateButton));
            buttons[i].width = buttons[i].height = 1.5f;
            b.active = true;
            buttons[i].AddChangeHandler(delegate(IUIObject o) { ++fired; });
            cells[i] = (ListItemContainer)cell.AddComponent(typeof(ListItemContainer));
            row.Append(cells[i]);
        }
        CheckEqual(4.5f, row.ContentLength, 1e-5f, "three groups 1.5 wide");
        Check(ReferenceEquals(buttons[1].OwnerContainer, cells[1]), "the child button took its group as container");
        POINTER_INFO drag = ListKit.Drag(row.transform.position, 0f, -0.75f, 0f, 0f);
        drag.pointerPos = new Vector3(40f, 0f, 0f);
        drag.tapCandidate = false;
        buttons[1].HandlePointer(drag);
        CheckEqual(0.5f, row.scrollFraction, 1e-5f, "a drag on a child button scrolls the list");
        Check(row.inMotion && !row.released, "the list is being dragged");
        buttons[0].HandlePointer(ListKit.Record(POINTER_INFO.EventKind.DOWN, POINTER_INFO.PointerKind.KIND_MOUSE, 0f));
        buttons[0].HandlePointer(ListKit.Record(POINTER_INFO.EventKind.CLICK, POINTER_INFO.PointerKind.KIND_MOUSE, 0f));
        CheckEqual(1L, (long)fired, "a tap on the child button fires it");
        Check(row.released, "and ends the list's drag");
        CheckEqual(0L, (long)listChanges, "the group selects and reports nothing");
        Check(row.CurrentSelection == null, "no selection");
    }

    IEnumerator Spawning()
    {
        // Set up before start: objects and templates become items at start.
        ListItem template = Sized("Template", H, 2f);
        template.gameObject.active = false;
        GameObject notAnItem = new GameObject("Not an item");
        ScrollingList preset = ListKit.List("preset", new Vector3(offscreen += 50f, 0f, 0f), H, FWD, new Vector2(10f, 2f), 0f, false);
        ListItem given = Sized("Given", H, 1f);
        preset.presetObjects = new GameObject[] { given.gameObject, null, notAnItem };
        ListTemplateEntry first = new ListTemplateEntry();
        first.item = template.gameObject;
        first.text = "";
        ListTemplateEntry second = new ListTemplateEntry();
        second.text = "second";
        preset.presetTemplates = new ListTemplateEntry[] { first, null, second };
        yield return null;
        CheckEqual(3L, (long)preset.EntryCount, "an object and two templates became items; null and a non-item did not");
        Check(ReferenceEquals(preset.EntryAt(0), given), "the preset object first");
        Check(preset.EntryAt(1).TextObject == null, "an empty template text gives no caption");
        CheckEqual("second", preset.EntryAt(2).Text, "a template entry without item takes the first entry's");
        Check(!ReferenceEquals(preset.EntryAt(1), template) && template.gameObject.active == false, "templates are copied, not used");
        CheckEqual(5f, preset.ContentLength, 1e-5f, "1 + 2 + 2 long");

        // With a sprite manager: a single-sprite template is made by the
        // manager and stays active while hidden; a group's sprites are all
        // handed to it.
        GameObject batchObject = new GameObject("Batch");
        batchObject.active = false;
        batchObject.AddComponent("SkinnedMeshRenderer");
        batchObject.renderer.sharedMaterial = atlas;
        SpriteManager batch = (SpriteManager)batchObject.AddComponent(typeof(SpriteManager));
        batchObject.active = true;
        ScrollingList managed = ListKit.List("managed", new Vector3(offscreen += 50f, 0f, 0f), H, FWD, new Vector2(3f, 2f), 0f, false);
        managed.spriteManager = batch;
        // A template for the manager: managed, never woken itself.
        GameObject batchedObject = new GameObject("Batched");
        batchedObject.active = false;
        ListItem batched = (ListItem)batchedObject.AddComponent(typeof(ListItem));
        batched.stateClips = new SpriteAnimationClip[] { ListKit.Cell(KitTexts.ButtonStateNames[0], 0, 0) };
        batched.width = 2f;
        batched.height = 1f;
        batched.managed = true;
        batched.manager = batch;
        IScrollingListItem m0 = managed.Spawn(batched.gameObject);
        IScrollingListItem m1 = managed.Spawn(batched.gameObject, "one");
        IScrollingListItem m2 = managed.Spawn(batched.gameObject, 0);
        Check(m0 != null && m1 != null && m2 != null, "three spawned");
        if (m0 != null && m1 != null && m2 != null)
        {
            CheckEqual("0,1", ListKit.Shown(managed), "two of them in the window");
            Check(batch.ContainsSprite((SpriteRoot)m0) && batch.ContainsSprite((SpriteRoot)m1), "the manager draws them");
            Check(m1.Managed && m1.gameObject.active && ((SpriteRoot)m1).IsHidden, "a managed item out of the window stays active, hidden");
            Check(ReferenceEquals(managed.EntryAt(0), m2), "spawned at position 0");
        }
        GameObject group = new GameObject("Group template");
        ListKit.Plain(atlas, "Left", group.transform, new Vector3(-0.5f, 0f, 0f), 1f, 1f, 6);
        ListKit.Plain(atlas, "Right", group.transform, new Vector3(0.5f, 0f, 0f), 1f, 1f, 7);
        group.AddComponent(typeof(ListItemContainer));
        group.active = false;
        ListItemContainer spawnedGroup = managed.Spawn(group, 1) as ListItemContainer;
        Check(spawnedGroup != null, "a group spawned");
        if (spawnedGroup != null)
        {
            CheckEqual(2L, (long)spawnedGroup.childSprites.Count, "with both sprites");
            Check(spawnedGroup.childSprites.TrueForAll(x => batch.ContainsSprite(x)), "each handed to the manager");
            CheckEqual(2f, spawnedGroup.OuterBottomRight.x - spawnedGroup.OuterTopLeft.x, 1e-5f, "2 wide");
        }
        Check(managed.Spawn(notAnItem) == null, "a template without an item spawns nothing");
        Check(managed.Spawn(null) == null, "nor does none");
        CheckEqual(4L, (long)managed.EntryCount, "four items");
    }

    void Owned()
    {
        // A list below a container: it accepts it, hands its items to it and
        // passes events up while input is off.
        GameObject holder = new GameObject("Holder");
        holder.transform.position = new Vector3(offscreen += 50f, 0f, 0f);
        RecordingContainer container = (RecordingContainer)holder.AddComponent(typeof(RecordingContainer));
        ScrollingList owned = ListKit.List("owned", holder.transform.position, H, FWD, new Vector2(3f, 2f), 0f, false);
        owned.transform.parent = holder.transform;
        owned.tapTolerance = 10f;
        ListItem o0 = Sized("Owned 0", H, 2f), o1 = Sized("Owned 1", H, 2f);
        owned.Append(o0);
        Check(owned.OfferContainer(container), "the list accepts the container above it");
        CheckEqual("", container.Take(), "accepting only stores it");
        owned.OwnerContainer = null;
        CheckEqual("detach Owned 0", container.Take(), "clearing it detaches the items");
        owned.OwnerContainer = container;
        CheckEqual("attach Owned 0", container.Take(), "setting it attaches them");
        owned.Append(o1);
        CheckEqual("attach Owned 1", container.Take(), "an added item is attached");
        owned.RemoveEntry(o1, false);
        CheckEqual("detach Owned 1", container.Take(), "a removed one detached");
        Check(o1.transform.parent == null && !o1.gameObject.active, "kept: unparented and inactive");
        owned.HandlePointer(ListKit.Record(POINTER_INFO.EventKind.CLICK, POINTER_INFO.PointerKind.KIND_MOUSE, 50f));
        CheckEqual("UP forwarded", container.Take(), "a far click reaches the container as UP, marked forwarded");
        owned.InputEnabled = false;
        Check(!o0.InputEnabled, "turning input off reaches the items");
        owned.HandlePointer(ListKit.Record(POINTER_INFO.EventKind.CLICK, POINTER_INFO.PointerKind.KIND_MOUSE, 50f));
        CheckEqual("CLICK forwarded", container.Take(), "with input off the event goes up unchanged");
        owned.InputEnabled = true;

        // Moving the list moves its window; with recullOnMove the items are
        // culled again.
        owned.recullOnMove = true;
        Vector3 before = owned.windowRect.topLeft;
        holder.transform.position += new Vector3(0f, 10f, 0f);
        owned.Update();
        CheckEqual(before + new Vector3(0f, 10f, 0f), owned.windowRect.topLeft, 1e-4f, "the window follows the list");
        owned.RemoveAll(true);
        CheckEqual(0L, (long)owned.EntryCount, "RemoveAll empties the list");
        CheckEqual("detach Owned 0", container.Take(), "and detaches the items");
        CheckEqual("", ListKit.Shown(owned), "nothing shown");
        owned.Reveal();
        Check(owned.gameObject.active, "Reveal shows the list");
    }

    IEnumerator Until(int f)
    {
        while (frame < f)
            yield return null;
    }

    IEnumerator Scripted()
    {
        // 20-21: a tap on item 3 (window 240, 220).
        yield return StartCoroutine(Until(23));
        Check(ReferenceEquals(menu.CurrentSelection, menuItems[3]), "the mouse tap selected item 3");
        CheckEqual(1L, (long)menuChanges, "the list reported it once");
        CheckEqual("Active", menuItems[3].GetControlState().ToString(), "item 3 shows Active");

        // 30-34: a fling upwards (the check counts frames from 0: the moves
        // are in by its frame 32) from item 3, three moves of 30 pixels.
        yield return StartCoroutine(Until(32));
        float dragged = menu.scrollFraction;
        CheckEqual(0.9f / 3.7f, dragged, 1e-4f, "the drag moved the list with the pointer (0.9 of 3.7)");
        yield return StartCoroutine(Until(40));
        Check(menu.inMotion && menu.released, "released: coasting");
        Check(menu.scrollFraction > dragged, "coasting on past the release point: " + menu.scrollFraction);
        CheckEqual(1L, (long)menuChanges, "a fling selects nothing");
        Check(ReferenceEquals(menu.CurrentSelection, menuItems[3]), "the selection is kept");
        yield return StartCoroutine(Until(190));
        Check(!menu.inMotion, "at rest by frame 190");
        Check(menu.scrollFraction >= 0f && menu.scrollFraction <= 1.001f, "inside the range: " + menu.scrollFraction);
        CheckEqual("Active", menuItems[3].GetControlState().ToString(), "item 3 still shows Active");
    }
}
