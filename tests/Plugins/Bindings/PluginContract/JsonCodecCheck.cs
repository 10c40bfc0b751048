using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Threading;
using VexelEngine;

// The plug-ins' JSON codec and the game service's records and manager
// conversions, on the texts the native side sends and on damaged ones.
public class JsonCodecCheck : SceneCheck
{
    class Record
    {
    }

    protected override IEnumerator Run()
    {
        Reading();
        Faults();
        Writing();
        Locale();
        Records();
        ManagerLists();
        yield return null;
    }

    void Reading()
    {
        Hashtable trailing = (Hashtable)JsonCodec.Decode("{\"a\": 1,}");
        CheckEqual(1L, (long)trailing.Count, "a comma after the last member");
        CheckEqual(1.0, (double)trailing["a"], "its value, a double");
        CheckEqual(1L, (long)((Hashtable)JsonCodec.Decode("{, \"a\": 1}")).Count, "a comma before the first member");
        ArrayList doubled = (ArrayList)JsonCodec.Decode("[1,,2]");
        CheckEqual(2L, (long)doubled.Count, "two commas between two numbers");
        ArrayList first = (ArrayList)JsonCodec.Decode("[1] [2, 3]");
        CheckEqual(1L, (long)first.Count, "two arrays: the first is read");
        Check(JsonCodec.LastDecodeSucceeded(), "text after the value is ignored");
        Hashtable nested = (Hashtable)JsonCodec.Decode(" {\"k\": [true, false, null, -2.5e1, \"s\"], \"k\": {}} ");
        Check(nested["k"] is Hashtable, "a repeated key: the later value");
        ArrayList values = (ArrayList)JsonCodec.Decode("[true, false, null, -2.5e1, \"s\\n\\\"\\/\"]");
        Check((bool)values[0] && !(bool)values[1] && values[2] == null, "keywords");
        CheckEqual(-25.0, (double)values[3], "a number with an exponent");
        CheckEqual("s\n\"/", (string)values[4], "escapes");
        CheckEqual("ab", (string)JsonCodec.Decode("\"a\\qb\""), "an unknown escape drops both characters");
        CheckEqual("é", (string)JsonCodec.Decode("\"\\u00e9\""), "a \\u escape is decoded");
        CheckEqual("\ud83d\ude00", (string)JsonCodec.Decode("\"\\ud83d\\ude00\""), "a surrogate pair is joined");
        CheckEqual("\ufffdx", (string)JsonCodec.Decode("\"\\ud83dx\""), "a lone surrogate is U+FFFD");
        Check(JsonCodec.Decode("null") == null && JsonCodec.LastDecodeSucceeded(), "null decodes to null, successfully");
    }

    void Faults()
    {
        string[][] cases = {
            // text, error index
            new string[] { "", "0" },
            new string[] { "True", "0" },
            new string[] { "  +1", "2" },
            new string[] { "{\"a\": \"x", "8" },
            new string[] { "{\"a\": 1", "7" },
            new string[] { "[1, 2", "5" },
            new string[] { "-", "0" },
            new string[] { "[1, 2.3.4]", "4" },
            new string[] { "{\"a\" 1}", "5" },
            new string[] { "\"\\u12\"", "3" },
        };
        foreach (string[] c in cases)
        {
            object value = "unset";
            Exception thrown = PluginProbe.Thrown(delegate { value = JsonCodec.Decode(c[0]); });
            CheckEqual("nothing", PluginProbe.TypeOf(thrown), "\"" + c[0] + "\" throws nothing");
            Check(value == null, "\"" + c[0] + "\" decodes to null");
            Check(!JsonCodec.LastDecodeSucceeded(), "\"" + c[0] + "\" reports failure");
            CheckEqual(long.Parse(c[1]), (long)JsonCodec.LastErrorIndex(), "\"" + c[0] + "\" error index");
        }
        JsonCodec.Decode("[1, 2, 3, 4, 5, x, 7, 8, 9, 10, 11, 12]");
        CheckEqual(", 5, x, 7, 8, 9, 10, ", JsonCodec.LastErrorSnippet(), "the snippet around the fault");
        JsonCodec.Decode("[]");
        CheckEqual("", JsonCodec.LastErrorSnippet(), "no fault, no snippet");
        Check(JsonCodec.Decode(null) == null, "a null text");

        // Nesting: the limit itself reads, one level more is refused with an
        // error, and far more (once a stack overflow) likewise.
        int limit = JsonCodec.MaxDepth;
        object deepest = JsonCodec.Decode(new string('[', limit) + new string(']', limit));
        Check(deepest is ArrayList && JsonCodec.LastDecodeSucceeded(), limit + " nested arrays read");
        string[] texts = {
            new string('[', limit + 1) + new string(']', limit + 1),
            Repeat("{\"a\":", limit) + "[1]" + new string('}', limit),
            new string('[', 100000),
        };
        int[] faults = { limit, limit * 5, limit };
        for (int i = 0; i < texts.Length; i++)
        {
            string deep = texts[i];
            ExpectLog(LogType.Error, "nested deeper than " + limit + " levels");
            object value = "unset";
            Exception thrown = PluginProbe.Thrown(delegate { value = JsonCodec.Decode(deep); });
            CheckEqual("nothing", PluginProbe.TypeOf(thrown), deep.Length + " characters nested: nothing thrown");
            Check(value == null && !JsonCodec.LastDecodeSucceeded(), deep.Length + " characters nested decode to null");
            CheckEqual((long)faults[i], (long)JsonCodec.LastErrorIndex(), "the fault is the first level too many");
        }
    }

