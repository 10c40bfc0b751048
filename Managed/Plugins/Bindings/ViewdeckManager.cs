using System;
using VexelEngine;

// The overlay views' messages: the application about to become inactive,
// and native screens asking for a level. Not kept across level loads.
public class ViewdeckManager : MonoBehaviour
{
    public delegate void NoArgumentHandler();

    static NoArgumentHandler s_applicationWillResignActive;
    public static event NoArgumentHandler applicationWillResignActiveEvent
    {
        add { lock (typeof(ViewdeckManager)) { s_applicationWillResignActive = (NoArgumentHandler)Delegate.Combine(s_applicationWillResignActive, value); } }
        remove { lock (typeof(ViewdeckManager)) { s_applicationWillResignActive = (NoArgumentHandler)Delegate.Remove(s_applicationWillResignActive, value); } }
    }

    void Awake()
    {
        gameObject.name = GetType().Name;
    }

    public void applicationWillResignActive(string text)
    {
        NoArgumentHandler handler = s_applicationWillResignActive;
        if (handler != null)
            handler();
    }

    public void loadLevel(string level)
    {
        Application.LoadLevel(level);
    }

    public void loadLevelAsync(string level)
    {
        Application.LoadLevelAsync(level);
    }

    public void loadLevelAdditive(string level)
    {
        Application.LoadLevelAdditive(level);
    }

    public void loadLevelAdditiveAsync(string level)
    {
        Application.LoadLevelAdditiveAsync(level);
    }
}
