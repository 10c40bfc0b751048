using System.Runtime.InteropServices;
using VexelEngine;

// The transitions' kinds and directions, passed to the native side by name
// (first letter in lower case: "moveIn", "fromLeft").
public enum ViewdeckAnimationType
{
    Fade,
    MoveIn,
    Push,
    Reveal
}

public enum ViewdeckAnimationSubtype
{
    FromRight,
    FromLeft,
    FromTop,
    FromBottom
}

// Native view controllers shown over the game. Unlike the other bindings it
// calls the native side on every platform but 0.
public class ViewdeckBinding
{
    [DllImport("__Internal")] static extern void _viewdeckInit();
    [DllImport("__Internal")] static extern void _viewdeckActivateUIWithController(string controllerName);
    [DllImport("__Internal")] static extern void _viewdeckDeactivateUI();
    [DllImport("__Internal")] static extern void _viewdeckSetAnimationTypeAndSubtype(string type, string subtype);
    [DllImport("__Internal")] static extern void _viewdeckSetAnimationDuration(float duration);

    static bool Active
    {
        get { return BindingPlatform.Current != 0; }
    }

    public static void Init()
    {
        if (Active)
            _viewdeckInit();
    }

    public static void ActivateUIWithController(string controllerName)
    {
        if (Active)
            _viewdeckActivateUIWithController(controllerName);
    }

    public static void DeactivateUI()
    {
        if (Active)
            _viewdeckDeactivateUI();
    }

    public static void SetAnimationTypeAndSubtype(ViewdeckAnimationType type, ViewdeckAnimationSubtype subtype)
    {
        if (Active)
            _viewdeckSetAnimationTypeAndSubtype(LowerFirst(type.ToString()), LowerFirst(subtype.ToString()));
    }

    public static void SetAnimationDuration(float duration)
    {
        if (Active)
            _viewdeckSetAnimationDuration(duration);
    }

    static string LowerFirst(string name)
    {
        return name.Substring(0, 1).ToLower() + name.Substring(1);
    }
}
