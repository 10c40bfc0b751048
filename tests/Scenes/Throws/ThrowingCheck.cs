using System;
using System.Collections;
using VexelEngine;

public class ThrowingCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        Check(true, "a true check");
        yield return Frames(2);
        throw new InvalidOperationException("thrown on purpose");
    }
}
