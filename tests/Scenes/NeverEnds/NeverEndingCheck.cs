using System.Collections;
using VexelEngine;

public class NeverEndingCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        Check(true, "a true check");
        while (true)
            yield return null;
    }
}
