using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;
using Object = VexelEngine.Object;
using Random = VexelEngine.Random;

#pragma warning disable 1718

namespace VexelTests
{
    // Scripts that build and search hierarchies and move transforms; each
    // returns the names of the checks that failed, one a line.
    public static class ObjectFixtures
    {
        static List<string> failures;

        static void Check(string name, bool ok)
        {
            if (!ok)
                failures.Add(name);
        }

        static bool Near(Vector3 a, Vector3 b) { return (a - b).sqrMagnitude < 1e-8f; }

        static string Raised(Action action)
        {
            try
            {
                action();
                return "";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        static string Done()
        {
            string result = string.Join("\n", failures.ToArray());
            failures = null;
            return result;
        }

        public static string Hierarchy()
        {
            failures = new List<string>();
            GameObject root = new GameObject("Root");
            GameObject child = new GameObject("Child");
            GameObject grandchild = new GameObject();
            Check("default name", grandchild.name == "New Game Object");
            child.transform.parent = root.transform;
            grandchild.transform.parent = child.transform;
            Check("root", grandchild.transform.root == root.transform);
            Check("parent", child.transform.parent == root.transform);
            Check("child count", root.transform.childCount == 1 && root.transform.GetChildCount() == 1);
            Check("last child", root.transform.GetChild(0) == child.transform);
            Check("child -1 raises", Raised(delegate { root.transform.GetChild(-1); }) == "VexelException: Transform child out of bounds");
            Check("child count raises", Raised(delegate { root.transform.GetChild(1); }) == "VexelException: Transform child out of bounds");
            Check("find path", root.transform.Find("Child/New Game Object") == grandchild.transform);
            Check("find child", root.transform.FindChild("Child") == child.transform);
            Check("find missing", root.transform.Find("Nothing") == null);
            Check("is child of", grandchild.transform.IsChildOf(root.transform) && root.transform.IsChildOf(root.transform) && !root.transform.IsChildOf(child.transform));
            Check("is child of null raises", Raised(delegate { root.transform.IsChildOf(null); }).StartsWith("NullReferenceException"));
            Check("game object of component", child.transform.gameObject == child && child.gameObject == child);
            Check("GameObject.Find", GameObject.Find("Root") == root);
            Check("GameObject.Find path", GameObject.Find("Root/Child") == child);

            // Searches by type over the hierarchy.
            Check("component of type", root.GetComponent(typeof(Transform)) == root.transform);
            Check("component by name", root.GetComponent("Transform") == root.transform);
            Check("generic component", root.GetComponent<Transform>() == root.transform);
            Check("components", root.GetComponents(typeof(Component)).Length == 1);
            Check("typed components", root.GetComponents<Transform>().Length == 1);
            Check("no such component", root.GetComponent(typeof(Camera)) == null && root.camera == null && root.transform.light == null);
            Check("in children pre-order", root.GetComponentsInChildren(typeof(Transform)).Length == 3);
            root.active = false;
            Check("inactive root still searches children", root.GetComponentInChildren(typeof(Transform)) == child.transform);
            Check("inactive root skipped", root.GetComponentsInChildren(typeof(Transform)).Length == 2);
            Check("include inactive", root.GetComponentsInChildren<Transform>(true).Length == 3);
            Check("no match empty", root.GetComponentsInChildren(typeof(Camera)).Length == 0 && root.GetComponentInChildren(typeof(Camera)) == null);
            root.active = true;
            root.SetActiveRecursively(false);
            Check("recursive deactivation", !root.active && !child.active && !grandchild.active);
            root.SetActiveRecursively(true);
            Check("recursive activation", root.active && child.active && grandchild.active);

            // Detaching keeps world poses.
            root.transform.position = new Vector3(1f, 2f, 3f);
            Vector3 before = grandchild.transform.position;
            child.transform.DetachChildren();
            Check("detached", child.transform.childCount == 0 && grandchild.transform.parent == null && Near(grandchild.transform.position, before));

            // The enumerator reads the count before each step.
            GameObject a = new GameObject("A"), b = new GameObject("B"), c = new GameObject("C");
            a.transform.parent = root.transform; b.transform.parent = root.transform; c.transform.parent = root.transform;
            int seen = 0;
            foreach (Transform t in root.transform)
            {
                seen++;
                if (seen == 1)
                    c.transform.parent = null;
            }
            Check("enumerator stops at the new count", seen == 3);
            IEnumerator e = root.transform.GetEnumerator();
            Check("current before MoveNext raises", Raised(delegate { object o = e.Current; }) == "VexelException: Transform child out of bounds");

            // Clones, at a position and rotation too.
            GameObject copy = (GameObject)Object.Instantiate(child);
            Check("clone name", copy.name == "Child(Clone)");
            Quaternion turn = Quaternion.AngleAxis(90f, Vector3.up);
            GameObject placed = (GameObject)Object.Instantiate(child, new Vector3(4f, 5f, 6f), turn);
            Check("placed clone", placed.name == "Child(Clone)" && Near(placed.transform.position, new Vector3(4f, 5f, 6f)) && placed.transform.rotation == turn);
            Transform placedTransform = (Transform)Object.Instantiate(child.transform, new Vector3(7f, 0f, 0f), Quaternion.identity);
            Check("placed component clone", Near(placedTransform.position, new Vector3(7f, 0f, 0f)));
            Object.DestroyImmediate(copy);
            Check("destroyed", copy == null);
            GameObject same = copy, none = null;
            Check("destroyed equals itself and null both ways", copy == same && null == copy && !(copy != same) && !(copy != null));
            Check("destroyed is false", !copy && !none && none == null && !(none != null));
            Check("live differs from destroyed and null", child != copy && copy != child && child != null && !(child == none) && child);
            // A later run must not find these by name.
            Object.DestroyImmediate(root);
            Object.DestroyImmediate(grandchild);
            Object.DestroyImmediate(c);
            Object.DestroyImmediate(placed);
            Object.DestroyImmediate(placedTransform.gameObject);
            return Done();
        }

        public static string Tags()
        {
            failures = new List<string>();
            GameObject player = new GameObject("Hero");
            Check("untagged", player.tag == "Untagged" && player.CompareTag("Untagged"));
            player.tag = "Player";
            Check("tag set", player.tag == "Player" && player.CompareTag("Player") && !player.CompareTag("Finish"));
            Check("find with tag", GameObject.FindGameObjectWithTag("Player") == player && GameObject.FindWithTag("Player") == player);
            GameObject[] first = GameObject.FindGameObjectsWithTag("Player");
            GameObject[] second = GameObject.FindGameObjectsWithTag("Player");
            Check("independent arrays", first.Length == 1 && second.Length == 1 && !object.ReferenceEquals(first, second));
            Check("undefined tag raises", Raised(delegate { player.tag = "Nope"; }) == "VexelException: Tag: Nope is not defined!");
            Check("find undefined raises", Raised(delegate { GameObject.FindGameObjectWithTag("Nope"); }) == "VexelException: Tag: Nope is not defined!");
            Check("nothing tagged", GameObject.FindGameObjectWithTag("Finish") == null && GameObject.FindGameObjectsWithTag("Finish").Length == 0);
            player.layer = 5;
            Check("layer", player.layer == 5);
            player.layer = -1;
            Check("negative layer refused", player.layer == 5);
            player.layer = 32;
            Check("layer 32 refused", player.layer == 5);
            Check("static", !player.isStatic);
            Object.DestroyImmediate(player);
            Check("compare undefined on destroyed raises", Raised(delegate { player.CompareTag("Nope"); }) == "VexelException: Tag: Nope is not defined!");
            Check("compare on destroyed raises null", Raised(delegate { player.CompareTag("Player"); }).StartsWith("NullReferenceException"));
            return Done();
        }

        public static string ReadTag(GameObject go)
        {
            return Raised(delegate { string tag = go.tag; });
        }

        // One pose write a script makes, with what it must do.
        struct PoseWrite
        {
            public string name;
            public Action<Transform> write;
            public bool refused;

            public PoseWrite(string name, bool refused, Action<Transform> write)
            {
                this.name = name;
                this.refused = refused;
                this.write = write;
            }
        }

        static int poseErrors;
        static string poseErrorText;

        static void CountPoseErrors(string condition, string stackTrace, LogType type)
        {
            if (type != LogType.Error)
                return;
            poseErrors++;
            poseErrorText = condition;
        }

        // Angles, positions and scales past the largest pose (1e8 on an
        // axis) or not finite, however a script writes them: each write is
        // one error naming the object and leaves its pose as it was; the
        // bound itself and ordinary angles are taken.
        public static string PoseBounds()
        {
            failures = new List<string>();
            PoseWrite[] table =
            {
                new PoseWrite("euler angles of 1e30", true, delegate(Transform t) { t.eulerAngles = new Vector3(1e30f, 0f, 0f); }),
                new PoseWrite("euler angles of -2e8", true, delegate(Transform t) { t.eulerAngles = new Vector3(0f, -2e8f, 0f); }),
                new PoseWrite("euler angles of infinity", true, delegate(Transform t) { t.eulerAngles = new Vector3(0f, 0f, float.PositiveInfinity); }),
                new PoseWrite("euler angles of NaN", true, delegate(Transform t) { t.eulerAngles = new Vector3(float.NaN, 0f, 0f); }),
                new PoseWrite("local euler angles of 1e30", true, delegate(Transform t) { t.localEulerAngles = new Vector3(0f, 1e30f, 0f); }),
                new PoseWrite("Rotate by 1e30 degrees", true, delegate(Transform t) { t.Rotate(1e30f, 0f, 0f); }),
                new PoseWrite("Rotate by a vector of -1e30", true, delegate(Transform t) { t.Rotate(new Vector3(0f, 0f, -1e30f)); }),
                new PoseWrite("Rotate in world space by 3e38", true, delegate(Transform t) { t.Rotate(0f, 3e38f, 0f, Space.World); }),
                new PoseWrite("Rotate about an axis by 1e30", true, delegate(Transform t) { t.Rotate(Vector3.up, 1e30f); }),
                new PoseWrite("position of 3e9", true, delegate(Transform t) { t.position = new Vector3(3e9f, 0f, 0f); }),
                new PoseWrite("local scale of 1e30", true, delegate(Transform t) { t.localScale = new Vector3(1f, 1e30f, 1f); }),
                new PoseWrite("euler angles at the bound", false, delegate(Transform t) { t.eulerAngles = new Vector3(1e8f, 0f, 0f); }),
                new PoseWrite("euler angles of 720", false, delegate(Transform t) { t.eulerAngles = new Vector3(0f, 720f, 90f); }),
                new PoseWrite("Rotate by 30 degrees", false, delegate(Transform t) { t.Rotate(30f, 0f, 0f); }),
                new PoseWrite("Rotate in world space by 45", false, delegate(Transform t) { t.Rotate(0f, 45f, 0f, Space.World); })
            };
            Application.RegisterLogCallback(CountPoseErrors);
            try
            {
                foreach (PoseWrite row in table)
                {
                    Transform t = new GameObject("Posed").transform;
                    t.position = new Vector3(1f, 2f, 3f);
                    t.rotation = Quaternion.Euler(10f, 20f, 30f);
                    Vector3 position = t.position, scale = t.localScale;
                    Quaternion rotation = t.rotation;
                    poseErrors = 0;
                    poseErrorText = "";
                    row.write(t);
                    bool kept = t.position == position && t.localScale == scale && t.rotation.Equals(rotation);
                    if (row.refused)
                    {
                        Check(row.name + ": one error (" + poseErrors + ")", poseErrors == 1);
                        Check(row.name + ": the error names the object: " + poseErrorText, poseErrorText.StartsWith("Transform \"Posed\": the "));
                        Check(row.name + ": the pose is kept", kept);
                    }
                    else
                    {
                        Check(row.name + ": no error (" + poseErrors + ": " + poseErrorText + ")", poseErrors == 0);
                        Check(row.name + ": the rotation changes", !t.rotation.Equals(rotation));
                    }
                    Object.DestroyImmediate(t.gameObject);
                }
            }
            finally
            {
                Application.RegisterLogCallback(null);
            }
            return Done();
        }

        public static string Transforms()
        {
            failures = new List<string>();
            Transform t = new GameObject("Mover").transform;
            t.Rotate(0f, 90f, 0f);
            t.Translate(new Vector3(0f, 0f, 1f));
            Check("translate along local z", Near(t.position, new Vector3(1f, 0f, 0f)));
            t.Translate(new Vector3(0f, 0f, 1f), Space.World);
            Check("translate in world", Near(t.position, new Vector3(1f, 0f, 1f)));
            t.Translate(new Vector3(0f, 0f, 1f), (Space)2);
            Check("space 2 translates as Self", Near(t.position, new Vector3(2f, 0f, 1f)));
            t.Translate(new Vector3(0f, 1f, 0f), (Transform)null);
            Check("translate relative to null is world", Near(t.position, new Vector3(2f, 1f, 1f)));

            t.rotation = Quaternion.identity;
            t.Rotate(90f, 0f, 0f);
            t.Rotate(0f, 90f, 0f, (Space)2);
            Quaternion world = t.rotation;
            t.rotation = Quaternion.identity;
            t.Rotate(90f, 0f, 0f);
            t.Rotate(0f, 90f, 0f, Space.World);
            Check("space 2 rotates as World", t.rotation == world);

            t.position = new Vector3(3f, 0f, 0f);
            t.RotateAround(Vector3.zero, Vector3.up, 360f);
            Check("around by 360 returns home", Near(t.position, new Vector3(3f, 0f, 0f)));
            t.RotateAround(Vector3.zero, Vector3.up, 90f);
            Check("around by 90", Near(t.position, new Vector3(0f, 0f, -3f)));
            Quaternion kept = t.rotation;
            t.RotateAround(Vector3.zero, 1f);
            Check("zero axis changes nothing", t.rotation.Equals(kept));

            t.position = Vector3.zero;
            t.rotation = Quaternion.identity;
            t.LookAt(new Vector3(0f, 5f, 0f));
            Check("straight up falls back to from-to", Near(t.forward, Vector3.up));
            kept = t.rotation;
            t.LookAt(Vector3.zero);
            Check("look at own position changes nothing", t.rotation.Equals(kept));
            t.LookAt((Transform)null);
            Check("look at null changes nothing", t.rotation.Equals(kept));
            t.LookAt(new Vector3(1f, 0f, 0f));
            Check("look at", Near(t.forward, Vector3.right));

            t.localRotation = new Quaternion(0f, 0f, 0f, 0f);
            Check("zero quaternion stores identity", t.localRotation.Equals(Quaternion.identity));
            t.localEulerAngles = new Vector3(0f, 90f, 0f);
            Check("local euler angles", Mathf.Abs(t.localEulerAngles.y - 90f) < 1e-3f);
            t.localScale = new Vector3(2f, 2f, 2f);
            Check("scale", t.localScale == new Vector3(2f, 2f, 2f) && t.lossyScale == new Vector3(2f, 2f, 2f));
            t.localPosition = new Vector3(1f, 0f, 0f);
            Check("matrices", Near(t.localToWorldMatrix.MultiplyPoint(Vector3.zero), new Vector3(1f, 0f, 0f))
                && Near(t.worldToLocalMatrix.MultiplyPoint(new Vector3(1f, 0f, 0f)), Vector3.zero));
            Check("points", Near(t.InverseTransformPoint(t.TransformPoint(1f, 2f, 3f)), new Vector3(1f, 2f, 3f)));
            Check("directions", Near(t.InverseTransformDirection(t.TransformDirection(1f, 2f, 3f)), new Vector3(1f, 2f, 3f)));
            t.up = Vector3.right;
            Check("up setter", Near(t.up, Vector3.right));
            t.right = Vector3.forward;
            Check("right setter", Near(t.right, Vector3.forward));
            t.eulerAngles = new Vector3(0f, 180f, 0f);
            Check("euler angles", Near(t.forward, -Vector3.forward));

            Object.DestroyImmediate(t.gameObject);
            Check("destroyed transform raises", Raised(delegate { Vector3 p = t.position; }).StartsWith("NullReferenceException"));
            return Done();
        }

        public static string Log()
        {
            Debug.Log(null);
            Debug.Log(new Vector3(1f, 2f, 3f));
            Debug.LogWarning("careful");
            Debug.LogError("broken");
            return Raised(delegate { Debug.LogError(null); });
        }

        public static string Clock()
        {
            string seen = Time.time + "|" + Time.deltaTime + "|" + Time.timeScale;
            Time.timeScale = 100f;
            seen += "|" + Time.timeScale;
            Time.timeScale = -1f;
            seen += "|" + Time.timeScale;
            Time.timeScale = 0f;
            seen += "|" + Time.timeScale;
            return seen;
        }

        // Many fraction and integer draws over ranges up to the widest, in
        // the order the test repeats them on the engine's generator.
        public static int[] ManyDraws()
        {
            int[] ends = { 0, 1, -1, 7, -7, 1000, int.MaxValue, int.MinValue, int.MaxValue - 1, int.MinValue + 1 };
            List<int> values = new List<int>();
            for (int round = 0; round < 40; round++)
            {
                for (int a = 0; a < ends.Length; a++)
                {
                    for (int b = 0; b < ends.Length; b++)
                    {
                        values.Add(Random.Range(ends[a], ends[b]));
                        values.Add(Bits.Of(Random.value));
                    }
                }
            }
            return values.ToArray();
        }

        public static int[] Draws()
        {
            List<int> values = new List<int>();
            values.Add(Random.Range(5, 5));
            values.Add(Random.Range(0, 1));
            values.Add(Random.Range(10, 20));
            values.Add(Random.Range(20, 10));
            values.Add(Bits.Of(Random.value));
            values.Add(Bits.Of(Random.Range(2f, 2f)));
            values.Add(Bits.Of(Random.Range(-3f, 7f)));
            Vector3 inside = Random.insideUnitSphere;
            values.Add(Bits.Of(inside.x));
            values.Add(Bits.Of(inside.y));
            values.Add(Bits.Of(inside.z));
            return values.ToArray();
        }

        public static string Primitives()
        {
            GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
            string seen = cube.name + "|" + (cube.transform != null) + "|" + (GameObject.CreatePrimitive((PrimitiveType)7) == null);
            Object.DestroyImmediate(cube);
            return seen;
        }

        public static string Mouse()
        {
            return Input.GetMouseButton(0) + "|" + Input.GetMouseButtonDown(0) + "|" + Input.GetMouseButtonUp(1) + "|"
                + Input.GetMouseButton(206) + "|" + Input.GetMouseButton(207) + "|" + Input.GetMouseButton(-324) + "|"
                + Input.GetMouseButton(int.MaxValue) + "|" + Input.mousePosition + "|" + Input.inputString + "|"
                + Input.GetButton("Nothing") + "|" + Input.GetAxis("Nothing");
        }

        public static string Touches()
        {
            string seen = Input.touchCount + "|";
            Touch touch = Input.GetTouch(0);
            seen += touch.fingerId + "|" + touch.position.x + "," + touch.position.y + "|" + touch.deltaPosition.x + "|" + touch.phase + "|";
            seen += Input.acceleration.z + "|";
            seen += Raised(delegate { Input.GetTouch(1); });
            return seen;
        }
    }
}

#pragma warning disable 0436
namespace VexelEngine
{
    // The attribute walks stop at the script base class by its full name;
    // this stand-in lets the tests build script-like classes on it.
    public class MonoBehaviour
    {
    }
}

namespace VexelTests
{
    public class FakeScriptBase : VexelEngine.MonoBehaviour { }

