using System;
using VexelEngine;

// The player's vehicle: moved by the character controller, steered by tilt
// or the steering axis, snapped to the ground below it, and wrecked by walls
// met head-on and by obstacles. The race screen drives its speed and its
// thruster sequences.
public class VehicleEntity : ActorEntity
{
    public RaceScreen owner;
    public Material bodyMaterial;
    public Texture previewTexture;
    public Transform debrisPrefab;
    public Transform sparksPrefab;
    public Transform puffPrefab;
    public Transform visualRoot;
    public Component modelPivot;
    public Component rollPivot;
    public Transform[] thrusterMounts;
    public Transform thrusterPrefab;
    public ThrusterGroup thrusters;
    public Transform shadowPrefab;
    public Transform shadow;
    public Transform shadowBlob;
    public RaycastHit groundHit;
    public ChargeGauge chargeGauge;
    public Transform headingPivot;
    public CharacterController controller;
    public AudioClip[] debrisClips;
    public AudioClip engineClip;
    public AudioSource engineSource;
    public ScrapeSparks sparks;
    public int maxTargetSpeed;
    public int startTargetSpeed;
    public int secondRating;
    public int fourthRating;
    public int crashConeAngle = 20;
    public bool inputEnabled = true;
    public LayerMask groundMask;
    public bool grounded;
    public float groundOffset;
    public float targetSpeed;
    public float speed;
    public Vector3 previousDisplacement;
    public float steerInput;
    public Quaternion orientation;
    public Vector3 displacement = Vector3.zero;
    public Vector3 fallVelocity = Vector3.zero;
    public float tiltDeadZone = 0.05f;
    public float steerSensitivity = 2.0f;
    public float steer;
    public float headingYaw;
    public float modelYaw;
    public float rollInput;
    public float rollSpeed;
    public float maxSteerAngle = 45;
    public float baseSteerAngle;
    public float headingResponse = 5;
    public float modelResponse = 10;
    public float sidePush;
    public bool frozen;
    public float engineSoundTimer;
    public Color baseTint;
    public Color tint;
    public Vector3 groundPoint = Vector3.zero;
    public float timeSinceScrape;
    public float airPitch;
    public Quaternion airPitchTarget = Quaternion.Euler(25, 0, 0);
    public bool shadowCreated;

    const float kDegreesToRadians = 0.017453292f;

    // The roll spring steps at its own fixed rate, whatever the frames: its
    // push and its damping were tuned as per-frame amounts at 30 frames a
    // second, and taken per frame they gave a long frame a kick (and a
    // short one too much damping) that could lay the vehicle on its side.
    const double kRollStep = 1.0 / 120;
    // The longest step the eased quantities (speed, heading, side push, air
    // pitch, the body's turn and tint) and the move take at once: a frame of
    // 1/60 s. Steps of 1/20 s still let a long frame carry the vehicle past
    // a wall block that the same time at 60 frames a second runs into.
    const double kEaseStep = 1.0 / 60;
    const double kRollPush = 550;
    // The damping of one 1/30 s frame (0.79), spread over the steps in it.
    static readonly double kRollDamping = Math.Pow(0.79, kRollStep * 30);
    // Within this of its target (degrees) the roll is on it: no push.
    const double kRollOnTarget = 0.01;

    // The engine's constant vectors, read once: each property read is a call.
    static readonly Quaternion kIdentity = Quaternion.identity;
    static readonly Vector3 kUp = Vector3.up;
    static readonly Vector3 kDown = -Vector3.up;
    static readonly Vector3 kForward = Vector3.forward;

    // Transforms the frame step uses, looked up once.
    Transform m_Body;
    Transform m_Model;
    Transform m_Roll;
    // Frame time the roll spring has not yet stepped through (less than one
    // of its steps).
    double m_RollClock;
    // Crashed: the vehicle is destroyed at the end of the frame.
    bool m_Wrecked;

