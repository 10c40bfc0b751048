using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;

// The game service's records, read from the plug-in's JSON answers. A record
// that cannot be read fails its whole list (the failure reaches the caller).
// Numbers are read in the invariant culture.
static class GameServiceJson
{
    static readonly DateTime Epoch = new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc);

    public static string Text(Hashtable table, string key)
    {
        return table[key] as string;
    }

    // A missing entry is a null-reference failure, as reading its text is.
    public static string NumberText(object value)
    {
        if (value == null)
            throw new NullReferenceException("a number the game service's answer must hold is missing");
        return Convert.ToString(value, CultureInfo.InvariantCulture);
    }

    public static int Int(Hashtable table, string key)
    {
        return int.Parse(NumberText(table[key]), NumberStyles.Integer, CultureInfo.InvariantCulture);
    }

    // A value beyond 32 bits (a 64-bit score) is clamped instead of failing
    // the list.
    public static int ClampedInt(Hashtable table, string key)
    {
        object entry = table[key];
        long value;
        if (entry is double && Math.Abs((double)entry) >= 1e15 && Math.Floor((double)entry) == (double)entry)
            value = Math.Abs((double)entry) >= 9.2e18 ? (Math.Sign((double)entry) * long.MaxValue) : (long)(double)entry;
        else
            value = long.Parse(NumberText(entry), NumberStyles.Integer, CultureInfo.InvariantCulture);
        if (value > int.MaxValue)
            return int.MaxValue;
        if (value < int.MinValue)
            return int.MinValue;
        return (int)value;
    }

    public static DateTime Date(Hashtable table, string key)
    {
        return Epoch.AddSeconds(double.Parse(NumberText(table[key]), NumberStyles.Float, CultureInfo.InvariantCulture));
    }

    public static string DateText(DateTime date)
    {
        return date.ToString("yyyy-MM-dd HH:mm:ss.fff", CultureInfo.InvariantCulture);
    }

    public static ArrayList Array(string json)
    {
        object decoded = JsonCodec.Decode(json);
        if (decoded == null)
            throw new NullReferenceException("the game service's answer is not JSON: " + json);
        return (ArrayList)decoded;
    }
}

public class GameServicePlayer
{
    public string playerId;
    public string alias;
    public bool isFriend;

    public GameServicePlayer(Hashtable table)
    {
        playerId = GameServiceJson.Text(table, "playerId");
        alias = GameServiceJson.Text(table, "alias");
        // A player the service could not look up has no friendship: false.
        object friend = table["isFriend"];
        isFriend = friend != null && (bool)friend;
    }

    public static List<GameServicePlayer> ListFromJson(string json)
    {
        List<GameServicePlayer> list = new List<GameServicePlayer>();
        foreach (object element in GameServiceJson.Array(json))
            list.Add(new GameServicePlayer((Hashtable)element));
        return list;
    }

    public override string ToString()
    {
        return string.Format("<Player> playerId: {0}, alias: {1}, isFriend: {2}", playerId, alias, isFriend);
    }
}

public class GameServiceScore
{
    public string category;
    public string formattedValue;
    public string playerId;
    public string alias;
    public int value;
    public DateTime date;
    public int rank;
    public bool isFriend;

    public GameServiceScore(Hashtable table)
    {
        category = GameServiceJson.Text(table, "category");
        formattedValue = GameServiceJson.Text(table, "formattedValue");
        value = GameServiceJson.ClampedInt(table, "value");
        playerId = GameServiceJson.Text(table, "playerId");
        rank = GameServiceJson.Int(table, "rank");
        object friend = table["isFriend"];
        isFriend = friend != null && (bool)friend;
        alias = GameServiceJson.Text(table, "alias");
        date = GameServiceJson.Date(table, "date");
    }

    public static List<GameServiceScore> ListFromJson(string json)
    {
        List<GameServiceScore> list = new List<GameServiceScore>();
        foreach (object element in GameServiceJson.Array(json))
            list.Add(new GameServiceScore((Hashtable)element));
        return list;
    }

    public override string ToString()
    {
        return string.Format("<Score> category: {0}, formattedValue: {1}, date: {2}, rank: {3}, alias: {4}",
                             category, formattedValue, GameServiceJson.DateText(date), rank, alias);
    }
}

public class GameServiceAchievement
{
    public string identifier;
    public bool isHidden;
    public bool completed;
    public float percentComplete;
    public DateTime lastReportedDate;

    public GameServiceAchievement(Hashtable table)
    {
        identifier = GameServiceJson.Text(table, "identifier");
        isHidden = (bool)table["hidden"];
        completed = (bool)table["completed"];
        percentComplete = float.Parse(GameServiceJson.NumberText(table["percentComplete"]), NumberStyles.Float, CultureInfo.InvariantCulture);
        lastReportedDate = GameServiceJson.Date(table, "lastReportedDate");
    }

    public static List<GameServiceAchievement> ListFromJson(string json)
    {
        List<GameServiceAchievement> list = new List<GameServiceAchievement>();
        foreach (object element in GameServiceJson.Array(json))
            list.Add(new GameServiceAchievement((Hashtable)element));
        return list;
    }

    public override string ToString()
    {
        return string.Format("<Achievement> identifier: {0}, hidden: {1}, completed: {2}, percentComplete: {3}, lastReported: {4}",
                             identifier, isHidden, completed, percentComplete.ToString(CultureInfo.InvariantCulture),
                             GameServiceJson.DateText(lastReportedDate));
    }
}

public class GameServiceAchievementMetadata
{
    public string identifier;
    public string achievedDescription;
    public string unachievedDescription;
    public bool isHidden;
    public int maximumPoints;
    public string title;

    public GameServiceAchievementMetadata(Hashtable table)
    {
        identifier = GameServiceJson.Text(table, "identifier");
        achievedDescription = GameServiceJson.Text(table, "achievedDescription");
        unachievedDescription = GameServiceJson.Text(table, "unachievedDescription");
        isHidden = (bool)table["hidden"];
        maximumPoints = GameServiceJson.Int(table, "maximumPoints");
        title = GameServiceJson.Text(table, "title");
    }

    public static List<GameServiceAchievementMetadata> ListFromJson(string json)
    {
        List<GameServiceAchievementMetadata> list = new List<GameServiceAchievementMetadata>();
        foreach (object element in GameServiceJson.Array(json))
            list.Add(new GameServiceAchievementMetadata((Hashtable)element));
        return list;
    }

    public override string ToString()
    {
        return string.Format("<AchievementMetadata> identifier: {0}, hidden: {1}, maxPoints: {2}, title: {3}, achievedDescription: {4}, unachievedDescription: {5}",
                             identifier, isHidden, maximumPoints, title, achievedDescription, unachievedDescription);
    }
}

public class GameServiceLeaderboard
{
    public string categoryId;
    public string title;

    public static List<GameServiceLeaderboard> ListFromJson(string json)
    {
        List<GameServiceLeaderboard> list = new List<GameServiceLeaderboard>();
        object decoded = JsonCodec.Decode(json);
        if (decoded == null)
            throw new NullReferenceException("the game service's answer is not JSON: " + json);
        foreach (DictionaryEntry entry in (Hashtable)decoded)
        {
            GameServiceLeaderboard board = new GameServiceLeaderboard();
            board.title = entry.Key as string;
            board.categoryId = entry.Value as string;
            list.Add(board);
        }
        return list;
    }

    public override string ToString()
    {
        return string.Format("<Leaderboard> title: {0}, category: {1}", title, categoryId);
    }
}
