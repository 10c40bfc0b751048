using System.Collections;
using VexelEngine;

// The game's first scene after a damaged data file lost what it holds: the
// only language's texts and the achievement sound. The start names each lost
// part once and goes on: the texts show their keys, no sound is played for
// the lost one, and the game's levels load as ever.
public class StartupLostCheck : SceneCheck
{
    void Awake()
    {
        DontDestroyOnLoad(gameObject);
        // Said in the start step, which may run before this check's own start.
        ExpectLog(LogType.Error, GameConstants.StartupMissingPrefix + "the texts of language \"en\" (entry 0)");
        ExpectLog(LogType.Error, GameConstants.StartupMissingPrefix + "achievement sound 0");
    }

    protected override IEnumerator Run()
    {
        yield return null;
        CheckEqual("greeting", TextTable.Instance.Get("greeting"), "a lost language shows its texts by their keys");
        StartupConfig config = (StartupConfig)FindObjectOfType(typeof(StartupConfig));
        CheckEqual(0L, (long)config.achievementSounds.Length, "the lost sound is left out");
        CheckEqual(8L, (long)AchievementTracker.Instance.records.Count, "the start went on past the texts");

        float menuAt = -1f;
        for (int i = 0; i < 280 && menuAt < 0f; i++)
        {
            if (GameObject.Find("MenuLevel") != null)
                menuAt = Time.time;
            yield return null;
        }
        Check(menuAt > 3.13f, "the game's levels load (" + menuAt + ")");
    }
}
