using System.Collections;
using VexelEngine;

// The race screen's reactions to the game events, its points, chain and
// achievements, the music changes, the pause and the run's end.
public partial class RaceScreen
{
    static readonly Vector3 kUnitScale = new Vector3(1, 1, 1);

    void OnEnable()
    {
        GameEvents.OrbCollected += OnOrbCollected;
        GameEvents.BumperHit += OnBumperHit;
        GameEvents.JumpUsed += OnJumpUsed;
        GameEvents.Landed += OnLanded;
        GameEvents.Crashed += OnCrashed;
        GameEvents.ObjectSmashed += OnObjectSmashed;
    }

    void OnDisable()
    {
        m_RampsShown = false;
        GameEvents.OrbCollected -= OnOrbCollected;
        GameEvents.BumperHit -= OnBumperHit;
        GameEvents.JumpUsed -= OnJumpUsed;
        GameEvents.Landed -= OnLanded;
        GameEvents.Crashed -= OnCrashed;
        GameEvents.ObjectSmashed -= OnObjectSmashed;
    }

    // A random number in the name lets several of these sounds overlap.
    static string OverlappingName(string prefix)
    {
        return prefix + GameRandom.value.ToString();
    }

    void PlayAtVehicle(string name, AudioClip[] clips)
    {
        GameServices.Sounds.PlayRandomOnceAttached(name, clips, vehicle.transform);
    }

    // The race's own clock: it runs only while the race screen is shown.
    // The screen's delayed actions (the chain icon's pulse, the points
    // pop-up's hider, a music change) wait on it, and run on the manager:
    // leaving the screen for the pause screen stopped its own coroutines and
    // with them those actions for good (an icon left large, the race track
    // never back after a landing); on the race's clock they stand still
    // while the race is paused and go on when it is shown again.
    double m_RaceClock;
    // Each restartable action's current run: a run started before a
    // restart ends at its next step.
    int m_PulseRun;
    int m_PopupRun;

    void RunLater(IEnumerator routine)
    {
        if (manager != null)
            manager.StartCoroutine(routine);
        else
            StartCoroutine(routine);
    }

    void RestartChainPulse()
    {
        m_PulseRun += 1;
        RunLater(PulseChainIcon(m_PulseRun));
    }

    public void OnOrbCollected(OrbEntity orb)
    {
        if (ended)
            return;
        vehicle.ThrusterBurst();
        cameraRig.ZoomPunch();
        PlayAtVehicle(OverlappingName(GameConstants.OrbSoundPrefix), orbClips);

        orbs += 1;
        GameTrace.Note("orb");
        chainIcon.SetColor(orbColour);
        RestartChainPulse();

        chain += 1;
        AddPoints(50 * chain, true);

        AchievementTracker achievements = AchievementTracker.Instance;
        achievements.AddProgress(GameConstants.OrbsAchievement, 1);
        if (chain >= 20 && !chainFlag)
        {
            achievements.AddProgress(GameConstants.Chain20Achievement, 1);
            chainFlag = true;
        }
    }

    IEnumerator PulseChainIcon(int run)
    {
        GameObject icon = chainIcon.gameObject;
        IGameTweens tweens = GameServices.Tweens;
        tweens.Stop(icon);
        yield return null;
        if (run != m_PulseRun || icon == null)
            yield break;
        tweens.ScaleTo(icon, kUnitScale * 1.3f, 0.05f, GameConstants.ChainPopInEase);
        double due = m_RaceClock + 0.16f;
        do
        {
            yield return null;
            if (run != m_PulseRun || icon == null)
                yield break;
        } while (m_RaceClock < due);
        tweens.ScaleTo(icon, kUnitScale, 0.05f, GameConstants.ChainPopOutEase);
    }

    // Bumpers count even after the run has ended.
    public void OnBumperHit(BumperEntity bumper)
    {
        if (vehicle != null)
            PlayAtVehicle(OverlappingName(GameConstants.BumperSoundPrefix), bumperClips);
        AchievementTracker achievements = AchievementTracker.Instance;
        achievements.AddProgress(GameConstants.BumpersAchievement, 1);
        bumpersInWindow += 1;
        bumperWindowTimer = 1.0f;
        if (bumpersInWindow >= 3)
        {
            achievements.AddProgress(GameConstants.BumperComboAchievement, 1);
            bumperCombos += 1;
        }
    }

