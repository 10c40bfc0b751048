using System;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace VexelEngine
{
    // Sends what managed code writes to the console to the engine log.
    public sealed class VexelLogWriter : TextWriter
    {
        public VexelLogWriter()
        {
        }

        public static void Init()
        {
            Console.SetOut(new VexelLogWriter());
        }

        public override Encoding Encoding { get { return Encoding.UTF8; } }

        public override void Write(char value)
        {
            WriteStringToVexelLog(value.ToString());
        }

        public override void Write(string s)
        {
            WriteStringToVexelLog(s);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteStringToVexelLog(string s);
    }

    // Marks internal calls that need no managed wrapper; nothing reads it at run time.
    public class WrapperlessIcall : Attribute
    {
        public WrapperlessIcall()
        {
        }
    }

    public enum TypeInferenceRules
    {
        TypeReferencedByFirstArgument,
        TypeReferencedBySecondArgument,
        ArrayOfTypeReferencedByFirstArgument,
        TypeOfFirstArgument
    }

    // Names a rule that tools may use to infer a method's result type.
    public class TypeInferenceRuleAttribute : Attribute
    {
        private readonly string m_Rule;

        public TypeInferenceRuleAttribute(TypeInferenceRules rule) : this(rule.ToString())
        {
        }

        public TypeInferenceRuleAttribute(string rule)
        {
            m_Rule = rule;
        }

        public override string ToString()
        {
            return m_Rule;
        }
    }
}