    void Awake()
    {
        m_Body = transform;
        m_Model = modelPivot.transform;
        m_Roll = rollPivot.transform;
        chargeGauge = (ChargeGauge)GetComponent(typeof(ChargeGauge));
        baseSteerAngle = maxSteerAngle;
        controller = (CharacterController)GetComponent(typeof(CharacterController));
        // Moved by it every step: without it (a damaged level) the vehicle
        // stands, said once.
        MissingParts.Check(controller, this, "character controller");
        baseTint = Color.white;
        tint = baseTint;
        GameObject heading = new GameObject(GameConstants.HeadingPivotName);
        heading.transform.parent = transform;
        headingPivot = heading.transform;
        thrusters = new ThrusterGroup();
        thrusters.Setup(thrusterPrefab, thrusterMounts);
        Transform rig = (Transform)Instantiate(sparksPrefab);
        rig.parent = transform;
        sparks = (ScrapeSparks)rig.GetComponent(typeof(ScrapeSparks));
        SetGauge(0, 0);
        CreateShadow();
    }

    public void CreateShadow()
    {
        if (shadowCreated)
            return;
        shadowCreated = true;
        shadow = (Transform)Instantiate(shadowPrefab);
        shadow.parent = transform;
        shadowBlob = shadow.GetChild(0);
    }

    public void SetGauge(float value, float seconds)
    {
        chargeGauge.TweenTo(value, seconds);
    }

    public void ThrusterBurst()
    {
        thrusters.Enqueue(ThrusterCommand.Burst, 0);
    }

    public void ThrusterCutForJump()
    {
        thrusters.Clear();
        airPitch = 0;
        thrusters.Enqueue(ThrusterCommand.Burst, 0);
        SetGauge(0, 0.1f);
        thrusters.Enqueue(ThrusterCommand.Extinguish, 0.6f);
    }

    public void ThrusterRelight()
    {
        thrusters.Clear();
        thrusters.Enqueue(ThrusterCommand.Extinguish, 0);
        SetGauge(1, 0.8f);
        thrusters.Enqueue(ThrusterCommand.Ignite, 0.35f);
        thrusters.Enqueue(ThrusterCommand.Burst, 0.4f);
    }

    public void ThrusterStandby()
    {
        SetGauge(1, 6);
        thrusters.Enqueue(ThrusterCommand.Extinguish, 0);
    }

    public void ThrusterIgnite()
    {
        thrusters.Enqueue(ThrusterCommand.Ignite, 0);
        thrusters.Enqueue(ThrusterCommand.Burst, 0.05f);
    }

    public void OnLanded()
    {
        if (orientation == Quaternion.identity)
            GameEvents.RaiseLanded();
        if (speed > 10)
        {
            SpawnPuff(true);
            CameraRig.Instance.Shake(0.4f, 0.3f);
        }
    }

    public void SpawnPuff(bool attached)
    {
        Transform puff = (Transform)Instantiate(puffPrefab);
        if (attached)
        {
            puff.parent = transform;
            puff.localPosition = new Vector3(0, 0.3f, 1.5f);
        }
        else
        {
            puff.position = transform.position + new Vector3(0, 0.8f, 1.5f);
        }
    }

    public void UpdateEngineSound()
    {
        UpdateEngineSound(Time.deltaTime);
    }

    void UpdateEngineSound(double dt)
    {
        engineSoundTimer += (float)dt;
        bool hasSource = engineSource != null;
        if (engineSoundTimer > 0.1f && !hasSource && !GameServices.Sounds.soundsMuted)
        {
            GameObject holder = new GameObject(GameConstants.EngineSoundName);
            holder.transform.parent = transform;
            engineSource = (AudioSource)holder.AddComponent(typeof(AudioSource));
            engineSource.clip = engineClip;
            engineSource.loop = true;
            hasSource = true;
        }
        if (hasSource)
        {
            engineSource.volume = (float)(GameMath.AbsValue((float)(steer * 0.75f)) * 0.4f);
            // Mathf.Clamp(Mathf.Abs(steer * 1.0f), 0.7f, 1.0f)
            double pitch = GameMath.AbsValue((float)(steer * 1.0f));
            engineSource.pitch = pitch < 0.7f ? 0.7f : (pitch > 1.0f ? 1.0f : (float)pitch);
        }
    }

    public void SetShade(float shade)
    {
        if (grounded)
            tint = baseTint * (1 - 0.8f * shade);
    }

    // Frozen, the vehicle takes no step at all, so no input either: the
    // controls themselves are the race's phase's (off until the
    // countdown's go), and a thaw must not turn them on during the
    // countdown, as a pause or a focus change then did.
    public void SetFrozen(bool on)
    {
        frozen = on;
    }

