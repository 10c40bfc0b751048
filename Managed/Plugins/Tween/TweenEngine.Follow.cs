using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// Per-frame follow steps: called by a script every frame, each takes one
// smoothed step of a property towards a target and keeps nothing between
// calls. Tables are read through their lower-cased copy, so callers' keys
// work in any case.
public partial class TweenEngine
{
    static Dictionary<string, int> s_AxisCases;

    static float SmoothingTime(Hashtable args)
    {
        float time = args.Contains(TweenKeys.Duration) ? (float)args[TweenKeys.Duration] * TweenDefaults.followTime : TweenDefaults.followTime;
        // A smoothing time that is not a number smooths as the default does.
        return IsFinite(time) ? time : TweenDefaults.followTime;
    }

    // A step that would leave the object at NaN or infinity (a goal so far
    // that the smoothing overflows) is not taken: one error, and the object
    // stays.
    static bool FollowReached(Vector3 result, string what, GameObject target)
    {
        if (FiniteVector(result))
            return true;
        Debug.LogError(TweenTexts.ErrorUnsoundFollow + what + " " + result + " (\"" + target.name + "\").");
        return false;
    }

    static Vector3 SmoothVector(Vector3 current, Vector3 target, float time, bool angles)
    {
        float vx = 0f, vy = 0f, vz = 0f;
        if (angles)
            return new Vector3(Mathf.SmoothDampAngle(current.x, target.x, ref vx, time), Mathf.SmoothDampAngle(current.y, target.y, ref vy, time),
                               Mathf.SmoothDampAngle(current.z, target.z, ref vz, time));
        return new Vector3(Mathf.SmoothDamp(current.x, target.x, ref vx, time), Mathf.SmoothDamp(current.y, target.y, ref vy, time),
                           Mathf.SmoothDamp(current.z, target.z, ref vz, time));
    }

    static Vector3 AxesOver(Hashtable args, Vector3 v)
    {
        if (args.Contains(TweenKeys.X))
            v.x = (float)args[TweenKeys.X];
        if (args.Contains(TweenKeys.Y))
            v.y = (float)args[TweenKeys.Y];
        if (args.Contains(TweenKeys.Z))
            v.z = (float)args[TweenKeys.Z];
        return v;
    }

    // ---- colour ----

    public static void FollowColor(GameObject target, Color color, float duration)
    {
        FollowColor(target, MakeArgumentTable("color", color, "duration", duration));
    }

