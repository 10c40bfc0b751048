// The reset and a race through both stored files, by what each file does
// with its saves (taking them, failing once, failing until the quit, kept as
// another program's, unreadable, the service refusing) by where the run is
// cut off (a kill after each step, or the window closed once the box
// shows), with a writer as fast as the frames or slower: after the next
// start with the disk back, both files agree (both reset or neither; the
// race on both or on neither) with no note left over, and the reset's box
// said what that start finds.
//
// The files here behave as the engine's do: saves written in order on a
// writer of their own, a save of a file waiting taking the place of the
// newer one, a failed save made again at the next save of any file and at
// the quit, the store's answers reaching the game one frame later, a store
// change not made undone in memory.
//
// Usage: CourseTable.exe [--sample N] [--list] [--only TEXT]
using System;
using System.Collections.Generic;

enum Fault { None, Once, UntilQuit, Unreadable, Kept, Refused }

class Prefs
{
    public int best;          // the vehicle's best: 0 once reset
    public bool resetNoted;
    public int racedScore;    // a race's note: 0 for none
    public bool reset;        // the reset emptied them
    public Prefs Copy() { return (Prefs)MemberwiseClone(); }
    public override string ToString()
    {
        return "best " + best + (reset ? " reset" : "") + (resetNoted ? " reset-noted" : "") + (racedScore > 0 ? " race-noted " + racedScore : "");
    }
}

class Store
{
    public int best;          // the player's best on the leaderboards: 0 for none
    public Store Copy() { return (Store)MemberwiseClone(); }
    public override string ToString() { return "best " + best; }
}

class Job
{
    public bool prefs;
    public Prefs prefsBytes;
    public Store storeBytes;
    public List<Action<SaveAnswer>> answers = new List<Action<SaveAnswer>>();
}

class Files : IRecordFiles
{
    public Prefs prefsDisk, prefsMem;
    public Store storeDisk, storeMem, storeStored;
    public Fault prefsFault, storeFault;
    public bool quitting;
    public List<Job> queue = new List<Job>();
    public Job prefsRetry, storeRetry;
    public SaveAnswer prefsLast = SaveAnswer.Made, storeLast = SaveAnswer.Made;
    public bool prefsTried, storeTried;
    public List<Action> messages = new List<Action>();
    public ResetCourse reset = new ResetCourse();
    public RaceCourse race = new RaceCourse();
    public int writes;
    public bool heldAtBox;
    string prefsHanded;

    public Files(Prefs prefs, Store store, Fault prefsFault, Fault storeFault)
    {
        prefsDisk = prefs; storeDisk = store;
        this.prefsFault = prefsFault; this.storeFault = storeFault;
        prefsMem = prefs.Copy();
        prefsHanded = prefsMem.ToString();
        storeMem = store.Copy();
        storeStored = store.Copy();
        if (prefsFault == Fault.Unreadable)
        {
            // Read as nothing: empty in memory, the file kept as it is.
            prefsMem = new Prefs();
            prefsLast = SaveAnswer.Unreadable;
        }
        if (storeFault == Fault.Unreadable)
        {
            storeMem = new Store();
            storeStored = new Store();
            storeLast = SaveAnswer.Unreadable;
        }
    }

    bool Waits(bool prefs)
    {
        foreach (Job job in queue)
            if (job.prefs == prefs)
                return true;
        return false;
    }

    public SaveAnswer Prefs() { return Waits(true) ? SaveAnswer.Waiting : prefsLast; }
    public SaveAnswer Store() { return Waits(false) ? SaveAnswer.Waiting : storeLast; }
    public bool StoreTakes() { return storeFault != Fault.Refused; }

