using System.Collections;
using VexelEngine;

// The drag scroller under a scripted mouse (input.txt): free limits, cell
// snapping after flicks, a touch outside the drag area, a drag leaving it,
// the tick sound, and the auto-scroll's turns past the limits. Also the
// statistic row's blinking marker.
public class ScrollerChecks : SceneCheck
{
    public TextAsset font;
    public Camera cam;
    public Material fontMaterial;

    RecordingSounds m_Sounds = new RecordingSounds();

    void Awake()
    {
        GameServices.Sounds = m_Sounds;
    }

    DragScroller MakeScroller(Camera cam, string name)
    {
        GameObject content = new GameObject(name + " content");
        GameObject go = new GameObject(name);
        DragScroller s = (DragScroller)go.AddComponent(typeof(DragScroller));
        s.inputCamera = cam;
        s.content = content.transform;
        s.touchMask = 1;
        return s;
    }

    // Waits until the player's frame (the input script's numbering).
    IEnumerator Until(int frameNumber)
    {
        while (frame < frameNumber)
            yield return null;
    }

    protected override IEnumerator Run()
    {
        // The drag area: the lower half of the view.
        GameObject area = GameObject.CreatePrimitive(PrimitiveType.Cube);
        area.transform.position = new Vector3(0, -1, 0);
        area.transform.localScale = new Vector3(100, 2, 0.1f);

        StartCoroutine(RowChecks());
        DragScroller s = MakeScroller(cam, "Scroller");
        s.minX = 1.5f;
        s.maxX = 4;
        s.content.localPosition = new Vector3(2, 0, 0);
        yield return null;
        CheckEqual(new Vector3(2, 0, 0), s.target, "the target starts at the content");

        yield return StartCoroutine(Until(37));
        Check(s.IsDragging(), "dragging");
        CheckEqual(4f, s.target.x, "a drag past the upper limit stops at it");
        Check(s.content.localPosition.x > 3.9f && s.content.localPosition.x <= 4, "the content eases to the limit (" + s.content.localPosition.x + ")");
        CheckEqual(0f, s.content.localPosition.y, "a free axis with limits 0 keeps y");
        yield return StartCoroutine(Until(72));
        CheckEqual(1.5f, s.target.x, "a drag past the lower limit stops at it");
        Check(s.content.localPosition.x < 1.6f && s.content.localPosition.x >= 1.5f, "eased to the lower limit");
        Check(m_Sounds.Count("once " + GameConstants.ScrollerTickSound) >= 1, "the travel ticked");
        yield return StartCoroutine(Until(86));
        Check(!s.IsDragging(), "a touch outside the drag area does nothing");
        yield return StartCoroutine(Until(95));
        CheckEqual(1.5f, s.content.localPosition.x, 0.01f, "the content stays");

        s.cellWidth = 2;
        s.minX = 0;
        s.maxX = 5;
        s.SetTarget(0, 0, false);
        CheckEqual(0f, s.content.localPosition.x, "SetTarget without animation puts the content there");
        yield return StartCoroutine(Until(107));
        Check(!s.IsDragging(), "released");
                CheckEqual(2f, s.target.x, "to a multiple of the cell width");
        yield return StartCoroutine(Until(137));
        CheckEqual(2f, s.content.localPosition.x, 0.1f, "the content snapped to cell 1");
        yield return StartCoroutine(Until(163));
        Check(s.content.localPosition.x > 4, "dragged more than a cell on (" + s.content.localPosition.x + ")");
        yield return StartCoroutine(Until(168));
        CheckEqual(4f, s.target.x, "a flick never moves two cells from where the drag began (cell 2, not 3)");
        yield return StartCoroutine(Until(222));
        Check(s.IsDragging() && s.content.localPosition.x > 4.8f, "a slow drag of 0.9 (" + s.content.localPosition.x + ")");
        yield return StartCoroutine(Until(227));
        CheckEqual(4f, s.target.x, "a small drag snaps back to the nearest cell");
        yield return StartCoroutine(Until(245));
        Check(s.IsDragging(), "a drag in the area");
        yield return StartCoroutine(Until(251));
        Check(!s.IsDragging(), "leaving the drag area ends the drag");

        // The auto-scroll: limits y -1.9 (so it turns at 0.1) and 1.95 (so
        // a downward run turns at -0.05); both contents start at 0.
        yield return StartCoroutine(Until(256));
        DragScroller up = MakeScroller(cam, "Up");
        up.minY = -1.9f;
        up.maxY = -1.9f;
        up.idleDelay = 0.01f;
        DragScroller down = MakeScroller(cam, "Down");
        down.minY = 1.95f;
        down.maxY = 1.95f;
        down.idleDelay = 0.01f;
        down.autoDirection = -1;
        // Ten times the speed: a frame moves the run by 1/6 unit.
        Time.timeScale = 10;
        yield return Frames(2);
        Check(up.autoPosition > -1.9f && up.autoDirection == 1, "the upward run starts from the clamped target (" + up.autoPosition + ")");
        CheckEqual(-1.9f, up.target.y, "the target stays inside the limits");
        bool upTurnedEarly = false, downTurnedEarly = false;
        float upTurn = 0, downTurn = 0;
        for (int i = 0; i < 20; i++)
        {
            float beforeUp = up.autoPosition, beforeDown = down.autoPosition;
            int dirUp = up.autoDirection, dirDown = down.autoDirection;
            yield return null;
            if (up.autoDirection != dirUp) { upTurn = beforeUp; upTurnedEarly = beforeUp <= 0.1f; }
            if (down.autoDirection != dirDown) { downTurn = beforeDown; downTurnedEarly = beforeDown >= -0.05f; }
        }
        Check(upTurn > 0.1f && !upTurnedEarly, "the run turns down past max + 2 (" + upTurn + ")");
        Check(downTurn < -0.05f && !downTurnedEarly, "the run turns up past min - 2 (" + downTurn + ")");
        CheckEqual(1.95f, down.target.y, "clamped meanwhile");
        Time.timeScale = 1;

        // A paged y axis (cell height 2): the run's position goes back in
        // as cells, so target y 4 moves on by the run, not to 8.
        DragScroller paged = MakeScroller(cam, "Paged");
        paged.cellHeight = 2;
        paged.minY = 0;
        paged.maxY = 5;
        paged.SetTarget(0, 2, false);
        CheckEqual(4f, paged.target.y, "cell 2 of height 2 is at 4");
        paged.idleDelay = 0.01f;
        yield return Frames(3);
        Check(paged.target.y > 4 && paged.target.y < 4.1f, "the auto-scroll moves a paged y by its run (" + paged.target.y + ")");
    }

