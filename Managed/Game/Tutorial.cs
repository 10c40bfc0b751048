using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// The tutorial's tweens, each started on the tween engine. A listener (a
// test's log) hears of every tween with its kind, target and end value.
public static class TutorialTweens
{
    public delegate void StartedHandler(string kind, GameObject target, Vector3 value, float duration, string ease);
    public static StartedHandler started;

    static void Tell(string kind, GameObject target, Vector3 value, float duration, string ease)
    {
        if (started != null)
            started(kind, target, value, duration, ease);
    }

    public static void RotateY(Transform e, int angle, string ease)
    {
        Tell("rotY", e.gameObject, new Vector3(0, angle, 0), 0.3f, ease);
        TweenEngine.StartRotateTween(e.gameObject, TweenEngine.MakeArgumentTable(TweenKeys.Y, angle, TweenKeys.Duration, 0.3f,
                                                                                  TweenKeys.EaseType, ease, TweenKeys.IsLocal, true));
    }

    public static void RotateZ(Transform e, int angle, string ease)
    {
        Tell("rotZ", e.gameObject, new Vector3(0, 0, angle), 0.3f, ease);
        TweenEngine.StartRotateTween(e.gameObject, TweenEngine.MakeArgumentTable(TweenKeys.Z, angle, TweenKeys.Duration, 0.3f,
                                                                                  TweenKeys.EaseType, ease, TweenKeys.IsLocal, true));
    }

    public static void Scale(Transform e, Vector3 v, float t, string ease)
    {
        Tell("scale", e.gameObject, v, t, ease);
        TweenEngine.StartScaleTween(e.gameObject, TweenEngine.MakeArgumentTable(TweenKeys.Scale, v, TweenKeys.Duration, t,
                                                                                 TweenKeys.EaseType, ease, TweenKeys.IsLocal, true));
    }

    public static void Move(Transform e, Vector3 p, string ease)
    {
        Tell("move", e.gameObject, p, 0.3f, ease);
        TweenEngine.StartMoveTween(e.gameObject, TweenEngine.MakeArgumentTable(TweenKeys.Position, p, TweenKeys.Duration, 0.3f,
                                                                                TweenKeys.EaseType, ease, TweenKeys.IsLocal, true));
    }

    // The hint box pops without the flag.
    public static void Pop(GameObject target, Vector3 v, float t, string ease)
    {
        Tell("pop", target, v, t, ease);
        TweenEngine.StartScaleTween(target, TweenEngine.MakeArgumentTable(TweenKeys.Scale, v, TweenKeys.Duration, t, TweenKeys.EaseType, ease));
    }
}

// The hub of the tutorial level: every entry moves on to the next page, and
// after the last one the level loads the menu left in the play set-up.
public class TutorialDriverScreen : GameScreen
{
    public string[] pages = new string[0];
    public int pageIndex = -1;

    public override IEnumerator ExitRoutine()
    {
        yield return new WaitForSeconds(0.1f);
        ExitDone();
    }

    public override IEnumerator EnterRoutine()
    {
        EnterDone();
        yield return new WaitForSeconds(0.1f);
        pageIndex += 1;
        if (pageIndex == 0)
            PlaySetup.Instance.TutorialShown();
        if (pageIndex < pages.Length)
        {
            manager.GoTo(pages[pageIndex]);
            yield break;
        }
        PlaySetup r = PlaySetup.Instance;
        LevelLoadManager.Instance.PassThrough();
        if (r.levelsToLoad != null)
        {
            if (r.returnScreen != "")
            {
                manager.LoadLevelsWithStartScreen(r.levelsToLoad, r.returnScreen);
                r.returnScreen = "";
            }
            else
            {
                manager.LoadLevels(r.levelsToLoad);
            }
        }
        else
        {
            manager.LoadLevel(GameConstants.TutorialDefaultLevel);
        }
    }

    public override void OnScreenStart()
    {
    }
}

// Leads on to the driver half a second after it is entered.
public class TutorialPassScreenA : GameScreen
{
    public override IEnumerator ExitRoutine()
    {
        yield return new WaitForSeconds(0.5f);
        ExitDone();
    }

    public override IEnumerator EnterRoutine()
    {
        yield return new WaitForSeconds(0.5f);
        EnterDone();
        manager.GoTo(GameConstants.TutorialDriverScreen);
    }

    public override void OnScreenStart()
    {
    }
}

public class TutorialPassScreenB : TutorialPassScreenA
{
}

// The tutorial's message box: pops in with a hint, out again, and sends the
// tutorial on to its driver when the player taps.
public class TutorialHint : MonoBehaviour
{
    public SpriteText text;
    public GameScreenManager screens;
    public AudioClip tapSound;

