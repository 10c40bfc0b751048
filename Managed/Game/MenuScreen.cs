using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// A transform's local pose, kept so that a screen can put it back.
public class ChildPose
{
    public Transform transform;
    public Vector3 localPosition;
    public Vector3 localScale;
    public Vector3 localEuler;
}

// One screen of the 3D menu: a group of objects at its own place, built once
// at start, then shown at home or parked out of view, with input only while
// active. The navigator drives it through the virtual steps below.
public class MenuScreen : MonoBehaviour
{
    public GameObject fadeOverlay;
    public List<ChildPose> poses;
    public MenuNavigator navigator;
    public bool hidden;
    public Vector3 homePosition;

    // Kit layouts are made for this screen size.
    const float LayoutWidth = 640f;
    const float LayoutHeight = 960f;
    // The overlay's texture scrolls this far over a whole transition.
    const float FadeScroll = 63.5f;
    static readonly Vector3 ParkedPosition = new Vector3(0f, 0f, -100f);

    void Start()
    {
        homePosition = transform.position;
        if (PartsPresent())
            Build();
    }

    // Whether what Build copies is there (a damaged level may have lost it):
    // a screen without it stays empty, said once.
    protected virtual bool PartsPresent()
    {
        return true;
    }

    public virtual void SetTransition(float progress, bool reverse)
    {
        if (fadeOverlay == null)
            return;
        fadeOverlay.renderer.material.SetTextureOffset(GameConstants.FadeTextureProperty, FadeOffset(progress, reverse, hidden));
    }

    // Where the overlay's texture stands at this point of a transition:
    // clamped first, then turned round, and still for a hidden screen.
    public static Vector2 FadeOffset(float progress, bool reverse, bool hidden)
    {
        float p = Mathf.Clamp(progress, 0f, 1f);
        if (reverse)
            p = 1f - p;
        if (hidden)
            p = 0f;
        return new Vector2(0f, FadeScroll * p);
    }

    public virtual void Hide()
    {
        transform.position = ParkedPosition;
        hidden = true;
    }

    public virtual void Show()
    {
        transform.position = homePosition;
        hidden = false;
    }

    public virtual void Activate()
    {
    }

    public virtual void Deactivate()
    {
    }

    public virtual void Build()
    {
    }

    public IEnumerator HideAfter(float seconds)
    {
        yield return new WaitForSeconds(seconds);
        // A press as soon as the menu opens can make this screen the one the
        // menu shows before the wait is over: parked, it would leave the
        // player in front of nothing, with no button to leave.
        if (navigator != null && navigator.currentStop != null && navigator.currentStop.screen == this)
            yield break;
        Hide();
    }

    public void SetNavigator(MenuNavigator owner)
    {
        navigator = owner;
    }

    public void RememberPose(Transform t)
    {
        if (poses == null)
            poses = new List<ChildPose>();
        foreach (ChildPose pose in poses)
            if (pose.transform == t)
                return;
        ChildPose added = new ChildPose();
        added.transform = t;
        added.localPosition = t.localPosition;
        added.localScale = t.localScale;
        added.localEuler = t.localRotation.eulerAngles;
        poses.Add(added);
    }

    public void WireButton(StateButton button, string method)
    {
        SetButtonCallback(button, this, method);
    }

    public void WireButtonOf(Component holder, string method)
    {
        WireButtonTo(holder, this, method);
    }

    public void WireButtonTo(Component holder, MonoBehaviour target, string method)
    {
        StateButton button = (StateButton)holder.GetComponent(GameConstants.KitButtonClass);
        SetButtonCallback(button, target, method);
    }

    public void SetButtonCallback(StateButton button, MonoBehaviour target, string method)
    {
        button.invokeTarget = target;
        button.invokeMethod = method;
        AdaptButtonPosition(button);
    }

    // The layout scale of this screen size: the whole 640 x 960 layout fits.
    public static float LayoutScale(float width, float height)
    {
        return Mathf.Min(width / LayoutWidth, height / LayoutHeight);
    }

    static float ScreenScale()
    {
        return LayoutScale((float)Screen.width, (float)Screen.height);
    }

    public void AdaptControl(Component holder)
    {
        StateButton button = holder.GetComponent(GameConstants.KitButtonClass) as StateButton;
        if (button != null)
            AdaptButtonPosition(button);
        SpriteText text = holder.GetComponent(GameConstants.SpriteTextClass) as SpriteText;
        if (text != null)
            AdaptTextPosition(text);
    }

    public void AdaptButtonPosition(StateButton button)
    {
        float s = ScreenScale();
        Vector3 p = button.screenPosition;
        button.screenPosition = new Vector3(p.x * s, p.y * s, p.z);
    }

    public void AdaptTextPosition(SpriteText text)
    {
        float s = ScreenScale();
        Vector3 p = text.screenPos;
        text.screenPos = new Vector3(p.x * s, p.y * s, p.z);
    }

    public void RestartAnimation(FrameAnimatedSprite sprite)
    {
        sprite.PlayAnim(0, 0);
    }
}
