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

public class SelfDestroyCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        yield return Frames(5);
        GameObject doomed = GameObject.Find("Doomed");
        Check(doomed != null, "the object outlives its components");
        if (doomed == null)
            yield break;
        CheckEqual(null, doomed.GetComponent(typeof(GoneInMain)), "the component destroyed in Main");
        CheckEqual(null, doomed.GetComponent(typeof(GoneInAwake)), "the component destroyed in Awake");
        CheckEqual(null, doomed.GetComponent(typeof(GoneInStart)), "the component destroyed in Start");
    }
}
