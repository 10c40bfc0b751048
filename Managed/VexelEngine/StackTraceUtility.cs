using System;
using System.Diagnostics;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Text;

namespace VexelEngine
{
    // Turns exceptions and call stacks into the text of log entries. The engine
    // finds these methods by name at start-up and calls them while logging.
    public class StackTraceUtility
    {
        private static string projectFolderPrefix = "";

        // Markers of the runtime's own trace lines ("at Ns.Type.Method (Args)
        // [0x00000] in /path/File.cs:12") that the clean-up selects or rewrites.
        private const string kInnerTraceEnd = "--- End of stack trace from previous location";
        private const string kEngineEntryFrame = "at VexelEngine.SetupCoroutine";
        // Script messages delivered by script code (ScriptMessageDelivery)
        // enter the receiver through these frames; the engine's own delivery
        // shows none (the frames of the current stack are folded alike in
        // FormatStackFrames).
        private const string kMessageEntryFrame = "at VexelEngine.ScriptMessageDelivery";
        private const string kSendMessageCallFrame = "VexelEngine.GameObject:SendMessage(GameObject, String, Object, SendMessageOptions)\n";
        private const string kILOffset = " [0x";
        private const string kManagedToNative = "(wrapper managed-to-native)";
        private const string kDelegateInvoke = "(wrapper delegate-invoke)";
        private const string kRuntimeInvoke = "(wrapper runtime-invoke)";
        // The engine's direct calls into scripts enter through this wrapper:
        // like the runtime's invoke, it is no frame of the script.
        private const string kNativeToManaged = "(wrapper native-to-managed)";
        private const string kBracketOpen = "[";
        private const string kBracketClose = "]";
        private const string kAtPrefix = "at ";
        private const string kILOffsetStart = "[0x";
        private const string kUnknownFile = " in <filename unknown>:0";
        private const string kFileIntro = "  in ";
        private const string kLocationOpener = " (at ";

        private static readonly string[] kSystemPrefixes =
        {
            "System.", "Mono.", "(wrapper", "at System.", "at Mono.", "at (wrapper"
        };

        public StackTraceUtility()
        {
        }

        public static void SetProjectFolder(string folder)
        {
            projectFolderPrefix = folder;
        }

        public static string ExtractStackTrace()
        {
            StackTrace trace = new StackTrace(1, true);
            return FormatStackFrames(trace);
        }

        public static bool IsSystemFrameLine(object line)
        {
            string text = (string)line;
            for (int i = 0; i < kSystemPrefixes.Length; i++)
            {
                if (text.StartsWith(kSystemPrefixes[i], StringComparison.Ordinal))
                    return true;
            }
            return false;
        }

        public static string ExtractStringFromException(object exception)
        {
            string message = "";
            string stackTrace = "";
            ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
            return message + "\n" + stackTrace;
        }

