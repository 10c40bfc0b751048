using System.Collections;
using VexelEngine;

// Screens under panel managers: sliding basic panels, the transition
// protocol, navigation and history, the panel, ray, link and level-load
// buttons. The check outlives the level load at its end.
public class ControlPanelsCheck : SceneCheck
{
    PanelManager steps;
    PanelManager screens;
    BasicPanel a, b, c;
    BasicPanel menu, options, credits, loading;
    PanelButton toOptions;
    int ends;
    int panelEndFrame = -1;
    int loadedFrame = -1;
    int changes;

    static T Make<T>(string name, Transform parent, float x) where T : Component
    {
        GameObject go = new GameObject(name);
        if (parent != null)
            go.transform.parent = parent;
        go.transform.localPosition = new Vector3(x, 0f, 0f);
        return (T)go.AddComponent(typeof(T));
    }

    // Enter slides in from a side, exit slides out to it.
    static void Slides(BasicPanel p)
    {
        LumoTransition[] t = p.transitionList.transitions;
        Slide(t[0], VALUE_MODE.FromTo, new Vector3(4, 0, 0), Vector3.zero);
        Slide(t[1], VALUE_MODE.FromTo, new Vector3(-4, 0, 0), Vector3.zero);
        Slide(t[2], VALUE_MODE.To, new Vector3(-4, 0, 0), Vector3.zero);
        Slide(t[3], VALUE_MODE.To, new Vector3(4, 0, 0), Vector3.zero);
    }

    static void Slide(LumoTransition t, VALUE_MODE mode, Vector3 first, Vector3 second)
    {
        TransitionElementSettings s = t.AddElement(ANIM_TYPE.Position);
        s.mode = mode;
        s.duration = 0.25f;
        if (mode == VALUE_MODE.FromTo)
        {
            s.vector1 = first;
            s.vector2 = second;
        }
        else
        {
            s.vector1 = first;
        }
    }

    public Material atlas;

    // A sprite control drawn from cell c of row r (from the top) of the atlas.
    T Drawn<T>(string name, Transform parent, float x, int c, int r) where T : StateButton
    {
        GameObject go = new GameObject(name);
        go.active = false;
        go.transform.parent = parent;
        go.transform.localPosition = new Vector3(x, 0f, 0f);
        go.AddComponent(typeof(MeshFilter));
        go.AddComponent(KitTexts.MeshRendererType);
        go.renderer.sharedMaterial = atlas;
        T b = (T)go.AddComponent(typeof(T));
        SpriteAnimationClip clip = new SpriteAnimationClip(KitTexts.ButtonStateNames[0]);
        SpriteFrameData frame = new SpriteFrameData();
        frame.uvs = new Rect(c * 0.25f, 1f - (r + 1) * 0.25f, 0.25f, 0.25f);
        clip.frames = new SpriteFrameData[] { frame };
        b.stateClips[0] = clip;
        b.width = b.height = 1.2f;
        go.active = true;
        return b;
    }

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
        steps = Make<PanelManager>("Steps", null, 20f);
        a = Make<BasicPanel>("A", steps.transform, 0f);
        b = Make<BasicPanel>("B", steps.transform, 0f);
        c = Make<BasicPanel>("C", steps.transform, 0f);
        a.index = 0;
        b.index = 1;
        c.index = 2;
        steps.initialPanel = a;

