using System.Collections;
using VexelEngine;

// The rows of the kind dispatch for the kinds that act on the scene.
public partial class TweenEngine
{
    void PrepareKind(int kindCase, int methodCase)
    {
        switch (kindCase)
        {
            case 1:
                PrepareColor();
                applyStep = ApplyColor;
                break;
            case 2:
                PrepareAudio();
                applyStep = ApplyAudio;
                break;
            case 3:
                if (methodCase == 0 && argumentTable.Contains(TweenKeys.Path))
                {
                    PrepareMoveAlongPath();
                    applyStep = ApplyMoveAlongPath;
                }
                else if (methodCase == 0)
                {
                    PrepareMoveTo();
                    applyStep = ApplyMoveTo;
                }
                else
                {
                    PrepareMoveBy();
                    applyStep = ApplyMoveBy;
                }
                break;
            case 4:
                if (methodCase == 0)
                    PrepareScaleTo();
                else if (methodCase == 1)
                    PrepareScaleBy();
                else
                    PrepareScaleAdd();
                applyStep = ApplyScale;
                break;
            case 5:
                if (methodCase == 0)
                {
                    PrepareRotateTo();
                    applyStep = ApplyRotateTo;
                }
                else
                {
                    if (methodCase == 1)
                        PrepareRotateAdd();
                    else
                        PrepareRotateBy();
                    applyStep = ApplyRotateBy;
                }
                break;
            case 6:
                if (methodCase == 0)
                {
                    PrepareShakePosition();
                    applyStep = ApplyShakePosition;
                }
                else if (methodCase == 1)
                {
                    PrepareShakeScale();
                    applyStep = ApplyShakeScale;
                }
                else
                {
                    PrepareShakeRotation();
                    applyStep = ApplyShakeRotation;
                }
                break;
            case 7:
                if (methodCase == 0)
                {
                    PreparePunchPosition();
                    applyStep = ApplyPunchPosition;
                }
                else if (methodCase == 1)
                {
                    PreparePunchRotation();
                    applyStep = ApplyPunchRotation;
                }
                else
                {
                    PreparePunchScale();
                    applyStep = ApplyPunchScale;
                }
                break;
            case 8:
                PrepareLookTo();
                applyStep = ApplyLookTo;
                break;
            case 9:
                PrepareClipShot();
                applyStep = ApplyClipShot;
                break;
        }
    }

    bool Has(string key)
    {
        return argumentTable.Contains(key);
    }

    float FloatArg(string key)
    {
        return (float)argumentTable[key];
    }

    bool FacesTravel()
    {
        return Has(TweenKeys.FaceTravelDirection) && (bool)argumentTable[TweenKeys.FaceTravelDirection];
    }

    // x, y and z each replace one coordinate when present.
    Vector3 SetAxes(Vector3 v)
    {
        if (Has(TweenKeys.X))
            v.x = FloatArg(TweenKeys.X);
        if (Has(TweenKeys.Y))
            v.y = FloatArg(TweenKeys.Y);
        if (Has(TweenKeys.Z))
            v.z = FloatArg(TweenKeys.Z);
        return v;
    }

    // x, y and z each add to one coordinate when present, times a factor.
    Vector3 AddAxes(Vector3 v, float factor)
    {
        if (Has(TweenKeys.X))
            v.x += FloatArg(TweenKeys.X) * factor;
        if (Has(TweenKeys.Y))
            v.y += FloatArg(TweenKeys.Y) * factor;
        if (Has(TweenKeys.Z))
            v.z += FloatArg(TweenKeys.Z) * factor;
        return v;
    }

    // The shake and punch amount: "amount", else the axes over zero.
    Vector3 ReadAmount()
    {
        if (Has(TweenKeys.Amount))
            return (Vector3)argumentTable[TweenKeys.Amount];
        return SetAxes(Vector3.zero);
    }

    void SpeedRule(float distance)
    {
        if (!Has(TweenKeys.Speed))
            return;
        object speed = argumentTable[TweenKeys.Speed];
        if (speed is float)
            duration = System.Math.Abs(distance) / (float)speed;
        else
            Debug.LogError(TweenTexts.ErrorOptionNotNumber + TweenKeys.Speed + " = " + Quoted(speed) + "; the duration is used instead.");
    }

