using System;
using VexelEngine;

// A panel with a pointer state of its own: normal, over (the pointer is on
// the panel or one of its controls) and dragging (the user drags the panel
// itself, which then follows the pointer when dragging is enabled). Each
// change of that state plays one of five extra transitions, chosen by the
// new and the old state; the four panel modes work as for every panel.
public class DraggablePanel : UIPanelBase
{
    public const int Normal = 0;
    public const int Over = 1;
    public const int Dragging = 2;

    public TransitionList panelTransitions = new TransitionList(new LumoTransition[]
    {
        new LumoTransition(KitTexts.PanelTransitionNames[0]), new LumoTransition(KitTexts.PanelTransitionNames[1]),
        new LumoTransition(KitTexts.PanelTransitionNames[2]), new LumoTransition(KitTexts.PanelTransitionNames[3]),
        new LumoTransition(KitTexts.DragStateTransitionNames[0]), new LumoTransition(KitTexts.DragStateTransitionNames[1]),
        new LumoTransition(KitTexts.DragStateTransitionNames[2]), new LumoTransition(KitTexts.DragStateTransitionNames[3]),
        new LumoTransition(KitTexts.DragStateTransitionNames[4])
    });
    public int dragState;
    public bool dragEnabled;
    [NonSerialized] Plane dragPlane;

    public override TransitionList Transitions { get { return panelTransitions; } }

    public static DraggablePanel Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (DraggablePanel)go.AddComponent(typeof(DraggablePanel));
    }

    public static DraggablePanel Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (DraggablePanel)go.AddComponent(typeof(DraggablePanel));
    }

    public int DragState { get { return dragState; } }

    // The transition that plays when the state becomes s, coming from old.
    public static int StateTransitionIndex(int s, int old)
    {
        switch (s)
        {
            case Normal:
                return old == Over ? 4 : 5;
            case Over:
                return old == Normal ? 6 : 7;
            case Dragging:
                return 8;
            default:
                return 4;
        }
    }

    // The state transitions share the running transition with the four
    // modes; they leave the mode, the input lock and the activation alone.
    public void SetDragState(int s)
    {
        if (s == dragState)
            return;
        int old = dragState;
        dragState = s;
        if (currentTransition != null)
            currentTransition.StopSafe();
        // The stopped transition's end handlers may have destroyed the panel.
        if (this == null)
            return;
        currentTransition = panelTransitions.transitions[StateTransitionIndex(s, old)];
        if (currentTransition != null)
            currentTransition.Start();
    }

    public void Enter()
    {
        StartTransition((int)TransitionMode.EnterForward);
    }

    public void Exit()
    {
        StartTransition((int)TransitionMode.ExitForward);
    }

    public override void HandlePointer(POINTER_INFO ptr)
    {
        if (this == null || !inputEnabled)
            return;
        if (!RunPointerHandler(ref ptr))
            return;
        switch (ptr.eventKind)
        {
            case POINTER_INFO.EventKind.HOVER:
                if (dragState != Over)
                    SetDragState(Over);
                break;
            case POINTER_INFO.EventKind.DRAG_MOVE:
                if (!dragEnabled || ptr.forwardedByChild || ptr.moveDelta.sqrMagnitude == 0f)
                    break;
                Drag(ref ptr);
                SetDragState(Dragging);
                break;
            case POINTER_INFO.EventKind.LEAVE:
            case POINTER_INFO.EventKind.UP_OUTSIDE:
                if (PointerLeftPanel(ref ptr))
                    SetDragState(Normal);
                break;
        }
        if (this == null)
            return;
        base.HandlePointer(ptr);
    }

    // The panel moves by the step of the pointer's ray on the panel's plane,
    // in world space (so a rotated or scaled panel follows the pointer too).
    // A ray that misses the plane gives no point to follow: no move then.
    void Drag(ref POINTER_INFO ptr)
    {
        Transform own = transform;
        dragPlane.SetNormalAndPosition(own.forward * -1f, own.position);
        float now, before;
        if (!dragPlane.Raycast(ptr.currentRay, out now) || !dragPlane.Raycast(ptr.lastRay, out before))
            return;
        Vector3 p = ptr.currentRay.origin + ptr.currentRay.direction * now;
        Vector3 q = ptr.lastRay.origin + ptr.lastRay.direction * before;
        own.position = own.position + (p - q);
    }
}
