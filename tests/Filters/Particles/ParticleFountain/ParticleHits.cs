using VexelEngine;

// Counts the particle collisions its game object hears of.
public class ParticleHits : MonoBehaviour
{
    public int hits;
    public string other = "";

    void OnParticleCollision(GameObject with)
    {
        hits++;
        other = with.name;
    }
}
