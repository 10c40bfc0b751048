using System.Collections;
using VexelEngine;

// The overlay views' manager: the resign-active notice raises its event,
// and a native screen's "loadLevel" loads the level, which unloads the
// manager with its scene.
public class ViewdeckLevelCheck : SceneCheck
{
    int m_Resigned;

    void OnResign() { m_Resigned++; }

    protected override IEnumerator Run()
    {
        DontDestroyOnLoad(gameObject);
        Check(GameObject.Find("ViewdeckManager") != null, "the manager took its class's name");
        ViewdeckManager.applicationWillResignActiveEvent += OnResign;
        PluginProbe.Control("post ViewdeckManager applicationWillResignActive ");
        yield return null;
        CheckEqual(1L, (long)m_Resigned, "the resign-active notice raises its event");
        ViewdeckManager.applicationWillResignActiveEvent -= OnResign;

        PluginProbe.Control("post ViewdeckManager loadLevel Next");
        yield return null;
        yield return null;
        Check(GameObject.Find("Next marker") != null, "loadLevel loads the level");
        CheckEqual("Next", Application.loadedLevelName, "the loaded level");
        Check(GameObject.Find("ViewdeckManager") == null, "the manager went with its scene");
    }
}
