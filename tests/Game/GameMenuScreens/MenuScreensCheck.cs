using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using VexelEngine;

// Sounds that stay registered, as the sound manager keeps a playing music.
public class RegisteringSounds : RecordingSounds, IGameSounds
{
    public readonly List<string> registered = new List<string>();
    public new void PlayMusic(string name, AudioClip clip, bool loop) { calls.Add("music " + name); registered.Add(name); }
    public new bool HasSound(string name) { return registered.Contains(name); }
}

// The menu's list screens built in code: the settings' reset behind its
// alert (cancel, then confirm), the statistics rows before and after the
// reset, the wallpapers written to the cache and the album, the title's
// music and buttons and the extras list.
public class MenuScreensCheck : SceneCheck
{
    [DllImport("__Internal")] static extern string _pluginTestControl(string command);

    public TextAsset font;
    public Material fontMaterial;
    public Texture2D thumbnail;

    RegisteringSounds m_Sounds = new RegisteringSounds();
    RecordingTweens m_Tweens = new RecordingTweens();

    void Awake()
    {
        GameServices.Sounds = m_Sounds;
        GameServices.Tweens = m_Tweens;
        string texts = "menu.back\tBack\nsound.on\tSound on\nsound.off\tSound off\n" +
                       "music.on\tMusic on\nmusic.off\tMusic off\nvibration.on\tVibration on\n" +
                       "vibration.off\tVibration off\nreset.confirm\tReset\nreset.cancel\tKeep\n" +
                       "reset.done.title\tDone\nwallpaper.confirm\tSave\nwallpaper.cancel\tNo\n" +
                       "wallpaper.saved.title\tSaved\nwallpaper.failed.title\tNot saved\n" +
                       "title.race\tRace\ntitle.settings\tSettings\ntitle.extras\tExtras\ntitle.ads\tShow ads\n";
        foreach (STATS_ID id in System.Enum.GetValues(typeof(STATS_ID)))
            texts += GameConstants.StatsScreenName + (int)id + "\t" + id.ToString().ToLower() + "\n";
        TextTable.Instance.LoadText(texts);
        ExpectLog(LogType.Log, GameConstants.ResetLogMessage);
        ExpectLog(LogType.Error, GameConstants.WallpaperMissingLog + GameConstants.WallpaperResourcePrefix + "1");
        ExpectLog(LogType.Error, GameConstants.WallpaperWriteFailedLog);
        ExpectLog(LogType.Error, GameConstants.WallpaperNotSavedLog + "could not copy ");
    }

    // A save ends once the album answered and its alert is shown: the
    // album's copy is waited for each frame, so the frame it ends on does
    // not depend on the disk.
    IEnumerator UntilSaveEnds(WallpaperScreen wallpapers)
    {
        for (int frame = 0; frame < 300 && (frame < 3 || wallpapers.busy); frame++)
        {
            _pluginTestControl("saves");
            yield return null;
        }
    }

    SpriteText Text(string name, Transform parent)
    {
        // Made inactive, so the text wakes with its font.
        GameObject go = new GameObject(name);
        go.active = false;
        go.transform.parent = parent;
        go.transform.localPosition = Vector3.zero;
        Renderer r = (Renderer)go.AddComponent(typeof(MeshRenderer));
        r.sharedMaterial = fontMaterial;
        SpriteText text = (SpriteText)go.AddComponent(typeof(SpriteText));
        text.font = font;
        text.SetFont(font, fontMaterial);
        go.active = true;
        return text;
    }

    Transform Child(string name, Transform parent)
    {
        Transform t = new GameObject(name).transform;
        t.parent = parent;
        return t;
    }

