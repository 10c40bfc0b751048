using System.Collections;
using VexelEngine;

// A mouse that moves with no button held moves the pointer: controls see it
// hover and leave; a press and release still tap.
public class ControlHoverCheck : SceneCheck
{
    Vector3 afterFirstMove;

    void Box(string name, float x)
    {
        GameObject go = new GameObject(name);
        go.transform.position = new Vector3(x, 0f, 0f);
        BoxCollider box = (BoxCollider)go.AddComponent(typeof(BoxCollider));
        box.isTrigger = true;
        box.size = new Vector3(1f, 1f, 0f);
        go.AddComponent(typeof(ControlProbe));
    }

    void Awake()
    {
        Box("A", -1.5f);
        Box("B", 0f);
    }

    protected override IEnumerator Run()
    {
        yield return Frames(10);
        CheckEqual(new Vector3(90f, 160f, 0f), Input.mousePosition, "the mouse follows a move without a button");
        Check(!Input.GetMouseButton(0), "with no button down");
        yield return Frames(26);
        string[] expected = {
            "A HOVER", "A HOVER",          // onto A, then along it
            "A LEAVE", "B HOVER",          // A to B
            "B LEAVE",                     // off every control
            "B DOWN", "B CLICK",           // a tap still taps
            "B LEAVE", "A HOVER",          // and the pointer hovers on from there
        };
        int count = System.Math.Max(expected.Length, ControlProbe.events.Count);
        for (int i = 0; i < count; ++i)
            CheckEqual(i < expected.Length ? expected[i] : "(none)",
                       i < ControlProbe.events.Count ? ControlProbe.events[i] : "(none)", "event " + i);
        // Resting on A after the last move: one idle event a frame, not held.
        int restingIdles = 0;
        foreach (string line in ControlProbe.idles)
            if (line == "A " + expected.Length)
                restingIdles += 1;
        Check(restingIdles > 1, "resting on A: idle events");
    }
}
