using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// The game's own jump gate and smashable block, with the game's own burst:
// a body drives through the gate and into the block. Each reacts whole:
// visual hidden, a flash, a burst with its particle emitter, the shake, the
// sound and the event; nothing is logged as an exception.
public class GatesChecks : SceneCheck
{
    RecordingSounds m_Sounds = new RecordingSounds();
    RecordingTweens m_Tweens = new RecordingTweens();
    int m_Jumps, m_Smashes;
    // Bursts seen carrying their emitter, by instance.
    List<int> m_Bursts = new List<int>();

    void Awake()
    {
        GameServices.Sounds = m_Sounds;
        GameServices.Tweens = m_Tweens;
        GameEvents.JumpUsed += delegate(JumpEntity gate) { m_Jumps++; };
        GameEvents.ObjectSmashed += delegate { m_Smashes++; };
    }

    void NoteBursts()
    {
        foreach (Object o in FindObjectsOfType(typeof(SpriteSheetBurst)))
        {
            SpriteSheetBurst burst = (SpriteSheetBurst)o;
            ParticleEmitter emitter = (ParticleEmitter)burst.GetComponent(typeof(ParticleEmitter));
            if (emitter != null && !m_Bursts.Contains(burst.GetInstanceID()))
                m_Bursts.Add(burst.GetInstanceID());
        }
    }

    protected override IEnumerator Run()
    {
        JumpEntity gate = (JumpEntity)FindObjectOfType(typeof(JumpEntity));
        SmashBlock block = (SmashBlock)FindObjectOfType(typeof(SmashBlock));
        Check(gate != null && block != null, "the game's gate and block are in the scene");
        if (gate == null || block == null)
            yield break;
        ParticleEmitter template = (ParticleEmitter)gate.burstPrefab.GetComponent(typeof(ParticleEmitter));
        Check(template != null, "the game's burst carries a particle emitter");

        for (int i = 0; i < 150 && m_Smashes == 0; i++)
        {
            NoteBursts();
            yield return null;
        }
        NoteBursts();

        CheckEqual(1, m_Jumps, "the gate announced one jump");
        Check(!gate.gateVisual.active, "the gate is hidden once passed");
        int shakes = 0;
        foreach (RecordingTweens.Call call in m_Tweens.calls)
            if (call.kind == "shake" && call.vector == new Vector3(0.8f, 0.8f, 0.8f))
                shakes++;
        CheckEqual(1, shakes, "the gate shook the rig");
        CheckEqual(1, m_Sounds.Count("at " + GameConstants.JumpSoundPrefix), "a jump sound");
        CheckEqual(1, m_Smashes, "the block announced one smash");
        Check(!block.blockVisual.active, "the block is hidden once smashed");
        CheckEqual(1, m_Sounds.Count("at " + GameConstants.SmashSoundPrefix), "a smash sound");
        CheckEqual(2, m_Bursts.Count, "two bursts, each with its emitter");
        int flashes = 0;
        foreach (Object o in FindObjectsOfType(typeof(Transform)))
            if (((Transform)o).name == "GateFlash(Clone)")
                flashes++;
        CheckEqual(2, flashes, "a flash at the gate and one at the block");
    }
}
