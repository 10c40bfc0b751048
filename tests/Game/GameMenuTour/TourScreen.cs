using VexelEngine;

// A stand-in menu screen: its touch boxes work only while it is active, as
// the game's screens take input between Activate and Deactivate.
public class TourScreen : MenuScreen
{
    public bool active;

    public override void Build() { }
    public override void Activate() { active = true; }
    public override void Deactivate() { active = false; }
}

// A touch box of a stand-in screen: the stop it leads to, or back.
public class TourButton : MonoBehaviour
{
    public TourScreen screen;
    public string target;
    public bool back;
}

// Presses reach the touch boxes as the kit's do: a ray from the main camera
// through the pointer.
public class TourClicks : MonoBehaviour
{
    public int presses;

    void Update()
    {
        if (!Input.GetMouseButtonDown(0))
            return;
        RaycastHit hit;
        if (!Physics.Raycast(Camera.main.ScreenPointToRay(Input.mousePosition), out hit, 100f, -1))
            return;
        TourButton button = (TourButton)hit.collider.GetComponent(typeof(TourButton));
        if (button == null || !button.screen.active)
            return;
        presses++;
        MenuNavigator navigator = button.screen.navigator;
        if (button.back)
            navigator.GoBack(false);
        else
            navigator.GoTo(button.target, false);
    }
}
