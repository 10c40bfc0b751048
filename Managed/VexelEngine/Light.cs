namespace VexelEngine
{
    public class Light : Behaviour
    {
    }
}
