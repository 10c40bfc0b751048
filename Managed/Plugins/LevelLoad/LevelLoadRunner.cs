using System;
using System.Collections;
using VexelEngine;

// Runs the loading across level loads: the loading level first, then the
// requested levels additively, in order. It also advances the frame-rate
// counter and the quality manager every frame.
public class LevelLoadRunner : MonoBehaviour
{
    public VexelEngine.Object screenPrefab;
    public ArrayList levels;

    static LevelLoadRunner s_Instance;
    static GameObject s_Root;

    public static LevelLoadRunner Instance
    {
        get
        {
            if (!s_Instance)
            {
                s_Instance = (LevelLoadRunner)FindObjectOfType(typeof(LevelLoadRunner));
                if (s_Instance)
                    DontDestroyOnLoad(s_Instance.gameObject);
            }
            if (!s_Instance)
            {
                s_Root = new GameObject(LevelLoadTexts.RunnerRoot);
                DontDestroyOnLoad(s_Root);
                s_Instance = (LevelLoadRunner)s_Root.AddComponent(typeof(LevelLoadRunner));
            }
            return s_Instance;
        }
    }

    public static GameObject Root
    {
        get { return s_Root; }
    }

    public void LoadLevel(string name)
    {
        ArrayList list = new ArrayList();
        list.Add(name);
        LoadLevels(list);
    }

    public void LoadLevels(ArrayList list)
    {
        if (s_Ending)
            return;
        levels = list;
        StartCoroutine("LoadRoutine");
    }

    // The game is ending: a level it cannot go on without could not be
    // loaded. From then on no request starts a load and the screen under
    // the notice takes no press: each would have tried the loads again and
    // said the ending again, and a screen that led on would have covered it.
    static bool s_Ending;

    public static bool IsEnding
    {
        get { return s_Ending; }
    }

    // A level loaded before the last one (the race before its track) may
    // say it is ready while what it shows has yet to come: the loading
    // screen stays until the last level is in and has run its first frame.
    bool m_Loading;
    bool m_FinishHeld;

    // A level the data lacks (its file missing or unreadable, or not in the
    // level list) gives no load: waiting on for it left the loading screen
    // up for good. The levels the request left are loaded instead, or, when
    // they cannot be either (or are the request itself: a race retried
    // whose level is gone), the levels the game's play began in; one notice
    // says where the game went. When none of them can be loaded, or the
    // loading level itself cannot (every load begins with it), the game has
    // nowhere to go: it says so and ends.
    IEnumerator LoadRoutine()
    {
        m_Loading = true;
        m_FinishHeld = false;
        LevelLoadManager manager = LevelLoadManager.Instance;
        // The lists tried and, for each, the level of it that failed.
        ArrayList tried = new ArrayList();
        ArrayList lostOf = new ArrayList();
        string refused = null;
        // 0: the request, 1: the levels it left, 2: the levels the play
        // began in.
        int way = 0;
        for (;;)
        {
            tried.Add(levels);
            // Whether the engine took the loading level shows in its queue,
            // empty before the request and not after it; a load still under
            // way (another request's) is waited out first. A build whose
            // level list has no loading level (a test level alone) loads
            // its levels over the scene without one.
            while (Application.isLoadingLevel)
                yield return null;
            Application.LoadLevel(LevelLoadTexts.LoadingLevel);
            bool needed = Application.CanStreamedLevelBeLoaded(LevelLoadTexts.LoadingLevel);
            string lost = Application.isLoadingLevel || !needed ? null : LevelLoadTexts.LoadingLevel;
            if (lost == null)
            {
                yield return 0;
                yield return new WaitForSeconds(0.1f);
                GC.Collect();
                foreach (string name in levels)
                {
                    AsyncOperation load = Application.LoadLevelAdditiveAsync(name);
                    if (load == null)
                    {
                        lost = name;
                        break;
                    }
                    yield return load;
                }
            }
            if (lost == null)
                break;
            lostOf.Add(lost);
            ArrayList next = null;
            // A level the player only passes through on the way to others
            // (the first start's tutorial before the race) that cannot be
            // loaded is passed by: the levels it leads to are loaded in its
            // place, as asked, without a notice (the level lookup named its
            // file once).
            if (way == 0 && lost != LevelLoadTexts.LoadingLevel && manager.onward != null && !WasTried(tried, manager.onward))
            {
                next = manager.PassBy();
                levels = next;
                continue;
            }
            if (refused == null)
                refused = lost;
            while (next == null && way < 2 && lost != LevelLoadTexts.LoadingLevel)
            {
                way++;
                ArrayList candidate = way == 1 ? manager.GoBack() : manager.GoHome();
                if (candidate != null && candidate.Count > 0 && !WasTried(tried, candidate))
                    next = candidate;
            }
            if (next == null)
            {
                // Named: the loading level, or else what the levels the play
                // began in lacked, the last way on.
                int home = lost == LevelLoadTexts.LoadingLevel || manager.home == null ? -1 : IndexTried(tried, manager.home);
                EndGame(home < 0 ? lost : (string)lostOf[home]);
                yield break;
            }
            levels = next;
        }
        // Passed through or not, the request is in: where it led on to is
        // no longer anyone's way.
        manager.onward = null;
        if (refused != null)
        {
            string notice = string.Format(way == 1 ? LevelLoadTexts.LevelFailedFormat : LevelLoadTexts.LevelFailedHomeFormat, refused);
            Debug.Log(notice);
            ShowNotice(notice);
        }
        yield return null;
        m_Loading = false;
        if (m_FinishHeld)
            FinishLoading();
    }