    [RequireComponent(typeof(Transform))]
    public class RequiresOne : VexelEngine.MonoBehaviour { }

    [RequireComponent(typeof(Transform))]
    public class RequiresOneDeeper : RequiresOne { }

    [RequireComponent(typeof(Camera))]
    [RequireComponent(typeof(Light))]
    public class RequiresTwo : FakeScriptBase { }

    [ExecuteInEditMode]
    public class EditModeBase : FakeScriptBase { }


    public class EditModeChild : EditModeBase { }

    public static class AttributeFixtures
    {
        static string Names(Type[] types)
        {
            if (types == null)
                return "null";
            string[] names = new string[types.Length];
            for (int i = 0; i < types.Length; i++)
                names[i] = types[i] == null ? "-" : types[i].Name;
            return string.Join(",", names);
        }

        // The helper is internal to the engine module, as the engine calls it.
        static object Call(string method, Type klass)
        {
            Type helper = typeof(VexelEngine.Object).Assembly.GetType("VexelEngine.AttributeHelperEngine");
            return helper.GetMethod(method).Invoke(null, new object[] { klass });
        }

        public static string Required(string className)
        {
            return Names((Type[])Call("GetRequiredComponents", className == null ? null : Type.GetType("VexelTests." + className)));
        }

        public static bool EditorScript(string className)
        {
            return (bool)Call("CheckIsEditorScript", Type.GetType("VexelTests." + className));
        }
    }
}

namespace VexelTests
{
    public static class ApplicationFixtures
    {
        static List<string> seen = new List<string>();

