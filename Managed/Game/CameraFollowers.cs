using VexelEngine;

// Keeps its object at a scaled copy of the target's position plus an offset.
// The target is the main camera unless the scene sets another; a scale of 0
// on an axis pins the object there.
public class CameraFollower : MonoBehaviour
{
    public Transform target;
    public Vector3 positionScale = new Vector3(1, 1, 1);
    public Vector3 offset = new Vector3(0, 0, 0);

    // Runs after the camera rig has moved the camera in the same pass more
    // often than not; either way it is at most a frame behind.
    void LateUpdate()
    {
        if (target == null)
        {
            if (Camera.main != null)
                target = Camera.main.transform;
            return;
        }
        Vector3 p = target.position;
        transform.position = new Vector3(p.x * positionScale.x, p.y * positionScale.y, p.z * positionScale.z) + offset;
    }
}

// A camera follower that shakes: a random displacement, drawn again every
// time more than 0.2 s have passed, is added to the followed position.
public class JitterCameraFollower : MonoBehaviour
{
    public Transform target;
    public Vector3 positionScale = new Vector3(1, 1, 1);
    public Vector3 offset = new Vector3(0, 0, 0);
    public float jitterTimer;
    public Vector3 jitter = new Vector3(0, 0, 0);

    public const float JitterInterval = 0.2f;

    void LateUpdate()
    {
        if (target == null)
        {
            if (Camera.main != null)
                target = Camera.main.transform;
            return;
        }
        Vector3 p = target.position;
        transform.position = new Vector3(p.x * positionScale.x, p.y * positionScale.y, p.z * positionScale.z) + offset + jitter;
        Advance(Time.deltaTime);
    }

    // Runs the jitter clock; the new jitter shows from the next move on.
    // A draw is due every interval of game time, not every interval and
    // the rest of a frame: the game's random numbers, which also lay out
    // the track, are drawn as often however the frames fall.
    public void Advance(float dt)
    {
        jitterTimer += dt;
        while (jitterTimer > JitterInterval)
        {
            Vector3 q = target.position;
            float r1 = GameRandom.value;
            float r2 = GameRandom.value;
            jitter = new Vector3(q.x + (-30 + 60 * r1), -4 + 8 * r2, 0);
            jitterTimer -= JitterInterval;
        }
    }
}

// Turns its object to face the main camera.
public class CameraFacer : MonoBehaviour
{
    void LateUpdate()
    {
        transform.LookAt(Camera.main.transform);
    }
}
