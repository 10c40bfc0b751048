using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// A race music track by name.
[Serializable]
public class MusicTrack
{
    public string name;
    public AudioClip clip;
}

// The screen shown while a race runs: the start countdown, the vehicle's
// target speed, the score, the music and its pulse, the difficulty ramps of
// the chunk grid builder, speed and run-time achievements, the heads-up
// texts and the camera's field of view.
public partial class RaceScreen : GameScreen, ITrackDifficulty
{
    // Heads-up display.
    public SpriteText scoreText;
    public SpriteText titleText1;
    public SpriteText speedText;
    public SpriteText titleText2;
    public SpriteText pointsPopupText;
    public SpriteText chainText;
    public StateButton pauseButton;
    public SpriteRoot chainIcon;
    public ChainAnnouncer announcer;
    public VexelEngine.Object explosionPrefab;
    public Transform orbBurstPrefab;
    public Component countdownObject;
    public Component[] countdownLights;
    public Material beatMaterial;
    public AudioClip[] orbClips;
    public AudioClip[] bumperClips;
    public AudioClip[] jumpClips;
    public AudioClip[] landingClips;
    public AudioClip[] explosionClips;
    public AudioClip tickClip;
    public AudioClip startClip;
    public AudioClip beepClip;
    public MusicTrack[] musicList;

    // Links.
    public VehicleEntity vehicle;
    public CameraRig cameraRig;
    public ChunkGridBuilder gridBuilder;
    public AudioSource musicSource;

    // Music.
    public string currentTrack = GameConstants.InitialTrack;
    public string trackToRestore = "";
    public float tempo = 145;

    // Countdown.
    public float countdownTimer;
    public float firstDelay = 0.2f;
    public float interval = 0.9f;
    public int count = 3;
    public int lightsOff;
    public bool beepMuted;
    public bool firstEnter = true;
    public bool firstFrame = true;

    // The run.
    public float baseSpeed = 70;
    public float jumpBonusSpeed;
    public float score;
    public int chain;
    public bool airborne;
    public float airTime;
    public float runTimer;
    public float runTime;
    public int jumps;
    public int orbs;
    public int topSpeed;
    public float bumperWindowTimer;
    public int bumpersInWindow;
    public int bumperCombos;
    public float scoreFactor = 1;
    public float bestScore;
    public bool newBestShown;
    public bool alive = true;
    public bool ended;
    public float savedTimeScale;

    // Difficulty ramps.
    public float rampA;
    public float rampB = 0.2f;
    public float jumpRelief;

    // Achievements.
    public bool speedFlag1;
    public bool speedFlag2;
    public bool speedFlag3;
    public bool runTimeFlag;
    public bool chainFlag;
    public float runTimeTarget;

    public Color jumpColour = new Color(1, 1, 1, 1);
    public Color orbColour = new Color(1, 1, 1, 1);

    static Dictionary<string, int> s_StartVehicles;

    static Dictionary<string, int> StartVehicles
    {
        get
        {
            if (s_StartVehicles == null)
            {
                s_StartVehicles = new Dictionary<string, int>();
                for (int i = 0; i < GameConstants.VehicleIdentifiers.Length; i++)
                    s_StartVehicles.Add(GameConstants.VehicleIdentifiers[i], i);
            }
            return s_StartVehicles;
        }
    }

    static readonly STATS_ID[] kBestScores = { STATS_ID.BEST_SCORE_VEHICLE_1, STATS_ID.BEST_SCORE_VEHICLE_2, STATS_ID.BEST_SCORE_VEHICLE_3 };

    // Speed points come by the second of game time, not by the frame (at
    // one frame's worth per frame the leaderboard compared frame rates):
    // a second brings the points that thirty frames brought, so a window's
    // race at thirty frames a second scores as it always did.
    public const float SpeedPointFrames = 30;

    public override void OnScreenStart()
    {
        WireButton(pauseButton, GameConstants.PauseMethod);
        TextTable texts = TextTable.Instance;
        titleText1.Text = texts.Get(GameConstants.RaceTitleKey1).ToUpper();
        titleText2.Text = texts.Get(GameConstants.RaceTitleKey2).ToUpper();
        chainIcon.SetColor(jumpColour);

        KeyValueStore store = KeyValueStore.Instance;
        if (!store.Contains(GameConstants.TimeScaleKey))
            store.Set(GameConstants.TimeScaleKey, Time.timeScale);
        savedTimeScale = store.GetFloat(GameConstants.TimeScaleKey);
        Time.timeScale = savedTimeScale;

        AchievementProgress runTimeAchievement = AchievementTracker.Instance.Find(GameConstants.RunTimeAchievement);
        if (runTimeAchievement != null)
            runTimeTarget = runTimeAchievement.target;

        StatsManager.Instance.ResetRunValues();
        score = 0;
        scoreText.Text = GameConstants.EmptyScoreText;

        VehicleOption chosen = PlaySetup.Instance.selectedVehicle;
        int index;
        if (chosen != null && !string.IsNullOrEmpty(chosen.identifier) && StartVehicles.TryGetValue(chosen.identifier, out index))
        {
            scoreFactor = index + 1;
            bestScore = StatsManager.Instance.Get(kBestScores[index]).value;
        }
    }