    // A statistic row: runs beside the scroller's checks.
    IEnumerator RowChecks()
    {
        // The marker blinks every 0.5 s after the new-record
        // message, and not after StopBlinking.
        GameObject row = new GameObject("Row");
        StatRowView view = (StatRowView)row.AddComponent(typeof(StatRowView));
        view.label = Text("Label", row.transform);
        view.valueText = Text("Value", row.transform);
        view.follower = new GameObject("After").transform;
        view.follower.transform.parent = row.transform;
        view.follower.transform.localPosition = new Vector3(0, 7, 8);
        view.marker = new GameObject("Marker").transform;
        view.marker.transform.parent = row.transform;
        view.label.transform.localPosition = new Vector3(1, 0, 0);
        view.SendMessage("SetLabel", "ORBS");
        Vector3 after = view.follower.transform.localPosition;
        CheckEqual(1 + view.label.BottomRight.x + 0.05f, after.x, "the follower sits after the label");
        Check(view.label.BottomRight.x > 0, "the label has a width (" + view.label.BottomRight + ")");
        Check(after.y == 7 && after.z == 8, "its y and z stay");
        view.SendMessage("SetValue", "12");
        CheckEqual("12", view.valueText.Text, "the value");
        Check(view.marker.gameObject.active, "the prefab's marker state stands before any message");
        view.HideMarker();
        view.SendMessage("ShowNewRecord");
        yield return Frames(28);
        Check(!view.marker.gameObject.active, "not before 0.5 s");
        yield return Frames(4);
        Check(view.marker.gameObject.active, "shown once the timer passes 0.5 s");
        yield return Frames(30);
        Check(!view.marker.gameObject.active, "hidden 0.5 s later");
        view.StopBlinking();
        view.ShowNewRecord();
        yield return Frames(62);
        Check(!view.marker.gameObject.active, "after StopBlinking no blink");
    }

    SpriteText Text(string name, Transform parent)
    {
        GameObject go = new GameObject(name);
        go.transform.parent = parent;
        go.transform.localPosition = Vector3.zero;
        SpriteText text = (SpriteText)go.AddComponent(typeof(SpriteText));
        text.SetFont(font, fontMaterial);
        return text;
    }
}
