using System;
using System.Text;
using VexelEngine;

// One UI camera of the input manager.
[Serializable]
public class UICameraSettings
{
    public Camera camera;
    public LayerMask hitLayers = -1;
    public float rayLength = float.PositiveInfinity;
}

// The kit's input manager: polls mouse, touches and the ray pointer into
// pointer records, casts them through the UI cameras and hands each event to
// the control under it; it also owns the keyboard focus.
public class UIManager : MonoBehaviour, ITextUIManager
{
    public enum InputSource
    {
        MOUSE_INPUT = 0,
        TOUCH_INPUT = 1,
        TOUCH_INPUT_AUTO = 2,
        RAY_INPUT = 3,
        MOUSE_PLUS_RAY = 4,
        TOUCH_PLUS_RAY = 5
    }

    public enum RayActivation
    {
        OFF = 0,
        ONE_SHOT = 1,
        HELD = 2
    }

    public struct NonUIHitInfo
    {
        public int pointerSlot;
        public int cameraSlot;

        public NonUIHitInfo(int pointerSlot, int cameraSlot)
        {
            this.pointerSlot = pointerSlot;
            this.cameraSlot = cameraSlot;
        }
    }

    public delegate void PollFunction();
    public delegate void PointerListener(POINTER_INFO ptr);

    // The device model that takes eleven touches.
    public const string ElevenTouchModel = "Vexel Touch Eleven";

    public static UIManager instance;

    public string rayButtonName = "Fire1";
    [NonSerialized] public Transform raySourceTransform;
    public UICameraSettings[] cameraEntries = new UICameraSettings[] { new UICameraSettings() };
    public Camera raySourceCamera;
    public TextAsset controlFont;
    public Material controlFontMaterial;
    [NonSerialized] public POINTER_INFO[,] pointerTable;
    [NonSerialized] public NonUIHitInfo[] nonUIHitList;
    [NonSerialized] public bool[] reachedControl;
    [NonSerialized] public bool[] nonUIHitRecorded;
    [NonSerialized] public int[] polledSlots;
    [NonSerialized] public POINTER_INFO rayPointer;
    [NonSerialized] public PollFunction pollRoutine;
    [NonSerialized] public PointerListener nonUIHitListeners;
    [NonSerialized] public PointerListener pointerListeners;
    [NonSerialized] public PointerListener rayPointerListeners;
    [NonSerialized] public IUIObject keyFocus;
    [NonSerialized] public string editText;
    [NonSerialized] public RaycastHit scratchHit;
    [NonSerialized] public IUIObject hitObject;
    [NonSerialized] public POINTER_INFO scratchPtr;
    [NonSerialized] public StringBuilder textBuilder = new StringBuilder();
    [NonSerialized] public DeviceKeyboard onScreenKeyboard;
    public InputSource inputSource = InputSource.MOUSE_INPUT;
    public float tapTolerance = 8f;
    public float rayTapTolerance = 2f;
    public float rayLength = float.PositiveInfinity;
    public LayerMask rayHitLayers = -1;
    public bool rayMovesFocus;
    public int spareSetting = 2;
    public bool logNonUIHits = true;
    [NonSerialized] public bool inputBlocked;
    public bool keyboardRotatePortrait = true;
    public bool keyboardRotateUpsideDown = true;
    public bool keyboardRotateLandscapeLeft = true;
    public bool keyboardRotateLandscapeRight = true;
    [NonSerialized] public bool rayOn;
    [NonSerialized] public RayActivation rayActivation = RayActivation.OFF;
    [NonSerialized] public int pointerCount;
    [NonSerialized] public int touchSlotCount;
    [NonSerialized] public int polledCount;
    [NonSerialized] public int nonUIHitCount;
    [NonSerialized] public int caretIndex;
    [NonSerialized] public KEYBOARD_INFO keyboardRequest;
    [NonSerialized] public int lockCount;
    [NonSerialized] public int pressCounter;
    [NonSerialized] public int pointerCapacity;
    [NonSerialized] public Vector3 scratchVector;
    [NonSerialized] public bool mouseButtonDown;

    public static UIManager Instance
    {
        get
        {
            if (instance == null)
            {
                instance = (UIManager)FindObjectOfType(typeof(UIManager));
                if (instance == null && Application.isEditor)
                    Debug.LogError("The scene has no UIManager: the GUI kit's controls get no input.");
            }
            return instance;
        }
    }

    public static bool Exists
    {
        get { return instance != null; }
    }

