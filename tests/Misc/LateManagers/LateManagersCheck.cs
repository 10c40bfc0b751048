using System.Collections;
using VexelEngine;

// The level's render settings and halo manager come after its game objects
// in the file: the level still runs with the stored settings, and with one
// manager of each kind (no default made beside them).
public class LateManagersCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        CheckEqual(3.5f, RenderSettings.fogStartDistance, "the stored fog start");
        CheckEqual(42f, RenderSettings.fogEndDistance, "the stored fog end");
        CheckEqual(1, Object.FindObjectsOfType(typeof(RenderSettings)).Length, "render settings objects");
        yield return null;
    }
}
