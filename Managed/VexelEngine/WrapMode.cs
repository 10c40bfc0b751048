namespace VexelEngine
{
    // How a curve or an animation state continues past its ends.
    public enum WrapMode
    {
        Default = 0,
        Once = 1,
        Clamp = 1,
        Loop = 2,
        PingPong = 4,
        ClampForever = 8,
    }

    // Which other states a played state stops.
    public enum PlayMode
    {
        StopSameLayer = 0,
        StopAll = 4,
    }
}
