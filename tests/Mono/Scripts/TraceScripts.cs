using System;
using System.Runtime.CompilerServices;
using VexelEngine;

namespace VexelTests
{
    public static class Traces
    {
        [MethodImpl(MethodImplOptions.NoInlining)]
        public static string Here()
        {
            return StackTraceUtility.ExtractStackTrace(); // HERE-LINE
        }

        public static string HereWithPrefix(string prefix, string restore)
        {
            StackTraceUtility.SetProjectFolder(prefix);
            try
            {
                return Here();
            }
            finally
            {
                StackTraceUtility.SetProjectFolder(restore);
            }
        }

        public static string BlankMessage()
        {
            try
            {
                throw new InvalidOperationException("   ");
            }
            catch (Exception e)
            {
                return StackTraceUtility.ExtractStringFromException(e);
            }
        }

        public static string SystemFrameOfNonString()
        {
            try
            {
                StackTraceUtility.IsSystemFrameLine(5);
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
            return "no exception";
        }
    }
}