    ListPanel Panel(Transform parent)
    {
        GameObject go = new GameObject("Panel");
        go.transform.parent = parent;
        go.layer = 9;
        ListPanel panel = (ListPanel)go.AddComponent(typeof(ListPanel));
        panel.title = Text("Title", go.transform);
        panel.titleBackground = Child("Title back", go.transform);
        panel.body = Child("Body", go.transform);
        panel.lowerEdge = Child("Edge", go.transform);
        panel.foot = Child("Foot", go.transform);
        return panel;
    }

    // Built inactive, as a prefab's copy comes whole: the entry wakes with
    // its references set.
    Transform EntryPrefab()
    {
        return EntryPrefab(0f);
    }

    // captionX: where the caption stands in the entry (the game's entries
    // hang from their left end, their caption in their middle).
    Transform EntryPrefab(float captionX)
    {
        GameObject go = new GameObject("Entry");
        go.active = false;
        go.transform.position = new Vector3(0, 200, 0);
        go.AddComponent(typeof(BoxCollider));
        SoundStateButton button = (SoundStateButton)go.AddComponent(typeof(SoundStateButton));
        button.textObject = Text("Caption", go.transform);
        button.textObject.transform.localPosition = new Vector3(captionX, 0, 0);
        ListEntry entry = (ListEntry)go.AddComponent(typeof(ListEntry));
        entry.marker = Child("Marker", go.transform);
        entry.highlight = Child("Highlight", go.transform);
        go.SetActiveRecursively(true);
        return go.transform;
    }

    PopupPanel Busy(Transform parent)
    {
        GameObject go = new GameObject("Busy");
        go.transform.parent = parent;
        PopupPanel busy = (PopupPanel)go.AddComponent(typeof(PopupPanel));
        busy.background = GameObject.CreatePrimitive(PrimitiveType.Plane);
        busy.background.transform.parent = go.transform;
        busy.panel = Child("Busy panel", go.transform);
        return busy;
    }

    GameObject RowPrefab()
    {
        GameObject row = new GameObject("Row");
        row.transform.position = new Vector3(0, 100, 0);
        StatRowView view = (StatRowView)row.AddComponent(typeof(StatRowView));
        view.label = Text("Label", row.transform);
        view.valueText = Text("Value", row.transform);
        view.follower = Child("After", row.transform);
        view.marker = Child("Marker", row.transform);
        return row;
    }

    static string Calls()
    {
        return _pluginTestControl("calls");
    }

