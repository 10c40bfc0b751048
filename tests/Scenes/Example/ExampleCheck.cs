using System.Collections;
using VexelEngine;

// The example of the how-to (README, "Scene checks"), kept passing.
public class ExampleCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
        yield return Frames(10);
        Check(cube.active, "the cube is active");
        CheckEqual(1f, cube.transform.localScale.x, "scale");
        CheckEqual(0.5f, cube.transform.position.x + 0.5f, 1e-6f, "x");
        ExpectLog(LogType.Error, "part of the message");
        Debug.LogError("... part of the message ...");
        yield return null;
    }
}
