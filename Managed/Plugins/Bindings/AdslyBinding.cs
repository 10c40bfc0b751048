using System.Runtime.InteropServices;

// The ad network: connect with the application's keys, then show ads.
public class AdslyBinding
{
    [DllImport("__Internal")] static extern void _adslyConnect(string integrationKey, string secretKey);
    [DllImport("__Internal")] static extern void _adslyDisplayAds(bool landscape);

    public static void Connect(string integrationKey, string secretKey)
    {
        if (BindingPlatform.OnDevice)
            _adslyConnect(integrationKey, secretKey);
    }

    public static void DisplayAds(bool landscape)
    {
        if (BindingPlatform.OnDevice)
            _adslyDisplayAds(landscape);
    }
}
