using VexelEngine;

namespace LevelTests
{
    // Keeps itself (with its child and its mesh) across the switch it asks
    // for by name on its third frame, and reports what it sees.
    public class LevelDriver : MonoBehaviour
    {
        int frames;

        string Note()
        {
            Mesh mesh = ((MeshFilter)GetComponent(typeof(MeshFilter))).sharedMesh;
            return mesh == null ? "gone" : mesh.name;
        }

        void Start()
        {
            DontDestroyOnLoad(gameObject);
        }

        void Update()
        {
            frames++;
            if (frames == 3 && Application.loadedLevel == 0)
            {
                Debug.Log("driver: loading from " + Application.loadedLevelName + " note " + Note());
                Application.LoadLevel("second");
            }
            // The same level again, the other way.
            if (frames == 8)
                Application.LoadLevelAsync("second");
        }

        void OnLevelWasLoaded(int level)
        {
            Debug.Log("driver: level " + level + " " + Application.loadedLevelName + " active " + gameObject.active + " note "
                + Note() + " child " + (transform.Find("KeeperChild") != null));
        }
    }

    // One in each level: those of the old level must not hear of the new one.
    public class LevelWatcher : MonoBehaviour
    {
        void OnLevelWasLoaded(int level)
        {
            Debug.Log("watcher: " + gameObject.name + " level " + level);
        }
    }

    // What a script of a newly loaded level hears, and in which order, with
    // and without an OnEnable of its own (the level saves some disabled).
    public class OrderWithOnEnable : MonoBehaviour
    {
        void Awake() { Debug.Log("order: " + gameObject.name + " Awake"); }
        void OnEnable() { Debug.Log("order: " + gameObject.name + " OnEnable"); }
        void OnLevelWasLoaded(int level) { Debug.Log("order: " + gameObject.name + " OnLevelWasLoaded"); }
        void Start() { Debug.Log("order: " + gameObject.name + " Start"); }
    }

    public class OrderWithoutOnEnable : MonoBehaviour
    {
        void Awake() { Debug.Log("order: " + gameObject.name + " Awake"); }
        void OnLevelWasLoaded(int level) { Debug.Log("order: " + gameObject.name + " OnLevelWasLoaded"); }
        void Start() { Debug.Log("order: " + gameObject.name + " Start"); }
    }
}
