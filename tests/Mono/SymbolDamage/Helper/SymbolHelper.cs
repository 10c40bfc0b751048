using System;
using VexelEngine;

// Used by the probe's assembly, listed nowhere: the runtime comes to it
// through the probe's reference.
public static class SymbolHelper
{
    public static void Report(int depth)
    {
        if (depth > 0)
            Report(depth - 1);
        else
            Debug.LogError("symbol helper: an error of its own");
    }

    public static void Fail(int depth)
    {
        if (depth > 0)
            Fail(depth - 1);
        else
            throw new InvalidOperationException("symbol helper: an exception of its own");
    }
}
