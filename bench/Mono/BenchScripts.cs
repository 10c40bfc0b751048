using VexelEngine;

namespace VexelBench
{
    public class EmptyUpdate : MonoBehaviour
    {
        void Update()
        {
        }
    }
}