    public float FrameTime
    {
        get { return frozen ? 0 : Time.deltaTime; }
    }

    public void SetTargetSpeed(float v) { targetSpeed = v; }
    public void SetSpeed(float v) { speed = v / 2; }
    public float GetSpeed() { return speed; }
    public float GetDisplaySpeed() { return speed * 10; }
    public Vector3 GetControllerVelocity() { return controller != null ? controller.velocity : Vector3.zero; }
    public float GetSteer() { return steer; }
    public bool IsGrounded() { return grounded; }
    public void SetInputEnabled(bool enabled) { inputEnabled = enabled; }
    public void SetOwner(RaceScreen owner) { this.owner = owner; }
    public Vector3 GetVisualPosition() { return visualRoot.position; }

    // The steering input in [-1, 1]: the filtered tilt by the screen's
    // orientation, or without any tilt the steering axis.
    public float ReadSteering()
    {
        if (!inputEnabled)
            return 0;
        TiltFilter.Update();
        Vector3 tilt = TiltFilter.Current;
        float value;
        // tilt == Vector3.zero: the squared length of the difference.
        float tx = (float)(tilt.x - 0f), ty = (float)(tilt.y - 0f), tz = (float)(tilt.z - 0f);
        if ((float)(tx * tx + ty * ty + tz * tz) < 9.99999944E-11f)
        {
            return GameMath.Clamp(Input.GetAxis(GameConstants.SteerAxis) * steerSensitivity, -1, 1);
        }
        switch ((int)Screen.orientation)
        {
            case 3: value = -tilt.y * steerSensitivity; break;
            case 4: value = tilt.y * steerSensitivity; break;
            case 1: value = tilt.x * steerSensitivity; break;
            case 2: value = -tilt.x * steerSensitivity; break;
            default: value = 0; break;
        }
        return Mathf.Clamp(ApplyDeadZone(value, tiltDeadZone), -1, 1);
    }

    // Values strictly inside (-d, d) become 0; others move d towards 0.
    public static float ApplyDeadZone(float value, float d)
    {
        if (value > -d && value < d)
            return 0;
        if (value > d)
            return value - d;
        if (value < -d)
            return value + d;
        return value;
    }

    // The steering and roll curves of the input's magnitude, signed.
    public static float ShapeSteer(float input, bool grounded)
    {
        float a = Mathf.Abs(input);
        float steer = (1 - (1 - a) * (1 - a)) * Sign(input);
        return grounded ? steer : steer * 0.3f;
    }

    public static float ShapeRoll(float input, bool grounded)
    {
        float b = 1 - Mathf.Abs(input);
        float roll = (1 - b * b * b) * Sign(input);
        return grounded ? roll : roll * 0.5f;
    }

    public static float SteerAngle(float baseAngle, float speed)
    {
        return baseAngle * (1 - Mathf.Min(600, speed) / 600) + 5;
    }



    static float Sign(float x)
    {
        return x >= 0 ? 1 : -1;
    }

    void Update()
    {
        Step(Time.deltaTime);
        m_PositionTime = Time.time;
        m_Stepped = true;
    }

    // The game time the vehicle's place stands for: the end of its last
    // frame step. The track builder times the cells it crosses by it.
    double m_PositionTime;
    bool m_Stepped;

    public bool HasStepped
    {
        get { return m_Stepped; }
    }

    public double PositionTime
    {
        get { return m_PositionTime; }
    }

