using System.Collections.Generic;
using VexelEngine;

// The statistics, by number. 2 is not used.
public enum STATS_ID
{
    TOTAL_PLAY_TIME = 0,
    TOP_SPEED = 1,
    TOTAL_ORBS = 3,
    TOTAL_JUMPS = 4,
    RUNS_PLAYED = 5,
    BEST_FINAL_CHAIN = 6,
    MOST_ORBS_IN_RUN = 7,
    BEST_SCORE_VEHICLE_1 = 8,
    BEST_SCORE_VEHICLE_2 = 9,
    BEST_SCORE_VEHICLE_3 = 10,
    MOST_JUMPS_IN_RUN = 11,
    BEST_JUMP_CHAIN = 12,
    LONGEST_RUN = 13,
    BEST_SCORE_SUM = 14,
    SPARE_1 = 15,
    SPARE_2 = 16,
}

// One statistic: its all-time value (kept in the player preferences), the
// current run's value and whether the last report beat the stored best.
public class Stats
{
    public const int FormatNone = 0;
    public const int FormatTime = 1;
    public const int FormatFloat = 2;
    public const int FormatInteger = 3;

    public const int AggregateNone = 0;
    public const int AggregateSum = 1;
    public const int AggregateMaximum = 2;
    public const int AggregateMinimum = 3;

    public STATS_ID number;
    public int format;
    public int aggregation;
    public float value;
    public float runValue;
    public bool shown;
    public bool newRecord;

    public Stats(STATS_ID number, int format, int aggregation, bool shown)
    {
        this.number = number;
        this.format = format;
        this.aggregation = aggregation;
        this.shown = shown;
    }

    public void Reset()
    {
        value = 0;
        runValue = 0;
        newRecord = false;
    }

    public string GetValueText()
    {
        return FormatValue(value);
    }

    public string GetRunValueText()
    {
        return FormatValue(runValue);
    }

    public string FormatValue(float v)
    {
        switch (format)
        {
            case FormatTime:
                float minutes = Mathf.Floor(v / 60);
                float seconds = Mathf.Floor(v - minutes * 60);
                return Padded(minutes) + GameConstants.TimeSeparator + Padded(seconds);
            case FormatFloat:
                return v.ToString();
            case FormatInteger:
                return Mathf.RoundToInt(v).ToString();
            default:
                return "";
        }
    }

    static string Padded(float part)
    {
        string text = ((int)part).ToString();
        return part < 10 ? GameConstants.FillText + text : text;
    }
}

// The player's statistics, persisted as two float preferences each: the
// all-time value and the best single report.
public class StatsManager
{
    public Dictionary<STATS_ID, Stats> stats;
    // The registration order, which lists show.
    public List<STATS_ID> order;

    static StatsManager s_Instance;

    public StatsManager()
    {
        if (s_Instance != null)
            return;
        s_Instance = this;
        stats = new Dictionary<STATS_ID, Stats>();
        order = new List<STATS_ID>();
        Register(STATS_ID.BEST_SCORE_SUM, Stats.FormatInteger, Stats.AggregateMaximum, false);
        Register(STATS_ID.BEST_SCORE_VEHICLE_1, Stats.FormatInteger, Stats.AggregateMaximum, false);
        Register(STATS_ID.BEST_SCORE_VEHICLE_2, Stats.FormatInteger, Stats.AggregateMaximum, false);
        Register(STATS_ID.BEST_SCORE_VEHICLE_3, Stats.FormatInteger, Stats.AggregateMaximum, false);
        Register(STATS_ID.SPARE_1, Stats.FormatNone, Stats.AggregateNone, false);
        Register(STATS_ID.MOST_ORBS_IN_RUN, Stats.FormatInteger, Stats.AggregateMaximum, true);
        Register(STATS_ID.MOST_JUMPS_IN_RUN, Stats.FormatInteger, Stats.AggregateMaximum, true);
        Register(STATS_ID.BEST_FINAL_CHAIN, Stats.FormatInteger, Stats.AggregateMaximum, true);
        Register(STATS_ID.BEST_JUMP_CHAIN, Stats.FormatInteger, Stats.AggregateMaximum, true);
        Register(STATS_ID.LONGEST_RUN, Stats.FormatTime, Stats.AggregateMaximum, true);
        Register(STATS_ID.SPARE_2, Stats.FormatNone, Stats.AggregateNone, false);
        Register(STATS_ID.TOTAL_PLAY_TIME, Stats.FormatTime, Stats.AggregateSum, false);
        Register(STATS_ID.TOP_SPEED, Stats.FormatInteger, Stats.AggregateMaximum, true);
        Register(STATS_ID.TOTAL_ORBS, Stats.FormatInteger, Stats.AggregateSum, false);
        Register(STATS_ID.TOTAL_JUMPS, Stats.FormatInteger, Stats.AggregateSum, false);
        Register(STATS_ID.RUNS_PLAYED, Stats.FormatInteger, Stats.AggregateSum, false);
    }

