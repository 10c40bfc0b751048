using VexelEngine;

// The frame rate over half-second windows.
public class FrameRateCounter
{
    static FrameRateCounter s_Instance;

    float interval = 0.5f;
    float accumulated;
    int frames;
    float timeLeft;
    float rate;
    float highest;
    float lowest;

    public FrameRateCounter()
    {
        timeLeft = interval;
        if (s_Instance == null)
            s_Instance = this;
    }

    public static FrameRateCounter Instance
    {
        get
        {
            if (s_Instance == null)
                new FrameRateCounter();
            return s_Instance;
        }
    }

    public float Rate { get { return rate; } }
    public float Highest { get { return highest; } }
    public float Lowest { get { return lowest; } }

    // Once a frame.
    public void Tick()
    {
        Tick(Time.deltaTime, Time.timeScale);
    }

    // One frame of the given length and time scale.
    public void Tick(float frameTime, float timeScale)
    {
        timeLeft -= frameTime;
        accumulated += timeScale / frameTime;
        frames++;
        if (timeLeft <= 0f)
        {
            rate = accumulated / frames;
            timeLeft = interval;
            accumulated = 0f;
            frames = 0;
            if (rate > highest)
                highest = rate;
            else if (rate < lowest)
                lowest = rate;
        }
    }

    public void Restart()
    {
        timeLeft = interval;
    }
}

// Lowers the engine's quality level when the game runs below 20 frames a
// second for more than 4 seconds, and switches the camera effects that
// belong to each level.
public class QualityManager
{
    const float SlowRate = 20f;
    const float SlowSeconds = 4f;

    // The effect behaviours looked up on the tagged cameras; a level enables
    // the first EffectCounts[level] of them, so lower levels run fewer.
    public static readonly string[] EffectNames = {
        "ColorGradeEffect", "VignetteEffect", "SunShaftsEffect", "BloomEffect",
        "GlowEffect", "LensFlareEffect", "DepthOfFieldEffect", "MotionBlurEffect",
        "RadialBlurEffect", "HeatHazeEffect", "EdgeDetectEffect", "SharpenEffect",
        "ContrastEnhanceEffect", "NoiseEffect", "GrainEffect", "ChromaticEffect",
        "FogVolumeEffect", "RainDropsEffect", "SpeedLinesEffect", "ShadowBlobEffect",
        "ReflectionEffect", "WaterRippleEffect", "CloudShadowEffect", "AmbientGlowEffect"
    };
    public static readonly int[] EffectCounts = { 0, 4, 8, 14, 19, 24 };

    static QualityManager s_Instance;

    int level;
    bool automatic = true;
    float slowTime;

    public QualityManager()
    {
        if (s_Instance == null)
            s_Instance = this;
        SetLevel((int)QualitySettings.currentLevel);
    }

    public static QualityManager Instance
    {
        get
        {
            if (s_Instance == null)
                new QualityManager();
            return s_Instance;
        }
    }

    public int Level { get { return level; } }
    public float SlowTime { get { return slowTime; } }
    public bool Automatic { get { return automatic; } }

    // Once a frame, after the counter's tick.
    public void Update()
    {
        Step(FrameRateCounter.Instance.Rate, Time.deltaTime);
    }

    // One frame of the given length at the measured rate.
    public void Step(float rate, float frameTime)
    {
        if (!automatic)
            return;
        // An infinite rate (a window with a frame time of 0), or none at all,
        // is not slow.
        if (rate < SlowRate)
        {
            slowTime += frameTime;
            if (slowTime > SlowSeconds)
            {
                Decrease();
                slowTime = 0f;
            }
        }
        else
            slowTime = 0f;
    }

    public void SetLevel(int newLevel)
    {
        level = newLevel;
        QualitySettings.currentLevel = (QualityLevel)newLevel;
        ApplyEffects(newLevel);
    }

    public void SetLevelManually(int newLevel)
    {
        automatic = false;
        SetLevel(newLevel);
    }

    public void ReapplyManually()
    {
        SetLevelManually(level);
    }

    public void Decrease()
    {
        QualitySettings.DecreaseLevel();
        SetLevel((int)QualitySettings.currentLevel);
    }

    public void Increase()
    {
        QualitySettings.IncreaseLevel();
        SetLevel((int)QualitySettings.currentLevel);
    }

    public void EnableAutomatic()
    {
        automatic = true;
    }

    public void DisableAutomatic()
    {
        automatic = false;
    }

    static void ApplyEffects(int forLevel)
    {
        int count = EffectCounts[Mathf.Clamp(forLevel, 0, EffectCounts.Length - 1)];
        foreach (GameObject camera in GameObject.FindGameObjectsWithTag(PluginTexts.CameraTag))
        {
            foreach (string name in EffectNames)
                SetEffect(camera, name, false);
            for (int i = 0; i < count; i++)
                SetEffect(camera, EffectNames[i], true);
        }
    }

    static void SetEffect(GameObject camera, string name, bool enabled)
    {
        Behaviour effect = camera.GetComponent(name) as Behaviour;
        if (effect != null)
            effect.enabled = enabled;
    }
}

// Shows the measured frame rate in the corner.
public class FrameRateLabel : MonoBehaviour
{
    void OnGUI()
    {
        GUI.Label(new Rect(5f, 0f, 50f, 20f), Mathf.Round(FrameRateCounter.Instance.Rate).ToString());
    }
}
