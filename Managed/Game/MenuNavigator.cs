using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// One place of the menu: its screen, where the rig stands there, the path
// that leads to it and the stop that going back from it leads to.
[Serializable]
public class MenuStop
{
    public string name;
    public MenuScreen screen;
    public Transform anchor;
    public string pathName;
    public string backName;
}

// Owns the menu's stops and moves between them: a jump, or a flight of the
// camera rig along a named path while the screens cross-fade. Also opens the
// menu at a screen other code asked for and starts level loads from it.
public class MenuNavigator : MonoBehaviour
{
    public GameObject rig;
    public GameObject follower;
    public MenuStop[] stops;
    // Stops of the array above, not records of their own: the scene never
    // stores them (a stored record would be a copy, never empty).
    [NonSerialized] public MenuStop currentStop;
    [NonSerialized] public MenuStop previousStop;
    public string forwardEase = GameConstants.MenuForwardEase;
    public string backEase = GameConstants.MenuBackEase;
    public bool switching;
    public float speed = 100f;
    public Color ambientColor;
    public Color fogColor;
    public bool goingBack;
    public bool initialised;
    public int frameCount;

    const float FogStart = 20f;
    const float FogEnd = 59f;
    const float HideDelay = 0.1f;
    const float LookAhead = 0.01f;
    const float LookTime = 0f;

    void Update()
    {
        // The second frame: every screen has started and built itself. Once
        // only, even if it fails: a menu that cannot open would otherwise
        // throw again on every frame.
        if (!initialised && frameCount > 0)
        {
            initialised = true;
            Initialise();
        }
        frameCount++;
        follower.transform.position = rig.transform.position;
    }

    void Initialise()
    {
        RenderSettings.ambientLight = ambientColor;
        RenderSettings.fog = true;
        RenderSettings.fogMode = FogMode.Linear;
        RenderSettings.fogStartDistance = FogStart;
        RenderSettings.fogEndDistance = FogEnd;
        RenderSettings.fogColor = fogColor;
        // A stop whose screen a damaged level lost could never be shown:
        // it is left out, and the menu opens on the others.
        List<MenuStop> usable = new List<MenuStop>();
        foreach (MenuStop stop in stops)
            if (stop != null && stop.screen != null)
                usable.Add(stop);
            else
                Debug.LogError("The menu stop \"" + (stop == null ? "" : stop.name) + "\" has no screen; it is left out of the menu");
        stops = usable.ToArray();
        if (stops.Length == 0)
        {
            Debug.LogError("The menu has no stop with a screen; it can not open");
            return;
        }
        foreach (MenuStop stop in stops)
        {
            stop.screen.SetNavigator(this);
            stop.screen.Deactivate();
        }
        KeyValueStore store = KeyValueStore.Instance;
        string start = store.Contains(GameConstants.StartScreenKey) ? store.GetString(GameConstants.StartScreenKey) : "";
        if (!string.IsNullOrEmpty(start))
        {
            GoTo(start, true);
            store.Set(GameConstants.StartScreenKey, "");
        }
        else
            GoTo(stops[0].name, true);
        foreach (MenuStop stop in stops)
            if (stop != currentStop)
                StartCoroutine(stop.screen.HideAfter(HideDelay));
        rig.transform.position = follower.transform.position;
    }

    public void GoTo(string name, bool immediate)
    {
        if (switching)
            return;
        MenuStop target = FindStop(name);
        if (!CanSwitchTo(target, name, currentStop == null ? null : currentStop.pathName, immediate))
            return;
        goingBack = false;
        Vector3[] points = immediate || string.IsNullOrEmpty(target.pathName) ? null : TweenPath.GetPath(target.pathName);
        BeginSwitch();
        if (points == null)
            JumpTo(target);
        else
        {
            Fly(points, target.pathName, forwardEase, backEase);
            currentStop = target;
        }
        if (immediate)
            LevelLoadRunner.Instance.FinishLoading();
        currentStop.screen.Show();
    }

    public void GoBack(bool immediate)
    {
        if (switching)
            return;
        if (currentStop == null)
        {
            Debug.Log("The menu has no screen to go back from; nothing changes");
            return;
        }
        MenuStop target = FindStop(currentStop.backName);
        string pathName = currentStop.pathName;
        if (!CanSwitchTo(target, currentStop.backName, pathName, immediate))
            return;
        goingBack = true;
        Vector3[] points = immediate || string.IsNullOrEmpty(pathName) ? null : TweenPath.GetPathReversed(pathName);
        BeginSwitch();
        if (points == null)
            JumpTo(target);
        else
        {
            Fly(points, pathName, backEase, forwardEase);
            currentStop = target;
        }
        currentStop.screen.Show();
    }

