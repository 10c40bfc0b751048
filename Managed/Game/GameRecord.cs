using System.Collections;
using System.Runtime.InteropServices;
using VexelEngine;

// What the player's progress stores beyond the preferences' own values: a
// race's outcome and a reset each reach two files, the preferences and the
// game service's store, which are saved one after the other. Each is
// written as one record: the preferences first, holding a note of what the
// store is still to get, then the store. A note is cleared (and the
// preferences saved again) only once the store has answered that its part
// is in place: a store whose writes fail (a full disk), however long, or
// that kept another program's file, leaves the note where the next start
// finds it and completes the store. Achievements need no note: their
// progress is in the preferences, the tracker holds their reports until a
// save here has stored it, and every start reports what the preferences
// hold (the store keeps each one's best, so a report made twice changes
// nothing).
//
// What the saves came to is read in one place, here: the store's answers
// (done: in place; fail: not stored in this run) and what the last save of
// each file did (StoredFileAnswer). The reset's box says "deleted"
// only when both files took the reset, and otherwise which did not and
// what happens next; it says nothing before both have answered.
public static class GameRecord
{
    [DllImport("__Internal")] static extern string _storedFileAnswer(string file);

    static bool s_Listening;
    // The store answers each report and each reset once: done when it is in
    // place, failed when it is not stored in this run (another program's
    // file, a player not signed in); a write that failed is made again and
    // answered when it goes through. A note goes once every report (or
    // reset) handed so far is answered done, none refused since it was set:
    // each save is the whole store, so the noted one is in it.
    static int s_ReportsUnanswered;
    static bool s_RaceRefused;
    static int s_ResetsUnanswered;
    static bool s_ResetRefused;
    // The last reset: what its box says is known (the store answered it, or
    // its save failed, or it was not asked), and what the store's part came
    // to: a StoredFileAnswer word, or "refused" when the service did not
    // take it (a player not signed in).
    static bool s_ResetAnswered = true;
    static string s_ResetStore = "made";
    // What the preferences' save of the reset came to, read as the store's
    // part became known (the store's save comes after it); null when it was
    // still being written then: read once no save of them waits.
    static string s_ResetPrefs;

    static void Listen()
    {
        if (s_Listening)
            return;
        s_Listening = true;
        GameServiceManager.reportScoreDidFinishEvent += OnReportDone;
        GameServiceManager.reportScoreDidFailEvent += OnReportRefused;
        GameServiceManager.resetAchievementsDidFailEvent += OnResetRefused;
        GameServiceManager.resetAchievementsDidFinishEvent += OnResetDone;
    }

    // What the last save of the file that ended came to: "made", "in place",
    // "failed", "unreadable" or "kept" (the native side's words, its reason
    // dropped). FILE: "prefs" or "store".
    public static string StoredFileAnswer(string file)
    {
        string answer = _storedFileAnswer(file) ?? "failed";
        const string waiting = "waiting; ";
        if (answer.StartsWith(waiting))
            answer = answer.Substring(waiting.Length);
        int colon = answer.IndexOf(':');
        return colon < 0 ? answer : answer.Substring(0, colon);
    }

    // Whether a save of the file is still to be written.
    public static bool StoredFileWaiting(string file)
    {
        string answer = _storedFileAnswer(file);
        return answer != null && answer.StartsWith("waiting");
    }

    static bool InPlace(string answer)
    {
        return answer == "made" || answer == "in place";
    }

    static void OnReportDone(string category)
    {
        if (s_ReportsUnanswered > 0)
            s_ReportsUnanswered--;
        if (s_ReportsUnanswered == 0 && !s_RaceRefused && RaceNoted())
        {
            ClearRaceNotes();
            PlayerPrefs.Save();
        }
    }

    // The note stays, for a later start to complete. Saved again, should
    // the preferences' own save have failed meanwhile.
    static void OnReportRefused(string category)
    {
        if (s_ReportsUnanswered > 0)
            s_ReportsUnanswered--;
        s_RaceRefused = true;
        PlayerPrefs.Save();
    }

    // The preferences' part of a reset whose store part is known, read
    // before any save of them the store's answer makes.
    static void ResetKnown(string store)
    {
        s_ResetAnswered = true;
        s_ResetStore = store;
        s_ResetPrefs = StoredFileWaiting("prefs") ? null : StoredFileAnswer("prefs");
    }

