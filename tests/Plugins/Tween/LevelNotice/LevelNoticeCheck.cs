using System.Collections;
using VexelEngine;

// The level loader's notice on a narrow screen (320 x 480): its longest
// text wraps into three lines, every one of which shows whole. The picture
// of the last frame is the check.
public class LevelNoticeCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        yield return null;
        LevelLoadRunner.Instance.ShowNotice(string.Format(LevelLoadTexts.LevelFailedEndFormat, LevelLoadTexts.LoadingLevel));
        yield return Frames(8);
        Check(LevelLoadRunner.Instance.IsNoticeShown(), "the notice is shown");
    }
}