    public void OnJumpUsed(JumpEntity pad)
    {
        if (ended)
            return;
        jumpRelief = 1.0f;
        StatsManager.Instance.Report(STATS_ID.BEST_JUMP_CHAIN, chain);
        RestartChainPulse();
        vehicle.ThrusterCutForJump();
        cameraRig.ZoomPunch();
        PlayAtVehicle(GameConstants.JumpSound, jumpClips);

        if (airborne)
            AchievementTracker.Instance.AddProgress(GameConstants.MidAirJumpAchievement, 1);

        chainIcon.SetColor(jumpColour);
        airborne = true;
        baseSpeed += 12;
        jumpBonusSpeed = 5;
        jumps += 1;
        GameTrace.Note("jump");

        int points = 100 * jumps + 500 * chain;
        AddPoints(points, true);
        AnnounceChain(chain, points);
        chain = 0;

        ChangeMusic(GameConstants.JumpTrack, 0);
    }

    public void OnLanded()
    {
        if (ended || !airborne)
            return;
        vehicle.ThrusterRelight();
        PlayAtVehicle(GameConstants.LandingSound, landingClips);

        AchievementTracker.Instance.AddProgress(GameConstants.AirTimeAchievement, Mathf.Ceil(airTime));
        airTime = 0;
        airborne = false;

        // The landing track at once, the race track back 13 s later.
        ChangeMusic(GameConstants.LandingTrack, 0);
        ChangeMusic(GameConstants.RaceTrack, 13);

        chain = 0;
        jumpBonusSpeed = 0;
        FlashEffect flash = FlashEffect.Instance;
        if (flash != null)
            flash.Flash();
    }

    public void OnCrashed(VehicleEntity crashed, Vector3 point, Vector3 normal, Vector3 velocity)
    {
        if (!alive)
            return;
        GameTrace.Note("crash");
        AchievementTracker.Instance.AddProgress(GameConstants.CrashesAchievement, 1);
        // The speed the crash came at counts too, and the race shows it
        // last: the frame update takes the speed once a frame, and a long
        // last frame would leave out all that the vehicle gained in it.
        int crashSpeed = ShownSpeed(vehicle.speed * 10);
        topSpeed = Mathf.Max(topSpeed, crashSpeed);
        if (Usable(speedText, "speed text"))
            speedText.Text = crashSpeed.ToString();

        Vector3 viewPoint = vehicle.GetVisualPosition() - velocity * Time.deltaTime;
        if (PlayerPrefs.GetInt(GameConstants.VibrationKey, 1) == 1)
            DeviceUtils.Vibrate();
        cameraRig.CrashView(viewPoint);

        StartCoroutine(SpawnExplosion(0.05f, true, point, normal, 1));
        StartCoroutine(SpawnExplosion(0.2f, false, point + ScatterOffset(), normal, 0.6f));
        StartCoroutine(SpawnExplosion(0.5f, false, point + ScatterOffset(), normal, 0.8f));

        baseSpeed = 0;

        if (orbBurstPrefab != null)
        {
            Transform at = vehicle.transform;
            Transform burst = (Transform)Instantiate(orbBurstPrefab, at.position + Vector3.up * 1.2f - at.forward * 1.5f, orbBurstPrefab.rotation);
            ParticleEmitter emitter = burst.gameObject.particleEmitter;
            if (emitter != null)
            {
                emitter.minEmission = chain;
                emitter.maxEmission = chain;
            }
        }

        StartCoroutine(GameConstants.GameOverRoutine);
        alive = false;
    }

    static Vector3 ScatterOffset()
    {
        Vector3 offset = new Vector3(GameRandom.value, GameRandom.value, GameRandom.value);
        return offset * GameRandom.Range(1, 3);
    }

    IEnumerator SpawnExplosion(float delay, bool withSound, Vector3 position, Vector3 normal, float scale)
    {
        yield return new WaitForSeconds(delay);
        if (withSound)
            GameServices.Sounds.PlayRandomOnceAt(GameConstants.ExplosionSound, explosionClips, position);
        if (explosionPrefab == null)
            yield break;
        Object made = Instantiate(explosionPrefab, position, Quaternion.FromToRotation(Vector3.up, normal));
        Transform t = made is GameObject ? ((GameObject)made).transform : made is Component ? ((Component)made).transform : null;
        if (t != null)
            t.localScale = kUnitScale * scale;
    }

    public void OnObjectSmashed()
    {
        AddPoints(250, true);
    }

    public void AddPoints(float points, bool popup)
    {
        if (!alive)
            return;
        score += points * scoreFactor;
        if (Usable(scoreText, "score text"))
            scoreText.Text = ((int)score).ToString();
        if (popup)
            ShowPointsPopup(Mathf.RoundToInt(points * scoreFactor));
        if (!newBestShown && bestScore > 0 && score > bestScore)
        {
            newBestShown = true;
            AnnounceNewBest();
        }
    }

