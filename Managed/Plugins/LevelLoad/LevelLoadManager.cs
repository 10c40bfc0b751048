using System.Collections;
using VexelEngine;

// Holds the level request and the loading screen. Levels are loaded one
// after another by the runner, behind the screen when a screen prefab is
// given; while a screen is up new requests are refused.
public class LevelLoadManager
{
    static LevelLoadManager s_Instance;

    public Object screenPrefab;
    public GameObject screen;
    public ArrayList levels;
    // The levels in place when the current request came: where a request
    // whose level cannot be loaded goes back to.
    public ArrayList left;
    // The levels the game's play begins in (its menu), given by the game:
    // where a request goes when neither its levels nor the ones it left can
    // be loaded. Null: nowhere, and the game ends.
    public ArrayList home;
    // The levels the current request leads on to when the player only
    // passes through it (the first start's tutorial before the race):
    // loaded in its place when it cannot be. Null for a request of its own.
    public ArrayList onward;

    public LevelLoadManager()
    {
        if (s_Instance == null)
            s_Instance = this;
        levels = new ArrayList();
        levels.Add(Application.loadedLevelName);
    }

    public static LevelLoadManager Instance
    {
        get
        {
            if (s_Instance == null)
                new LevelLoadManager();
            return s_Instance;
        }
    }

    public void LoadLevel(string name)
    {
        ArrayList list = new ArrayList();
        list.Add(name);
        LoadLevels(list);
    }

    public void LoadLevels(ArrayList list)
    {
        LoadLevels(list, null);
    }

    // A request the player passes through on the way to `onward`.
    public void LoadLevels(ArrayList list, ArrayList onward)
    {
        // The game is ending: nothing more is loaded.
        if (LevelLoadRunner.IsEnding)
            return;
        if (IsScreenUp())
        {
            Debug.Log(LevelLoadTexts.RequestRefused);
            return;
        }
        // Every element must be a level name: a wrong one fails here, before
        // anything is loaded.
        foreach (object name in list)
        {
            if (name != null && !(name is string))
                throw new System.InvalidCastException("A level name must be a string.");
        }
        foreach (object name in onward ?? new ArrayList())
        {
            if (name != null && !(name is string))
                throw new System.InvalidCastException("A level name must be a string.");
        }
        left = levels;
        levels = list;
        this.onward = onward;
        Begin();
    }

    // The request could not be loaded: the levels left are the current ones
    // again. Null when there are none to go back to (the request stays).
    public ArrayList GoBack()
    {
        ArrayList back = left;
        left = null;
        if (back != null)
            levels = back;
        return back;
    }

    // The request, passed through on the way, could not be loaded: the
    // levels it leads on to are the current ones (where it was left from
    // stays where a failure of theirs goes back to).
    public ArrayList PassBy()
    {
        ArrayList next = onward;
        onward = null;
        if (next != null)
            levels = next;
        return next;
    }

    // The game's play begins in these levels, which it is loading now
    // (the start-up level, which sets the game up once, is never among the
    // levels to go back to).
    public void SetHome(ArrayList list)
    {
        home = list;
        levels = list;
        left = null;
    }

    // Neither the request nor the levels it left could be loaded: the
    // levels the play began in are the current ones. Null when the game
    // gave none.
    public ArrayList GoHome()
    {
        left = null;
        if (home != null)
            levels = home;
        return home;
    }

    // The current levels are a stop on the player's way (a tutorial before
    // the race): a request from here that cannot be loaded goes back to
    // where the player was before them, not into them again.
    public void PassThrough()
    {
        if (left != null)
            levels = left;
    }

    public void Reload()
    {
        LoadLevels(levels);
    }

    void Begin()
    {
        if (screenPrefab == null)
        {
            StartLoading();
            return;
        }
        Object made = Object.Instantiate(screenPrefab, Vector3.zero, Quaternion.identity);
        // A prefab that instantiates as one of its components still brings
        // its game object, which is the screen to close later.
        screen = made as GameObject;
        if (screen == null && made is Component)
            screen = ((Component)made).gameObject;
    }

    public void StartLoading()
    {
        LevelLoadRunner.Instance.LoadLevels(levels);
    }

    public void CloseScreen()
    {
        if (IsScreenUp())
            screen.SendMessage(LevelLoadTexts.CloseMessage, null, SendMessageOptions.DontRequireReceiver);
    }

    public void DestroyScreen()
    {
        if (IsScreenUp())
            Object.Destroy(screen);
        screen = null;
    }

    public bool IsScreenUp()
    {
        return screen != null;
    }
}
