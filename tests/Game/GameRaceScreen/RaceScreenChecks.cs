using System.Collections;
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

// The race screen without a vehicle, and its way to the pause screen and
// back.
public class RaceScreenChecks : SceneCheck
{
    // The race level's screens, started by the check.
    public GameObject raceLevel;

    RecordingSounds m_Sounds = new RecordingSounds();
    RecordingTweens m_Tweens = new RecordingTweens();

    void Awake()
    {
        GameServices.Sounds = m_Sounds;
        GameServices.Tweens = m_Tweens;
    }

    protected override IEnumerator Run()
    {
        raceLevel.SetActiveRecursively(true);
        GameScreenManager manager = (GameScreenManager)raceLevel.GetComponent(typeof(GameScreenManager));
        RaceScreen race = (RaceScreen)manager.Find("race");
        GameObject countdown = race.countdownObject.gameObject;
        yield return Frames(3);
        Check(!countdown.active, "the first entry blinks the countdown");
        yield return Frames(10);
        Check(countdown.active, "and shows it again");
        CheckEqual(1f, race.scoreFactor, "no vehicle chosen: score factor 1");
        CheckEqual(0f, race.bestScore, "and no best score");
        Check(m_Sounds.calls.Contains("music " + GameConstants.MusicChannel), "the first frame starts the calm track");
        yield return Frames(90);
        CheckEqual(3, race.count, "without a vehicle the countdown waits");
        CheckEqual(0f, race.runTimer, "the run timer too");
        CheckEqual(0f, race.score, "and the score");
        CheckEqual(0, m_Sounds.Count("once " + GameConstants.BeepSound), "no beep");

        manager.GoTo("pause");
        for (int i = 0; i < 5 && manager.IsBusy(); i++)
            yield return null;
        Check(manager.GetCurrent().screenName == "pause" && !race.gameObject.active, "paused");
        manager.GoTo("race");
        for (int i = 0; i < 3; i++)
        {
            yield return null;
            Check(countdown.active, "back from the pause screen the countdown does not blink (frame " + i + ")");
        }
        Check(race.gameObject.active, "the race screen is back");
    }
}
