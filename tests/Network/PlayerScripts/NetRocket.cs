using VexelEngine;

namespace NetTests
{
    // The root of the network prefab: says when a network instantiate made it.
    public class NetRocket : MonoBehaviour
    {
        public static int instantiated;

        void OnNetworkInstantiate(NetworkMessageInfo info)
        {
            instantiated++;
            Debug.Log("net: OnNetworkInstantiate " + name + " from " + info.sender);
        }
    }

    // The prefab's second view observes this script: the owner counts up to
    // ten, one step for each state it sends; the others take its count.
    public class NetCounter : MonoBehaviour
    {
        public int count;
        public int received;

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            if (stream.isWriting && count < 10)
                count++;
            stream.Serialize(ref count);
            if (stream.isReading)
                received++;
        }
    }
}
