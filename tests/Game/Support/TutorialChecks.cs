using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// The tutorial level walked end to end, by taps (a tap every half second)
// or, without them, by each page's five-second clock: pass screen, driver,
// page A, driver, page B, driver, page C, driver, then the level list the
// menu left, entered at the menu's return screen. Tweens are logged with
// their times and page A's tables checked against them.
public class TutorialChecks : SceneCheck
{
    public bool byTaps;
    // A variant: the walk it expects, whether the menu left a level list,
    // and how many pages the driver holds.
    public string walk = "Pass TutorialDriver PageA TutorialDriver PageB TutorialDriver PageC TutorialDriver";
    public bool withList = true;
    public int pageCount = 3;
    // A variant: one tap this many seconds into page A (the input script's),
    // the rest by the clocks; page A's clock must not also switch.
    public float tapIntoPageA = -1;

    class Tween
    {
        public string page;
        public float time;
        public string text;
    }

    RecordingSounds m_Sounds = new RecordingSounds();
    GameScreenManager m_Manager;
    List<string> m_Screens = new List<string>();
    List<float> m_ScreenTimes = new List<float>();
    List<Tween> m_Tweens = new List<Tween>();
    float m_LoadTime = -1;

    // The test data has no level after the tutorial: the game goes back to
    // the tutorial level, whose copy of this check only notes that it came.
    static bool s_First = true;
    bool m_Copy;

    void Awake()
    {
        m_Copy = !s_First;
        s_First = false;
        if (m_Copy)
            return;
        GameServices.Sounds = m_Sounds;
        PlaySetup.Instance.levelsToLoad = withList ? new List<string> { "AfterTutorial" } : null;
        PlaySetup.Instance.returnScreen = withList ? "Stats" : "";
        // The variants with a list stand for the first start, which owes
        // the tutorial; the others for the extras' tutorial, which owes
        // nothing.
        PlaySetup.Instance.tutorialOwed = withList;
        TextTable.Instance.LoadText("tutorial.device.phone\tphone\ntutorial.device.tablet\ttablet\n" +
                                    "tutorial.hint.a\tTap your {device}\ntutorial.hint.b\tTilt\ntutorial.hint.c\tGo\n" +
                                    "tutorial.hint.keys\tPress the keys\n");
        TutorialTweens.started = delegate(string kind, GameObject target, Vector3 value, float duration, string ease)
        {
            Tween t = new Tween();
            t.page = m_Manager != null && m_Manager.current != null ? m_Manager.current.screenName : "";
            t.time = Time.time;
            t.text = kind + " " + target.name + " " + value.x + "," + value.y + "," + value.z + " " + duration + " " + ease;
            m_Tweens.Add(t);
        };
    }

    void Update()
    {
        if (m_Copy)
            return;
        if (m_Manager == null)
            m_Manager = (GameScreenManager)FindObjectOfType(typeof(GameScreenManager));
        Note();
    }

    void LateUpdate()
    {
        Note();
    }

    // Screens as the manager names them current; a page counts from the
    // frame it became current (its enter routine starts there).
    void Note()
    {
        if (m_Manager == null || m_Manager.current == null)
            return;
        string name = m_Manager.current.screenName;
        if (m_Screens.Count == 0 || m_Screens[m_Screens.Count - 1] != name)
        {
            m_Screens.Add(name);
            m_ScreenTimes.Add(Time.time);
        }
        if (m_Manager.levelLoadPending && m_LoadTime < 0)
            m_LoadTime = Time.time;
    }

    // Checks a step table against the log from the tween `first` on: the
    // tweens in order, each row's tweens a frame apart at most, every row
    // started when the wait before it is over (within one frame step).
    void CheckTable(string what, string first, string[] rows, float[] waits)
    {
        int start = -1;
        for (int i = 0; i < m_Tweens.Count && start < 0; i++)
            if (m_Tweens[i].text == first)
                start = i;
        if (!Check(start >= 0 && start + rows.Length <= m_Tweens.Count, what + ": its first tween was started"))
            return;
        float step = Time.deltaTime;
        for (int k = 0; k < rows.Length; k++)
        {
            Tween t = m_Tweens[start + k];
            CheckEqual(rows[k], t.text, what + ", tween " + k);
            if (k > 0 && waits[k] >= 0)
            {
                float d = t.time - m_Tweens[start + k - 1].time;
                Check(d >= waits[k] - 1e-4f && d <= waits[k] + step + 1e-4f, what + ", tween " + k + " after " + waits[k] + " s (" + d + ")");
            }
        }
    }