    static string Repeat(string text, int count)
    {
        System.Text.StringBuilder builder = new System.Text.StringBuilder();
        for (int i = 0; i < count; i++)
            builder.Append(text);
        return builder.ToString();
    }

    void Writing()
    {
        CheckEqual("1", JsonCodec.Encode(1), "an int is written as a number");
        CheckEqual("\"\\u00e9\"", JsonCodec.Encode('é'), "a character outside ASCII as a \\u escape");
        Hashtable table = new Hashtable();
        table["n"] = 1;
        CheckEqual("{\"n\":1}", JsonCodec.Encode(table), "a table");
        table["r"] = new Record();
        CheckEqual(null, JsonCodec.Encode(table), "a table holding a record cannot be written");
        CheckEqual("[1, \"a\", true, null, [2.5]]", JsonCodec.Encode(new object[] { 1, "a", true, null, new ArrayList(new object[] { 2.5f }) }), "arrays and lists");
        CheckEqual("\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001~\\u007f\"", JsonCodec.Encode("\"\\/\b\f\n\r\t\u0001~\u007f"), "string escapes");
        CheckEqual(null, JsonCodec.Encode(double.NaN), "NaN cannot be written");
        string text = "é\n\"x\" \ud83d\ude00";
        CheckEqual(text, (string)JsonCodec.Decode(JsonCodec.Encode(text)), "a string survives encoding and decoding");

        // Writing nests as deep as reading: the limit itself is written,
        // deeper (a table or list that holds itself among them) is refused
        // with one error each, never a stack overflow.
        int limit = JsonCodec.MaxDepth;
        ArrayList deepest = new ArrayList();
        for (int i = 1; i < limit; i++)
            deepest = new ArrayList(new object[] { deepest });
        string written = JsonCodec.Encode(deepest);
        CheckEqual(new string('[', limit) + new string(']', limit), written, limit + " nested lists are written");
        Hashtable self = new Hashtable();
        self["me"] = self;
        ArrayList own = new ArrayList();
        own.Add(1);
        own.Add(own);
        Hashtable inner = new Hashtable();
        inner["list"] = new object[] { inner };
        object[] cases = { new ArrayList(new object[] { deepest }), self, own, inner };
        string[] names = { (limit + 1) + " nested lists", "a table holding itself", "a list holding itself", "a table holding itself through an array" };
        for (int i = 0; i < cases.Length; i++)
        {
            object value = cases[i];
            ExpectLog(LogType.Error, "nested deeper than " + limit + " levels (or a table that holds itself) cannot be written");
            string result = "unset";
            Exception thrown = PluginProbe.Thrown(delegate { result = JsonCodec.Encode(value); });
            CheckEqual("nothing", PluginProbe.TypeOf(thrown), names[i] + ": nothing thrown");
            CheckEqual(null, result, names[i] + ": encodes to null");
        }
    }

