using System;
using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // The state stream a view hands to OnSerializeNetworkView: the same calls
    // write when the view sends its state and read when it receives one. It
    // is valid only during that call.
    public sealed class BitStream
    {
        internal IntPtr m_Ptr;

        public extern bool isReading { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isWriting { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializeb(ref bool value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializec(ref byte value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SerializeBlock(byte[] value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializei(ref int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializef(ref float value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializev(ref Vector3 value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializeq(ref Quaternion value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializen(ref NetworkViewID value);

        public void Serialize(ref bool value) { Serializeb(ref value); }
        public void Serialize(ref byte value) { Serializec(ref value); }
        public void Serialize(ref int value) { Serializei(ref value); }

        // A block of value.Length bytes, filled in place when reading: both
        // sides hand the same length, which is not sent.
        public void Serialize(byte[] value)
        {
            if (value == null)
                throw new ArgumentNullException("value");
            SerializeBlock(value);
        }
        public void Serialize(ref float value) { Serializef(ref value, 0.00001F); }
        public void Serialize(ref float value, float maxDelta) { Serializef(ref value, maxDelta); }
        public void Serialize(ref Vector3 value) { Serializev(ref value, 0.00001F); }
        public void Serialize(ref Vector3 value, float maxDelta) { Serializev(ref value, maxDelta); }
        public void Serialize(ref Quaternion value) { Serializeq(ref value, 0.00001F); }
        public void Serialize(ref Quaternion value, float maxDelta) { Serializeq(ref value, maxDelta); }
        public void Serialize(ref NetworkViewID value) { Serializen(ref value); }

        public void Serialize(ref NetworkPlayer value)
        {
            int index = value.index;
            Serializei(ref index);
            value.index = index;
        }
    }
}
