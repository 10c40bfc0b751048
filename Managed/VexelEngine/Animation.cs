namespace VexelEngine
{
    public class Animation : Behaviour
    {
    }
}
