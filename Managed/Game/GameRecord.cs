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
// The order and what the saves came to are kept by the courses
// (RecordCourses.cs): the store hears of a race or a reset only once the
// preferences answered that they hold its note, so a change the
// preferences did not take never reaches the store. The reset's box says
// "deleted" only when both files hold the reset, read from their answers
// as it shows, and otherwise which does not and what happens next; it says
// nothing before both have answered.
public static class GameRecord
{
    [DllImport("__Internal")] static extern string _storedFileAnswer(string file);

    static bool s_Listening;
    // The last reset's course and the races', through the files as the
    // engine has them.
    static readonly ResetCourse s_Reset = new ResetCourse();
    static readonly RaceCourse s_Race = new RaceCourse();
    static readonly EngineRecordFiles s_Files = new EngineRecordFiles();

    // The two files as the engine has them: the preferences (PlayerPrefs)
    // and the game service's store (through its binding, answered by its
    // manager's events).
    class EngineRecordFiles : IRecordFiles
    {
        public SaveAnswer Prefs()
        {
            return SaveAnswers.Parse(_storedFileAnswer("prefs"));
        }

        public SaveAnswer Store()
        {
            return SaveAnswers.Parse(_storedFileAnswer("store"));
        }

        public bool StoreTakes()
        {
            return GameServiceBinding.IsPlayerAuthenticated();
        }

        public void SavePrefs()
        {
            PlayerPrefs.Save();
        }

        public bool ResetNoted()
        {
            return PlayerPrefs.GetInt(GameConstants.UnfinishedResetPref, 0) == 1;
        }

        public void NoteReset(bool noted)
        {
            PlayerPrefs.SetInt(GameConstants.UnfinishedResetPref, noted ? 1 : 0);
        }

        public void HandStoreReset()
        {
            GameServiceBinding.ResetAchievements();
        }

        public bool RaceNoted()
        {
            return GameRecord.RaceNoted();
        }

        public void ClearRaceNotes()
        {
            GameRecord.ClearRaceNotes();
        }

        public int HandStoreRaces()
        {
            return ReportUnreported();
        }
    }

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

    // Each course's next step the files' answers allow: whether one still
    // waits for them (RecordPoll asks on each frame until none does).
    public static bool Poll()
    {
        s_Reset.Poll(s_Files);
        s_Race.Poll(s_Files);
        return s_Reset.Waits() || s_Race.Waits();
    }

    static void OnReportDone(string category)
    {
        s_Race.StoreDone(s_Files);
    }

    static void OnReportRefused(string category)
    {
        s_Race.StoreRefused(s_Files);
    }

    static void OnResetDone()
    {
        s_Reset.StoreDone(s_Files);
    }

    static void OnResetRefused(string why)
    {
        s_Reset.StoreRefused(s_Files);
    }

    // Whether the box can say what both files hold of the last reset: the
    // settings screens wait for it before they say anything of the reset.
    public static bool ResetAnswered()
    {
        return s_Reset.Answered(s_Files);
    }

    // Whether the last reset is in both files, each made (in place and on
    // the disk): false until both have answered.
    public static bool ResetStored()
    {
        return ResetAnswered() && s_Reset.PrefsPart(s_Files) == ResetPart.Made && s_Reset.StorePart(s_Files) == ResetPart.Made;
    }

    // The reset's box: its title and message, once ResetAnswered, from what
    // both files answer now. "Progress reset" only when both hold it;
    // otherwise the file that does not, and what happens next.
    public static string ResetTitle()
    {
        bool both = ResetCourse.Holds(s_Reset.PrefsPart(s_Files)) && ResetCourse.Holds(s_Reset.StorePart(s_Files));
        return TextTable.Instance.Get(both ? GameConstants.ResetDoneTitleKey : GameConstants.ResetKeptTitleKey);
    }

    public static string ResetMessage()
    {
        TextTable texts = TextTable.Instance;
        ResetPart prefs = s_Reset.PrefsPart(s_Files);
        ResetPart store = s_Reset.StorePart(s_Files);
        if (prefs == ResetPart.Made && store == ResetPart.Made)
            return texts.Get(GameConstants.ResetDoneMessageKey);
        if (ResetCourse.Holds(prefs) && ResetCourse.Holds(store))
            return texts.Get(GameConstants.ResetUnsyncedMessageKey);
        string message = "";
        if (!ResetCourse.Holds(prefs))
            message = texts.Get(prefs == ResetPart.Kept ? GameConstants.ResetPrefsKeptKey
                                : prefs == ResetPart.Unreadable ? GameConstants.ResetPrefsUnreadableKey : GameConstants.ResetPrefsFailedKey);
        if (!ResetCourse.Holds(store))
        {
            // The store's part is finished later only through the note the
            // preferences keep.
            string part = !ResetCourse.Holds(prefs) ? GameConstants.ResetStoreAlsoKey
                          : store == ResetPart.Kept ? GameConstants.ResetKeptMessageKey
                          : store == ResetPart.Failed ? GameConstants.ResetStoreFailedKey
                          : store == ResetPart.Unreadable ? GameConstants.ResetStoreUnreadableKey : GameConstants.ResetStoreRefusedKey;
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
        // The store hears of the race once the preferences hold its note.
        s_Race.Begin(s_Files);
        if (s_Race.Waits())
            RecordPoll.Ensure();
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
        PlayerPrefs.DeleteAll();
        AchievementTracker.Instance.ResetAll();
        // The statistics in memory go too: the next game over would write
        // the old totals back into the emptied preferences.
        StatsManager.Instance.ResetAll();
        // The preferences first, with the note; the store once they hold it.
        s_Reset.Begin(s_Files);
        if (s_Reset.Waits())
            RecordPoll.Ensure();
    }

    // At start-up, once the player is signed in and the achievements are
    // registered: what a game ended before the store had its part left the
    // store without. Without a signed-in player the store would refuse it:
    // the notes wait for a later start.
    public static void CompleteUnfinished()
    {
        Listen();
        s_Reset.CompleteUnfinished(s_Files);
        s_Race.CompleteUnfinished(s_Files);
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
    // The number of answers to come; -1 when no service on this device
    // will ever take them.
    static int ReportUnreported()
    {
        if (!RaceNoted())
            return 0;
        if (!GameServiceBinding.IsGameServiceAvailable())
            return -1;
        int reports = 0;
        Hashtable earlier = EarlierRaces();
        foreach (DictionaryEntry race in earlier)
            reports += ReportRace((int)race.Value, (string)race.Key);
        string board = PlayerPrefs.GetString(GameConstants.UnreportedBoardPref, "");
        if (board.Length > 0)
            reports += ReportRace(PlayerPrefs.GetInt(GameConstants.UnreportedScorePref, 0), board);
        return reports;
    }

    static int ReportRace(int score, string board)
    {
        GameServiceBinding.ReportScore(score, board);
        GameServiceBinding.ReportScore(score, GameConstants.LeaderboardCategory);
        return 2;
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
