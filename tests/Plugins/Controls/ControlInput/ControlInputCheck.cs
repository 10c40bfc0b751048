using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// Scripted mouse input (input.txt) over flat trigger boxes: the probes'
// events against the dispatch rules, the input lock, the keyboard focus and
// the non-control hits reported to a listener.
public class ControlInputCheck : SceneCheck
{
    UIManager manager;
    List<string> nonUIHits = new List<string>();

    public Material atlas;

    GameObject Quad(string name, float x, float y, float width, float height, bool probe, bool focus)
    {
        GameObject go = new GameObject(name);
        // A probe shows the kind of its last event on a white quad.
        if (probe && atlas != null && width > 0f)
        {
            go.active = false;
            go.AddComponent(typeof(MeshFilter));
            go.AddComponent(KitTexts.MeshRendererType);
            go.renderer.sharedMaterial = atlas;
            TintSprite quad = (TintSprite)go.AddComponent(typeof(TintSprite));
            quad.currentFrame.uvs = new Rect(0.75f, 0f, 0.25f, 0.25f);
            quad.width = width;
            quad.height = height;
            go.active = true;
        }
        go.transform.position = new Vector3(x, y, 0f);
        BoxCollider box = (BoxCollider)go.AddComponent(typeof(BoxCollider));
        box.isTrigger = true;
        box.size = new Vector3(width, height, 0f);
        if (focus)
            go.AddComponent(typeof(FocusProbe));
        else if (probe)
            go.AddComponent(typeof(ControlProbe));
        return go;
    }

    void Awake()
    {
        Quad("A", -1.5f, 0f, 1f, 1f, true, false);
        Quad("B", 0f, 0f, 1f, 1f, true, false);
        Quad("C", 1f, 0f, 1f, 1f, true, false);
        Quad("D", 0f, -1.1f, 2f, 0.4f, true, true);
        Quad("E", -1.5f, -1.1f, 1f, 0.4f, false, false);
        // Hidden controls are sized all zero: never hit.
        Quad("Hidden", -1.5f, 0f, 0f, 0f, true, false).transform.position = new Vector3(-1.5f, 0f, -1f);
    }

    void OnNonUIHit(POINTER_INFO ptr)
    {
        nonUIHits.Add(frame + " " + ptr.eventKind + " " + ptr.lastHit.collider.name);
    }

    IEnumerator At(int f)
    {
        while (frame < f)
            yield return null;
    }