    void EaseSlots(int from, int to, int into)
    {
        Vector3[] v = vector3Values;
        v[into].x = Eased(v[from].x, v[to].x, progress);
        v[into].y = Eased(v[from].y, v[to].y, progress);
        v[into].z = Eased(v[from].z, v[to].z, progress);
    }

    Rigidbody Body()
    {
        return (Rigidbody)GetComponent(typeof(Rigidbody));
    }

    // A physics-driven object keeps its m_Transform where the step found it
    // and hands the new position to its body, which the physics step moves.
    // stepStart and stepEnd serve only this hand-over, so objects without a
    // body do not read them back.
    void HandOverPosition()
    {
        if (physicsDriven)
        {
            stepEnd = m_Transform.position;
            m_Transform.position = stepStart;
            Body().MovePosition(stepEnd);
        }
    }

    void HandOverRotation()
    {
        if (physicsDriven)
        {
            stepEnd = m_Transform.eulerAngles;
            m_Transform.eulerAngles = stepStart;
            Body().MoveRotation(Quaternion.Euler(stepEnd));
        }
    }

    void RecordStepStart(bool rotation)
    {
        if (physicsDriven)
            stepStart = rotation ? m_Transform.eulerAngles : m_Transform.position;
    }

    // ---- move ----

    void PrepareMoveTo()
    {
        vector3Values = new Vector3[3];
        Vector3 start = useLocal ? m_Transform.localPosition : m_Transform.position;
        vector3Values[0] = vector3Values[1] = start;
        if (Has(TweenKeys.Position))
        {
            object target = argumentTable[TweenKeys.Position];
            if (target != null && target.GetType() == typeof(Transform))
                vector3Values[1] = ((Transform)target).position;
            else if (target is Vector3)
                vector3Values[1] = (Vector3)target;
        }
        else
            vector3Values[1] = SetAxes(vector3Values[1]);
        if (FacesTravel())
            argumentTable[TweenKeys.LookTarget] = vector3Values[1];
        SpeedRule(Vector3.Distance(vector3Values[0], vector3Values[1]));
    }

    void ApplyMoveTo()
    {
        RecordStepStart(false);
        EaseSlots(0, 1, 2);
        SetPosition(vector3Values[2]);
        if (progress == 1f)
            SetPosition(vector3Values[1]);
        HandOverPosition();
    }

    void SetPosition(Vector3 p)
    {
        if (useLocal)
            m_Transform.localPosition = p;
        else
            m_Transform.position = p;
    }

    void PrepareMoveAlongPath()
    {
        object given = argumentTable[TweenKeys.Path];
        Vector3[] points;
        if (given != null && given.GetType() == typeof(Vector3[]))
            points = (Vector3[])((Vector3[])given).Clone();
        else
            points = Positions((Transform[])given);
        if (points.Length == 1)
        {
            Debug.LogError(TweenTexts.ErrorPathOfOnePoint);
            Dispose();
        }
        Vector3 here = m_Transform.position;
        bool startSegment = here != points[0] &&
                            (!Has(TweenKeys.MoveToPathStart) || (bool)argumentTable[TweenKeys.MoveToPathStart]);
        int offset = startSegment ? 1 : 0;
        Vector3[] c = new Vector3[points.Length + 2 + offset];
        if (startSegment)
            c[1] = here;
        System.Array.Copy(points, 0, c, 1 + offset, points.Length);
        int n = c.Length;
        c[0] = c[1] + (c[1] - c[2]);
        c[n - 1] = c[n - 2] + (c[n - 2] - c[n - 3]);
        if (c[1] == c[n - 2])
        {
            c[0] = c[n - 3];
            c[n - 1] = c[2];
        }
        vector3Values = c;
        pathCurve = new PathCurve(c);
        if (Has(TweenKeys.Speed))
            SpeedRule(PathLength(c));
    }

