using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    // The managed stand-in of an engine object. The engine reads and writes the
    // two fields directly (instance ID first, cached native pointer second), so
    // their order is fixed by the sequential layout and checked at start-up.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        private int m_InstanceID;
        private IntPtr m_CachedPtr;

        public Object()
        {
        }

        public int GetInstanceID()
        {
            return m_InstanceID;
        }

        public override int GetHashCode()
        {
            return m_InstanceID;
        }

        public override bool Equals(object other)
        {
            // Anything that is not an engine object counts as null, so a
            // destroyed object equals it while a live one does not.
            return CompareBaseObjects(this, other as Object);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool CompareBaseObjects(Object lhs, Object rhs);

        // One reference on both sides (two nulls among them) is equal
        // whether the object lives or not: the engine is asked only when the
        // references differ. A wrapper that still holds its engine object's
        // pointer is live, as the engine would answer (it clears the pointer
        // when the object goes): a null test of such a wrapper, or two of
        // them compared by instance ID, need no native call.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static bool operator ==(Object x, Object y)
        {
            return (object)x == (object)y || SameObjects(x, y);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static bool operator !=(Object x, Object y)
        {
            return (object)x != (object)y && !SameObjects(x, y);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static implicit operator bool(Object exists)
        {
            return (object)exists != null && (exists.m_CachedPtr != IntPtr.Zero || !CompareBaseObjects(exists, null));
        }

        // Two different references.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        static bool SameObjects(Object x, Object y)
        {
            if ((object)y == null)
                return x.m_CachedPtr == IntPtr.Zero && CompareBaseObjects(x, null);
            if ((object)x == null)
                return y.m_CachedPtr == IntPtr.Zero && CompareBaseObjects(null, y);
            if (x.m_CachedPtr != IntPtr.Zero && y.m_CachedPtr != IntPtr.Zero)
                return x.m_InstanceID == y.m_InstanceID;
            return CompareBaseObjects(x, y);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Object Internal_CloneSingle(Object data);

        public static Object Instantiate(Object original)
        {
            CheckNullArgument(original, "The thing you want to instantiate is null.");
            return Internal_CloneSingle(original);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Object INTERNAL_CALL_Internal_InstantiateSingle(Object data, ref Vector3 pos, ref Quaternion rot);

        private static Object Internal_InstantiateSingle(Object data, Vector3 pos, Quaternion rot)
        {
            return INTERNAL_CALL_Internal_InstantiateSingle(data, ref pos, ref rot);
        }

        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            CheckNullArgument(original, "The object you want to instantiate is null.");
            return Internal_InstantiateSingle(original, position, rotation);
        }

        // A plain reference test: a destroyed object passes, and the engine
        // decides what cloning it gives.
        private static void CheckNullArgument(object arg, string message)
        {
            if (arg == null)
                throw new ArgumentException(message);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(Object obj, float t);

        public static void Destroy(Object obj)
        {
            float t = 0.0F;
            Destroy(obj, t);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediate(Object obj, bool allowDestroyingAssets);

        public static void DestroyImmediate(Object obj)
        {
            bool allowDestroyingAssets = false;
            DestroyImmediate(obj, allowDestroyingAssets);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfType(Type type);

        public static Object FindObjectOfType(Type type)
        {
            Object[] objects = FindObjectsOfType(type);
            if (objects.Length > 0)
                return objects[0];
            return null;
        }

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public override extern string ToString();
    }
}
