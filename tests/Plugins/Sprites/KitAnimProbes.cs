using System;
using System.Collections.Generic;
using VexelEngine;

// A sprite with no frames of its own: enough for colour animations.
public class ProbeSprite : SpriteRoot
{
    public override void SetState(int index)
    {
    }

    public override int GetStateIndex(string stateName)
    {
        return -1;
    }

    public override Vector2 GetDefaultPixelSize(Func<string, string> idToPath, Func<string, Type, object> loadAsset)
    {
        return Vector2.zero;
    }
}

// A kit animation stepped by hand: it records the times it was applied at,
// the start values it captured and its finish.
public class ProbeAnim : LumoAnimation
{
    public List<float> applied = new List<float>();
    public int captures;
    public int finishes;
    public bool gone;

    public ProbeAnim(float duration, float delay, AnimCallback onStart, AnimCallback onDone)
    {
        type = ANIM_TYPE.Position;
        Configure(VALUE_MODE.By, EaseCurves.Linear, duration, delay, onStart, onDone);
        Begin();
    }

    public float Direction { get { return direction; } }

    public override object GetSubject()
    {
        return this;
    }

    protected override void CaptureStartValue()
    {
        ++captures;
    }

    protected override void Finish()
    {
        ++finishes;
        base.Finish();
    }

    protected override bool DoAnim()
    {
        if (gone)
        {
            OnCompleted();
            return false;
        }
        applied.Add(timeElapsed);
        return true;
    }

    public override bool Start(GameObject target, TransitionElementSettings settings)
    {
        return false;
    }
}
