using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// Vehicles built from primitives on the real engine: one falls onto flat
// ground, one lands fast on a 20 degree slope, one scrapes a wall at 45
// degrees, one drives head-on into a wall, and a frozen one is wrecked by
// hand. The thruster queue, the shade, the freeze and the camera rig's
// crash view are checked along the way. Two more vehicles start and run
// straight, stepped by hand through the same time cut into uneven frames and
// into a fixed step.
public class VehicleChecks : SceneCheck
{
    RecordingSounds m_Sounds = new RecordingSounds();
    RecordingTweens m_Tweens = new RecordingTweens();
    int m_Landed;
    List<string> m_Crashes = new List<string>();
    Vector3 m_CrashPoint;
    List<Rigidbody> m_Seen = new List<Rigidbody>();
    Dictionary<string, List<Rigidbody>> m_Debris = new Dictionary<string, List<Rigidbody>>();
    bool m_VelocityMatched;

    void Awake()
    {
        GameServices.Sounds = m_Sounds;
        GameServices.Tweens = m_Tweens;
        GameEvents.Landed += OnLanded;
        GameEvents.Crashed += OnCrashed;
    }

    void OnLanded()
    {
        m_Landed++;
    }

    void OnCrashed(VehicleEntity vehicle, Vector3 point, Vector3 normal, Vector3 velocity)
    {
        m_Crashes.Add(vehicle.name);
        List<Rigidbody> pieces = new List<Rigidbody>();
        foreach (Rigidbody body in (Rigidbody[])FindObjectsOfType(typeof(Rigidbody)))
            if (body.transform.parent != null && body.transform.parent.name == "Debris(Clone)" && !m_Seen.Contains(body))
            {
                pieces.Add(body);
                m_Seen.Add(body);
            }
        m_Debris[vehicle.name] = pieces;
        if (vehicle.name == "Crasher")
        {
            m_CrashPoint = point;
            m_VelocityMatched = velocity == vehicle.GetControllerVelocity() && velocity.z > 1;
        }
    }

    int LandingShakes()
    {
        int n = 0;
        foreach (RecordingTweens.Call call in m_Tweens.calls)
            if (call.kind == "shake" && call.vector.x == 0.4f && call.duration == 0.3f)
                n++;
        return n;
    }

    static VehicleEntity Vehicle(string name)
    {
        return (VehicleEntity)GameObject.Find(name).GetComponent(typeof(VehicleEntity));
    }

    static bool Finite(Vector3 v)
    {
        return !float.IsNaN(v.x + v.y + v.z) && !float.IsInfinity(v.x + v.y + v.z);
    }

    // The roll pivot's angle in (-180, 180].
    static float Roll(VehicleEntity v)
    {
        float z = v.rollPivot.transform.localRotation.eulerAngles.z;
        return z > 180 ? z - 360 : z;
    }

    // A race's start and straight run, on the ground, no steering: the
    // countdown's end ends in a frame of the engine's longest step (1/3 s),
    // then long and short frames follow. The same time at a fixed step of
    // about 1/60 s must give the same run, and neither may roll.
    void CheckUnevenFrames()
    {
        VehicleEntity uneven = Vehicle("Uneven"), even = Vehicle("Even");
        float[] cut = { 0.005f, 0.016f, 0.120f, 0.008f, 0.060f };
        List<double> steps = new List<double>();
        steps.Add(1.0 / 3);
        for (int k = 0; k < 12; k++)
            foreach (float ms in cut)
                steps.Add(ms);
        double total = 0;
        foreach (double dt in steps)
            total += dt;
        int n = (int)Math.Round(total * 60);
        float worstRoll = 0;
        foreach (VehicleEntity v in new VehicleEntity[] { uneven, even })
        {
            v.speed = 7.5f;
            v.targetSpeed = 70;
            v.steerInput = 0;
        }
        foreach (double dt in steps)
        {
            uneven.Step(dt);
            worstRoll = Mathf.Max(worstRoll, Mathf.Abs(Roll(uneven)));
        }
        float worstEvenRoll = 0;
        for (int i = 0; i < n; i++)
        {
            even.Step(total / n);
            worstEvenRoll = Mathf.Max(worstEvenRoll, Mathf.Abs(Roll(even)));
        }
        Check(worstRoll <= 1, "uneven frames: the vehicle stays upright (worst roll " + worstRoll + " degrees)");
        Check(worstEvenRoll <= 1, "a fixed step: upright too (worst roll " + worstEvenRoll + " degrees)");
        CheckEqual(0f, Roll(uneven), "a straight run ends on its roll target");
        Check(uneven.grounded && even.grounded, "both stay on the ground");
        Vector3 a = uneven.transform.position - new Vector3(150, 0, 0), b = even.transform.position - new Vector3(170, 0, 0);
        CheckEqual(0f, a.x, 1e-4f, "no drift sideways");
        Check(b.z > 50, "the fixed-step run covers ground (" + b.z + ")");
        CheckEqual(b.z, a.z, 0.01f * b.z, "the uneven run covers the same ground");
        CheckEqual(even.speed, uneven.speed, 0.01f * even.speed, "and reaches the same speed");
    }

