using VexelEngine;

// Animated by the slow and fast clips; receives the swing clip's events.
public class Mover : MonoBehaviour
{
    public float speed;

    public static int halves;
    public static int lates;
    public static float halfTime = -1f;
    public static float lateTime = -1f;

    void Ping(string what)
    {
        Debug.Log("event " + what + " at " + Time.time);
        if (what == "half")
        {
            halves++;
            halfTime = Time.time;
        }
        else if (what == "late")
        {
            lates++;
            lateTime = Time.time;
        }
    }
}
