// The course of a change that reaches both stored files (the preferences,
// then the game service's store): each a small object with its states
// named and its steps in one place. They see the files only through
// IRecordFiles, so that the whole of their order can be tried against
// files that fail, refuse or are cut off at any step.

// What the saves of a stored file have come to, as the game reads it: one
// value for each thing the file can hold.
public enum SaveAnswer
{
    Waiting,    // a save of it is still to be written
    Made,       // the last save in place and on the disk
    InPlace,    // in place, its folder not forced to the disk yet
    Failed,     // the last save not made: the file as it was; tried again
    Unreadable, // there but could not be read: nothing is saved over it
    Kept,       // another program's file: nothing is saved over it
}

public static class SaveAnswers
{
    // The one reading of "stored": in place under the file's name, on the
    // disk or only its folder not yet.
    public static bool Stored(SaveAnswer answer)
    {
        return answer == SaveAnswer.Made || answer == SaveAnswer.InPlace;
    }

    // The native side's words: "made", "in place", "failed", "unreadable"
    // or "kept", after "waiting; " while a save is still to be written, and
    // before ": why".
    public static SaveAnswer Parse(string text)
    {
        if (text == null)
            return SaveAnswer.Failed;
        if (text.StartsWith("waiting"))
            return SaveAnswer.Waiting;
        int colon = text.IndexOf(':');
        string word = colon < 0 ? text : text.Substring(0, colon);
        switch (word)
        {
        case "made": return SaveAnswer.Made;
        case "in place": return SaveAnswer.InPlace;
        case "unreadable": return SaveAnswer.Unreadable;
        case "kept": return SaveAnswer.Kept;
        }
        return SaveAnswer.Failed;
    }
}

// The two files as the courses use them.
public interface IRecordFiles
{
    SaveAnswer Prefs();
    SaveAnswer Store();
    // A signed-in player: the store takes changes.
    bool StoreTakes();
    void SavePrefs();
    bool ResetNoted();
    void NoteReset(bool noted);
    // The store's reset, answered later by ResetCourse.StoreDone or
    // StoreRefused.
    void HandStoreReset();
    bool RaceNoted();
    void ClearRaceNotes();
    // Every noted race to the store: how many answers (RaceCourse.StoreDone
    // or StoreRefused) are to come; -1 when no service will ever take them.
    int HandStoreRaces();
}

// What the reset's box says of each file: its part.
public enum ResetPart
{
    Made,       // holds the reset
    InPlace,    // holds it, the disk not confirming it yet
    Failed,     // could not be written
    Unreadable, // could not be read: kept as it is
    Kept,       // another program's file: kept as it is
    Refused,    // the service did not take it (a player not signed in)
    Untouched,  // not asked: the preferences did not take the reset
}

// A reset: the preferences first, holding a note of what the store is still
// to get; the store only once they hold the note; the note cleared only
// once the store holds its part. A reset the preferences did not take
// leaves the store as it is (the note stays in memory, for a later save of
// them to store and a later start to finish).
public class ResetCourse
{
    public enum State
    {
        None,          // no reset in this run
        PrefsWriting,  // the preferences' save of it still to be answered
        PrefsRefused,  // they did not take it: the store not asked
        StoreWriting,  // they hold it; the store's reset asked, not answered
        StoreFailed,   // its save failed: made again later, answered then
        StoreRefused,  // it did not take it: the note stays for a later start
        Stored,        // both hold it
    }

    public State state = State.None;
    // The store's answers still to come (a start's reset included), and
    // whether one was refused since the note was set.
    int unanswered;
    bool refused;
    // The preferences held the reset once (a later answer is of later saves).
    bool prefsHeld;
    bool prefsMade;
    ResetPart storeRefusal = ResetPart.Refused;
    // What the preferences answered when they did not take it.
    SaveAnswer prefsRefusal = SaveAnswer.Failed;

    // The preferences emptied in memory: the note set and saved.
    public void Begin(IRecordFiles files)
    {
        state = State.PrefsWriting;
        prefsHeld = false;
        prefsMade = false;
        refused = false;
        files.NoteReset(true);
        files.SavePrefs();
        Poll(files);
    }

    // At a start, once the player is signed in: a reset the last run noted.
    public void CompleteUnfinished(IRecordFiles files)
    {
        refused = !files.StoreTakes();
        if (!refused && files.ResetNoted())
            Hand(files);
    }

    void Hand(IRecordFiles files)
    {
        unanswered++;
        files.HandStoreReset();
    }

    // Each step the files' answers allow, in order.
    public void Poll(IRecordFiles files)
    {
        SaveAnswer prefs = files.Prefs();
        if (SaveAnswers.Stored(prefs) && prefsHeld)
            prefsMade = prefsMade || prefs == SaveAnswer.Made;
        if ((state == State.PrefsWriting || state == State.PrefsRefused) && prefs != SaveAnswer.Waiting)
        {
            if (!SaveAnswers.Stored(prefs))
            {
                state = State.PrefsRefused;
                prefsRefusal = prefs;
            }
            else
            {
                prefsHeld = true;
                prefsMade = prefs == SaveAnswer.Made;
                if (files.StoreTakes())
                {
                    state = State.StoreWriting;
                    Hand(files);
                }
                else
                {
                    state = State.StoreRefused;
                    storeRefusal = ResetPart.Refused;
                }
            }
        }
        if (state == State.StoreWriting && files.Store() == SaveAnswer.Failed)
            state = State.StoreFailed;
    }

