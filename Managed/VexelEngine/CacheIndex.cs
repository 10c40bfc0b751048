using System.Runtime.InteropServices;

namespace VexelEngine
{
    // The runtime looks this type up at start; it carries nothing here.
    [StructLayout(LayoutKind.Sequential)]
    public struct CacheIndex
    {
    }
}