    public static StatsManager Instance
    {
        get
        {
            if (s_Instance == null)
                new StatsManager();
            return s_Instance;
        }
    }

    public static string TotalKey(STATS_ID number)
    {
        return GameConstants.StatTotalPrefix + (int)number;
    }

    public static string BestKey(STATS_ID number)
    {
        return GameConstants.StatBestPrefix + (int)number;
    }

    void Register(STATS_ID number, int format, int aggregation, bool shown)
    {
        Stats record = new Stats(number, format, aggregation, shown);
        record.value = PlayerPrefs.GetFloat(TotalKey(number), 0);
        stats.Add(number, record);
        order.Add(number);
    }

    public Stats Get(STATS_ID number)
    {
        return stats[number];
    }

    public void Report(STATS_ID number, float v)
    {
        Stats record = stats[number];
        if (number == STATS_ID.BEST_SCORE_SUM)
            v = stats[STATS_ID.BEST_SCORE_VEHICLE_1].value + stats[STATS_ID.BEST_SCORE_VEHICLE_2].value + stats[STATS_ID.BEST_SCORE_VEHICLE_3].value;
        // A record stays flagged until the results screen shows it or a reset
        // clears it: a shorter jump chain later in the run must not hide it.
        string bestKey = BestKey(number);
        bool hasBest = PlayerPrefs.HasKey(bestKey);
        float best = hasBest ? PlayerPrefs.GetFloat(bestKey, 0) : 0;
        bool isRecord = false;
        switch (record.aggregation)
        {
            case Stats.AggregateSum:
                record.value += v;
                isRecord = hasBest && v > best;
                record.runValue = v;
                break;
            case Stats.AggregateMaximum:
                record.value = Mathf.Max(record.value, v);
                record.runValue = Mathf.Max(record.runValue, v);
                isRecord = hasBest && v > best;
                break;
            case Stats.AggregateMinimum:
                record.value = Mathf.Min(record.value, v);
                record.runValue = Mathf.Min(record.runValue, v);
                isRecord = hasBest && v < best;
                break;
        }
        if (isRecord)
        {
            record.newRecord = true;
            PlayerPrefs.SetFloat(bestKey, v);
        }
        if (!hasBest)
            PlayerPrefs.SetFloat(bestKey, v);
        PlayerPrefs.SetFloat(TotalKey(number), record.value);
        if (number == STATS_ID.BEST_SCORE_VEHICLE_1 || number == STATS_ID.BEST_SCORE_VEHICLE_2 || number == STATS_ID.BEST_SCORE_VEHICLE_3)
            Report(STATS_ID.BEST_SCORE_SUM, 0);
    }

    // A new run: its values start at 0, and a record flagged in a run that
    // never reached the results (left through the pause screen) is
    // dropped, so that it cannot show as this run's record.
    public void ResetRunValues()
    {
        foreach (STATS_ID number in order)
        {
            stats[number].runValue = 0;
            stats[number].newRecord = false;
        }
    }

    public void ResetAll()
    {
        foreach (STATS_ID number in order)
            stats[number].Reset();
    }
}
