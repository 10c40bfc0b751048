using System;

namespace VexelEngine
{
    // Marks a private script field as serialized with the scene data.
    public sealed class SerializeField : Attribute
    {
        public SerializeField()
        {
        }
    }

    // Marks a script class whose private fields are all serialized.
    public sealed class SerializePrivateVariables : Attribute
    {
        public SerializePrivateVariables()
        {
        }
    }

    // Keeps a serialized script field out of the inspector's view.
    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = false)]
    public sealed class HideInInspector : Attribute
    {
        public HideInInspector()
        {
        }
    }

    // Components that the engine adds together with a script that carries this.
    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
    public sealed class RequireComponent : Attribute
    {
        public Type m_Type0;
        public Type m_Type1;
        public Type m_Type2;

        public RequireComponent(Type requiredComponent)
        {
            m_Type0 = requiredComponent;
        }
    }
}