    public void Awake()
    {
        if (instance != null)
        {
            Debug.LogError("A second UIManager is in the scene; only the first is registered.");
        }
        else
        {
            instance = this;
            TextUIManager.Instance = this;
        }
        if (inputSource == InputSource.TOUCH_INPUT_AUTO && !Application.isEditor)
            inputSource = InputSource.TOUCH_INPUT;
        switch (inputSource)
        {
            case InputSource.MOUSE_INPUT:
            case InputSource.RAY_INPUT:
            case InputSource.MOUSE_PLUS_RAY:
                pointerCapacity = 1;
                break;
            case InputSource.TOUCH_INPUT_AUTO:
                pointerCapacity = 12;
                break;
            case InputSource.TOUCH_INPUT:
            case InputSource.TOUCH_PLUS_RAY:
                DeviceKeyboard.autorotateToPortrait = keyboardRotatePortrait;
                DeviceKeyboard.autorotateToPortraitUpsideDown = keyboardRotateUpsideDown;
                DeviceKeyboard.autorotateToLandscapeLeft = keyboardRotateLandscapeLeft;
                DeviceKeyboard.autorotateToLandscapeRight = keyboardRotateLandscapeRight;
                pointerCapacity = DeviceSettings.model == ElevenTouchModel ? 11 : 5;
                break;
            default:
                // The pointer table reports the invalid source.
                pointerCapacity = 1;
                break;
        }
        if (inputSource == InputSource.TOUCH_INPUT_AUTO || inputSource == InputSource.MOUSE_INPUT ||
            inputSource == InputSource.MOUSE_PLUS_RAY)
            touchSlotCount = pointerCapacity - 1;
        else
            touchSlotCount = pointerCapacity;
        if (cameraEntries == null || cameraEntries.Length == 0)
        {
            cameraEntries = new UICameraSettings[] { new UICameraSettings() };
            cameraEntries[0].camera = Camera.main;
        }
        else
            FillMissingCameras();
        if (raySourceCamera == null)
            raySourceCamera = cameraEntries[0].camera;
    }

    public void Start()
    {
        pointerCount = pointerCapacity;
        polledSlots = new int[pointerCapacity];
        reachedControl = new bool[pointerCount];
        nonUIHitList = new NonUIHitInfo[pointerCapacity];
        nonUIHitRecorded = new bool[pointerCount];
        nonUIHitCount = 0;
        BuildPointerTable();
    }

    public void OnLevelWasLoaded(int level)
    {
        FillMissingCameras();
        if (raySourceCamera == null)
            raySourceCamera = Camera.main;
        if (UIObjects.IsGone(keyFocus))
            KeyFocus = null;
        inputBlocked = false;
        lockCount = 0;
    }

    // What the mesh texts ask of the input manager.
    public TextAsset DefaultFont { get { return controlFont; } }

    public Camera FirstUICamera
    {
        get { return cameraEntries != null && cameraEntries.Length > 0 && cameraEntries[0] != null ? cameraEntries[0].camera : null; }
    }

    public void OnDestroy()
    {
        if (ReferenceEquals(TextUIManager.Instance, this))
            TextUIManager.Instance = null;
        if (ReferenceEquals(instance, this))
            instance = null;
    }

    void FillMissingCameras()
    {
        for (int i = 0; i < cameraEntries.Length; ++i)
        {
            if (cameraEntries[i] == null)
                cameraEntries[i] = new UICameraSettings();
            if (cameraEntries[i].camera == null)
                cameraEntries[i].camera = Camera.main;
        }
    }

    public virtual void Update()
    {
        if (pollRoutine == null)
            return;
        // The camera entries are an option a script may set directly: a
        // table made for other entries is made again before it is read.
        if (cameraEntries == null || pointerTable == null || pointerTable.GetLength(0) != cameraEntries.Length)
            BuildPointerTable();
        // Without a camera entry (the last one removed) nothing is aimed;
        // the table made again may have found no valid input source.
        if (pollRoutine == null || pointerTable == null || pointerTable.GetLength(0) == 0)
            return;
        pollRoutine();
        if (!UIObjects.IsGone(keyFocus))
            PollOnScreenKeyboard();
        else if (keyFocus != null)
            KeyFocus = null;
        DeliverPointers();
    }

    // ---- cameras ----

    public void InsertCameraEntry(Camera newCamera, LayerMask layers, float rayLen, int index)
    {
        int count = cameraEntries.Length;
        index = Mathf.Clamp(index, 0, count);
        UICameraSettings[] entries = new UICameraSettings[count + 1];
        for (int i = 0, from = 0; i <= count; ++i)
        {
            if (i == index)
            {
                entries[i] = new UICameraSettings();
                entries[i].camera = newCamera;
                entries[i].hitLayers = layers;
                entries[i].rayLength = rayLen;
            }
            else
                entries[i] = cameraEntries[from++];
        }
        cameraEntries = entries;
        BuildPointerTable();
    }

