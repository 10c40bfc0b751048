using System;
using System.Globalization;
using System.IO;
using VexelEngine;

// The game's moments (screens entered and left, the countdown's end, orbs,
// jumps, crashes, the results' score) written one a line with the game time
// they came at, to the file VEXEL_GAME_TRACE names; without it nothing is
// written. Tools that press buttons around these moments find them here
// rather than by frame numbers that move whenever the game changes.
public static class GameTrace
{
    static bool s_Opened;
    static StreamWriter s_Writer;

    static StreamWriter Writer()
    {
        if (s_Opened)
            return s_Writer;
        s_Opened = true;
        string path = Environment.GetEnvironmentVariable("VEXEL_GAME_TRACE");
        if (string.IsNullOrEmpty(path))
            return null;
        try
        {
            // A new file for each run: two runs in one file read as one.
            s_Writer = new StreamWriter(path, false);
            s_Writer.AutoFlush = true;
        }
        catch (Exception e)
        {
            Debug.LogWarning("The game trace \"" + path + "\" cannot be written: " + e.Message);
            s_Writer = null;
        }
        return s_Writer;
    }

    // The race's state at the end of each frame as well, when
    // VEXEL_GAME_TRACE_STATE is set: a run whose frames are cut otherwise is
    // compared with the plain run line by line at the same game times, to
    // find the first quantity that parts from it.
    static int s_State = -1;

    public static bool States
    {
        get
        {
            if (s_State < 0)
                s_State = string.IsNullOrEmpty(Environment.GetEnvironmentVariable("VEXEL_GAME_TRACE_STATE")) ? 0 : 1;
            return s_State == 1 && Writer() != null;
        }
    }

    public static string Exact(double v)
    {
        return v.ToString("R", CultureInfo.InvariantCulture);
    }

    public static void Note(string what)
    {
        StreamWriter w = Writer();
        if (w == null)
            return;
        w.WriteLine(Time.time.ToString("R", CultureInfo.InvariantCulture) + " " + what);
    }
}
