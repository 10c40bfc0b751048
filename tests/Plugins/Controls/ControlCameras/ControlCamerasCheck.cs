using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// Touch input through two UI cameras: a pointer goes to the first camera
// through which it reaches a control, and hits on objects without a control
// are reported once a frame, only when no camera found a control.
public class ControlCamerasCheck : SceneCheck
{
    List<string> nonUIHits = new List<string>();

    void Box(string name, float x, float y, bool control)
    {
        GameObject go = new GameObject(name);
        go.transform.position = new Vector3(x, y, 0f);
        BoxCollider box = (BoxCollider)go.AddComponent(typeof(BoxCollider));
        box.isTrigger = true;
        box.size = new Vector3(1f, 1f, 0f);
        if (control)
            go.AddComponent(typeof(ControlProbe));
    }

    void Awake()
    {
        Box("A", -1.5f, 0f, true);
        Box("N", 1.5f, 0f, false);
        Box("M", 0f, 0f, false);
        Box("Q", -1.5f, 10f, true);
        Box("P", 1.5f, 10f, true);
        Box("M2", 0f, 10f, false);
    }

    void OnNonUIHit(POINTER_INFO ptr)
    {
        nonUIHits.Add(ptr.eventKind + " " + ptr.lastHit.collider.name + " camera " + ptr.sourceCamera.name);
    }

    protected override IEnumerator Run()
    {
        UIManager manager = UIManager.Instance;
        CheckEqual(2L, manager.cameraEntries.Length, "two UI cameras");
        CheckEqual(5L, manager.pointerCount, "five touch slots on this model");
        // The platform numbers fingers by the lowest free touch slot, so no
        // finger 7 is among five polled touches: the rule for such a number
        // is checked directly.
        CheckEqual(4L, manager.SlotOfFinger(7), "finger 7 of five slots shares slot 4");
        CheckEqual(4L, manager.SlotOfFinger(4), "finger 4 keeps slot 4");
        CheckEqual(0L, manager.SlotOfFinger(0), "finger 0 keeps slot 0");
        CheckEqual(4L, manager.SlotOfFinger(-1), "a negative finger number shares slot 4");
        manager.SetNonUIHitListener(OnNonUIHit);
        yield return Frames(34);

        string[] expected = {
            "A DOWN", "A CLICK",             // camera 1 (Q) is not asked
            "P DOWN", "P CLICK",             // N through camera 0 is not reported
            "A DOWN", "P DOWN", "A CLICK", "P CLICK",  // two fingers
        };
        int count = System.Math.Max(expected.Length, ControlProbe.events.Count);
        for (int i = 0; i < count; ++i)
            CheckEqual(i < expected.Length ? expected[i] : "(none)",
                       i < ControlProbe.events.Count ? ControlProbe.events[i] : "(none)", "event " + i);
        // M and M2 seen by both cameras: one report a frame, the first camera's.
        string[] reports = { "DOWN M camera UI Camera", "IDLE M camera UI Camera", "CLICK M camera UI Camera" };
        count = System.Math.Max(reports.Length, nonUIHits.Count);
        for (int i = 0; i < count; ++i)
            CheckEqual(i < reports.Length ? reports[i] : "(none)", i < nonUIHits.Count ? nonUIHits[i] : "(none)",
                       "non-control report " + i);
    }
}