    protected override IEnumerator Run()
    {
        BindingPlatform.SetForTests(BindingPlatform.Device);
        new GameObject("SundryManager").AddComponent(typeof(SundryManager));
        new GameObject("GameServiceManager").AddComponent(typeof(GameServiceManager));
        CheckEqual("ok", _pluginTestControl("record"), "plug-in calls recorded");

        // Pure rules first.
        CheckEqual(1.55f, StatsScreen.ScrollLimit(1f, 10), 1e-5f, "ten rows of 1: range 1.55");
        CheckEqual(0f, StatsScreen.ScrollLimit(1f, 8), "eight rows: no range");
        Check(!SettingsScreen.IsTablet(0, 767) && SettingsScreen.IsTablet(0, 768) && SettingsScreen.IsTablet(0, 1024) &&
              SettingsScreen.IsTablet(7, 320) && !SettingsScreen.IsTablet(10, 320), "tablets: generation 7, width 768 or 1024");
        Check(WallpaperScreen.CachePath("/c", 3).EndsWith("3" + GameConstants.WallpaperExtension), "the cache file ends in the index");

        Transform spacer = new GameObject("Spacer").transform;
        spacer.position = new Vector3(0, 300, 0);
        Transform entry = EntryPrefab();

        // Statistics: a total to show, an achievement under way.
        StatsManager stats = StatsManager.Instance;
        stats.Report(STATS_ID.RUNS_PLAYED, 3);
        AchievementTracker.Instance.Register("test.achievement", 10);
        AchievementTracker.Instance.AddProgress("test.achievement", 4);

        SettingsScreen settings = MakeSettings(spacer, entry);
        StatsScreen statsScreen = MakeStats(spacer, entry);
        WallpaperScreen wallpapers = MakeWallpapers(spacer, entry);
        TitleScreen title = MakeTitle();
        ExtrasScreen extras = MakeExtras(spacer);
        yield return Frames(2);

        // The settings list: on a phone the vibration entry stores its default.
        bool tablet = SettingsScreen.IsTablet((int)DeviceSettings.generation, Screen.width);
        CheckEqual(Screen.width == 768, tablet, "a 768-wide screen is a tablet's");
        CheckEqual(tablet ? 4 : 5, settings.entryButtons.Count, "settings entries");
        Check(tablet == (settings.vibrationEntry == null), "a vibration entry on phones only");
        // A tablet's list is one entry and one spacer shorter.
        float extent = -0.3f + (tablet ? 4 : 5) * 0.97f + 0.97f + (tablet ? 6 : 7) * 0.12f - 1.7f;
        CheckEqual(extent, settings.panel.body.localScale.y, 1e-4f, "the settings list's length");
        Check(PlayerPrefs.HasKey(GameConstants.SoundMutedPref) && PlayerPrefs.HasKey(GameConstants.MusicMutedPref) &&
              PlayerPrefs.HasKey(GameConstants.VibrationKey) != tablet, "building stores the preferences");
        if (!tablet)
        {
            CheckEqual(1, PlayerPrefs.GetInt(GameConstants.VibrationKey, -1), "vibration on by default");
            settings.ToggleVibration();
            CheckEqual(0, PlayerPrefs.GetInt(GameConstants.VibrationKey, -1), "one toggle stores 0");
        }
        settings.ToggleSound();
        Check(SoundManager.Instance.soundsMuted && SoundManager.Instance.muteChanged, "sound muted and applied");
        CheckEqual(1, PlayerPrefs.GetInt(GameConstants.SoundMutedPref, 0), "sound preference 1");
        // A changed option is in the file at once, not only at the next pause.
        CheckEqual(1L, PrefsFile.StoredInt(GameConstants.SoundMutedPref), "the muted sound is written to the preferences file");
        if (!tablet)
            CheckEqual(0L, PrefsFile.StoredInt(GameConstants.VibrationKey), "and the vibration switched off");

        // The statistics rows: fourteen shown, the two spare ones blank slots.
        CheckEqual(14, statsScreen.rows.Count, "a row per shown statistic");
        CheckEqual(16, statsScreen.rowCount, "blank slots counted");
        CheckEqual(16f - 8.45f, statsScreen.scroller.maxY, 1e-4f, "scroll range");
        StatRow runs = null;
        foreach (StatRow row in statsScreen.rows)
            if (row.number == (int)STATS_ID.RUNS_PLAYED)
                runs = row;
        StatRowView runsView = (StatRowView)runs.row.GetComponent(typeof(StatRowView));
        CheckEqual("RUNS_PLAYED", runsView.label.Text, "the row's name, upper case");
        CheckEqual("3", runsView.valueText.Text, "the row's total");
        // SPARE_1 is the fifth statistic: the sixth row sits one slot lower.
        CheckEqual(-5f, statsScreen.rows[4].row.transform.localPosition.y, 1e-5f, "a blank slot before the fifth row");

        // The questions answered by a run without a screen (the box takes
        // its first button, which must be the one that changes nothing: a
        // wallpaper question, then the reset's), then the reset cancelled.
        settings.Activate();
        wallpapers.Activate();
        Calls();
        string albumFolder = Path.Combine(Application.persistentDataPath, "Photo Album");
        int albumBefore = Directory.Exists(albumFolder) ? Directory.GetFiles(albumFolder).Length : 0;
        wallpapers.OnWallpaperPressed(wallpapers.wallpaperButtons[3]);
        settings.OnResetProgress();
        _pluginTestControl("button Keep");
        settings.OnResetProgress();
        yield return Frames(3);
        Check(!settings.busyIndicator.IsShown(), "no reset starts");
        Check(!wallpapers.busy, "no save starts");
        yield return Frames(32);
        Check(PlayerPrefs.HasKey(GameConstants.SoundMutedPref) && PlayerPrefs.HasKey(StatsManager.TotalKey(STATS_ID.RUNS_PLAYED)),
              "unanswered and cancelled, the reset keeps the preferences");
        CheckEqual(3f, stats.Get(STATS_ID.RUNS_PLAYED).value, "and the statistics");
        CheckEqual(albumBefore, Directory.Exists(albumFolder) ? Directory.GetFiles(albumFolder).Length : 0,
                   "an unanswered wallpaper question adds nothing to the album");
        string askCalls = Calls();
        Check(!askCalls.Contains("SaveImageToPhotoAlbum"), "and hands nothing to it");
        TextTable t = TextTable.Instance;
        Check(askCalls.Contains("_sundryShowAlertWithTitleMessageAndButtons(\"" + t.Get(GameConstants.ResetAlertTitleKey) + "\", \"" +
                                t.Get(GameConstants.ResetAlertMessageKey) + "\", \"Keep\", \"Reset\")"),
              "the reset question's cancelling button comes first, as the plug-in takes it");
        Check(askCalls.Contains("\"No\", \"Save\")"), "and the wallpaper question's");
        Check(askCalls.Contains("Reset"), "the alert offered the reset");
        _pluginTestControl("button Reset");
        // A player signed in: the store takes the reset and answers it. Its
        // writer is held, as on a disk that answers late: the box waits for
        // the store's answer, however long that takes.
        GameServiceBinding.AuthenticateLocalPlayer();
        _pluginTestControl("hold saves");
        settings.OnResetProgress();
        yield return Frames(3);
        Check(settings.busyIndicator.IsShown(), "the busy indicator covers the reset");
        yield return Frames(70);
        Check(!PlayerPrefs.HasKey(GameConstants.SoundMutedPref) && !PlayerPrefs.HasKey(GameConstants.MusicMutedPref) &&
              !PlayerPrefs.HasKey(GameConstants.VibrationKey), "the preferences are deleted");
        string heldCalls = Calls();
        Check(settings.busyIndicator.IsShown() && !heldCalls.Contains("Done"), "no box while the store has not answered");
        // The store hears of the reset once the preferences answered that
        // they hold its note: each save written before the next frame.
        for (int i = 0; i < 10 && settings.busyIndicator.IsShown(); i++)
        {
            _pluginTestControl("saves");
            yield return null;
        }
        CheckEqual(-1L, PrefsFile.StoredInt(GameConstants.SoundMutedPref), "and gone from the file");
        // The switches show what the next start reads: everything on.
        CheckEqual("SOUND ON", settings.soundEntry.button.Text, "after the reset the sound shows on");
        CheckEqual("MUSIC ON", settings.musicEntry.button.Text, "and the music");
        Check(!SoundManager.Instance.soundsMuted && !SoundManager.Instance.musicMuted, "and both play again");
        if (!tablet)
            CheckEqual("VIBRATION ON", settings.vibrationEntry.button.Text, "and the vibration shows on");
        CheckEqual(0f, stats.Get(STATS_ID.RUNS_PLAYED).value, "the statistics are reset");
        CheckEqual(0f, AchievementTracker.Instance.Find("test.achievement").progress, "the achievements are reset");
        string resetCalls = heldCalls + Calls();
        Check(resetCalls.Contains("_gameServiceResetAchievements"), "the game service resets its achievements");
        Check(resetCalls.Contains("Done"), "the done alert");
        Check(!settings.busyIndicator.IsShown(), "the busy indicator goes");
        statsScreen.Show();
        CheckEqual("0", runsView.valueText.Text, "the next show displays the reset total");
        TextTable.Instance.LoadText(GameConstants.StatsScreenName + (int)STATS_ID.RUNS_PLAYED + "\tRaces\n");
        statsScreen.Show();
        CheckEqual("RACES", runsView.label.Text, "a show after the texts load again displays the new name");
        settings.Deactivate();

        // Wallpapers: a press while inactive does nothing.
        wallpapers.Deactivate();
        wallpapers.OnWallpaperPressed(wallpapers.wallpaperButtons[3]);
        Check(!Calls().Contains("Save"), "no alert while inactive");
        wallpapers.Activate();
        // Cancel leaves nothing subscribed: a later answer saves nothing.
        _pluginTestControl("button No");
        wallpapers.OnWallpaperPressed(wallpapers.wallpaperButtons[3]);
        yield return Frames(3);
        GameObject.Find("SundryManager").SendMessage("alertViewClickedButton", "Save");
        yield return Frames(3);
        Check(!wallpapers.busy, "a later answer is not taken for a confirmation");

        // Wallpaper 3 confirmed: the cache file and the album hold its bytes.
        _pluginTestControl("button Save");
        Calls();
        // A disk that does not answer: the frames go on, the screen waits for
        // the album's answer, and a press meanwhile starts nothing.
        _pluginTestControl("hold saves");
        wallpapers.OnWallpaperPressed(wallpapers.wallpaperButtons[3]);
        yield return Frames(3);
        Check(wallpapers.busy, "saving");
        yield return Frames(40);
        Check(wallpapers.busy && wallpapers.awaitingAlbum, "the screen waits for the album's answer");
        wallpapers.OnWallpaperPressed(wallpapers.wallpaperButtons[2]);
        Check(wallpapers.chosenIndex == 3, "a press while saving is ignored");
        yield return StartCoroutine(UntilSaveEnds(wallpapers));
        Check(!wallpapers.busy, "saved");
        byte[] expected = ((TextAsset)Resources.Load(GameConstants.WallpaperResourcePrefix + "3", typeof(TextAsset))).bytes;
        string cache = WallpaperScreen.CachePath(Application.temporaryCachePath, 3);
        Check(File.Exists(cache) && Same(expected, File.ReadAllBytes(cache)), "the cache file is the resource");
        string album = Path.Combine(Path.Combine(Application.persistentDataPath, "Photo Album"), Path.GetFileName(cache));
        Check(File.Exists(album) && Same(expected, File.ReadAllBytes(album)), "the album has the same bytes");
        string saveCalls = Calls();
        Check(saveCalls.Contains("_sundrySaveImageToPhotoAlbum(\"" + cache + "\")"), "the cache path goes to the plug-in");
        Check(saveCalls.Contains("Saved") && !saveCalls.Contains("Not saved"), "the saved alert");

        // The screen left while the album copies (its object inactive, its
        // coroutine gone): the answer still ends the save and is said.
        _pluginTestControl("button Save");
        _pluginTestControl("hold saves");
        wallpapers.OnWallpaperPressed(wallpapers.wallpaperButtons[3]);
        yield return Frames(40);
        Check(wallpapers.awaitingAlbum, "the album's answer is awaited");
        wallpapers.gameObject.active = false;
        yield return StartCoroutine(UntilSaveEnds(wallpapers));
        Check(!wallpapers.busy && !wallpapers.awaitingAlbum, "a save whose screen was left ends with the answer");
        string leftCalls = Calls();
        Check(leftCalls.Contains("\"Saved\"") && !leftCalls.Contains("Not saved"), "and says it");
        wallpapers.gameObject.active = true;
        wallpapers.Activate();

        // The album cannot take the picture (a file stands where its folder
        // goes): the error alert, not "Saved", and no part of a picture.
        Directory.Delete(albumFolder, true);
        File.WriteAllText(albumFolder, "not a folder");
        _pluginTestControl("button Save");
        wallpapers.OnWallpaperPressed(wallpapers.wallpaperButtons[3]);
        yield return StartCoroutine(UntilSaveEnds(wallpapers));
        string albumCalls = Calls();
        Check(albumCalls.Contains("Not saved") && !albumCalls.Contains("\"Saved\""), "a picture the album did not take is not said saved");
        Check(!wallpapers.busy, "and that save ends");
        File.Delete(albumFolder);

        // A missing resource: an error alert, nothing for the album.
        _pluginTestControl("button Save");
        wallpapers.OnWallpaperPressed(wallpapers.wallpaperButtons[1]);
        yield return Frames(60);
        string failCalls = Calls();
        Check(failCalls.Contains("Not saved") && !failCalls.Contains("SaveImageToPhotoAlbum"), "a missing wallpaper is not saved");
        Check(!File.Exists(WallpaperScreen.CachePath(Application.temporaryCachePath, 1)), "and writes no file");

        // A write that fails (a folder stands at the cache file's path): the
        // error alert, nothing for the album.
        Directory.CreateDirectory(WallpaperScreen.CachePath(Application.temporaryCachePath, 0));
        _pluginTestControl("button Save");
        wallpapers.OnWallpaperPressed(wallpapers.wallpaperButtons[0]);
        yield return Frames(60);
        string writeCalls = Calls();
        Check(writeCalls.Contains("Not saved") && !writeCalls.Contains("SaveImageToPhotoAlbum"), "a failed write is not saved");
        Check(!wallpapers.busy, "and the save ends");

        // The title: music started once; a press while not reacting does nothing.
        CheckEqual(1, m_Sounds.Count("music " + GameConstants.MenuMusicName), "the menu music starts");
        title.Build();
        CheckEqual(1, m_Sounds.Count("music " + GameConstants.MenuMusicName), "and is left alone the second time");
        string[] captions = { title.button1.Text, title.button2.Text, title.button3.Text, title.button4.Text };
        CheckEqual("RACE|SETTINGS|EXTRAS|SHOW ADS", string.Join("|", captions), "the title's buttons read in capitals");
        title.Deactivate();
        title.OnTitleButton1();
        Check(!title.button1.reacts && title.button4.reacts, "the title's buttons stop reacting but the fourth");
        // NO ADS sends the ad network's display request, whose flag is the
        // layout: the log says so rather than "ads off".
        ExpectLog(LogType.Log, "ads: display {\"landscape\":false}: show the ads in portrait layout (no service address)");
        title.OnAdsOff();

        // The extras list: six entries and the back entry.
        CheckEqual(7, extras.entryButtons.Count, "seven extras entries");
        CheckEqual(GameConstants.ExtrasMethods[2], extras.entryButtons[2].invokeMethod, "the third entry's handler");
        float middle = extras.panel.title.transform.position.x;
        for (int i = 0; i < extras.entryButtons.Count; i++)
            CheckEqual(middle, extras.entryButtons[i].textObject.transform.position.x, 1e-4f,
                       "extras entry " + i + " stands centred under the title of the smaller panel");
        CheckEqual(0f, middle, 1e-4f, "and the title in the screen's middle");
        extras.OnExtrasLeaderboard();
        extras.OnExtrasAchievements();
        string extrasCalls = Calls();
        Check(extrasCalls.Contains("ShowLeaderboardWithTimeScopeAndCategoryId(2, \"" + GameConstants.LeaderboardCategory + "\")"),
              "the all-time leaderboard");
        Check(extrasCalls.Contains("_gameServiceShowAchievements"), "the achievements view");
        BindingPlatform.SetForTests(-1);
    }

