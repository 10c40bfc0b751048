using System;
using VexelEngine;

// Loaded by the probe itself (Assembly.LoadFrom), named by nothing else.
public static class SymbolLoaded
{
    public static void Report(int depth)
    {
        if (depth > 0)
            Report(depth - 1);
        else
            Debug.LogError("symbol loaded: an error of its own");
    }

    public static void Fail(int depth)
    {
        if (depth > 0)
            Fail(depth - 1);
        else
            throw new InvalidOperationException("symbol loaded: an exception of its own");
    }
}
