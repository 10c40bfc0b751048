using System;
using System.Collections.Generic;

namespace VexelEngine
{
    // Answers the engine's questions about a script class's attributes.
    internal sealed class AttributeHelperEngine
    {
        // The walks stop at the script base class, named here so that they
        // also end cleanly on classes that do not derive from it.
        private const string kScriptBaseClass = "VexelEngine.MonoBehaviour";

        private static bool IsScriptBase(Type type)
        {
            return type.FullName == kScriptBaseClass;
        }

        // A class deriving directly from the script base with one attribute
        // gets that attribute's three slots, nulls included; otherwise the
        // non-null types, the class's own first, then its bases'.
        public static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> required = null;
            for (Type k = klass; k != null && !IsScriptBase(k); k = k.BaseType)
            {
                object[] attributes = k.GetCustomAttributes(typeof(RequireComponent), false);
                for (int i = 0; i < attributes.Length; i++)
                {
                    RequireComponent attribute = (RequireComponent)attributes[i];
                    if (required == null && attributes.Length == 1 && k.BaseType != null && IsScriptBase(k.BaseType))
                        return new Type[] { attribute.m_Type0, attribute.m_Type1, attribute.m_Type2 };
                    if (required == null)
                        required = new List<Type>();
                    if (attribute.m_Type0 != null)
                        required.Add(attribute.m_Type0);
                    if (attribute.m_Type1 != null)
                        required.Add(attribute.m_Type1);
                    if (attribute.m_Type2 != null)
                        required.Add(attribute.m_Type2);
                }
            }
            return required == null ? null : required.ToArray();
        }

        public static bool CheckIsEditorScript(Type klass)
        {
            for (Type k = klass; k != null && !IsScriptBase(k); k = k.BaseType)
            {
                if (k.GetCustomAttributes(typeof(ExecuteInEditMode), false).Length > 0)
                    return true;
            }
            return false;
        }
    }

    // Installs the class library's console output into the engine log.
    internal sealed class ClassLibraryInitializer
    {
        private static void Init()
        {
            VexelLogWriter.Init();
        }
    }

    // A script class that also runs outside play mode.
    public sealed class ExecuteInEditMode : Attribute
    {
        public ExecuteInEditMode()
        {
        }
    }

    // Where a script appears in the editor's component menu; nothing in the
    // player reads it.
    public sealed class AddComponentMenu : Attribute
    {
        private string m_AddComponentMenu;

        public AddComponentMenu(string menuName)
        {
            m_AddComponentMenu = menuName;
        }
    }

    // Thrown by the managed GUI to leave a GUI pass.
    public sealed class ExitGUIException : Exception
    {
        public ExitGUIException()
        {
        }
    }
}