    public static void FollowColor(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Color);
        if (args != null)
            FollowColorNormalized(target, args);
    }

    public static void FollowAlpha(GameObject target, float alpha, float duration)
    {
        FollowAlpha(target, MakeArgumentTable("alpha", alpha, "duration", duration));
    }

    public static void FollowAlpha(GameObject target, Hashtable args)
    {
        Hashtable normal = AdmitLaunch(target, args, TweenKinds.Color);
        if (normal == null)
            return;
        if (normal.Contains(TweenKeys.Alpha))
            normal[TweenKeys.A] = normal[TweenKeys.Alpha];
        FollowColorNormalized(target, normal);
    }

    static void FollowColorNormalized(GameObject target, Hashtable args)
    {
        if (!args.Contains(TweenKeys.IncludeChildren) || (bool)args[TweenKeys.IncludeChildren])
        {
            foreach (Transform child in target.transform)
                FollowColorNormalized(child.gameObject, args);
        }
        float time = SmoothingTime(args);
        Color current;
        ColorSource source = ReadColorSource(target, out current);
        Color goal = current;
        if (args.Contains(TweenKeys.Color))
            goal = (Color)args[TweenKeys.Color];
        else
        {
            if (args.Contains(TweenKeys.R))
                goal.r = (float)args[TweenKeys.R];
            if (args.Contains(TweenKeys.G))
                goal.g = (float)args[TweenKeys.G];
            if (args.Contains(TweenKeys.B))
                goal.b = (float)args[TweenKeys.B];
            if (args.Contains(TweenKeys.A))
                goal.a = (float)args[TweenKeys.A];
        }
        float vr = 0f, vg = 0f, vb = 0f, va = 0f;
        Color result = new Color(Mathf.SmoothDamp(current.r, goal.r, ref vr, time), Mathf.SmoothDamp(current.g, goal.g, ref vg, time),
                                 Mathf.SmoothDamp(current.b, goal.b, ref vb, time), Mathf.SmoothDamp(current.a, goal.a, ref va, time));
        if (!FiniteColor(result))
        {
            Debug.LogError(TweenTexts.ErrorUnsoundFollow + "colour " + result + " (\"" + target.name + "\").");
            return;
        }
        WriteColorSource(target, source, result);
    }

    // ---- audio ----

    public static void FollowAudio(GameObject target, float volume, float pitch, float duration)
    {
        FollowAudio(target, MakeArgumentTable("volume", volume, "pitch", pitch, "duration", duration));
    }

    public static void FollowAudio(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Audio);
        if (args == null)
            return;
        float time = SmoothingTime(args);
        AudioSource source;
        if (args.Contains(TweenKeys.AudioSource))
            source = (AudioSource)args[TweenKeys.AudioSource];
        else
        {
            source = (AudioSource)target.GetComponent(typeof(AudioSource));
            if (source == null)
            {
                Debug.LogError(TweenTexts.ErrorNoAudioSource);
                return;
            }
        }
        float volume = source.volume, pitch = source.pitch;
        float goalVolume = args.Contains(TweenKeys.Volume) ? (float)args[TweenKeys.Volume] : volume;
        float goalPitch = args.Contains(TweenKeys.Pitch) ? (float)args[TweenKeys.Pitch] : pitch;
        float vv = 0f, vp = 0f;
        float newVolume = Mathf.SmoothDampAngle(volume, goalVolume, ref vv, time);
        float newPitch = Mathf.SmoothDampAngle(pitch, goalPitch, ref vp, time);
        if (!FollowReached(new Vector3(newVolume, newPitch, 0f), "volume and pitch", target))
            return;
        source.volume = newVolume;
        source.pitch = newPitch;
    }

    // ---- rotation, scale, position ----

    public static void FollowRotation(GameObject target, Vector3 rotation, float duration)
    {
        FollowRotation(target, MakeArgumentTable("rotation", rotation, "duration", duration));
    }

    public static void FollowRotation(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Rotate);
        if (args == null)
            return;
        float time = SmoothingTime(args);
        Transform t = target.transform;
        Vector3 remembered = t.eulerAngles;
        bool local = args.Contains(TweenKeys.IsLocal) ? (bool)args[TweenKeys.IsLocal] : TweenDefaults.isLocal;
        Vector3 current = local ? t.localEulerAngles : t.eulerAngles;
        // Without "rotation" the goal stays at zero: this step does not start
        // it from the current angles.
        Vector3 goal = Vector3.zero;
        if (args.Contains(TweenKeys.Rotation))
        {
            object given = args[TweenKeys.Rotation];
            if (given is Transform)
                goal = ((Transform)given).eulerAngles;
            else if (given is Vector3)
                goal = (Vector3)given;
        }
        Vector3 result = SmoothVector(current, goal, time, true);
        if (!FollowReached(result, "rotation", target))
            return;
        if (local)
            t.localEulerAngles = result;
        else
            t.eulerAngles = result;
        Rigidbody body = (Rigidbody)target.GetComponent(typeof(Rigidbody));
        if (body != null)
        {
            Vector3 reached = t.eulerAngles;
            t.eulerAngles = remembered;
            body.MoveRotation(Quaternion.Euler(reached));
        }
    }

    public static void FollowScale(GameObject target, Vector3 scale, float duration)
    {
        FollowScale(target, MakeArgumentTable("scale", scale, "duration", duration));
    }

    public static void FollowScale(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Scale);
        if (args == null)
            return;
        float time = SmoothingTime(args);
        Transform t = target.transform;
        Vector3 current = t.localScale;
        Vector3 goal = current;
        if (args.Contains(TweenKeys.Scale))
        {
            object given = args[TweenKeys.Scale];
            if (given is Transform)
                goal = ((Transform)given).localScale;
            else if (given is Vector3)
                goal = (Vector3)given;
        }
        else
            goal = AxesOver(args, goal);
        Vector3 scaled = SmoothVector(current, goal, time, false);
        if (FollowReached(scaled, "scale", target))
            t.localScale = scaled;
    }

    public static void FollowPosition(GameObject target, Vector3 position, float duration)
    {
        FollowPosition(target, MakeArgumentTable("position", position, "duration", duration));
    }

    public static void FollowPosition(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Move);
        if (args == null)
            return;
        float time = SmoothingTime(args);
        Transform t = target.transform;
        Vector3 remembered = t.position;
        bool local = args.Contains(TweenKeys.IsLocal) ? (bool)args[TweenKeys.IsLocal] : TweenDefaults.isLocal;
        Vector3 current = local ? t.localPosition : t.position;
        Vector3 goal = current;
        if (args.Contains(TweenKeys.Position))
        {
            object given = args[TweenKeys.Position];
            if (given is Transform)
                goal = ((Transform)given).position;
            else if (given is Vector3)
                goal = (Vector3)given;
        }
        else
            goal = AxesOver(args, goal);
        Vector3 result = SmoothVector(current, goal, time, false);
        if (!FollowReached(result, "position", target))
            return;
        if (args.Contains(TweenKeys.FaceTravelDirection) && (bool)args[TweenKeys.FaceTravelDirection])
            args[TweenKeys.LookTarget] = result;
        if (args.Contains(TweenKeys.LookTarget))
            FollowLookNormalized(target, args);
        if (local)
            t.localPosition = result;
        else
            t.position = result;
        Rigidbody body = (Rigidbody)target.GetComponent(typeof(Rigidbody));
        if (body != null)
        {
            Vector3 reached = t.position;
            t.position = remembered;
            body.MovePosition(reached);
        }
    }

    // current + (target - current) x rate x the frame's delta time.
    public static float Approach(float current, float target, float rate)
    {
        return current + (target - current) * rate * Time.deltaTime;
    }

    public static Vector2 Approach(Vector2 current, Vector2 target, float rate)
    {
        return new Vector2(Approach(current.x, target.x, rate), Approach(current.y, target.y, rate));
    }

    public static Vector3 Approach(Vector3 current, Vector3 target, float rate)
    {
        return new Vector3(Approach(current.x, target.x, rate), Approach(current.y, target.y, rate), Approach(current.z, target.z, rate));
    }

    // ---- look ----

    public static void FollowLook(GameObject target, Vector3 lookTarget, float duration)
    {
        FollowLook(target, MakeArgumentTable("looktarget", lookTarget, "duration", duration));
    }

    public static void FollowLook(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Look);
        if (args != null)
            FollowLookNormalized(target, args);
    }

    static void FollowLookNormalized(GameObject target, Hashtable args)
    {
        float smoothing;
        if (args.Contains(TweenKeys.LookTime))
            smoothing = (float)args[TweenKeys.LookTime] * TweenDefaults.followTime;
        else if (args.Contains(TweenKeys.Duration))
            smoothing = (float)args[TweenKeys.Duration] * 0.5f * TweenDefaults.followTime;
        else
            smoothing = TweenDefaults.followLookTime;
        Transform transform = target.transform;
        Vector3 current = transform.eulerAngles;
        if (!args.Contains(TweenKeys.LookTarget))
        {
            Debug.LogError(TweenTexts.ErrorNoLookTarget);
            return;
        }
        object looked = args[TweenKeys.LookTarget];
        Vector3 up = args.Contains(TweenKeys.LookUp) ? (Vector3)args[TweenKeys.LookUp] : TweenDefaults.up;
        if (!LookIsSound(transform, looked, up))
        {
            // Dropped with one error: a running move asks again every frame.
            args.Remove(TweenKeys.LookTarget);
            Debug.LogError(TweenTexts.ErrorUnsoundFollow + "look at " + Quoted(looked) + " from " + transform.position + " (\"" + target.name +
                           "\"); the look target is dropped.");
            return;
        }
        if (looked is Transform)
            transform.LookAt((Transform)looked, up);
        else if (looked is Vector3)
            transform.LookAt((Vector3)looked, up);
        Vector3 goal = transform.eulerAngles;
        transform.eulerAngles = current;
        if (!IsFinite(smoothing))
            smoothing = TweenDefaults.followLookTime;
        float vx = 0f, vy = 0f, vz = 0f;
        Vector3 result = new Vector3(Mathf.SmoothDampAngle(current.x, goal.x, ref vx, smoothing),
                                     Mathf.SmoothDampAngle(current.y, goal.y, ref vy, smoothing),
                                     Mathf.SmoothDampAngle(current.z, goal.z, ref vz, smoothing));
        if (!FollowReached(result, "look rotation", target))
            return;
        transform.eulerAngles = result;
        string axis = args[TweenKeys.Axis] as string;
        if (axis == null)
            return;
        if (s_AxisCases == null)
            s_AxisCases = MakeCases("x", "0", "y", "1", "z", "2");
        int axisCase;
        if (!s_AxisCases.TryGetValue(axis, out axisCase))
            return;
        Vector3 kept = current;
        if (axisCase == 0)
            kept.x = result.x;
        else if (axisCase == 1)
            kept.y = result.y;
        else
            kept.z = result.z;
        transform.eulerAngles = kept;
    }
}