    void ApplyMoveAlongPath()
    {
        RecordStepStart(false);
        float t = easing(0f, 1f, progress);
        SetPosition(pathCurve.Interpolate(Mathf.Clamp(t, 0f, 1f)));
        if (FacesTravel())
        {
            float ahead = Has(TweenKeys.LookAhead) ? FloatArg(TweenKeys.LookAhead) : TweenDefaults.pathLookAhead;
            float t2 = easing(0f, 1f, Mathf.Min(1f, progress + ahead));
            argumentTable[TweenKeys.LookTarget] = pathCurve.Interpolate(Mathf.Clamp(t2, 0f, 1f));
        }
        HandOverPosition();
    }

    // A move, shake or punch that turns towards a look target is turned by
    // the late step only while it runs, each time by what the last step
    // left, so how far it had turned when the pass ended depended on where
    // the frames fell (a long last frame left it turned as it was mid-way).
    // The pass's end turns it there itself, fully: towards the look target
    // the end left, or, where the object stands on that target (the end of
    // a path or of a move that faces its travel), along the way it arrived.
    void FaceLookTargetAtEnd()
    {
        if ((kind != TweenKinds.Move && kind != TweenKinds.Shake && kind != TweenKinds.Punch) || !Has(TweenKeys.LookTarget))
            return;
        Transform t = m_Transform;
        Vector3 here = t.position;
        object looked = argumentTable[TweenKeys.LookTarget];
        if (looked is Vector3 && (Vector3)looked == here && kind == TweenKinds.Move && FacesTravel())
        {
            Vector3 along = ArrivalDirection();
            if (along == Vector3.zero)
                return;
            looked = here + along;
        }
        Vector3 up = Has(TweenKeys.LookUp) ? (Vector3)argumentTable[TweenKeys.LookUp] : TweenDefaults.up;
        Vector3 before = t.eulerAngles;
        if (!(looked is Transform) && !(looked is Vector3))
            return;
        if (!LookAtSoundly(t, looked, up))
        {
            Debug.LogError(TweenTexts.ErrorUnsoundEndLook + looked + " from " + here + " (\"" + t.name + "\").");
            return;
        }
        string axis = argumentTable[TweenKeys.Axis] as string;
        if (axis != "x" && axis != "y" && axis != "z")
            return;
        Vector3 turned = t.eulerAngles;
        Vector3 kept = before;
        if (axis == "x")
            kept.x = turned.x;
        else if (axis == "y")
            kept.y = turned.y;
        else
            kept.z = turned.z;
        t.eulerAngles = kept;
    }

    // The world direction in which a move that faces its travel reaches
    // the end of its pass: the path's tangent there (the curve's last
    // section ends along its outer control points), or the straight move's
    // own direction; reversed for a pass run backwards.
    Vector3 ArrivalDirection()
    {
        Vector3[] v = vector3Values;
        Vector3 along;
        if (pathCurve != null)
        {
            Vector3[] c = pathCurve.points;
            int n = c.Length;
            along = backwards ? c[0] - c[2] : c[n - 1] - c[n - 3];
        }
        else
        {
            along = backwards ? v[0] - v[1] : v[1] - v[0];
            Transform parent = m_Transform.parent;
            if (useLocal && kind == TweenKinds.Move && methodName == TweenMethods.To && parent != null)
                along = parent.TransformDirection(along);
        }
        return along;
    }

    void PrepareMoveBy()
    {
        vector3Values = new Vector3[5];
        vector3Values[4] = m_Transform.eulerAngles;
        vector3Values[0] = vector3Values[1] = vector3Values[3] = m_Transform.position;
        if (Has(TweenKeys.Amount))
            vector3Values[1] = vector3Values[0] + (Vector3)argumentTable[TweenKeys.Amount];
        else
            vector3Values[1] = AddAxes(vector3Values[1], 1f);
        if (FacesTravel())
            argumentTable[TweenKeys.LookTarget] = vector3Values[1];
        SpeedRule(Vector3.Distance(vector3Values[0], vector3Values[1]));
    }