        static void Handler(string condition, string stackTrace, LogType type)
        {
            seen.Add(condition + "|" + type);
        }

        public static void Calls()
        {
            Application.ExternalEval("f()");
            Application.ExternalEval("g();");
            Application.ExternalEval("");
            Application.ExternalCall("h");
            Application.ExternalCall("k", 1, "a\"b\nc", null, 2.5f, 'x', new int[] { 3, 4 }, true);
        }

        public static string Levels()
        {
            return Application.levelCount + "|" + Application.CanStreamedLevelBeLoaded(-1) + "|" + Application.CanStreamedLevelBeLoaded(2)
                + "|" + Application.CanStreamedLevelBeLoaded(1) + "|" + Application.CanStreamedLevelBeLoaded("menu") + "|"
                + Application.CanStreamedLevelBeLoaded("Nowhere") + "|" + Application.GetStreamProgressForLevel(5) + "|"
                + Application.GetStreamProgressForLevel(0) + "|" + Application.GetStreamProgressForLevel("Nowhere") + "|"
                + Application.loadedLevel + "|" + Application.loadedLevelName + "|" + Application.platform + "|" + Application.isEditor
                + "|" + Application.vexelVersion + "|" + Application.systemLanguage;
        }

        public static void RunInBackground(bool on)
        {
            Application.runInBackground = on;
        }

        public static string LogCallbackOnThenOff()
        {
            seen.Clear();
            Application.RegisterLogCallback(Handler);
            Debug.Log("first");
            Debug.LogWarning("second");
            Application.RegisterLogCallback(null);
            Debug.Log("third");
            return string.Join(",", seen.ToArray());
        }

        public static void Quit(bool cancel)
        {
            Application.Quit();
            if (cancel)
                Application.CancelQuit();
        }
    }
}