    public void RemoveCameraEntry(int index)
    {
        int count = cameraEntries.Length;
        if (count == 0)
            return;
        index = Mathf.Clamp(index, 0, count - 1);
        UICameraSettings[] entries = new UICameraSettings[count - 1];
        for (int i = 0, to = 0; i < count; ++i)
            if (i != index)
                entries[to++] = cameraEntries[i];
        cameraEntries = entries;
        BuildPointerTable();
    }

    public void ReplaceCameraEntry(int index, Camera newCamera)
    {
        if (cameraEntries.Length == 0)
            return;
        cameraEntries[Mathf.Clamp(index, 0, cameraEntries.Length - 1)].camera = newCamera;
        BuildPointerTable();
    }

    // ---- listeners, lock ----

    public void SetNonUIHitListener(PointerListener listener) { nonUIHitListeners = listener; }
    public void AddNonUIHitListener(PointerListener listener) { nonUIHitListeners += listener; }
    public void RemoveNonUIHitListener(PointerListener listener) { nonUIHitListeners -= listener; }
    public void AddPointerListener(PointerListener listener) { pointerListeners += listener; }
    public void RemovePointerListener(PointerListener listener) { pointerListeners -= listener; }
    public void AddRayListener(PointerListener listener) { rayPointerListeners += listener; }
    public void RemoveRayListener(PointerListener listener) { rayPointerListeners -= listener; }

    public RayActivation RayActive
    {
        get { return rayActivation; }
        set { rayActivation = value; }
    }

    public void AcquireInputLock()
    {
        inputBlocked = true;
        lockCount += 1;
    }

    public void ReleaseInputLock()
    {
        lockCount -= 1;
        if (lockCount < 1)
        {
            lockCount = 0;
            inputBlocked = false;
        }
    }

    // ---- polling ----

    public void BuildPointerTable()
    {
        if (pointerCapacity == 0)
            return; // before Awake: Start builds it
        if (cameraEntries == null)
            cameraEntries = new UICameraSettings[0];
        for (int i = 0; i < cameraEntries.Length; ++i)
            if (cameraEntries[i] == null)
                cameraEntries[i] = new UICameraSettings();
        int cameras = cameraEntries.Length;
        pointerTable = new POINTER_INFO[cameras, pointerCapacity];
        raySourceTransform = raySourceCamera != null ? raySourceCamera.transform : null;
        switch (inputSource)
        {
            case InputSource.MOUSE_INPUT:
                pollRoutine = PollMouseSource;
                SetUpMouseRecords();
                break;
            case InputSource.TOUCH_INPUT:
                pollRoutine = PollTouchSource;
                SetUpTouchRecords();
                break;
            case InputSource.TOUCH_INPUT_AUTO:
                pollRoutine = PollAutoSource;
                SetUpTouchRecords();
                for (int c = 0; c < cameras; ++c)
                    pointerTable[c, pointerCount - 1].kind = POINTER_INFO.PointerKind.KIND_MOUSE;
                break;
            case InputSource.RAY_INPUT:
                pollRoutine = PollRayPointer;
                polledCount = 0;
                SetUpRayPointer();
                break;
            case InputSource.MOUSE_PLUS_RAY:
                pollRoutine = PollMouseRaySource;
                SetUpMouseRecords();
                SetUpRayPointer();
                break;
            case InputSource.TOUCH_PLUS_RAY:
                pollRoutine = PollTouchRaySource;
                SetUpTouchRecords();
                SetUpRayPointer();
                break;
            default:
                Debug.LogError("UIManager: input source " + (int)inputSource + " is not valid; no input is read.");
                pollRoutine = null;
                break;
        }
    }

    void SetUpRecord(int c, int slot, POINTER_INFO.PointerKind kind)
    {
        pointerTable[c, slot].rayLength = cameraEntries[c].rayLength;
        pointerTable[c, slot].hitLayers = cameraEntries[c].hitLayers;
        pointerTable[c, slot].sourceCamera = cameraEntries[c].camera;
        pointerTable[c, slot].pointerSlot = slot;
        pointerTable[c, slot].kind = kind;
    }

    void SetUpMouseRecords()
    {
        polledSlots[0] = 0;
        polledCount = 1;
        for (int c = 0; c < cameraEntries.Length; ++c)
            SetUpRecord(c, 0, POINTER_INFO.PointerKind.KIND_MOUSE);
    }

    void SetUpTouchRecords()
    {
        for (int c = 0; c < cameraEntries.Length; ++c)
            for (int p = 0; p < pointerCount; ++p)
                SetUpRecord(c, p, POINTER_INFO.PointerKind.KIND_TOUCH);
    }

