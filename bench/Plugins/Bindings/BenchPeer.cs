// The receiver of byte peer messages in the bench's stand-in for the game's
// assembly.
public static class BenchPeer
{
    public static int total;

    public static void OnBytes(byte[] data)
    {
        total += data.Length;
    }
}
