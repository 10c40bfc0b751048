using VexelEngine;

// What a tween's wake-up falls back on for a missing argument (loop kind,
// ease type and space also when a given name does not parse), and the
// defaults of the paths, follow steps and camera fade. Set once.
public static class TweenDefaults
{
    public static readonly float duration = 1.0f;
    public static readonly float delay = 0.0f;
    public static readonly TweenLoopKind loopKind = TweenLoopKind.None;
    public static readonly EaseCurve easeType = EaseCurve.ExpoOut;
    public static readonly bool isLocal = false;
    public static readonly Space space = Space.Self;
    public static readonly Color gizmoColor = new Color(1f, 1f, 1f, 1f);
    public static readonly float followTime = 0.05f;
    public static readonly float followLookTime = 1.0f * followTime;
    public static readonly int cameraFadeDepth = 999999;
    public static readonly float pathLookAhead = 0.05f;
    public static readonly bool useRealTime = false;
    public static readonly Vector3 up = new Vector3(0f, 1f, 0f);
}

public enum TweenLoopKind
{
    None = 0,
    Loop = 1,
    PingPong = 2,
}

// The material colour property a colour tween drives: the member's name is
// the property's name in our shaders.
public enum TweenColorProperty
{
    _Color = 0,
    _TintColor = 1,
}

public enum EaseCurve
{
    QuadIn = 0,
    QuadOut = 1,
    QuadInOut = 2,
    CubicIn = 3,
    CubicOut = 4,
    CubicInOut = 5,
    QuartIn = 6,
    QuartOut = 7,
    QuartInOut = 8,
    QuintIn = 9,
    QuintOut = 10,
    QuintInOut = 11,
    SineIn = 12,
    SineOut = 13,
    SineInOut = 14,
    ExpoIn = 15,
    ExpoOut = 16,
    ExpoInOut = 17,
    CircIn = 18,
    CircOut = 19,
    CircInOut = 20,
    Linear = 21,
    Spring = 22,
    BounceOut = 23,
    BackIn = 24,
    BackOut = 25,
    BackInOut = 26,
    ElasticOut = 27,
    // Selects no curve: punch tweens shape themselves.
    Punch = 28,
}