    void SetUpRayPointer()
    {
        rayPointer.kind = POINTER_INFO.PointerKind.KIND_RAY;
        rayPointer.pointerSlot = 0;
        rayPointer.rayLength = rayLength;
        rayPointer.hitLayers = rayHitLayers;
        rayPointer.sourceCamera = raySourceCamera;
    }

    // The camera of an entry, or null when it was destroyed; entry 0 then
    // takes the main camera.
    Camera CameraOf(int c)
    {
        // No entry (the last one removed, or one left empty) aims nowhere.
        if (cameraEntries == null || (uint)c >= (uint)cameraEntries.Length || cameraEntries[c] == null)
            return null;
        Camera camera = cameraEntries[c].camera;
        if (camera == null && c == 0)
        {
            camera = cameraEntries[0].camera = Camera.main;
            if (camera != null)
                for (int p = 0; p < pointerCapacity; ++p)
                    pointerTable[0, p].sourceCamera = camera;
        }
        return camera;
    }

    void Aim(ref POINTER_INFO ptr, int c)
    {
        ptr.lastRay = ptr.currentRay;
        Camera camera = CameraOf(c);
        ptr.currentRay = camera != null ? camera.ScreenPointToRay(ptr.pointerPos) : default(Ray);
    }

    void TapTest(ref POINTER_INFO ptr)
    {
        if (!ptr.tapCandidate)
            return;
        scratchVector = ptr.pointerPos - ptr.pressPosition;
        if (Mathf.Abs(scratchVector.x) > tapTolerance || Mathf.Abs(scratchVector.y) > tapTolerance)
            ptr.tapCandidate = false;
    }

    public void ReadMouse(ref POINTER_INFO ptr)
    {
        Vector3 pos = Input.mousePosition;
        bool down = Input.GetMouseButton(0);
        mouseButtonDown = down;
        if (down && ptr.isDown)
        {
            if (pos != ptr.pointerPos)
            {
                ptr.eventKind = POINTER_INFO.EventKind.DRAG_MOVE;
                ptr.moveDelta = pos - ptr.pointerPos;
                ptr.pointerPos = pos;
                TapTest(ref ptr);
            }
            else
            {
                ptr.eventKind = POINTER_INFO.EventKind.IDLE;
                ptr.moveDelta = Vector3.zero;
            }
        }
        else if (down)
        {
            ptr.BeginAction(pressCounter);
            pressCounter += 1;
            ptr.eventKind = POINTER_INFO.EventKind.DOWN;
            ptr.isDown = true;
            ptr.moveDelta = pos - ptr.pointerPos;
            ptr.pressPosition = pos;
            ptr.tapCandidate = true;
        }
        else if (ptr.isDown)
        {
            ptr.moveDelta = pos - ptr.pointerPos;
            ptr.pointerPos = pos;
            TapTest(ref ptr);
            ptr.eventKind = ptr.tapCandidate ? POINTER_INFO.EventKind.CLICK : POINTER_INFO.EventKind.UP;
            ptr.isDown = false;
        }
        else if (pos != ptr.pointerPos)
        {
            ptr.eventKind = POINTER_INFO.EventKind.HOVER;
            ptr.moveDelta = pos - ptr.pointerPos;
            ptr.pointerPos = pos;
        }
        else
        {
            ptr.eventKind = POINTER_INFO.EventKind.IDLE;
            ptr.moveDelta = Vector3.zero;
        }
        ptr.pointerPos = pos;
        Aim(ref ptr, 0);
    }

    public void PollMouseSource()
    {
        ReadMouse(ref pointerTable[0, 0]);
        for (int c = 1; c < cameraEntries.Length; ++c)
        {
            Camera camera = cameraEntries[c].camera;
            if (camera == null || !camera.gameObject.active)
                continue;
            pointerTable[c, 0].TakeInput(pointerTable[0, 0]);
            Aim(ref pointerTable[c, 0], c);
        }
    }

