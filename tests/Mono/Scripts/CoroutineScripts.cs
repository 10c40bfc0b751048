using System;
using System.Collections;
using VexelEngine;

namespace VexelTests
{
    public class Coroutines : MonoBehaviour
    {
        Coroutine m_Shared;
        Coroutine m_Done;
        public object lastStarted;

        public void Run(string name) { lastStarted = StartCoroutine(name); }
        public void RunWith(string name, float value) { lastStarted = StartCoroutine(name, value); }
        public void RunEnumerator() { lastStarted = StartCoroutine(Loop("enum")); }
        public void Stop(string name) { StopCoroutine(name); }

        IEnumerator Immediate() { Journal.Add("immediate"); yield break; }
        IEnumerator NullYield() { Journal.Add("n0"); yield return null; Journal.Add("n1"); }
        IEnumerator Seconds(float s) { Journal.Add("w0"); yield return new WaitForSeconds(s); Journal.Add("w1"); }
        IEnumerator Fixed() { Journal.Add("f0"); yield return new WaitForFixedUpdate(); Journal.Add("f1"); }
        IEnumerator EndOfFrame() { Journal.Add("e0"); yield return new WaitForEndOfFrame(); Journal.Add("e1"); }
        IEnumerator Throws() { Journal.Add("t0"); yield return null; throw new InvalidOperationException("coroutine fails"); }

        IEnumerator Inner() { Journal.Add("in0"); yield return null; Journal.Add("in1"); }
        IEnumerator Outer() { yield return StartCoroutine("Inner"); Journal.Add("outer"); }

        IEnumerator Waiter(string label) { yield return m_Shared; Journal.Add(label); }
        public void StartShared()
        {
            m_Shared = StartCoroutine("Inner");
            StartCoroutine(Waiter("first"));
            StartCoroutine(Waiter("second"));
        }

        public void StartDone() { m_Done = StartCoroutine("Inner"); }
        IEnumerator YieldDone() { Journal.Add("d0"); yield return m_Done; Journal.Add("d1"); }

        IEnumerator Loop(string label)
        {
            while (true)
            {
                Journal.Add(label);
                yield return null;
            }
        }
        IEnumerator NamedLoop() { return Loop("named"); }

        // Handles nobody keeps: their finalizers give the records back.
        public void StartUnkept(int count)
        {
            for (int i = 0; i < count; i++)
                StartCoroutine("NullYield");
        }

        public static void CollectGarbage()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        public void Fetch(string url) { StartCoroutine(FetchText(url)); }
        IEnumerator FetchText(string url)
        {
            WWW www = new WWW(url);
            Journal.Add("get");
            yield return www;
            Journal.Add(www.error == null ? "done" : www.error);
            www.Dispose();
        }

        public void WaitOn(AsyncOperation operation) { StartCoroutine(WaitForOperation(operation)); }
        IEnumerator WaitForOperation(AsyncOperation operation) { Journal.Add("op0"); yield return operation; Journal.Add("op1"); }
    }

    public class Tracked : TrackedReference
    {
        public static bool Compare(Tracked a, Tracked b) { return a == b; }
        public static bool EqualsNull(Tracked a) { return a == null; }
        public static bool EqualsString(Tracked a) { return a.Equals("text"); }
    }
}
