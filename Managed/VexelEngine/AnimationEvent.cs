using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    // An event of an animation clip; its data lives in the engine's record.
    // The ownership word is nonzero when this object made the record.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationEvent
    {
        internal IntPtr m_Ptr;
        internal int m_OwnsData;

        ~AnimationEvent()
        {
            try
            {
                if (m_OwnsData != 0)
                    Destroy();
            }
            finally
            {
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Destroy();
    }
}