    protected override IEnumerator Run()
    {
        manager = UIManager.Instance;
        Check(manager != null && UIManager.Exists, "the manager is found");
        manager.SetNonUIHitListener(OnNonUIHit);

        yield return StartCoroutine(At(51));
        manager.AcquireInputLock();
        manager.AcquireInputLock();
        manager.ReleaseInputLock();
        Check(manager.inputBlocked, "locked");
        yield return StartCoroutine(At(58));
        manager.ReleaseInputLock();
        manager.ReleaseInputLock();
        CheckEqual(0L, manager.lockCount, "extra releases leave the count at 0");
        Check(!manager.inputBlocked, "unlocked");
        yield return StartCoroutine(At(64));
        manager.AcquireInputLock();
        yield return StartCoroutine(At(68));
        manager.ReleaseInputLock();
        yield return StartCoroutine(At(100));

        // The ray pointer, once: at most the camera's far plane away, and a
        // single activation presses and releases.
        manager.inputSource = UIManager.InputSource.MOUSE_PLUS_RAY;
        manager.BuildPointerTable();
        manager.rayButtonName = "";
        manager.rayActivation = UIManager.RayActivation.ONE_SHOT;
        manager.PollRayPointer();
        CheckEqual((object)POINTER_INFO.EventKind.DOWN, manager.rayPointer.eventKind, "one shot presses");
        CheckEqual(new Vector3(0f, 0f, 90f), manager.rayPointer.pointerPos, "the ray pointer stops at the far plane");
        CheckEqual((object)UIManager.RayActivation.OFF, manager.rayActivation, "one shot is spent");
        manager.PollRayPointer();
        CheckEqual((object)POINTER_INFO.EventKind.CLICK, manager.rayPointer.eventKind, "and releases");

        // An input source out of range reads nothing.
        ExpectLog(LogType.Error, "input source 9 is not valid");
        manager.inputSource = (UIManager.InputSource)9;
        manager.BuildPointerTable();
        Check(manager.pollRoutine == null, "no poll for an invalid source");
        yield return null;
        manager.inputSource = UIManager.InputSource.MOUSE_INPUT;
        manager.BuildPointerTable();

        // Camera entries: inserted and removed in place; a destroyed one is
        // passed over.
        GameObject second = new GameObject("Second Camera");
        Camera secondCamera = (Camera)second.AddComponent(typeof(Camera));
        secondCamera.enabled = false;
        Camera first = manager.cameraEntries[0].camera;
        manager.InsertCameraEntry(secondCamera, -1, 50f, 1);
        manager.InsertCameraEntry(secondCamera, -1, 50f, 0);
        CheckEqual(3L, manager.cameraEntries.Length, "three entries");
        Check(manager.cameraEntries[0].camera == secondCamera && manager.cameraEntries[1].camera == first &&
              manager.cameraEntries[2].camera == secondCamera, "inserted in place");
        manager.RemoveCameraEntry(0);
        Check(manager.cameraEntries[0].camera == first && manager.cameraEntries.Length == 2, "removed in place");
        Destroy(second);
        yield return null;
        yield return null;

        // A focus object destroyed while it holds the focus is dropped and
        // its keyboard closed.
        FocusProbe probe = (FocusProbe)GameObject.Find("D").GetComponent(typeof(FocusProbe));
        manager.KeyFocus = probe;
        Check(manager.onScreenKeyboard != null, "a keyboard opens");
        int before = ControlProbe.events.Count;
        Destroy(probe);
        yield return null;
        yield return null;
        Check(manager.KeyFocus == null && manager.onScreenKeyboard == null, "the destroyed focus is dropped");
        CheckEqual(before, ControlProbe.events.Count, "nothing is called on it");

        string[] expected = {
            "B DOWN", "B CLICK",
            "B LEAVE", "C DOWN", "C DRAG_MOVE", "C CLICK",  // 8 points: a tap
            "C DOWN", "C DRAG_MOVE", "C UP",                // 9 points: a drag
            "C DOWN", "C DRAG_MOVE", "C UP_OUTSIDE", "B UP",
            "B DOWN", "B CLICK",                            // a tap ending on C
            "C LEAVE", "A DOWN", "A CLICK",
            "A UP_OUTSIDE",                                 // a press while locked
            "B LEAVE", "A DOWN", "A CLICK",                 // released while locked
            "A LEAVE", "D OpenTextRequest", "D DOWN", "D CLICK",
            "D DOWN", "D CLICK",                            // pressed again: no new focus
            // the caret at the end of the keyboard's text; the keyboard takes the shortened text
            "D ApplyTypedText \"abc\" 3", "D ApplyTypedText \"ab\" 2",
            "D ApplyTypedText \"ab\" 2", "D SubmitText \"ab\"", "D FocusTaken",  // return
            "D LEAVE", "A DOWN", "A CLICK",
            "A LEAVE",                                      // a press on E, no control
            "D OpenTextRequest",                            // given the focus by the check
        };
        int count = System.Math.Max(expected.Length, ControlProbe.events.Count);
        for (int i = 0; i < count; ++i)
            CheckEqual(i < expected.Length ? expected[i] : "(none)",
                       i < ControlProbe.events.Count ? ControlProbe.events[i] : "(none)", "event " + i);
        // Held still on A for three frames between its press and its release
        // (events 16 and 17): one idle event a frame.
        int heldIdles = 0;
        foreach (string line in ControlProbe.idles)
            if (line == "A 17 held")
                heldIdles += 1;
        CheckEqual(3L, heldIdles, "idle events while A is held");
        // E has no control: its hits are reported, once a frame.
        Check(nonUIHits.Count > 2, "non-control hits reported");
        if (nonUIHits.Count > 2)
        {
            CheckEqual("DOWN E", nonUIHits[0].Substring(nonUIHits[0].IndexOf(' ') + 1), "the press on E");
            CheckEqual("CLICK E", nonUIHits[2].Substring(nonUIHits[2].IndexOf(' ') + 1), "the release on E");
        }
        for (int i = 1; i < nonUIHits.Count; ++i)
            Check(nonUIHits[i].Split(' ')[0] != nonUIHits[i - 1].Split(' ')[0], "one report a frame: " + nonUIHits[i]);
    }
}
