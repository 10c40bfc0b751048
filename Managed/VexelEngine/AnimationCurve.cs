using System;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    // A float curve; its keys live in the engine's curve.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationCurve
    {
        internal IntPtr m_Ptr;
    }
}
