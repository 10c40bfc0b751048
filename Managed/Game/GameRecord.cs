using System.Collections;
using VexelEngine;

// What the player's progress stores beyond the preferences' own values: a
// race's outcome and a reset each reach two files, the preferences and the
// game service's store, which are saved one after the other. Each is
// written as one record: the preferences first, holding a note of what the
// store is still to get, then the store; the note goes with the next save of
// the preferences, which the saves' order puts after the store's. A start
// that finds the note (the game ended between the two) completes the store.
// Achievements need no note: their progress is in the preferences, the
// tracker holds their reports until a save here has stored it, and every
// start reports what the preferences hold (the store keeps each one's best,
// so a report made twice changes nothing).
//
// A note is cleared only with the store's part made: the store answers a
// report or a reset it did not store (its file kept as another program
// left it, a service that refuses) as failed, when its writer has come to
// it (however late the disk makes that), and the note is then set again and
// saved, for a later start to complete. A reset whose store part was
// refused says so instead of "deleted", and says nothing before the store
// has answered.
public static class GameRecord
{
    static bool s_Listening;
    // The last race handed to the store: set again as its note when the
    // store answers that it did not store it.
    static int s_ReportedScore;
    static string s_ReportedBoard = "";
    // The store refused the last reset's part (until the next reset), and
    // whether it was to take it: a player signed in to the service. One not
    // signed in has the reset finished at a later start that signs in, as
    // a reset ended between its saves is.
    static bool s_ResetRefused;
    static bool s_ResetReady;
    // The store has answered the last reset (done or failed), or is not
    // asked: what the settings screens say of it is known.
    static bool s_ResetAnswered = true;

    static void Listen()
    {
        if (s_Listening)
            return;
        s_Listening = true;
        GameServiceManager.reportScoreDidFailEvent += OnReportRefused;
        GameServiceManager.resetAchievementsDidFailEvent += OnResetRefused;
        GameServiceManager.resetAchievementsDidFinishEvent += OnResetDone;
    }

    static void OnResetDone()
    {
        s_ResetAnswered = true;
    }

    static void OnReportRefused(string category)
    {
        if (s_ReportedBoard.Length == 0 || (category != s_ReportedBoard && category != GameConstants.LeaderboardCategory))
            return;
        PlayerPrefs.SetInt(GameConstants.UnreportedScorePref, s_ReportedScore);
        PlayerPrefs.SetString(GameConstants.UnreportedBoardPref, s_ReportedBoard);
        PlayerPrefs.Save();
    }

    static void OnResetRefused(string why)
    {
        s_ResetAnswered = true;
        s_ResetRefused = true;
        PlayerPrefs.SetInt(GameConstants.UnfinishedResetPref, 1);
        PlayerPrefs.Save();
    }

    // Whether the store has answered the last reset: the settings screens
    // wait for it before they say anything of the reset.
    public static bool ResetAnswered()
    {
        return s_ResetAnswered;
    }

    // Whether the last reset reached both files, as far as the store has
    // answered: the settings screens ask it before they say "deleted".
    public static bool ResetStored()
    {
        return !(s_ResetRefused && s_ResetReady);
    }

    // A race's outcome, at the moment it ends: the vehicle's best, the
    // statistics and achievements already reported in memory, and both
    // leaderboards, whatever ends the game before the results show it. The
    // score and whether it is the vehicle's new best are handed to the
    // results screen through the run-time store.
    public static void EndRace(int score, string vehicleKey)
    {
        Listen();
        bool best = score > PlayerPrefs.GetInt(vehicleKey, 0);
        if (best)
            PlayerPrefs.SetInt(vehicleKey, score);
        PlayerPrefs.SetInt(GameConstants.UnreportedScorePref, score);
        PlayerPrefs.SetString(GameConstants.UnreportedBoardPref, vehicleKey);
        PlayerPrefs.Save();
        ReportUnreported();
        AchievementTracker.Instance.SendPending();
        // Boxed as ints: the store's reads do not convert.
        KeyValueStore store = KeyValueStore.Instance;
        store.Set(GameConstants.ScoreKey, score);
        store.Set(GameConstants.NewBestStoreKey, best ? 1 : 0);
    }

    // The player's progress gone: the preferences, the achievements and
    // statistics in memory, and the player's scores and achievements in the
    // store. The caller saves the preferences once more when it has set
    // what it shows, which clears the note.
    public static void Reset()
    {
        // The frame of the reset's saves, for tools that end the game
        // around them.
        GameTrace.Note("reset");
        Listen();
        s_ResetRefused = false;
        s_ResetReady = GameServiceBinding.IsPlayerAuthenticated();
        // Only a store that takes the reset answers it; one not signed in
        // has it finished at a later start, as said above.
        s_ResetAnswered = !s_ResetReady;
        s_ReportedBoard = "";
        PlayerPrefs.DeleteAll();
        AchievementTracker.Instance.ResetAll();
        // The statistics in memory go too: the next game over would write
        // the old totals back into the emptied preferences.
        StatsManager.Instance.ResetAll();
        PlayerPrefs.SetInt(GameConstants.UnfinishedResetPref, 1);
        PlayerPrefs.Save();
        GameServiceBinding.ResetAchievements();
        PlayerPrefs.SetInt(GameConstants.UnfinishedResetPref, 0);
    }

    // At start-up, once the player is signed in and the achievements are
    // registered: what a game ended between the two saves left the store
    // without. Without a signed-in player the store would refuse it: the
    // notes wait for a later start.
    public static void CompleteUnfinished()
    {
        Listen();
        bool ready = GameServiceBinding.IsPlayerAuthenticated();
        if (ready && PlayerPrefs.GetInt(GameConstants.UnfinishedResetPref, 0) == 1)
        {
            GameServiceBinding.ResetAchievements();
            PlayerPrefs.SetInt(GameConstants.UnfinishedResetPref, 0);
        }
        if (ready && PlayerPrefs.GetString(GameConstants.UnreportedBoardPref, "").Length > 0)
            ReportUnreported();
        // The start's own achievement steps are stored before the store
        // hears of them.
        PlayerPrefs.Save();
        AchievementTracker achievements = AchievementTracker.Instance;
        if (!achievements.IsServiceReady())
            return;
        foreach (AchievementProgress record in achievements.records.Values)
        {
            if (record.Ratio() > 0)
                GameServiceBinding.ReportAchievement(record.identifier, Mathf.Min(Mathf.Ceil(record.Ratio() * 100f), 100f));
        }
        achievements.pending = new Hashtable();
    }

    // Each vehicle's own leaderboard, and the game's, which the extras
    // screen opens: every run counts on both. A leaderboard keeps a
    // player's best, so a report made twice changes nothing.
    static void ReportUnreported()
    {
        int score = PlayerPrefs.GetInt(GameConstants.UnreportedScorePref, 0);
        string board = PlayerPrefs.GetString(GameConstants.UnreportedBoardPref, "");
        if (board.Length > 0 && GameServiceBinding.IsGameServiceAvailable())
        {
            s_ReportedScore = score;
            s_ReportedBoard = board;
            GameServiceBinding.ReportScore(score, board);
            GameServiceBinding.ReportScore(score, GameConstants.LeaderboardCategory);
        }
        PlayerPrefs.SetString(GameConstants.UnreportedBoardPref, "");
    }
}