    void ApplyMoveBy()
    {
        RecordStepStart(false);
        bool looks = Has(TweenKeys.LookTarget);
        Vector3 angles = Vector3.zero;
        if (looks)
        {
            angles = m_Transform.eulerAngles;
            m_Transform.eulerAngles = vector3Values[4];
        }
        EaseSlots(0, 1, 2);
        m_Transform.Translate(vector3Values[2] - vector3Values[3], space);
        vector3Values[3] = vector3Values[2];
        if (looks)
            m_Transform.eulerAngles = angles;
        HandOverPosition();
    }

    // ---- scale ----

    void StartScaleSlots()
    {
        vector3Values = new Vector3[3];
        vector3Values[0] = vector3Values[1] = m_Transform.localScale;
    }

    void PrepareScaleTo()
    {
        StartScaleSlots();
        if (Has(TweenKeys.Scale))
        {
            object target = argumentTable[TweenKeys.Scale];
            if (target != null && target.GetType() == typeof(Transform))
                vector3Values[1] = ((Transform)target).localScale;
            else if (target is Vector3)
                vector3Values[1] = (Vector3)target;
        }
        else
            vector3Values[1] = SetAxes(vector3Values[1]);
        SpeedRule(Vector3.Distance(vector3Values[0], vector3Values[1]));
    }

    void PrepareScaleBy()
    {
        StartScaleSlots();
        if (Has(TweenKeys.Amount))
            vector3Values[1] = Vector3.Scale(vector3Values[1], (Vector3)argumentTable[TweenKeys.Amount]);
        else
        {
            if (Has(TweenKeys.X))
                vector3Values[1].x *= FloatArg(TweenKeys.X);
            if (Has(TweenKeys.Y))
                vector3Values[1].y *= FloatArg(TweenKeys.Y);
            if (Has(TweenKeys.Z))
                vector3Values[1].z *= FloatArg(TweenKeys.Z);
        }
        SpeedRule(Vector3.Distance(vector3Values[0], vector3Values[1]));
    }

    void PrepareScaleAdd()
    {
        StartScaleSlots();
        if (Has(TweenKeys.Amount))
            vector3Values[1] = vector3Values[1] + (Vector3)argumentTable[TweenKeys.Amount];
        else
            vector3Values[1] = AddAxes(vector3Values[1], 1f);
        SpeedRule(Vector3.Distance(vector3Values[0], vector3Values[1]));
    }

    void ApplyScale()
    {
        EaseSlots(0, 1, 2);
        m_Transform.localScale = vector3Values[2];
        if (progress == 1f)
            m_Transform.localScale = vector3Values[1];
    }

    // ---- rotate ----

    static Vector3 ShortestTurn(Vector3 from, Vector3 to)
    {
        return new Vector3(LerpAngle360(from.x, to.x, 1f), LerpAngle360(from.y, to.y, 1f), LerpAngle360(from.z, to.z, 1f));
    }

    void PrepareRotateTo()
    {
        vector3Values = new Vector3[3];
        vector3Values[0] = vector3Values[1] = useLocal ? m_Transform.localEulerAngles : m_Transform.eulerAngles;
        if (Has(TweenKeys.Rotation))
        {
            object target = argumentTable[TweenKeys.Rotation];
            if (target != null && target.GetType() == typeof(Transform))
                vector3Values[1] = ((Transform)target).eulerAngles;
            else if (target is Vector3)
                vector3Values[1] = (Vector3)target;
        }
        else
            vector3Values[1] = SetAxes(vector3Values[1]);
        vector3Values[1] = ShortestTurn(vector3Values[0], vector3Values[1]);
        SpeedRule(Vector3.Distance(vector3Values[0], vector3Values[1]));
    }

    void PrepareRotateAmount(float factor)
    {
        vector3Values = new Vector3[4];
        vector3Values[0] = vector3Values[1] = vector3Values[3] = m_Transform.eulerAngles;
        if (Has(TweenKeys.Amount))
            vector3Values[1] = vector3Values[1] + Vector3.Scale((Vector3)argumentTable[TweenKeys.Amount], new Vector3(factor, factor, factor));
        else
            vector3Values[1] = AddAxes(vector3Values[1], factor);
        SpeedRule(Vector3.Distance(vector3Values[0], vector3Values[1]));
    }