    protected override IEnumerator Run()
    {
        if (m_Copy)
        {
            Check(FindObjectsOfType(typeof(TutorialChecks)).Length >= 2, "the tutorial level is back after the failed load");
            yield break;
        }
        // The test data holds neither the loading level nor the menu's.
        ExpectLog(LogType.Error, "Level 'Loader' (-1) couldn't be loaded");
        ExpectLog(LogType.Error, "Level '" + (withList ? "AfterTutorial" : GameConstants.TutorialDefaultLevel) + "' (-1) couldn't be loaded");
        // The tutorial level gone back to starts at the menu's return
        // screen, which it lacks.
        if (withList)
            ExpectLog(LogType.Error, "No screen is named \"Stats\"");
        CheckEqual("phone", TutorialHint.DeviceWord(767), "767 points wide: the phone word");
        CheckEqual("tablet", TutorialHint.DeviceWord(768), "768: the tablet word");
        yield return null;
        CheckEqual(0L, (long)PlayerPrefs.GetInt(GameConstants.FirstStartPref, 0), "the first start not noted before the pages begin");
        TutorialHint hint = (TutorialHint)FindObjectOfType(typeof(TutorialHint));
        CheckEqual(Vector3.zero, hint.text.transform.localScale, "the hint box starts shrunk");
        Check(hint.screens == m_Manager, "and finds the screen manager");

        // Every text the hint box shows on the way.
        List<string> hints = new List<string>();
        for (int i = 0; i < 600 && m_LoadTime < 0; i++)
        {
            if (!hints.Contains(hint.text.Text))
                hints.Add(hint.text.Text);
            yield return null;
        }
        // Nothing tilts here (a desktop, a headless run): the first page
        // names the keys rather than a phone to tilt.
        if (m_Screens.Contains("PageA"))
            Check(hints.Contains("Press the keys") && !hints.Contains("Tap your phone"), "page A names the keys where nothing tilts: " +
                  string.Join(" | ", hints.ToArray()));
        CheckEqual(GameConstants.TutorialHintA, TutorialHint.SteerHintKey(new Vector3(0, 0, -1)), "a device lying flat gets the tilt hint");
        CheckEqual(walk, string.Join(" ", m_Screens.ToArray()), "the walk");
        CheckEqual(withList ? 1L : 0L, (long)PlayerPrefs.GetInt(GameConstants.FirstStartPref, 0),
                   withList ? "the first start noted once the pages began" : "a tutorial nothing owed notes no first start");
        Check(m_LoadTime > 0, "ends in a level load");
        if (tapIntoPageA >= 0)
        {
            CheckEqual(1, m_Sounds.Count("once " + GameConstants.TutorialTapSound), "one tap");
            int a = m_Screens.IndexOf("PageA");
            if (a >= 0)
                CheckEqual(tapIntoPageA, m_ScreenTimes[a + 1] - m_ScreenTimes[a], 0.06f, "page A is left by the tap");
            int b = m_Screens.IndexOf("PageB");
            // Page B stays its full time: page A's clock, ending while B
            // shows, must not send it on.
            if (b >= 0)
                CheckEqual(5.1f, m_ScreenTimes[b + 1] - m_ScreenTimes[b], 0.06f, "page B is left by its own clock");
        }
        else if (byTaps)
        {
            Check(m_LoadTime < 5 * pageCount, "by taps well before the page clocks could run out");
            CheckEqual(pageCount, m_Sounds.Count("once " + GameConstants.TutorialTapSound), "one tap sound a page");
        }
        else
        {
            Check(m_LoadTime >= 5 * pageCount, "by the pages' clocks");
            CheckEqual(0, m_Sounds.Count("once"), "no taps, no tap sounds");
            int a = m_Screens.IndexOf("PageA");
            // The page's clock starts with its enter routine, once the
            // driver has left (0.1 s after the page became current).
            if (a >= 0)
                CheckEqual(5.1f, m_ScreenTimes[a + 1] - m_ScreenTimes[a], 0.06f, "page A is left 5 s after it began to enter");
        }
        CheckEqual(withList ? "AfterTutorial" : GameConstants.TutorialDefaultLevel,
                   m_Manager.pendingLevels == null ? "none" : string.Join(" ", m_Manager.pendingLevels.ToArray()),
                   withList ? "the menu's level list" : "no list: the default level");
        CheckEqual(withList ? "Stats" : "", KeyValueStore.Instance.GetString(GameConstants.StartScreenKey), "entered at the menu's return screen");
        CheckEqual("", PlaySetup.Instance.returnScreen, "which the record forgets");
        CheckEqual(pageCount, ((TutorialDriverScreen)m_Manager.Find("TutorialDriver")).pageIndex, "the driver counted its pages");
        hint.ShowHint("Tap your {device}");
        CheckEqual("Tap your phone", hint.text.Text, "480 points wide: the phone word in the hint");

        if (pageCount != 3)
        {
            // Page C twice: the second entry slides G2 to the pose its first
            // entry recorded.
            int homes = 0;
            foreach (Tween t in m_Tweens)
                if (t.text == "move G2 1,0,0 0.3 BackOut")
                    homes++;
            CheckEqual(2, homes, "page C entered twice slides G2 home twice, to its first pose");
            yield return Frames(10);
            Check(!m_Manager.gameObject.active, "the manager's level is left");
            yield break;
        }

        // Page A's tables; a 0 wait is the same row.
        CheckTable("page A enters", "rotY E5 0,0,0 0.3 BackOut",
                   new string[] { "rotY E5 0,0,0 0.3 BackOut", "rotY E1 0,0,0 0.3 BackOut", "scale E2 1,1,1 0.3 BackOut",
                                  "scale E3 1,1,1 0.3 BackOut", "scale E4 1,1,1 0.3 BackOut", "pop Hint 1,1,1 0.3 BackOut" },
                   new float[] { 0, 0.3f, 0.3f, 0.3f, 0.4f, 0.3f });
        CheckTable("page A leaves in reverse, then hides the hint", "scale E4 0,0,0 0.3 QuadIn",
                   new string[] { "scale E4 0,0,0 0.3 QuadIn", "scale E3 0,0,0 0.2 QuadIn", "scale E2 0,0,0 0.2 QuadIn",
                                  "rotY E1 0,75,0 0.3 QuadIn", "rotY E5 0,-82,0 0.3 QuadIn", "pop Hint 0,0,0 0.2 QuadIn" },
                   new float[] { 0, 0.3f, 0.2f, 0.2f, 0.3f, 0.3f });
        CheckTable("page B enters", "rotY F5 0,0,0 0.3 BackOut",
                   new string[] { "rotY F5 0,0,0 0.3 BackOut", "rotZ F2 0,0,0 0.3 BackOut", "scale F1 1,1,1 0.3 ElasticOut",
                                  "rotZ F4 0,0,0 0.3 BackOut", "scale F3 1,1,1 0.3 ElasticOut", "pop Hint 1,1,1 0.3 BackOut" },
                   new float[] { 0, 0.5f, 0, 0, 0, 0.5f });
        CheckTable("page C slides G2 home", "rotY G3 0,0,0 0.3 BackOut",
                   new string[] { "rotY G3 0,0,0 0.3 BackOut", "rotY G1 0,0,0 0.3 BackOut", "move G2 1,0,0 0.3 BackOut", "pop Hint 1,1,1 0.3 BackOut",
                                  "move G2 1,1.5,0 0.3 QuadIn" },
                   new float[] { 0, 0.3f, 0.3f, 0.3f, -1 });

        // The driver leaves in 0.1 s, then the loads start.
        yield return Frames(10);
        Check(!m_Manager.gameObject.active, "the manager's level is left");
    }
}
