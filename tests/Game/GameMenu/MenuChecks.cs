using System.Collections;
using VexelEngine;

// The menu: three stops (the title without a path, extras 250 units away
// along a path, settings 30 units away), screens that note their calls, two
// overlays. Opening, fades, layout scale, flights, jumps, dropped switches,
// going back, and the start screen handed over through a level reload.
public class MenuChecks : SceneCheck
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

    static TestScreen Screen(string name)
    {
        return (TestScreen)GameObject.Find(name).GetComponent(typeof(TestScreen));
    }

    static MenuNavigator Navigator()
    {
        return (MenuNavigator)FindObjectOfType(typeof(MenuNavigator));
    }

    protected override IEnumerator Run()
    {
        if (m_Copy)
        {
            CheckEqual(2L, (long)FindObjectsOfType(typeof(MenuChecks)).Length, "the kept check and the one the reloaded menu brought back");
            yield break;
        }
        yield return Frames(3);
        MenuNavigator nav = Navigator();
        TestScreen title = Screen("Title"), extras = Screen("Extras"), settings = Screen("Settings");
        Vector3 extrasHome = new Vector3(250f, 0f, 10f);

        // Opening: no start screen stored, so stop 0.
        CheckEqual("title", nav.currentStop.name, "no start screen: stop 0");
        Check(!nav.switching, "the opening jump is finished");
        CheckEqual(3L, (long)(title.builds + extras.builds + settings.builds), "each screen built once");
        Check(title.navigator == nav && extras.navigator == nav && settings.navigator == nav, "every screen knows its navigator");
        CheckEqual(1L, (long)extras.deactivations, "every screen deactivated at the start");
        CheckEqual(1L, (long)title.activations, "the start screen active");
        CheckEqual(0L, (long)extras.activations, "the others not");
        CheckEqual(Vector3.zero, nav.rig.transform.position, "the rig at the title's anchor");
        yield return Frames(8);
        Check(extras.hidden && settings.hidden && !title.hidden, "the others hidden 0.1 s on");
        CheckEqual(new Vector3(0f, 0f, -100f), extras.transform.position, "a hidden screen is parked");
        CheckEqual(extrasHome, extras.homePosition, "home taken at start");

        // Fades: clamped, reversed, still while hidden.
        CheckEqual(new Vector2(0f, 31.75f), MenuScreen.FadeOffset(0.5f, false, false), "half way");
        CheckEqual(new Vector2(0f, 63.5f * 0.75f), MenuScreen.FadeOffset(0.25f, true, false), "a quarter, reversed");
        CheckEqual(Vector2.zero, MenuScreen.FadeOffset(1.2f, true, false), "1.2 reversed: clamped first");
        CheckEqual(Vector2.zero, MenuScreen.FadeOffset(0.7f, false, true), "hidden: always 0");
        CheckEqual(new Vector2(0f, 63.5f), MenuScreen.FadeOffset(-3f, true, false), "below 0 reversed");
        settings.SetTransition(0.5f, false);
        Check(settings.fadeOverlay == null, "a screen without an overlay ignores transitions");

        // The 640 x 960 layout on other screens.
        CheckEqual(0.5f, MenuScreen.LayoutScale(320f, 480f), "320 x 480");
        CheckEqual(1024f / 960f, MenuScreen.LayoutScale(768f, 1024f), "768 x 1024");
        CheckEqual(1f, MenuScreen.LayoutScale(640f, 960f), "640 x 960");
        GameObject buttonObject = new GameObject("Button");
        StateButton button = (StateButton)buttonObject.AddComponent(typeof(StateButton));
        button.screenPosition = new Vector3(60f, 90f, 5f);
        float s = MenuScreen.LayoutScale((float)VexelEngine.Screen.width, (float)VexelEngine.Screen.height);
        title.WireButtonOf(buttonObject.transform, "OnPressed");
        Check(button.invokeTarget == title && button.invokeMethod == "OnPressed", "the button calls the screen");
        CheckEqual(new Vector3(60f * s, 90f * s, 5f), button.screenPosition, 1e-4f, "its screen position scaled by " + s);
        title.RememberPose(buttonObject.transform);
        buttonObject.transform.localPosition = new Vector3(1f, 2f, 3f);
        title.RememberPose(buttonObject.transform);
        CheckEqual(1L, (long)title.poses.Count, "a pose is remembered once");
        CheckEqual(Vector3.zero, title.poses[0].localPosition, "the first pose stands");
        Object.Destroy(buttonObject);

        // Calls that would freeze the menu are dropped before anything changes.
        int titleDeactivations = title.deactivations;
        ExpectLog(LogType.Log, "no screen named \"nowhere\"");
        nav.GoTo("nowhere", false);
        Check(!nav.switching && nav.currentStop.name == "title", "an unknown name changes nothing");
        CheckEqual((long)titleDeactivations, (long)title.deactivations, "the screen stays active");

        // A flight of 250 units at 100 a second; a second switch meanwhile is ignored.
        float started = Time.time;
        nav.GoTo("extras", false);
        Check(nav.switching, "flying");
        CheckEqual("extras", nav.currentStop.name, "the new stop is current at once");
        Check(!extras.hidden && extras.transform.position == extrasHome, "the new screen shows at home");
        CheckEqual((long)titleDeactivations + 1, (long)title.deactivations, "the old screen's input off");
        nav.GoTo("settings", false);
        CheckEqual("extras", nav.currentStop.name, "a switch during the flight is ignored");
        yield return Frames(60);
        Check(extras.lastProgress > 0f && extras.lastProgress < 1f && !extras.lastReverse, "the new screen fades forward");
        CheckEqual(0L, (long)title.transitions, "going forward the old screen does not fade");
        Check(!title.hidden, "the old screen stands during the flight");
        float ended = -1f;
        for (int i = 0; i < 120 && ended < 0f; i++)
        {
            if (!nav.switching)
                ended = Time.time;
            else
                yield return null;
        }
        Check(ended - started >= 2.5f && ended - started < 2.5f + 3f / 60f, "the flight takes 2.5 s (" + (ended - started) + ")");
        CheckEqual(new Vector3(250f, 0f, 0f), nav.rig.transform.position, 1e-3f, "the rig at the path's end");
        CheckEqual(1L, (long)extras.activations, "the new screen active");
        Check(title.hidden, "the old screen hidden when the flight ends");

        ExpectLog(LogType.Log, "already at \"extras\"");
        nav.GoTo("extras", false);
        Check(!nav.switching, "a flight to the current stop is dropped");
        CheckEqual(1L, (long)extras.deactivations, "and the screen keeps its input");

        // The title has no path: a jump, even when not immediate.
        nav.GoTo("title", false);
        Check(!nav.switching, "a stop without a path is reached at once");
        CheckEqual(Vector3.zero, nav.rig.transform.position, "the rig at the title's anchor");
        yield return null;
        CheckEqual(Vector3.zero, nav.follower.transform.position, "the follower stays with the rig");
        Check(extras.hidden && !title.hidden, "extras hidden, title shown");

        // A stop whose path nobody registered has no flight to wait for: a
        // jump, there and back (a flight on no points would never end).
        MenuStop extrasStop = nav.stops[1];
        string registered = extrasStop.pathName;
        extrasStop.pathName = "neverRegistered";
        nav.GoTo("extras", false);
        Check(!nav.switching && nav.currentStop.name == "extras", "a stop whose path was never registered is reached at once");
        CheckEqual(extrasStop.anchor.position, nav.rig.transform.position, "the rig at its anchor");
        nav.GoBack(false);
        Check(!nav.switching && nav.currentStop.name == "title", "and left at once going back along it");
        CheckEqual(Vector3.zero, nav.rig.transform.position, "the rig back at the title's anchor");
        extrasStop.pathName = registered;
        yield return null;
        Check(extras.hidden && !title.hidden, "extras hidden again, title shown");

        // There and back: going back fades the screen left behind in reverse.
        nav.GoTo("settings", false);
        for (int i = 0; i < 40 && nav.switching; i++)
            yield return null;
        Check(!nav.switching, "at settings");
        CheckEqual(new Vector3(0f, 30f, 0f), nav.rig.transform.position, 1e-3f, "the rig at settings");
        nav.GoBack(false);
        Check(nav.switching && nav.goingBack, "going back");
        for (int i = 0; i < 40 && nav.switching; i++)
            yield return null;
        CheckEqual("title", nav.currentStop.name, "back at the title");
        Check(settings.lastReverse, "the screen left behind faded in reverse");
        CheckEqual(Vector3.zero, nav.rig.transform.position, 1e-3f, "the rig flew the path backwards");
        ExpectLog(LogType.Log, "no screen named \"\"");
        nav.GoBack(false);
        Check(!nav.switching && nav.currentStop.name == "title", "going back from a stop with no back target changes nothing");

        // A start screen handed over opens the next menu there, once.
        KeyValueStore.Instance.Set(GameConstants.StartScreenKey, "settings");
        Application.LoadLevel(0);
        yield return Frames(4);
        MenuNavigator next = Navigator();
        Check(next != null && next != nav, "the menu is loaded again");
        CheckEqual("settings", next.currentStop.name, "it opens at the stored start screen");
        CheckEqual("", KeyValueStore.Instance.GetString(GameConstants.StartScreenKey), "the start screen is cleared");
        Application.LoadLevel(0);
        yield return Frames(4);
        CheckEqual("title", Navigator().currentStop.name, "with the entry empty: stop 0");

        // Leaving the menu: the start screen emptied, the screens told.
        KeyValueStore.Instance.Set(GameConstants.StartScreenKey, "extras");
        TestScreen leaving = Screen("Settings");
        Navigator().LoadLevelsFromMenu(new System.Collections.Generic.List<string> { "Menu" });
        CheckEqual("", KeyValueStore.Instance.GetString(GameConstants.StartScreenKey), "leaving clears the start screen");
        CheckEqual(1L, (long)leaving.leaves, "the screens hear that the menu is left");
        yield return Frames(2);
    }
}
