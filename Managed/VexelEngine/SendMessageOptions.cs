namespace VexelEngine
{
    // Passed on with a message; the engine calls every receiver it finds
    // whatever the value.
    public enum SendMessageOptions
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1
    }
}
