using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using VexelEngine;

// Scripts whose fields the field serializer walks in the tests. The layer
// mask, the curve and the GUI style are stood in for here (same layouts, and
// a style whose Apply counts), and the tests point the common class table at
// them.
namespace VexelTests
{
    // A stand-in with the layer mask's layout.
    public struct LayerMask { public int m_Mask; }

    public enum ByteEnum : byte { A, B, C }
    public enum IntEnum { X, Y, Z = 70000 }
    public enum ShortEnum : short { P, Q }

    [Serializable]
    public struct SerializableStruct { public int value; }

    // Stands for the engine's curve class: its fields are skipped.
    public class AnimationCurve { public IntPtr m_Ptr; }

    // Stands for the engine's GUI style: Apply runs after each read.
    [Serializable]
    public class GUIStyle
    {
        public int value;
        [NonSerialized] public int applied;
        public void Apply() { applied++; }
    }

    [Serializable]
    public class DerivedStyle : GUIStyle
    {
        public int extra;
    }

    public class Example
    {
        public int a;
        public bool b;
        public string s;
        public Vector3 v;
    }

    [Serializable]
    public class Item
    {
        public int value;
        public string label;
        public Item() { label = "made"; }
    }

    [Serializable]
    public class Node
    {
        public int value;
        public Node self;
        public int after;
    }

    [Serializable]
    public class Ping
    {
        public int p;
        public Pong pong;
        public int after;
    }

    [Serializable]
    public class Pong
    {
        public int q;
        public Ping ping;
    }

    // Not serializable: never nested.
    public class Plain { public int value; }

    public class Selection
    {
        public int publicInt = 1;
        private int privateInt = 2;
        [SerializeField] private int privateSerialized = 3;
        protected int protectedInt = 4;
        internal int internalInt = 5;
        protected internal int protectedInternalInt = 6;
        public static int staticInt = 7;
        public readonly int readonlyInt = 8;
        [NonSerialized] public int nonSerialized = 9;
        public const int constInt = 10;
        public ShortEnum shortEnum;
        public SerializableStruct structField;
        public Bounds bounds;
        public Node node;
        public Plain plain;
        public long longField;
        public char charField;
        public sbyte signedByte;
        public short shortField;
        public uint unsignedInt;
        public object anything;
        public Dictionary<int, int> dictionary;
        public double doubleField = 2.5;
        public AnimationCurve curve;
        public int last = 11;

        public int Private() { return privateInt + privateSerialized + protectedInt + internalInt; }
    }

    public class BaseLevel
    {
        public int baseValue = 1;
        private int basePrivate = 2;
        public int BasePrivate() { return basePrivate; }
    }

    [SerializePrivateVariables]
    public class DerivedLevel : BaseLevel
    {
        private int derivedPrivate = 3;
        public int derivedValue = 4;
        public int DerivedPrivate() { return derivedPrivate; }
    }

    // The engine's script base: contributes nothing.
    public class OnScriptableObject : ScriptableObject
    {
        public int own;
    }

    public class AllKinds
    {
        public bool flag;
        public byte small;
        public ByteEnum byteEnum;
        public int number;
        public IntEnum intEnum;
        public float real;
        public double wide;
        public string text;
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Quaternion q;
        public Matrix4x4 m;
        public Color color;
        public Color32 color32;
        public Rect rect;
        public LayerMask mask;
        public VexelEngine.Object target;
        public Item item;
        public int[] ints;
        public List<float> floats;
        public byte[] bytes;
        public bool[] bools;
        public string[] texts;
        public Vector3[] vectors;
        public Matrix4x4[] matrices;
        public Color32[] colors32;
        public ByteEnum[] byteEnums;
        public List<IntEnum> intEnums;
        public VexelEngine.Object[] targets;
        public Item[] items;
        public List<Item> itemList;
    }

    public class SkippedArrays
    {
        public double[] doubles;
        public long[] longs;
        public int[][] jagged;
        public List<List<int>> lists;
        public ShortEnum[] shortEnums;
        public Dictionary<int, int> dictionary;
        public Plain[] plains;
        public SerializableStruct[] structs;
        public int last = 5;
    }

    public class IntArray { public int[] values; }
    public class IntList { public List<int> values; }
    public class BoolArray { public bool[] values; }
    public class ItemArray { public Item[] values; }
    public class ItemList { public List<Item> values; }
    public class TextArray { public string[] values; }