    // The frame step. Mathf's helpers and the vector operators are written
    // out, component by component: their calls cost more than the
    // arithmetic. Values are held in double locals, each rounded to float
    // (the casts) where a call's argument or result, or a float variable,
    // rounded it before: the runtime rounds and stores a float local each
    // time it is written.
    public void Step(double dt)
    {
        if (sparks != null)
        {
            timeSinceScrape += (float)dt;
            if (timeSinceScrape > 0.05f)
                sparks.Stop();
        }
        thrusters.Update();
        if (frozen)
            return;
        // Not frozen: the frame time is the frame's delta. What eases by a
        // share of the frame time eases through steps of at most kEaseStep
        // (one step at 60 frames a second, two at 30): a long frame then
        // moves the vehicle as the short frames of the same time would,
        // rather than by one big share taken at once.
        int steps = dt > kEaseStep ? (int)Math.Ceiling(dt / kEaseStep - 1e-4) : 1;
        double h = dt / steps;

        double decay = steerInput;
        if (inputEnabled)
            steerInput = ReadSteering();
        else
        {
            for (int i = 0; i < steps; i++)
                decay = (float)GameMath.LerpUnrounded(decay, 0, (float)(h * 3));
            steerInput = (float)decay;
        }
        steer = ShapeSteer(steerInput, grounded);
        maxSteerAngle = SteerAngle(baseSteerAngle, speed);
        double turn = (float)(steer * maxSteerAngle * kDegreesToRadians);

        rollInput = ShapeRoll(steerInput, grounded);
        for (int i = 0; i < steps; i++)
            sidePush = (float)GameMath.LerpUnrounded(sidePush, 0, (float)(h * 5));
        // Mathf.Abs(sidePush) < 0.2f
        if (sidePush > -0.2f && sidePush < 0.2f)
            sidePush = 0;
        if (sidePush > 0)
            rollInput = sidePush;
        RollSpring(dt);

        // The move goes in the same steps as the easing: each step turns the
        // heading, eases the speed and gravity, moves the controller by that
        // step alone and probes the ground under where it got to. One move
        // along the whole frame's straight line would carry a long frame
        // through the corner between a wall and a crate, where the short
        // frames of the same time scrape along the wall or crash into it.
        double shownModelYaw = modelYaw;
        double tx = 0, ty = 0, tz = 0;
        for (int i = 0; i < steps && !m_Wrecked; i++)
        {
            headingYaw = (float)GameMath.LerpUnrounded(headingYaw, turn, (float)(h * headingResponse));
            modelYaw = (float)GameMath.LerpUnrounded(modelYaw, turn, (float)(h * modelResponse));
            shownModelYaw = modelYaw;
            headingPivot.rotation = orientation;
            headingPivot.RotateAround(headingPivot.up, headingYaw);
            Vector3 forward = headingPivot.forward;
            speed = (float)GameMath.LerpUnrounded(speed, targetSpeed, (float)(h * 2));
            // forward * speed * h, and the frame's displacement so far
            Vector3 move;
            move.x = (float)((float)(forward.x * speed) * h);
            move.y = (float)((float)(forward.y * speed) * h);
            move.z = (float)((float)(forward.z * speed) * h);
            Vector3 stepMove = move;
            tx += move.x;
            ty += move.y;
            tz += move.z;
            displacement.x = (float)tx;
            displacement.y = (float)ty;
            displacement.z = (float)tz;
            // + fallVelocity * h, gravity added first
            if (grounded)
            {
                fallVelocity.x = 0f;
                fallVelocity.y = 0f;
                fallVelocity.z = 0f;
            }
            else
            {
                fallVelocity += Physics.gravity * (float)h;
                move.x = (float)(move.x + (float)(fallVelocity.x * h));
                move.y = (float)(move.y + (float)(fallVelocity.y * h));
                move.z = (float)(move.z + (float)(fallVelocity.z * h));
            }
            controller.Move(move);
            // A crash inside the move destroys the vehicle at the end of the
            // frame: the rest of the frame does not move it on.
            if (m_Wrecked)
                break;
            ProbeGround(stepMove);
            if (!grounded)
            {
                airPitch += Mathf.Max(20, 200 - speed) * (float)h * 0.005f;
                orientation = Quaternion.Slerp(orientation, airPitchTarget, airPitch * airPitch * (float)h);
            }
        }

        Transform model = m_Model;
        model.localRotation = kIdentity;
        model.RotateAroundLocal(kUp, (float)shownModelYaw * 0.3f);
        Quaternion visual = visualRoot.rotation;
        // Quaternion.Angle(visual, orientation) < 50
        Quaternion o = orientation;
        double dot = (float)(visual.x * o.x + visual.y * o.y + visual.z * o.z + visual.w * o.w);
        double d = GameMath.AbsValue(dot);
        if ((float)((float)Math.Acos(d < 1 ? d : 1) * 2f * 57.29578f) < 50)
        {
            for (int i = 0; i < steps; i++)
                visual = Quaternion.Slerp(visual, o, (float)(h * 20));
            visualRoot.rotation = visual;
        }
        if (bodyMaterial != null)
        {
            // Color.Lerp(bodyMaterial.color, tint, dt * speed / 3)
            Color from = bodyMaterial.color;
            Color to = from;
            double t = (float)(h * speed / 3);
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            for (int i = 0; i < steps; i++)
            {
                to.r = (float)(from.r + (tint.r - from.r) * t);
                to.g = (float)(from.g + (tint.g - from.g) * t);
                to.b = (float)(from.b + (tint.b - from.b) * t);
                to.a = (float)(from.a + (tint.a - from.a) * t);
                from = to;
            }
            bodyMaterial.color = to;
        }
        if (shadow != null)
        {
            Vector3 at;
            at.x = 0f;
            at.y = (float)(-m_Body.position.y);
            at.z = 0f;
            shadow.localPosition = at;
            shadow.localRotation = model.localRotation;
            double s = (float)(WrapAngle(m_Roll.rotation.eulerAngles.z) / 200);
            Vector3 scale;
            scale.x = (float)(1 - GameMath.AbsValue(s));
            scale.y = 1f;
            scale.z = 1f;
            shadowBlob.localScale = scale;
            at.x = (float)s;
            at.y = 0f;
            shadowBlob.localPosition = at;
        }
        UpdateEngineSound(dt);
    }

