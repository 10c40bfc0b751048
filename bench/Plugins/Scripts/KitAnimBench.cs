using System;
using VexelEngine;

namespace KitBench
{
    // One driver pass over 500 running position animations against a loop
    // that writes the same 500 eased local positions by hand.
    public static class AnimBench
    {
        const int Count = 500;
        const float Step = 1f / 60f;
        static Transform[] transforms;
        static Vector3[] begins;
        static float rawTime;

        public static void Prepare()
        {
            transforms = new Transform[Count];
            begins = new Vector3[Count];
            EaseFunction curve = LumoAnimation.GetInterpolator(EASE_CURVE.QuadraticInOut);
            for (int i = 0; i < Count; ++i)
            {
                GameObject go = new GameObject("anim " + i);
                transforms[i] = go.transform;
                begins[i] = new Vector3(i, 0, 0);
                go.transform.localPosition = begins[i];
                // Long enough never to end while measured.
                PositionAnim.Do(go, VALUE_MODE.By, new Vector3(1, 2, 3), curve, 1e7f, 0f, null, null);
            }
        }

        public static void DriverPass()
        {
            AnimationDriver.StepPass(Step);
        }

        public static void RawEased()
        {
            rawTime += Step;
            for (int i = 0; i < Count; ++i)
            {
                Vector3 b = begins[i];
                Vector3 v;
                v.x = EaseCurves.QuadraticInOut(rawTime, b.x, 1f, 1e7f);
                v.y = EaseCurves.QuadraticInOut(rawTime, b.y, 2f, 1e7f);
                v.z = EaseCurves.QuadraticInOut(rawTime, b.z, 3f, 1e7f);
                transforms[i].localPosition = v;
            }
        }

        public static long BytesPerCall(string path, int calls)
        {
            return AllocationMeter.BytesPerCall(typeof(AnimBench), path, calls);
        }
    }
}
