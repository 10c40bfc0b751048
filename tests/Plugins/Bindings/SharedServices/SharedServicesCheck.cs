using System;
using System.Collections;
using VexelEngine;

// The small shared services: the text table, the key/value store, the
// device profile (its user number across a restart), the MD5 text, the
// interpolation functions and the achievement tracker's rules.
public class SharedServicesCheck : SceneCheck
{
    public TextAsset texts;
    public AudioClip blip;

    string Run2 { get { return Environment.GetEnvironmentVariable("VEXEL_SCENE_RUN") ?? "1"; } }

    protected override IEnumerator Run()
    {
        Texts();
        Store();
        Profile();
        Hashes();
        Interpolation();
        Tracker();
        HeldReports();
        yield return null;
    }

    void Texts()
    {
        CheckEqual(PluginTexts.MissingText, TextTable.Instance.Get("greeting"), "before any load: the placeholder");
        Check(!TextTable.Instance.IsLoaded(), "not loaded yet");
        TextTable.Instance.Load(texts);
        Check(TextTable.Instance.IsLoaded(), "loaded");
        CheckEqual("Hello", TextTable.Instance.Get("greeting"), "a content asset's text");
        CheckEqual("Good bye, é", TextTable.Instance.Get("farewell"), "non-ASCII text");
        CheckEqual("second", TextTable.Instance.Get("repeated"), "a repeated key: the later line wins");
        CheckEqual(PluginTexts.MissingText, TextTable.Instance.Get("no separator here"), "a line without the separator is skipped");
        CheckEqual("kept\r", TextTable.Instance.Get("cr"), "a carriage return stays part of the text");
        CheckEqual("parts", TextTable.Instance.Get("two"), "a second separator drops the rest");
        CheckEqual("empty key", TextTable.Instance.Get(null), "a null key reads as the empty key");
        CheckEqual(PluginTexts.MissingText, TextTable.Instance.Get("missing"), "a missing key");
        Check(TextTable.Instance == TextTable.Instance, "one instance");
    }