    void Locale()
    {
        CultureInfo saved = Thread.CurrentThread.CurrentCulture;
        Thread.CurrentThread.CurrentCulture = new CultureInfo("de-DE");
        try
        {
            CheckEqual(0.5, (double)JsonCodec.Decode("0.5"), "a decimal-comma locale: 0.5 reads as 0.5");
            CheckEqual("0.5", JsonCodec.Encode(0.5), "and writes as 0.5");
            List<GameServiceScore> scores = GameServiceScore.ListFromJson("[{\"category\":\"c\",\"date\":1.5,\"formattedValue\":\"1\",\"playerId\":\"p\",\"rank\":1,\"value\":1}]");
            CheckEqual(1500.0, (scores[0].date - new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc)).TotalMilliseconds, "a record's date too");
        }
        finally
        {
            Thread.CurrentThread.CurrentCulture = saved;
        }
    }

    void Records()
    {
        CheckEqual(0L, (long)GameServicePlayer.ListFromJson("[]").Count, "[] gives no players");
        CheckEqual(0L, (long)GameServiceScore.ListFromJson("[]").Count, "[] gives no scores");
        CheckEqual(0L, (long)GameServiceAchievement.ListFromJson("[]").Count, "[] gives no achievements");
        CheckEqual(0L, (long)GameServiceLeaderboard.ListFromJson("{}").Count, "{} gives no leaderboards");
        CheckEqual("InvalidCastException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { GameServicePlayer.ListFromJson("{}"); })), "{} is no player list");
        CheckEqual("NullReferenceException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { GameServicePlayer.ListFromJson("null"); })), "null is no player list");
        CheckEqual("InvalidCastException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { GameServiceScore.ListFromJson("[1]"); })), "an element that is no object");

        List<GameServicePlayer> players = GameServicePlayer.ListFromJson("[{\"playerId\":\"p1\",\"isFriend\":true},{\"playerId\":\"p2\",\"alias\":\"Two\",\"isFriend\":false}]");
        Check(players[0].alias == null && players[0].isFriend && players[1].alias == "Two" && !players[1].isFriend, "players in order, a missing alias is null");

        DateTime epoch = new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc);
        List<GameServiceScore> scores = GameServiceScore.ListFromJson(
            "[{\"category\":\"c\",\"date\":0.000000,\"formattedValue\":\"1234\",\"playerId\":\"p\",\"rank\":1,\"value\":1234}," +
            "{\"category\":\"c\",\"date\":1262304000.500000,\"formattedValue\":\"big\",\"playerId\":\"q\",\"rank\":2,\"value\":1099511627776,\"alias\":\"Q\",\"isFriend\":true}]");
        CheckEqual(2L, (long)scores.Count, "a score without isFriend keeps its list");
        CheckEqual(1234L, (long)scores[0].value, "value 1234");
        Check(scores[0].date == epoch && scores[0].date.Kind == DateTimeKind.Utc, "date 0 is 1970-01-01 UTC");
        Check(!scores[0].isFriend && scores[0].alias == null, "no isFriend: false; no alias: null");
        CheckEqual((long)int.MaxValue, (long)scores[1].value, "a value beyond 32 bits is clamped");
        Check(scores[1].date == new DateTime(2010, 1, 1, 0, 0, 0, 500, DateTimeKind.Utc), "2010-01-01 00:00:00.5 UTC");
        CheckEqual("NullReferenceException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { GameServiceScore.ListFromJson("[{\"category\":\"c\",\"date\":0,\"playerId\":\"p\",\"rank\":1}]"); })), "a score without a value");
        CheckEqual("FormatException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { GameServiceScore.ListFromJson("[{\"date\":0,\"rank\":1.5,\"value\":1}]"); })), "a rank that is not whole");

        List<GameServiceAchievement> achievements = GameServiceAchievement.ListFromJson(
            "[{\"identifier\":\"a\",\"hidden\":false,\"completed\":true,\"percentComplete\":50,\"lastReportedDate\":86400}]");
        CheckEqual(50f, achievements[0].percentComplete, "a whole percentage reads as 50.0");
        Check(achievements[0].lastReportedDate == epoch.AddDays(1) && achievements[0].completed && !achievements[0].isHidden, "86400 is 1970-01-02");
        CheckEqual("NullReferenceException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { GameServiceAchievement.ListFromJson("[{\"identifier\":\"a\",\"completed\":true,\"percentComplete\":1,\"lastReportedDate\":0}]"); })), "an achievement without hidden");

        List<GameServiceAchievementMetadata> metadata = GameServiceAchievementMetadata.ListFromJson(
            "[{\"identifier\":\"m\",\"achievedDescription\":\"done\",\"hidden\":true,\"maximumPoints\":10,\"title\":\"M\"}]");
        Check(metadata[0].maximumPoints == 10 && metadata[0].isHidden && metadata[0].unachievedDescription == null && metadata[0].title == "M", "an achievement description");

        List<GameServiceLeaderboard> boards = GameServiceLeaderboard.ListFromJson("{\"Best runs\":\"runs\",\"Odd\":3}");
        CheckEqual(2L, (long)boards.Count, "one leaderboard per member");
        foreach (GameServiceLeaderboard board in boards)
            Check(board.title == "Best runs" ? board.categoryId == "runs" : board.categoryId == null, "title -> category, a non-text value null");
    }

    int m_Lists;

    void OnScores(List<GameServiceScore> scores)
    {
        m_Lists++;
    }

    void ManagerLists()
    {
        GameServiceManager manager = GameObject.Find("GameServiceManager").GetComponent<GameServiceManager>();
        Check(manager != null, "the game-service manager took its class's name");
        CheckEqual("NullReferenceException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { manager.retrieveScoresDidLoad("not json"); })),
                   "a malformed list fails also without a listener");
        CheckEqual("InvalidCastException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { manager.achievementsDidLoad("{}"); })),
                   "an object where a list belongs");
        GameServiceManager.retrieveScoresDidLoadEvent += OnScores;
        m_Lists = 0;
        manager.retrieveScoresDidLoad("[]");
        CheckEqual(1L, (long)m_Lists, "an empty list is delivered");
        GameServiceManager.retrieveScoresDidLoadEvent -= OnScores;
    }
}
