using VexelEngine;

// Receives the walk clip's events.
public class HeroEvents : MonoBehaviour
{
    public static int touches;
    public static bool touchSawState;
    public static int steps;
    public static float lastStep;
    public static HeroEvents instance;

    // Animated by the walk clip.
    public float speed;

    void Awake()
    {
        instance = this;
    }

    void Touch(AnimationEvent e)
    {
        touches++;
        touchSawState = e != null;
    }

    void Step(float value)
    {
        steps++;
        lastStep = value;
    }

    void Bad(int a, int b)
    {
    }
}
