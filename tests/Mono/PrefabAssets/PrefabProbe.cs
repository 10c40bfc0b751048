using VexelEngine;

// Counts the messages the engine sends to script components of its kind.
public class PrefabProbe : MonoBehaviour
{
    public static int awakes, enables, starts, updates;
    public string label;

    void Awake() { awakes++; }
    void OnEnable() { enables++; }
    void Start() { starts++; }
    void Update() { updates++; }
}
