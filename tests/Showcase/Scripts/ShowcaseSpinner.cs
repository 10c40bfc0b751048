using VexelEngine;

// Turns its game object about an axis of its own at a steady rate.
public class ShowcaseSpinner : MonoBehaviour
{
    public Vector3 axis = new Vector3(0, 1, 0);
    public float degreesPerSecond = 90;

    void Update()
    {
        transform.Rotate(axis, degreesPerSecond * Time.deltaTime);
    }
}
