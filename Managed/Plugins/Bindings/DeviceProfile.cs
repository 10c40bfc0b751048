using System.Globalization;
using VexelEngine;

// The device's anonymous user number (kept in the preferences) and its kind.
public class DeviceProfile
{
    static DeviceProfile s_Instance;

    public string userId;
    public int deviceKind;

    public DeviceProfile()
    {
        if (s_Instance != null)
            return;
        s_Instance = this;
        if (PlayerPrefs.HasKey(PluginTexts.UserNumberKey))
            userId = PlayerPrefs.GetString(PluginTexts.UserNumberKey);
        else
        {
            float number = Mathf.Round((float)Random.Range(0, 100000));
            userId = number.ToString("0", CultureInfo.InvariantCulture);
            PlayerPrefs.SetString(PluginTexts.UserNumberKey, userId);
        }
        deviceKind = DeviceKind(BindingPlatform.Current, DeviceGeneration());
    }

    public static DeviceProfile Instance
    {
        get
        {
            if (s_Instance == null)
                new DeviceProfile();
            return s_Instance;
        }
    }

    // The engine's device generation (0 on this system).
    static int DeviceGeneration()
    {
        return (int)DeviceSettings.generation;
    }

    public static int DeviceKind(int platform, int generation)
    {
        switch (platform)
        {
            case 0: return 12;
            case 1: return 13;
            case 2: return 14;
            case 3: return 15;
            case 4: return 16;
            case 5: return 17;
            case 7: return 18;
            case 11: return 19;
            case 8:
                if (generation >= 1 && generation <= 9)
                    return generation + 1;
                return generation == 10 ? 20 : 0;
        }
        return 0;
    }

    // Hooks the game calls at its moments; they keep nothing.
    public void Track(object value) { }
    public void Track(object first, object second) { }
    public void TrackPair(object first, object second) { }
    public void TrackFlag(bool flag) { }
    public void TrackFlagAndValue(bool flag, object value) { }
    public void TrackMoment() { }
}
