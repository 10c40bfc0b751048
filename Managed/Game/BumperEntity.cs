using VexelEngine;

// A bumper's trigger: offers whatever enters a deflection angle by where it
// passes relative to its own heading, and announces the hit.
public class BumperEntity : MonoBehaviour
{
    void OnTriggerEnter(Collider other)
    {
        Transform t = other.transform;
        float angle = DeflectionAngle(t.forward, t.up, (t.position - transform.position).normalized);
        other.gameObject.SendMessage(GameConstants.DeflectMessage, angle, SendMessageOptions.DontRequireReceiver);
        GameEvents.RaiseBumperHit(this);
    }

    // 130 degrees when the intruder passes across its side axis, 0 along it;
    // the sign turns it away from the side it comes from.
    public static float DeflectionAngle(Vector3 forward, Vector3 up, Vector3 direction)
    {
        Vector3 side = Vector3.Cross(forward, up);
        float d = Vector3.Dot(side, direction);
        return d <= 0 ? 130 * (1 - Mathf.Abs(d)) : -130 * (1 - Mathf.Abs(d));
    }
}
