using System;
using System.Collections;
using System.Runtime.InteropServices;
using VexelEngine;

// The game's first scene: published texts, the language's texts, the launch
// achievements, the sound preferences, the push report and the two level
// loads. Run twice on one store: the launch achievement completes at the
// second launch, and the muted sound the first run stored is applied.
// Started by the push test with VEXEL_STARTUP_DEVICE set, it plays the
// device: the device's language and a token delivered twice.
public class StartupCheck : SceneCheck
{
    [DllImport("__Internal")] static extern string _pluginTestControl(string command);

    // The push test counts its own token's reports only: it names one of
    // its own.
    const string DefaultToken = "<0a1b 2c3d-4e5f>";
    const string SceneToken = "<9f8e 7d6c>";
    bool m_Device;

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
        m_Device = Environment.GetEnvironmentVariable("VEXEL_STARTUP_DEVICE") == "1";
        if (m_Device)
            BindingPlatform.SetForTests(BindingPlatform.Device);
    }

    protected override IEnumerator Run()
    {
        yield return null;
        if (m_Device)
        {
            yield return StartCoroutine(Device());
            yield break;
        }
        int run = Environment.GetEnvironmentVariable("VEXEL_SCENE_RUN") == "2" ? 2 : 1;
        StartupConfig config = (StartupConfig)FindObjectOfType(typeof(StartupConfig));

        KeyValueStore store = KeyValueStore.Instance;
        CheckEqual("version 1.0", store.GetString(GameConstants.PublishedTextKey1), "first published text");
        CheckEqual("build 7", store.GetString(GameConstants.PublishedTextKey2), "second published text");
        CheckEqual("Hello", TextTable.Instance.Get("greeting"), "the device's language (off the device the default)");

        AchievementTracker achievements = AchievementTracker.Instance;
        CheckEqual(8L, (long)achievements.records.Count, "eight achievements");
        for (int i = 0; i < GameConstants.StartupAchievements.Length; i++)
        {
            AchievementProgress record = achievements.Find(GameConstants.StartupAchievements[i]);
            Check(record != null && record.target == GameConstants.StartupAchievementTargets[i],
                  "achievement " + i + " and its target");
        }
        AchievementProgress launch = achievements.Find(GameConstants.LaunchAchievement);
        CheckEqual((float)run, launch.progress, "one launch step a start");
        CheckEqual(run == 2, launch.Ratio() >= 1f, "complete at the second launch");

        // The first run stores muted sound; the second start applies it.
        SoundManager sounds = SoundManager.Instance;
        CheckEqual(run == 2, sounds.soundsMuted, "sounds muted from the preference");
        Check(!sounds.musicMuted, "music stays on");
        PlayerPrefs.SetInt(GameConstants.SoundMutedPref, 1);

        // Quality: one level lower below 960 pixels, none at 960.
        QualitySettings.currentLevel = QualityLevel.Good;
        StartupConfig.LowerQualityForHeight(960);
        CheckEqual((long)QualityLevel.Good, (long)QualitySettings.currentLevel, "height 960 keeps the quality");
        StartupConfig.LowerQualityForHeight(959);
        CheckEqual((long)QualityLevel.Simple, (long)QualitySettings.currentLevel, "height 959 lowers it once");

        // Every entry of a language loads, in order; an unknown one nothing.
        config.LoadLanguage("de");
        CheckEqual("Hallo", TextTable.Instance.Get("greeting"), "the first German text");
        CheckEqual("Auf Wiedersehen", TextTable.Instance.Get("farewell"), "the second German text, loaded after");
        config.LoadLanguage("fr");
        CheckEqual("Hallo", TextTable.Instance.Get("greeting"), "no French entry: nothing loads");

        // Off the device a token still comes through the device-services
        // manager's answer; it is reported once.
        ExpectLog(LogType.Log, GameConstants.PushTokenLogPrefix + SceneToken);
        CheckEqual("ok", _pluginTestControl("post SundryManager remoteRegistrationDidSucceed " + SceneToken), "token posted");
        CheckEqual("ok", _pluginTestControl("post SundryManager remoteRegistrationDidSucceed " + SceneToken), "posted again");

        yield return StartCoroutine(Loads());
    }

    IEnumerator Loads()
    {
        float loaderAt = -1f, menuAt = -1f;
        for (int i = 0; i < 280 && menuAt < 0f; i++)
        {
            if (loaderAt < 0f && GameObject.Find("Loader") != null)
                loaderAt = Time.time;
            if (menuAt < 0f && GameObject.Find("MenuLevel") != null)
                menuAt = Time.time;
            yield return null;
        }
        // A level asked for in a frame is there the frame after.
        const float step = 1f / 60f;
        Check(loaderAt >= 3.13f + step && loaderAt < 3.13f + 2f * step, "the first level comes at 3.13 s (" + loaderAt + ")");
        Check(menuAt >= loaderAt + 0.1f - 1e-4f, "then the main level, 0.1 s on (" + menuAt + ")");
        Check(GameObject.Find("Startup") == null, "the main level replaces the first scene");
    }

    // The device: the language the environment names, a token twice.
    IEnumerator Device()
    {
        string token = Environment.GetEnvironmentVariable("VEXEL_STARTUP_TOKEN");
        if (string.IsNullOrEmpty(token))
            token = DefaultToken;
        Debug.Log("device language " + SundryBinding.GetCurrentLanguage() + ": greeting " + TextTable.Instance.Get("greeting")
                  + ", farewell " + TextTable.Instance.Get("farewell"));
        CheckEqual("ok", _pluginTestControl("post SundryManager remoteRegistrationDidSucceed " + token), "token posted");
        yield return Frames(2);
        CheckEqual("ok", _pluginTestControl("post SundryManager remoteRegistrationDidSucceed " + token), "posted again");
        yield return StartCoroutine(Loads());
    }
}