    public const int TabletWidth = 768;

    void Start()
    {
        screens = (GameScreenManager)GameObject.Find(GameConstants.ScreenManagerName).GetComponent(GameConstants.ScreenManagerName);
        text.Text = "";
        text.transform.localScale = new Vector3(0, 0, 0);
    }

    void Update()
    {
        if (!Input.GetMouseButtonDown(0))
            return;
        if (screens.IsBusy() || screens.levelLoadPending || screens.GetCurrent().screenName == GameConstants.TutorialDriverScreen)
            return;
        screens.GoTo(GameConstants.TutorialDriverScreen);
        GameServices.Sounds.PlayOnce(GameConstants.TutorialTapSound, tapSound);
    }

    public static string DeviceWord(int screenWidth)
    {
        return TextTable.Instance.Get(screenWidth >= TabletWidth ? GameConstants.TutorialTabletKey : GameConstants.TutorialPhoneKey);
    }

    // The steering hint: tilting where there is a tilt, the keys where the
    // tilt is exactly zero (no accelerometer, as the vehicle's steering
    // takes it).
    public static string SteerHintKey(Vector3 acceleration)
    {
        return acceleration == Vector3.zero ? GameConstants.TutorialHintKeys : GameConstants.TutorialHintA;
    }

    public void ShowHint(string hint)
    {
        string shown = hint.Replace(GameConstants.TutorialDevicePlaceholder, DeviceWord(Screen.width));
        TutorialTweens.Pop(text.gameObject, new Vector3(1, 1, 1), 0.3f, GameConstants.TutorialEaseIn);
        text.Text = shown;
        text.SetCharacterSize(0.85f);
    }

    public void HideHint()
    {
        TutorialTweens.Pop(text.gameObject, new Vector3(0, 0, 0), 0.2f, GameConstants.TutorialEaseOut);
    }

    public void LeaveTutorial()
    {
        PlaySetup r = PlaySetup.Instance;
        LevelLoadManager.Instance.PassThrough();
        if (r.levelsToLoad != null)
            screens.LoadLevels(r.levelsToLoad);
        else
            screens.LoadLevel(GameConstants.TutorialExitLevel);
    }
}

// What the three pages share: the hint box, the way back to the driver and
// the five-second clock.
public class TutorialPage : GameScreen
{
    public TutorialHint hint;

    public const string A = GameConstants.TutorialEaseIn;
    public const string B = GameConstants.TutorialEaseOut;

    protected static void Show(Transform e, bool on)
    {
        e.gameObject.SetActiveRecursively(on);
    }

    protected static WaitForSeconds Wait(float seconds)
    {
        return new WaitForSeconds(seconds);
    }

    protected void StartClock()
    {
        StartCoroutine(GameConstants.AutoAdvanceRoutine);
    }

    // A page left by a tap stops its clock: a late switch would otherwise
    // leave whichever screen was asked for after it.
    protected void StopClock()
    {
        StopCoroutine(GameConstants.AutoAdvanceRoutine);
    }

    public IEnumerator AutoAdvance()
    {
        yield return new WaitForSeconds(5);
        AdvanceToDriver();
    }

    // Only a page still showing and a manager not switching go on.
    public void AdvanceToDriver()
    {
        if (manager.IsBusy() || manager.levelLoadPending || manager.GetCurrent() != this)
            return;
        manager.GoTo(GameConstants.TutorialDriverScreen);
    }

    public override void OnScreenStart()
    {
    }
}

public class TutorialPageA : TutorialPage
{
    public Transform e1, e2, e3, e4, e5;

    public override IEnumerator EnterRoutine()
    {
        StartClock();
        Show(e5, false); Show(e4, false); Show(e1, false); Show(e2, false); Show(e3, false);
        e5.localRotation = Quaternion.Euler(0, -82, 0); Show(e5, true); TutorialTweens.RotateY(e5, 0, A);
        yield return Wait(0.3f);
        e1.localRotation = Quaternion.Euler(0, 75, 0); Show(e1, true); TutorialTweens.RotateY(e1, 0, A);
        yield return Wait(0.3f);
        e2.localScale = new Vector3(0.5f, 0.5f, 0.5f); Show(e2, true); TutorialTweens.Scale(e2, new Vector3(1, 1, 1), 0.3f, A);
        yield return Wait(0.3f);
        e3.localScale = new Vector3(0.5f, 0.5f, 0.5f); Show(e3, true); TutorialTweens.Scale(e3, new Vector3(1, 1, 1), 0.3f, A);
        yield return Wait(0.4f);
        e4.localScale = new Vector3(0, 0, 0); Show(e4, true); TutorialTweens.Scale(e4, new Vector3(1, 1, 1), 0.3f, A);
        yield return Wait(0.3f);
        hint.ShowHint(TextTable.Instance.Get(TutorialHint.SteerHintKey(Input.acceleration)));
        yield return Wait(0.5f);
        EnterDone();
    }

