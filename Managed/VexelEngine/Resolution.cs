using System.Runtime.InteropServices;

namespace VexelEngine
{
    // A screen mode as the engine reports it. Nothing on the script side
    // reads it yet; the runtime looks the type up at start.
    [StructLayout(LayoutKind.Sequential)]
    public struct Resolution
    {
        private int m_Width;
        private int m_Height;
        private int m_RefreshRate;
        private int m_Depth;
    }
}