    void RetryFailed(bool except, List<Action<SaveAnswer>> handed)
    {
        foreach (bool prefs in new bool[] { false, true })
        {
            Job retry = prefs ? prefsRetry : storeRetry;
            if (retry == null)
                continue;
            if (prefs) prefsRetry = null; else storeRetry = null;
            Job newer = null;
            foreach (Job job in queue)
                if (job.prefs == prefs)
                    newer = job;
            if (handed != null && prefs == except)
                handed.AddRange(retry.answers);
            else if (newer != null)
                newer.answers.AddRange(retry.answers);
            else
                queue.Add(retry);
        }
    }

    void Enqueue(Job job)
    {
        List<Action<SaveAnswer>> handed = new List<Action<SaveAnswer>>();
        RetryFailed(job.prefs, handed);
        job.answers.InsertRange(0, handed);
        Job last = queue.Count > 0 ? queue[queue.Count - 1] : null;
        if (last != null && last.prefs == job.prefs)
        {
            last.prefsBytes = job.prefsBytes;
            last.storeBytes = job.storeBytes;
            last.answers.AddRange(job.answers);
        }
        else
            queue.Add(job);
    }

    public void SavePrefs()
    {
        if (prefsLast == SaveAnswer.Unreadable)
            return;
        if (prefsLast == SaveAnswer.Kept)
            return;
        // Saved only when changed since the last save handed, or when the
        // last one failed (then made again).
        bool failed = !Waits(true) && prefsLast == SaveAnswer.Failed;
        if (prefsMem.ToString() == prefsHanded && !failed)
            return;
        prefsHanded = prefsMem.ToString();
        Job job = new Job();
        job.prefs = true;
        job.prefsBytes = prefsMem.Copy();
        Enqueue(job);
    }

    // One save written; false when none waits.
    public bool WriteOne()
    {
        if (queue.Count == 0)
            return false;
        Job job = queue[0];
        queue.RemoveAt(0);
        writes++;
        Fault fault = job.prefs ? prefsFault : storeFault;
        bool first = job.prefs ? !prefsTried : !storeTried;
        if (job.prefs) prefsTried = true; else storeTried = true;
        SaveAnswer answer;
        if (fault == Fault.Kept)
            answer = SaveAnswer.Kept;
        else if (fault == Fault.UntilQuit || (fault == Fault.Once && first))
            answer = SaveAnswer.Failed;
        else
            answer = SaveAnswer.Made;
        if (job.prefs)
        {
            prefsLast = answer;
            if (answer == SaveAnswer.Made)
                prefsDisk = job.prefsBytes;
            if (answer == SaveAnswer.Failed)
                prefsRetry = job;
        }
        else
        {
            storeLast = answer;
            if (answer == SaveAnswer.Made)
                storeDisk = job.storeBytes;
            if (answer == SaveAnswer.Failed)
                storeRetry = job;
        }
        foreach (Action<SaveAnswer> told in job.answers)
            told(answer);
        return true;
    }

    public bool ResetNoted() { return prefsMem.resetNoted; }
    public void NoteReset(bool noted) { prefsMem.resetNoted = noted; }

    // A change of the store as the service makes it: answered done once in
    // place, failed (and undone) when its file is another program's or
    // could not be read, or when the player is not signed in.
    void ChangeAndSave(Action<Store> change, Action done, Action failed)
    {
        if (!StoreTakes() || storeLast == SaveAnswer.Unreadable || storeLast == SaveAnswer.Kept)
        {
            messages.Add(failed);
            return;
        }
        change(storeMem);
        Store saved = storeMem.Copy();
        bool said = false;
        Job job = new Job();
        job.storeBytes = saved;
        job.answers.Add(delegate(SaveAnswer answer) {
            if (SaveAnswers.Stored(answer))
                storeStored = saved;
            else if (answer == SaveAnswer.Kept)
                storeMem = storeStored.Copy();
            else
                return;
            if (said)
                return;
            said = true;
            messages.Add(answer == SaveAnswer.Kept ? failed : done);
        });
        Enqueue(job);
    }