    public override IEnumerator ExitRoutine()
    {
        StopClock();
        TutorialTweens.Scale(e4, new Vector3(0, 0, 0), 0.3f, B);
        yield return Wait(0.3f);
        Show(e4, false); TutorialTweens.Scale(e3, new Vector3(0, 0, 0), 0.2f, B);
        yield return Wait(0.2f);
        Show(e3, false); TutorialTweens.Scale(e2, new Vector3(0, 0, 0), 0.2f, B);
        yield return Wait(0.2f);
        Show(e2, false); TutorialTweens.RotateY(e1, 75, B);
        yield return Wait(0.3f);
        Show(e1, false); TutorialTweens.RotateY(e5, -82, B);
        yield return Wait(0.3f);
        Show(e5, false); hint.HideHint();
        yield return Wait(0.5f);
        ExitDone();
    }
}

public class TutorialPageB : TutorialPage
{
    public Transform f1, f2, f3, f4, f5;

    public const string C = GameConstants.TutorialEasePopIn;
    public const string D = GameConstants.TutorialEasePopOut;

    public override IEnumerator EnterRoutine()
    {
        StartClock();
        Show(f2, false); Show(f4, false); Show(f5, false);
        yield return Wait(0.5f);
        f5.localRotation = Quaternion.Euler(0, 90, 0); Show(f5, true); TutorialTweens.RotateY(f5, 0, A);
        yield return Wait(0.5f);
        f2.rotation = Quaternion.Euler(0, 0, 25); Show(f2, true); TutorialTweens.RotateZ(f2, 0, A);
        f1.localScale = new Vector3(0, 0, 0); TutorialTweens.Scale(f1, new Vector3(1, 1, 1), 0.3f, C);
        f4.rotation = Quaternion.Euler(0, 0, -25); Show(f4, true); TutorialTweens.RotateZ(f4, 0, A);
        f3.localScale = new Vector3(0, 0, 0); TutorialTweens.Scale(f3, new Vector3(1, 1, 1), 0.3f, C);
        yield return Wait(0.5f);
        hint.ShowHint(TextTable.Instance.Get(GameConstants.TutorialHintB));
        EnterDone();
    }

    public override IEnumerator ExitRoutine()
    {
        StopClock();
        TutorialTweens.RotateZ(f2, 25, B); TutorialTweens.Scale(f1, new Vector3(0, 0, 0), 0.3f, D);
        TutorialTweens.RotateZ(f4, -25, B); TutorialTweens.Scale(f3, new Vector3(0, 0, 0), 0.3f, D);
        yield return Wait(0.3f);
        Show(f2, false); Show(f4, false);
        yield return Wait(0.1f);
        TutorialTweens.RotateY(f5, 90, B);
        yield return Wait(0.3f);
        Show(f5, false); hint.HideHint();
        yield return Wait(0.3f);
        ExitDone();
    }
}

public class TutorialPageC : TutorialPage
{
    public Transform g1, g2, g3;

    public override IEnumerator EnterRoutine()
    {
        StartClock();
        Show(g3, false); Show(g1, false); Show(g2, false);
        yield return Wait(0.2f);
        g3.localRotation = Quaternion.Euler(0, 90, 0); Show(g3, true); TutorialTweens.RotateY(g3, 0, A);
        yield return Wait(0.3f);
        g1.localRotation = Quaternion.Euler(0, -90, 0); Show(g1, true); TutorialTweens.RotateY(g1, 0, A);
        yield return Wait(0.3f);
        Show(g2, true);
        GameScreenPose home = GetPose(g2);
        g2.localPosition = g2.localPosition + new Vector3(0, 1, 0) * -1.5f;
        TutorialTweens.Move(g2, home.localPosition, A);
        yield return Wait(0.3f);
        hint.ShowHint(TextTable.Instance.Get(GameConstants.TutorialHintC));
        EnterDone();
    }

    public override IEnumerator ExitRoutine()
    {
        StopClock();
        GameScreenPose home = GetPose(g2);
        TutorialTweens.Move(g2, home.localPosition + new Vector3(0, 1, 0) * 1.5f, B);
        yield return Wait(0.3f);
        Show(g2, false); TutorialTweens.RotateY(g1, -90, B);
        yield return Wait(0.3f);
        Show(g1, false); TutorialTweens.RotateY(g3, 90, B);
        yield return Wait(0.3f);
        Show(g3, false); hint.HideHint();
        yield return Wait(0.3f);
        ExitDone();
    }
}
