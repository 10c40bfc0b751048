using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// A screen that leaves one frame after it is asked to.
public class TestScreen : GameScreen
{
    public override IEnumerator ExitRoutine()
    {
        yield return null;
        ExitDone();
    }
}

// Sounds written down, with a music channel that has a real audio source, so
// the race can carry a track's playing time over to the next one. The source
// plays on, so a time read a frame later is a frame further on.
public class ChannelSounds : IGameSounds
{
    public readonly List<string> calls = new List<string>();
    public readonly Dictionary<string, AudioSource> channels = new Dictionary<string, AudioSource>();

    public bool soundsMuted { get { return false; } }
    public void PlayOnce(string name, AudioClip clip) { calls.Add("once " + name); }
    public void PlayRandomOnce(string name, AudioClip[] clips) { calls.Add("random " + name); }
    public void PlayRandomOnceAt(string name, AudioClip[] clips, Vector3 position) { calls.Add("at " + name + " " + position); }
    public void PlayRandomOnceAttached(string name, AudioClip[] clips, Transform parent) { calls.Add("attached " + name + " " + parent.name); }
    public void PlayOnceAttached(string name, AudioClip clip, Transform parent) { calls.Add("attached " + name + " " + parent.name); }
    public void PlayLoopAttached(string name, AudioClip clip, Transform parent) { calls.Add("loop " + name); }
    public bool HasSound(string name) { return channels.ContainsKey(name); }

    public void PlayMusic(string name, AudioClip clip, bool loop)
    {
        calls.Add("music " + name + " " + (loop ? "looping" : "once"));
        GameObject holder = new GameObject("Channel " + name);
        AudioSource source = (AudioSource)holder.AddComponent(typeof(AudioSource));
        source.clip = clip;
        channels[name] = source;
    }

    public AudioSource GetAudioSource(string name)
    {
        AudioSource source;
        return channels.TryGetValue(name, out source) ? source : null;
    }

    public void FadeOutAndStop(string name)
    {
        calls.Add("fade " + name);
        AudioSource source;
        if (channels.TryGetValue(name, out source))
        {
            Object.Destroy(source.gameObject);
            channels.Remove(name);
        }
    }

    public int Count(string prefix)
    {
        int n = 0;
        foreach (string call in calls)
            if (call.StartsWith(prefix))
                n++;
        return n;
    }
}

// The race screen's events, points, music, pause and run end with a real
// vehicle: the second vehicle (score factor 2) with a stored best of 3000,
// the real announcer and, after the crash, the real results screen.
public class RaceScoringChecks : SceneCheck
{
    [System.Runtime.InteropServices.DllImport("__Internal")] static extern string _pluginTestControl(string command);

    public GameObject raceLevel;
    public TextAsset font;
    public Material fontMaterial;
    // When above 0, the pause button is pressed this many frames before the
    // crash: its wait comes due after the crash, which must still end in
    // the results (scene GameRacePauseCrash).
    public int pauseFramesBeforeCrash;
    List<string> m_Reported = new List<string>();

    ChannelSounds m_Sounds = new ChannelSounds();
    RecordingTweens m_Tweens = new RecordingTweens();
    RaceScreen m_Race;
    GameScreenManager m_Manager;
    ChainAnnouncer m_Announcer;

    static readonly string[] kAchievements = {
        GameConstants.OrbsAchievement, GameConstants.Chain20Achievement, GameConstants.BumpersAchievement,
        GameConstants.BumperComboAchievement, GameConstants.MidAirJumpAchievement, GameConstants.AirTimeAchievement,
        GameConstants.CrashesAchievement };

