using System.Collections;
using VexelEngine;

// One achievement's progress towards its target, kept in the preferences.
public class AchievementProgress
{
    public string identifier = "";
    public float progress;
    public float target;
    public bool loaded;
    public bool justCompleted;

    string Key
    {
        get { return PluginTexts.ProgressKeyPrefix + identifier; }
    }

    public void Load()
    {
        if (loaded)
            return;
        progress = PlayerPrefs.GetFloat(Key, 0f);
        loaded = true;
    }

    public void Save()
    {
        Load();
        PlayerPrefs.SetFloat(Key, progress);
    }

    public void Reset()
    {
        progress = 0f;
        Save();
    }

    public float Ratio()
    {
        Load();
        return progress / target;
    }

    public bool TakeJustCompleted()
    {
        bool completed = justCompleted;
        justCompleted = false;
        return completed;
    }
}

// The player's progress towards each achievement, stored in the preferences
// and reported as a percentage to the game service; reports wait while the
// service is not ready and go with the next report that finds it ready.
public class AchievementTracker
{
    static AchievementTracker s_Instance;

    public Hashtable records = new Hashtable();
    // Identifier -> the newest percentage not yet sent.
    public Hashtable pending = new Hashtable();
    // Set by a game that stores progress and reports it as one record: the
    // reports wait in `pending` as they do for a service not ready, until
    // the game has saved the preferences and sends them (SendPending). Sent
    // at once, a report reached the store before the progress it counts
    // reached the preferences, and a game ended in between left the store
    // ahead for good.
    public bool holdReports;
    AudioClip[] completionSounds;

    public AchievementTracker()
    {
        if (s_Instance == null)
            s_Instance = this;
    }

    public static AchievementTracker Instance
    {
        get
        {
            if (s_Instance == null)
                new AchievementTracker();
            return s_Instance;
        }
    }

    public void Register(string identifier, float target)
    {
        AchievementProgress record = new AchievementProgress();
        record.identifier = identifier;
        record.target = target;
        record.Load();
        records.Add(identifier, record);
    }

    public AchievementProgress Find(string identifier)
    {
        return records[identifier] as AchievementProgress;
    }

    public void AddProgress(string identifier, float amount)
    {
        AchievementProgress record = Find(identifier);
        if (record == null)
            return;
        record.Load();
        float old = record.progress;
        record.progress = old + amount;
        // Reaching the target exactly completes it.
        if (old < record.target && record.progress >= record.target)
            record.justCompleted = true;
        Report(record);
        record.Save();
    }

    // Every registered record back to 0; reports still waiting would award
    // the reset achievements again, so they go too.
    public void ResetAll()
    {
        foreach (AchievementProgress record in records.Values)
            record.Reset();
        pending = new Hashtable();
    }

    public void SetCompletionSounds(AudioClip[] clips)
    {
        completionSounds = clips;
    }

    // What waits, to a service that is ready; otherwise it waits on.
    public void SendPending()
    {
        if (!IsServiceReady())
            return;
        foreach (DictionaryEntry entry in pending)
            GameServiceBinding.ReportAchievement((string)entry.Key, Mathf.Min((float)entry.Value, 100f));
        pending = new Hashtable();
    }

    public bool IsServiceReady()
    {
        return GameServiceBinding.IsGameServiceAvailable() && GameServiceBinding.IsPlayerAuthenticated();
    }

    void Report(AchievementProgress record)
    {
        bool completed = record.TakeJustCompleted();
        // The newest percentage replaces one still waiting.
        pending[record.identifier] = Mathf.Ceil(record.Ratio() * 100f);
        if (!holdReports)
            SendPending();
        if (completed && completionSounds != null)
            SoundManager.PlayRandomOnce(PluginTexts.CompletionSoundName, completionSounds);
        if (completed && System.Array.IndexOf(PluginTexts.ProfiledAchievements, record.identifier) >= 0)
            DeviceProfile.Instance.Track(record.identifier);
    }
}
