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
}
