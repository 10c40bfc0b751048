using System.Runtime.InteropServices;

namespace VexelEngine
{
    // What a coroutine may yield to say when it wants to go on; the engine
    // recognises each kind by its class.
    [StructLayout(LayoutKind.Sequential)]
    public class YieldInstruction
    {
        public YieldInstruction()
        {
        }
    }

    // Resumes after the frame has been rendered.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForEndOfFrame : YieldInstruction
    {
        public WaitForEndOfFrame()
        {
        }
    }

    // Resumes after the next fixed step.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForFixedUpdate : YieldInstruction
    {
    }

    // Resumes after the delay; the engine reads the seconds field directly.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForSeconds : YieldInstruction
    {
        internal float m_Seconds;

        public WaitForSeconds(float seconds)
        {
            m_Seconds = seconds;
        }
    }
}
