using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// A screen that leaves one frame after it is asked to, and counts its
// entries.
public class TestScreen : GameScreen
{
    public int enters;
    public int exits;

    public override IEnumerator EnterRoutine()
    {
        enters++;
        yield return null;
        manager.ClearEntering();
    }

    public override IEnumerator ExitRoutine()
    {
        exits++;
        yield return null;
        ExitDone();
    }
}

// A screen whose exit never ends (the base's routine), and which hears the
// manager's leave message.
public class StuckScreen : GameScreen
{
    public int leaves;

    void OnLevelLeave()
    {
        leaves++;
    }
}

// Statistics across two runs of the player, the play set-up record, and the
// screen manager's switching, start screen and level-load requests.
public class RecordChecks : SceneCheck
{
    void Awake()
    {
        // The manager starts after this: a start screen no screen answers to.
        KeyValueStore.Instance.Set(GameConstants.StartScreenKey, "nowhere");
        ExpectLog(LogType.Error, "\"nowhere\"");
    }

    protected override IEnumerator Run()
    {
        if (PlayerPrefs.HasKey(StatsManager.TotalKey(STATS_ID.RUNS_PLAYED)))
            CheckSecondRun();
        else
            CheckFirstRun();
        CheckPlaySetup();
        CheckLayoutScale();
        yield return StartCoroutine(CheckScreens());
    }

    void CheckFirstRun()
    {
        StatsManager stats = StatsManager.Instance;
        CheckEqual(16, stats.order.Count, "sixteen statistics");
        CheckEqual((int)STATS_ID.BEST_SCORE_SUM, (int)stats.order[0], "registered in list order: the score sum first");
        CheckEqual((int)STATS_ID.RUNS_PLAYED, (int)stats.order[15], "and runs played last");

        stats.Report(STATS_ID.TOP_SPEED, 500);
        Check(!stats.Get(STATS_ID.TOP_SPEED).newRecord, "the first report is never a record");
        CheckEqual(500f, PlayerPrefs.GetFloat(StatsManager.BestKey(STATS_ID.TOP_SPEED), -1), "it becomes the best");
        stats.Report(STATS_ID.TOP_SPEED, 600);
        Check(stats.Get(STATS_ID.TOP_SPEED).newRecord, "beating the best is a record");
        stats.Report(STATS_ID.TOP_SPEED, 550);
        Check(stats.Get(STATS_ID.TOP_SPEED).newRecord, "a lower report leaves it set");
        // A record jump chain followed by a shorter one: the results screen still blinks.
        stats.Report(STATS_ID.BEST_JUMP_CHAIN, 3);
        stats.Report(STATS_ID.BEST_JUMP_CHAIN, 8);
        stats.Report(STATS_ID.BEST_JUMP_CHAIN, 2);
        Check(stats.Get(STATS_ID.BEST_JUMP_CHAIN).newRecord, "a shorter chain after a record chain keeps the record");
        // A run left through the pause screen never reaches the results: the
        // next run starts without its records.
        stats.ResetRunValues();
        Check(!stats.Get(STATS_ID.BEST_JUMP_CHAIN).newRecord && !stats.Get(STATS_ID.TOP_SPEED).newRecord,
              "a new run drops the records of a run that showed no results");
        CheckEqual(600f, PlayerPrefs.GetFloat(StatsManager.BestKey(STATS_ID.TOP_SPEED), -1), "the best it set stays");
        CheckEqual(600f, stats.Get(STATS_ID.TOP_SPEED).value, "a maximum keeps the largest");

        for (int i = 0; i < 3; i++)
        {
            stats.Report(STATS_ID.RUNS_PLAYED, 1);
            Check(!stats.Get(STATS_ID.RUNS_PLAYED).newRecord, "runs played never records");
        }
        CheckEqual(3f, stats.Get(STATS_ID.RUNS_PLAYED).value, "runs played counts");
        CheckEqual(1f, PlayerPrefs.GetFloat(StatsManager.BestKey(STATS_ID.RUNS_PLAYED), -1), "and its best stays 1");

        stats.Report(STATS_ID.BEST_SCORE_VEHICLE_1, 100);
        stats.Report(STATS_ID.BEST_SCORE_VEHICLE_3, 50);
        stats.Report(STATS_ID.BEST_SCORE_VEHICLE_2, 300);
        CheckEqual(450f, stats.Get(STATS_ID.BEST_SCORE_SUM).value, "100 + 300 + 50 gives the score sum 450");

        Stats time = stats.Get(STATS_ID.LONGEST_RUN);
        CheckEqual("02:05", time.FormatValue(125.7f), "125.7 s as minutes and seconds");
        CheckEqual("00:00", time.FormatValue(0), "0 s");
        CheckEqual("126", stats.Get(STATS_ID.TOP_SPEED).FormatValue(125.7f), "an integer statistic rounds");
        CheckEqual("", stats.Get(STATS_ID.SPARE_1).FormatValue(3), "a spare shows nothing");

        stats.Report(STATS_ID.LONGEST_RUN, 90);
        stats.ResetAll();
        CheckEqual(0f, stats.Get(STATS_ID.LONGEST_RUN).value, "a reset clears the value");
        Check(!stats.Get(STATS_ID.TOP_SPEED).newRecord && !stats.Get(STATS_ID.BEST_JUMP_CHAIN).newRecord, "and the record flags");
        stats.Report(STATS_ID.LONGEST_RUN, 60);
        CheckEqual(60f, stats.Get(STATS_ID.LONGEST_RUN).value, "a maximum after a reset: max (0, v)");
        Check(!stats.Get(STATS_ID.LONGEST_RUN).newRecord, "below the best kept from before the reset: no record");
        stats.Report(STATS_ID.LONGEST_RUN, 95);
        Check(stats.Get(STATS_ID.LONGEST_RUN).newRecord, "above it: a record");
        stats.Report(STATS_ID.RUNS_PLAYED, 1);
        stats.Report(STATS_ID.TOTAL_ORBS, 7);

        foreach (int number in new int[] { 2, 17 })
        {
            bool thrown = false;
            try
            {
                stats.Report((STATS_ID)number, 1);
            }
            catch (KeyNotFoundException)
            {
                thrown = true;
            }
            Check(thrown, "statistic " + number + " is not registered");
        }
    }