        screens = Make<PanelManager>("Screens", null, 0f);
        menu = Make<BasicPanel>("Menu", screens.transform, 0f);
        options = Make<BasicPanel>("Options", screens.transform, 4f);
        credits = Make<BasicPanel>("Credits", screens.transform, 4f);
        loading = Make<BasicPanel>("Loading", screens.transform, 4f);
        menu.index = 0;
        options.index = 1;
        credits.index = 2;
        loading.index = 3;
        foreach (BasicPanel p in new BasicPanel[] { menu, options, credits, loading })
            Slides(p);
        screens.initialPanel = menu;
        toOptions = Drawn<PanelButton>("To options", menu.transform, 0f, 2, 1);
        Drawn<StateButton>("Options face", options.transform, 0f, 0, 1);
        toOptions.panelManager = screens;
        toOptions.panelName = "options";
    }

    void OnLevelWasLoaded(int level)
    {
        loadedFrame = frame;
    }

    void OnEnd(UIPanelBase panel, LumoTransition t)
    {
        ++ends;
    }

    void OnLoadingIn(UIPanelBase panel, LumoTransition t)
    {
        panelEndFrame = frame;
    }

    void OnChanged(IUIObject o)
    {
        ++changes;
    }

    static void Send(IUIObject target, POINTER_INFO.EventKind kind)
    {
        POINTER_INFO ptr = new POINTER_INFO();
        ptr.eventKind = kind;
        ptr.kind = POINTER_INFO.PointerKind.KIND_TOUCH;
        target.HandlePointer(ptr);
    }

    IEnumerator Settle()
    {
        yield return Frames(20);
    }

    protected override IEnumerator Run()
    {
        yield return Frames(2);
        Check(ReferenceEquals(PanelManager.Instance, steps), "the first manager that woke is the shared one");
        Check(screens.CurrentPanel == menu, "the initial panel is current");
        CheckEqual(4L, (long)screens.Panels.Count, "the manager collected its panels");
        Check(screens.Panels[1] == options && screens.Panels[3] == loading, "in index order");
        Check(ReferenceEquals(toOptions.OwnerContainer, menu), "a button belongs to the panel above it");
        Check(menu.Children.Contains(toOptions), "which lists it");

        // A loose panel started before its start-up collects first.
        BasicPanel loose = Make<BasicPanel>("Loose", null, 10f);
        Make<StateButton>("Loose button", loose.transform, 0f);
        loose.StartTransition(UIPanelBase.TransitionMode.EnterForward);
        Check(loose.Started, "StartTransition runs the panel's start-up first");
        CheckEqual(1L, (long)loose.Children.Count, "with its children collected");
        CheckEqual(KitTexts.PanelTransitionNames[2], loose.GetTransition(UIPanelBase.TransitionMode.ExitForward).name, "four named transitions");
        Check(loose.GetTransition(-1) == null && loose.GetTransition(4) == null, "no transition outside them");
        Check(loose.GetTransition(KitTexts.PanelTransitionNames[1].ToUpper()) == loose.GetTransition(1), "names match without case");

        // A panel button brings the next screen in.
        toOptions.AddChangeHandler(OnChanged);
        Send(toOptions, POINTER_INFO.EventKind.DOWN);
        Send(toOptions, POINTER_INFO.EventKind.CLICK);
        Check(screens.CurrentPanel == options, "the panel button showed Options");
        CheckEqual(1L, (long)changes, "and still fired as a button");
        Check(menu.CurrentTransition == menu.GetTransition(UIPanelBase.TransitionMode.ExitForward), "Menu leaves forward");
        Check(options.CurrentTransition == options.GetTransition(UIPanelBase.TransitionMode.EnterForward), "Options comes in forward");
        yield return Frames(4);
        float mid = options.transform.localPosition.x;
        Check(mid > 0f && mid < 4f, "mid-slide");
        yield return StartCoroutine(Settle());
        CheckEqual(Vector3.zero, options.transform.localPosition, "Options at rest in place");
        CheckEqual(new Vector3(-4, 0, 0), menu.transform.localPosition, "Menu slid out");

        screens.ShowPanel("menu");
        Check(screens.CurrentPanel == menu, "a name is found without case");
        Check(menu.CurrentTransition == menu.GetTransition(UIPanelBase.TransitionMode.EnterBack), "Auto from index 1 to 0 goes back");
        Check(options.CurrentTransition == options.GetTransition(UIPanelBase.TransitionMode.ExitBack), "the old one leaves back");
        yield return StartCoroutine(Settle());

        ExpectLog(LogType.Error, "asked to show no panel");
        screens.ShowPanel((UIPanelBase)null);
        Check(screens.CurrentPanel == menu, "showing no panel changes nothing");
        ExpectLog(LogType.Warning, "no panel with index 9");
        screens.ShowPanel(9);

        yield return StartCoroutine(Protocol());
        Navigation();
        yield return StartCoroutine(Buttons());
        yield return StartCoroutine(PanelRadios());
        yield return StartCoroutine(LevelLoad());
    }

    IEnumerator Protocol()
    {
        // Exit during enter: the one-shot handler runs once, with the enter.
        ends = 0;
        credits.AddTransitionEndHandler(OnEnd);
        credits.StartTransition(UIPanelBase.TransitionMode.EnterForward);
        yield return Frames(3);
        credits.StartTransition(UIPanelBase.TransitionMode.ExitForward);
        CheckEqual(1L, (long)ends, "an exit during the enter ends the enter and calls the one-shot handler");
        yield return StartCoroutine(Settle());
        CheckEqual(1L, (long)ends, "once");

        UIManager ui = UIManager.Instance;
        credits.lockInputWhileRunning[0] = true;
        credits.StartTransition(UIPanelBase.TransitionMode.EnterForward);
        CheckEqual(1L, (long)ui.lockCount, "a locking mode takes the input lock");
        yield return StartCoroutine(Settle());
        CheckEqual(0L, (long)ui.lockCount, "and gives it back at its end");
        credits.lockInputWhileRunning[0] = false;
        credits.StartTransition(UIPanelBase.TransitionMode.ExitForward);
        yield return StartCoroutine(Settle());
    }

    void Navigation()
    {
        // History: A, B, C, then back twice.
        steps.ShowPanel(b);
        steps.ShowPanel(c);
        Check(steps.ShowPrevious(), "back from C: more to go");
        Check(steps.CurrentPanel == b, "B again");
        Check(!steps.ShowPrevious(), "back from B: no more");
        Check(steps.CurrentPanel == a, "A again");
        steps.hideAtEnds = true;
        Check(!steps.ShowPrevious(), "back at the end");
        Check(steps.CurrentPanel == null, "with hideAtEnds hides A");
        steps.hideAtEnds = false;

        steps.ShowPanel(b);
        steps.HideCurrent();
        steps.HideCurrent();
        int count = steps.History.Count;
        Check(steps.History[count - 1] == null && steps.History[count - 2] == b, "two HideCurrent push one marker");

        steps.ShowPanel(c, PanelManager.Direction.Forward);
        Check(!steps.ShowNext(), "next from the last panel: none");
        Check(steps.CurrentPanel == c, "and C stays");
        steps.hideAtEnds = true;
        steps.ShowNext();
        Check(steps.CurrentPanel == null, "with hideAtEnds the last is dismissed");
        steps.hideAtEnds = false;
        steps.ShowPanel(c);
        steps.wrapAround = true;
        Check(steps.ShowNext(), "with wrapAround there is always a next");
        Check(steps.CurrentPanel == a, "after the last comes the first");
        steps.wrapAround = false;
        steps.ShowPanelAtOnce(b);
        Check(steps.CurrentPanel == b, "ShowPanelAtOnce");
    }

    IEnumerator Buttons()
    {
        PanelButton toggle = Make<PanelButton>("Toggle", null, 0f);
        toggle.panelManager = screens;
        toggle.panelName = "CREDITS";
        toggle.panelAction = PanelButton.PanelAction.ShowOrHide;
        yield return null;
        Send(toggle, POINTER_INFO.EventKind.CLICK);
        Check(screens.CurrentPanel == credits, "ShowOrHide shows a panel that is not current");
        Send(toggle, POINTER_INFO.EventKind.CLICK);
        Check(screens.CurrentPanel == null, "and hides it when it is");
        yield return StartCoroutine(Settle());

        RayTriggerButton ray = Make<RayTriggerButton>("Ray", null, 0f);
        yield return null;
        UIManager ui = UIManager.Instance;
        Send(ray, POINTER_INFO.EventKind.CLICK);
        CheckEqual((object)UIManager.RayActivation.ONE_SHOT, (object)ui.rayActivation, "a ray button fires the ray once");
        ray.repeatWhileActive = true;
        Send(ray, POINTER_INFO.EventKind.DOWN);
        CheckEqual((object)UIManager.RayActivation.OFF, (object)ui.rayActivation, "held: the press itself writes OFF");
        Send(ray, POINTER_INFO.EventKind.DRAG_MOVE);
        CheckEqual((object)UIManager.RayActivation.HELD, (object)ui.rayActivation, "the event after the press holds it");
        Send(ray, POINTER_INFO.EventKind.CLICK);
        Send(ray, POINTER_INFO.EventKind.IDLE);
        CheckEqual((object)UIManager.RayActivation.OFF, (object)ui.rayActivation, "the first event after Active lets it go");

        LinkButton link = Make<LinkButton>("Link", null, 0f);
        link.linkUrl = "http://example.invalid/";
        yield return null;
        // The run names an empty route table: no network, so the button
        // opens nothing (a headless player would log the address).
        CheckEqual((object)NetworkReachability.NotReachable, (object)DeviceSettings.internetReachability, "the run sees no network");
        RefuseLog("example.invalid");
        Send(link, POINTER_INFO.EventKind.CLICK);
        yield return Frames(2);

        // Without any manager a panel button is a plain button.
        Destroy(steps.gameObject);
        yield return null;
        Check(PanelManager.Instance == null, "no shared manager once it is gone");
        PanelButton orphan = Make<PanelButton>("Orphan", null, 0f);
        orphan.panelName = "Menu";
        orphan.AddChangeHandler(OnChanged);
        yield return null;
        changes = 0;
        Send(orphan, POINTER_INFO.EventKind.CLICK);
        CheckEqual(1L, (long)changes, "a panel button without any manager still fires");
        Check(screens.CurrentPanel == null, "and shows nothing");
    }

    IEnumerator PanelRadios()
    {
        GameObject tabs = new GameObject("Tabs");
        PanelRadioButton toMenu = Make<PanelRadioButton>("Menu tab", tabs.transform, 0f);
        toMenu.targetPanel = menu;
        PanelRadioButton toOptions = Make<PanelRadioButton>("Options tab", tabs.transform, 1f);
        toOptions.targetPanel = options;
        toOptions.startShown = false;
        yield return null;
        Check(ReferenceEquals(toMenu.switchingManager, screens), "a panel radio finds its panel's manager");
        Check(toMenu.IsOn && !toOptions.IsOn, "the one that starts shown is on");
        Send(toOptions, POINTER_INFO.EventKind.CLICK);
        Check(screens.CurrentPanel == options, "tapping the second shows its panel through the manager");
        Check(!toMenu.IsOn && toOptions.IsOn, "and turns the first off");
        yield return StartCoroutine(Settle());
        toOptions.toggleMode = true;
        Send(toOptions, POINTER_INFO.EventKind.CLICK);
        Check(screens.CurrentPanel == null && !toOptions.IsOn, "in toggle mode a tap on the shown panel's button hides it and turns it off");
        yield return StartCoroutine(Settle());
        Send(toOptions, POINTER_INFO.EventKind.CLICK);
        Check(screens.CurrentPanel == options && toOptions.IsOn, "the next tap shows it again and turns it on");
        yield return StartCoroutine(Settle());
    }

    IEnumerator LevelLoad()
    {
        LevelLoadButton play = Make<LevelLoadButton>("Play", null, 0f);
        play.levelName = "Second";
        play.loadingPanel = loading;
        play.invokeDelay = 5f;
        yield return null;
        Send(play, POINTER_INFO.EventKind.CLICK);
        loading.AddTransitionEndHandler(OnLoadingIn);
        Check(screens.CurrentPanel == loading, "the loading panel comes in through its manager");
        int limit = frame + 60;
        while (loadedFrame < 0 && frame < limit)
            yield return null;
        CheckEqual("Second", Application.loadedLevelName, "the level loaded");
        CheckEqual(1L, (long)(loadedFrame - panelEndFrame), "one frame after the loading panel came in, whatever the delay");
    }
}
