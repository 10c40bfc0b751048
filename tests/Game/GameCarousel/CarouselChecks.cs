using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// Receives the carousel's selections by name.
public class SelectionRecorder : MonoBehaviour
{
    public List<string> shown = new List<string>();

    public void ShowVehicle(VehicleOption o)
    {
        shown.Add(o.identifier);
    }
}

// The vehicle carousel under a scripted finger (input.txt): four slots, the
// first announced at start, every drawn point of the others picking them, a
// quarter-turn drag turning the table half a
// turn, a marker tap, a flick that coasts and settles, gauges filling 0.6 s
// after a selection.
public class CarouselChecks : SceneCheck
{
    public VehicleCarousel carousel;
    public SelectionRecorder receiver;

    RecordingSounds m_Sounds = new RecordingSounds();
    RecordingTweens m_Tweens = new RecordingTweens();

    void Awake()
    {
        GameServices.Sounds = m_Sounds;
        GameServices.Tweens = m_Tweens;
    }

    IEnumerator Until(int n)
    {
        while (frame < n)
            yield return null;
    }

    float Angle()
    {
        return carousel.transform.localEulerAngles.y;
    }

    string Last()
    {
        return receiver.shown.Count > 0 ? receiver.shown[receiver.shown.Count - 1] : "";
    }

    // The option standing at the front (where the chosen slot stands).
    int Front()
    {
        int best = -1;
        float nearest = 1000;
        for (int i = 0; i < carousel.displayVehicles.Count; i++)
        {
            Vector3 p = carousel.displayVehicles[i].position;
            float d = Vector3.Distance(new Vector3(p.x, 0, p.z), new Vector3(3.5f, 0, 0));
            if (d < nearest)
            {
                nearest = d;
                best = i;
            }
        }
        return best;
    }

    int Fills(VehicleOption o)
    {
        int n = 0;
        foreach (RecordingTweens.Call c in m_Tweens.calls)
            if (c.kind == "value" && c.to == 1 && c.duration == 1 && c.target == o.gauge.gameObject)
                n++;
        return n;
    }

    // Every drawn point of each vehicle that can be picked (all but the
    // chosen one) picks it: a grid over each drawn part's mesh bounds,
    // projected to the screen and touched there.
    void PickEveryDrawnPoint()
    {
        Camera view = carousel.inputCamera;
        int touched = 0, missed = 0;
        string firstMiss = "";
        for (int i = 0; i < carousel.options.Length; i++)
        {
            if (!carousel.options[i].marker.gameObject.active)
                continue;
            foreach (Component c in carousel.displayVehicles[i].GetComponentsInChildren(typeof(MeshFilter)))
            {
                MeshFilter part = (MeshFilter)c;
                if (part.sharedMesh == null)
                    continue;
                Bounds b = part.sharedMesh.bounds;
                for (int x = 0; x < 5; x++)
                    for (int y = 0; y < 5; y++)
                        for (int z = 0; z < 5; z++)
                        {
                            // Inside the part by 2 % of its size: its edge is no place to judge a ray by.
                            Vector3 f = new Vector3(x, y, z) * (0.96f / 4f) - Vector3.one * 0.48f;
                            Vector3 local = b.center + Vector3.Scale(b.size, f);
                            Vector3 screen = view.WorldToScreenPoint(part.transform.TransformPoint(local));
                            touched++;
                            int picked = carousel.OptionAt(new Vector3(screen.x, screen.y, 0));
                            if (picked != i && missed++ == 0)
                                firstMiss = "vehicle " + i + " " + part.name + " at " + screen + " picked " + picked;
                        }
            }
        }
        // Three vehicles, each a body and a nose at least.
        Check(touched >= 3 * 2 * 125, "points on the drawn vehicles (" + touched + ")");
        CheckEqual(0L, (long)missed, "drawn points that did not pick their vehicle (first: " + firstMiss + ")");
    }

