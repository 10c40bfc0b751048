using System;
using System.Threading;

// The receiver of the loopback match's byte messages, in a stand-in for the
// game's script assembly ("Assembly-Game").
public static class PeerReceiver
{
    public static volatile byte[] received;
    public static volatile int threadId;
    public static int count;

    public static void OnBytes(byte[] data)
    {
        threadId = Thread.CurrentThread.ManagedThreadId;
        Interlocked.Increment(ref count);
        received = data;
    }

    public static void Throws(byte[] data)
    {
        throw new InvalidOperationException("the receiver refused " + data.Length + " bytes");
    }
}
