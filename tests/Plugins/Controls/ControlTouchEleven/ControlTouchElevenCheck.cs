using System.Collections;
using VexelEngine;

// The device model with eleven touch slots (named for the run): a sixth
// finger reaches its control.
public class ControlTouchElevenCheck : SceneCheck
{
    void Awake()
    {
        GameObject go = new GameObject("A");
        go.transform.position = new Vector3(-1.5f, 0f, 0f);
        BoxCollider box = (BoxCollider)go.AddComponent(typeof(BoxCollider));
        box.isTrigger = true;
        box.size = new Vector3(1f, 1f, 0f);
        go.AddComponent(typeof(ControlProbe));
    }

    protected override IEnumerator Run()
    {
        UIManager manager = UIManager.Instance;
        CheckEqual(UIManager.ElevenTouchModel, DeviceSettings.model, "the run's device model");
        CheckEqual(11L, (long)manager.pointerCount, "eleven touch slots on it");
        yield return Frames(16);
        CheckEqual("A DOWN,A CLICK", string.Join(",", ControlProbe.events.ToArray()), "the sixth finger pressed and tapped A");
    }
}
