using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// The game's seven menu stops (anchors and paths from its menu level) toured
// by scripted presses: title to each of its screens and back, extras to each
// of its screens and back. Every flight, out and back, must end with the rig
// on the stop's anchor, turned as the anchor is (looking at the screen,
// upright), the screen in the middle of the view and the screen left behind
// hidden. Every other flight has one long frame (10 frames' time, 0.5 s)
// in it, at its second, third, fourth or fifth frame in turn: the flight
// ends the same.
public class TourChecks : SceneCheck
{
    static readonly string[] Tour = {
        "start", "select", "start", "settings", "start", "extras", "stats", "extras", "about", "extras",
        "wallpapers", "extras", "start" };

    MenuNavigator m_Nav;

    protected override IEnumerator Run()
    {
        m_Nav = (MenuNavigator)FindObjectOfType(typeof(MenuNavigator));
        yield return Frames(3);
        CheckEqual(7L, (long)m_Nav.stops.Length, "seven stops");
        foreach (MenuStop stop in m_Nav.stops)
        {
            if (stop == m_Nav.stops[0])
                continue;
            MenuStop back = m_Nav.FindStop(stop.backName);
            Vector3[] path = TweenPath.GetPath(stop.pathName);
            Check(back != null && path != null, stop.name + ": a stop to go back to and a path");
            if (back == null || path == null)
                continue;
            CheckEqual(back.anchor.position, path[0], 1e-4f, stop.name + ": its path starts at " + back.name);
            CheckEqual(stop.anchor.position, path[path.Length - 1], 1e-4f, stop.name + ": its path ends at its anchor");
        }

        List<string> seen = new List<string>();
        seen.Add(m_Nav.currentStop.name);
        Arrived(null);
        bool flying = false;
        int flights = 0, flown = 0;
        MenuStop from = m_Nav.currentStop;
        while (frame < 295)
        {
            Time.timeScale = 1;
            if (m_Nav.switching)
            {
                if (!flying)
                {
                    flights++;
                    flown = 0;
                }
                flying = true;
                flown++;
                if (flights % 2 == 0 && flown == 2 + flights / 2 % 4)
                    Time.timeScale = 10;
                Check(m_Nav.previousStop == from, "a flight leaves from " + from.name);
            }
            else if (flying)
            {
                flying = false;
                seen.Add(m_Nav.currentStop.name);
                Arrived(from);
                from = m_Nav.currentStop;
            }
            yield return null;
        }
        Time.timeScale = 1;
        CheckEqual(string.Join(" ", Tour), string.Join(" ", seen.ToArray()), "the tour");
        CheckEqual((long)(Tour.Length - 1), (long)((TourClicks)GetComponent(typeof(TourClicks))).presses,
                   "every press was taken");
    }

    void Arrived(MenuStop from)
    {
        MenuStop stop = m_Nav.currentStop;
        Transform rig = m_Nav.rig.transform;
        string at = stop.name + (from == null ? "" : " from " + from.name);
        CheckEqual(stop.anchor.position, rig.position, 1e-3f, at + ": the rig on the anchor");
        float facing = Vector3.Dot(rig.forward, stop.anchor.forward);
        Check(facing > 0.9998f, at + ": the rig turned as the anchor (" + rig.eulerAngles + ")");
        Check(Vector3.Dot(rig.up, stop.anchor.up) > 0.9998f, at + ": the rig upright (" + rig.eulerAngles + ")");
        Camera view = Camera.main;
        Vector3 p = view.WorldToScreenPoint(stop.screen.homePosition);
        Check(p.z > 0f && Mathf.Abs(p.x / Screen.width - 0.5f) < 0.01f && Mathf.Abs(p.y / Screen.height - 0.5f) < 0.01f,
              at + ": the screen in the middle of the view (" + p + ")");
        Check(!stop.screen.hidden && stop.screen.transform.position == stop.screen.homePosition, at + ": the screen shown");
        if (from != null)
            Check(from.screen.hidden, at + ": " + from.name + " hidden");
    }
}
