namespace VexelEngine
{
    public class Rigidbody : Component
    {
    }
}