    public void PollTouchSource()
    {
        polledCount = Mathf.Min(pointerCapacity, Input.touchCount);
        for (int i = 0; i < polledCount; ++i)
        {
            Touch touch = Input.GetTouch(i);
            int s = SlotOfFinger(touch.fingerId);
            polledSlots[i] = s;
            Vector3 position = new Vector3(touch.position.x, touch.position.y, 0f);
            switch (touch.phase)
            {
                case TouchPhase.Began:
                    pointerTable[0, s].BeginAction(pressCounter);
                    pressCounter += 1;
                    pointerTable[0, s].eventKind = POINTER_INFO.EventKind.DOWN;
                    pointerTable[0, s].isDown = true;
                    pointerTable[0, s].moveDelta = Vector3.zero;
                    pointerTable[0, s].pressPosition = position;
                    pointerTable[0, s].tapCandidate = true;
                    break;
                case TouchPhase.Moved:
                    pointerTable[0, s].eventKind = POINTER_INFO.EventKind.DRAG_MOVE;
                    pointerTable[0, s].moveDelta = new Vector3(touch.deltaPosition.x, touch.deltaPosition.y, 0f);
                    pointerTable[0, s].pointerPos = position;
                    TapTest(ref pointerTable[0, s]);
                    break;
                case TouchPhase.Stationary:
                    pointerTable[0, s].eventKind = POINTER_INFO.EventKind.IDLE;
                    pointerTable[0, s].moveDelta = Vector3.zero;
                    break;
                case TouchPhase.Ended:
                case TouchPhase.Canceled:
                    pointerTable[0, s].eventKind =
                        pointerTable[0, s].tapCandidate ? POINTER_INFO.EventKind.CLICK : POINTER_INFO.EventKind.UP;
                    pointerTable[0, s].moveDelta = new Vector3(touch.deltaPosition.x, touch.deltaPosition.y, 0f);
                    pointerTable[0, s].isDown = false;
                    break;
            }
            pointerTable[0, s].pointerPos = position;
            Aim(ref pointerTable[0, s], 0);
        }
        for (int c = 1; c < cameraEntries.Length; ++c)
        {
            for (int i = 0; i < polledCount; ++i)
            {
                int s = polledSlots[i];
                pointerTable[c, s].TakeInput(pointerTable[0, s]);
                Aim(ref pointerTable[c, s], c);
            }
        }
    }

    // A finger numbered beyond the touch slots (or below them) shares the
    // last slot.
    public int SlotOfFinger(int fingerId)
    {
        return fingerId >= touchSlotCount || fingerId < 0 ? touchSlotCount - 1 : fingerId;
    }

    public void PollAutoSource()
    {
        PollTouchSource();
    }

    public void PollMouseRaySource()
    {
        PollMouseSource();
        PollRayPointer();
    }

    public void PollTouchRaySource()
    {
        PollTouchSource();
        PollRayPointer();
    }

    bool RaySourceMoved()
    {
        return raySourceTransform.forward != rayPointer.currentRay.direction ||
               raySourceTransform.position != rayPointer.currentRay.origin;
    }

    public void PollRayPointer()
    {
        if (raySourceTransform == null)
            return; // its camera is gone: no ray to cast
        // An endless ray's point would be infinite: the pointer sits at the
        // camera's far plane at most, while the ray keeps its length.
        float reach = rayLength;
        if (raySourceCamera != null && !(reach <= raySourceCamera.farClipPlane))
            reach = raySourceCamera.farClipPlane;
        scratchVector = raySourceTransform.position + raySourceTransform.forward * reach;
        Vector3 p = scratchVector;
        if (rayButtonName.Length != 0)
            rayOn = Input.GetButton(rayButtonName);
        else
        {
            rayOn = rayActivation != RayActivation.OFF;
            if (rayActivation == RayActivation.ONE_SHOT)
                rayActivation = RayActivation.OFF;
        }
        if (rayOn && rayPointer.isDown)
        {
            if (RaySourceMoved())
            {
                rayPointer.eventKind = POINTER_INFO.EventKind.DRAG_MOVE;
                rayPointer.moveDelta = p - rayPointer.pointerPos;
                rayPointer.pointerPos = p;
                if (rayPointer.tapCandidate &&
                    (rayPointer.pressPosition - rayPointer.pointerPos).sqrMagnitude > rayTapTolerance * rayTapTolerance)
                    rayPointer.tapCandidate = false;
            }
            else
            {
                rayPointer.eventKind = POINTER_INFO.EventKind.IDLE;
                rayPointer.moveDelta = Vector3.zero;
            }
        }
        else if (rayOn)
        {
            rayPointer.BeginAction(pressCounter);
            pressCounter += 1;
            rayPointer.eventKind = POINTER_INFO.EventKind.DOWN;
            rayPointer.isDown = true;
            rayPointer.pressPosition = p;
            rayPointer.moveDelta = rayPointer.pressPosition - rayPointer.pointerPos;
            rayPointer.pointerPos = rayPointer.pressPosition;
            rayPointer.tapCandidate = true;
        }
        else if (rayPointer.isDown)
        {
            rayPointer.eventKind = rayPointer.tapCandidate ? POINTER_INFO.EventKind.CLICK : POINTER_INFO.EventKind.UP;
            rayPointer.moveDelta = p - rayPointer.pointerPos;
            rayPointer.pointerPos = p;
            rayPointer.isDown = false;
        }
        else if (RaySourceMoved())
        {
            rayPointer.eventKind = POINTER_INFO.EventKind.HOVER;
            rayPointer.moveDelta = p - rayPointer.pointerPos;
            rayPointer.pointerPos = p;
        }
        else
        {
            rayPointer.eventKind = POINTER_INFO.EventKind.IDLE;
            rayPointer.moveDelta = Vector3.zero;
        }
        rayPointer.lastRay = rayPointer.currentRay;
        rayPointer.currentRay = new Ray(raySourceTransform.position, raySourceTransform.forward);
    }

