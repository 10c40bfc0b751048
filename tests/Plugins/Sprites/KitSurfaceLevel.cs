using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Text;

// Writes the kit sweep's level from its template: the kit's sources,
// compiled apart, are read by reflection, every kit component class becomes
// a script of the level (so that the sweep can add any of them), and the
// check is handed the names of all the kit's public types (its surface).
// A class added to the kit is in the next build's level without anyone
// naming it.
//
//   mono KitSurfaceLevel.exe <kit.dll> <managed dir> <template> <level> <source root>
//
// The template's "@KIT_SCRIPTS@" becomes the script entries (each on a line
// of its own, followed by a comma), "@KIT_SCRIPT_REFS@" the references to
// them (each followed by a comma), "@KIT_SURFACE@" the JSON array of the
// type names and "@SOURCE_ROOT@" the repository's folder (the level is
// written elsewhere, so its imports name their sources from there).
public static class KitSurfaceLevel
{
    const int FirstScriptId = 1000;

    static string Quote(string s)
    {
        return "\"" + s.Replace("\\", "\\\\").Replace("\"", "\\\"") + "\"";
    }

    static bool IsComponent(Type t)
    {
        for (Type b = t.BaseType; b != null; b = b.BaseType)
            if (b.FullName == "VexelEngine.MonoBehaviour")
                return true;
        return false;
    }

    static bool IsPublic(Type t)
    {
        for (; t != null; t = t.DeclaringType)
            if (!(t.IsPublic || t.IsNestedPublic))
                return false;
        return true;
    }

    public static int Main(string[] args)
    {
        if (args.Length != 5)
        {
            Console.Error.WriteLine("usage: KitSurfaceLevel <kit.dll> <managed dir> <template> <level> <source root>");
            return 2;
        }
        string managed = args[1];
        AppDomain.CurrentDomain.AssemblyResolve += delegate(object sender, ResolveEventArgs e)
        {
            string path = Path.Combine(managed, new AssemblyName(e.Name).Name + ".dll");
            return File.Exists(path) ? Assembly.LoadFrom(path) : null;
        };
        Type[] types = Assembly.LoadFrom(args[0]).GetTypes();
        Array.Sort(types, delegate(Type a, Type b) { return string.CompareOrdinal(a.FullName, b.FullName); });

        StringBuilder scripts = new StringBuilder();
        StringBuilder refs = new StringBuilder();
        List<string> surface = new List<string>();
        int id = FirstScriptId;
        foreach (Type t in types)
        {
            if (!IsPublic(t) || t.IsGenericTypeDefinition)
                continue;
            surface.Add(Quote(t.FullName));
            if (!IsComponent(t) || t.IsAbstract || t.IsNested)
                continue;
            scripts.Append("  {\"class\": \"MonoScript\", \"id\": " + id + ", \"m_Name\": " + Quote(t.Name) + ", \"m_ClassName\": " + Quote(t.Name) +
                           (string.IsNullOrEmpty(t.Namespace) ? "" : ", \"m_Namespace\": " + Quote(t.Namespace)) +
                           ", \"m_AssemblyName\": \"Assembly-Plugins.dll\"},\n");
            refs.Append("{\"ref\": " + id + "}, ");
            id++;
        }
        string level = File.ReadAllText(args[2]);
        level = level.Replace("@KIT_SCRIPTS@\n", scripts.ToString()).Replace("@KIT_SCRIPT_REFS@", refs.ToString())
                     .Replace("@KIT_SURFACE@", "[" + string.Join(", ", surface.ToArray()) + "]").Replace("@SOURCE_ROOT@", args[4]);
        string directory = Path.GetDirectoryName(args[3]);
        if (!string.IsNullOrEmpty(directory))
            Directory.CreateDirectory(directory);
        File.WriteAllText(args[3], level);
        Console.WriteLine("kit surface: " + surface.Count + " types, " + (id - FirstScriptId) + " component classes");
        return 0;
    }
}