    static void OnResetDone()
    {
        if (!s_ResetAnswered)
            ResetKnown(StoredFileAnswer("store") == "in place" ? "in place" : "made");
        if (s_ResetsUnanswered > 0)
            s_ResetsUnanswered--;
        if (s_ResetsUnanswered == 0 && !s_ResetRefused && PlayerPrefs.GetInt(GameConstants.UnfinishedResetPref, 0) == 1)
        {
            PlayerPrefs.SetInt(GameConstants.UnfinishedResetPref, 0);
            PlayerPrefs.Save();
        }
    }

    static void OnResetRefused(string why)
    {
        if (!s_ResetAnswered)
        {
            // The store's file says why: another program's file, one that
            // could not be read; a file the store did not touch means the
            // service itself refused.
            string store = StoredFileAnswer("store");
            ResetKnown(store == "kept" || store == "unreadable" ? store : "refused");
        }
        if (s_ResetsUnanswered > 0)
            s_ResetsUnanswered--;
        s_ResetRefused = true;
        PlayerPrefs.SetInt(GameConstants.UnfinishedResetPref, 1);
        PlayerPrefs.Save();
    }

    // Whether both files have answered the last reset: the settings screens
    // wait for it before they say anything of the reset. A store whose save
    // of it failed (a full disk) answers only once a later save goes
    // through: its file says it now.
    public static bool ResetAnswered()
    {
        if (!s_ResetAnswered && !StoredFileWaiting("store") && StoredFileAnswer("store") == "failed")
            ResetKnown("failed");
        return s_ResetAnswered && (s_ResetPrefs != null || !StoredFileWaiting("prefs"));
    }

    static string ResetPrefs()
    {
        return s_ResetPrefs ?? StoredFileAnswer("prefs");
    }

    // Whether the last reset is in both files, each made (in place and on
    // the disk): false until both have answered.
    public static bool ResetStored()
    {
        return ResetAnswered() && s_ResetStore == "made" && ResetPrefs() == "made";
    }

    // The reset's box: its title and message, once ResetAnswered. "Progress
    // reset" only when both files took it; otherwise the file that did not,
    // and what happens next.
    public static string ResetTitle()
    {
        bool both = InPlace(ResetPrefs()) && InPlace(s_ResetStore);
        return TextTable.Instance.Get(both ? GameConstants.ResetDoneTitleKey : GameConstants.ResetKeptTitleKey);
    }

