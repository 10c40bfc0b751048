using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public class ScriptableObject : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern ScriptableObject();
    }
}
