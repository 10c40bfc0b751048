using System.Collections;
using VexelEngine;

// Level loading behind a loading screen: four small levels (Start, the
// loading level, A and B). The check survives the loads; the reload of Start
// brings a second copy of it, which only notes that it came.
public class TweenLoadingCheck : SceneCheck
{
    static bool s_First = true;
    bool m_Copy;

    void Awake()
    {
        m_Copy = !s_First;
        s_First = false;
        if (!m_Copy)
            DontDestroyOnLoad(gameObject);
    }

    IEnumerator Until(System.Func<bool> condition, int frames)
    {
        for (int i = 0; i < frames && !condition(); i++)
        {
            yield return null;
        }
    }

    protected override IEnumerator Run()
    {
        if (m_Copy)
        {
            CheckEqual(2L, (long)FindObjectsOfType(typeof(TweenLoadingCheck)).Length, "the kept check and the one the reloaded level brought back");
            yield break;
        }
        yield return Frames(2);
        LevelLoadManager manager = LevelLoadManager.Instance;
        CheckEqual(1L, (long)manager.levels.Count, "the manager starts with one level");
        CheckEqual("Start", (string)manager.levels[0], "the level current at its creation");
        // A runner placed in the scene hands its screen prefab (here the
        // prefab's LoadingScreen component) over when it starts.
        LoadingScreen prefab = (LoadingScreen)Resources.Load("tween/loadingscreen", typeof(LoadingScreen));
        Check(prefab != null, "the screen prefab");
        GameObject placedObject = new GameObject("Runner");
        LevelLoadRunner placed = (LevelLoadRunner)placedObject.AddComponent(typeof(LevelLoadRunner));
        placed.screenPrefab = prefab;
        yield return null;
        Check(manager.screenPrefab == prefab, "the runner in the scene handed its screen over");
        Check(!manager.IsScreenUp(), "no screen yet");

        // Without a screen, finishing removes only the loading level's object.
        GameObject marker = new GameObject(LevelLoadTexts.LoadingLevel);
        GameObject bystander = new GameObject("bystander");
        LevelLoadRunner runner = LevelLoadRunner.Instance;
        Check(runner == placed, "the runner placed in the scene is the instance");
        runner.FinishLoading();
        yield return null;
        Check(marker == null && bystander != null, "only the loading level's object goes");
        Object.Destroy(bystander);

        // Reload right after start-up: the level current at creation, behind
        // the screen; a second request meanwhile is refused.
        manager.Reload();
        Check(manager.IsScreenUp(), "the screen is up");
        Check(manager.screen != null && manager.screen.active, "the screen's copy is active");
        Check(manager.screen != null && manager.screen.GetComponent(typeof(LoadingScreen)) != null,
              "a screen instantiated as its component is kept as its game object");
        ExpectLog(LogType.Log, "the level request is refused");
        manager.LoadLevel("LevelB");
        CheckEqual("Start", (string)manager.levels[0], "a refused request leaves the levels");
        yield return StartCoroutine(Until(() => FindObjectsOfType(typeof(TweenLoadingCheck)).Length == 2, 90));
        Check(GameObject.Find(LevelLoadTexts.LoadingLevel) != null, "the loading level is loaded");
        CheckEqual(2L, (long)FindObjectsOfType(typeof(TweenLoadingCheck)).Length, "Start is loaded again");
        CheckEqual("Start", (string)runner.levels[0], "the runner loaded the level current at creation");
        Check(manager.screen != null, "the screen stays until the game says so");
        runner.FinishLoading();
        yield return StartCoroutine(Until(() => !manager.IsScreenUp(), 60));
        Check(!manager.IsScreenUp(), "the screen closes and goes");
        Check(GameObject.Find(LevelLoadTexts.LoadingLevel) == null, "the loading level's object is removed");

        // Two levels: the loading level first, then both, in order.
        ArrayList two = new ArrayList();
        two.Add("LevelA");
        two.Add("LevelB");
        manager.LoadLevels(two);
        int loaderAt = -1, aAt = -1, bAt = -1;
        for (int i = 0; i < 90 && bAt < 0; i++)
        {
            if (loaderAt < 0 && GameObject.Find(LevelLoadTexts.LoadingLevel) != null)
                loaderAt = i;
            if (aAt < 0 && GameObject.Find("A") != null)
                aAt = i;
            if (bAt < 0 && GameObject.Find("B") != null)
                bAt = i;
            yield return null;
        }
        Check(loaderAt >= 0 && aAt > loaderAt && bAt > aAt, "the loading level, then A, then B (" + loaderAt + ", " + aAt + ", " + bAt + ")");
        // Printed so that the second run of the scene shows the loads end on
        // the same frames.
        Debug.Log("levels in at frames " + (frame - 1 - bAt + loaderAt) + ", " + (frame - 1 - bAt + aAt) + ", " + (frame - 1));
        Check(GameObject.Find("Runner") == null || GameObject.Find("Runner") == runner.gameObject, "the scene before is gone");
        Check(manager.IsScreenUp(), "the screen is up while loading");
        LevelLoadRunner.Instance.FinishLoading();
        yield return StartCoroutine(Until(() => !manager.IsScreenUp(), 60));
        Check(!manager.IsScreenUp(), "FinishLoading removes the screen");
        Check(GameObject.Find(LevelLoadTexts.LoadingLevel) == null, "and the loading level's object");
        Check(GameObject.Find("A") != null && GameObject.Find("B") != null, "both levels stay");

        // A level the data lacks (not in the level list; listed with its
        // file missing) after one that loads: the loading screen does not
        // wait for it for good. The levels left (A and B) are loaded again,
        // with a notice said and shown, and the screen stays until the game
        // says they are ready.
        string[][] requests = {
            new string[] { "LevelA", "Nowhere" },
            new string[] { "Gone" },
        };
        foreach (string[] request in requests)
        {
            string failed = request[request.Length - 1];
            ExpectLog(LogType.Error, "Level '" + failed + "' (");
            ExpectLog(LogType.Log, "The level \"" + failed + "\" could not be loaded: the game goes back to where it was.");
            manager.LoadLevels(new ArrayList(request));
            GameObject a = GameObject.Find("A");
            yield return StartCoroutine(Until(() => a == null, 30));
            Check(a == null, "the levels left were unloaded: " + failed);
            yield return StartCoroutine(Until(() => GameObject.Find("B") != null, 90));
            Check(GameObject.Find("A") != null && GameObject.Find("B") != null, "back to A and B after " + failed);
            CheckEqual(2L, (long)manager.levels.Count, "the manager's levels are the ones gone back to");
            CheckEqual("LevelB", (string)manager.levels[1], "the manager's levels are the ones gone back to");
            Check(LevelLoadRunner.Instance.IsNoticeShown(), "the notice is shown");
            Check(manager.IsScreenUp(), "the screen waits for the levels gone back to");
            LevelLoadRunner.Instance.FinishLoading();
            yield return StartCoroutine(Until(() => !manager.IsScreenUp(), 60));
            Check(!manager.IsScreenUp(), "the screen closes once they are ready: " + failed);
        }
        // The notice goes after its time.
        yield return StartCoroutine(Until(() => !LevelLoadRunner.Instance.IsNoticeShown(), 400));
        Check(!LevelLoadRunner.Instance.IsNoticeShown(), "the notice goes");
    }
}
