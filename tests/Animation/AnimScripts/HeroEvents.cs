using VexelEngine;

public enum SByteKind : sbyte { None }
public enum ByteKind : byte { None }
public enum ShortKind : short { None }
public enum UShortKind : ushort { None }
public enum IntKind { None }
public enum UIntKind : uint { None }
public enum LongKind : long { None }
public enum ULongKind : ulong { None }

// Receives the walk clip's events.
public class HeroEvents : MonoBehaviour
{
    // The enum arguments as they arrived, each through a wider type.
    public static long sbyteValue, byteValue, shortValue, ushortValue, intValue, uintValue, longValue, longFive;
    public static ulong ulongValue;
    public static int enumEvents;
    public static bool destroyedAtOnce;

    public static int touches;
    public static bool touchSawState;
    public static int steps;
    public static float lastStep;
    public static HeroEvents instance;

    // Animated by the walk clip.
    public float speed;

    void Awake()
    {
        instance = this;
    }

    void Touch(AnimationEvent e)
    {
        touches++;
        touchSawState = e != null;
    }

    void Step(float value)
    {
        steps++;
        lastStep = value;
    }

    void Bad(int a, int b)
    {
    }

    void OnSByte(SByteKind k) { sbyteValue = (long)k; enumEvents++; }
    void OnByte(ByteKind k) { byteValue = (long)k; enumEvents++; }
    void OnShort(ShortKind k) { shortValue = (long)k; enumEvents++; }
    void OnUShort(UShortKind k) { ushortValue = (long)k; enumEvents++; }
    void OnInt(IntKind k) { intValue = (long)k; enumEvents++; }
    void OnUInt(UIntKind k) { uintValue = (long)k; enumEvents++; }
    void OnLong(LongKind k) { longValue = (long)k; enumEvents++; }
    void OnLongFive(LongKind k) { longFive = (long)k; enumEvents++; }
    void OnULong(ULongKind k) { ulongValue = (ulong)k; enumEvents++; }

    // Immediate destruction is refused inside an event: the object lives on.
    void DestroyNow()
    {
        GameObject victim = new GameObject("Victim");
        Object.DestroyImmediate(victim);
        destroyedAtOnce = victim == null;
    }
}