    void Store()
    {
        KeyValueStore store = KeyValueStore.Instance;
        CheckEqual(0L, (long)store.GetInt("none"), "missing int");
        CheckEqual(0f, store.GetFloat("none"), "missing float");
        CheckEqual("", store.GetString("none"), "missing string");
        Check(!store.GetBool("none") && !store.Contains("none"), "missing bool");
        store.Set("n", 5);
        store.Set("f", 0.5f);
        store.Set("s", "text");
        store.Set("b", true);
        store.Set("n", 6);
        CheckEqual(6L, (long)store.GetInt("n"), "Set replaces");
        CheckEqual(0.5f, store.GetFloat("f"), "float");
        CheckEqual("text", store.GetString("s"), "string");
        Check(store.GetBool("b") && store.Contains("b") && !store.Contains("B"), "bool; keys by exact text");
        CheckEqual("InvalidCastException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { store.GetFloat("n"); })), "an int read as a float");
        CheckEqual("NullReferenceException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { store.SetExisting("absent", 1); })), "SetExisting of a missing key");
        store.SetExisting("s", null);
        CheckEqual(null, store.GetString("s"), "a null string");
        store.Clear();
        Check(!store.Contains("n"), "Clear");
    }

    void Profile()
    {
        bool stored = PlayerPrefs.HasKey(PluginTexts.UserNumberKey);
        string before = stored ? PlayerPrefs.GetString(PluginTexts.UserNumberKey) : null;
        CheckEqual(Run2 == "2", stored, "the user number is stored only after the first run");
        DeviceProfile profile = DeviceProfile.Instance;
        int number;
        Check(int.TryParse(profile.userId, out number) && number >= 0 && number < 100000 && number.ToString() == profile.userId,
              "the user number is a whole number below 100000: " + profile.userId);
        CheckEqual(profile.userId, PlayerPrefs.GetString(PluginTexts.UserNumberKey), "and stored");
        if (stored)
            CheckEqual(before, profile.userId, "after a restart the stored number is reused");
        CheckEqual(0L, (long)profile.deviceKind, "platform 8, generation 0: kind 0");
        int[][] kinds = {
            new int[] { 0, 0, 12 }, new int[] { 1, 0, 13 }, new int[] { 5, 0, 17 }, new int[] { 7, 0, 18 }, new int[] { 11, 0, 19 },
            new int[] { 6, 0, 0 }, new int[] { 8, 1, 2 }, new int[] { 8, 9, 10 }, new int[] { 8, 10, 20 }, new int[] { 8, 11, 0 },
        };
        foreach (int[] k in kinds)
            CheckEqual((long)k[2], (long)DeviceProfile.DeviceKind(k[0], k[1]), "device kind of platform " + k[0] + ", generation " + k[1]);
    }

    void Hashes()
    {
        CheckEqual("d41d8cd98f00b204e9800998ecf8427e", HashUtil.Md5Hex(""), "MD5 of the empty text");
        CheckEqual("900150983cd24fb0d6963f7d28e17f72", HashUtil.Md5Hex("abc"), "MD5 of abc");
        CheckEqual("4d6a3b3f6d50b6cbb0d4d2f5c3ab5d87".Length, HashUtil.Md5Hex("é").Length, "32 digits");
        CheckEqual(HashUtil.Md5Hex("\u00e9"), HashUtil.Md5Hex("é"), "UTF-8 bytes");
    }

    void Interpolation()
    {
        CheckEqual(0f, InterpolationMath.SineBlend(0f, 10f, 0f), "SineBlend at 0");
        CheckEqual(10f, InterpolationMath.SineBlend(0f, 10f, 1f), "SineBlend at 1");
        CheckEqual(0f, InterpolationMath.SineBlend(0f, 10f, 2f), "SineBlend at 2: Sin(pi) clamps to start");
        CheckEqual(0f, InterpolationMath.CosineBlend(0f, 10f, 0f), "CosineBlend at 0");
        CheckEqual(10f, InterpolationMath.CosineBlend(0f, 10f, 1f), "CosineBlend at 1");
        CheckEqual(5f, InterpolationMath.HermiteBlend(0f, 10f, 0.5f), "HermiteBlend halfway");
        CheckEqual(10f, InterpolationMath.HermiteBlend(0f, 10f, 1f), "HermiteBlend at 1");
        CheckEqual(0f, InterpolationMath.HermiteBlend(0f, 10f, 2f), "HermiteBlend at 2: its factor -4 clamps to start");
        CheckEqual(new Vector3(5f, 10f, 0f), InterpolationMath.HermiteBlend(new Vector3(0f, 0f, 0f), new Vector3(10f, 20f, 0f), 0.5f), "HermiteBlend of vectors");
        CheckEqual(15f, InterpolationMath.LinearBlend(0f, 10f, 1.5f), "LinearBlend does not clamp");
        CheckEqual(0f, InterpolationMath.OvershootBlend(0f, 1f, 0f), "OvershootBlend at 0");
        CheckEqual(1f, InterpolationMath.OvershootBlend(0f, 1f, 1f), "OvershootBlend at 1");
        float highest = 0f;
        for (int i = 1; i < 100; i++)
            highest = Mathf.Max(highest, InterpolationMath.OvershootBlend(0f, 1f, i / 100f));
        Check(highest > 1f, "OvershootBlend passes beyond end");
        Quaternion turned = InterpolationMath.OvershootRotation(Quaternion.Euler(0f, 10f, 0f), Quaternion.Euler(0f, 350f, 0f), 1f);
        CheckEqual(-10f, Signed(turned.eulerAngles.y), 0.01f, "OvershootRotation ends on end, the short way");
        float[][] steps = {
            new float[] { 1f, 2f, 4f, 0f }, new float[] { 2f, 2f, 4f, 0f }, new float[] { 3f, 2f, 4f, 0.5f },
            new float[] { 4f, 2f, 4f, 1f }, new float[] { 5f, 2f, 4f, 1f },
            new float[] { 1f, 2f, 2f, 0f }, new float[] { 2f, 2f, 2f, 1f }, new float[] { 3f, 2f, 2f, 1f },
        };
        foreach (float[] s in steps)
            CheckEqual(s[3], InterpolationMath.SmoothStepRange(s[0], s[1], s[2]), "SmoothStepRange(" + s[0] + ", " + s[1] + ", " + s[2] + ")");
        CheckEqual(360f, InterpolationMath.AngleBlend(350f, 10f, 0.5f), "AngleBlend across 0 upwards");
        CheckEqual(0f, InterpolationMath.AngleBlend(10f, 350f, 0.5f), "AngleBlend across 0 downwards");
        CheckEqual(45f, InterpolationMath.AngleBlend(0f, 90f, 0.5f), "AngleBlend plain");
        Vector3 a = new Vector3(0f, 0f, 0f), b = new Vector3(1f, 0f, 0f), p = new Vector3(3f, 1f, 0f);
        CheckEqual(b, InterpolationMath.NearestPointOnSegment(a, b, p), "a point beyond the segment's end: the end");
        CheckEqual(new Vector3(3f, 0f, 0f), InterpolationMath.NearestPointOnLine(a, b, p), "on the line: the projection");
        CheckEqual(a, InterpolationMath.NearestPointOnSegment(a, b, new Vector3(-2f, 5f, 0f)), "before the start: the start");
        CheckEqual(a, InterpolationMath.NearestPointOnLine(a, a, p), "equal ends: the start");
        CheckEqual(a, InterpolationMath.NearestPointOnSegment(a, a, p), "equal ends: the start (segment)");
        Check(!InterpolationMath.IsNear(1f, 1f, 0f), "IsNear is strict");
        Check(InterpolationMath.IsNear(1f, 1.05f, 0.1f) && !InterpolationMath.IsNear(new Vector3(1f, 0f, 0f), a, 1f) &&
              InterpolationMath.IsNear(new Vector3(0.5f, 0f, 0f), a, 1f), "IsNear of numbers and vectors");
        CheckEqual(0f, InterpolationMath.DampedBounce(1f), "DampedBounce at 1");
    }

    static float Signed(float angle)
    {
        return angle > 180f ? angle - 360f : angle;
    }

    // The tracker's rules on a tracker of its own, with identifiers of this
    // run (the store keeps the earlier run's progress).
    void Tracker()
    {
        string one = "edge.one." + Run2, three = "edge.three." + Run2;
        AchievementTracker tracker = new AchievementTracker();
        tracker.SetCompletionSounds(new AudioClip[] { blip });
        tracker.Register(one, 1f);
        tracker.Register(three, 3f);
        CheckEqual("ArgumentException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { tracker.Register(one, 2f); })), "registering twice");
        CheckEqual("ArgumentNullException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { tracker.AddProgress(null, 1f); })), "a null identifier");
        tracker.AddProgress("never registered", 1f);
        Check(!tracker.IsServiceReady(), "the service is not ready before signing in");

        tracker.AddProgress(one, 1f);
        CheckEqual(100f, (float)tracker.pending[one], "target 1, add 1: 100 waits");
        Check(SoundManager.HasSound(PluginTexts.CompletionSoundName), "reaching the target exactly completes: the sound plays");
        CheckEqual(1f, PlayerPrefs.GetFloat(PluginTexts.ProgressKeyPrefix + one), "progress stored");
        tracker.AddProgress(three, 1f);
        CheckEqual(34f, (float)tracker.pending[three], "target 3, add 1: 34 waits");
        tracker.AddProgress(three, 1f);
        CheckEqual(67f, (float)tracker.pending[three], "a second add updates what waits");

        GameServiceBinding.AuthenticateLocalPlayer();
        Check(tracker.IsServiceReady(), "ready once signed in");
        PluginProbe.Control("record");
        tracker.AddProgress(one, 0.5f);
        string calls = PluginProbe.Control("calls");
        Check(calls.Contains("_gameServiceReportAchievement(\"" + one + "\", 100)"), "the first ready report sends all: above 100 is sent as 100");
        Check(calls.Contains("_gameServiceReportAchievement(\"" + three + "\", 67)"), "and the one waiting");
        CheckEqual(0L, (long)tracker.pending.Count, "nothing waits");
        CheckEqual(1.5f, tracker.Find(one).progress, "the stored progress is not clamped");

        PluginProbe.Control("fail service");
        tracker.AddProgress(three, 1f);
        CheckEqual(1L, (long)tracker.pending.Count, "a report waits again");
        tracker.ResetAll();
        CheckEqual(0L, (long)tracker.pending.Count, "ResetAll drops what waits");
        CheckEqual(0f, PlayerPrefs.GetFloat(PluginTexts.ProgressKeyPrefix + three), "ResetAll stores 0");
        CheckEqual(0f, tracker.Find(one).progress, "every record");
        PluginProbe.Control("reset");
    }

    // Reports held as the game holds them: a step reaches the store only
    // once the preferences hold it, at the race's end (its record) or at a
    // start, which reports every achievement as the preferences have it.
    // Sent at the step, a game killed before the next save left the store
    // ahead of the preferences for good.
    void HeldReports()
    {
        string held = "edge.held." + Run2;
        AchievementTracker tracker = AchievementTracker.Instance;
        tracker.Register(held, 4f);
        GameServiceBinding.AuthenticateLocalPlayer();
        tracker.holdReports = true;
        PluginProbe.Control("record");
        tracker.AddProgress(held, 1f);
        Check(!PluginProbe.Control("calls").Contains("ReportAchievement"), "a held step is not sent to a ready service");
        CheckEqual(25f, (float)tracker.pending[held], "it waits");
        GameRecord.EndRace(10, "edge.board." + Run2);
        string calls = PluginProbe.Control("calls");
        Check(calls.Contains("_gameServiceReportAchievement(\"" + held + "\", 25)"), "the race's end sends it with its record");
        CheckEqual(0L, (long)tracker.pending.Count, "nothing waits after the race's end");

        PluginProbe.Control("record");
        GameRecord.CompleteUnfinished();
        calls = PluginProbe.Control("calls");
        Check(calls.Contains("_gameServiceReportAchievement(\"" + held + "\", 25)"), "a start reports what the preferences hold");
        tracker.holdReports = false;
        PluginProbe.Control("reset");
    }
}
