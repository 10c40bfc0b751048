namespace VexelEngine
{
    // The base of everything attached to a game object.
    public class Component : Object
    {
    }
}
