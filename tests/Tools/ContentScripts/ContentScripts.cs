using VexelEngine;

namespace ContentTests
{
    public class FourFields : MonoBehaviour
    {
        public int count = 1;
        public bool flag;
        public string label = "ab";
        public Vector3 offset = new Vector3(1, 2, 3);
    }

    public abstract class AbstractScript : MonoBehaviour
    {
        public int count;
    }

    public class NotABehaviour
    {
        public int count;
    }
}