    public class Mutual
    {
        public Ping ping;
    }

    public class StyleHolder
    {
        public GUIStyle style;
        public DerivedStyle derived;
    }

    public class References
    {
        public VexelEngine.Object target;
        public OnScriptableObject script;
        public VexelEngine.Object[] targets;
        public List<VexelEngine.Object> targetList;
        public OnScriptableObject[] scripts;
    }

    public class ScriptWithAVeryLongNameThatGoesOnAndOnPastTheLengthThatAFixedBufferOfOneHundredAndTwentyEightBytesWouldHaveHeldForTheTypeNameOfAReferenceNode : ScriptableObject
    {
    }

    public class LongNames
    {
        public ScriptWithAVeryLongNameThatGoesOnAndOnPastTheLengthThatAFixedBufferOfOneHundredAndTwentyEightBytesWouldHaveHeldForTheTypeNameOfAReferenceNode one;
        public ScriptWithAVeryLongNameThatGoesOnAndOnPastTheLengthThatAFixedBufferOfOneHundredAndTwentyEightBytesWouldHaveHeldForTheTypeNameOfAReferenceNode[] many;
    }

    // Script components.
    public class ExampleBehaviour : MonoBehaviour
    {
        public int a;
        public bool b;
        public string s;
        public Vector3 v;
    }

    public class TargetBehaviour : MonoBehaviour
    {
        public int mark;
    }

    public class PointerBehaviour : MonoBehaviour
    {
        public TargetBehaviour other;
        public List<TargetBehaviour> others;
    }

    // The script component tests' fixture takes what their scripts logged.
    public static class Journal
    {
        public static string Take() { return ""; }
    }

    public static class Fields
    {
        public static void SetExample(ExampleBehaviour e)
        {
            e.a = 7;
            e.b = true;
            e.s = "ab";
            e.v = new Vector3(1, 2, 3);
        }

        public static string DescribeExampleBehaviour(ExampleBehaviour e)
        {
            return e.a + " " + e.b + " " + (e.s == null ? "null" : "'" + e.s + "'") + " " + F(e.v.x) + "," + F(e.v.y) + "," + F(e.v.z);
        }

        public static void Link(PointerBehaviour p, TargetBehaviour t)
        {
            p.other = t;
            p.others = new List<TargetBehaviour>();
            p.others.Add(null);
            p.others.Add(t);
        }

        public static bool PointsAt(PointerBehaviour p, TargetBehaviour t)
        {
            return ReferenceEquals(p.other, t) && p.others.Count == 2 && ReferenceEquals(p.others[0], null) && ReferenceEquals(p.others[1], t);
        }

        static string F(float value) { return value.ToString("R", CultureInfo.InvariantCulture); }

        public static Example MakeExample()
        {
            Example e = new Example();
            e.a = 7;
            e.b = true;
            e.s = "ab";
            e.v = new Vector3(1, 2, 3);
            return e;
        }

        public static string DescribeExample(Example e)
        {
            return e.a + " " + e.b + " " + (e.s == null ? "null" : "'" + e.s + "'") + " " + F(e.v.x) + "," + F(e.v.y) + "," + F(e.v.z);
        }

        public static string DescribeSelection(Selection s)
        {
            return s.publicInt + " " + s.Private() + " " + s.readonlyInt + " " + s.nonSerialized + " " + s.doubleField + " " + s.last
                + " " + (s.node == null ? "null" : "node") + " " + (s.plain == null ? "null" : "plain");
        }

        public static string DescribeLevels(DerivedLevel d)
        {
            return d.baseValue + " " + d.BasePrivate() + " " + d.DerivedPrivate() + " " + d.derivedValue;
        }

