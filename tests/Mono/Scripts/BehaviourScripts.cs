using System;
using System.Collections;
using System.Text;
using VexelEngine;

namespace VexelTests
{
    // What the script components of the tests did, in order.
    // Managed references to objects, kept across collections.
    public static class Keeper
    {
        static System.Collections.Generic.List<object> s_Kept = new System.Collections.Generic.List<object>();

        public static void Keep(object o) { s_Kept.Add(o); }
        public static object At(int i) { return s_Kept[i]; }
        public static void Clear() { s_Kept.Clear(); }
    }

    // Sends a message through GameObject.SendMessage again and again; the
    // journal gets "|" after each send.
    public static class Sender
    {
        public static void SendTimes(GameObject target, string methodName, object value, int times)
        {
            for (int i = 0; i < times; i++)
            {
                target.SendMessage(methodName, value);
                Journal.Add("|");
            }
        }
    }

    // A receiver that, on its 20th message, destroys the last Receiver of
    // its game object.
    public class CountingRemover : MonoBehaviour
    {
        int m_Calls;

        public void Hit(object value)
        {
            Journal.Add("remover");
            if (++m_Calls == 20)
            {
                Component[] receivers = GetComponents(typeof(Receiver));
                DestroyImmediate(receivers[receivers.Length - 1]);
            }
        }
    }

    public static class Journal
    {
        static StringBuilder s_Text = new StringBuilder();

        public static void Add(string entry)
        {
            if (s_Text.Length > 0)
                s_Text.Append(',');
            s_Text.Append(entry);
        }

        public static string Take()
        {
            string text = s_Text.ToString();
            s_Text.Length = 0;
            return text;
        }
    }

    public class LifeCycle : MonoBehaviour
    {
        void Awake() { Journal.Add("Awake"); }
        void OnEnable() { Journal.Add("OnEnable"); }
        void Main() { Journal.Add("Main"); }
        void Start() { Journal.Add("Start"); }
        void Update() { Journal.Add("Update"); }
        void LateUpdate() { Journal.Add("LateUpdate"); }
        void FixedUpdate() { Journal.Add("FixedUpdate"); }
        void OnDisable() { Journal.Add("OnDisable"); }
        void OnDestroy() { Journal.Add("OnDestroy"); }
    }

    // Joins the Update queue only; the test sets the order through the asset.
    public class Ordered : MonoBehaviour
    {
        public string label;
        void Update() { Journal.Add(label); }
    }

    public class ThrowingUpdate : MonoBehaviour
    {
        int m_Count;
        void Update()
        {
            m_Count++;
            Journal.Add("Update" + m_Count);
            if (m_Count == 1)
                throw new InvalidOperationException("first frame fails");
        }
    }

    // Every per-frame pass and both coroutine steps throw, each from its own
    // marked line; Update's throw sits one call deeper, so its trace has two
    // script frames.
    public class ThrowingPasses : MonoBehaviour
    {
        void Start()
        {
            StartCoroutine("FailsAtOnce");
            StartCoroutine("FailsLater");
        }
        void FixedUpdate() { throw new InvalidOperationException("fixed update fails"); } // THROWS-IN-FIXED-UPDATE
        void Update() { Fail("update fails"); }
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        void Fail(string message) { throw new ArgumentException(message); } // THROWS-BELOW-UPDATE
        void LateUpdate() { throw new InvalidOperationException("late update fails"); } // THROWS-IN-LATE-UPDATE
        bool m_Fail = true;
        IEnumerator FailsAtOnce()
        {
            if (!m_Fail)
                yield break;
            throw new InvalidOperationException("first step fails"); // THROWS-IN-FIRST-STEP
        }
        IEnumerator FailsLater()
        {
            yield return null;
            throw new InvalidOperationException("later step fails"); // THROWS-IN-LATER-STEP
        }
    }

    public class CoroutineStart : MonoBehaviour
    {
        IEnumerator Start()
        {
            Journal.Add("Start0");
            yield return null;
            Journal.Add("Start1");
        }
    }

    public class UpdateWithParameter : MonoBehaviour
    {
        void Update(int x) { Journal.Add("never"); }
    }

    public class BaseAwake : MonoBehaviour
    {
        void Awake() { Journal.Add("BaseAwake"); }
    }

