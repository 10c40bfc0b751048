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
    // The screen an ending of the game leads to (the results after a
    // crash), from when it is asked for until that screen is entered. Not
    // a stored field: the level's data keeps its layout.
    string ending = "";

    public string Ending
    {
        get { return ending; }
    }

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
        // Once the game has asked for an ending, a screen change asked
        // before it and come due after it (the pause button's wait) is
        // void: it would cover the ending, and leaving the screen that
        // asked for it stranded the player without results.
        if (!string.IsNullOrEmpty(ending) && name != ending)
        {
            GameTrace.Note("refused " + name);
            return;
        }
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

    // The game's ending: `screen` after `delay` seconds, however the screen
    // that asked for it is left meanwhile (the wait is the manager's, not
    // that screen's, whose waits stop with it), and nothing else is shown
    // nor loaded before it.
    public void EndWith(string screen, float delay)
    {
        if (!string.IsNullOrEmpty(ending))
            return;
        ending = screen;
        StartCoroutine(EndingRoutine(screen, delay));
    }

    IEnumerator EndingRoutine(string screen, float delay)
    {
        yield return new WaitForSeconds(delay);
        GoTo(screen);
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
        GameTrace.Note("exit " + s.screenName);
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
        GameTrace.Note("enter " + s.screenName);
        entering = true;
        s.gameObject.SetActiveRecursively(true);
        StartCoroutine(s.EnterRoutine());
        // The ending is there: what it stores was stored as it entered, and
        // its buttons lead on from here.
        if (s.screenName == ending)
            ending = "";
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
        // A load asked for while an ending is on its way waits for it: the
        // player sees the ending's screen and leaves from there.
        if (!string.IsNullOrEmpty(ending))
        {
            GameTrace.Note("refused load");
            return;
        }
        GameTrace.Note("load " + string.Join(",", levels.ToArray()));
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
        if (current != null)
            GameTrace.Note("ready " + current.screenName);
        entering = false;
    }
}
