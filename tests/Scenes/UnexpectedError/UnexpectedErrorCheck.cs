using System.Collections;
using VexelEngine;

public class UnexpectedErrorCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        Check(true, "a true check");
        Debug.LogError("an error nobody expected");
        yield return null;
    }
}