    static bool Same(byte[] a, byte[] b)
    {
        if (a == null || b == null || a.Length != b.Length || a.Length == 0)
            return false;
        for (int i = 0; i < a.Length; i++)
            if (a[i] != b[i])
                return false;
        return true;
    }

    GameObject ScreenObject(string name)
    {
        GameObject go = new GameObject(name);
        go.transform.position = new Vector3(0, 0, 20);
        return go;
    }

    SettingsScreen MakeSettings(Transform spacer, Transform entry)
    {
        GameObject go = ScreenObject("Settings");
        SettingsScreen s = (SettingsScreen)go.AddComponent(typeof(SettingsScreen));
        s.panel = Panel(go.transform);
        s.spacerPrefab = spacer;
        s.entryPrefab = entry;
        s.busyIndicator = Busy(go.transform);
        return s;
    }

    StatsScreen MakeStats(Transform spacer, Transform entry)
    {
        GameObject go = ScreenObject("Stats");
        StatsScreen s = (StatsScreen)go.AddComponent(typeof(StatsScreen));
        s.panel = Panel(go.transform);
        s.spacerPrefab = spacer;
        s.entryPrefab = entry;
        s.rowPrefab = RowPrefab().transform;
        s.rowsParent = Child("Rows", go.transform);
        s.scroller = (DragScroller)go.AddComponent(typeof(DragScroller));
        s.scroller.content = s.rowsParent;
        return s;
    }

