using System.Collections;
using VexelEngine;

// A fountain over a box and a one-shot burst from a sphere: collisions are
// heard on both sides, the burst's object goes once its particles died,
// and a script reads the emitter's size back (clamped at 0).
public class ParticleFountainCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        GameObject fountain = GameObject.Find("Fountain");
        ParticleHits fountainHits = (ParticleHits)fountain.GetComponent(typeof(ParticleHits));
        ParticleHits floorHits = (ParticleHits)GameObject.Find("Floor").GetComponent(typeof(ParticleHits));
        ParticleEmitter emitter = fountain.particleEmitter;

        CheckEqual(0.2f, emitter.minSize, "the stored minimum size");
        emitter.minSize = -1f;
        CheckEqual(0f, emitter.minSize, "a negative size becomes 0");
        emitter.minSize = 0.2f;
        CheckEqual(0.2f, emitter.minSize, "the size set back");

        yield return Frames(5);
        Check(GameObject.Find("Burst") != null, "the burst is there while its particles live");

        yield return Frames(60);
        Check(GameObject.Find("Burst") == null, "the one-shot burst's object is gone after its particles died");
        Check(fountainHits.hits > 0, "the fountain heard its particles hit (" + fountainHits.hits + ")");
        CheckEqual(fountainHits.hits, floorHits.hits, "each hit is heard on both sides");
        CheckEqual("Floor", fountainHits.other, "the fountain is told what it hit");
        CheckEqual("Fountain", floorHits.other, "the floor is told whose particles hit it");
    }
}
