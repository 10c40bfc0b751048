using System.Collections;
using VexelEngine;

// A pointer held on objects that have no control: the input manager says
// so once as the pointer comes onto each object, not every frame the
// pointer stays there.
public class NonUIHitsCheck : SceneCheck
{
    const string Left = "The pointer is over \"Left\"";
    const string Right = "The pointer is over \"Right\"";

    void Awake()
    {
        GameObject left = GameObject.CreatePrimitive(PrimitiveType.Cube);
        left.name = "Left";
        left.transform.position = new Vector3(-1f, 0f, 0f);
        GameObject right = GameObject.CreatePrimitive(PrimitiveType.Cube);
        right.name = "Right";
        right.transform.position = new Vector3(1f, 0f, 0f);
        ExpectLog(LogType.Warning, Left);
        ExpectLog(LogType.Warning, Right);
    }

    IEnumerator Until(int f)
    {
        while (frame < f)
            yield return null;
    }

    protected override IEnumerator Run()
    {
        // Set up: the manager takes the mouse and the rays reach both boxes.
        UIManager manager = (UIManager)FindObjectOfType(typeof(UIManager));
        Check(manager != null && manager.logNonUIHits, "the manager logs non-control hits by default");
        Check(Physics.Raycast(new Vector3(-1f, 0f, -10f), Vector3.forward, 100f, -1), "a ray reaches Left");
        // Held on Left from its press on: said once.
        yield return StartCoroutine(Until(25));
        RefuseLog(Left);
        // Dragged onto Right and held there: said once.
        yield return StartCoroutine(Until(55));
        RefuseLog(Right);
        yield return StartCoroutine(Until(75));
    }
}