        public static void ExtractStringFromExceptionInternal(object exceptionObject, out string message, out string stackTrace)
        {
            if (exceptionObject == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
            Exception exception = exceptionObject as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");

            StringBuilder builder = new StringBuilder(exception.StackTrace == null ? 512 : exception.StackTrace.Length * 2);
            message = "";
            string trace = "";
            for (Exception e = exception; e != null; e = e.InnerException)
            {
                if (trace.Length == 0)
                    trace = e.StackTrace;
                else
                    trace = e.StackTrace + "\n" + trace;

                string name = e.GetType().Name;
                string text = e.Message == null ? "" : e.Message;
                if (text.Trim().Length != 0)
                    name = name + ": " + text;
                message = name;
                if (e.InnerException != null)
                    trace = "Rethrow as " + name + "\n" + trace;
            }
            builder.Append(trace + "\n");
            builder.Append(FormatStackFrames(new StackTrace(1, true)));
            stackTrace = builder.ToString();
        }

        public static string PostprocessStacktrace(string oldString, bool stripInternalFrames)
        {
            if (oldString == null)
                return String.Empty;
            string[] lines = oldString.Split('\n');
            StringBuilder builder = new StringBuilder(oldString.Length);
            for (int i = 0; i < lines.Length; i++)
                lines[i] = lines[i].Trim();

            for (int i = 0; i < lines.Length; i++)
            {
                string line = lines[i];
                if (line.Length == 0 || line.StartsWith(kInnerTraceEnd, StringComparison.Ordinal))
                    continue;
                if (stripInternalFrames && line.StartsWith(kEngineEntryFrame, StringComparison.Ordinal))
                    break;
                if (stripInternalFrames && line.StartsWith(kMessageEntryFrame, StringComparison.Ordinal))
                    continue;
                if (stripInternalFrames && i < lines.Length - 1 && IsSystemFrameLine(line))
                {
                    if (IsSystemFrameLine(lines[i + 1]))
                        continue;
                    int cut = line.IndexOf(kILOffset, StringComparison.Ordinal);
                    if (cut != -1)
                        line = line.Substring(0, cut);
                }
                if (line.IndexOf(kManagedToNative, StringComparison.Ordinal) != -1
                    || line.IndexOf(kDelegateInvoke, StringComparison.Ordinal) != -1
                    || line.IndexOf(kRuntimeInvoke, StringComparison.Ordinal) != -1
                    || line.IndexOf(kNativeToManaged, StringComparison.Ordinal) != -1)
                    continue;
                if (stripInternalFrames && line.StartsWith(kBracketOpen, StringComparison.Ordinal) && line.EndsWith(kBracketClose, StringComparison.Ordinal))
                    continue;
                if (line.StartsWith(kAtPrefix, StringComparison.Ordinal))
                    line = line.Remove(0, 3);
                int open = line.IndexOf(kILOffsetStart, StringComparison.Ordinal);
                if (open != -1)
                {
                    int close = line.IndexOf(kBracketClose, open, StringComparison.Ordinal);
                    if (close != -1)
                        line = line.Remove(open, close - open + 1);
                }
                line = line.Replace(kUnknownFile, "");
                if (projectFolderPrefix.Length != 0)
                    line = line.Replace(projectFolderPrefix, "");
                line = line.Replace('\\', '/');
                int fileIntro = line.LastIndexOf(kFileIntro, StringComparison.Ordinal);
                if (fileIntro != -1)
                {
                    line = line.Remove(fileIntro, kFileIntro.Length);
                    line = line.Insert(fileIntro, kLocationOpener);
                    line = line + ")";
                }
                builder.Append(line + "\n");
            }
            return builder.ToString();
        }

        public static string FormatStackFrames(StackTrace stackTrace)
        {
            StringBuilder builder = new StringBuilder(255);
            for (int i = 0; i < stackTrace.FrameCount; i++)
            {
                StackFrame frame = stackTrace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type type = method.DeclaringType;
                if (type == null)
                    continue;
                // SendMessage's frames read as they did when the engine
                // delivered every message: one line for the internal call,
                // whichever way the message went (ScriptMessageDelivery).
                if (type == typeof(ScriptMessageDelivery) || type.DeclaringType == typeof(ScriptMessageDelivery))
                    continue;
                if (type == typeof(GameObject))
                {
                    if (method.Name == "INTERNAL_SendMessage" || method.Name == "INTERNAL_SendMessageToComponent"
                        || method.Name == "INTERNAL_LogMessageException")
                        continue;
                    if (method.Name == "SendMessage" && method.GetParameters().Length == 3)
                    {
                        builder.Append(kSendMessageCallFrame);
                        continue;
                    }
                }

                string ns = type.Namespace;
                if (ns != null && ns.Length != 0)
                {
                    builder.Append(ns);
                    builder.Append(".");
                }
                builder.Append(type.Name);
                builder.Append(":");
                builder.Append(method.Name);
                builder.Append("(");
                ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; p++)
                {
                    if (p != 0)
                        builder.Append(", ");
                    builder.Append(parameters[p].ParameterType.Name);
                }
                builder.Append(")");

                string file = frame.GetFileName();
                if (file != null && !(type.Name == "Debug" && type.Namespace == "VexelEngine"))
                {
                    if (projectFolderPrefix.Length != 0 && file.StartsWith(projectFolderPrefix, StringComparison.Ordinal))
                        file = file.Substring(projectFolderPrefix.Length, file.Length - projectFolderPrefix.Length);
                    builder.Append(kLocationOpener);
                    builder.Append(file);
                    builder.Append(":");
                    builder.Append(frame.GetFileLineNumber().ToString());
                    builder.Append(")");
                }
                builder.Append("\n");
            }
            return builder.ToString();
        }
    }

    public static class LocalClock
    {
        // Under a fixed step (or any installed clock) the date moves with
        // that clock from a fixed start, so that runs repeat exactly.
        private static readonly DateTime s_FixedStart = new DateTime(2000, 1, 1, 0, 0, 0, DateTimeKind.Local);

        public static DateTime now
        {
            get
            {
                double seconds;
                if (Internal_GetInstalledClockSeconds(out seconds))
                    return s_FixedStart.AddTicks((long)(seconds * TimeSpan.TicksPerSecond));
                return DateTime.Now;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool Internal_GetInstalledClockSeconds(out double seconds);
    }
}
