using System.Collections.Generic;
using VexelEngine;

// A menu screen that notes what the navigator asks of it.
public class TestScreen : MenuScreen
{
    public int builds, activations, deactivations, shows, hides, transitions, leaves;
    public float lastProgress = -1f;
    public bool lastReverse;

    public override void Build() { builds++; }
    public override void Activate() { activations++; }
    public override void Deactivate() { deactivations++; }
    public override void Show() { shows++; base.Show(); }
    public override void Hide() { hides++; base.Hide(); }

    public override void SetTransition(float progress, bool reverse)
    {
        transitions++;
        lastProgress = progress;
        lastReverse = reverse;
        base.SetTransition(progress, reverse);
    }

    void OnLevelLeave() { leaves++; }
}