    public override IEnumerator EnterRoutine()
    {
        pointsPopupText.Hide(true);
        if (firstEnter)
        {
            StartCoroutine(BlinkCountdown());
            firstEnter = false;
        }
        RestartAnimation(pauseButton);
        if (!ended && vehicle != null)
            vehicle.SetFrozen(false);
        Screen.sleepTimeout = 0;
        yield return null;
        if (!string.IsNullOrEmpty(trackToRestore))
            ChangeMusic(trackToRestore, 0);
    }

    IEnumerator BlinkCountdown()
    {
        if (countdownObject == null)
            yield break;
        countdownObject.gameObject.SetActiveRecursively(false);
        yield return new WaitForSeconds(0.1f);
        if (countdownObject != null)
            countdownObject.gameObject.SetActiveRecursively(true);
    }

    public override IEnumerator ExitRoutine()
    {
        if (!ended && vehicle != null)
            vehicle.SetFrozen(true);
        Time.timeScale = savedTimeScale;
        yield return null;
        ExitDone();
    }

    public void AttachVehicle(Component root)
    {
        vehicle = (VehicleEntity)root.GetComponent(GameConstants.VehicleClass);
        baseSpeed = 15;
        vehicle.owner = this;
        vehicle.speed = baseSpeed / 2;
        vehicle.inputEnabled = false;
        vehicle.ThrusterStandby();
    }

    public void SetGridBuilder(object builder)
    {
        gridBuilder = (ChunkGridBuilder)builder;
        if (gridBuilder != null)
            gridBuilder.SetDifficulty(this);
    }

    // The difficulty ramps are functions of the time since the countdown
    // ended (the ramp clock), so the track builder can take them at the
    // time the vehicle reached a row rather than at the frame that found it
    // there. The clock starts at the countdown's end itself, not at the
    // start of the frame that saw it end, and runs while the race is shown.
    double m_RampClock;
    bool m_RampsRunning;
    // The game time at which the ramp clock read 0, as of the last frame
    // the race was shown; a pause moves it on, so it holds only from the
    // race's first frame back on (m_RampsShown).
    double m_RampOrigin;
    bool m_RampsShown;
    float m_RampAStart;
    float m_RampBStart;
    // The ramp clock's reading at the countdown's end: what the frame that
    // saw it end ran past it.
    double m_GoOvershoot = -1;

    static float RampA(float start, double clock)
    {
        return Mathf.Clamp01((float)(start + clock * 0.03));
    }

    static float RampB(float start, double clock)
    {
        return Mathf.Clamp01((float)(start + clock * 0.01));
    }

    static float Spread(float a)
    {
        float c = a - 0.4f;
        return (c * c * c + 0.25f) * 2;
    }

    float Density(float b)
    {
        return jumpRelief > 0 ? Mathf.Clamp(b - jumpRelief, 0.2f, 1) : b;
    }

    public bool DifficultyAt(double time, out float density, out float spread)
    {
        if (!m_RampsRunning || !m_RampsShown || ended)
        {
            density = 0;
            spread = 0;
            return false;
        }
        double clock = time - m_RampOrigin;
        if (clock < 0)
            clock = 0;
        density = Density(RampB(m_RampBStart, clock));
        spread = Spread(RampA(m_RampAStart, clock));
        return true;
    }

