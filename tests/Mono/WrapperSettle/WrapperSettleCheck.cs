using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// Script instances the engine binds are made young and settle into the old
// generation at a frame's start. A native frame below a script call may hold
// an address inside an instance (the animation binder keeps the fields it
// writes), so nothing may move them within a call. Each row makes a crowd
// of objects, more than would ever be worth settling, from inside one
// callback that can run under an engine frame, while an animated rig of
// three scripts (two animated fields each) runs: none of the crowd may
// leave the young generation before the callback returns, nearly all of
// it must settle at the next frame's start, and the rig's six animated
// fields must agree on every frame.
public class WrapperSettleCheck : SceneCheck
{
    public GameObject rig;

    GameObject m_Live;
    int m_Sampled;
    int m_Wrong;
    string m_FirstWrong;

    static readonly string[] Rows =
    {
        "OnValidate", "Awake", "Start", "Update", "a coroutine step", "a message", "OnDisable", "OnDestroy at once",
        "OnDestroy at the frame's end", "a finalizer"
    };

    protected override IEnumerator Run()
    {
        Check(!rig.active, "the level's rig is a template, not a running rig");
        foreach (string row in Rows)
            yield return StartCoroutine(RunRow(row));
        CheckEqual(0, m_Wrong, "frames on which the rig's animated fields disagreed" + (m_FirstWrong != null ? " (first: " + m_FirstWrong + ")" : ""));
        Check(m_Sampled >= Rows.Length, "the rig's fields were read on the rows' frames: " + m_Sampled);
    }

    IEnumerator RunRow(string row)
    {
        string callback = row.StartsWith("OnDestroy") ? "OnDestroy" : row;
        GameObject live = null;
        if (row == "Awake" || row == "Start")
        {
            Crowd.armed = callback;
            live = (GameObject)Instantiate(rig);
        }
        else
        {
            live = (GameObject)Instantiate(rig);
            yield return null;
            yield return null;
            GaugeA a = live.GetComponent<GaugeA>();
            Check(a.x > 0f && a.x == live.GetComponent<GaugeB>().x, row + ": the clip drives the rig's fields before the row");
            Crowd.armed = callback;
            if (row == "a coroutine step")
                a.StartCoroutine(a.Stepping());
            else if (row == "a message")
                live.SendMessage("Make");
            else if (row == "OnDisable")
                live.active = false;
            else if (row == "OnDestroy at once")
                DestroyImmediate(live);
            else if (row == "OnDestroy at the frame's end")
                Destroy(live);
            else if (row == "a finalizer")
            {
                Drop();
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
        }
        m_Live = live;
        for (int f = 0; f < 3 && Crowd.ranIn == null; f++)
            yield return null;
        if (!Check(Crowd.ranIn == callback, row + ": the crowd was made in the row's callback (made in " + (Crowd.ranIn ?? "none") + ")"))
        {
            Crowd.armed = null;
            Crowd.Clear();
            if (live)
                Destroy(live);
            yield break;
        }
        CheckEqual(Crowd.Size, Crowd.made.Count, row + ": objects made in the callback");
        CheckEqual(0, Crowd.movedWithin, row + ": objects of the crowd that left the young generation within the callback");
        yield return null;
        yield return null;
        // The crowd was worth settling: it did, at a frame's start, but for
        // the few a stale word of some stack still pinned there.
        int young = 0;
        foreach (GameObject go in Crowd.made)
            if (GC.GetGeneration(go) == 0)
                young++;
        Check(young * 100 < Crowd.Size, row + ": objects of the crowd still young after the next frame's start: " + young);
        m_Live = null;
        Crowd.Clear();
        if (live)
            Destroy(live);
        yield return null;
    }

    static void Drop()
    {
        new Litter();
    }

    void LateUpdate()
    {
        if (!m_Live || !m_Live.active)
            return;
        GaugeA a = m_Live.GetComponent<GaugeA>();
        GaugeB b = m_Live.GetComponent<GaugeB>();
        GaugeC c = m_Live.GetComponent<GaugeC>();
        m_Sampled++;
        float[] all = { a.x, a.y, b.x, b.y, c.x, c.y };
        if (Array.Exists(all, v => v != a.x))
        {
            m_Wrong++;
            if (m_FirstWrong == null)
                m_FirstWrong = "frame " + frame + ": " + string.Join(", ", Array.ConvertAll(all, v => v.ToString()));
        }
    }
}
