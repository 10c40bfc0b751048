using System;
using System.Reflection;

namespace VexelEngine
{
    // Entry points the engine uses to call a script method by name when the
    // argument does not match the method's parameter directly; reflection then
    // picks the overload. Exceptions reach the engine's caller, which logs them.
    internal class SetupCoroutine
    {
        private const BindingFlags kInstanceFlags = BindingFlags.InvokeMethod | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance;
        private const BindingFlags kStaticFlags = BindingFlags.InvokeMethod | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static;

        public static object InvokeMember(object behaviour, string name, object variable)
        {
            object[] args = null;
            if (variable != null)
            {
                args = new object[1];
                args[0] = variable;
            }
            return behaviour.GetType().InvokeMember(name, kInstanceFlags, null, behaviour, args, null, null, null);
        }

        public static object InvokeStatic(Type klass, string name, object variable)
        {
            object[] args = null;
            if (variable != null)
            {
                args = new object[1];
                args[0] = variable;
            }
            return klass.InvokeMember(name, kStaticFlags, null, null, args, null, null, null);
        }
    }
}
