using System.Collections;
using System.Collections.Generic;
using VexelEngine;
using VexelKit;

// The kit's controls together under scripted mouse input: a column of
// thirty spawned list items with a slider for its scroll bar and a row of
// item containers. The input flings the column, which coasts and comes to
// rest, then taps item 3; then the text field, the pop-up menu and the
// draggable panel, which the level places: a tap on the field, typing past
// its limit, backspace and Return; a tap on the pop-up and one on empty
// space; a drag of the panel.
public class ControlKitTourCheck : SceneCheck
{
    public Material atlas;
    ScrollingList column;
    Slider bar;
    ScrollingList shelf;
    ListItemContainer[] cells = new ListItemContainer[6];
    StateButton[] cellButtons = new StateButton[6];
    IScrollingListItem[] items = new IScrollingListItem[30];
    int columnChanges;
    int cellFired;
    public PopupPanel menu;
    public StateButton menuItem;
    public DraggablePanel dragged;
    TextInputField field;
    List<string> commits = new List<string>();
    int invokedCommits;

    public void Committed()
    {
        ++invokedCommits;
    }

    void OnCommit(IKeyFocusable f)
    {
        commits.Add(f.CurrentText);
    }

    const float Pitch = 0.36f;

    void OnColumnChanged(IUIObject o)
    {
        ++columnChanges;
    }

    void OnCellFired(IUIObject o)
    {
        ++cellFired;
    }

    void Awake()
    {
        // The column: window 1.4 x 2.8 at (-1.5, 0); items 1.2 x 0.3 with
        // gaps of 0.06, 10.86 long, 8.06 to scroll.
        column = ListKit.List("Column", new Vector3(-1.5f, 0f, 0f), ScrollingList.LIST_AXIS.AXIS_VERTICAL,
                              ScrollingList.ITEM_ORDER.FORWARD, new Vector2(1.4f, 2.8f), 0.06f, true);
        column.AddChangeHandler(OnColumnChanged);

        // Its scroll bar: a slider turned upright, value 0 at the top.
        GameObject go = new GameObject("Scroll bar");
        go.active = false;
        go.transform.position = new Vector3(-0.6f, 0f, 0f);
        go.transform.rotation = Quaternion.Euler(0f, 0f, -90f);
        go.AddComponent(typeof(MeshFilter));
        go.AddComponent(KitTexts.MeshRendererType);
        go.renderer.sharedMaterial = atlas;
        bar = (Slider)go.AddComponent(typeof(Slider));
        bar.stateClips = new SpriteAnimationClip[]
        {
            ListKit.Cell(KitTexts.SliderClipNames[0], 1, 1), ListKit.Cell(KitTexts.SliderClipNames[1], 3, 2),
            ListKit.Cell(KitTexts.SliderClipNames[2], 3, 3), ListKit.Cell(KitTexts.SliderClipNames[3], 3, 3),
            ListKit.Cell(KitTexts.SliderClipNames[4], 2, 0)
        };
        bar.anchor = SpriteRoot.ANCHOR.MIDDLE_CENTER;
        bar.width = 2.8f;
        bar.height = 0.1f;
        bar.knobEndInset = 0.1f;
        bar.knobSize = new Vector2(0.2f, 0.2f);
        go.active = true;
        column.scrollBar = bar;

        // The row: six groups of a tile and a small button, in a window
        // 2.6 x 0.8 at (1, 1.1).
        shelf = ListKit.List("Shelf", new Vector3(1f, 1.1f, 0f), ScrollingList.LIST_AXIS.AXIS_HORIZONTAL,
                             ScrollingList.ITEM_ORDER.FORWARD, new Vector2(2.6f, 0.8f), 0.1f, true);
    }

    protected override IEnumerator Run()
    {
        // Thirty items spawned from one template, each with its caption.
        ListItem template = ListKit.Item(atlas, "Row template", 1.2f, 0.3f);
        template.gameObject.active = false;
        for (int i = 0; i < items.Length; ++i)
            items[i] = column.Spawn(template.gameObject, "Item " + i);
        for (int i = 0; i < cells.Length; ++i)
        {
            GameObject cell = new GameObject("Cell " + i);
            ListKit.Plain(atlas, "Tile " + i, cell.transform, Vector3.zero, 0.6f, 0.6f, 4 + i);
            cellButtons[i] = ListKit.Item<StateButton>(atlas, "Cell button " + i, 0.2f, 0.2f, false);
            cellButtons[i].transform.parent = cell.transform;
            cellButtons[i].transform.localPosition = new Vector3(0.2f, -0.2f, -0.01f);
            cellButtons[i].AddChangeHandler(OnCellFired);
            cells[i] = (ListItemContainer)cell.AddComponent(typeof(ListItemContainer));
            shelf.Append(cells[i]);
        }
        // The panel shows by a tile of its own.
        ListKit.Plain(atlas, "Panel tile", dragged.transform, new Vector3(0f, 0f, 0.01f), 1f, 0.8f, 10);
        yield return null;
        // The field would refer back to this check for its commit target: a
        // cycle, whose first-read side the loader leaves empty. It is set here.
        field = (TextInputField)GameObject.Find("Name field").GetComponent(typeof(TextInputField));
        field.commitScript = this;
        field.commitMethodName = "Committed";
        field.SetCommitHandler(OnCommit);
        CheckEqual(30L, (long)column.EntryCount, "thirty items spawned");
        CheckEqual("Item 7", items[7].Text, "each with its caption");
        CheckEqual(30f * Pitch, column.ContentLength, 1e-4f, "thirty items and their gaps");
        CheckEqual("0,1,2,3,4,5,6,7", ListKit.Shown(column), "the first eight are shown");
        CheckEqual(6f * 0.7f, shelf.ContentLength, 1e-4f, "six groups 0.6 wide and their gaps");
        CheckEqual("0,1,2,3", ListKit.Shown(shelf), "the row shows three groups and part of a fourth");
        Check(ReferenceEquals(cellButtons[2].OwnerContainer, cells[2]), "a group's button has the group for container");
        Check(column.tapTolerance == UIManager.instance.tapTolerance, "a list without tolerance takes the input manager's");

        yield return StartCoroutine(Fling());
        yield return StartCoroutine(FieldAndPanels());
    }

