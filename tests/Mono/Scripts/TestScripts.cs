using System;
using System.Runtime.CompilerServices;
using VexelEngine;

namespace VexelTests
{
    // A thread a script starts whose code throws: the exception ends that
    // thread only.
    public static class ThrowingThread
    {
        public static int Run()
        {
            var thread = new System.Threading.Thread(() => { throw new InvalidOperationException("thrown on a script thread"); });
            thread.Start();
            thread.Join();
            return 7;
        }
    }

    public static class FloatCanary
    {
        static float big = 16777216f;
        static float one = 1f;

        // Evaluated in double precision: 1; in single precision: 0.
        public static float Run()
        {
            return (big + one) - big;
        }
    }

    public static class Thrower
    {
        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void Throw()
        {
            throw new InvalidOperationException("thrown by a script"); // THROW-LINE
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void ThrowNested()
        {
            try
            {
                Throw();
            }
            catch (Exception e)
            {
                throw new ArgumentException("outer", e);
            }
        }

        // Bound by the test program, not by the engine.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseLong();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseNull();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseVexel();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseIndex();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseLongAccented();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseNotUTF8();

        public static string CatchRaise(int which)
        {
            try
            {
                if (which == 0) RaiseLong();
                else if (which == 1) RaiseNull();
                else if (which == 2) RaiseVexel();
                else if (which == 3) RaiseIndex();
                else if (which == 4) RaiseLongAccented();
                else RaiseNotUTF8();
            }
            catch (Exception e)
            {
                return e.GetType().FullName + "|" + e.Message;
            }
            return "no exception";
        }

        public static string ExceptionText(bool nested)
        {
            try
            {
                if (nested) ThrowNested(); else Throw();
            }
            catch (Exception e)
            {
                string message, trace;
                StackTraceUtility.ExtractStringFromExceptionInternal(e, out message, out trace);
                return message + "\u0001" + trace;
            }
            return "";
        }

        public static object MakeException(bool nested)
        {
            try
            {
                if (nested) ThrowNested(); else Throw();
            }
            catch (Exception e)
            {
                return e;
            }
            return null;
        }
    }

    public class Target
    {
        public float value;
        public int calls;
        public string text;
        public static string staticText;

        private void SetValue(float v) { value = v; }
        private void SetSpan(TimeSpan t) { value = (float)t.TotalSeconds; }
        public void NoArgs() { calls++; }
        public void Generic<T>() { calls += 10; }
        public void GenericWith<T>(T value) { calls += 100; }
        public void Two(int a, int b) { calls += a + b; }
        public void Text(string s) { text = s; }
        public void RefText(ref string s) { text = "ref:" + s; }
        public void RefAny(ref object o) { text = "refobj:" + o; }
        public void RefInt(ref int v) { text = "refint:" + v; }
        public void Any(object o) { text = "object:" + o; }
        private void Overloaded() { text = "none"; }
        private void Overloaded(int v) { text = "int:" + v; }
        private static void StaticText(string s) { staticText = s; }
        private static void StaticFloat(float f) { staticText = "float:" + f; }
        public void Fail() { throw new InvalidOperationException("fail in target"); } // FAIL-LINE
        public void FailWith(float f)
        {
            throw new InvalidOperationException("fail with " + f); // FAIL-WITH-LINE
        }
        public void SetCalls(int v) { calls = v; }
        public object Echo(object o) { return o; }
        public string Label() { return "target:" + calls; }
        // Small enough for the JIT to inline wherever it may.
        public void FailWithFloat(float f) { throw new ArgumentException(f.ToString()); } // THROWS-WITH-FLOAT
        public void FailWithInt(int v) { throw new ArgumentException(v.ToString()); } // THROWS-WITH-INT
        public void FailWithText(string s) { throw new ArgumentException(s); } // THROWS-WITH-TEXT
        public object FailWithObject(object o) { throw new ArgumentException(o.ToString()); } // THROWS-WITH-OBJECT
    }

    // A script component's class: its exceptions are reported against the
    // component's instance ID.
    public class FailingComponent : MonoBehaviour
    {
        public void Fail() { throw new InvalidOperationException("fail in component"); } // COMPONENT-FAIL-LINE
    }

    public class Constructed
    {
        public int made;
        public IntPtr native;

        public Constructed()
        {
            made = 1;
        }

        public Constructed(IntPtr nativePointer)
        {
            native = nativePointer;
        }
    }

    public class ThrowingConstructor
    {
        public ThrowingConstructor()
        {
            throw new InvalidOperationException("constructor failed");
        }
    }
}

namespace VexelTests
{
    public static class NativeCalls
    {
        [System.Runtime.InteropServices.DllImport("__Internal")]
        private static extern int VexelTestNativeAdd(int a, int b);

        public static int Add(int a, int b)
        {
            return VexelTestNativeAdd(a, b);
        }
    }
}
