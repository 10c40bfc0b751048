using System;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    // Marks a script method that remote peers may call.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = false)]
    public sealed class RPC : Attribute
    {
        public RPC()
        {
        }
    }

    // A player of a network game, by its player ID.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkPlayer
    {
        internal int index;

        public NetworkPlayer(int index)
        {
            this.index = index;
        }

        public override string ToString()
        {
            return index.ToString();
        }
    }

    // Names one network view on every peer (laid out as the engine's).
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkViewID
    {
        internal int m_LevelPrefix;
        internal int m_ID;
        internal int m_Type;

        public override string ToString()
        {
            return m_Type == 1 ? "SceneID: " + (uint)m_ID + " Level Prefix: " + (uint)m_LevelPrefix : "AllocatedID: " + m_ID;
        }
    }

    // What a script learns of a received call or state.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkMessageInfo
    {
        internal double m_TimeStamp;
        internal NetworkPlayer m_Sender;
        internal NetworkViewID m_ViewID;

        public double timestamp { get { return m_TimeStamp; } }
        public NetworkPlayer sender { get { return m_Sender; } }
        public NetworkViewID networkView { get { return m_ViewID; } }
    }

    // Why a connection attempt failed: the network kit's message IDs.
    public enum NetworkConnectionError
    {
        NoError = 0,
        RSAPublicKeyMismatch = 21,
        InvalidPassword = 23,
        ConnectionFailed = 15,
        TooManyConnectedPlayers = 18,
        ConnectionBanned = 22,
        AlreadyConnectedToServer = 16,
        AlreadyConnectedToAnotherServer = -1,
        CreateSocketOrThreadFailure = -2,
        IncorrectParameters = -3,
        EmptyConnectTarget = -4,
        InternalDirectConnectFailed = -5,
        NATTargetNotConnected = 69,
        NATTargetConnectionLost = 71,
        NATPunchthroughFailed = 73
    }

    // Why a connection ended.
    public enum NetworkDisconnection
    {
        LostConnection = 20,
        Disconnected = 19
    }
}