    // ---- dispatch ----

    public void DeliverPointers()
    {
        nonUIHitCount = 0;
        for (int c = 0; c < cameraEntries.Length; ++c)
        {
            Camera camera = CameraOf(c);
            if (camera == null || !camera.gameObject.active)
                continue;
            for (int i = 0; i < polledCount; ++i)
            {
                int s = polledSlots[i];
                if (reachedControl[s])
                    continue;
                DeliverPointer(ref pointerTable[c, s], c);
                if (pointerListeners != null)
                    pointerListeners(pointerTable[c, s]);
            }
        }
        if (inputSource == InputSource.RAY_INPUT || inputSource == InputSource.MOUSE_PLUS_RAY ||
            inputSource == InputSource.TOUCH_PLUS_RAY)
        {
            DeliverPointer(ref rayPointer, -1);
            if (rayPointerListeners != null)
                rayPointerListeners(rayPointer);
        }
        ReportNonUIHits();
        for (int s = 0; s < reachedControl.Length; ++s)
            reachedControl[s] = false;
    }

    // A target whose component was destroyed owns nothing.
    static IUIObject Live(IUIObject o)
    {
        return UIObjects.IsGone(o) ? null : o;
    }

    bool CastRay(ref POINTER_INFO ptr)
    {
        return Physics.Raycast(ptr.currentRay, out scratchHit, ptr.rayLength, ptr.hitLayers);
    }

    void Deliver(IUIObject target, POINTER_INFO ptr)
    {
        target.HandlePointer(ptr);
    }

    void DeliverAs(IUIObject target, ref POINTER_INFO ptr, POINTER_INFO.EventKind kind)
    {
        scratchPtr.CopyState(ptr);
        scratchPtr.eventKind = kind;
        target.HandlePointer(scratchPtr);
    }

    bool RayMovesFocusFor(ref POINTER_INFO ptr)
    {
        return (ptr.kind == POINTER_INFO.PointerKind.KIND_RAY) == rayMovesFocus;
    }

