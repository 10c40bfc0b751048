using System;
using System.IO;
using System.Reflection;
using VexelEngine;

// A script whose stack is read with its lines, through each way an assembly
// comes to the runtime: its own (listed in the MonoManager), one it uses
// that no list names (Assembly-SymbolHelper.dll, found beside it) and one
// it loads itself from the data folder (Assembly-SymbolLoaded.dll, by
// Assembly.LoadFrom). For each, one frame logs an error and the next
// throws, a few calls deep. The texts are what a run must show whatever
// became of the assemblies' symbol files.
public class SymbolProbe : MonoBehaviour
{
    int frame;
    Action<int> loadedReport, loadedFail;

    void Update()
    {
        ++frame;
        if (frame == 2)
            Report(3);
        else if (frame == 3)
            Fail(3);
        else if (frame == 4)
            SymbolHelper.Report(3);
        else if (frame == 5)
            SymbolHelper.Fail(3);
        else if (frame == 6)
        {
            Load();
            loadedReport(3);
        }
        else if (frame == 7)
            loadedFail(3);
    }

    void Load()
    {
        Assembly loaded = Assembly.LoadFrom(Path.Combine(Application.dataPath, "Managed/Assembly-SymbolLoaded.dll"));
        Type type = loaded.GetType("SymbolLoaded", true);
        loadedReport = (Action<int>)Delegate.CreateDelegate(typeof(Action<int>), type.GetMethod("Report"));
        loadedFail = (Action<int>)Delegate.CreateDelegate(typeof(Action<int>), type.GetMethod("Fail"));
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