    public void ShowPointsPopup(float p)
    {
        m_PopupRun += 1;
        Transform popup = pointsPopupText.transform;
        popup.localScale = Vector3.zero;
        IGameTweens tweens = GameServices.Tweens;
        tweens.Stop(popup.gameObject);
        tweens.ScaleTo(popup.gameObject, kUnitScale, 0.1f, GameConstants.PopupEase);
        pointsPopupText.Text = GameConstants.PointsPrefix + Mathf.RoundToInt(p);
        pointsPopupText.Hide(false);
        RunLater(HidePopupLater(m_PopupRun));
    }

    IEnumerator HidePopupLater(int run)
    {
        double due = m_RaceClock + 2;
        do
        {
            yield return null;
            if (run != m_PopupRun || pointsPopupText == null)
                yield break;
        } while (m_RaceClock < due);
        pointsPopupText.Hide(true);
    }

    void AnnounceChain(int n, int points)
    {
        if (announcer != null)
            announcer.QueueChain(n, points);
    }

    void AnnounceNewBest()
    {
        if (announcer != null)
            announcer.QueueNewBest();
    }

    // Every call runs its own routine: a later change never cancels an
    // earlier one still waiting, so changes land in the order their delays
    // expire.
    public void ChangeMusic(string track, float delay)
    {
        RunLater(ChangeMusicRoutine(track, delay, ended));
    }

    IEnumerator ChangeMusicRoutine(string track, float delay, bool askedAfterEnd)
    {
        double due = m_RaceClock + delay;
        do
        {
            yield return null;
            if (this == null)
                yield break;
        } while (m_RaceClock < due);
        // A change asked for during the run (the race track back after a
        // landing) does not play over its end.
        if (track == currentTrack || ended && !askedAfterEnd)
            yield break;
        IGameSounds sounds = GameServices.Sounds;
        // The tracks run in step: the next one continues where this one is.
        float time = 0;
        AudioSource playing = sounds.GetAudioSource(GameConstants.MusicChannel);
        if (playing != null)
            time = playing.time;
        sounds.FadeOutAndStop(GameConstants.MusicChannel);
        yield return null;
        if (this == null || musicList == null)
            yield break;
        foreach (MusicTrack record in musicList)
        {
            if (record.name != track)
                continue;
            sounds.PlayMusic(GameConstants.MusicChannel, record.clip, true);
            musicSource = sounds.GetAudioSource(GameConstants.MusicChannel);
            if (musicSource != null)
                musicSource.time = time;
            currentTrack = track;
            break;
        }
    }

    // The pause button's method, and what happens when the application
    // comes back to the front.
    public void Pause()
    {
        if (ended)
            return;
        StartCoroutine(GameConstants.PauseRoutine);
    }

    IEnumerator PauseRoutine()
    {
        trackToRestore = currentTrack;
        ChangeMusic(GameConstants.CalmTrack, 0);
        yield return new WaitForSeconds(0.2f);
        manager.GoTo(GameConstants.PauseScreenName);
    }

    void OnApplicationPause(bool paused)
    {
        if (!paused)
            Pause();
    }

    IEnumerator GameOverRoutine()
    {
        if (ended)
        {
            yield return null;
            yield break;
        }
        StatsManager stats = StatsManager.Instance;
        stats.Report(STATS_ID.LONGEST_RUN, runTime);
        stats.Report(STATS_ID.TOTAL_PLAY_TIME, runTime);
        stats.Report(STATS_ID.TOP_SPEED, topSpeed);
        stats.Report(STATS_ID.TOTAL_ORBS, orbs);
        stats.Report(STATS_ID.TOTAL_JUMPS, jumps);
        stats.Report(STATS_ID.RUNS_PLAYED, 1);
        stats.Report(STATS_ID.MOST_JUMPS_IN_RUN, jumps);
        stats.Report(STATS_ID.MOST_ORBS_IN_RUN, orbs);
        stats.Report(STATS_ID.BEST_FINAL_CHAIN, chain);

        // The run's score is the whole number the race showed: the results,
        // the statistics and the leaderboard all get this one number.
        int finalScore = (int)score;
        VehicleOption chosen = PlaySetup.Instance.selectedVehicle;
        int index;
        if (chosen != null && chosen.identifier != null && StartVehicles.TryGetValue(chosen.identifier, out index))
            stats.Report(kBestScores[index], finalScore);

        ended = true;
        ChangeMusic(GameConstants.CalmTrack, 0);
        // The whole outcome is stored now, not as the results show it: a
        // game closed or ended by a signal in the second between kept the
        // statistics and lost the vehicle's best and the leaderboards.
        GameRecord.EndRace(finalScore, ResultsScreen.VehicleKey());

        // The results a second later are the manager's to show: this
        // screen's own wait stopped when a pause asked for just before the
        // crash took the screen away, and the run never reached its
        // results. Leaving this screen for them restores the time scale.
        manager.EndWith(GameConstants.ResultsScreenName, 1.0f);
        yield break;
    }
}