        public static AllKinds MakeAllKinds()
        {
            AllKinds k = new AllKinds();
            k.flag = true;
            k.small = 200;
            k.byteEnum = ByteEnum.C;
            k.number = -5;
            k.intEnum = IntEnum.Z;
            k.real = 1.5f;
            k.wide = 1.0 / 3.0;
            k.text = "h\u00e9llo";
            k.v2.x = 1; k.v2.y = 2;
            k.v3 = new Vector3(3, 4, 5);
            k.v4.x = 6; k.v4.w = 9;
            k.q.w = 1;
            k.m.m00 = 1; k.m.m10 = 2; k.m.m01 = 5; k.m.m33 = 16;
            k.color.r = 0.25f; k.color.a = 1;
            k.color32.r = 1; k.color32.g = 2; k.color32.b = 3; k.color32.a = 4;
            k.rect.x = 10; k.rect.width = 30;
            k.mask.m_Mask = 0x101;
            k.item = new Item();
            k.item.value = 42;
            k.item.label = "inner";
            k.ints = new int[] { 1, 2, 3 };
            k.floats = new List<float>();
            k.floats.Add(0.5f);
            k.floats.Add(-2);
            k.bytes = new byte[] { 9, 8, 7, 6, 5 };
            k.bools = new bool[] { true, false, true };
            k.texts = new string[] { "one", null, "three" };
            k.vectors = new Vector3[] { new Vector3(1, 1, 1), new Vector3(2, 2, 2) };
            Matrix4x4 m = new Matrix4x4();
            m.m23 = 7;
            k.matrices = new Matrix4x4[] { m };
            Color32 c = new Color32();
            c.a = 255;
            k.colors32 = new Color32[] { c, c };
            k.byteEnums = new ByteEnum[] { ByteEnum.B, ByteEnum.C };
            k.intEnums = new List<IntEnum>();
            k.intEnums.Add(IntEnum.Y);
            k.items = new Item[] { new Item(), null };
            k.items[0].value = 1;
            k.itemList = new List<Item>();
            k.itemList.Add(new Item());
            k.itemList[0].value = 2;
            return k;
        }

        static string Join<T>(IEnumerable<T> values)
        {
            if (values == null)
                return "null";
            StringBuilder b = new StringBuilder("[");
            foreach (T value in values)
            {
                if (b.Length > 1)
                    b.Append(",");
                b.Append(value == null ? "null" : value.ToString());
            }
            return b.Append("]").ToString();
        }

        public static string DescribeAllKinds(AllKinds k)
        {
            StringBuilder b = new StringBuilder();
            b.Append(k.flag).Append(" ").Append(k.small).Append(" ").Append(k.byteEnum).Append(" ").Append(k.number).Append(" ").Append(k.intEnum);
            b.Append(" ").Append(F(k.real)).Append(" ").Append(k.wide.ToString("R", CultureInfo.InvariantCulture)).Append(" ").Append(k.text);
            b.Append(" v2=").Append(F(k.v2.x)).Append(",").Append(F(k.v2.y));
            b.Append(" v3=").Append(F(k.v3.x)).Append(",").Append(F(k.v3.y)).Append(",").Append(F(k.v3.z));
            b.Append(" v4=").Append(F(k.v4.x)).Append(",").Append(F(k.v4.w)).Append(" q=").Append(F(k.q.w));
            b.Append(" m=").Append(F(k.m.m00)).Append(",").Append(F(k.m.m10)).Append(",").Append(F(k.m.m01)).Append(",").Append(F(k.m.m33));
            b.Append(" color=").Append(F(k.color.r)).Append(",").Append(F(k.color.a));
            b.Append(" color32=").Append(k.color32.r).Append(k.color32.g).Append(k.color32.b).Append(k.color32.a);
            b.Append(" rect=").Append(F(k.rect.x)).Append(",").Append(F(k.rect.width)).Append(" mask=").Append(k.mask.m_Mask);
            b.Append(" item=").Append(k.item == null ? "null" : k.item.value + ":" + k.item.label);
            b.Append(" ints=").Append(Join(k.ints)).Append(" floats=").Append(Join(k.floats)).Append(" bytes=").Append(Join(k.bytes));
            b.Append(" bools=").Append(Join(k.bools)).Append(" texts=").Append(Join(k.texts));
            b.Append(" vectors=").Append(k.vectors == null ? "null" : k.vectors.Length + ":" + F(k.vectors[k.vectors.Length - 1].z));
            b.Append(" matrices=").Append(k.matrices == null ? "null" : k.matrices.Length + ":" + F(k.matrices[0].m23));
            b.Append(" colors32=").Append(k.colors32 == null ? "null" : k.colors32.Length + ":" + k.colors32[1].a);
            b.Append(" byteEnums=").Append(Join(k.byteEnums)).Append(" intEnums=").Append(Join(k.intEnums));
            b.Append(" targets=").Append(k.targets == null ? "null" : k.targets.Length.ToString());
            b.Append(" items=");
            if (k.items == null)
                b.Append("null");
            else
                foreach (Item item in k.items)
                    b.Append(item == null ? "null" : item.value + ":" + item.label).Append(";");
            b.Append(" itemList=");
            if (k.itemList == null)
                b.Append("null");
            else
                foreach (Item item in k.itemList)
                    b.Append(item == null ? "null" : item.value + ":" + item.label).Append(";");
            return b.ToString();
        }

