using System.Collections;
using VexelEngine;

public class MissedLogCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        Check(true, "a true check");
        ExpectLog(LogType.Error, "an error that never comes");
        yield return Frames(3);
    }
}