    protected override IEnumerator Run()
    {
        CheckUnevenFrames();

        VehicleEntity faller = Vehicle("Faller"), sloper = Vehicle("Sloper"), scraper = Vehicle("Scraper");
        VehicleEntity crasher = Vehicle("Crasher"), frozen = Vehicle("Frozen");
        CameraRig rig = CameraRig.Instance;
        Check(rig != null, "the rig is found through its instance");

        CheckEqual(2, faller.thrusters.effects.Length, "a thruster on each mount");
        Check(faller.shadowBlob != null && faller.sparks != null && faller.headingPivot != null, "awake made the shadow, the sparks and the heading pivot");
        CheckEqual(45f, faller.baseSteerAngle, "the base steering angle");
        sloper.SetShade(1);
        Check(sloper.tint.r == 1 && sloper.tint.a == 1, "shading while airborne leaves the tint");
        // Freezing holds the vehicle, not its controls: they stay as the
        // race's phase set them (off in the countdown, on after the go).
        foreach (bool controls in new bool[] { false, true })
        {
            frozen.inputEnabled = controls;
            frozen.SetFrozen(true);
            frozen.SetFrozen(true);
            frozen.SetFrozen(false);
            Check(!frozen.frozen && frozen.inputEnabled == controls, "frozen twice and unfrozen once, controls " + controls + ": as they were");
        }
        frozen.inputEnabled = false;

        // A wreck at frame time 0: no infinite force. It comes first: the
        // debris template's own pieces expire after half a second.
        frozen.SetFrozen(true);
        frozen.previousDisplacement = new Vector3(0, 0, 1);
        frozen.Crash(frozen.transform.position + new Vector3(0, 0.5f, 1), new Vector3(0, 0, -1));
        yield return Frames(2);
        int pieces = 0;
        bool finite = true;
        if (m_Debris.ContainsKey("Frozen"))
            foreach (Rigidbody body in m_Debris["Frozen"])
            {
                pieces++;
                finite &= Finite(body.velocity) && Finite(body.transform.position);
            }
        CheckEqual(3, pieces, "the frozen wreck's debris");
        Check(finite, "a wreck at frame time 0 throws its debris at finite speed");
        Check(frozen == null, "the frozen vehicle is gone too");

        // The scraper and the crasher started on the ground and landed at once
        // (the frozen one was wrecked first), and so did the two stepped by
        // hand.
        CheckEqual(4, m_Landed, "the four vehicles standing on flat ground landed");

        bool pushSeen = false, sparksSeen = false;
        for (int i = 0; i < 120 && (!faller.grounded || !sloper.grounded || crasher != null || frame < 60); i++)
        {
            if (scraper != null)
            {
                pushSeen |= scraper.sidePush == 1;
                sparksSeen |= scraper.sparks.active;
            }
            bool sloperWasAirborne = !sloper.grounded;
            bool crasherWasThere = crasher != null;
            int landed = m_Landed;
            int landingShakes = LandingShakes();
            yield return null;
            if (sloperWasAirborne && sloper.grounded)
            {
                CheckEqual(landed, m_Landed, "a landing on the slope raises no landed event");
                Check(sloper.orientation != Quaternion.identity, "the slope tilts the orientation");
                Check(sloper.transform.Find("Puff(Clone)") != null, "a fast landing puffs");
                CheckEqual(landingShakes + 1, LandingShakes(), "and shakes the rig");
            }
            if (crasherWasThere && crasher == null)
            {
                yield return Frames(2);
                List<Rigidbody> wreck = m_Debris.ContainsKey("Crasher") ? m_Debris["Crasher"] : new List<Rigidbody>();
                int flying = 0;
                foreach (Rigidbody body in wreck)
                    if (body != null && body.velocity.magnitude > 0.1f)
                        flying++;
                CheckEqual(3, flying, "three debris bodies fly");
            }
        }
        CheckEqual(5, m_Landed, "the faller landed once on flat ground");
        Check(faller.grounded && faller.orientation == Quaternion.identity, "the faller stands level");
        Check(faller.transform.Find("Puff(Clone)") == null, "a slow landing does not puff");
        Check(sloper.grounded, "the sloper landed");

        Check(pushSeen, "the scrape pushes the vehicle away from the wall (side push +1)");
        Check(sparksSeen, "the scrape lights the sparks");
        Check(scraper != null && scraper.transform.position.z > 8, "the scraper goes on past the wall's middle");
        Check(m_Sounds.Count("loop " + GameConstants.ScrapeSound) >= 1, "the scraping loop plays");

        Check(crasher == null, "the crashed vehicle is gone");
        Check(m_Crashes.Contains("Crasher"), "the head-on contact crashed");
        Check(m_VelocityMatched, "the crash carries the controller's velocity");

        float viewHeight = rig.distance * 2 * Mathf.Tan(rig.fieldOfView * 0.017453292f / 2);
        rig.SetFieldOfView(90);
        CheckEqual(35f, rig.GetFieldOfView(), "the field of view stops at 35");
        CheckEqual(viewHeight, rig.distance * 2 * Mathf.Tan(35 * 0.017453292f / 2), 1e-4f, "and the rig moves back to keep the view height");

        rig.CrashView(m_CrashPoint);
        RecordingTweens.Call move = m_Tweens.Last("move");
        Check(rig.transform.position != m_CrashPoint, "the crash view found a free spot");
        CheckEqual(Vector3.Distance(rig.transform.position, move.vector), move.duration, 1e-4f, "the move takes a second a unit");
        Check(move.look == m_CrashPoint && move.delay == 0, "looking at the wreck at once");
        Vector3 caged = new Vector3(-100, 5, 0);
        rig.CrashView(caged);
        Check(rig.transform.position == caged, "every try blocked: the camera stays at the point");
        CheckEqual(0f, m_Tweens.Last("move").duration, "and the move takes no time");

        // Thruster sequences on the landed faller.
        faller.ThrusterCutForJump();
        faller.ThrusterRelight();
        string queue = "";
        foreach (ThrusterCommand c in faller.thrusters.queue)
            queue += c.command + "@" + c.time + " ";
        CheckEqual("1@0 0@0.35 2@0.4 ", queue, "a relight right after a jump cut drops the pending extinguish");
        faller.thrusters.Clear();
        faller.thrusters.Enqueue(ThrusterCommand.Extinguish, 0);
        faller.thrusters.Enqueue(ThrusterCommand.Extinguish, 0);
        yield return null;
        CheckEqual(1, faller.thrusters.queue.Count, "two due commands: one this frame");
        yield return null;
        CheckEqual(0, faller.thrusters.queue.Count, "and the other the next");
        int shakes = m_Tweens.Count("shake"), bursts = m_Sounds.Count("attached " + GameConstants.ThrusterBurstSound);
        faller.ThrusterBurst();
        yield return null;
        CheckEqual(shakes + 1, m_Tweens.Count("shake"), "one shake for a burst of two thrusters");
        CheckEqual(bursts + 2, m_Sounds.Count("attached " + GameConstants.ThrusterBurstSound), "each thruster asks for its burst sound");

        float[] inputs = { 0, 0.5f, 1 }, steers = { 0, 0.75f, 1 }, rolls = { 0, 0.875f, 1 };
        for (int i = 0; i < 3; i++)
        {
            CheckEqual(steers[i], VehicleEntity.ShapeSteer(inputs[i], true), "steer of input " + inputs[i]);
            CheckEqual(rolls[i], VehicleEntity.ShapeRoll(inputs[i], true), "roll of input " + inputs[i]);
        }
        CheckEqual(-0.75f * 0.3f, VehicleEntity.ShapeSteer(-0.5f, false), 1e-7f, "airborne steering is damped");
        CheckEqual(50f, VehicleEntity.SteerAngle(45, 0), "standing: the base angle + 5");
        CheckEqual(5f, VehicleEntity.SteerAngle(45, 600), "at 600: 5 degrees");
        CheckEqual(5f, VehicleEntity.SteerAngle(45, 900), "and above");
        float[] tilts = { 0.02f, 0.04f, 0.3f }, shaped = { 0, 0.03f, 0.55f };
        for (int i = 0; i < 3; i++)
            CheckEqual(shaped[i], VehicleEntity.ApplyDeadZone(tilts[i] * 2, 0.05f), 1e-6f, "the dead zone on a tilt of " + tilts[i]);
        CheckEqual(0.05f, VehicleEntity.ApplyDeadZone(0.05f, 0.05f), "a value of exactly the dead zone stays");

        // Frozen: no motion, but the sparks stop and the queue runs.
        faller.SetFrozen(true);
        Vector3 held = faller.transform.position;
        faller.sparks.Begin();
        faller.timeSinceScrape = 0;
        faller.thrusters.Enqueue(ThrusterCommand.Ignite, 0);
        yield return Frames(5);
        Check(!faller.sparks.active, "a frozen vehicle still stops its sparks");
        CheckEqual(0, faller.thrusters.queue.Count, "and still runs its thruster queue");
        CheckEqual(held, faller.transform.position, "but does not move");
        faller.SetFrozen(false);
        faller.inputEnabled = false;
        faller.steerInput = 0;
        faller.sidePush = -1;
        yield return null;
        CheckEqual(0f, faller.rollInput, "a push of -1 leaves the roll input");
        faller.sidePush = 1;
        yield return null;
        Check(faller.rollInput > 0.9f && faller.rollInput == faller.sidePush, "a push of +1 replaces it");

        Vector3 side = new Vector3(-1, 0, 0), back = new Vector3(0, 0, -1);
        CheckEqual(VehicleEntity.WallCrash, VehicleEntity.ClassifyWallContact(true, side, back, 20), "a wall dead ahead crashes");
        float cone = Vector3.Angle(new Vector3(1, 0, 0), back);
        CheckEqual(VehicleEntity.WallScrape, VehicleEntity.ClassifyWallContact(true, side, new Vector3(1, 0, 0), (int)cone), "at exactly the cone angle it scrapes");
        CheckEqual(VehicleEntity.WallNone, VehicleEntity.ClassifyWallContact(true, Vector3.up, back, 20), "a wall's top face neither scrapes nor crashes");
        CheckEqual(VehicleEntity.WallNone, VehicleEntity.ClassifyWallContact(false, side, back, 20), "an untagged object has no effect");

        ScrapeSparks sparks = faller.sparks;
        int loops = m_Sounds.Count("loop " + GameConstants.ScrapeSound);
        sparks.Begin();
        sparks.Begin();
        CheckEqual(loops + 1, m_Sounds.Count("loop " + GameConstants.ScrapeSound), "sparks begun twice start one loop");
        sparks.held = true;
        sparks.Stop();
        Check(sparks.active, "a held rig does not stop");
        sparks.held = false;
        sparks.Stop();
        Check(!sparks.active && m_Sounds.Count("fade " + GameConstants.ScrapeSound) > 0, "released, it stops and fades its loop out");

        faller.SetShade(0.5f);
        Check(Mathf.Abs(faller.tint.r - 0.6f) < 1e-6f && Mathf.Abs(faller.tint.a - 0.6f) < 1e-6f, "shade 0.5 on the ground: tint x 0.6, alpha too");

        shakes = m_Tweens.Count("shake");
        FlashEffect.Instance.FlashWith(0.4f, 5, 0.5f);
        CheckEqual(shakes + 1, m_Tweens.Count("shake"), "a flash at another volume without a sound source still shakes");
        Check(m_Sounds.calls[m_Sounds.calls.Count - 1] == "once " + GameConstants.FlashSound, "the flash sound");

    }
}
