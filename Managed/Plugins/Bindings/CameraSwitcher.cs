using VexelEngine;

// Switches between the tagged camera objects: one is current, the others'
// camera, GUI layer and audio listener are off.
public class CameraSwitcher
{
    static CameraSwitcher s_Instance;

    GameObject current;
    GameObject[] cameras;

    public CameraSwitcher()
    {
        if (s_Instance == null)
            s_Instance = this;
    }

    public static CameraSwitcher Instance
    {
        get
        {
            if (s_Instance == null)
                new CameraSwitcher();
            return s_Instance;
        }
    }

    public GameObject Current
    {
        get { return current; }
        set
        {
            current = value;
            Refresh();
        }
    }

    void Refresh()
    {
        Debug.Log(PluginTexts.CameraSwitcherLog);
        cameras = GameObject.FindGameObjectsWithTag(PluginTexts.CameraTag);
        foreach (GameObject camera in cameras)
        {
            if (current == null)
                current = camera;
            SetCameraEnabled(camera, false);
        }
        if (current != null)
            SetCameraEnabled(current, true);
    }

    public static void SetCameraEnabled(GameObject target, bool enabled)
    {
        foreach (string type in new string[] { "Camera", "GUILayer", "AudioListener" })
        {
            Behaviour behaviour = target.GetComponent(type) as Behaviour;
            if (behaviour != null)
                behaviour.enabled = enabled;
        }
    }
}
