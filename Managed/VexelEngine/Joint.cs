namespace VexelEngine
{
    public class Joint : Component
    {
    }
}
