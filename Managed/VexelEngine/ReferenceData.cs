using System;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    // An engine object as a plain value: its instance ID and the engine
    // pointer. Nothing on the script side reads it.
    [StructLayout(LayoutKind.Sequential)]
    public struct ReferenceData
    {
        private int m_InstanceID;
        private int m_CachedPtr;
    }
}
