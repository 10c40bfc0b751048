using System.Collections;
using VexelEngine;

// The menu of GameMenu (GameMenu/mainData.json), left at once: a switch asked
// for before the opening's 0.1 s hiding of the other screens is over still
// ends on its screen, shown, and the screen left behind is hidden. Its
// fourth stop has no screen, as a damaged level can leave it.
public class MenuEarlyCheck : SceneCheck
{
    static TestScreen Screen(string name)
    {
        return (TestScreen)GameObject.Find(name).GetComponent(typeof(TestScreen));
    }

    protected override IEnumerator Run()
    {
        // The level's fourth stop lost its screen: it is left out once, and
        // the menu opens and works on the other three.
        ExpectLog(LogType.Error, "The menu stop \"lost\" has no screen; it is left out of the menu");
        yield return Frames(3);
        MenuNavigator nav = (MenuNavigator)FindObjectOfType(typeof(MenuNavigator));
        CheckEqual(3, nav.stops.Length, "the stop without a screen is left out");
        CheckEqual(null, nav.FindStop("lost"), "and can not be gone to");
        TestScreen title = Screen("Title"), settings = Screen("Settings"), extras = Screen("Extras");
        CheckEqual("title", nav.currentStop.name, "the menu opened on the title");
        Check(!settings.hidden, "the other screens still stand in the first 0.1 s");
        nav.GoTo("settings", false);
        Check(nav.switching, "the flight to the settings started");
        yield return Frames(40);
        Check(!nav.switching, "the flight ended");
        CheckEqual("settings", nav.currentStop.name, "at the settings");
        Check(!settings.hidden, "the settings screen is shown, not parked by the opening's hiding");
        CheckEqual(settings.homePosition, settings.transform.position, "the settings screen at home");
        Check(title.hidden, "the title left behind is hidden");
        Check(extras.hidden, "the screen nobody went to is hidden");
        yield return null;
    }
}