    public void HandStoreReset()
    {
        ChangeAndSave(delegate(Store s) { s.best = 0; }, delegate { reset.StoreDone(this); }, delegate { reset.StoreRefused(this); });
    }

    public bool RaceNoted() { return prefsMem.racedScore > 0; }
    public void ClearRaceNotes() { prefsMem.racedScore = 0; }

    public int HandStoreRaces()
    {
        if (!RaceNoted())
            return 0;
        int score = prefsMem.racedScore;
        ChangeAndSave(delegate(Store s) { s.best = Math.Max(s.best, score); }, delegate { race.StoreDone(this); },
                      delegate { race.StoreRefused(this); });
        return 1;
    }

    // A frame: the answers posted since the last one reach the game.
    public void Frame()
    {
        List<Action> now = messages;
        messages = new List<Action>();
        foreach (Action message in now)
            message();
        reset.Poll(this);
        race.Poll(this);
    }

    // The quit: the preferences saved, every save waiting or to be made
    // again written; no answer reaches the game any more.
    public void Quit()
    {
        quitting = true;
        SavePrefs();
        RetryFailed(false, null);
        while (WriteOne())
        {
        }
    }
}

class Case
{
    public string name;
    public bool race;
    public Fault prefs, store;
    public bool slowWriter;
    public int killAt; // -1: the window closed once the box shows (or the run is quiet)
}

static class CourseTable
{
    const int kOldBest = 100;
    const int kRaceScore = 200;

    // The run up to its cut: the box's words when it showed (null if not).
    static string Run(Case c, Files files, out bool boxShown)
    {
        boxShown = false;
        string box = null;
        int steps = 0;
        if (c.race)
        {
            files.prefsMem.best = Math.Max(files.prefsMem.best, kRaceScore);
            files.prefsMem.racedScore = kRaceScore;
            files.race.Begin(files);
        }
        else
        {
            files.prefsMem = new Prefs();
            files.prefsMem.reset = true;
            files.reset.Begin(files);
            // The screen saves what it shows once more.
            files.SavePrefs();
        }
        for (int frame = 0; frame < 30; frame++)
        {
            // The writer: every save waiting (as fast as the frames), or one
            // save every other frame.
            if (!c.slowWriter || frame % 2 == 0)
            {
                do
                {
                    if (steps++ == c.killAt)
                        return box;
                } while (files.WriteOne() && !c.slowWriter);
            }
            if (steps++ == c.killAt)
                return box;
            files.Frame();
            if (!c.race && !boxShown && files.reset.Answered(files))
            {
                boxShown = true;
                ResetPart prefs = files.reset.PrefsPart(files), store = files.reset.StorePart(files);
                box = prefs + "/" + store;
                // What the files hold as it shows, for the box to say.
                files.heldAtBox = files.prefsDisk.reset && files.storeDisk.best == 0;
                // The window closed as the box shows.
                if (c.killAt < 0)
                    break;
            }
            // Nothing more to come: the run's steps are all taken.
            if (files.queue.Count == 0 && files.messages.Count == 0 && !files.race.Waits() && !files.reset.Waits() &&
                (c.race || boxShown))
                break;
        }
        if (c.killAt >= 0 && c.killAt >= steps)
            return "past the end";
        files.Quit();
        return box;
    }

    // The next start with the disk back and the player signed in: what a
    // start completes, then its quit.
    static Files NextStart(Files last)
    {
        Files files = new Files(last.prefsDisk.Copy(), last.storeDisk.Copy(), Fault.None, Fault.None);
        files.reset.CompleteUnfinished(files);
        files.race.CompleteUnfinished(files);
        files.SavePrefs();
        for (int frame = 0; frame < 10; frame++)
        {
            while (files.WriteOne())
            {
            }
            files.Frame();
        }
        files.Quit();
        return files;
    }

