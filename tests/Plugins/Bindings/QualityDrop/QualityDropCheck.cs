using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// Effects that tell whether they are enabled (a behaviour's enabled flag
// cannot be read by scripts).
public class BloomEffect : MonoBehaviour
{
    public bool on;
    void OnEnable() { on = true; }
    void OnDisable() { on = false; }
}

public class NoiseEffect : MonoBehaviour
{
    public bool on;
    void OnEnable() { on = true; }
    void OnDisable() { on = false; }
}

public class AmbientGlowEffect : MonoBehaviour
{
    public bool on;
    void OnEnable() { on = true; }
    void OnDisable() { on = false; }
}

// Adaptive quality at a steady 15 frames a second (the scene's fixed step):
// the level-load runner ticks the counter and the quality manager, which
// steps the quality down every 4 s to the lowest level, switching the
// effects of the tagged camera only.
public class QualityDropCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        Windows();
        Cameras();
        QualityManager quality = QualityManager.Instance;
        Steps(quality);
        quality.SetLevel(3);
        CheckEffects("level 3", true, true, false);

        LevelLoadRunner runner = LevelLoadRunner.Instance;
        Check(runner != null, "the runner ticks the adaptive quality");
        List<int> drops = new List<int>();
        int level = quality.Level;
        while (frame < 240 && quality.Level > 0)
        {
            yield return null;
            if (quality.Level != level)
            {
                level = quality.Level;
                drops.Add(frame);
                if (level == 2)
                    CheckEffects("level 2", true, false, false);
                if (level == 1)
                    CheckEffects("level 1", true, false, false);
            }
        }
        CheckEqual(3L, (long)drops.Count, "three steps down to the lowest level");
        CheckEqual(0L, (long)QualitySettings.currentLevel, "the engine's level is the lowest");
        if (drops.Count == 3)
        {
            // The first window holds the engine's first step of 0.02 s and
            // measures 22.8 frames a second, which resets the slow time;
            // from the second window (frame 16) on, 61 frames of 1/15 s
            // are just over 4 s.
            CheckEqual(76L, (long)drops[0], "the first step just over 4 s after the first slow window");
            CheckEqual(61L, (long)(drops[1] - drops[0]), "the next 4 s later");
            CheckEqual(61L, (long)(drops[2] - drops[1]), "and the next");
        }
        CheckEqual(15f, FrameRateCounter.Instance.Rate, 0.01f, "the measured rate");
        CheckEffects("level 0", false, false, false);
        yield return Frames(70);
        CheckEqual(0L, (long)QualitySettings.currentLevel, "the lowest level holds");
    }

    // The camera switcher keeps one tagged camera on (Camera.main is the
    // first enabled tagged camera).
    void Cameras()
    {
        GameObject a = GameObject.Find("Camera A"), b = GameObject.Find("Camera B");
        ExpectLog(LogType.Log, PluginTexts.CameraSwitcherLog);
        CameraSwitcher.Instance.Current = b;
        Check(Camera.main != null && Camera.main.gameObject == b, "the current camera is the one on");
        CameraSwitcher.Instance.Current = a;
        Check(Camera.main != null && Camera.main.gameObject == a, "switched");
        Check(CameraSwitcher.Instance.Current == a, "current");
        CameraSwitcher.SetCameraEnabled(a, false);
        Check(Camera.main == null, "all off");
        CameraSwitcher.SetCameraEnabled(a, true);
    }

    // The counter's windows, fed by hand.
    void Windows()
    {
        FrameRateCounter shared = FrameRateCounter.Instance;
        FrameRateCounter counter = new FrameRateCounter();
        Check(counter != shared && FrameRateCounter.Instance == shared, "a second counter does not replace the first");
        for (int i = 0; i < 10; i++)
            counter.Tick(0.05f, 1f);
        CheckEqual(20f, counter.Rate, 0.001f, "ten frames of 0.05 s: 20 a second");
        counter.Tick(0.25f, 1f);
        counter.Tick(0.25f, 0.5f);
        CheckEqual(3f, counter.Rate, 0.001f, "the time scale counts");
        FrameRateCounter zero = new FrameRateCounter();
        zero.Tick(0f, 1f);
        zero.Tick(0.5f, 1f);
        Check(float.IsPositiveInfinity(zero.Rate), "a frame time of 0 in a window: an infinite rate");
    }

    // The quality manager's step rule, fed by hand.
    void Steps(QualityManager quality)
    {
        quality.SetLevel(3);
        quality.Step(15f, 3f);
        CheckEqual(3f, quality.SlowTime, "slow time adds up below 20");
        quality.Step(20f, 0.1f);
        CheckEqual(0f, quality.SlowTime, "one window at 20 resets it");
        quality.Step(15f, 3.5f);
        quality.Step(float.PositiveInfinity, 0.1f);
        CheckEqual(0f, quality.SlowTime, "an infinite rate is not slow");
        quality.Step(15f, 3.5f);
        quality.Step(float.NaN, 0.1f);
        CheckEqual(0f, quality.SlowTime, "nor is a rate that is not a number");
        quality.Step(15f, 4f);
        CheckEqual(3L, (long)quality.Level, "exactly 4 s is not yet too long");
        quality.Step(15f, 0.01f);
        CheckEqual(2L, (long)quality.Level, "above 4 s the level steps down");
        CheckEqual(0f, quality.SlowTime, "and the slow time starts again");
        quality.DisableAutomatic();
        quality.Step(15f, 10f);
        CheckEqual(2L, (long)quality.Level, "nothing changes while not automatic");
        quality.SetLevelManually(4);
        Check(!quality.Automatic && quality.Level == 4 && QualitySettings.currentLevel == QualityLevel.Beautiful, "a manual level");
        quality.EnableAutomatic();
        quality.Step(15f, 0f);
    }

    void CheckEffects(string what, bool bloom, bool noise, bool glow)
    {
        GameObject tagged = GameObject.Find("Tagged camera");
        GameObject other = GameObject.Find("Other camera");
        CheckEqual(bloom, tagged.GetComponent<BloomEffect>().on, what + ": bloom on the tagged camera");
        CheckEqual(noise, tagged.GetComponent<NoiseEffect>().on, what + ": noise on the tagged camera");
        CheckEqual(glow, tagged.GetComponent<AmbientGlowEffect>().on, what + ": ambient glow on the tagged camera");
        Check(other.GetComponent<BloomEffect>().on && other.GetComponent<NoiseEffect>().on &&
              other.GetComponent<AmbientGlowEffect>().on, what + ": the untagged camera keeps its effects");
    }
}
