using System.Collections.Generic;
using System.Runtime.CompilerServices;
using VexelEngine;

// The game's one source of random numbers. It draws from the engine's
// generator; a test fixture can script the draws instead, each scripted draw
// a fraction in [0, 1] that the ranges scale as the engine's would.
public static class GameRandom
{
    static Queue<float> s_Script;
    static float s_ScriptThen;

    // The next draws return these fractions in order; after them every draw
    // returns `then` until EndScript.
    public static void Script(float then, params float[] draws)
    {
        s_Script = new Queue<float>(draws);
        s_ScriptThen = then;
    }

    public static void EndScript()
    {
        s_Script = null;
    }

    // Scripted draws not yet taken (0 when nothing is scripted).
    public static int scriptedLeft
    {
        get { return s_Script == null ? 0 : s_Script.Count; }
    }

    static float NextScripted()
    {
        return s_Script.Count > 0 ? s_Script.Dequeue() : s_ScriptThen;
    }

    // A float in [0, 1]. Inlined into its callers: terrain builds draw once
    // per face.
    public static float value
    {
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        get { return s_Script != null ? NextScripted() : Random.value; }
    }

    // The same draw as `value`, given as a double (exactly the float): a
    // float that an inlined property hands back is rounded and stored once
    // more on its way out, a double is not.
    internal static double valueAsDouble
    {
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        get
        {
            if (s_Script != null)
                return NextScripted();
            return Random.value;
        }
    }

    // A float in [min, max].
    public static float Range(float min, float max)
    {
        if (s_Script == null)
            return Random.Range(min, max);
        return min + (max - min) * NextScripted();
    }

    // A point inside the unit sphere (scripted: three fractions, each
    // mapped to [-1, 1]).
    public static Vector3 insideUnitSphere
    {
        get
        {
            if (s_Script == null)
                return Random.insideUnitSphere;
            return new Vector3(NextScripted() * 2 - 1, NextScripted() * 2 - 1, NextScripted() * 2 - 1);
        }
    }

    // An int in [min, max), or min when they are equal. Inlined into its
    // callers: a pool's random take draws once per chunk.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static int Range(int min, int max)
    {
        if (s_Script == null)
            return Random.Range(min, max);
        if (max <= min)
            return min;
        int r = min + (int)(NextScripted() * (max - min));
        return r < max ? r : max - 1;
    }
}