    public void StoreDone(IRecordFiles files)
    {
        if (unanswered > 0)
            unanswered--;
        if (state == State.StoreWriting || state == State.StoreFailed)
            state = State.Stored;
        // A newer reset whose store part is still to be handed keeps the
        // note its preferences hold.
        bool handed = state == State.Stored || state == State.None || state == State.StoreRefused;
        if (unanswered == 0 && !refused && handed && files.ResetNoted())
        {
            files.NoteReset(false);
            files.SavePrefs();
        }
    }

    public void StoreRefused(IRecordFiles files)
    {
        if (unanswered > 0)
            unanswered--;
        refused = true;
        if (state == State.StoreWriting || state == State.StoreFailed)
        {
            // The store's file says why: another program's, or one that
            // could not be read; a file the store did not touch means the
            // service itself refused.
            SaveAnswer store = files.Store();
            state = State.StoreRefused;
            storeRefusal = store == SaveAnswer.Kept ? ResetPart.Kept : store == SaveAnswer.Unreadable ? ResetPart.Unreadable : ResetPart.Refused;
        }
        files.NoteReset(true);
        files.SavePrefs();
    }

    // Whether a step may still be taken on a poll: the preferences' answer
    // is to come, or a save of them that failed may go through later.
    public bool Waits()
    {
        return state == State.PrefsWriting || (state == State.PrefsRefused && prefsRefusal == SaveAnswer.Failed);
    }

    // Whether the box can say what both files hold: each has answered, and
    // no save of the preferences is on its way.
    public bool Answered(IRecordFiles files)
    {
        Poll(files);
        if (state == State.PrefsWriting || state == State.StoreWriting)
            return false;
        return files.Prefs() != SaveAnswer.Waiting;
    }

    // What the preferences hold of the reset, as they answer now.
    public ResetPart PrefsPart(IRecordFiles files)
    {
        SaveAnswer now = files.Prefs();
        if (now == SaveAnswer.Kept)
            return ResetPart.Kept;
        if (now == SaveAnswer.Unreadable)
            return ResetPart.Unreadable;
        if (prefsHeld)
            return now == SaveAnswer.Made || prefsMade ? ResetPart.Made : ResetPart.InPlace;
        return ResetPart.Failed;
    }

    public ResetPart StorePart(IRecordFiles files)
    {
        switch (state)
        {
        case State.Stored: return files.Store() == SaveAnswer.InPlace ? ResetPart.InPlace : ResetPart.Made;
        case State.StoreFailed: return ResetPart.Failed;
        case State.StoreRefused: return storeRefusal;
        case State.None: return ResetPart.Made;
        }
        return ResetPart.Untouched;
    }

    public static bool Holds(ResetPart part)
    {
        return part == ResetPart.Made || part == ResetPart.InPlace;
    }
}

// A race's outcome: the preferences first, holding a note of the race;
// the store's reports only once they hold it; the note cleared only once
// the store answered every report handed since it was set, none refused.
public class RaceCourse
{
    public enum State
    {
        None,          // nothing noted to hand
        PrefsWriting,  // the note's save still to be answered: nothing handed yet
        PrefsRefused,  // not stored: handed once a later save of them is
        Reporting,     // handed to the store, answers to come
    }

    public State state = State.None;
    int unanswered;
    bool refused;
    SaveAnswer prefsRefusal = SaveAnswer.Failed;

    // The note set in memory: saved, then handed once stored.
    public void Begin(IRecordFiles files)
    {
        refused = false;
        state = State.PrefsWriting;
        files.SavePrefs();
        Poll(files);
    }

    // At a start, once signed in: the notes the preferences hold.
    public void CompleteUnfinished(IRecordFiles files)
    {
        refused = !files.StoreTakes();
        if (!refused && files.RaceNoted())
            Hand(files);
    }

    public void Poll(IRecordFiles files)
    {
        if (state != State.PrefsWriting && state != State.PrefsRefused)
            return;
        SaveAnswer prefs = files.Prefs();
        if (prefs == SaveAnswer.Waiting)
            return;
        if (SaveAnswers.Stored(prefs))
            Hand(files);
        else
        {
            state = State.PrefsRefused;
            prefsRefusal = prefs;
        }
    }

    // Whether a step may still be taken on a poll (as the reset's).
    public bool Waits()
    {
        return state == State.PrefsWriting || (state == State.PrefsRefused && prefsRefusal == SaveAnswer.Failed);
    }

    void Hand(IRecordFiles files)
    {
        state = State.Reporting;
        int answers = files.HandStoreRaces();
        if (answers < 0)
        {
            // No service on this device: nothing will ever take the race.
            files.ClearRaceNotes();
            state = State.None;
            return;
        }
        unanswered += answers;
        if (unanswered == 0)
            state = State.None;
    }

    public void StoreDone(IRecordFiles files)
    {
        if (unanswered > 0)
            unanswered--;
        if (unanswered == 0 && !refused && state == State.Reporting && files.RaceNoted())
        {
            files.ClearRaceNotes();
            files.SavePrefs();
        }
        if (unanswered == 0 && state == State.Reporting)
            state = State.None;
    }

    // The note stays, for a later start to complete. Saved again, should
    // the preferences' own save have failed meanwhile.
    public void StoreRefused(IRecordFiles files)
    {
        if (unanswered > 0)
            unanswered--;
        refused = true;
        if (unanswered == 0 && state == State.Reporting)
            state = State.None;
        files.SavePrefs();
    }
}
