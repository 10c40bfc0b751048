using System.Collections.Generic;
using VexelEngine;

// A remembered rest pose of a transform.
public class ScrollerPose
{
    public Transform transform;
    public Vector3 localPosition;
    public Vector3 localScale;
    public Vector3 localEulerAngles;
}

// Moves a content transform in its local x-y plane under a dragged finger
// (mouse button 0), followed by rays against the drag area's collider. The
// content eases towards the dragged place inside its limits; with a cell
// size it snaps to whole cells on release, at most one cell from where the
// drag began. Left alone long enough it scrolls up and down by itself.
public class DragScroller : MonoBehaviour
{
    public AudioClip tickClip;
    public Camera inputCamera;
    public RaycastHit hit;
    public Transform content;
    public List<ScrollerPose> poses;
    public bool active = true;
    public float idleDelay;
    public float lastTouchTime;
    public bool autoStartPending = true;
    public float autoPosition;
    public int autoDirection = 1;
    public Vector3 lastTickPosition = Vector3.zero;
    public float tickDistance = 2;
    public float cellWidth;
    public float cellHeight;
    public float minX;
    public float maxX;
    public float minY;
    public float maxY;
    public float cellX;
    public float cellY;
    public float dragStartCellX;
    public float dragStartCellY;
    public bool lockX;
    public bool lockY;
    public Ray touchRay;
    public int touchMask;
    public Vector3 grabOffset;
    public Vector3 target;
    public Vector3 dragDelta;
    public bool dragging;
    public float dragFollow = 10;
    public float releaseFollow = 5;
    public float follow;

    void Start()
    {
        if (content != null)
            target = content.localPosition;
    }

    // v is in cells on an axis with a cell size (asCells) or a position.
    static float Clamp(float v, float cell, float min, float max, bool asCells)
    {
        if (cell == 0)
            return Mathf.Max(min, Mathf.Min(max, v));
        return Mathf.Max(min * cell, Mathf.Min(max * cell, asCells ? v * cell : v));
    }

    public void SetTarget(float x, float y, bool animate)
    {
        target = new Vector3(Clamp(x, cellWidth, minX, maxX, true), Clamp(y, cellHeight, minY, maxY, true), target.z);
        if (!animate && content != null)
            content.localPosition = target;
    }

    public void ScrollToColumn(int n)
    {
        SetTarget(-n, 0, true);
    }

    public Vector2 GetCell()
    {
        return new Vector2(cellX, cellY);
    }

    public bool IsDragging()
    {
        return dragging;
    }

    public ScrollerPose GetPose(Transform t)
    {
        if (poses == null)
            poses = new List<ScrollerPose>();
        foreach (ScrollerPose pose in poses)
            if (pose.transform == t)
                return pose;
        ScrollerPose made = new ScrollerPose();
        made.transform = t;
        made.localPosition = t.localPosition;
        made.localScale = t.localScale;
        made.localEulerAngles = t.localEulerAngles;
        poses.Add(made);
        return made;
    }

    public void PlayTick()
    {
        GameServices.Sounds.PlayOnce(GameConstants.ScrollerTickSound, tickClip);
    }

    void ClampTarget(Vector3 t)
    {
        Vector3 local = content.localPosition;
        target = new Vector3(Clamp(t.x, cellWidth, minX, maxX, false), Clamp(t.y, cellHeight, minY, maxY, false), local.z);
        if (lockX)
            target.x = local.x;
        if (lockY)
            target.y = local.y;
    }

    bool CastTouch()
    {
        touchRay = inputCamera.ScreenPointToRay(Input.mousePosition);
        return Physics.Raycast(touchRay, out hit, 100, touchMask);
    }

    void Update()
    {
        if (inputCamera == null || content == null)
            return;
        float dt = Time.deltaTime;
        // An ending's notice shows over a screen that takes no press.
        if (!active || LevelLoadRunner.IsEnding)
        {
            Release();
        }
        else if (Input.GetMouseButtonDown(0) && !dragging)
        {
            if (CastTouch())
            {
                grabOffset = hit.point - content.localPosition;
                dragStartCellX = cellX;
                dragStartCellY = cellY;
                dragging = true;
                lastTickPosition = content.localPosition;
                lastTouchTime = Time.time + 9999999;
            }
        }
        if (Input.GetMouseButtonUp(0))
            Release();

        if (!dragging)
        {
            follow = Mathf.Lerp(follow, releaseFollow, dt * 10);
        }
        else if (!CastTouch())
        {
            // A finger that leaves the drag area lets go.
            Release();
        }
        else
        {
            Vector3 dragged = hit.point - grabOffset;
            dragDelta = target - dragged;
            target = dragged;
            follow = Mathf.Lerp(follow, dragFollow, dt * 10);
        }

        ClampTarget(target);
        content.localPosition = Vector3.Lerp(content.localPosition, target, dt * follow);
        Vector3 local = content.localPosition;
        // A free axis has no cells.
        if (cellWidth != 0)
            cellX = Mathf.Round(local.x / cellWidth);
        if (cellHeight != 0)
            cellY = Mathf.Round(local.y / cellHeight);
        if (Vector3.Distance(lastTickPosition, local) > tickDistance)
        {
            PlayTick();
            lastTickPosition = local;
        }
        AutoScroll();
    }

    // A flick moves one cell on from the rounded cell, against the last
    // frame's movement; never more than one cell from where the drag began.
    static float SnapCell(float cell, float delta, float startCell)
    {
        if (delta >= 0.05f)
            cell -= 1;
        else if (delta <= -0.05f)
            cell += 1;
        return Mathf.Min(startCell + 1, Mathf.Max(startCell - 1, cell));
    }

    void Release()
    {
        dragging = false;
        if (cellWidth != 0)
        {
            cellX = SnapCell(cellX, dragDelta.x, dragStartCellX);
            target.x = cellX * cellWidth;
            dragDelta.x = 0;
        }
        if (cellHeight != 0)
        {
            cellY = SnapCell(cellY, dragDelta.y, dragStartCellY);
            target.y = cellY * cellHeight;
            dragDelta.y = 0;
        }
        lastTouchTime = Time.time;
        autoDirection = 1;
        autoStartPending = true;
    }

    void AutoScroll()
    {
        if (idleDelay == 0 || Time.time - lastTouchTime <= idleDelay)
            return;
        if (autoStartPending)
        {
            autoPosition = target.y;
            autoStartPending = false;
        }
        if (autoDirection == -1 && autoPosition < minY - 2)
            autoDirection = 1;
        if (autoDirection == 1 && autoPosition > maxY + 2)
            autoDirection = -1;
        autoPosition += autoDirection * 1 * Time.deltaTime;
        // SetTarget takes cells on an axis with a cell size; target.x and the
        // run's position are positions, so a paged axis would be scaled twice
        // and run off.
        SetTarget(cellWidth != 0 ? target.x / cellWidth : target.x,
                  cellHeight != 0 ? autoPosition / cellHeight : autoPosition, true);
    }
}
