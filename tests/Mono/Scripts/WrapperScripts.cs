using System;
using VexelEngine;

namespace VexelTests
{
    public class MyAsset : ScriptableObject
    {
    }

    public static class Wrappers
    {
        public static string Semantics(VexelEngine.Object o)
        {
            bool engineNull = o == null;
            bool engineNotNull = o != null;
            bool referenceNull = (object)o == null;
            bool equalsNull = o.Equals(null);
            string branch = o ? "live" : "dead";
            return engineNull + "," + engineNotNull + "," + referenceNull + "," + equalsNull + "," + branch + "," + o.GetInstanceID();
        }

        public static bool Same(VexelEngine.Object a, VexelEngine.Object b)
        {
            return a == b;
        }

        public static bool EqualsOther(VexelEngine.Object a, object b)
        {
            return a.Equals(b);
        }

        public static int Hash(VexelEngine.Object o)
        {
            return o.GetHashCode();
        }

        public static string Name(VexelEngine.Object o)
        {
            try
            {
                return o.name;
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        public static void Rename(VexelEngine.Object o, string name)
        {
            o.name = name;
        }

        public static string Text(VexelEngine.Object o)
        {
            return o.ToString();
        }

        public static object NewAsset()
        {
            return new MyAsset();
        }
    }
}

namespace VexelTests
{
    public static class Operations
    {
        public static void Destroy(VexelEngine.Object o, float t)
        {
            if (t < 0)
                VexelEngine.Object.Destroy(o);
            else
                VexelEngine.Object.Destroy(o, t);
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern int TagIndex(string name);

        public static void LogAnError(string text)
        {
            VexelEngine.Debug.LogError(text);
        }

        public static void LogALine(string text)
        {
            VexelEngine.Debug.Log(text);
        }

        public static void AskForAHugeTimeScale()
        {
            VexelEngine.Time.timeScale = 1000f;
        }

        public static string TryTag(string name)
        {
            try
            {
                return TagIndex(name).ToString();
            }
            catch (System.Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }
    }
}

namespace VexelTests
{
    public static class Finding
    {
        public static string SceneObjectNames()
        {
            string names = "";
            foreach (VexelEngine.Object o in VexelEngine.Object.FindObjectsOfType(typeof(VexelEngine.Object)))
            {
                if (o.name.StartsWith("Find-"))
                    names += (names.Length == 0 ? "" : ",") + o.name;
            }
            return names;
        }

        public static string FirstAsset()
        {
            VexelEngine.Object found = VexelEngine.Object.FindObjectOfType(typeof(MyAsset));
            return (object)found == null ? "null" : found.name;
        }

        public static string FirstOfNonEngineType()
        {
            try
            {
                VexelEngine.Object.FindObjectOfType(typeof(string));
            }
            catch (System.Exception e)
            {
                return e.GetType().Name;
            }
            return "no exception";
        }
    }
}

namespace VexelTests
{
    public static class Cloning
    {
        public static string Clone(VexelEngine.Object o)
        {
            try
            {
                VexelEngine.Object copy = VexelEngine.Object.Instantiate(o);
                return (object)copy == null ? "null" : copy.name;
            }
            catch (System.Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        public static void DestroyNow(VexelEngine.Object o)
        {
            VexelEngine.Object.DestroyImmediate(o);
        }

        public static void Keep(VexelEngine.Object o)
        {
            VexelEngine.Object.DontDestroyOnLoad(o);
        }
    }
}
