using System;
using System.Collections;
using VexelEngine;

// A language code and the text asset of its display texts.
[Serializable]
public class LanguageText
{
    public string language;
    public TextAsset text;
}

// The first scene's set-up of the device, the services and the player's
// settings; then it loads the game's levels. The push token is reported to
// the game's push server once per launch.
public class StartupConfig : MonoBehaviour
{
    public string publishedText1 = "";
    public string publishedText2 = "";
    public LanguageText[] languages;
    public AudioClip[] achievementSounds;

    const int SleepTimeout = 10;
    const int QualityHeight = 960;
    // Badge, sound and alert.
    const int NotificationTypes = 7;
    const float FirstLoadDelay = 3.13f;
    const float MainLoadDelay = 0.1f;

    void Start()
    {
        CheckWhatStartNeeds();
        KeyValueStore store = KeyValueStore.Instance;
        store.Set(GameConstants.PublishedTextKey1, publishedText1);
        store.Set(GameConstants.PublishedTextKey2, publishedText2);

        Screen.sleepTimeout = SleepTimeout;
        DeviceKeyboard.autorotateToPortrait = false;
        DeviceKeyboard.autorotateToPortraitUpsideDown = false;
        DeviceKeyboard.autorotateToLandscapeRight = false;
        DeviceKeyboard.autorotateToLandscapeLeft = false;

        SocialGraphHelper.Instance.Init(GameConstants.SocialAppId);
        LowerQualityForHeight(Screen.height);
        if (GameServiceBinding.IsGameServiceAvailable())
            GameServiceBinding.AuthenticateLocalPlayer();
        AdslyBinding.Connect(GameConstants.AdAccountKey, GameConstants.AdAccountSecret);

        LoadLanguageForDevice();

        AchievementTracker achievements = AchievementTracker.Instance;
        achievements.holdReports = true;
        for (int i = 0; i < GameConstants.StartupAchievements.Length; i++)
            achievements.Register(GameConstants.StartupAchievements[i], GameConstants.StartupAchievementTargets[i]);
        // One step a launch: the second launch completes it.
        achievements.AddProgress(GameConstants.StartupAchievements[0], 1);
        // After the registrations: the store gets the achievements' progress
        // as the preferences hold it.
        GameRecord.CompleteUnfinished();

        // Made on first use: it reads or makes the device's user number.
        GC.KeepAlive(DeviceProfile.Instance);

        SoundManager sounds = SoundManager.Instance;
        if (PlayerPrefs.GetInt(GameConstants.SoundMutedPref, 0) == 1)
        {
            sounds.soundsMuted = true;
            sounds.muteChanged = true;
        }
        if (PlayerPrefs.GetInt(GameConstants.MusicMutedPref, 0) == 1)
        {
            sounds.musicMuted = true;
            sounds.muteChanged = true;
        }
        achievements.SetCompletionSounds(achievementSounds);

        RenderSettings.fog = false;

        SundryManager.remoteRegistrationDidSucceedEvent += OnPushToken;
        SundryBinding.RegisterForRemoteNotifications(NotificationTypes);

        GameTrace.Note("start");
        StartCoroutine(GameConstants.StartupLoadRoutine);
    }

    // What the scene must hold, checked once: a part lost to a damaged data
    // file is named here, and the start goes on without it (a lost language
    // shows its texts by their keys, a lost sound is not played), where an
    // exception part-way would leave the game on its first screen for ever.
    void CheckWhatStartNeeds()
    {
        if (languages == null)
        {
            Debug.LogError(GameConstants.StartupMissingPrefix + "the list of languages: texts show their keys");
            languages = new LanguageText[0];
        }
        for (int i = 0; i < languages.Length; i++)
        {
            if (languages[i] == null)
                languages[i] = new LanguageText();
            if (languages[i].text == null)
                Debug.LogError(GameConstants.StartupMissingPrefix + "the texts of language \"" + languages[i].language + "\" (entry " + i + ")");
        }
        if (achievementSounds == null)
            achievementSounds = new AudioClip[0];
        // One of them plays at random: the lost ones are left out.
        int found = 0;
        for (int i = 0; i < achievementSounds.Length; i++)
        {
            if (achievementSounds[i] == null)
                Debug.LogError(GameConstants.StartupMissingPrefix + "achievement sound " + i);
            else
                found++;
        }
        if (found < achievementSounds.Length)
        {
            AudioClip[] kept = new AudioClip[found];
            found = 0;
            foreach (AudioClip clip in achievementSounds)
                if (clip != null)
                    kept[found++] = clip;
            achievementSounds = kept;
        }
    }

    // Small screens draw at one quality level lower.
    public static void LowerQualityForHeight(int height)
    {
        if (height < QualityHeight)
            QualitySettings.DecreaseLevel();
    }

    public void OnPushToken(string token)
    {
        // Reported once a launch, whatever the device sends later.
        SundryManager.remoteRegistrationDidSucceedEvent -= OnPushToken;
        Debug.Log(GameConstants.PushTokenLogPrefix + token);
        string device = SystemInfo.deviceUniqueIdentifier;
        string t = token.Replace(GameConstants.PushTokenStrip1, "").Replace(GameConstants.PushTokenStrip2, "");
        string digest = HashUtil.Md5Hex(device + GameConstants.PushAppName + t + GameConstants.PushServerSuffix);
        WWWForm form = new WWWForm();
        form.AddField(GameConstants.PushFieldApp, GameConstants.PushAppName);
        form.AddField(GameConstants.PushFieldDevice, device);
        form.AddField(GameConstants.PushFieldToken, t);
        form.AddField(GameConstants.PushFieldDigest, digest);
        new WWW(GameConstants.PushRegistrationAddress, form);
    }

    public void LoadLanguage(string language)
    {
        foreach (LanguageText entry in languages)
            if (string.Equals(entry.language, language, StringComparison.Ordinal))
                TextTable.Instance.Load(entry.text);
    }

    public void LoadLanguageForDevice()
    {
        LoadLanguageFor(SundryBinding.GetCurrentLanguage());
    }

    // The texts of a language, else of the default language.
    public void LoadLanguageFor(string language)
    {
        LoadLanguage(language);
        if (!TextTable.Instance.IsLoaded())
            LoadLanguage(GameConstants.DefaultLanguage);
    }

    public IEnumerator StartupLoad()
    {
        yield return new WaitForSeconds(FirstLoadDelay);
        Application.LoadLevelAdditive(GameConstants.StartupLevel);
        StartCoroutine(GameConstants.MainLevelLoadRoutine);
    }

    public IEnumerator MainLevelLoad()
    {
        yield return new WaitForSeconds(MainLoadDelay);
        // Every later level load begins with the loading level: without it
        // (its file missing, said as it was asked for) no screen after the
        // menu could be reached.
        string failed = GameObject.Find(LevelLoadTexts.LoadingLevel) == null ? GameConstants.StartupLevel : null;
        AsyncOperation load = failed == null ? Application.LoadLevelAsync(GameConstants.MainLevel) : null;
        if (load == null)
        {
            // Without its menu the game has nowhere to go: it says so and
            // ends, rather than stay on its start screen for good (the
            // player ends with status 1: its first screen never showed).
            LevelLoadRunner.Instance.EndGame(failed ?? GameConstants.MainLevel);
            yield break;
        }
        // The menu is where the play begins and where a level that cannot
        // be loaded later leads back to when the levels it left cannot be
        // loaded either; never this level, whose set-up is once a run.
        LevelLoadManager.Instance.SetHome(new ArrayList { GameConstants.MainLevel });
        yield return load;
    }
}
