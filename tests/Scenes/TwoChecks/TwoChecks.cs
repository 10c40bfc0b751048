using System.Collections;
using VexelEngine;

public class FinishingCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        Check(true, "a true check");
        yield return Frames(2);
    }
}

// Destroys its own object mid-run: no summary comes from it.
public class VanishingCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        Check(true, "a true check");
        yield return Frames(2);
        Destroy(gameObject);
        yield return Frames(2);
    }
}
