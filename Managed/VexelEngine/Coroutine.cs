using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    // A running coroutine, as its starter sees it; yield it to wait for it.
    // The engine sets the pointer; the finalizer gives the record back.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Coroutine : YieldInstruction
    {
        internal IntPtr m_Ptr;

        private Coroutine()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ReleaseCoroutine();

        ~Coroutine()
        {
            ReleaseCoroutine();
        }
    }
}