    IEnumerator Until(int f)
    {
        while (frame < f)
            yield return null;
    }

    IEnumerator Fling()
    {
        // 20-24: the fling (the check counts frames from 0); the first
        // picture, mid-coast, is of frame 40.
        yield return StartCoroutine(Until(39));
        Check(column.inMotion && column.released, "mid-coast at the first picture");
        float coasting = column.scrollFraction;
        Check(coasting > 0.05f && coasting < 0.1f, "part of the way: " + coasting);
        CheckEqual(coasting, bar.Value, "the scroll bar follows the list");
        CheckEqual(0L, (long)columnChanges, "a fling selects nothing");

        // At rest by the second picture (frame 120), item 3 still in view.
        yield return StartCoroutine(Until(119));
        Check(!column.inMotion, "at rest at the second picture");
        float rest = column.scrollFraction;
        Check(rest > coasting && rest < 0.11f, "it coasted on and stopped: " + rest);
        CheckEqual(rest, bar.Value, "the scroll bar shows where it stopped");
        Check(ListKit.Shown(column).StartsWith("2,3,"), "items 2 and 3 are in view: " + ListKit.Shown(column));

        // 125-126: a tap on item 3 (window 90, 65) selects it.
        yield return StartCoroutine(Until(127));
        Check(ReferenceEquals(column.CurrentSelection, items[3]), "the tap selected item 3");
        CheckEqual(1L, (long)columnChanges, "the column reported one change");
        CheckEqual("Active", ((ListItem)items[3]).GetControlState().ToString(), "item 3 shows Active");
        CheckEqual(rest, column.scrollFraction, "a tap does not scroll");
        CheckEqual(0L, (long)cellFired, "no group button fired");
    }

    IEnumerator FieldAndPanels()
    {
        UIManager manager = UIManager.instance;
        CheckEqual(1L, menu.panelState, "the pop-up starts dismissed");
        Vector3 panelAt = dragged.transform.position;

        // 135-136: the field takes the focus.
        yield return StartCoroutine(Until(137));
        Check(ReferenceEquals(manager.KeyFocus, field) && field.focused, "the tapped field has the focus");
        Check(ReferenceEquals(column.CurrentSelection, items[3]), "the list keeps its selection");

        // 141: thirteen characters on a limit of 12; 145: backspace;
        // 149: Return commits once.
        yield return StartCoroutine(Until(142));
        CheckEqual("héllo wörld!", field.text, "twelve of thirteen characters kept");
        yield return StartCoroutine(Until(147));
        CheckEqual("héllo wörld", field.text, "backspace");
        yield return StartCoroutine(Until(151));
        CheckEqual(1L, commits.Count, "Return commits once");
        if (commits.Count == 1)
            CheckEqual("héllo wörld", commits[0], "the committed text");
        CheckEqual(1L, invokedCommits, "and invokes the commit method once");
        Check(manager.KeyFocus == null && !field.focused, "the field gave up the focus");

        // 155-156: the pop-up is brought in; 161-162: empty space dismisses it.
        yield return StartCoroutine(Until(157));
        CheckEqual(0L, menu.panelState, "the tapped pop-up is shown");
        yield return StartCoroutine(Until(163));
        CheckEqual(1L, menu.panelState, "a press on empty space dismisses it");

        // 167-173: the panel follows a 40-point drag.
        yield return StartCoroutine(Until(175));
        CheckEqual(panelAt + new Vector3(0.4f, 0f, 0f), dragged.transform.position, 1e-4f, "the panel moved 40 points");
        CheckEqual(panelAt.y, dragged.transform.position.y, 1e-6f, "and only sideways");

        // What came before is left as it was.
        Check(ReferenceEquals(column.CurrentSelection, items[3]), "item 3 is still selected at the end");
        CheckEqual(1L, (long)columnChanges, "the column reported one change in all");
        Check(!column.inMotion, "the column is at rest");
        CheckEqual(0L, (long)cellFired, "no group button fired");
    }
}
