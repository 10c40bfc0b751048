using System;

namespace VexelEngine
{
    // What the engine raises into a script for invalid arguments.
    [Serializable]
    public class VexelException : SystemException
    {
        public VexelException()
            : base("A Vexel Runtime error occurred!")
        {
        }

        public VexelException(string message)
            : base(message)
        {
        }

        public VexelException(string message, Exception innerException)
            : base(message, innerException)
        {
        }
    }
}
