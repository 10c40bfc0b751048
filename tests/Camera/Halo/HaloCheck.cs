using System.Collections;
using VexelEngine;

// A lamp with a halo in front of a lit cube: the halo adds its glow over the
// cube and the background (the golden picture of frame 10).
public class HaloCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
        cube.transform.position = new Vector3(1.6f, 0.4f, 7.5f);
        cube.transform.localScale = new Vector3(2f, 2f, 2f);
        cube.transform.rotation = Quaternion.Euler(20f, 35f, 0f);
        Light lamp = (Light)GameObject.Find("Lamp").GetComponent(typeof(Light));
        Check(lamp != null, "the lamp");
        yield return Frames(5);
        yield return null;
    }
}
