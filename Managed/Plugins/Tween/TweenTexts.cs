// The tween engine's fixed texts: the argument keys in their stored
// (lower-case) form, the kind and method names, and the texts of its logs.
// Callers may write keys in any case; the engine lower-cases them once when a
// table is launched and from then on reads and writes only these.
public static class TweenKeys
{
    public const string Target = "target";
    public const string Id = "id";
    public const string Kind = "kind";
    public const string Method = "method";
    public const string Duration = "duration";
    public const string Delay = "delay";
    public const string ColorProperty = "colorproperty";
    public const string LoopKind = "loopkind";
    public const string EaseType = "easetype";
    public const string Space = "space";
    public const string IsLocal = "islocal";
    public const string UseRealTime = "userealtime";
    public const string OnStart = "onstart";
    public const string OnUpdate = "onupdate";
    public const string OnComplete = "oncomplete";
    public const string OnUpdateParams = "onupdateparams";
    // A callback key followed by these names its receiver and its argument.
    public const string TargetSuffix = "target";
    public const string ParamsSuffix = "params";
    public const string LookTarget = "looktarget";
    public const string LookTime = "looktime";
    public const string LookUp = "lookup";
    public const string Axis = "axis";
    public const string ChildCopy = "childcopy";
    public const string IncludeChildren = "includechildren";
    public const string From = "from";
    public const string To = "to";
    public const string Speed = "speed";
    public const string Color = "color";
    public const string Amount = "amount";
    public const string Alpha = "alpha";
    public const string R = "r";
    public const string G = "g";
    public const string B = "b";
    public const string A = "a";
    public const string AudioSource = "audiosource";
    public const string AudioClip = "audioclip";
    public const string Volume = "volume";
    public const string Pitch = "pitch";
    public const string Position = "position";
    public const string Rotation = "rotation";
    public const string Scale = "scale";
    public const string X = "x";
    public const string Y = "y";
    public const string Z = "z";
    public const string Path = "path";
    public const string MoveToPathStart = "movetopathstart";
    public const string LookAhead = "lookahead";
    public const string FaceTravelDirection = "facetraveldirection";
}

public static class TweenKinds
{
    public const string Value = "value";
    public const string Color = "color";
    public const string Audio = "audio";
    public const string ClipShot = "clipShot";
    public const string Look = "look";
    public const string Move = "move";
    public const string Scale = "scale";
    public const string Rotate = "rotate";
    public const string Shake = "shake";
    public const string Punch = "punch";
}

public static class TweenMethods
{
    public const string To = "to";
    public const string Add = "add";
    public const string By = "by";
    public const string Position = "position";
    public const string Rotation = "rotation";
    public const string Scale = "scale";
    public const string Float = "float";
    public const string Vector2 = "vector2";
    public const string Vector3 = "vector3";
    public const string Color = "color";
    public const string Rect = "rect";
}

public static class TweenTexts
{
    // The class name the entry points add components by.
    public const string ComponentClass = "TweenEngine";
    // The 61 characters tween identifiers are drawn from.
    public const string IdAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";
    public const int IdLength = 15;
    // The camera fade's game object, and the engine component it carries.
    public const string FadeObjectName = "Tween Camera Fade";
    public const string GuiTextureClass = "GUITexture";

    public const string ErrorOddArgumentCount = "Tween argument tables take keys and values in pairs: an odd number of arguments was given.";
    public const string ErrorValueTweenArgumentsMissing = "A value tween needs \"from\", \"to\" and \"onupdate\" arguments.";
    public const string ErrorValueTweenTypeUnsupported = "A value tween runs only from a float, Vector2, Vector3, Color or Rect.";
    public const string ErrorNoAudioSource = "An audio tween needs an AudioSource: none was given and the object has none.";
    public const string ErrorNoCameraFade = "No camera fade exists: add one with AddCameraFade before fading.";
    public const string ErrorCallbackNotString = "A tween callback must name a method as a string; the tween is ended. Key: ";
    public const string ErrorNoApplyStep = "The tween's kind and method name nothing it can run; the tween is ended. Kind and method: ";
    public const string ErrorNoTable = "A TweenEngine was added without being launched through the tween entry points; it is removed.";
    public const string ErrorNoLookTarget = "A look step needs a \"looktarget\" argument.";
    public const string ErrorNoHandles = "Handle drawing is not available in the player; nothing is drawn.";
    public const string ErrorPathOfOnePoint = "A path needs two points at least; the move is ended.";
    public const string MissingPathBefore = "No tween path is registered under the name \"";
    public const string MissingPathAfter = "\".";
    public const string ErrorNegativeDuration = "The tween's speed or duration is negative; it ends at once at its end value. Duration: ";
    public const string ErrorUnsoundValue = "The tween's values are not all finite numbers within the largest pose; it is refused and nothing moves. Value: ";
    public const string ErrorDestroyedTarget = "A tween cannot start on an object that was destroyed, or on no object; nothing runs.";
    public const string ErrorNoArgumentTable = "A tween was started without an argument table; nothing runs. Object: ";
    public const string ErrorBadOption = "A tween option does not fit its type, so nothing runs: ";
    public const string ErrorUnsoundFollow = "A follow step would leave the object's values not finite; the step is not taken: ";
    public const string ErrorUnsoundEndLook = "A tween's end would turn the object to angles that are not finite; it keeps the turn it had. Looking at ";
    public const string ErrorBadFraction = "A point on a path needs a finite fraction and two points at least; the object stays where it is. Fraction: ";
    public const string ErrorOptionNotNumber = "A tween option that must be a number is not one: ";
    public const string ErrorOptionNotFlag = "A tween option that must be true or false is not: ";
    public const string WarningLongDuration = "The tween's duration (its own or from its speed) is NaN or longer than a day, so it would never end; it is bounded ";
    public const string WarningLongDelay = "The tween's delay is NaN or longer than a day, so it would never begin; it is bounded: ";
    public const string WarningDeadReceiver = "The tween's callback receiver was destroyed; the callback is dropped and the tween runs on: ";
    public const string WarningNoCurve = "The tween's ease type selects no curve; ExpoOut is used instead.";
    // Warnings for enumeration names that do not parse, one per key.
    public const string WarningBadColorProperty = "The tween's colour property is not a known name; the main colour is used.";
    public const string WarningBadLoopKind = "The tween's loop kind is not a known name; the tween does not loop.";
    public const string WarningBadEaseType = "The tween's ease type is not a known name; the default curve is used.";
    public const string WarningBadSpace = "The tween's space is not a known name; the object's own space is used.";
}
