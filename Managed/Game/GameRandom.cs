using System.Collections.Generic;
using System.Runtime.CompilerServices;
using VexelEngine;

// The game's source of random numbers. It draws from the engine's
// generator; a test fixture can script the draws instead, each scripted draw
// a fraction in [0, 1] that the ranges scale as the engine's would.
// The track is laid out from a stream of its own (`track`, reseeded from the
// engine's generator when a race's world is built): the engine's generator is
// also drawn by the camera's shake, the sounds' names and the music bars'
// rolls, whose draws fall in frames by script order, so how finely the frames
// cut the time would otherwise reorder the track's draws and change the track.
public static class GameRandom
{
    static Queue<float> s_Script;
    static float s_ScriptThen;

    // The track's own stream: what lies ahead depends on the race's seed
    // and the way driven only.
    public static readonly RandomStream track = new RandomStream(0);

    // A seed for a new stream, from the engine's generator (never a scripted
    // draw: a script scripts the draws themselves, which every stream takes
    // first).
    public static uint NewSeed()
    {
        uint high = (uint)(Random.value * 65535f);
        uint low = (uint)(Random.value * 65535f);
        return (high << 16) ^ low;
    }

    // The next scripted draw, when draws are scripted.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    internal static bool Scripted(out float draw)
    {
        if (s_Script == null)
        {
            draw = 0;
            return false;
        }
        draw = NextScripted();
        return true;
    }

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

// A random stream of its own (xorshift128, seeded through splitmix): the same
// seed gives the same draws whoever else draws meanwhile. Scripted draws
// (GameRandom.Script) are taken first, as from the engine's generator, with
// the same scaling.
public sealed class RandomStream
{
    uint m_X, m_Y, m_Z, m_W;
    // Draws made since the last seeding (the game trace's state lines).
    long m_Draws;

    public long Draws
    {
        get { return m_Draws; }
    }

    public RandomStream(uint seed)
    {
        Seed(seed);
    }

    public void Seed(uint seed)
    {
        ulong s = seed;
        m_X = Mix(ref s);
        m_Y = Mix(ref s);
        m_Z = Mix(ref s);
        m_W = Mix(ref s);
        // xorshift never leaves the all-zero state.
        if ((m_X | m_Y | m_Z | m_W) == 0)
            m_W = 1;
        m_Draws = 0;
    }

    static uint Mix(ref ulong s)
    {
        s += 0x9E3779B97F4A7C15UL;
        ulong z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9UL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBUL;
        return (uint)((z ^ (z >> 31)) >> 16);
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    uint Next()
    {
        m_Draws++;
        uint t = m_X ^ (m_X << 11);
        m_X = m_Y;
        m_Y = m_Z;
        m_Z = m_W;
        m_W = m_W ^ (m_W >> 19) ^ t ^ (t >> 8);
        return m_W;
    }

    // A seed for another stream, drawn from this one (never scripted).
    public uint NextSeed()
    {
        return Next();
    }

    // A float in [0, 1], both ends included as the engine's are.
    public float value
    {
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        get
        {
            float draw;
            if (GameRandom.Scripted(out draw))
                return draw;
            return (Next() >> 8) * (1f / 16777215f);
        }
    }

    // The same draw as `value`, given as a double (exactly the float; see
    // GameRandom.valueAsDouble).
    internal double valueAsDouble
    {
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        get { return value; }
    }

    // A float in [min, max].
    public float Range(float min, float max)
    {
        return min + (max - min) * value;
    }

    // An int in [min, max), or min when they are equal.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public int Range(int min, int max)
    {
        if (max <= min)
            return min;
        float draw;
        if (GameRandom.Scripted(out draw))
        {
            int r = min + (int)(draw * (max - min));
            return r < max ? r : max - 1;
        }
        return min + (int)(Next() % (uint)(max - min));
    }
}