    // What is wrong with the case's end, or null.
    static string Check(Case c, string box, bool boxShown, bool heldAtBox, Files next)
    {
        Prefs prefs = next.prefsDisk;
        Store store = next.storeDisk;
        if (prefs.resetNoted || prefs.racedScore > 0)
            return "a note left after a start with the disk back: " + prefs;
        if (c.race)
        {
            if (prefs.best != store.best)
                return "the files disagree: prefs " + prefs + ", store " + store;
            return null;
        }
        bool prefsReset = prefs.reset, storeReset = store.best == 0;
        if (prefsReset != storeReset)
            return "the files disagree: prefs " + prefs + ", store " + store;
        if (!boxShown)
            return null;
        string[] parts = box.Split('/');
        bool prefsHolds = parts[0] == "Made" || parts[0] == "InPlace";
        bool storeHolds = parts[1] == "Made" || parts[1] == "InPlace";
        if (heldAtBox && !(prefsHolds && storeHolds))
            return "both files held the reset as the box showed, and it said " + box;
        // "Progress reset", or a store not yet holding it that a later start
        // finishes: the next start finds the reset.
        if (prefsHolds && !prefsReset)
            return "the box said the preferences hold the reset (" + box + "); the next start finds " + prefs;
        if (storeHolds && !storeReset)
            return "the box said the store holds the reset (" + box + "); the next start finds " + store;
        // Kept or unreadable: "the next start reads it as it is".
        if ((parts[0] == "Kept" || parts[0] == "Unreadable") && prefsReset)
            return "the box said the preferences are kept as they are (" + box + "); the next start finds them reset";
        return null;
    }

    static IEnumerable<Case> Cases()
    {
        Fault[] prefsFaults = { Fault.None, Fault.Once, Fault.UntilQuit, Fault.Unreadable, Fault.Kept };
        Fault[] storeFaults = { Fault.None, Fault.Once, Fault.UntilQuit, Fault.Unreadable, Fault.Kept, Fault.Refused };
        foreach (bool race in new bool[] { false, true })
            foreach (Fault prefs in prefsFaults)
                foreach (Fault store in storeFaults)
                    foreach (bool slow in new bool[] { false, true })
                        for (int kill = -1; kill < 100; kill++)
                        {
                            Case c = new Case();
                            c.race = race;
                            c.prefs = prefs;
                            c.store = store;
                            c.slowWriter = slow;
                            c.killAt = kill;
                            c.name = (race ? "race" : "reset") + ", prefs " + prefs + ", store " + store + (slow ? ", slow writer" : "") +
                                     (kill < 0 ? ", closed at the box" : ", killed at step " + kill);
                            yield return c;
                        }
    }

    static int Main(string[] args)
    {
        int sample = 1;
        string only = null;
        bool list = false;
        for (int i = 0; i < args.Length; i++)
        {
            if (args[i] == "--sample" && i + 1 < args.Length)
                sample = int.Parse(args[++i]);
            else if (args[i] == "--only" && i + 1 < args.Length)
                only = args[++i];
            else if (args[i] == "--list")
                list = true;
        }
        int cases = 0, failed = 0, n = 0;
        foreach (Case c in Cases())
        {
            if (only != null && !c.name.Contains(only))
                continue;
            Prefs home = new Prefs();
            home.best = kOldBest;
            Store store = new Store();
            store.best = kOldBest;
            Files files = new Files(home, store, c.prefs, c.store);
            bool boxShown;
            string box = Run(c, files, out boxShown);
            // A kill past the run's last step is the same case as the quit.
            if (box == "past the end")
                continue;
            if (n++ % sample != 0)
                continue;
            cases++;
            if (list)
            {
                Console.WriteLine(c.name);
                continue;
            }
            string wrong = Check(c, box, boxShown, files.heldAtBox, NextStart(files));
            if (wrong == null)
                continue;
            failed++;
            Console.WriteLine("FAIL " + c.name + ": " + wrong);
        }
        Console.WriteLine(cases + " cases, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