    void PrepareRotateAdd()
    {
        PrepareRotateAmount(1f);
    }

    void PrepareRotateBy()
    {
        PrepareRotateAmount(360f);
    }

    void ApplyRotateTo()
    {
        RecordStepStart(true);
        EaseSlots(0, 1, 2);
        SetRotation(Quaternion.Euler(vector3Values[2]));
        if (progress == 1f)
            SetRotation(Quaternion.Euler(vector3Values[1]));
        HandOverRotation();
    }

    void SetRotation(Quaternion q)
    {
        if (useLocal)
            m_Transform.localRotation = q;
        else
            m_Transform.rotation = q;
    }

    void ApplyRotateBy()
    {
        RecordStepStart(true);
        EaseSlots(0, 1, 2);
        Vector3 turn = vector3Values[2] - vector3Values[3];
        m_Transform.Rotate(turn.x, turn.y, turn.z, space);
        vector3Values[3] = vector3Values[2];
        HandOverRotation();
    }

    // ---- look ----

    void PrepareLookTo()
    {
        vector3Values = new Vector3[3];
        Transform t = m_Transform;
        // With isLocal the angles are local ones: the end is the trial
        // look-at's local rotation, so a child of a turned parent ends
        // facing the target.
        vector3Values[0] = useLocal ? t.localEulerAngles : t.eulerAngles;
        Quaternion before = t.rotation;
        if (Has(TweenKeys.LookTarget))
        {
            Vector3 up = Has(TweenKeys.LookUp) ? (Vector3)argumentTable[TweenKeys.LookUp] : TweenDefaults.up;
            object looked = argumentTable[TweenKeys.LookTarget];
            // A look that makes no finite turn ends where it began (the
            // begin refuses what else is not finite).
            if (!LookIsSound(t, looked, up))
                Debug.LogError(TweenTexts.ErrorUnsoundValue + "a look at " + Quoted(looked) + " from " + t.position);
            else if (looked != null && looked.GetType() == typeof(Transform))
                t.LookAt((Transform)looked, up);
            else if (looked is Vector3)
                t.LookAt((Vector3)looked, up);
        }
        else
        {
            Debug.LogError(TweenTexts.ErrorNoLookTarget);
            Dispose();
        }
        vector3Values[1] = useLocal ? t.localEulerAngles : t.eulerAngles;
        t.rotation = before;
        if (Has(TweenKeys.Axis) && argumentTable[TweenKeys.Axis] != null)
        {
            switch ((string)argumentTable[TweenKeys.Axis])
            {
                case "x":
                    vector3Values[1].y = vector3Values[0].y;
                    vector3Values[1].z = vector3Values[0].z;
                    break;
                case "y":
                    vector3Values[1].x = vector3Values[0].x;
                    vector3Values[1].z = vector3Values[0].z;
                    break;
                case "z":
                    vector3Values[1].x = vector3Values[0].x;
                    vector3Values[1].y = vector3Values[0].y;
                    break;
            }
        }
        vector3Values[1] = ShortestTurn(vector3Values[0], vector3Values[1]);
        SpeedRule(Vector3.Distance(vector3Values[0], vector3Values[1]));
    }

    void ApplyLookTo()
    {
        EaseSlots(0, 1, 2);
        SetRotation(Quaternion.Euler(vector3Values[2]));
    }

    // ---- shake ----

    void RandomOffset()
    {
        float d = 1f - progress;
        Vector3 a = vector3Values[1];
        vector3Values[2] = new Vector3(Random.Range(-a.x * d, a.x * d), Random.Range(-a.y * d, a.y * d),
                                       Random.Range(-a.z * d, a.z * d));
    }

    void PrepareShakePosition()
    {
        vector3Values = new Vector3[4];
        vector3Values[3] = m_Transform.eulerAngles;
        vector3Values[0] = m_Transform.position;
        vector3Values[1] = ReadAmount();
    }

