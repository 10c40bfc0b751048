using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // The scripts' log: 0 a log line, 1 a warning, 2 an error.
    public sealed class Debug
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Log(int level, string msg, Object obj);

        public static void Log(object message)
        {
            Internal_Log(0, message != null ? message.ToString() : "Null", null);
        }

        // No null test: a null message raises before anything is logged.
        public static void LogWarning(object message)
        {
            Internal_Log(1, message.ToString(), null);
        }

        public static void LogError(object message)
        {
            Internal_Log(2, message.ToString(), null);
        }
    }
}
