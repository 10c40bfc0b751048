// The kit animations' driver as the mesh text reaches it: whether one runs
// and stopping the animations of an object. The kit-animation code replaces
// this with the driver itself, keeping both.
public class AnimationDriver : VexelEngine.MonoBehaviour
{
    public static bool HasInstance()
    {
        return false;
    }

    public static void StopAnimationsOf(object target)
    {
    }
}