    void PrepareShakeScale()
    {
        vector3Values = new Vector3[3];
        vector3Values[0] = m_Transform.localScale;
        vector3Values[1] = ReadAmount();
    }

    void PrepareShakeRotation()
    {
        vector3Values = new Vector3[3];
        vector3Values[0] = m_Transform.eulerAngles;
        vector3Values[1] = ReadAmount();
    }

    void ApplyShakePosition()
    {
        Transform t = m_Transform;
        RecordStepStart(false);
        bool looks = Has(TweenKeys.LookTarget);
        Vector3 angles = Vector3.zero;
        if (looks)
        {
            angles = t.eulerAngles;
            t.eulerAngles = vector3Values[3];
        }
        t.position = vector3Values[0];
        RandomOffset();
        t.Translate(vector3Values[2], space);
        if (looks)
            t.eulerAngles = angles;
        HandOverPosition();
    }

    void ApplyShakeScale()
    {
        m_Transform.localScale = vector3Values[0];
        RandomOffset();
        m_Transform.localScale = vector3Values[0] + vector3Values[2];
    }

    void ApplyShakeRotation()
    {
        Transform t = m_Transform;
        RecordStepStart(true);
        t.eulerAngles = vector3Values[0];
        RandomOffset();
        t.Rotate(vector3Values[2].x, vector3Values[2].y, vector3Values[2].z, space);
        HandOverRotation();
    }

    // ---- punch ----

    // A damped sine: about 0.5946 of the amplitude at 0.075, crossing zero
    // every 0.15, exactly 0 at 0 and 1.
    public static float PunchCurve(float amplitude, float t)
    {
        if (t == 0f || t == 1f)
            return 0f;
        return amplitude * (float)System.Math.Pow(2f, -10f * t) * (float)System.Math.Sin(t * 6.2831855f / 0.3f);
    }

    static float PunchAxis(float amount, float t, float kept)
    {
        if (amount > 0f)
            return PunchCurve(amount, t);
        if (amount < 0f)
            return -PunchCurve(Mathf.Abs(amount), t);
        return kept;
    }

    void PunchOffset()
    {
        Vector3 a = vector3Values[1];
        Vector3 o = vector3Values[2];
        vector3Values[2] = new Vector3(PunchAxis(a.x, progress, o.x), PunchAxis(a.y, progress, o.y), PunchAxis(a.z, progress, o.z));
    }

    void PreparePunchPosition()
    {
        vector3Values = new Vector3[5];
        vector3Values[4] = m_Transform.eulerAngles;
        vector3Values[0] = m_Transform.position;
        vector3Values[1] = ReadAmount();
    }

    void PreparePunchRotation()
    {
        vector3Values = new Vector3[4];
        vector3Values[0] = m_Transform.eulerAngles;
        vector3Values[1] = ReadAmount();
    }

    void PreparePunchScale()
    {
        vector3Values = new Vector3[3];
        vector3Values[0] = m_Transform.localScale;
        vector3Values[1] = ReadAmount();
    }

    void ApplyPunchPosition()
    {
        Transform t = m_Transform;
        RecordStepStart(false);
        bool looks = Has(TweenKeys.LookTarget);
        Vector3 angles = Vector3.zero;
        if (looks)
        {
            angles = t.eulerAngles;
            t.eulerAngles = vector3Values[4];
        }
        PunchOffset();
        t.Translate(vector3Values[2] - vector3Values[3], space);
        vector3Values[3] = vector3Values[2];
        if (looks)
            t.eulerAngles = angles;
        HandOverPosition();
    }

    void ApplyPunchRotation()
    {
        RecordStepStart(true);
        PunchOffset();
        Vector3 turn = vector3Values[2] - vector3Values[3];
        m_Transform.Rotate(turn.x, turn.y, turn.z, space);
        vector3Values[3] = vector3Values[2];
        HandOverRotation();
    }

    void ApplyPunchScale()
    {
        PunchOffset();
        m_Transform.localScale = vector3Values[0] + vector3Values[2];
    }
}
