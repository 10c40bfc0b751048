using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// An animated script field keeps following its clip after many objects were
// made in one frame, which lets the engine move the script instances it had
// held in place to the collector's old generation at the next frame start;
// and while objects with scripts are made and destroyed on every frame, the
// field, the scripts' updates and coroutines go on.
public class AnimSettleCheck : SceneCheck
{
    public Dial dial;

    float m_Last = -1f;
    int m_Rising;
    int m_Sampled;
    bool m_Watching;

    protected override IEnumerator Run()
    {
        yield return Frames(3);
        Check(dial.angle > 0f, "the clip drives the field");
        Check(GC.GetGeneration(dial) == 0, "the script instance is still in the young generation");
        for (int i = 0; i < 300; i++)
            new GameObject("filler " + i);
        m_Watching = true;
        yield return Frames(10);
        Check(GC.GetGeneration(dial) > 0, "the script instance moved to the old generation");
        CheckEqual(m_Sampled, m_Rising, "frames on which the animated field rose, of the frames watched");
        Check(m_Sampled >= 9, "the field was watched on every frame");

        // Forty objects with a script a frame, every other one destroyed the
        // next frame: the bound count passes the settling mark again and again.
        List<Ticker> kept = new List<Ticker>();
        List<GameObject> doomed = new List<GameObject>();
        m_Sampled = m_Rising = 0;
        for (int f = 0; f < 30; f++)
        {
            foreach (GameObject go in doomed)
                Destroy(go);
            doomed.Clear();
            for (int i = 0; i < 40; i++)
            {
                GameObject go = new GameObject("ticker " + f + " " + i);
                Ticker ticker = go.AddComponent<Ticker>();
                ticker.born = frame;
                if (i % 2 == 0)
                    kept.Add(ticker);
                else
                    doomed.Add(go);
            }
            yield return null;
        }
        yield return null;
        CheckEqual(m_Sampled, m_Rising, "frames on which the animated field rose while objects came and went");
        int now = frame;
        int wrong = 0;
        foreach (Ticker ticker in kept)
        {
            // Made in a coroutine step: Update and Start from the next frame.
            if (ticker.updates != now - ticker.born || ticker.resumed != now - ticker.born - 1)
                wrong++;
        }
        CheckEqual(0, wrong, "tickers whose updates or coroutine steps missed a frame");
        Check(GC.GetGeneration(kept[0]) > 0 && GC.GetGeneration(kept[kept.Count / 2]) > 0, "script instances made on the way settled");

        // Thousands of instances made by one call stay where they were made
        // until it returns (an engine frame below it may hold addresses
        // inside them), and settle at the next frame's start.
        GameObject crowd = new GameObject("crowd");
        List<Dial> made = new List<Dial>();
        for (int i = 0; i < 3000; i++)
            made.Add((Dial)crowd.AddComponent(typeof(Dial)));
        int young = 0;
        foreach (Dial d in made)
            if (GC.GetGeneration(d) == 0)
                young++;
        CheckEqual(3000, young, "instances of one call's 3000 still young when it ends");
        made[0].angle = 5f;
        made[2999].angle = 7f;
        m_Sampled = m_Rising = 0;
        yield return Frames(3);
        CheckEqual(m_Sampled, m_Rising, "frames on which the animated field rose after one call's instances settled");
        // All but the few a stale word of some stack still pinned.
        young = 0;
        foreach (Dial d in made)
            if (GC.GetGeneration(d) == 0)
                young++;
        Check(young < 30, "one call's instances still young after the next frame's start: " + young);
        CheckEqual(5f, made[0].angle, "a field of an instance of the call that settled");
        CheckEqual(7f, made[2999].angle, "a field of the last instance of the call");
        Destroy(crowd);
        yield return null;
    }

    void LateUpdate()
    {
        if (m_Watching)
        {
            m_Sampled++;
            if (dial.angle > m_Last)
                m_Rising++;
        }
        m_Last = dial.angle;
    }
}
