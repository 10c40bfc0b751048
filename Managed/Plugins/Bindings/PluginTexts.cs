// The fixed texts of the plug-in bindings and services. Some are stored
// (preference keys, sound names): once shipped they never change.
public static class PluginTexts
{
    // What GetCurrentLanguage answers off the device.
    public const string OffDeviceLanguage = "en";

    // The ad test panel's keys.
    public const string TestIntegrationKey = "test-integration-key";
    public const string TestSecretKey = "test-secret-key";

    // The sound manager's root object (it survives level loads).
    public const string SoundRootName = "SoundManager";

    // The text table: what Get answers for a missing key, and the separators
    // of its text asset (one entry a line, key and text split by a tab).
    public const string MissingText = "[???]";
    public const string MissingTextWarning = "The text table has no text for the key ";
    public const string MissingTextAssetWarning = "The text table was given no text asset to load: until one loads, texts show their keys";
    public const char LineSeparator = '\n';
    public const char KeySeparator = '\t';

    // The preference key of the device profile's anonymous user number.
    public const string UserNumberKey = "userNo";

    // The preference-key prefix of achievement progress (the identifier follows).
    public const string ProgressKeyPrefix = "achievement.";

    // The sound name the achievement tracker plays completion sounds under.
    public const string CompletionSoundName = "achievement-complete";

    // The achievements whose completion reaches a device-profile hook: the
    // game's twelve, as its constants name them (the eight it registers at
    // start-up first, in its order).
    public static readonly string[] ProfiledAchievements = {
        "achievement.launch", "achievement.speed750", "achievement.speed1000", "achievement.speed1500",
        "achievement.orbs", "achievement.airtime", "achievement.crashes", "achievement.midairjump",
        "achievement.runtime", "achievement.chain20", "achievement.bumpers", "achievement.bumpercombo"
    };

    // The tag of the camera objects the camera switcher and the quality
    // manager work on.
    public const string CameraTag = "MainCamera";

    // What the camera switcher logs on each refresh.
    public const string CameraSwitcherLog = "CameraSwitcher: refreshing the tagged cameras";

    // The social posting component's root object.
    public const string SocialRootName = "SocialGraphRoot";

    // Screenshots: the folder separator, the file extension, and how a
    // mailed one is attached.
    public const string PathSeparator = "/";
    public const string ScreenshotExtension = ".png";
    public const string ScreenshotAttachmentName = "screenshot.png";
    public const string ScreenshotMimeType = "image/png";
}