    void LateUpdate()
    {
        previousDisplacement = displacement;
        if (GameTrace.States)
            TraceState();
    }

    void TraceState()
    {
        Vector3 p = m_Body.position;
        ChunkGridBuilder grid = owner != null ? owner.gridBuilder : null;
        GameTrace.Note("state dt " + GameTrace.Exact(Time.deltaTime) + " at " + GameTrace.Exact(p.x) + " " + GameTrace.Exact(p.y) + " " +
                       GameTrace.Exact(p.z) + " speed " + GameTrace.Exact(speed) + " target " + GameTrace.Exact(targetSpeed) +
                       " heading " + GameTrace.Exact(headingYaw) + " steer " + GameTrace.Exact(steerInput) + " grounded " + grounded +
                       (grid == null ? "" : " cell " + grid.gridCell.x + "," + grid.gridCell.y + " density " + GameTrace.Exact(grid.density) +
                        " spread " + GameTrace.Exact(grid.spread) + " specials " + grid.specialsEnabled + " track " + GameRandom.track.Draws));
    }

    // The angle in (-180, 180]: exact steps on a float value, done in double.
    static double WrapAngle(double angle)
    {
        // Within a turn the remainder is the angle itself (the remainder
        // goes through a runtime helper call).
        if (!(angle > -360 && angle < 360))
            angle = (float)(angle % 360);
        if (angle > 180)
            angle = (float)(angle - 360);
        else if (angle < -180)
            angle = (float)(angle + 360);
        return angle;
    }

    // A spring towards the target roll: a constant push towards it and,
    // near it, damping; it rests exactly on the target once slow and close.
    // The angle is read from the pivot once a frame and written once.
    void RollSpring(double dt)
    {
        Transform roll = m_Roll;
        double z = roll.localRotation.eulerAngles.z;
        if (z > 180)
            z = (float)(z - 360);
        double target = (float)(-(rollInput + sidePush) * 30);
        double clock = m_RollClock + dt;
        bool moved = false, resting = false;
        while (clock >= kRollStep)
        {
            clock -= kRollStep;
            moved = true;
            // Mathf.DeltaAngle(target, z): Repeat(z - target, 360), less a
            // turn above 180.
            double diff = z - target;
            double delta = diff - Math.Floor(diff / 360) * 360;
            if (delta > 180)
                delta -= 360;
            double push = delta > kRollOnTarget ? 1 : (delta < -kRollOnTarget ? -1 : 0);
            double speed = rollSpeed + push * kRollPush * kRollStep;
            if (delta > -16 && delta < 16)
                speed *= kRollDamping;
            rollSpeed = (float)speed;
            resting = rollSpeed > -0.5f && rollSpeed < 0.5f && delta > -2 && delta < 2;
            if (resting)
                z = target;
            else
                z -= rollSpeed * kRollStep;
        }
        m_RollClock = clock;
        if (!moved)
            return;
        if (resting)
            roll.localRotation = Quaternion.Euler(0, 0, (float)target);
        else
            roll.localRotation = Quaternion.Euler(0, 0, (float)z);
    }

