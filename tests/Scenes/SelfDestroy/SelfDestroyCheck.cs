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

// Added while the camera renders (AddWhileRendering), after the frame's last
// delayed-call pass: the camera's render-object callbacks, its image filter
// or the GUI pass at the frame's end reaches each one first and runs its
// Start there; the engine must not touch the component after Start destroyed
// it. Each notes where its Start ran, so the check sees that the path was
// taken.
public class GoneInStartBeforeGUI : MonoBehaviour
{
    public static string startedAt;
    void Start() { startedAt = AddWhileRendering.Now(); DestroyImmediate(this); }
    void OnGUI() { Debug.LogError("GoneInStartBeforeGUI: OnGUI ran after Start destroyed the component"); }
}

public class GoneInStartBeforeRenderObject : MonoBehaviour
{
    public static string startedAt;
    void Start() { startedAt = AddWhileRendering.Now(); DestroyImmediate(this); }
    void OnRenderObject() { Debug.LogError("GoneInStartBeforeRenderObject: OnRenderObject ran after Start destroyed the component"); }
}

public class GoneInStartBeforeRenderImage : MonoBehaviour
{
    public static string startedAt;
    void Start() { startedAt = AddWhileRendering.Now(); DestroyImmediate(this); }
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Debug.LogError("GoneInStartBeforeRenderImage: OnRenderImage ran after Start destroyed the component");
    }
}

// On the camera: adds the components above once, while the camera renders
// (the render-object and image-filter ones before its culling, the GUI one
// after its render), when no delayed-call pass comes before the frame's end.
public class AddWhileRendering : MonoBehaviour
{
    static bool s_Rendering;
    public static string addedAt;
    bool m_AddedForRender;
    bool m_AddedForGUI;

    // The frame (by its time) and whether the camera has begun rendering
    // in it: the frame's delayed-call passes all come before that.
    public static string Now()
    {
        return Time.time.ToString("R", System.Globalization.CultureInfo.InvariantCulture)
            + (s_Rendering ? " while rendering" : " before rendering");
    }

    void Update() { s_Rendering = false; }

    void OnPreCull()
    {
        s_Rendering = true;
        if (m_AddedForRender)
            return;
        m_AddedForRender = true;
        addedAt = Now();
        gameObject.AddComponent(typeof(GoneInStartBeforeRenderObject));
        gameObject.AddComponent(typeof(GoneInStartBeforeRenderImage));
    }

    void OnPostRender()
    {
        if (m_AddedForGUI)
            return;
        m_AddedForGUI = true;
        gameObject.AddComponent(typeof(GoneInStartBeforeGUI));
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

// Destroys its whole object, at once, when it is disabled: the engine's
// walk over the object's components (a mesh filter and a renderer after it)
// must not go on through what was freed.
public class GoneWithObjectOnDisable : MonoBehaviour
{
    public static int disables;
    void OnDisable()
    {
        ++disables;
        DestroyImmediate(gameObject);
    }
}

public class SelfDestroyCheck : SceneCheck
{
    static GameObject MeshObjectGoneOnDisable(string name)
    {
        GameObject go = new GameObject(name);
        go.AddComponent(typeof(GoneWithObjectOnDisable));
        go.AddComponent(typeof(MeshFilter));
        go.AddComponent(typeof(MeshRenderer));
        return go;
    }

    protected override IEnumerator Run()
    {
        GameObject camera = GameObject.Find("Camera");
        Check(camera != null, "the scene's camera");
        if (camera == null)
            yield break;
        yield return Frames(2);
        camera.AddComponent(typeof(AddWhileRendering));
        yield return Frames(2);
        Check(AddWhileRendering.addedAt != null, "the components were added while the camera rendered");
        CheckEqual(AddWhileRendering.addedAt, GoneInStartBeforeRenderObject.startedAt, "Start ran from the render-object callbacks, in the frame the component was added");
        CheckEqual(AddWhileRendering.addedAt, GoneInStartBeforeRenderImage.startedAt, "Start ran from the image filter, in the frame the component was added");
        CheckEqual(AddWhileRendering.addedAt, GoneInStartBeforeGUI.startedAt, "Start ran from the GUI pass, in the frame the component was added");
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

        // Switched off, or destroyed later: OnDisable takes the object with
        // it at once.
        GameObject switchedOff = MeshObjectGoneOnDisable("SwitchedOff");
        GameObject destroyedLater = MeshObjectGoneOnDisable("DestroyedLater");
        yield return Frames(1);
        switchedOff.active = false;
        Check(switchedOff == null, "the object switched off is gone with its OnDisable");
        Destroy(destroyedLater);
        yield return Frames(2);
        Check(destroyedLater == null, "the object destroyed later is gone");
        CheckEqual(2L, (long)GoneWithObjectOnDisable.disables, "each OnDisable ran once");

        GameObject doomed = GameObject.Find("Doomed");
        Check(doomed != null, "the object outlives its components");
        if (doomed == null)
            yield break;
        CheckEqual(null, doomed.GetComponent(typeof(GoneInMain)), "the component destroyed in Main");
        CheckEqual(null, doomed.GetComponent(typeof(GoneInAwake)), "the component destroyed in Awake");
        CheckEqual(null, doomed.GetComponent(typeof(GoneInStart)), "the component destroyed in Start");
    }
}
