namespace VexelEngine
{
    // A capsule that moves with collision response rather than by forces.
    public class CharacterController : Collider
    {
    }
}