    public static string ResetMessage()
    {
        TextTable texts = TextTable.Instance;
        string prefs = ResetPrefs();
        string store = s_ResetStore;
        if (prefs == "made" && store == "made")
            return texts.Get(GameConstants.ResetDoneMessageKey);
        if (InPlace(prefs) && InPlace(store))
            return texts.Get(GameConstants.ResetUnsyncedMessageKey);
        string message = "";
        if (!InPlace(prefs))
            message = texts.Get(prefs == "kept" ? GameConstants.ResetPrefsKeptKey
                                : prefs == "unreadable" ? GameConstants.ResetPrefsUnreadableKey : GameConstants.ResetPrefsFailedKey);
        if (!InPlace(store))
        {
            // The store's part is finished later only through the note the
            // preferences keep.
            string part = !InPlace(prefs) ? GameConstants.ResetStoreAlsoKey
                          : store == "kept" ? GameConstants.ResetKeptMessageKey
                          : store == "failed" ? GameConstants.ResetStoreFailedKey
                          : store == "unreadable" ? GameConstants.ResetStoreUnreadableKey : GameConstants.ResetStoreRefusedKey;
            message += (message.Length > 0 ? "\n\n" : "") + texts.Get(part);
        }
        return message;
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
        // A race the store has yet to take (its disk full since) stays
        // noted beside this one: a game quit before the disk is back
        // reports both at the next start.
        string noted = PlayerPrefs.GetString(GameConstants.UnreportedBoardPref, "");
        if (noted.Length > 0)
            NoteEarlier(noted, PlayerPrefs.GetInt(GameConstants.UnreportedScorePref, 0));
        PlayerPrefs.SetInt(GameConstants.UnreportedScorePref, score);
        PlayerPrefs.SetString(GameConstants.UnreportedBoardPref, vehicleKey);
        s_RaceRefused = false;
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
    // store. The note of the reset stays until the store has it; the caller
    // saves the preferences once more when it has set what it shows.
    public static void Reset()
    {
        // The frame of the reset's saves, for tools that end the game
        // around them.
        GameTrace.Note("reset");
        Listen();
        bool ready = GameServiceBinding.IsPlayerAuthenticated();
        // Only a store that takes the reset answers it; one not signed in
        // has it finished at a later start, and the box says so.
        s_ResetAnswered = !ready;
        s_ResetStore = ready ? "made" : "refused";
        s_ResetPrefs = null;
        s_ResetRefused = !ready;
        PlayerPrefs.DeleteAll();
        AchievementTracker.Instance.ResetAll();
        // The statistics in memory go too: the next game over would write
        // the old totals back into the emptied preferences.
        StatsManager.Instance.ResetAll();
        PlayerPrefs.SetInt(GameConstants.UnfinishedResetPref, 1);
        PlayerPrefs.Save();
        if (ready)
            ResetStore();
    }

    static void ResetStore()
    {
        s_ResetsUnanswered++;
        GameServiceBinding.ResetAchievements();
    }

    // At start-up, once the player is signed in and the achievements are
    // registered: what a game ended before the store had its part left the
    // store without. Without a signed-in player the store would refuse it:
    // the notes wait for a later start.
    public static void CompleteUnfinished()
    {
        Listen();
        bool ready = GameServiceBinding.IsPlayerAuthenticated();
        s_ResetRefused = !ready;
        s_RaceRefused = !ready;
        if (ready && PlayerPrefs.GetInt(GameConstants.UnfinishedResetPref, 0) == 1)
            ResetStore();
        if (ready && RaceNoted())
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
    // player's best, so a report made twice changes nothing. The note stays
    // until the store has both.
    static void ReportUnreported()
    {
        if (!RaceNoted())
            return;
        if (!GameServiceBinding.IsGameServiceAvailable())
        {
            // No service on this device: nothing will ever take the race.
            ClearRaceNotes();
            return;
        }
        Hashtable earlier = EarlierRaces();
        foreach (DictionaryEntry race in earlier)
            ReportRace((int)race.Value, (string)race.Key);
        string board = PlayerPrefs.GetString(GameConstants.UnreportedBoardPref, "");
        if (board.Length > 0)
            ReportRace(PlayerPrefs.GetInt(GameConstants.UnreportedScorePref, 0), board);
    }

    static void ReportRace(int score, string board)
    {
        s_ReportsUnanswered += 2;
        GameServiceBinding.ReportScore(score, board);
        GameServiceBinding.ReportScore(score, GameConstants.LeaderboardCategory);
    }

    static bool RaceNoted()
    {
        return PlayerPrefs.GetString(GameConstants.UnreportedBoardPref, "").Length > 0 ||
               PlayerPrefs.GetString(GameConstants.UnreportedEarlierPref, "").Length > 0;
    }

    static void ClearRaceNotes()
    {
        PlayerPrefs.SetString(GameConstants.UnreportedBoardPref, "");
        PlayerPrefs.SetString(GameConstants.UnreportedEarlierPref, "");
    }

    // The races before the last one still to reach the store: each
    // leaderboard's best of them (a leaderboard keeps a player's best, so
    // the others would change nothing), as "board=score" lines. A line that
    // does not read so (a hand-edited file) is passed over.
    static Hashtable EarlierRaces()
    {
        Hashtable races = new Hashtable();
        foreach (string line in PlayerPrefs.GetString(GameConstants.UnreportedEarlierPref, "").Split('\n'))
        {
            int equals = line.LastIndexOf('=');
            int score;
            if (equals <= 0 || !int.TryParse(line.Substring(equals + 1), System.Globalization.NumberStyles.Integer,
                                             System.Globalization.CultureInfo.InvariantCulture, out score))
                continue;
            string board = line.Substring(0, equals);
            if (!races.ContainsKey(board) || (int)races[board] < score)
                races[board] = score;
        }
        return races;
    }

    static void NoteEarlier(string board, int score)
    {
        Hashtable races = EarlierRaces();
        if (races.ContainsKey(board) && (int)races[board] >= score)
            return;
        races[board] = score;
        System.Text.StringBuilder lines = new System.Text.StringBuilder();
        foreach (DictionaryEntry race in races)
        {
            if (lines.Length > 0)
                lines.Append('\n');
            lines.Append((string)race.Key).Append('=').Append(((int)race.Value).ToString(System.Globalization.CultureInfo.InvariantCulture));
        }
        PlayerPrefs.SetString(GameConstants.UnreportedEarlierPref, lines.ToString());
    }
}
