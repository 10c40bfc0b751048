using System.Collections;
using VexelEngine;

// The game's tweens on the plug-in layer's tween engine.
public class EngineTweens : IGameTweens
{
    public void Value(GameObject target, float from, float to, string receiver, float duration, float delay, string ease)
    {
        Hashtable args = TweenEngine.MakeArgumentTable(TweenKeys.From, from, TweenKeys.To, to, TweenKeys.OnUpdate, receiver,
                                                       TweenKeys.Duration, duration, TweenKeys.Delay, delay);
        if (ease != null)
            args[TweenKeys.EaseType] = ease;
        TweenEngine.StartValueTween(target, args);
    }

    public void ScaleTo(GameObject target, Vector3 scale, float duration, string ease)
    {
        Hashtable args = TweenEngine.MakeArgumentTable(TweenKeys.Scale, scale, TweenKeys.Duration, duration);
        if (ease != null)
            args[TweenKeys.EaseType] = ease;
        TweenEngine.StartScaleTween(target, args);
    }

    public void MoveTo(GameObject target, Vector3 position, float duration, Vector3 lookTarget, float lookTime)
    {
        TweenEngine.StartMoveTween(target, TweenEngine.MakeArgumentTable(TweenKeys.Position, position, TweenKeys.Duration, duration,
                                                                         TweenKeys.LookTarget, lookTarget, TweenKeys.LookTime, lookTime));
    }

    public void ShakeRotation(GameObject target, Vector3 amount, float duration, float delay, bool local)
    {
        TweenEngine.StartRotationShake(target, TweenEngine.MakeArgumentTable(TweenKeys.Amount, amount, TweenKeys.Duration, duration,
                                                                             TweenKeys.Delay, delay, TweenKeys.Space, local ? Space.Self : Space.World));
    }

    public void Stop(GameObject target)
    {
        TweenEngine.Stop(target);
    }

    public void ColorTo(GameObject target, Color color, float duration, float delay, string onComplete, GameObject onCompleteTarget)
    {
        Hashtable args = TweenEngine.MakeArgumentTable(TweenKeys.Color, color, TweenKeys.Duration, duration, TweenKeys.Delay, delay);
        if (onComplete != null)
        {
            args[TweenKeys.OnComplete] = onComplete;
            if (onCompleteTarget != null)
                args[TweenKeys.OnComplete + TweenKeys.TargetSuffix] = onCompleteTarget;
        }
        TweenEngine.StartColorTween(target, args);
    }

    public void MoveLocalTo(GameObject target, Vector3 position, float duration, float delay, string ease)
    {
        Hashtable args = TweenEngine.MakeArgumentTable(TweenKeys.Position, position, TweenKeys.Duration, duration, TweenKeys.Delay, delay,
                                                       TweenKeys.IsLocal, true);
        if (ease != null)
            args[TweenKeys.EaseType] = ease;
        TweenEngine.StartMoveTween(target, args);
    }

    public void PunchScale(GameObject target, Vector3 amount, float duration)
    {
        TweenEngine.StartScalePunch(target, amount, duration);
    }
}