    void Update()
    {
        float dt = Time.deltaTime;
        m_RaceClock += dt;
        IGameSounds sounds = GameServices.Sounds;
        if (firstFrame)
        {
            if (!sounds.HasSound(GameConstants.MusicChannel))
                ChangeMusic(GameConstants.CalmTrack, 0);
            firstFrame = false;
        }
        if (musicSource != null)
        {
            float bars = musicSource.time * tempo / 4 / 60;
            float phase = bars - Mathf.Floor(bars);
            float pulse = 1 - 2 * phase;
            if (Usable(beatMaterial, "beat material"))
                beatMaterial.SetFloat(GameConstants.PulseProperty, Mathf.Clamp(pulse, 0.25f, 1));
            if (gridBuilder != null)
            {
                gridBuilder.pulse = pulse;
                gridBuilder.SetMusicBars(bars, Time.time, 4 * 60 / (double)tempo);
            }
        }
        if (vehicle == null)
            return;

        if (count > 0)
        {
            countdownTimer += dt;
            if (!beepMuted && countdownTimer > 0.2f)
                sounds.PlayOnce(GameConstants.BeepSound, beepClip);
            if (countdownTimer > firstDelay + interval)
            {
                if (count > 1)
                {
                    sounds.PlayOnce(GameConstants.CountdownSoundPrefix + count, tickClip);
                }
                else
                {
                    sounds.PlayOnce(GameConstants.CountdownSoundPrefix + count, startClip);
                    vehicle.inputEnabled = true;
                    vehicle.ThrusterIgnite();
                    baseSpeed = vehicle.startTargetSpeed;
                    if (Usable(cameraRig, "camera rig"))
                        cameraRig.ZoomPunch();
                    ChangeMusic(GameConstants.RaceTrack, 0);
                    Destroy(countdownObject.gameObject);
                    GameTrace.Note("go");
                    m_GoOvershoot = countdownTimer - (firstDelay + interval);
                }
                if (countdownLights != null)
                {
                    for (int i = 0; i <= lightsOff && i < countdownLights.Length; i++)
                        countdownLights[i].gameObject.SetActiveRecursively(false);
                }
                lightsOff += 1;
                count -= 1;
                // The next tick is an interval after this one was due, not
                // after the frame that found it: starting over from the
                // first delay dropped what the frame ran past it, and a long
                // frame put the start late by as much.
                countdownTimer -= interval;
            }
        }

        float displaySpeed = vehicle.speed * 10;
        if (!ended)
        {
            runTimer += dt;
            if (count == 0)
            {
                if (!m_RampsRunning)
                {
                    m_RampsRunning = true;
                    m_RampAStart = rampA;
                    m_RampBStart = rampB;
                    m_RampClock = m_GoOvershoot >= 0 && m_GoOvershoot <= dt ? m_GoOvershoot : dt;
                }
                else
                {
                    m_RampClock += dt;
                }
                m_RampOrigin = Time.time - m_RampClock;
                m_RampsShown = true;
                rampA = RampA(m_RampAStart, m_RampClock);
                rampB = RampB(m_RampBStart, m_RampClock);
                if (gridBuilder != null)
                {
                    gridBuilder.density = Density(rampB);
                    gridBuilder.spread = Spread(rampA);
                }
                if (vehicle.grounded)
                    jumpRelief -= dt * 2;
            }

            float total = baseSpeed + jumpBonusSpeed + chain * 5;
            vehicle.targetSpeed = Mathf.Clamp(total, 0, vehicle.maxTargetSpeed);
            if (baseSpeed > 15)
                AddPoints(total / 1000 * SpeedPointFrames * dt, false);

            runTime += dt;
            topSpeed = Mathf.Max(topSpeed, ShownSpeed(vehicle.speed * 10));
            if (airborne)
                airTime += dt;
            bumperWindowTimer -= dt;
            if (bumperWindowTimer < 0)
                bumpersInWindow = 0;

            AchievementTracker achievements = AchievementTracker.Instance;
            if (runTimer >= runTimeTarget && !runTimeFlag)
            {
                achievements.AddProgress(GameConstants.RunTimeAchievement, 1);
                runTimeFlag = true;
            }
            displaySpeed = vehicle.speed * 10;
            SpeedAchievement(displaySpeed, 749, GameConstants.SpeedAchievement1, ref speedFlag1);
            SpeedAchievement(displaySpeed, 999, GameConstants.SpeedAchievement2, ref speedFlag2);
            SpeedAchievement(displaySpeed, 1499, GameConstants.SpeedAchievement3, ref speedFlag3);
        }

        if (Usable(speedText, "speed text"))
            speedText.Text = ShownSpeed(displaySpeed).ToString();
        if (Usable(chainText, "chain text"))
            chainText.Text = chain.ToString();
        if (Usable(cameraRig, "camera rig"))
            cameraRig.SetFieldOfView(Mathf.Lerp(cameraRig.GetFieldOfView(), Mathf.Clamp(baseSpeed / 2, 50, 100), dt * 1));
    }

    // The parts the race touches every frame. A damaged level can leave one
    // of them out (its reference reads as null): the race runs without it,
    // and says so once rather than failing every frame.
    List<string> m_MissingReported;

    bool Usable(VexelEngine.Object part, string name)
    {
        if (part != null)
            return true;
        if (m_MissingReported == null)
            m_MissingReported = new List<string>();
        if (!m_MissingReported.Contains(name))
        {
            m_MissingReported.Add(name);
            Debug.LogError("The race screen has no " + name + " (a damaged level?); the race goes on without it");
        }
        return false;
    }

    // A display speed (the vehicle's speed x 10) as the race shows it, a
    // whole number: the top speed kept for the results and the statistics
    // is the highest of these, so every screen names one number for a run.
    public static int ShownSpeed(float displaySpeed)
    {
        return (int)Mathf.Round(displaySpeed);
    }

    static void SpeedAchievement(float displaySpeed, float threshold, string identifier, ref bool flag)
    {
        if (flag || displaySpeed < threshold)
            return;
        AchievementTracker.Instance.AddProgress(identifier, 1);
        flag = true;
    }
}
