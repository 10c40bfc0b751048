using System.Collections;
using VexelEngine;

public class FalseCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        Check(true, "a true check");
        yield return Frames(2);
        Check(1 + 1 == 3, "one and one make three");
    }
}