    protected override IEnumerator Run()
    {
        yield return null;
        PickEveryDrawnPoint();
        CheckEqual(90f, carousel.slotAngle, "four options: slots 90 degrees apart");
        CheckEqual(4, carousel.displayVehicles.Count, "four display copies");
        CheckEqual("vehicle1", receiver.shown.Count > 0 ? receiver.shown[0] : "", "option 0 is announced first");
        CheckEqual(0, carousel.GetSelected(), "and selected");
        VehicleOption first = carousel.options[0];
        Check(first.rating1 == 100 && first.rating2 == 10 && first.rating3 == 50 && first.rating4 == 20, "ratings copied from the vehicle");
        Check(first.gauge != null && first.marker != null, "gauge and marker");
        Check(carousel.displayVehicles[0].GetComponent(typeof(VehicleEntity)) == null, "the display copy has no vehicle component");
        Vector3 p0 = carousel.displayVehicles[0].position;
        CheckEqual(new Vector3(3.5f, 0, 0), new Vector3(p0.x, 0, p0.z), "vehicle 0 on the circle at the front");
        Check(!first.marker.gameObject.active && carousel.options[1].marker.gameObject.active, "markers above the others only");
        CheckEqual(11.2f, carousel.floorDisk.localScale.x, 1e-5f, "the floor disk spans the circle");

        yield return StartCoroutine(Until(76));
        Check(carousel.dragging, "dragging");
        Check(Mathf.Abs(Mathf.DeltaAngle(Angle(), 180)) < 5, "a quarter turn of the finger turns the table half a turn (" + Angle() + ")");
        CheckEqual("vehicle3", Last(), "the vehicle now in front is announced");
        CheckEqual(2, carousel.GetSelected(), "and selected");
        Check(m_Sounds.Count("once " + GameConstants.CarouselTickSound) >= 5, "ticks every 16 degrees");
        yield return StartCoroutine(Until(145));
        Check(!carousel.dragging && Mathf.Abs(Mathf.DeltaAngle(Angle(), 180)) < 1, "settled on the slot (" + Angle() + ")");
        CheckEqual(2, Front(), "the selected vehicle stands in front");

        yield return StartCoroutine(Until(152));
        CheckEqual(3, carousel.GetSelected(), "a marker tap selects level number 4 - 1");
        CheckEqual("vehicle4", Last(), "and announces it");
        // The chosen gauge fills 0.6 s after the selection.
        yield return StartCoroutine(Until(183));
        CheckEqual(0, Fills(carousel.options[3]), "not yet after 0.5 s");
        yield return StartCoroutine(Until(192));
        CheckEqual(1, Fills(carousel.options[3]), "the chosen gauge fills once after 0.6 s");
        CheckEqual(0, Fills(carousel.options[1]), "a vehicle that was chosen only in passing did not fill");
        yield return StartCoroutine(Until(215));
        Check(Mathf.Abs(Mathf.DeltaAngle(Angle(), 90)) < 5, "the table turned to the tapped vehicle's slot (" + Angle() + ")");
        CheckEqual(3, Front(), "which now stands in front");

        yield return StartCoroutine(Until(225));
        Check(carousel.spinning && Mathf.Abs(carousel.spinSpeed) > 32, "a flick spins freely (" + carousel.spinSpeed + ")");
        float before = Angle();
        yield return null;
        Check(Angle() != before, "and keeps turning");
        yield return StartCoroutine(Until(295));
        Check(!carousel.spinning, "the spin has slowed below 32 degrees a second");
        float d = Mathf.DeltaAngle(Angle(), -90f * carousel.GetSelected());
        Check(Mathf.Abs(d) < 10, "settling on the selected slot (" + Angle() + ", selected " + carousel.GetSelected() + ")");
        CheckEqual("vehicle" + ((carousel.GetSelected() % 4 + 4) % 4 + 1), Last(), "the announced vehicle is the selected one");
    }
}
