using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// Shows one of its level's screens at a time: the old screen exits first,
// and only when it reports that it has left does the next one enter. Level
// loads go the same way, with the next level's start screen handed over
// through the run-time key/value store.
public class GameScreenManager : MonoBehaviour
{
    public GameScreen[] screens;
    public GameScreen current;
    public List<string> pendingLevels;
    public string startScreenName = "";
    public bool entering;
    public bool exiting;
    public bool levelLoadPending;

    void Start()
    {
        foreach (GameScreen screen in screens)
        {
            if (screen == null)
                continue;
            screen.SetManager(this);
            screen.gameObject.SetActiveRecursively(false);
        }
        KeyValueStore store = KeyValueStore.Instance;
        if (store.Contains(GameConstants.StartScreenKey))
            startScreenName = store.GetString(GameConstants.StartScreenKey);
        // A start screen no screen answers to would leave the level with no
        // screen at all: the first screen is shown instead.
        if (!string.IsNullOrEmpty(startScreenName) && Find(startScreenName) == null)
        {
            Debug.LogError("No screen is named \"" + startScreenName + "\"; the level starts at its first screen");
            startScreenName = "";
        }
        if (!string.IsNullOrEmpty(startScreenName))
            GoTo(startScreenName);
        else if (screens.Length > 0 && screens[0] != null)
            GoTo(screens[0].screenName);
    }

    public void GoTo(string name)
    {
        GameScreen next = Find(name);
        if (next == null)
        {
            // Switching to nothing would freeze the level with no screen.
            Debug.LogError("No screen is named \"" + name + "\"; the screen stays as it is");
            return;
        }
        if (current == null)
        {
            current = next;
            EnterScreen(current);
            return;
        }
        // While the old screen is still leaving, a request only changes
        // where the switch ends: the screen the switch was going to was
        // never entered, and leaving it too ended in two entries of the
        // last screen asked for (two requests in one switch, as a pause
        // pressed twice or a long frame brings them), or of the same screen
        // asked for twice.
        if (!exiting)
            ExitScreen(current);
        current = next;
    }

    public GameScreen Find(string name)
    {
        foreach (GameScreen screen in screens)
            if (screen != null && screen.screenName == name)
                return screen;
        return null;
    }

    public void OnScreenExited(GameScreen s)
    {
        s.gameObject.SetActiveRecursively(false);
        if (!levelLoadPending)
        {
            EnterScreen(current);
        }
        else
        {
            LevelLoadManager.Instance.LoadLevels(new ArrayList(pendingLevels));
            gameObject.SetActiveRecursively(false);
        }
        exiting = false;
    }

    void ExitScreen(GameScreen s)
    {
        exiting = true;
        StartCoroutine(s.ExitRoutine());
    }

    void EnterScreen(GameScreen s)
    {
        entering = true;
        s.gameObject.SetActiveRecursively(true);
        StartCoroutine(s.EnterRoutine());
    }

    public void LoadLevel(string level)
    {
        LoadLevels(new List<string> { level });
    }

    public void LoadLevels(List<string> levels)
    {
        KeyValueStore.Instance.Set(GameConstants.StartScreenKey, "");
        BeginLevelLoad(levels);
    }

    public void LoadLevelWithStartScreen(string level, string screen)
    {
        LoadLevelsWithStartScreen(new List<string> { level }, screen);
    }

    public void LoadLevelsWithStartScreen(List<string> levels, string screen)
    {
        KeyValueStore.Instance.Set(GameConstants.StartScreenKey, screen);
        BeginLevelLoad(levels);
    }

    void BeginLevelLoad(List<string> levels)
    {
        if (!levelLoadPending)
        {
            pendingLevels = levels;
            // A screen still leaving ends in the load when it has left.
            if (!exiting)
                ExitScreen(current);
        }
        BroadcastMessage(GameConstants.LeaveMessage, SendMessageOptions.DontRequireReceiver);
        levelLoadPending = true;
    }

    public GameScreen GetCurrent()
    {
        return current;
    }

    public bool IsBusy()
    {
        return entering || exiting;
    }

    public void ClearEntering()
    {
        entering = false;
    }
}