    public void DeliverPointer(ref POINTER_INFO ptr, int cameraSlot)
    {
        ptr.currentTarget = Live(ptr.currentTarget);
        switch (ptr.eventKind)
        {
            case POINTER_INFO.EventKind.UP:
            case POINTER_INFO.EventKind.CLICK:
                hitObject = null;
                if (CastRay(ref ptr))
                {
                    hitObject = UIObjects.ControlOf(scratchHit.collider.gameObject);
                    ptr.lastHit = scratchHit;
                    if (hitObject == null)
                        RecordNonUIHit(ptr.pointerSlot, cameraSlot);
                }
                else
                    ptr.lastHit = default(RaycastHit);
                if (!ReferenceEquals(hitObject, ptr.currentTarget))
                {
                    if (ptr.currentTarget != null)
                    {
                        DeliverAs(ptr.currentTarget, ref ptr,
                                  ptr.eventKind == POINTER_INFO.EventKind.UP ? POINTER_INFO.EventKind.UP_OUTSIDE
                                                                            : POINTER_INFO.EventKind.CLICK);
                        reachedControl[ptr.pointerSlot] = true;
                        if (!inputBlocked)
                            ptr.currentTarget = hitObject;
                    }
                    if (hitObject != null && ptr.eventKind != POINTER_INFO.EventKind.CLICK && !inputBlocked)
                        Deliver(hitObject, ptr);
                }
                else if (ptr.currentTarget != null)
                {
                    Deliver(ptr.currentTarget, ptr);
                    reachedControl[ptr.pointerSlot] = true;
                }
                if (ptr.kind == POINTER_INFO.PointerKind.KIND_TOUCH)
                    ptr.currentTarget = null;
                break;

            case POINTER_INFO.EventKind.DRAG_MOVE:
                if (CastRay(ref ptr))
                {
                    ptr.lastHit = scratchHit;
                    if (ptr.currentTarget == null)
                        RecordNonUIHit(ptr.pointerSlot, cameraSlot);
                }
                else
                    ptr.lastHit = default(RaycastHit);
                if (ptr.currentTarget != null && !inputBlocked)
                    Deliver(ptr.currentTarget, ptr);
                break;

            case POINTER_INFO.EventKind.IDLE:
            case POINTER_INFO.EventKind.HOVER:
                hitObject = null;
                if (CastRay(ref ptr))
                {
                    hitObject = UIObjects.ControlOf(scratchHit.collider.gameObject);
                    ptr.lastHit = scratchHit;
                    if (hitObject == null)
                    {
                        RecordNonUIHit(ptr.pointerSlot, cameraSlot);
                        if (logNonUIHits)
                            LogNonUIHitOnChange(ptr.pointerSlot, scratchHit.collider.gameObject);
                    }
                }
                else
                    ptr.lastHit = default(RaycastHit);
                if (hitObject != null || ptr.lastHit.collider == null)
                    ForgetNonUIHit(ptr.pointerSlot);
                if (!ptr.isDown)
                {
                    if (ptr.currentTarget != null && !ReferenceEquals(ptr.currentTarget, hitObject) && !inputBlocked)
                        DeliverAs(ptr.currentTarget, ref ptr, POINTER_INFO.EventKind.LEAVE);
                    if (!inputBlocked)
                    {
                        ptr.currentTarget = hitObject;
                        if (ptr.currentTarget != null)
                            Deliver(ptr.currentTarget, ptr);
                    }
                }
                else if (ptr.currentTarget != null && !inputBlocked)
                    Deliver(ptr.currentTarget, ptr);
                break;

            case POINTER_INFO.EventKind.DOWN:
                if (CastRay(ref ptr))
                {
                    hitObject = UIObjects.ControlOf(scratchHit.collider.gameObject);
                    if (hitObject == null)
                    {
                        RecordNonUIHit(ptr.pointerSlot, cameraSlot);
                        // Every press is said; holding it still is not.
                        ForgetNonUIHit(ptr.pointerSlot);
                        if (logNonUIHits)
                            LogNonUIHitOnChange(ptr.pointerSlot, scratchHit.collider.gameObject);
                    }
                    else
                        ForgetNonUIHit(ptr.pointerSlot);
                    ptr.lastHit = scratchHit;
                    if (ptr.currentTarget != null && !ReferenceEquals(ptr.currentTarget, hitObject) && !inputBlocked)
                        DeliverAs(ptr.currentTarget, ref ptr, POINTER_INFO.EventKind.LEAVE);
                    if (!inputBlocked)
                        ptr.currentTarget = hitObject;
                    else
                    {
                        if (ptr.currentTarget != null)
                            DeliverAs(ptr.currentTarget, ref ptr, POINTER_INFO.EventKind.UP_OUTSIDE);
                        ptr.currentTarget = null;
                    }
                    if (ptr.currentTarget != null)
                    {
                        if (!ReferenceEquals(ptr.currentTarget, keyFocus) && RayMovesFocusFor(ref ptr))
                            KeyFocus = ptr.currentTarget.AcceptsFocus() ? ptr.currentTarget : null;
                        if (!inputBlocked && ptr.currentTarget != null)
                            Deliver(ptr.currentTarget, ptr);
                    }
                    else if (RayMovesFocusFor(ref ptr))
                        KeyFocus = null;
                }
                else
                {
                    ptr.lastHit = default(RaycastHit);
                    ForgetNonUIHit(ptr.pointerSlot);
                    if (inputBlocked && ptr.currentTarget != null)
                        DeliverAs(ptr.currentTarget, ref ptr, POINTER_INFO.EventKind.UP_OUTSIDE);
                    ptr.currentTarget = null;
                    if (RayMovesFocusFor(ref ptr))
                        KeyFocus = null;
                }
                break;

            default:
                break;
        }
        if (ptr.currentTarget != null)
            reachedControl[ptr.pointerSlot] = true;
    }

    public void RecordNonUIHit(int pointerSlot, int cameraSlot)
    {
        if (nonUIHitListeners == null || cameraSlot == -1 || reachedControl[pointerSlot] || nonUIHitRecorded[pointerSlot])
            return;
        nonUIHitRecorded[pointerSlot] = true;
        nonUIHitList[nonUIHitCount] = new NonUIHitInfo(pointerSlot, cameraSlot);
        nonUIHitCount += 1;
    }

    public void ReportNonUIHits()
    {
        if (nonUIHitListeners == null)
            return;
        for (int i = 0; i < nonUIHitCount; ++i)
        {
            int slot = nonUIHitList[i].pointerSlot;
            nonUIHitRecorded[slot] = false;
            if (reachedControl[slot])
                continue;
            nonUIHitListeners(pointerTable[nonUIHitList[i].cameraSlot, slot]);
        }
    }

