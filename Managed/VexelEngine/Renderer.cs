namespace VexelEngine
{
    public class Renderer : Component
    {
    }
}
