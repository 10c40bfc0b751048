using System.Collections;
using VexelEngine;

// Scripts that destroy their own component inside the engine's calls to
// them: the engine must not touch the freed component afterwards.
public class GoneInMain : MonoBehaviour
{
    void Main() { DestroyImmediate(this); }
    void Start() { Debug.LogError("GoneInMain: Start ran after Main destroyed the component"); }
    void Update() { Debug.LogError("GoneInMain: Update ran on a destroyed component"); }
}

public class GoneInAwake : MonoBehaviour
{
    void Awake() { DestroyImmediate(this); }
    void OnEnable() { Debug.LogError("GoneInAwake: OnEnable ran after Awake destroyed the component"); }
    void Update() { Debug.LogError("GoneInAwake: Update ran on a destroyed component"); }
}

public class GoneInStart : MonoBehaviour
{
    void Start() { DestroyImmediate(this); }
    void Update() { Debug.LogError("GoneInStart: Update ran on a destroyed component"); }
}

// Added after the frame's start calls ran, so that the GUI pass, the camera's
// render-object callbacks or its image filter reach each one before its
// Start: the engine runs Start there, and must not touch the component after
// Start destroyed it.
public class GoneInStartBeforeGUI : MonoBehaviour
{
    void Start() { DestroyImmediate(this); }
    void OnGUI() { Debug.LogError("GoneInStartBeforeGUI: OnGUI ran after Start destroyed the component"); }
}

public class GoneInStartBeforeRenderObject : MonoBehaviour
{
    void Start() { DestroyImmediate(this); }
    void OnRenderObject() { Debug.LogError("GoneInStartBeforeRenderObject: OnRenderObject ran after Start destroyed the component"); }
}

public class GoneInStartBeforeRenderImage : MonoBehaviour
{
    void Start() { DestroyImmediate(this); }
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Debug.LogError("GoneInStartBeforeRenderImage: OnRenderImage ran after Start destroyed the component");
    }
}

// Destroy themselves inside the call itself, then throw: the exception is
// logged without reading the freed component.
public class GoneInGUI : MonoBehaviour
{
    public static int calls;
    void OnGUI()
    {
        ++calls;
        DestroyImmediate(this);
        throw new System.InvalidOperationException("GoneInGUI threw after destroying itself");
    }
}

public class GoneInRenderObject : MonoBehaviour
{
    public static int calls;
    void OnRenderObject()
    {
        ++calls;
        DestroyImmediate(this);
        throw new System.InvalidOperationException("GoneInRenderObject threw after destroying itself");
    }
}

public class GoneInRenderImage : MonoBehaviour
{
    public static int calls;
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        ++calls;
        DestroyImmediate(this);
        throw new System.InvalidOperationException("GoneInRenderImage threw after destroying itself");
    }
}

public class GoneInUpdate : MonoBehaviour
{
    public static int calls;
    void Update()
    {
        ++calls;
        DestroyImmediate(this);
        throw new System.InvalidOperationException("GoneInUpdate threw after destroying itself");
    }
}

public class SelfDestroyCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        GameObject camera = GameObject.Find("Camera");
        Check(camera != null, "the scene's camera");
        if (camera == null)
            yield break;
        yield return Frames(2);
        // A coroutine step runs after the frame's start calls: the next
        // Start these get is the one the GUI and render passes run.
        Component[] early = {
            camera.AddComponent(typeof(GoneInStartBeforeGUI)),
            camera.AddComponent(typeof(GoneInStartBeforeRenderObject)),
            camera.AddComponent(typeof(GoneInStartBeforeRenderImage)),
        };
        foreach (Component c in early)
            Check(c != null, "a component added to the camera");
        yield return Frames(2);
        CheckEqual(null, camera.GetComponent(typeof(GoneInStartBeforeGUI)), "the component destroyed in Start before its OnGUI");
        CheckEqual(null, camera.GetComponent(typeof(GoneInStartBeforeRenderObject)), "the component destroyed in Start before its OnRenderObject");
        CheckEqual(null, camera.GetComponent(typeof(GoneInStartBeforeRenderImage)), "the component destroyed in Start before its OnRenderImage");

        ExpectLog(LogType.Exception, "GoneInGUI threw after destroying itself");
        ExpectLog(LogType.Exception, "GoneInRenderObject threw after destroying itself");
        ExpectLog(LogType.Exception, "GoneInRenderImage threw after destroying itself");
        ExpectLog(LogType.Exception, "GoneInUpdate threw after destroying itself");
        camera.AddComponent(typeof(GoneInGUI));
        camera.AddComponent(typeof(GoneInRenderObject));
        camera.AddComponent(typeof(GoneInRenderImage));
        camera.AddComponent(typeof(GoneInUpdate));
        yield return Frames(3);
        CheckEqual(1L, (long)GoneInGUI.calls, "OnGUI ran once, then its component was gone");
        CheckEqual(1L, (long)GoneInRenderObject.calls, "OnRenderObject ran once, then its component was gone");
        CheckEqual(1L, (long)GoneInRenderImage.calls, "OnRenderImage ran once, then its component was gone");
        CheckEqual(1L, (long)GoneInUpdate.calls, "Update ran once, then its component was gone");

        GameObject doomed = GameObject.Find("Doomed");
        Check(doomed != null, "the object outlives its components");
        if (doomed == null)
            yield break;
        CheckEqual(null, doomed.GetComponent(typeof(GoneInMain)), "the component destroyed in Main");
        CheckEqual(null, doomed.GetComponent(typeof(GoneInAwake)), "the component destroyed in Awake");
        CheckEqual(null, doomed.GetComponent(typeof(GoneInStart)), "the component destroyed in Start");
    }
}