    static bool WasTried(ArrayList tried, ArrayList list)
    {
        return IndexTried(tried, list) >= 0;
    }

    static int IndexTried(ArrayList tried, ArrayList list)
    {
        for (int t = 0; t < tried.Count; t++)
        {
            ArrayList done = (ArrayList)tried[t];
            bool same = done.Count == list.Count;
            for (int i = 0; same && i < list.Count; i++)
                same = string.Equals((string)done[i], (string)list[i], StringComparison.Ordinal);
            if (same)
                return t;
        }
        return -1;
    }

    // A level the game cannot go on without could not be loaded: said, shown
    // for the notice's time, and the game ends (the player then ends with
    // status 1: no level was switched to after the one refused). Waited in
    // real time: a pause may have stopped the game's clock.
    public void EndGame(string level)
    {
        if (s_Ending)
            return;
        s_Ending = true;
        if (UIManager.Instance != null)
            UIManager.Instance.AcquireInputLock();
        string notice = string.Format(LevelLoadTexts.LevelFailedEndFormat, level);
        Debug.Log(notice);
        ShowNotice(notice);
        StartCoroutine("EndRoutine");
    }

    IEnumerator EndRoutine()
    {
        float until = Time.realtimeSinceStartup + LevelLoadTexts.NoticeSeconds;
        while (Time.realtimeSinceStartup < until)
            yield return null;
        Application.Quit();
    }

    public void FinishLoading()
    {
        if (m_Loading)
        {
            m_FinishHeld = true;
            return;
        }
        m_FinishHeld = false;
        LevelLoadManager.Instance.CloseScreen();
        GameObject loader = GameObject.Find(LevelLoadTexts.LoadingLevel);
        if (loader)
            Destroy(loader);
    }

    // A line over the game for a while, across level loads: why the player
    // is back where a load began.
    string m_Notice;
    float m_NoticeUntil;

    public void ShowNotice(string text)
    {
        m_Notice = text;
        m_NoticeUntil = Time.realtimeSinceStartup + LevelLoadTexts.NoticeSeconds;
    }

    public bool IsNoticeShown()
    {
        return m_Notice != null;
    }

    void OnGUI()
    {
        if (m_Notice == null)
            return;
        GUI.depth = -1;
        // As tall as its lines: a narrow screen wraps it into more of them.
        float width = Screen.width - 20;
        GUI.Label(new Rect(10f, 10f, width, GUI.skin.label.CalcHeight(new GUIContent(m_Notice), width)), m_Notice);
    }

    void Start()
    {
        // A runner made in code has no prefab: it leaves the manager's as it is.
        if (screenPrefab != null)
            LevelLoadManager.Instance.screenPrefab = screenPrefab;
    }

    void OnDestroy()
    {
        if (ReferenceEquals(s_Instance, this))
            s_Instance = null;
    }

    // The adaptive quality's step, once a frame.
    void Update()
    {
        FrameRateCounter.Instance.Tick();
        QualityManager.Instance.Update();
        if (m_Notice != null && Time.realtimeSinceStartup >= m_NoticeUntil)
            m_Notice = null;
    }
}
