namespace VexelEngine
{
    public class Camera : Behaviour
    {
    }
}
