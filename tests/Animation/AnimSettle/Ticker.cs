using System.Collections;
using VexelEngine;

// Counts the frames its coroutine was resumed on, and its Update calls.
public class Ticker : MonoBehaviour
{
    public int born;
    public int resumed;
    public int updates;

    IEnumerator Start()
    {
        while (true)
        {
            yield return null;
            resumed++;
        }
    }

    void Update()
    {
        updates++;
    }
}
