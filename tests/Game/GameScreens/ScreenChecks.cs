using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// A screen that enters and leaves in a frame.
public class StubScreen : GameScreen
{
    public override IEnumerator EnterRoutine()
    {
        yield return null;
        manager.ClearEntering();
    }

    public override IEnumerator ExitRoutine()
    {
        yield return null;
        ExitDone();
    }
}

// The results, pause and settings screens under one screen manager: rows
// of the shown statistics, the best score per vehicle (strictly greater
// only), the score on the local game service's leaderboard of the vehicle,
// the pause screen's buttons one after the other, the settings switches,
// the reset alert's cancel and confirm, and the reset's box by what each
// file came to (both saved, a slow disk, a full disk, another program's
// store or preferences).
public class ScreenChecks : SceneCheck
{
    [System.Runtime.InteropServices.DllImport("__Internal")] static extern string _pluginTestControl(string command);

    public TextAsset font;
    public Material fontMaterial;

    RecordingSounds m_Sounds = new RecordingSounds();
    RecordingTweens m_Tweens = new RecordingTweens();
    List<string> m_Reported = new List<string>();
    List<GameServiceScore> m_Scores;

    void Awake()
    {
        GameServices.Sounds = m_Sounds;
        GameServices.Tweens = m_Tweens;
        string texts = "score\tScore\nnew.best\tNew best!\nsound.on\tSound on\nsound.off\tSound off\nmusic.on\tMusic on\n" +
                       "music.off\tMusic off\nvibration.on\tVibration on\nvibration.off\tVibration off\nreset.confirm\tReset\n" +
                       "reset.cancel\tCancel\nresume\tResume\npaused\tPaused\n" +
                       // The reset's box, each part of it told apart.
                       "reset.done.title\tProgress reset\nreset.done.message\tDeleted.\nreset.done.button\tOK\n" +
                       "reset.kept.title\tProgress not reset\nreset.unsynced.message\tDeleted, not confirmed.\n" +
                       "reset.prefs.kept\tPreferences kept.\nreset.prefs.unreadable\tPreferences unreadable.\n" +
                       "reset.prefs.failed\tPreferences not written.\nreset.kept.message\tStore kept.\n" +
                       "reset.store.failed\tStore not written.\nreset.store.unreadable\tStore unreadable.\n" +
                       "reset.store.refused\tStore refused.\nreset.store.also\tStore not reset either.\n";
        foreach (STATS_ID id in System.Enum.GetValues(typeof(STATS_ID)))
            texts += "stat." + (int)id + "\t" + id + "\n";
        TextTable.Instance.LoadText(texts);
        ExpectLog(LogType.Log, GameConstants.ResetLogLine);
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

    static StateButton Button(string name, Transform parent)
    {
        StateButton b = StateButton.Create(name, Vector3.zero);
        b.transform.parent = parent;
        b.viewCamera = Camera.main;
        return b;
    }

    static GameObject Backdrop(Transform parent)
    {
        GameObject go = GameObject.CreatePrimitive(PrimitiveType.Plane);
        go.transform.parent = parent;
        go.transform.position = new Vector3(0, 0, 50);
        return go;
    }

    T Screen<T>(string name, Transform parent) where T : GameScreen
    {
        GameObject go = new GameObject(name);
        go.transform.parent = parent;
        T s = (T)go.AddComponent(typeof(T));
        s.screenName = name;
        return s;
    }

    GameObject RowPrefab()
    {
        GameObject row = new GameObject("Row");
        row.transform.position = new Vector3(0, 100, 0);
        StatRowView view = (StatRowView)row.AddComponent(typeof(StatRowView));
        view.label = Text("Label", row.transform);
        view.valueText = Text("Value", row.transform);
        view.follower = new GameObject("After").transform;
        view.follower.transform.parent = row.transform;
        view.marker = new GameObject("Marker").transform;
        view.marker.transform.parent = row.transform;
        return row;
    }

    IEnumerator Until(GameScreenManager m, string name)
    {
        for (int i = 0; i < 120 && (m.IsBusy() || m.GetCurrent() == null || m.GetCurrent().screenName != name); i++)
            yield return null;
        Check(m.GetCurrent().screenName == name && !m.IsBusy(), "the screen " + name + " is up");
    }

    // The reset's box as the recorded calls show it: its title and message.
    string m_BoxTitle, m_BoxMessage;
    void ReadBox(string calls)
    {
        const string box = "ShowAlertWithTitleMessageAndButton(\"";
        int at = calls.IndexOf(box);
        if (at < 0)
            return;
        string[] parts = calls.Substring(at + box.Length).Split(new string[] { "\", \"" }, System.StringSplitOptions.None);
        m_BoxTitle = parts[0];
        m_BoxMessage = parts.Length > 1 ? parts[1] : "";
    }

    // Frames each of which starts with every save made so far written: a
    // race's or a reset's store part is handed only in the frame after the
    // preferences answered, and then waits for its own write, so on a busy
    // machine one flush before the frames is not enough.
    IEnumerator SavedFrames(int n)
    {
        for (int i = 0; i < n; i++)
        {
            _pluginTestControl("saves");
            yield return null;
        }
    }

    // The reset confirmed in the settings' question, and the box that says
    // what it came to read (null when none came within the frames).
    IEnumerator ResetAndRead(int frames)
    {
        m_BoxTitle = m_BoxMessage = null;
        _pluginTestControl("record");
        GameObject.Find("SundryManager").SendMessage("alertViewClickedButton", "Reset");
        string calls = "";
        for (int i = 0; i < frames && m_BoxTitle == null; i++)
        {
            // Every save made so far written before the next frame: the
            // frames the box takes do not depend on the disk's speed.
            _pluginTestControl("saves");
            yield return null;
            calls += _pluginTestControl("calls");
            ReadBox(calls);
        }
        Check(m_BoxTitle != null, "the reset's box shows within " + frames + " frames");
    }

    static string StoredPath(params string[] names)
    {
        string path = System.IO.Path.Combine(System.IO.Path.Combine(System.Environment.GetEnvironmentVariable("XDG_DATA_HOME"), "vexel"), "player");
        foreach (string name in names)
            path = System.IO.Path.Combine(path, name);
        return path;
    }

    IEnumerator Leaderboard(string category)
    {
        m_Scores = null;
        GameServiceBinding.RetrieveScoresForCategory(false, 2, 1, 10, category);
        yield return Frames(2);
    }

    protected override IEnumerator Run()
    {
        Check(!PlayerPrefs.HasKey(GameConstants.VibrationKey), "the preferences start without vibration");
        new GameObject("GameServiceManager").AddComponent(typeof(GameServiceManager));
        new GameObject("SundryManager").AddComponent(typeof(SundryManager));
        GameServiceManager.reportScoreDidFinishEvent += delegate (string category) { m_Reported.Add(category); };
        GameServiceManager.retrieveScoresDidLoadEvent += delegate (List<GameServiceScore> scores) { m_Scores = scores; };
        GameServiceBinding.AuthenticateLocalPlayer();

        GameObject root = new GameObject("Screens");
        StubScreen race = Screen<StubScreen>(GameConstants.RaceScreenName, root.transform);

        ResultsScreen results = Screen<ResultsScreen>(GameConstants.ResultsScreenName, root.transform);
        Transform rt = results.transform;
        results.background = Backdrop(rt);
        results.scoreLine = new GameObject("Score line").transform;
        results.scoreLine.transform.parent = rt;
        results.scoreLine.transform.localPosition = new Vector3(9, 2, 3);
        results.rowContainer = new GameObject("Rows").transform;
        results.rowContainer.parent = rt;
        results.rowPrefab = RowPrefab();
        results.dragArea = new GameObject("Drag area").transform;
        results.dragArea.parent = rt;
        results.titleText = Text("Title", rt);
        results.replayButton = Button("Replay", rt);
        results.menuButton = Button("Menu", rt);
        results.shareButton = Button("Share", rt);
        results.newBestLabel = Text("New best", rt);
        results.scoreTitle = Text("Score title", results.scoreLine.transform);
        results.scoreValue = Text("Score value", results.scoreLine.transform);
        results.scoreValue.transform.localPosition = new Vector3(1, 0, 0);
        results.newBestClips = new AudioClip[0];
        DragScroller scroller = (DragScroller)results.gameObject.AddComponent(typeof(DragScroller));

        PauseScreen pause = Screen<PauseScreen>(GameConstants.PauseScreenName, root.transform);
        pause.resumeButton = Button("Resume", pause.transform);
        pause.restartButton = Button("Restart", pause.transform);
        pause.quitButton = Button("Quit", pause.transform);
        pause.background = Backdrop(pause.transform);
        pause.titleText = Text("Pause title", pause.transform);

        GameSettingsScreen settings = Screen<GameSettingsScreen>("settings", root.transform);
        Transform st = settings.transform;
        settings.header = new GameObject("Header").transform;
        settings.header.parent = st;
        settings.header.localPosition = new Vector3(0, 3, 0);
        settings.panel = new GameObject("Panel").transform;
        settings.panel.parent = st;
        settings.titleText1 = Text("Title 1", st);
        settings.titleText2 = Text("Title 2", st);
        settings.soundButton = Button("Sound", st);
        settings.musicButton = Button("Music", st);
        settings.vibrationButton = Button("Vibration", st);
        settings.resetButton = Button("Reset", st);
        settings.backButton = Button("Back", st);
        GameObject wait = new GameObject("Wait");
        wait.transform.parent = st;
        PopupPanel waitPanel = (PopupPanel)wait.AddComponent(typeof(PopupPanel));
        waitPanel.background = Backdrop(wait.transform);
        waitPanel.panel = new GameObject("Wait panel").transform;
        waitPanel.panel.parent = wait.transform;
        settings.waitPanel = waitPanel;

        GameScreenManager manager = (GameScreenManager)root.AddComponent(typeof(GameScreenManager));
        manager.screens = new GameScreen[] { race, results, pause, settings };

        // The run: a statistic of each kind reported, one with a new record.
        StatsManager stats = StatsManager.Instance;
        stats.Report(STATS_ID.MOST_ORBS_IN_RUN, 5);
        stats.Report(STATS_ID.MOST_ORBS_IN_RUN, 12);
        stats.Report(STATS_ID.TOP_SPEED, 640);
        stats.Report(STATS_ID.LONGEST_RUN, 75);
        CheckEqual(true, stats.Get(STATS_ID.MOST_ORBS_IN_RUN).newRecord, "a record to show");
        PlayerPrefs.SetInt(GameConstants.VehicleIdentifiers[0], 1234);
        GameRecord.EndRace(1234, GameConstants.VehicleIdentifiers[0]);
        yield return StartCoroutine(Until(manager, GameConstants.RaceScreenName));

        // An equal score is no new best.
        manager.GoTo(GameConstants.ResultsScreenName);
        yield return StartCoroutine(Until(manager, GameConstants.ResultsScreenName));
        CheckEqual(6, results.rowContainer.childCount, "six statistics are shown");
        string[] order = { "MOST_ORBS_IN_RUN", "MOST_JUMPS_IN_RUN", "BEST_FINAL_CHAIN", "BEST_JUMP_CHAIN", "LONGEST_RUN", "TOP_SPEED" };
        string[] values = { "12", "0", "0", "0", "01:15", "640" };
        for (int i = 0; i < 6; i++)
        {
            Transform row = results.rowContainer.GetChild(i);
            StatRowView view = (StatRowView)row.GetComponent(typeof(StatRowView));
            CheckEqual(0.2f - 0.7f * i, row.localPosition.y, 1e-5f, "row " + i + " y");
            CheckEqual(order[i], view.label.Text, "row " + i + " label");
            CheckEqual(values[i], view.valueText.Text, "row " + i + " value");
            CheckEqual(i == 0, view.blinking, "row " + i + " blinks only for a new record");
        }
        Check(!stats.Get(STATS_ID.MOST_ORBS_IN_RUN).newRecord, "the shown record is cleared");
        CheckEqual(1.5f, scroller.minY, "scroll limit 1.5");
        CheckEqual(1.5f, scroller.maxY, 1e-5f, "and 0.7 x 6 - 2.7");
        CheckEqual("1234", results.scoreValue.Text, "the score");
        float centre = -(results.scoreTitle.TopLeft.x + results.scoreValue.BottomRight.x) / 2;
        CheckEqual(centre, results.scoreLine.transform.localPosition.x, "the score line is centred");
        CheckEqual(new Vector3(centre, 2, 3), results.scoreLine.transform.localPosition, "its y and z stay");
        Check(results.newBestLabel.IsHidden && !results.newBest, "an equal score is no new best");
        CheckEqual(0, m_Sounds.Count("random " + GameConstants.NewBestSound), "and plays nothing");
        RecordingTweens.Call fade = m_Tweens.Last("color");
        Check(fade != null && fade.target == results.background && fade.duration == 0.3f && fade.color.a == 0.5f, "the background fades to 0.5 in 0.3 s");
        CheckEqual(0f, results.background.renderer.material.color.a, "from alpha 0");

        // Pause: the buttons show one after another, 0.075 s apart.
        manager.GoTo(GameConstants.PauseScreenName);
        float[] shown = new float[3];
        StateButton[] buttons = { pause.resumeButton, pause.restartButton, pause.quitButton };
        float entered = -1;
        for (int i = 0; i < 60 && entered < 0; i++)
        {
            yield return null;
            for (int b = 0; b < 3; b++)
                if (shown[b] == 0 && pause.gameObject.active && !buttons[b].IsHidden)
                    shown[b] = Time.time;
            if (manager.GetCurrent() == pause && !manager.IsBusy())
                entered = Time.time;
        }
        Check(shown[0] > 0 && shown[1] - shown[0] >= 0.075f && shown[1] - shown[0] < 0.075f + 2f / 60, "restart 0.075 s after resume (" + (shown[1] - shown[0]) + ")");
        Check(shown[2] - shown[1] >= 0.075f && shown[2] - shown[1] < 0.075f + 2f / 60, "quit 0.075 s after restart");
        Check(entered - shown[0] >= 0.25f && entered - shown[0] < 0.25f + 3f / 60, "entered 0.25 s after the fade began (" + (entered - shown[0]) + ")");
        CheckEqual("PAUSED", pause.titleText.Text, "the pause screen shows its title");
        CheckEqual("RESUME", pause.resumeButton.Text, "the pause screen's buttons read in capitals");
        pause.Resume();
        yield return StartCoroutine(Until(manager, GameConstants.RaceScreenName));

        // A higher score: saved as the race ends, shown, reported on the
        // vehicle's leaderboard.
        GameRecord.EndRace(1500, GameConstants.VehicleIdentifiers[0]);
        manager.GoTo(GameConstants.ResultsScreenName);
        yield return StartCoroutine(Until(manager, GameConstants.ResultsScreenName));
        CheckEqual(1500, PlayerPrefs.GetInt(GameConstants.VehicleIdentifiers[0], 0), "a greater score is the new best");
        CheckEqual(1500L, PrefsFile.StoredInt(GameConstants.VehicleIdentifiers[0]), "written to the preferences file at the race's end");
        Check(results.newBest && !results.newBestLabel.IsHidden, "and shown");
        CheckEqual(1, m_Sounds.Count("random " + GameConstants.NewBestSound), "with a sound");
        // The store answers a report once its writer has written it.
        yield return StartCoroutine(SavedFrames(3));
        Check(m_Reported.Count == 4 && m_Reported[2] == GameConstants.VehicleIdentifiers[0], "each race's end reports to the vehicle's leaderboard");
        CheckEqual(GameConstants.LeaderboardCategory, m_Reported.Count == 4 ? m_Reported[3] : "", "and to the game's");
        GameServiceBinding.RetrieveScoresForCategory(false, 2, 1, 10, GameConstants.VehicleIdentifiers[0]);
        yield return Frames(2);
        Check(m_Scores != null && m_Scores.Count > 0 && m_Scores[0].value == 1500, "the local leaderboard holds 1500");
        // The leaderboard the extras screen opens holds the scores made.
        m_Scores = null;
        GameServiceBinding.RetrieveScoresForCategory(false, 2, 1, 10, GameConstants.LeaderboardCategory);
        yield return Frames(2);
        Check(m_Scores != null && m_Scores.Count > 0 && m_Scores[0].value == 1500, "the game's leaderboard holds 1500");
        bool blinkBefore = results.newBestLabel.IsHidden;
        yield return Frames(31);
        Check(blinkBefore != results.newBestLabel.IsHidden, "the new-best label blinks");

        // No statistic shown and no score in the store: no rows, limits 1.5
        // and 0, and a score of 0 shown; the results report nothing, the
        // race's end did.
        foreach (STATS_ID id in stats.order)
            stats.Get(id).shown = false;
        KeyValueStore.Instance.Clear();
        int rowsBefore = results.rowContainer.childCount;
        manager.GoTo(GameConstants.ResultsScreenName);
        yield return StartCoroutine(Until(manager, GameConstants.ResultsScreenName));
        CheckEqual(rowsBefore, results.rowContainer.childCount, "no statistic shown: no rows");
        CheckEqual(1.5f, scroller.minY, "limits 1.5");
        CheckEqual(0f, scroller.maxY, "and 0");
        CheckEqual("0", results.scoreValue.Text, "a missing score reads 0");
        yield return Frames(2);
        CheckEqual(4, m_Reported.Count, "the results report nothing themselves");

        // A game ended between a race's two saves: the preferences hold the
        // race and what the store is still to get; the next start reports
        // it, once.
        PlayerPrefs.SetInt(GameConstants.UnreportedScorePref, 1700);
        PlayerPrefs.SetString(GameConstants.UnreportedBoardPref, GameConstants.VehicleIdentifiers[0]);
        GameRecord.CompleteUnfinished();
        yield return StartCoroutine(SavedFrames(3));
        Check(m_Reported.Count == 6 && m_Reported[4] == GameConstants.VehicleIdentifiers[0] && m_Reported[5] == GameConstants.LeaderboardCategory,
              "the next start reports a race the store missed to both leaderboards");
        GameRecord.CompleteUnfinished();
        yield return StartCoroutine(SavedFrames(3));
        CheckEqual(6, m_Reported.Count, "once");

        // Settings.
        manager.GoTo("settings");
        yield return StartCoroutine(Until(manager, "settings"));
        yield return null;
        CheckEqual("VIBRATION ON", settings.vibrationButton.Text.ToUpper(), "no vibration preference: on");
        settings.ToggleVibration();
        CheckEqual(0, PlayerPrefs.GetInt(GameConstants.VibrationKey, 1), "a toggle stores 0");
        CheckEqual("Vibration off", settings.vibrationButton.Text, "and shows off");
        bool muted = SoundManager.Instance.soundsMuted;
        string label = settings.soundButton.Text;
        int pref = PlayerPrefs.GetInt(GameConstants.SoundMutedPref, -1);
        settings.ToggleSound();
        Check(SoundManager.Instance.soundsMuted != muted && SoundManager.Instance.muteChanged, "sound toggled");
        CheckEqual(muted ? 0 : 1, PlayerPrefs.GetInt(GameConstants.SoundMutedPref, -1), "its preference");
        settings.ToggleSound();
        CheckEqual(muted, SoundManager.Instance.soundsMuted, "toggled twice: the flag");
        CheckEqual(pref, PlayerPrefs.GetInt(GameConstants.SoundMutedPref, -1), "the preference");
        CheckEqual(label, settings.soundButton.Text, "and the label are restored");
        settings.ToggleMusic();
        CheckEqual("MUSIC OFF", settings.musicButton.Text, "music muted");
        CheckEqual(1, PlayerPrefs.GetInt(GameConstants.MusicMutedPref, 0), "music preference 1");

        // The reset asks first (the platform is the device); the headless
        // alert answers with its cancel button: nothing changes.
        CheckEqual(8, (int)Application.platform, "the device platform");
        stats.Report(STATS_ID.RUNS_PLAYED, 1);
        settings.AskReset();
        yield return Frames(3);
        Check(PlayerPrefs.HasKey(GameConstants.VibrationKey) && !waitPanel.IsShown(), "cancel leaves the preferences");
        settings.OnAlertButton("something else");
        Check(!waitPanel.IsShown(), "an unknown alert title changes nothing");
        // The confirming answer, as the plug-in would send it. The store's
        // writer is held, as on a disk that answers late: the reset's box
        // waits for the store's answer, however long that takes.
        _pluginTestControl("record");
        _pluginTestControl("hold saves");
        GameObject.Find("SundryManager").SendMessage("alertViewClickedButton", "Reset");
        Check(waitPanel.IsShown() && wait.active, "the confirmation shows the wait panel");
        yield return Frames(40);
        Check(!PlayerPrefs.HasKey(GameConstants.VibrationKey), "the preferences are deleted after 0.5 s");
        CheckEqual(0f, stats.Get(STATS_ID.RUNS_PLAYED).value, "and the statistics in memory with them");
        // The switches show what the next start reads: everything on.
        CheckEqual("MUSIC ON", settings.musicButton.Text, "after the reset the music shows on");
        Check(!SoundManager.Instance.musicMuted && !SoundManager.Instance.soundsMuted, "and sound and music play");
        CheckEqual("Vibration on", settings.vibrationButton.Text, "and the vibration shows on");
        Check(!PlayerPrefs.HasKey(GameConstants.MusicMutedPref), "without storing them again");
        Check(waitPanel.IsShown(), "the wait panel stays up");
        yield return Frames(25);
        Check(waitPanel.IsShown(), "and stays while the store has not answered");
        Check(!_pluginTestControl("calls").Contains("ShowAlertWithTitleMessageAndButton("), "no box says anything of the reset yet");
        // The store hears of the reset once the preferences answered that
        // they hold its note: each save written before the next frame.
        for (int i = 0; i < 10 && waitPanel.IsShown(); i++)
        {
            _pluginTestControl("saves");
            yield return null;
        }
        Check(!waitPanel.IsShown(), "the panel goes once the store has answered");
        TextTable resetTexts = TextTable.Instance;
        ReadBox(_pluginTestControl("calls"));
        CheckEqual("Progress reset", m_BoxTitle, "and the box says the progress is reset");
        CheckEqual("Deleted.", m_BoxMessage, "and deleted");
        CheckEqual(0L, PrefsFile.StoredInt(GameConstants.UnfinishedResetPref), "the reset is stored as finished");

        // A reset ended between its two saves: the preferences are reset,
        // the store not yet; the next start resets the store too.
        GameServiceBinding.ReportScore(900, GameConstants.VehicleIdentifiers[0]);
        PlayerPrefs.SetInt(GameConstants.UnfinishedResetPref, 1);
        GameRecord.CompleteUnfinished();
        m_Scores = null;
        GameServiceBinding.RetrieveScoresForCategory(false, 2, 1, 10, GameConstants.VehicleIdentifiers[0]);
        yield return Frames(2);
        Check(m_Scores != null && m_Scores.Count == 0, "the next start completes an unfinished reset");
        // Its note goes once the store has answered it stored.
        yield return StartCoroutine(SavedFrames(3));
        CheckEqual(0L, PrefsFile.StoredInt(GameConstants.UnfinishedResetPref), "and stores it as finished");
        RecordingTweens.Call close = m_Tweens.Last("color");
        Check(close != null && close.receiver == GameConstants.PopupCloseMethod && close.completeTarget == wait, "the fade-out closes the panel");

        // The store refuses what it cannot store (its file kept as another
        // program's answers so too): a race keeps its note, and a reset
        // keeps its note and is not said to be done. Last: the refusals stay.
        _pluginTestControl("fail reportScoreDidFinish");
        _pluginTestControl("fail resetAchievementsDidFinish");
        GameRecord.EndRace(2100, GameConstants.VehicleIdentifiers[0]);
        // Its note stored, its reports handed and refused: each save
        // written before the next frame.
        for (int i = 0; i < 3; i++)
        {
            _pluginTestControl("saves");
            yield return null;
        }
        CheckEqual(GameConstants.VehicleIdentifiers[0], PlayerPrefs.GetString(GameConstants.UnreportedBoardPref, ""),
                   "a race the store refused keeps its note");
        CheckEqual(2100L, PrefsFile.StoredInt(GameConstants.UnreportedScorePref), "stored with its score");
        // A second race the store does not take either: the first stays
        // noted beside it, and the next start reports both, each to its
        // vehicle's leaderboard and to the game's, then clears the notes.
        GameRecord.EndRace(1800, GameConstants.VehicleIdentifiers[1]);
        // Its note stored, its reports handed and refused: each save
        // written before the next frame.
        for (int i = 0; i < 3; i++)
        {
            _pluginTestControl("saves");
            yield return null;
        }
        CheckEqual(GameConstants.VehicleIdentifiers[0] + "=2100", PlayerPrefs.GetString(GameConstants.UnreportedEarlierPref, ""),
                   "a second race the store refused keeps the first's note beside its own");
        CheckEqual(GameConstants.VehicleIdentifiers[1], PlayerPrefs.GetString(GameConstants.UnreportedBoardPref, ""), "and notes itself");
        _pluginTestControl("reset");
        int reportedBefore = m_Reported.Count;
        GameRecord.CompleteUnfinished();
        yield return StartCoroutine(SavedFrames(3));
        List<string> reportedNow = m_Reported.GetRange(reportedBefore, m_Reported.Count - reportedBefore);
        Check(reportedNow.Count == 4 && reportedNow.Contains(GameConstants.VehicleIdentifiers[0]) && reportedNow.Contains(GameConstants.VehicleIdentifiers[1]) &&
              reportedNow.FindAll(delegate (string c) { return c == GameConstants.LeaderboardCategory; }).Count == 2,
              "the next start reports both races to both leaderboards");
        Check(PlayerPrefs.GetString(GameConstants.UnreportedEarlierPref, "").Length == 0 && PlayerPrefs.GetString(GameConstants.UnreportedBoardPref, "").Length == 0,
              "and clears both notes once the store has them");
        _pluginTestControl("record");
        _pluginTestControl("fail resetAchievementsDidFinish");
        GameRecord.Reset();
        Check(!GameRecord.ResetAnswered() && !GameRecord.ResetStored(), "nothing is said of a reset before the store answers");
        yield return Frames(2);
        Check(!GameRecord.ResetStored(), "a reset the store refused is not said to be done");
        CheckEqual(1L, PrefsFile.StoredInt(GameConstants.UnfinishedResetPref), "and keeps its note, stored");
        _pluginTestControl("reset");
        string board = GameConstants.VehicleIdentifiers[0];

        // The reset's box says what each file came to. A full disk: neither
        // file takes it; it is said so, and the saves made once the disk is
        // freed store it and clear its note.
        // What the store still had to write goes first: on the full disk the
        // store must meet nothing but the reset, which it is not handed
        // while the preferences have not taken it.
        yield return StartCoroutine(SavedFrames(3));
        ExpectLog(LogType.Error, "prefs: No space left on device");
        RefuseLog("game-service.json: No space left on device");
        _pluginTestControl("disk full");
        yield return StartCoroutine(ResetAndRead(120));
        CheckEqual("Progress not reset", m_BoxTitle, "on a full disk the box does not say the progress is reset");
        CheckEqual("Preferences not written.\n\nStore not reset either.", m_BoxMessage, "it says which file did not take it");
        _pluginTestControl("disk freed");
        // The preferences take it at their next save; then the store.
        for (int i = 0; i < 10 && PrefsFile.StoredInt(GameConstants.UnfinishedResetPref) != 0; i++)
        {
            _pluginTestControl("saves");
            yield return null;
        }
        CheckEqual(0L, PrefsFile.StoredInt(GameConstants.UnfinishedResetPref), "the disk freed, the reset is stored and its note cleared");

        // Another program's store: a score and a reset it refused are
        // undone in the store's memory, and said so.
        GameServiceBinding.ReportScore(900, board);
        yield return StartCoroutine(SavedFrames(3));
        string store = StoredPath("Documents", "game-service.json");
        ExpectLog(LogType.Error, "game-service.json: another program changed it");
        System.IO.File.WriteAllText(store, "{\"theirs\": true}\n");
        GameServiceBinding.ReportScore(1900, board);
        yield return StartCoroutine(SavedFrames(3));
        yield return StartCoroutine(Leaderboard(board));
        Check(m_Scores != null && m_Scores.Count == 1 && m_Scores[0].value == 900, "a score the store refused is not listed");
        yield return StartCoroutine(ResetAndRead(120));
        CheckEqual("Progress not reset", m_BoxTitle, "a reset the store refused is not said to be done");
        CheckEqual("Store kept.", m_BoxMessage, "the box says the store kept its file");
        yield return StartCoroutine(Leaderboard(board));
        Check(m_Scores != null && m_Scores.Count == 1 && m_Scores[0].value == 900, "and the leaderboard still lists the scores");
        CheckEqual("{\"theirs\": true}\n", System.IO.File.ReadAllText(store), "the other program's file is kept");

        // Another program's preferences: the reset is not saved over them.
        string prefs = StoredPath("prefs");
        ExpectLog(LogType.Error, "prefs: another program changed it");
        System.IO.File.WriteAllText(prefs, "their own bytes\n");
        yield return StartCoroutine(ResetAndRead(120));
        CheckEqual("Progress not reset", m_BoxTitle, "a reset the preferences did not take is not said to be done");
        CheckEqual("Preferences kept.\n\nStore not reset either.", m_BoxMessage, "the box says which file kept it");
        CheckEqual("their own bytes\n", System.IO.File.ReadAllText(prefs), "the other program's preferences are kept");
    }
}
