using System.Runtime.InteropServices;
using VexelEngine;

// The record every pointer event carries; a value type kept in the input
// manager's table and copied for each delivery.
[StructLayout(LayoutKind.Sequential)]
public struct POINTER_INFO
{
    public enum PointerKind
    {
        KIND_MOUSE = 1,
        KIND_TOUCH = 2,
        KIND_RAY = 4
    }

    public enum EventKind
    {
        IDLE = 0,
        DOWN = 1,
        UP = 2,
        CLICK = 3,
        HOVER = 4,
        LEAVE = 5,
        UP_OUTSIDE = 6,
        DRAG_MOVE = 7
    }

    public PointerKind kind;
    public Camera sourceCamera;
    public int pointerSlot;
    public int pressSerial;
    public EventKind eventKind;
    public RaycastHit lastHit;
    public bool isDown;
    public Vector3 pointerPos;
    public Vector3 pressPosition;
    public Vector3 moveDelta;
    public bool tapCandidate;
    public Ray currentRay;
    public Ray lastRay;
    public float rayLength;
    public IUIObject currentTarget;
    public LayerMask hitLayers;
    public bool forwardedByChild;

    // Everything but forwardedByChild.
    public void CopyState(POINTER_INFO src)
    {
        bool forwarded = forwardedByChild;
        this = src;
        forwardedByChild = forwarded;
    }

    // The same input for another camera's record.
    public void TakeInput(POINTER_INFO src)
    {
        pressSerial = src.pressSerial;
        eventKind = src.eventKind;
        isDown = src.isDown;
        pointerPos = src.pointerPos;
        pressPosition = src.pressPosition;
        moveDelta = src.moveDelta;
        tapCandidate = src.tapCandidate;
        lastHit = default(RaycastHit);
    }

    public void BeginAction(int serial)
    {
        pressSerial = serial;
        eventKind = EventKind.IDLE;
        isDown = false;
        pointerPos = Vector3.zero;
        pressPosition = Vector3.zero;
        moveDelta = Vector3.zero;
        currentRay = default(Ray);
        lastRay = default(Ray);
        tapCandidate = true;
        lastHit = default(RaycastHit);
    }
}

// What the focus object asks of the on-screen keyboard.
[StructLayout(LayoutKind.Sequential)]
public struct KEYBOARD_INFO
{
    public int keyboardType;
    public bool useAutocorrection;
    public bool allowNewlines;
    public bool secureEntry;
    public bool alertLook;
    public int caretIndex;
}
