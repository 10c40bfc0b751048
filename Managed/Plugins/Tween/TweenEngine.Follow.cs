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

    public static void FollowLook(GameObject target, Vector3 lookTarget, float duration)
    {
        FollowLook(target, MakeArgumentTable("looktarget", lookTarget, "duration", duration));
    }

    public static void FollowLook(GameObject target, Hashtable args)
    {
        FollowLookNormalized(target, NormalizeArgumentTypes(args));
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
        if (looked is Transform)
            transform.LookAt((Transform)looked, up);
        else if (looked is Vector3)
            transform.LookAt((Vector3)looked, up);
        Vector3 goal = transform.eulerAngles;
        transform.eulerAngles = current;
        float vx = 0f, vy = 0f, vz = 0f;
        Vector3 result = new Vector3(Mathf.SmoothDampAngle(current.x, goal.x, ref vx, smoothing),
                                     Mathf.SmoothDampAngle(current.y, goal.y, ref vy, smoothing),
                                     Mathf.SmoothDampAngle(current.z, goal.z, ref vz, smoothing));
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
