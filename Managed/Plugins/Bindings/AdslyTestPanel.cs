using VexelEngine;

// Three buttons to try the ad network by hand: connect with test keys, then
// ads in portrait or landscape. Larger on large screens.
public class AdslyTestPanel : MonoBehaviour
{
    void OnGUI()
    {
        bool large = Screen.width >= 960 || Screen.height >= 960;
        float width = large ? 320f : 160f;
        float height = large ? 80f : 40f;
        float y = 5f;
        if (GUI.Button(new Rect(5f, y, width, height), "Connect"))
            AdslyBinding.Connect(PluginTexts.TestIntegrationKey, PluginTexts.TestSecretKey);
        y += height + 10f;
        if (GUI.Button(new Rect(5f, y, width, height), "Portrait ads"))
            AdslyBinding.DisplayAds(false);
        y += height + 10f;
        if (GUI.Button(new Rect(5f, y, width, height), "Landscape ads"))
            AdslyBinding.DisplayAds(true);
    }
}
