using System;
using System.Runtime.InteropServices;

// The native plug-ins' test controls, for the binding scenes: record calls,
// fail parts of the services, script box buttons, set the service address,
// post answers from another thread.
public static class PluginProbe
{
    [DllImport("__Internal")] static extern string _pluginTestControl(string command);

    public static string Control(string command)
    {
        return _pluginTestControl(command);
    }

    // The exception the action threw, or null.
    public static Exception Thrown(Action action)
    {
        try
        {
            action();
        }
        catch (Exception e)
        {
            return e;
        }
        return null;
    }

    public static string TypeOf(Exception e)
    {
        return e == null ? "nothing" : e.GetType().Name;
    }
}