    // The object each pointer was last said to be over: a pointer resting
    // on one object is said once, not every frame it stays there.
    [NonSerialized] System.Collections.Generic.Dictionary<int, GameObject> nonUIHitSaid =
        new System.Collections.Generic.Dictionary<int, GameObject>();

    void LogNonUIHitOnChange(int pointerSlot, GameObject go)
    {
        GameObject said;
        if (nonUIHitSaid.TryGetValue(pointerSlot, out said) && said == go)
            return;
        nonUIHitSaid[pointerSlot] = go;
        LogNonUIHit(go);
    }

    void ForgetNonUIHit(int pointerSlot)
    {
        nonUIHitSaid.Remove(pointerSlot);
    }

    public void LogNonUIHit(GameObject go)
    {
        if (!go)
            return;
        Debug.LogWarning("The pointer is over \"" + go.name + "\", which has no control (UIManager).");
    }
    // ---- keyboard focus ----

    public IUIObject KeyFocus
    {
        get { return keyFocus; }
        set
        {
            IKeyFocusable old = UIObjects.IsGone(keyFocus) ? null : keyFocus as IKeyFocusable;
            if (old != null)
                old.FocusTaken();
            // A destroyed object never gets the focus.
            keyFocus = UIObjects.IsGone(value) ? null : value;
            if (keyFocus != null)
            {
                IKeyFocusable focusable = keyFocus as IKeyFocusable;
                if (focusable == null)
                {
                    Debug.LogError("UIManager: the focus object takes no text (it is not an IKeyFocusable).");
                    return;
                }
                editText = focusable.OpenTextRequest(ref keyboardRequest);
                if (editText == null)
                    editText = "";
                if (!Application.isEditor)
                {
                    onScreenKeyboard = DeviceKeyboard.Open(editText, (DeviceKeyboardType)keyboardRequest.keyboardType,
                                                           keyboardRequest.useAutocorrection, keyboardRequest.allowNewlines,
                                                           keyboardRequest.secureEntry, keyboardRequest.alertLook, editText);
                    onScreenKeyboard.text = editText;
                }
                caretIndex = keyboardRequest.caretIndex;
                textBuilder.Length = 0;
                textBuilder.Append(editText);
            }
            else if (onScreenKeyboard != null)
            {
                onScreenKeyboard.active = false;
                onScreenKeyboard = null;
            }
        }
    }

    public int CaretIndex
    {
        get { return caretIndex; }
        set { caretIndex = value; }
    }

    public void PollOnScreenKeyboard()
    {
        if (Application.isEditor)
        {
            PollTypedText();
            return;
        }
        // The control may clear the focus (a single-line field committing a
        // line break) inside these calls: both stay in locals.
        DeviceKeyboard keyboard = onScreenKeyboard;
        IKeyFocusable focus = keyFocus as IKeyFocusable;
        if (keyboard == null || focus == null)
            return;
        // The keyboard has no caret of its own to report: it edits at the
        // end of its text, so the caret stands there (it stayed where the
        // focus put it, away from where the typing went).
        if (keyboard.done)
        {
            string typed = keyboard.text ?? "";
            caretIndex = typed.Length;
            editText = focus.ApplyTypedText(typed, ref caretIndex);
            // Committed already when the control gave up the focus itself;
            // nothing is committed for a control its handlers destroyed.
            if (ReferenceEquals(keyFocus, focus) && !UIObjects.IsGone(focus))
            {
                focus.SubmitText();
                KeyFocus = null;
            }
        }
        else if (editText != keyboard.text)
        {
            editText = keyboard.text ?? "";
            caretIndex = editText.Length;
            string applied = focus.ApplyTypedText(editText, ref caretIndex);
            if (ReferenceEquals(onScreenKeyboard, keyboard))
                keyboard.text = applied;
        }
    }

    // Text typed on the computer's keyboard in the editor.
    public void PollTypedText()
    {
        string typed = Input.inputString;
        IKeyFocusable focus = keyFocus as IKeyFocusable;
        if (string.IsNullOrEmpty(typed) || focus == null)
            return;
        editText = focus.CurrentText;
        if (editText == null)
            editText = "";
        caretIndex = Mathf.Clamp(caretIndex, 0, editText.Length);
        textBuilder.Length = 0;
        textBuilder.Append(editText);
        for (int i = 0; i < typed.Length; ++i)
        {
            char c = typed[i];
            if (c == '\b')
            {
                if (caretIndex > 0)
                {
                    caretIndex -= 1;
                    textBuilder.Remove(caretIndex, 1);
                }
            }
            else
            {
                textBuilder.Insert(caretIndex, c);
                caretIndex += 1;
            }
        }
        editText = textBuilder.ToString();
        editText = focus.ApplyTypedText(editText, ref caretIndex);
    }
}
