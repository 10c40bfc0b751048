namespace VexelEngine
{
    public class NetworkView : Behaviour
    {
    }
}