        public static IntArray MakeIntArray(int count)
        {
            IntArray a = new IntArray();
            a.values = new int[count];
            for (int i = 0; i < count; i++)
                a.values[i] = i + 1;
            return a;
        }

        public static IntList MakeIntList(int count, int capacity)
        {
            IntList l = new IntList();
            l.values = new List<int>(capacity);
            for (int i = 0; i < count; i++)
                l.values.Add(i + 1);
            return l;
        }

        // The backing array's length: what a list can hold before it grows.
        public static string Capacity(IntList l) { return l.values == null ? "null" : l.values.Capacity.ToString(); }
        public static string DescribeInts(IntArray a) { return a.values == null ? "null" : Join(a.values); }
        public static string DescribeIntList(IntList l) { return l.values == null ? "null" : Join(l.values); }

        public static BoolArray MakeBools() { BoolArray b = new BoolArray(); b.values = new bool[] { true, false, true }; return b; }
        public static string DescribeBools(BoolArray b) { return b.values == null ? "null" : Join(b.values); }
        // The stored bytes of the bools, as the runtime holds them.
        public static string RawBools(BoolArray b)
        {
            byte[] raw = new byte[b.values.Length];
            Buffer.BlockCopy(b.values, 0, raw, 0, raw.Length);
            return Join(raw);
        }

        public static ItemArray MakeItems(int count)
        {
            ItemArray a = new ItemArray();
            a.values = new Item[count];
            for (int i = 0; i < count; i++)
            {
                a.values[i] = new Item();
                a.values[i].value = 10 * (i + 1);
            }
            return a;
        }

        public static string DescribeItems(ItemArray a)
        {
            if (a.values == null)
                return "null";
            StringBuilder b = new StringBuilder();
            foreach (Item item in a.values)
                b.Append(item == null ? "null" : item.value + ":" + item.label).Append(";");
            return b.ToString();
        }

        public static Item ItemAt(ItemArray a, int index) { return a.values[index]; }
        public static Item[] ItemsOf(ItemArray a) { return a.values; }

        public static string Depth(Mutual m)
        {
            int depth = 0;
            object current = m.ping;
            while (current != null)
            {
                depth++;
                current = current is Ping ? (object)((Ping)current).pong : ((Pong)current).ping;
            }
            return depth.ToString();
        }

        public static Mutual MakeMutual()
        {
            Mutual m = new Mutual();
            m.ping = new Ping();
            m.ping.p = 1;
            m.ping.after = 2;
            return m;
        }

        public static string DescribeStyles(StyleHolder h)
        {
            return (h.style == null ? "null" : h.style.value + "/" + h.style.applied) + " " + (h.derived == null ? "null" : h.derived.extra + "/" + h.derived.applied);
        }

        public static TextArray MakeTexts() { TextArray t = new TextArray(); t.values = new string[] { "x", "yz" }; return t; }
        public static string DescribeTexts(TextArray t) { return t.values == null ? "null" : Join(t.values); }

        public static References MakeReferences(VexelEngine.Object a, VexelEngine.Object b)
        {
            References r = new References();
            r.target = a;
            r.targets = new VexelEngine.Object[] { a, null, b };
            r.targetList = new List<VexelEngine.Object>();
            r.targetList.Add(b);
            return r;
        }

        public static string DescribeReferences(References r)
        {
            return Id(r.target) + " " + (r.script == null ? "null" : "script") + " " + (r.targets == null ? "null" : Ids(r.targets))
                + " " + (r.targetList == null ? "null" : Ids(r.targetList)) + " " + (r.scripts == null ? "null" : r.scripts.Length + ":" + Ids(r.scripts));
        }

        // Instance IDs without going through the engine's null comparison.
        static string Id(VexelEngine.Object o) { return ReferenceEquals(o, null) ? "null" : o.GetInstanceID().ToString(); }
        static string Ids<T>(IEnumerable<T> objects) where T : VexelEngine.Object
        {
            StringBuilder b = new StringBuilder("[");
            foreach (T o in objects)
            {
                if (b.Length > 1)
                    b.Append(",");
                b.Append(Id(o));
            }
            return b.Append("]").ToString();
        }
    }
}