    public class DerivedAwake : BaseAwake
    {
        void Awake(int x) { Journal.Add("DerivedAwake"); }
    }

    public class PlainAsset : ScriptableObject
    {
    }

    public class JournalAsset : ScriptableObject
    {
        void OnDisable() { Journal.Add("AssetOnDisable"); }
    }

    public abstract class AbstractBehaviour : MonoBehaviour
    {
    }

    public class NotAScript
    {
    }

    public class BadCoroutineUpdate : MonoBehaviour
    {
        IEnumerator Update() { yield return null; }
    }

    public class Receiver : MonoBehaviour
    {
        public void TakeFloat(float f) { Journal.Add("float:" + f.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
        public void TakeInt(int i) { Journal.Add("int:" + i); }
        public void TakeDouble(double d) { Journal.Add("double:" + d.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
        public void TakeString(string s) { Journal.Add("string:" + s); }
        public void TakeObject(object o) { Journal.Add("object:" + o); }
        public void TakeReceiver(Receiver r) { Journal.Add("receiver:" + (r == this)); }
        public void Throw(object o) { throw new InvalidOperationException("thrown by a message " + o); }
        public void TakeVector(long v) { Journal.Add("long:" + v); }
        public void Two(int a, int b) { Journal.Add("two"); }
        public void Ping() { Journal.Add("Ping"); }
        public void Repeat() { Journal.Add("Repeat"); }
        public void RemoveOthers()
        {
            Journal.Add("RemoveOthers");
            foreach (Component other in GetComponents(typeof(Receiver)))
            {
                if (other != this)
                    DestroyImmediate(other);
            }
        }
        public void RemoveSelf() { Journal.Add("RemoveSelf"); DestroyImmediate(this); }
        public void Hit(object value) { Journal.Add("hit"); }
        public void Say(string text) { Debug.Log(text); }
        // Whether script code or the engine called this receiver.
        public void Where()
        {
            bool script = false;
            foreach (System.Diagnostics.StackFrame frame in new System.Diagnostics.StackTrace().GetFrames())
            {
                System.Reflection.MethodBase method = frame.GetMethod();
                if (method != null && method.DeclaringType != null && method.DeclaringType.FullName.StartsWith("VexelEngine.ScriptMessageDelivery"))
                    script = true;
            }
            Journal.Add(script ? "script" : "engine");
        }

        public void InvokePing(float delay) { Invoke("Ping", delay); }
        public void InvokeRepeat(float delay, float rate) { InvokeRepeating("Repeat", delay, rate); }
        public void Cancel(string name) { CancelInvoke(name); }
        public string TryInvoke(string name, float rate)
        {
            try
            {
                InvokeRepeating(name, 0.0f, rate);
                return "ok";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }
    }

    public class MessageReceiver : MonoBehaviour
    {
        void OnApplicationPause(bool paused) { Journal.Add("pause:" + paused); }
        void OnLevelWasLoaded(int level) { Journal.Add("level:" + level); }
        void OnWillRenderObject() { Journal.Add("willRender"); }
    }

    // Stands in for the built-in terrain script: notes the lightmap shift an
    // additive load sends it.
    public class TerrainProbe : MonoBehaviour
    {
        void ShiftLightmapIndex(int shift) { Journal.Add(gameObject.name + ":shift " + shift); }
    }

    // Added through the component code: its requirement comes first.
    [RequireComponent(typeof(Rigidbody))]
    public class NeedsRigidbody : MonoBehaviour
    {
    }
    // Changes the scene (makes and destroys a game object) on its 20th
    // message, after which the later receivers of that message are reached
    // one by one.
    public class ChangesOnTwentieth : MonoBehaviour
    {
        int m_Calls;

        public void Throw(object o)
        {
            if (++m_Calls == 20)
                DestroyImmediate(new GameObject("made by a receiver"));
        }
    }

    // Receivers the engine reaches whatever their access or where they are
    // declared.
    public class HiddenReceiverBase : MonoBehaviour
    {
        protected void Inherited() { Journal.Add("inherited"); }
        private void PrivateInBase() { Journal.Add("privateInBase"); }
    }

    public class HiddenReceiver : HiddenReceiverBase
    {
        private void Secret() { Journal.Add("secret"); }
        internal void Inner(string s) { Journal.Add("inner:" + s); }
    }
}
