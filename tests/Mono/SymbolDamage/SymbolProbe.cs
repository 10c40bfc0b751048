using System;
using VexelEngine;

// A script whose stack is read with its lines: on its second frame it logs
// an error, on its third it throws, each a few calls deep. The texts are
// what a run must show whatever became of the assembly's symbol file.
public class SymbolProbe : MonoBehaviour
{
    int frame;

    void Update()
    {
        ++frame;
        if (frame == 2)
            Report(3);
        else if (frame == 3)
            Fail(3);
    }

    static void Report(int depth)
    {
        if (depth > 0)
            Report(depth - 1);
        else
            Debug.LogError("symbol probe: an error of its own");
    }

    static void Fail(int depth)
    {
        if (depth > 0)
            Fail(depth - 1);
        else
            throw new InvalidOperationException("symbol probe: an exception of its own");
    }
}
