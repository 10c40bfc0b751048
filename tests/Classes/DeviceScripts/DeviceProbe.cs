using VexelEngine;

namespace DeviceTests
{
    // Asks for a screenshot and prints the device's answers on its first
    // frame, and every pause and resume it hears.
    public class DeviceProbe : MonoBehaviour
    {
        void Start()
        {
            Application.CaptureScreenshot("shot.png");
            GUIUtility.systemCopyBuffer = "copied";
            Debug.Log("device: id " + SystemInfo.deviceUniqueIdentifier
                + " language " + (int)Application.systemLanguage
                + " generation " + (int)DeviceSettings.generation
                + " model " + (DeviceSettings.model.Length > 0 ? "named" : "empty")
                + " reachability " + (int)Application.internetReachability
                + " copy " + GUIUtility.systemCopyBuffer
                + " documents " + Application.persistentDataPath);
        }

        void OnApplicationPause(bool paused)
        {
            Debug.Log("pause: " + paused);
        }
    }
}