    WallpaperScreen MakeWallpapers(Transform spacer, Transform entry)
    {
        GameObject go = ScreenObject("Wallpapers");
        WallpaperScreen s = (WallpaperScreen)go.AddComponent(typeof(WallpaperScreen));
        s.panel = Panel(go.transform);
        s.spacerPrefab = spacer;
        s.entryPrefab = entry;
        s.busyIndicator = Busy(go.transform);
        s.wallpaperButtons = new SoundStateButton[4];
        s.thumbnails = new Texture2D[4];
        for (int i = 0; i < 4; i++)
        {
            GameObject b = new GameObject("Wallpaper " + i);
            b.transform.parent = go.transform;
            s.wallpaperButtons[i] = (SoundStateButton)b.AddComponent(typeof(SoundStateButton));
            GameObject face = GameObject.CreatePrimitive(PrimitiveType.Plane);
            face.transform.parent = b.transform;
            s.thumbnails[i] = thumbnail;
        }
        return s;
    }

    TitleScreen MakeTitle()
    {
        GameObject go = ScreenObject("Title");
        TitleScreen s = (TitleScreen)go.AddComponent(typeof(TitleScreen));
        s.button1 = TitleButton("One", go.transform);
        s.button2 = TitleButton("Two", go.transform);
        s.button3 = TitleButton("Three", go.transform);
        s.button4 = TitleButton("Four", go.transform);
        return s;
    }

    SoundStateButton TitleButton(string name, Transform parent)
    {
        GameObject b = new GameObject(name);
        b.transform.parent = parent;
        SoundStateButton button = (SoundStateButton)b.AddComponent(typeof(SoundStateButton));
        button.viewCamera = Camera.main;
        button.textObject = Text("Caption", b.transform);
        return button;
    }

    // The game's extras panel is drawn a little smaller than the others
    // (scale 0.94), hanging from its top-left corner with its title in its
    // middle; its entries and their captions keep their size.
    const float ExtrasMiddle = 2.25f;

    ExtrasScreen MakeExtras(Transform spacer)
    {
        GameObject go = ScreenObject("Extras");
        ExtrasScreen s = (ExtrasScreen)go.AddComponent(typeof(ExtrasScreen));
        s.panel = Panel(go.transform);
        Transform panel = s.panel.transform;
        panel.localScale = new Vector3(0.94f, 0.94f, 1);
        panel.localPosition = new Vector3(-ExtrasMiddle * 0.94f, 0, 0);
        s.panel.title.transform.localPosition = new Vector3(ExtrasMiddle, 0, 0);
        s.spacerPrefab = spacer;
        s.entryPrefab = EntryPrefab(ExtrasMiddle);
        return s;
    }
}
