namespace VexelEngine
{
    public class Collider : Component
    {
    }
}
