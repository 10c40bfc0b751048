using VexelEngine;

// The platform number the bindings gate their native calls on: the engine's,
// asked afresh on every call, unless a test set one of its own.
public static class BindingPlatform
{
    // The device: the only platform where the native plug-ins are called.
    public const int Device = 8;

    static int s_TestPlatform = -1;

    public static int Current
    {
        get { return s_TestPlatform >= 0 ? s_TestPlatform : (int)Application.platform; }
    }

    public static bool OnDevice
    {
        get { return Current == Device; }
    }

    // Tests: answer this platform number instead of the engine's; a negative
    // number goes back to the engine's.
    public static void SetForTests(int platform)
    {
        s_TestPlatform = platform;
    }
}
