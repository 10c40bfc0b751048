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
        levels = list;
        StartCoroutine("LoadRoutine");
    }

    // A level loaded before the last one (the race before its track) may
    // say it is ready while what it shows has yet to come: the loading
    // screen stays until the last level is in and has run its first frame.
    bool m_Loading;
    bool m_FinishHeld;

    // A level the data lacks (its file missing or unreadable, or not in the
    // level list) gives no load: waiting on for it left the loading screen
    // up for good. The levels left are loaded again instead, with a notice;
    // when they cannot be either, the first level, which start-up loaded.
    IEnumerator LoadRoutine()
    {
        m_Loading = true;
        m_FinishHeld = false;
        bool goingBack = false;
        for (;;)
        {
            Application.LoadLevel(LevelLoadTexts.LoadingLevel);
            yield return 0;
            yield return new WaitForSeconds(0.1f);
            GC.Collect();
            string failed = null;
            foreach (string name in levels)
            {
                AsyncOperation load = Application.LoadLevelAdditiveAsync(name);
                if (load == null)
                {
                    failed = name;
                    break;
                }
                yield return load;
            }
            if (failed == null)
                break;
            string notice = string.Format(LevelLoadTexts.LevelFailedFormat, failed);
            Debug.Log(notice);
            ShowNotice(notice);
            ArrayList back = goingBack ? null : LevelLoadManager.Instance.GoBack();
            if (back == null || back.Count == 0)
            {
                levels = new ArrayList();
                Application.LoadLevel(0);
                break;
            }
            goingBack = true;
            levels = back;
        }
        yield return null;
        m_Loading = false;
        if (m_FinishHeld)
            FinishLoading();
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
        GUI.Label(new Rect(10f, 10f, Screen.width - 20, 60f), m_Notice);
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
