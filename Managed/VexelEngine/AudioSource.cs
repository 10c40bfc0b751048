namespace VexelEngine
{
    public class AudioSource : Behaviour
    {
    }
}