    // The probe looks down from above where the next move of this size
    // would take the vehicle.
    void ProbeGround(Vector3 ahead)
    {
        Transform body = m_Body;
        Vector3 position = body.position;
        // position + Vector3.up * 20 + ahead
        Vector3 origin;
        origin.x = (float)((float)(position.x + 0f) + ahead.x);
        origin.y = (float)((float)(position.y + 20f) + ahead.y);
        origin.z = (float)((float)(position.z + 0f) + ahead.z);
        groundPoint.x = 0f;
        groundPoint.y = 0f;
        groundPoint.z = 0f;
        RaycastHit hit;
        if (Physics.Raycast(origin, kDown, out hit, float.PositiveInfinity, groundMask))
        {
            groundHit = hit;
            groundPoint = new Vector3(position.x, hit.point.y, position.z);
            groundOffset = groundPoint.y - position.y;
        }
        if (groundOffset > -0.4f || position.y <= 0.1f)
        {
            groundOffset = 0;
            body.position = new Vector3(position.x, groundPoint.y, position.z);
            Quaternion a = Quaternion.FromToRotation(kUp, groundHit.normal);
            Quaternion b = body.rotation;
            // a * b
            Quaternion q;
            q.x = (float)(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y);
            q.y = (float)(a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z);
            q.z = (float)(a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x);
            q.w = (float)(a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
            orientation = q;
            if (!grounded)
            {
                OnLanded();
                grounded = true;
            }
        }
        else if (groundOffset < -0.4f && grounded)
        {
            grounded = false;
        }
    }

    public const int WallNone = 0;
    public const int WallCrash = 1;
    public const int WallScrape = 2;

    // A wall contact (not its top face) met within the crash cone, measured
    // from the vehicle's back, wrecks it; any other is a scrape.
    public static int ClassifyWallContact(bool wallTag, Vector3 normal, Vector3 fromContact, int coneAngle)
    {
        if (!wallTag || !(normal != Vector3.up))
            return WallNone;
        return Vector3.Angle(fromContact, -Vector3.forward) < coneAngle ? WallCrash : WallScrape;
    }

    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        GameObject touched = hit.gameObject;
        Vector3 c = m_Body.position + controller.center;
        Vector3 v = c - hit.point;
        int contact = ClassifyWallContact(touched.tag == GameConstants.WallTag, hit.normal, v, crashConeAngle);
        if (contact != WallNone)
        {
            if (contact == WallCrash)
            {
                Crash(hit.point, hit.normal);
            }
            else
            {
                headingYaw = 0;
                modelYaw = 0;
                sidePush = Sign(v.x);
                float s = Sign(-Sign(transform.position.x - hit.point.x));
                Transform rig = sparks.transform;
                rig.localPosition = new Vector3(0, 1.3f, -0.5f) + rollPivot.transform.right * s * (controller.radius - 0.2f);
                rig.rotation = transform.rotation;
                timeSinceScrape = 0;
                rig.localRotation = Quaternion.Euler(0, s * 20, 0);
                sparks.Begin();
                FlashEffect.Instance.Flash();
            }
        }
        if (touched.tag == GameConstants.ObstacleTag)
            Crash(hit.point, hit.normal);
    }

    public void Crash(Vector3 point, Vector3 normal)
    {
        m_Wrecked = true;
        float ft = FrameTime;
        Vector3 spawn = point - displacement * (ft * 5);
        Transform debris = (Transform)Instantiate(debrisPrefab, spawn, visualRoot.rotation);
        SetShade(0);
        foreach (Transform child in debris)
        {
            Rigidbody body = child.rigidbody;
            if (body == null)
                continue;
            // At a frame time of 0 (frozen, or a zero step) the carried force
            // would be infinite; the piece then only gets the explosion.
            if (ft > 0)
                body.AddForce(body.mass * (previousDisplacement / 2 / ft / ft));
            body.AddExplosionForce(500, point, 100);
            child.gameObject.SendMessage(GameConstants.DebrisMessage, debrisClips);
        }
        SpawnPuff(false);
        GameEvents.RaiseCrashed(this, point, normal, controller.velocity);
        Destroy(gameObject);
    }
}
