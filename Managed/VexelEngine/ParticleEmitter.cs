namespace VexelEngine
{
    public class ParticleEmitter : Component
    {
    }
}
