using VexelEngine;

// Notes the messages the engine sent to it.
public class ActiveProbe : MonoBehaviour
{
    public string label;
    public bool awoken, enabledOnce, started;

    void Awake() { awoken = true; }
    void OnEnable() { enabledOnce = true; }
    void Start() { started = true; }
}
