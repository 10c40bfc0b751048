using VexelEngine;

// The example content's script: it makes a cube in front of the camera and
// turns it at the speed the content gives its field.
public class Spinner : MonoBehaviour
{
    public float degreesPerSecond = 30f;
    GameObject cube;

    void Start()
    {
        cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
        cube.transform.position = new Vector3(0f, 0f, 4f);
        Debug.Log("Spinner: a cube turning at " + degreesPerSecond + " degrees a second");
    }

    void Update()
    {
        cube.transform.Rotate(0f, degreesPerSecond * Time.deltaTime, degreesPerSecond * 0.5f * Time.deltaTime);
    }
}
