using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    // Background work (a level load); yield it to wait for it. Holds one
    // reference to the engine's operation, given back by the finalizer.
    [StructLayout(LayoutKind.Sequential)]
    public class AsyncOperation : YieldInstruction
    {
        internal IntPtr m_Ptr;

        public AsyncOperation()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InternalDestroy();

        ~AsyncOperation()
        {
            InternalDestroy();
        }
    }
}