    // A switch that would never finish (a flight to where the rig already
    // is) or that has nowhere to go would leave the menu switching for good;
    // such a call is dropped before anything changes.
    bool CanSwitchTo(MenuStop target, string name, string pathName, bool immediate)
    {
        if (target == null)
        {
            Debug.Log("The menu has no screen named \"" + name + "\"; nothing changes");
            return false;
        }
        if (!immediate && currentStop != null && target.name == currentStop.name && !string.IsNullOrEmpty(pathName))
        {
            Debug.Log("The menu is already at \"" + name + "\"; nothing changes");
            return false;
        }
        return true;
    }

    void BeginSwitch()
    {
        GameTrace.Note("enter menu");
        if (currentStop != null)
        {
            currentStop.screen.Deactivate();
            previousStop = currentStop;
        }
        switching = true;
    }

    // A stop without a flight (none asked, no path, or a path nobody
    // registered) is reached at once.
    void JumpTo(MenuStop target)
    {
        currentStop = target;
        EndSwitch();
    }

    void Fly(Vector3[] points, string pathName, string moveEase, string fadeEase)
    {
        float d = PathLength(TweenPath.GetPath(pathName)) / speed;
        TweenEngine.StartMoveTween(rig, TweenEngine.MakeArgumentTable(
            TweenKeys.Path, points, TweenKeys.Duration, d, TweenKeys.EaseType, moveEase,
            TweenKeys.FaceTravelDirection, true, TweenKeys.IsLocal, false,
            TweenKeys.LookAhead, LookAhead, TweenKeys.LookTime, LookTime,
            TweenKeys.OnComplete, GameConstants.FinishTransitionMethod, TweenKeys.OnComplete + TweenKeys.TargetSuffix, gameObject));
        TweenEngine.StartValueTween(gameObject, TweenEngine.MakeArgumentTable(
            TweenKeys.From, 0f, TweenKeys.To, 1f, TweenKeys.Duration, d * 1f, TweenKeys.EaseType, fadeEase,
            TweenKeys.OnUpdate, GameConstants.UpdateTransitionMethod));
    }

    // The flight's end (its completion callback), whatever frames it took:
    // the screens show the cross-fade's end, as the fade's own last step
    // leaves them, and the switch ends.
    public void FinishTransition()
    {
        UpdateTransition(1f);
        EndSwitch();
    }

    // The end of every switch, a jump or a flight: the rig (and the follower
    // with it) stands at the stop's anchor, turned as the anchor is. A
    // flight only comes near it along the way: its last frame can fall
    // anywhere, and a long one left the rig mid-turn and the screen half in
    // view, its buttons out of reach.
    void EndSwitch()
    {
        Transform anchor = currentStop.anchor;
        rig.transform.position = anchor.position;
        rig.transform.rotation = anchor.rotation;
        follower.transform.position = anchor.position;
        currentStop.screen.Activate();
        switching = false;
        GameTrace.Note("ready " + currentStop.name);
        if (previousStop != null && previousStop.screen != null)
            previousStop.screen.Hide();
    }

    public void UpdateTransition(float t)
    {
        if (previousStop != null && goingBack)
            previousStop.screen.SetTransition(t, true);
        currentStop.screen.SetTransition(t, false);
    }

    public MenuStop FindStop(string name)
    {
        foreach (MenuStop stop in stops)
            if (string.Equals(stop.name, name, StringComparison.Ordinal))
                return stop;
        return null;
    }

    public static float PathLength(Vector3[] points)
    {
        float length = 0f;
        if (points == null)
            return length;
        for (int i = 1; i < points.Length; i++)
            length += Vector3.Distance(points[i - 1], points[i]);
        return length;
    }

    public void LoadLevel(string level)
    {
        LoadLevelsFromMenu(new List<string> { level });
    }

    public void LoadLevelsFromMenu(List<string> levels)
    {
        KeyValueStore.Instance.Set(GameConstants.StartScreenKey, "");
        LoadLevelList(levels);
    }

    public void LoadLevelList(List<string> levels)
    {
        LoadLevelList(levels, null);
    }

    // A level the player passes through on the way to `onward` (the first
    // start's tutorial before the race): when it cannot be loaded, the
    // levels it leads to are loaded in its place.
    public void LoadLevelOnTheWay(string level, List<string> onward)
    {
        KeyValueStore.Instance.Set(GameConstants.StartScreenKey, "");
        LoadLevelList(new List<string> { level }, onward);
    }

    void LoadLevelList(List<string> levels, List<string> onward)
    {
        GameTrace.Note("load " + string.Join(",", levels.ToArray()));
        BroadcastMessage(GameConstants.LeaveMenuMessage, SendMessageOptions.DontRequireReceiver);
        LevelLoadManager.Instance.LoadLevels(new ArrayList(levels), onward == null ? null : new ArrayList(onward));
    }
}
