using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// A transform's remembered rest pose.
public class GameScreenPose
{
    public Transform transform;
    public Vector3 localPosition;
    public Vector3 localScale;
    public Vector3 localEulerAngles;
}

// A screen shown one at a time by its level's screen manager: it enters and
// exits through coroutines, tells the manager when it has left, remembers
// rest poses for its animations, and wires the kit's buttons to its methods
// with their positions scaled from the 640 x 960 layout to the screen.
public class GameScreen : MonoBehaviour
{
    public string screenName;
    public GameScreenManager manager;
    public List<GameScreenPose> poses;

    public virtual void SetManager(GameScreenManager manager)
    {
        this.manager = manager;
    }

    public virtual void AfterExit()
    {
    }

    public virtual void ExitDone()
    {
        AfterExit();
        manager.OnScreenExited(this);
    }

    public virtual IEnumerator ExitRoutine()
    {
        yield return null;
    }

    public virtual void AfterEnter()
    {
    }

    public virtual void EnterDone()
    {
        LevelLoadRunner.Instance.FinishLoading();
        AfterEnter();
        manager.ClearEntering();
    }

    public virtual IEnumerator EnterRoutine()
    {
        yield return null;
    }

    public virtual void OnScreenStart()
    {
    }

    void Start()
    {
        OnScreenStart();
    }

    public GameScreenPose GetPose(Transform t)
    {
        if (poses == null)
            poses = new List<GameScreenPose>();
        foreach (GameScreenPose pose in poses)
            if (pose.transform == t)
                return pose;
        GameScreenPose made = new GameScreenPose();
        made.transform = t;
        made.localPosition = t.localPosition;
        made.localScale = t.localScale;
        made.localEulerAngles = t.localEulerAngles;
        poses.Add(made);
        return made;
    }

    public void WireButton(Component c, string method)
    {
        SetButtonCallback((StateButton)c.GetComponent(typeof(StateButton)), this, method);
    }

    public void WireButtonTo(Component c, MonoBehaviour target, string method)
    {
        SetButtonCallback((StateButton)c.GetComponent(typeof(StateButton)), target, method);
    }

    public void WireControl(StateButton control, string method)
    {
        SetButtonCallback(control, this, method);
    }

    public void SetButtonCallback(StateButton control, MonoBehaviour target, string method)
    {
        control.invokeTarget = target;
        control.invokeMethod = method;
        AdaptButtonPosition(control);
    }

    public void AdaptControl(Component c)
    {
        StateButton button = (StateButton)c.GetComponent(typeof(StateButton));
        if (button != null)
            AdaptButtonPosition(button);
        SpriteText text = (SpriteText)c.GetComponent(typeof(SpriteText));
        if (text != null)
            AdaptTextPosition(text);
    }

    // Positions are laid out for a 640 x 960 screen.
    public static float LayoutScale(float width, float height)
    {
        return Mathf.Min(width / 640, height / 960);
    }

    public void AdaptButtonPosition(StateButton control)
    {
        float f = LayoutScale(Screen.width, Screen.height);
        Vector3 p = control.screenPosition;
        control.SetScreenPosition(new Vector3(p.x * f, p.y * f, p.z));
    }

    public void AdaptTextPosition(SpriteText text)
    {
        float f = LayoutScale(Screen.width, Screen.height);
        Vector3 p = text.screenPos;
        text.SetScreenPosition(new Vector3(p.x * f, p.y * f, p.z));
    }

    public void RestartAnimation(StateButton control)
    {
        control.PlayAnim(0);
    }
}
