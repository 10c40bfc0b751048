using System;
using System.IO;
using System.Reflection;
using VexelEngine;

// Every way a script's assembly comes to the runtime, each on an assembly of
// its own (Assembly-Route1 … Assembly-Route9), tried once: whatever became
// of the files, each route logs one "route <name>: …" line, ran or
// refused, and the process goes on to "routes: done". The player is started
// from the data folder's parent: the relative path given to LoadFrom is the
// script's, from the process's current folder.
public class RouteProbe : MonoBehaviour
{
    int frame;

    void Update()
    {
        if (++frame != 2)
            return;
        string managed = Path.Combine(Application.dataPath, "Managed");
        Try("listed", () => Loaded("Assembly-Route1"));
        Try("reference", () => {
            Assembly user = Loaded("Assembly-RouteUser");
            if (user == null)
                return null;
            Debug.Log("route reference: " + (string)user.GetType("RouteUser", true).GetMethod("Run").Invoke(null, null));
            return Loaded("Assembly-Route2");
        });
        Try("name", () => Assembly.Load("Assembly-Route3"));
        Try("type", () => {
            Type type = Type.GetType("RouteTarget, Assembly-Route4", false);
            return type == null ? null : type.Assembly;
        });
        Try("loadfrom", () => {
            string relative = Path.Combine(Path.GetFileName(Application.dataPath), "Managed/Assembly-Route5.dll");
            if (!File.Exists(relative))
                throw new InvalidOperationException("the script sees no " + relative);
            return Assembly.LoadFrom(relative);
        });
        Try("loadfile", () => Assembly.LoadFile(Path.Combine(managed, "Assembly-Route6.dll")));
        Try("bytes", () => Assembly.Load(File.ReadAllBytes(Path.Combine(managed, "Assembly-Route7.dll"))));
        Try("symbols", () => Assembly.Load(File.ReadAllBytes(Path.Combine(managed, "Assembly-Route8.dll")),
                                           File.ReadAllBytes(Path.Combine(managed, "Assembly-Route8.dll.mdb"))));
        Try("module", () => Assembly.Load("Assembly-Route9"));
        Debug.Log("routes: done");
    }

    static Assembly Loaded(string name)
    {
        foreach (Assembly assembly in AppDomain.CurrentDomain.GetAssemblies())
            if (assembly.GetName().Name == name)
                return assembly;
        return null;
    }

    static void Try(string route, Func<Assembly> load)
    {
        string outcome;
        try
        {
            Assembly assembly = load();
            if (assembly == null)
                outcome = "refused (not found)";
            else
            {
                Type type = assembly.GetType("RouteTarget", true);
                outcome = "ran " + (string)type.GetMethod("Run").Invoke(null, null);
                // A trace through it, with its lines where its symbols
                // were given.
                MethodInfo fail = type.GetMethod("Fail");
                if (fail != null)
                {
                    try
                    {
                        fail.Invoke(null, null);
                    }
                    catch (TargetInvocationException thrown)
                    {
                        outcome += ", and threw with a trace of " + thrown.InnerException.ToString().Split('\n').Length + " lines";
                    }
                }
            }
        }
        catch (Exception e)
        {
            Exception inner = e is TargetInvocationException && e.InnerException != null ? e.InnerException : e;
            outcome = "refused (" + inner.GetType().Name + ": " + inner.Message + ")";
        }
        Debug.Log("route " + route + ": " + outcome);
    }
}
