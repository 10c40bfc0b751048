using VexelEngine;

namespace NetTests
{
    // Runs on both players. On the client it checks what the server sent: the
    // connection, the buffered greeting, and the last positions of the two
    // synchronised objects; it reports when the player quits.
    public class NetCheck : MonoBehaviour
    {
        bool connected;
        int greeting;
        int passed;
        int failed;

        void OnConnectedToServer()
        {
            connected = true;
            Debug.Log("net: OnConnectedToServer");
        }

        [RPC]
        void Greet(int value, NetworkMessageInfo info)
        {
            greeting = value;
            Debug.Log("net: Greet " + value + " from " + info.sender);
        }

        void Check(bool ok, string what)
        {
            if (ok)
                passed++;
            else
            {
                failed++;
                Debug.Log("net: FAILED " + what);
            }
        }

        void OnApplicationQuit()
        {
            if (!connected)
                return;
            Check(greeting == 7, "the buffered greeting arrived");
            Vector3 mover = transform.position;
            Check(mover.x == 5 && mover.y == 1 && mover.z == 2, "the mover ended where the server left it: " + mover.x + " " + mover.y + " " + mover.z);
            Vector3 spinner = GameObject.Find("Spinner").transform.position;
            Check(spinner.x == -3 && spinner.y == 4, "the spinner ended where the server left it: " + spinner.x + " " + spinner.y);
            // The server's network instantiate, buffered before this player joined.
            Check(NetRocket.instantiated == 1, "OnNetworkInstantiate ran once: " + NetRocket.instantiated);
            GameObject rocket = GameObject.Find("Rocket(Clone)");
            Check(rocket != null, "the instantiated rocket exists");
            if (rocket != null)
            {
                Vector3 at = rocket.transform.position;
                Check(at.x == 4 && at.y == 3 && at.z == 0, "the rocket ended where the server left it: " + at.x + " " + at.y + " " + at.z);
                NetCounter counter = (NetCounter)rocket.GetComponentInChildren(typeof(NetCounter));
                Check(counter != null && counter.count == 10 && counter.received > 0,
                      "the rocket's second view brought the server's count");
            }
            Debug.Log("net: " + passed + " passed, " + failed + " failed");
        }
    }
}
