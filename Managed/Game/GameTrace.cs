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
            s_Writer = new StreamWriter(path, true);
            s_Writer.AutoFlush = true;
        }
        catch (Exception e)
        {
            Debug.LogWarning("The game trace \"" + path + "\" cannot be written: " + e.Message);
            s_Writer = null;
        }
        return s_Writer;
    }

    public static void Note(string what)
    {
        StreamWriter w = Writer();
        if (w == null)
            return;
        w.WriteLine(Time.time.ToString("R", CultureInfo.InvariantCulture) + " " + what);
    }
}