    void CheckSecondRun()
    {
        StatsManager stats = StatsManager.Instance;
        CheckEqual(1f, stats.Get(STATS_ID.RUNS_PLAYED).value, "runs played read back (after the reset, one run)");
        CheckEqual(7f, stats.Get(STATS_ID.TOTAL_ORBS).value, "total orbs read back");
        CheckEqual(95f, stats.Get(STATS_ID.LONGEST_RUN).value, "the longest run read back");
        CheckEqual(0f, stats.Get(STATS_ID.LONGEST_RUN).runValue, "run values start at 0");
        CheckEqual(95f, PlayerPrefs.GetFloat(StatsManager.BestKey(STATS_ID.LONGEST_RUN), -1), "and its best");
    }

    void CheckPlaySetup()
    {
        PlaySetup first = PlaySetup.Instance;
        Check(first == PlaySetup.Instance, "two Instance calls: one record");
        new PlaySetup();
        Check(first == PlaySetup.Instance, "a second record made directly does not replace it");
        Check(first.selectedVehicle == null && first.returnScreen == "", "nothing chosen yet");
    }

    void CheckLayoutScale()
    {
        CheckEqual(0.5f, GameScreen.LayoutScale(320, 480), "320 x 480");
        CheckEqual(1f, GameScreen.LayoutScale(640, 960), "640 x 960");
        CheckEqual(1024f / 960, GameScreen.LayoutScale(768, 1024), "768 x 1024");
    }

    IEnumerator CheckScreens()
    {
        GameScreenManager manager = (GameScreenManager)GameObject.Find("Screens").GetComponent(typeof(GameScreenManager));
        TestScreen title = (TestScreen)manager.Find("title");
        TestScreen options = (TestScreen)manager.Find("options");
        TestScreen credits = (TestScreen)manager.Find("credits");
        StuckScreen stuck = (StuckScreen)manager.Find("stuck");
        yield return null;
        Check(manager.GetCurrent() == title, "an unknown start screen falls back to the first");
        Check(title.gameObject.active && !options.gameObject.active && !stuck.gameObject.active, "only the first screen is active");
        CheckEqual(1, title.enters, "entered once");

        GameScreenPose pose = title.GetPose(title.transform);
        Vector3 rest = title.transform.localPosition;
        title.transform.localPosition = new Vector3(5, 5, 5);
        Check(title.GetPose(title.transform) == pose && pose.localPosition == rest, "the first pose is kept");

        manager.GoTo("options");
        manager.GoTo("credits");
        for (int i = 0; i < 5 && manager.IsBusy(); i++)
            yield return null;
        Check(manager.GetCurrent() == credits && credits.gameObject.active, "a switch during an exit ends at the last requested");
        CheckEqual(0, options.enters, "the screen asked for in between is never entered");
        CheckEqual(0, options.exits, "nor left");
        CheckEqual(1, credits.enters, "the last requested is entered once");
        Check(!title.gameObject.active, "the old screen is put away");

        // The same switch asked for twice while the old screen leaves (a
        // pause pressed twice, two requests a long frame brings together):
        // the new screen enters once, the old one leaves once.
        manager.GoTo("title");
        manager.GoTo("title");
        for (int i = 0; i < 5 && manager.IsBusy(); i++)
            yield return null;
        CheckEqual(2, title.enters, "a switch asked for twice enters once");
        CheckEqual(1, credits.exits, "and leaves the old screen once");
        manager.GoTo("credits");
        for (int i = 0; i < 5 && manager.IsBusy(); i++)
            yield return null;
        CheckEqual(2, credits.enters, "back to the credits");

        ExpectLog(LogType.Error, "\"elsewhere\"");
        manager.GoTo("elsewhere");
        Check(manager.GetCurrent() == credits, "an unknown screen changes nothing");

        manager.GoTo("stuck");
        for (int i = 0; i < 5 && manager.IsBusy(); i++)
            yield return null;
        Check(manager.GetCurrent() == stuck && stuck.gameObject.active, "the stuck screen is shown");
        KeyValueStore.Instance.Set(GameConstants.StartScreenKey, "title");
        manager.LoadLevels(new List<string> { "Nowhere" });
        yield return Frames(3);
        CheckEqual("", KeyValueStore.Instance.GetString(GameConstants.StartScreenKey), "loading levels clears the start screen");
        Check(manager.levelLoadPending && manager.exiting, "the load waits for the screen to leave");
        CheckEqual(1, stuck.leaves, "the leave message went out");
        manager.LoadLevelWithStartScreen("Nowhere", "options");
        CheckEqual("options", KeyValueStore.Instance.GetString(GameConstants.StartScreenKey), "a load with a start screen hands it on");
        CheckEqual(2, stuck.leaves, "a second request only says leave again");
        CheckEqual("Nowhere", manager.pendingLevels[0], "the first list stays the one to load");
    }
}
