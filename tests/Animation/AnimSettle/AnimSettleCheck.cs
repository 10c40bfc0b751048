using System;
using System.Collections;
using VexelEngine;

// An animated script field keeps following its clip after many objects were
// made in one frame, which lets the engine move the script instances it had
// held in place to the collector's old generation at the next frame start.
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