    void Awake()
    {
        GameServices.Sounds = m_Sounds;
        GameServices.Tweens = m_Tweens;
        PlayerPrefs.SetFloat(StatsManager.TotalKey(STATS_ID.BEST_SCORE_VEHICLE_2), 3000);
        VehicleOption option = new VehicleOption();
        option.identifier = GameConstants.VehicleIdentifiers[1];
        PlaySetup.Instance.selectedVehicle = option;
        foreach (string id in kAchievements)
            AchievementTracker.Instance.Register(id, 1000);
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

    // The real results screen in the race level's third place.
    ResultsScreen MakeResults(GameScreenManager manager)
    {
        GameObject go = new GameObject(GameConstants.ResultsScreenName);
        go.transform.parent = manager.transform;
        ResultsScreen results = (ResultsScreen)go.AddComponent(typeof(ResultsScreen));
        results.screenName = GameConstants.ResultsScreenName;
        Transform rt = go.transform;
        results.background = GameObject.CreatePrimitive(PrimitiveType.Plane);
        results.background.transform.parent = rt;
        results.background.transform.position = new Vector3(0, 0, 50);
        results.scoreLine = new GameObject("Score line").transform;
        results.scoreLine.transform.parent = rt;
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
        results.newBestClips = new AudioClip[0];
        go.AddComponent(typeof(DragScroller));
        manager.screens[2] = results;
        return results;
    }

    static float Progress(string id)
    {
        return AchievementTracker.Instance.Find(id).progress;
    }

    // Points of one event, measured in the frame it happens.
    float Delta(System.Action raise)
    {
        float before = m_Race.score;
        raise();
        return m_Race.score - before;
    }

    // The highest speed the race has shown until its end.
    int m_TopShown = -1;

    void LateUpdate()
    {
        if (m_Race == null || m_Race.ended || m_Race.speedText == null || string.IsNullOrEmpty(m_Race.speedText.Text))
            return;
        int shown;
        if (int.TryParse(m_Race.speedText.Text, out shown))
            m_TopShown = Mathf.Max(m_TopShown, shown);
    }

    IEnumerator WaitForTrack(string track, int frames)
    {
        for (int i = 0; i < frames && m_Race.currentTrack != track; i++)
            yield return null;
    }

    protected override IEnumerator Run()
    {
        new GameObject("GameServiceManager").AddComponent(typeof(GameServiceManager));
        GameServiceManager.reportScoreDidFinishEvent += delegate (string category) { m_Reported.Add(category); };
        GameServiceBinding.AuthenticateLocalPlayer();
        PlayerPrefs.SetInt(GameConstants.VehicleIdentifiers[1], 1);
        m_Manager = (GameScreenManager)raceLevel.GetComponent(typeof(GameScreenManager));
        ResultsScreen results = MakeResults(m_Manager);
        raceLevel.SetActiveRecursively(true);
        m_Race = (RaceScreen)m_Manager.Find("race");
        m_Announcer = m_Race.announcer;
        GameObject vehicleObject = GameObject.Find("Vehicle");
        yield return null;
        m_Race.AttachVehicle(vehicleObject.transform);
        VehicleEntity vehicle = m_Race.vehicle;
        CheckEqual(2f, m_Race.scoreFactor, "the second vehicle scores double");
        CheckEqual(3000f, m_Race.bestScore, "its best score");

        // The race paused during the countdown, by its button and by the
        // window's focus coming back, then resumed: the controls stay off
        // until the go (a countdown slowed for the round trips).
        m_Race.interval = 5;
        string[] ways = { "the pause button", "the focus back" };
        foreach (string way in ways)
        {
            if (way == ways[0])
                m_Race.Pause();
            else
                m_Race.SendMessage("OnApplicationPause", false);
            for (int i = 0; i < 40 && m_Manager.GetCurrent().screenName != "pause"; i++)
                yield return null;
            CheckEqual("pause", m_Manager.GetCurrent().screenName, way + ": paused in the countdown");
            m_Manager.GoTo("race");
            for (int i = 0; i < 40 && (m_Manager.GetCurrent().screenName != "race" || m_Manager.IsBusy()); i++)
                yield return null;
            yield return null;
            Check(m_Race.count == 3 && !vehicle.frozen, way + ": resumed, still counting");
            Check(!vehicle.inputEnabled, way + ": no steering before the go");
        }
        m_Race.interval = 0.1f;
        for (int i = 0; i < 60 && m_Race.count > 0; i++)
            yield return null;
        CheckEqual(0, m_Race.count, "the countdown is over");
        Check(vehicle.inputEnabled, "the go gives the controls");
        yield return StartCoroutine(WaitForTrack(GameConstants.RaceTrack, 5));
        CheckEqual(GameConstants.RaceTrack, m_Race.currentTrack, "the race track plays");

        // Speed points come by the second of game time: total speed / 1000
        // x 30 a second, times the vehicle's factor, whether the frames come
        // 60 a second or 20 (the time scale makes each frame three times as
        // long).
        float expected = (m_Race.baseSpeed + m_Race.jumpBonusSpeed + m_Race.chain * 5) / 1000f * 30 * m_Race.scoreFactor;
        foreach (float scale in new float[] { 1, 3 })
        {
            Time.timeScale = scale;
            yield return null;
            float scoreBefore = m_Race.score, timeBefore = Time.time;
            yield return Frames(12);
            CheckEqual(expected, (m_Race.score - scoreBefore) / (Time.time - timeBefore), 0.001f * expected,
                       "speed points a second at time scale " + scale);
        }
        Time.timeScale = 1;

        // Parts a damaged level lost (their references read as null): the
        // race goes on without them, said once each, no exception a frame.
        ExpectLog(LogType.Error, "no speed text");
        ExpectLog(LogType.Error, "no camera rig");
        RefuseLog("NullReferenceException");
        SpriteText speedText = m_Race.speedText;
        CameraRig rig = m_Race.cameraRig;
        m_Race.speedText = null;
        m_Race.cameraRig = null;
        yield return Frames(3);
        m_Race.speedText = speedText;
        m_Race.cameraRig = rig;

        // A landing with no jump before it changes nothing.
        m_Race.chain = 4;
        int sounds = m_Sounds.calls.Count;
        GameEvents.RaiseLanded();
        CheckEqual(4, m_Race.chain, "a landing without a jump keeps the chain");
        CheckEqual(sounds, m_Sounds.calls.Count, "and plays nothing");

        // Orbs.
        // The best is out of reach until the jump's banner is up.
        m_Race.bestScore = 1e9f;
        m_Race.chain = 19;
        CheckEqual(2000f, Delta(delegate { GameEvents.RaiseOrbCollected(null); }), "an orb at chain 19: 50 x 20, times 2");
        CheckEqual("+2000", m_Race.pointsPopupText.Text, "the popup shows the points");
        CheckEqual(((int)m_Race.score).ToString(), m_Race.scoreText.Text, "the score text shows the truncated score");
        CheckEqual(20, m_Race.chain, "chain 20");
        CheckEqual(1, m_Race.orbs, "one orb");
        CheckEqual(1f, Progress(GameConstants.Chain20Achievement), "chain 20 reached");
        CheckEqual(1f, Progress(GameConstants.OrbsAchievement), "one orb for the achievement");
        Check(m_Sounds.calls[m_Sounds.calls.Count - 1].StartsWith("attached " + GameConstants.OrbSoundPrefix + "0"), "the orb sound, numbered, at the vehicle: " + m_Sounds.calls[m_Sounds.calls.Count - 1]);
        Check(m_Race.chainIcon.color.Equals(m_Race.orbColour), "the chain icon takes the orb colour");
        GameEvents.RaiseOrbCollected(null);
        CheckEqual(1f, Progress(GameConstants.Chain20Achievement), "chain 20 counts once a run");
        CheckEqual(2f, Progress(GameConstants.OrbsAchievement), "every orb counts");
        CheckEqual(2, m_Sounds.Count("attached " + GameConstants.OrbSoundPrefix), "each orb plays its sound");
        Check(!m_Announcer.busy, "no announcement for orbs");

        // The icon pulse: one frame later it grows, 0.16 s after that it shrinks back.
        yield return null;
        RecordingTweens.Call grow = m_Tweens.Last("scale");
        Check(grow != null && grow.target == m_Race.chainIcon.gameObject && grow.vector == new Vector3(1.3f, 1.3f, 1.3f), "the chain icon grows to 1.3");
        yield return Frames(12);
        RecordingTweens.Call shrink = m_Tweens.Last("scale");
        Check(shrink != null && shrink.target == m_Race.chainIcon.gameObject && shrink.vector == new Vector3(1, 1, 1), "and shrinks back");

        // Jumps.
        CheckEqual(21200f, Delta(delegate { GameEvents.RaiseJumpUsed(null); }), "a jump at chain 21: 100 x 1 + 500 x 21, times 2");
        Check(m_Announcer.busy, "the jump's banner");
        CheckEqual("10600", m_Announcer.pointsText.Text, "with the jump's points");
        Check(m_Announcer.chainText.Text.StartsWith("21" + GameConstants.ChainSeparator), "and its chain: " + m_Announcer.chainText.Text);
        CheckEqual(0, m_Race.chain, "the jump ends the chain");
        CheckEqual(21f, StatsManager.Instance.Get(STATS_ID.BEST_JUMP_CHAIN).runValue, "the jump chain is reported");
        Check(m_Race.airborne, "airborne");
        CheckEqual(32f, m_Race.baseSpeed, "the base speed rises by 12");
        CheckEqual(5f, m_Race.jumpBonusSpeed, "the jump bonus");
        CheckEqual(1f, m_Race.jumpRelief, "the track thins out");
        CheckEqual(0f, Progress(GameConstants.MidAirJumpAchievement), "a jump from the ground is not mid-air");
        m_Race.chain = 3;
        CheckEqual(3400f, Delta(delegate { GameEvents.RaiseJumpUsed(null); }), "a second quick jump: 100 x 2 + 500 x 3, times 2");
        CheckEqual(1f, Progress(GameConstants.MidAirJumpAchievement), "and it is mid-air");
        CheckEqual(2, m_Race.jumps, "two jumps");
        CheckEqual(2, m_Sounds.Count("attached " + GameConstants.JumpSound + " Vehicle"), "the jump sound under its one name");
        Check(m_Announcer.queue.Count == 1 && m_Announcer.queue[0].chain == 3 && m_Announcer.queue[0].points == 1700, "the second chain waits for the first");

        // Past the best, the new best is announced once a run.
        m_Race.bestScore = 3000;
        GameEvents.RaiseObjectSmashed();
        Check(m_Announcer.queue.Count == 2 && m_Announcer.queue[1].isNewBest, "past 3000 the new best is announced");
        GameEvents.RaiseObjectSmashed();
        CheckEqual(2, m_Announcer.queue.Count, "once a run");
        yield return StartCoroutine(WaitForTrack(GameConstants.JumpTrack, 5));
        CheckEqual(GameConstants.JumpTrack, m_Race.currentTrack, "the jump track");

        // The landing.
        m_Race.airTime = 1.3f;
        m_Race.chain = 2;
        GameEvents.RaiseLanded();
        CheckEqual(2f, Progress(GameConstants.AirTimeAchievement), "air time rounded up to seconds");
        Check(!m_Race.airborne && m_Race.chain == 0 && m_Race.jumpBonusSpeed == 0 && m_Race.airTime == 0, "landed: chain, bonus and air time cleared");
        Check(FlashEffect.Instance.active, "the flash");
        yield return StartCoroutine(WaitForTrack(GameConstants.LandingTrack, 5));
        CheckEqual(GameConstants.LandingTrack, m_Race.currentTrack, "the landing track at once");

        // Music: tracks switch in step; a change to the current track only
        // waits; delayed changes land in the order their delays expire.
        m_Race.musicSource.time = 0.25f;
        m_Race.ChangeMusic(GameConstants.CalmTrack, 0);
        yield return StartCoroutine(WaitForTrack(GameConstants.CalmTrack, 5));
        CheckEqual(0.25f, m_Race.musicSource.time, 0.02f, "the next track goes on where the last one was");
        int fades = m_Sounds.Count("fade ");
        m_Race.ChangeMusic(GameConstants.CalmTrack, 0);
        yield return Frames(3);
        CheckEqual(fades, m_Sounds.Count("fade "), "a change to the current track stops nothing");
        m_Race.ChangeMusic(GameConstants.RaceTrack, 0.3f);
        m_Race.ChangeMusic(GameConstants.JumpTrack, 0.1f);
        yield return Frames(12);
        CheckEqual(GameConstants.JumpTrack, m_Race.currentTrack, "the shorter delay first");
        yield return Frames(12);
        CheckEqual(GameConstants.RaceTrack, m_Race.currentTrack, "then the longer one");
        m_Race.ChangeMusic("No such track", 0);
        yield return Frames(3);
        CheckEqual(GameConstants.RaceTrack, m_Race.currentTrack, "an unknown track keeps the name");
        Check(m_Race.musicSource == null, "and leaves the music stopped");
        m_Race.ChangeMusic(GameConstants.CalmTrack, 0);
        m_Race.ChangeMusic(GameConstants.RaceTrack, 0.1f);
        yield return StartCoroutine(WaitForTrack(GameConstants.RaceTrack, 12));

        // Bumpers: three within a second make a combo, and every hit after.
        for (int i = 0; i < 4; i++)
            GameEvents.RaiseBumperHit(null);
        CheckEqual(2, m_Race.bumperCombos, "the third and fourth hits in the window are combos");
        CheckEqual(4f, Progress(GameConstants.BumpersAchievement), "every hit counts");
        CheckEqual(2f, Progress(GameConstants.BumperComboAchievement), "and each combo");
        yield return Frames(62);
        CheckEqual(0, m_Race.bumpersInWindow, "the window runs out after a second");
        GameEvents.RaiseBumperHit(null);
        GameEvents.RaiseBumperHit(null);
        CheckEqual(2, m_Race.bumperCombos, "two hits in a new window are no combo");

        // Pause and back.
        m_Race.musicSource.time = 0.1f;
        float setAt = Time.time;
        m_Race.Pause();
        yield return Frames(5);
        CheckEqual("race", m_Manager.GetCurrent().screenName, "the pause waits 0.2 s");
        for (int i = 0; i < 20 && m_Manager.GetCurrent().screenName != "pause"; i++)
            yield return null;
        CheckEqual("pause", m_Manager.GetCurrent().screenName, "then the pause screen");
        Check(vehicle.frozen, "the vehicle is frozen");
        CheckEqual(GameConstants.CalmTrack, m_Race.currentTrack, "the calm track plays while paused");
        CheckEqual(0.1f + Time.time - setAt, m_Race.musicSource.time, 0.02f, "from the race track's place");
        CheckEqual(GameConstants.RaceTrack, m_Race.trackToRestore, "the race track is to come back");
        yield return Frames(3);
        m_Race.musicSource.time = 0.3f;
        setAt = Time.time;
        m_Manager.GoTo("race");
        yield return StartCoroutine(WaitForTrack(GameConstants.RaceTrack, 10));
        Check(!vehicle.frozen && vehicle.inputEnabled, "resumed: the vehicle moves and steers again");
        CheckEqual(GameConstants.RaceTrack, m_Race.currentTrack, "the race track is back");
        CheckEqual(0.3f + Time.time - setAt, m_Race.musicSource.time, 0.02f, "at its place");

        // The application coming back to the front pauses the race; going
        // to the background does not.
        m_Race.SendMessage("OnApplicationPause", true);
        yield return Frames(13);
        CheckEqual("race", m_Manager.GetCurrent().screenName, "going to the background changes nothing");
        m_Race.SendMessage("OnApplicationPause", false);
        for (int i = 0; i < 20 && m_Manager.GetCurrent().screenName != "pause"; i++)
            yield return null;
        CheckEqual("pause", m_Manager.GetCurrent().screenName, "coming back pauses");
        m_Manager.GoTo("race");
        yield return StartCoroutine(WaitForTrack(GameConstants.RaceTrack, 10));

        // The crash.
        yield return Frames(2);
        if (pauseFramesBeforeCrash > 0)
        {
            m_Race.Pause();
            yield return Frames(pauseFramesBeforeCrash);
            CheckEqual("race", m_Manager.GetCurrent().screenName, "the pause still waits as the vehicle crashes");
        }
        // A score with a fraction: the run is the whole number the race shows.
        m_Race.score = Mathf.Floor(m_Race.score) + 3000.6f;
        float scoreAtCrash = m_Race.score;
        int booms = Booms();
        m_Race.chain = 7;
        Vector3 point = vehicle.transform.position + new Vector3(0, 0, 2);
        GameEvents.RaiseCrashed(vehicle, point, new Vector3(0, 0, -1), new Vector3(0, 0, 20));
        float crashTime = Time.time;
        // The race's outcome is stored whole as it ends, a second before
        // the results show it: the game may end in between.
        string vehicleKey = GameConstants.VehicleIdentifiers[1];
        CheckEqual((long)(int)scoreAtCrash, PrefsFile.StoredInt(vehicleKey), "the vehicle's best is in the preferences file at the crash");
        // The speed it crashed at is the race's last shown speed.
        CheckEqual(RaceScreen.ShownSpeed(vehicle.speed * 10).ToString(), m_Race.speedText.Text, "the crash's speed is shown last");
        m_TopShown = Mathf.Max(m_TopShown, int.Parse(m_Race.speedText.Text));
        Check(!m_Race.alive && m_Race.ended, "the crash ends the run");
        CheckEqual(0f, m_Race.baseSpeed, "the base speed drops to 0");
        CheckEqual(1f, Progress(GameConstants.CrashesAchievement), "one crash");
        StatsManager stats = StatsManager.Instance;
        CheckEqual(m_Race.runTime, stats.Get(STATS_ID.LONGEST_RUN).runValue, "the run time is reported");
        CheckEqual(1f, stats.Get(STATS_ID.RUNS_PLAYED).value, "one run played");
        CheckEqual(2f, stats.Get(STATS_ID.MOST_JUMPS_IN_RUN).runValue, "two jumps");
        CheckEqual(2f, stats.Get(STATS_ID.MOST_ORBS_IN_RUN).runValue, "two orbs");
        CheckEqual(7f, stats.Get(STATS_ID.BEST_FINAL_CHAIN).runValue, "the final chain");
        CheckEqual((float)m_Race.topSpeed, stats.Get(STATS_ID.TOP_SPEED).runValue, "the top speed");
        Check(m_TopShown > 100, "the race showed its speed (" + m_TopShown + ")");
        CheckEqual(m_TopShown, m_Race.topSpeed, "the top speed is the highest speed the race showed");
        float[] speeds = { 0, 699.4f, 699.6f, 749.9f, 1000 };
        int[] shownSpeeds = { 0, 699, 700, 750, 1000 };
        for (int i = 0; i < speeds.Length; i++)
            CheckEqual(shownSpeeds[i], RaceScreen.ShownSpeed(speeds[i]), "display speed " + speeds[i] + " is shown as");
        CheckEqual((float)(int)scoreAtCrash, stats.Get(STATS_ID.BEST_SCORE_VEHICLE_2).value, "the score beats the vehicle's best");
        CheckEqual((int)scoreAtCrash, KeyValueStore.Instance.GetInt(GameConstants.ScoreKey), "the score is stored as an int");
        CheckEqual(KeyValueStore.Instance.GetInt(GameConstants.ScoreKey).ToString(), stats.Get(STATS_ID.BEST_SCORE_VEHICLE_2).GetValueText(),
                   "the statistics show the number the results show");
        GameObject burst = GameObject.Find("OrbBurst(Clone)");
        Check(burst != null, "the orb burst");
        if (burst != null)
            CheckEqual(0f, Vector3.Distance(vehicle.transform.position + new Vector3(0, 1.2f, 0) - vehicle.transform.forward * 1.5f, burst.transform.position), 1e-4f, "the orb burst above and behind the vehicle");

        // The store hears of the race once the preferences answered that
        // they hold its note, and answers a report once its writer has
        // written it: each save written before the next frame.
        for (int i = 0; i < 5 && m_Reported.Count < 2; i++)
        {
            _pluginTestControl("saves");
            yield return null;
        }
        Check(m_Reported.Count == 2 && m_Reported[0] == vehicleKey && m_Reported[1] == GameConstants.LeaderboardCategory,
              "both leaderboards have it before the results (" + string.Join(",", m_Reported.ToArray()) + ")");

        // What no longer counts.
        GameEvents.RaiseCrashed(vehicle, point, new Vector3(0, 0, -1), new Vector3(0, 0, 20));
        CheckEqual(1f, Progress(GameConstants.CrashesAchievement), "a second crash does nothing");
        GameEvents.RaiseOrbCollected(null);
        GameEvents.RaiseJumpUsed(null);
        GameEvents.RaiseObjectSmashed();
        CheckEqual(scoreAtCrash, m_Race.score, "no points after the crash");
        CheckEqual(2, m_Race.orbs, "no orbs");
        CheckEqual(2, m_Race.jumps, "no jumps");
        GameEvents.RaiseBumperHit(null);
        CheckEqual(7f, Progress(GameConstants.BumpersAchievement), "a bumper still counts");
        m_Race.Pause();

        yield return Frames(4);
        CheckEqual(booms + 1, Booms(), "the first explosion after 0.05 s");
        CheckEqual(1, m_Sounds.Count("at " + GameConstants.ExplosionSound), "with its sound");
        yield return Frames(10);
        CheckEqual(booms + 2, Booms(), "the second after 0.2 s");
        yield return Frames(20);
        CheckEqual(booms + 3, Booms(), "the third after 0.5 s");
        CheckEqual(1, m_Sounds.Count("at " + GameConstants.ExplosionSound), "the later two in silence");
        CheckEqual("race", m_Manager.GetCurrent().screenName, "pausing after the crash does nothing");

        bool pausedOverWreck = false;
        for (int i = 0; i < 40 && m_Manager.GetCurrent() != results; i++)
        {
            yield return null;
            pausedOverWreck |= m_Manager.GetCurrent().screenName == "pause";
        }
        Check(!pausedOverWreck, "no pause screen over the wreck");
        CheckEqual(1.0f, Time.time - crashTime, 0.034f, "the results screen 1 s after the crash");
        CheckEqual(GameConstants.CalmTrack, m_Race.currentTrack, "the calm track after the crash");
        for (int i = 0; i < 5 && results.rowContainer.childCount < 6; i++)
            yield return null;
        CheckEqual(6, results.rowContainer.childCount, "six rows");
        bool placed = results.rowContainer.childCount == 6;
        for (int i = 0; placed && i < 6; i++)
            placed = Mathf.Abs(results.rowContainer.GetChild(i).localPosition.y - (0.2f - 0.7f * i)) < 1e-5f;
        Check(placed, "the rows at y = 0.2, -0.5 ... -3.3");
        CheckEqual(((int)scoreAtCrash).ToString(), results.scoreValue.Text, "the results show the run's score");
        CheckEqual((int)scoreAtCrash, PlayerPrefs.GetInt(GameConstants.VehicleIdentifiers[1], 0), "a greater score is the vehicle's new best");
        _pluginTestControl("saves");
        for (int i = 0; i < 20 && m_Reported.Count < 2; i++)
            yield return null;
        Check(m_Reported.Count == 2 && m_Reported[0] == GameConstants.VehicleIdentifiers[1] && m_Reported[1] == GameConstants.LeaderboardCategory,
              "reported to the vehicle's leaderboard and the game's (" + string.Join(",", m_Reported.ToArray()) + ")");
    }

    static int Booms()
    {
        int n = 0;
        foreach (Object o in FindObjectsOfType(typeof(Transform)))
            if (((Transform)o).name == "Boom(Clone)")
                n++;
        return n;
    }
}
