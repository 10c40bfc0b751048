namespace VexelEngine
{
    // Where the ear is; it has no members of its own.
    public class AudioListener : Behaviour
    {
    }
}
