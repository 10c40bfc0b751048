using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public class ScriptableObject : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern ScriptableObject();

        // An instance bound to no engine object, for what the engine must be
        // able to do without any (the GUI's plain skin).
        internal ScriptableObject(bool unbound)
        {
        }
    }
}
