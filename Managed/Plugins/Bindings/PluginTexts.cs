// The fixed texts of the plug-in bindings and services. Some are stored
// (preference keys, sound names): once shipped they never change.
public static class PluginTexts
{
    // What GetCurrentLanguage answers off the device.
    public const string OffDeviceLanguage = "en";

    // The ad test panel's keys.
    public const string TestIntegrationKey = "test-integration-key";
    public const string TestSecretKey = "test-secret-key";
}
