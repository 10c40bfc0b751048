using System.Collections;
using VexelEngine;

// Switches the input manager's ray pointer on: while held (with
// repeatWhileActive) or once on the firing event.
public class RayTriggerButton : StateButton
{
    public static new RayTriggerButton Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (RayTriggerButton)go.AddComponent(typeof(RayTriggerButton));
    }

    public static new RayTriggerButton Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (RayTriggerButton)go.AddComponent(typeof(RayTriggerButton));
    }

    public override void OnPointer(ref POINTER_INFO ptr)
    {
        if (!PointerIsLive(ref ptr))
            return;
        // Without an input manager there is no ray to switch.
        UIManager ui = UIManager.Exists ? UIManager.instance : null;
        if (ui != null)
        {
            if (repeatWhileActive)
                ui.rayActivation = controlState == ControlState.Active ? UIManager.RayActivation.HELD : UIManager.RayActivation.OFF;
            else if (ptr.eventKind == invokeOnEvent)
                ui.rayActivation = UIManager.RayActivation.ONE_SHOT;
        }
        base.OnPointer(ref ptr);
    }
}

// Drives a panel manager (its own, or the shared one) when it fires.
public class PanelButton : StateButton
{
    public enum PanelAction
    {
        ShowAuto = 0,
        ShowForward = 1,
        ShowBack = 2,
        HideIfCurrent = 3,
        HideForward = 4,
        ShowOrHide = 5,
        StepNext = 6,
        StepPrevious = 7,
        ShowAtOnce = 8,
        HideAtOnce = 9
    }

    public PanelManager panelManager;
    public string panelName;
    public PanelAction panelAction = PanelAction.ShowAuto;

    public static new PanelButton Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (PanelButton)go.AddComponent(typeof(PanelButton));
    }

    public static new PanelButton Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (PanelButton)go.AddComponent(typeof(PanelButton));
    }

    bool IsCurrent(PanelManager m)
    {
        UIPanelBase current = m.CurrentPanel;
        return current != null && string.Equals(current.name, panelName, System.StringComparison.OrdinalIgnoreCase);
    }

    public override void OnPointer(ref POINTER_INFO ptr)
    {
        if (!PointerIsLive(ref ptr))
            return;
        if (ptr.eventKind == invokeOnEvent)
        {
            if (panelManager == null)
            {
                PanelManager shared = PanelManager.Instance;
                if (shared == null)
                {
                    base.OnPointer(ref ptr);
                    return;
                }
                panelManager = shared;
            }
            Perform(panelManager);
        }
        base.OnPointer(ref ptr);
    }

    void Perform(PanelManager m)
    {
        switch (panelAction)
        {
            case PanelAction.ShowAuto: m.ShowPanel(panelName, PanelManager.Direction.Auto); break;
            case PanelAction.ShowForward: m.ShowPanel(panelName, PanelManager.Direction.Forward); break;
            case PanelAction.ShowBack: m.ShowPanel(panelName, PanelManager.Direction.Back); break;
            case PanelAction.HideIfCurrent:
                if (IsCurrent(m))
                    m.HideCurrent(PanelManager.Direction.Forward);
                break;
            case PanelAction.HideForward: m.HideCurrent(PanelManager.Direction.Forward); break;
            case PanelAction.ShowOrHide:
                if (IsCurrent(m))
                    m.HideCurrent(PanelManager.Direction.Forward);
                else
                    m.ShowPanel(panelName, PanelManager.Direction.Auto);
                break;
            case PanelAction.StepNext: m.ShowNext(); break;
            case PanelAction.StepPrevious: m.ShowPrevious(); break;
            case PanelAction.ShowAtOnce: m.ShowPanelAtOnce(panelName, PanelManager.Direction.Auto); break;
            case PanelAction.HideAtOnce: m.HideCurrentAtOnce(PanelManager.Direction.Forward); break;
        }
    }

    public override void CopyFrom(SpriteRoot s, int parts)
    {
        base.CopyFrom(s, parts);
        PanelButton b = s as PanelButton;
        if (b == null || (parts & COPY_PART.OPTIONS) == 0)
            return;
        panelManager = b.panelManager;
        panelAction = b.panelAction;
        panelName = b.panelName;
    }
}

// Loads a level when it fires, after an optional loading panel came in.
public class LevelLoadButton : StateButton
{
    public string levelName;
    public UIPanelBase loadingPanel;

    public static new LevelLoadButton Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (LevelLoadButton)go.AddComponent(typeof(LevelLoadButton));
    }

    public static new LevelLoadButton Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (LevelLoadButton)go.AddComponent(typeof(LevelLoadButton));
    }

    public override void OnPointer(ref POINTER_INFO ptr)
    {
        if (deleted)
            return;
        base.OnPointer(ref ptr);
        if (!inputEnabled || hidden || !gameObject.active || ptr.eventKind != invokeOnEvent)
            return;
        if (loadingPanel != null)
        {
            // A panel owned by something else than a manager brings itself in.
            PanelManager m = loadingPanel.OwnerContainer as PanelManager;
            loadingPanel.AddTransitionEndHandler(OnLoadingPanelShown);
            if (m != null)
                m.ShowPanel(loadingPanel, PanelManager.Direction.Auto);
            else
                loadingPanel.StartTransition(UIPanelBase.TransitionMode.EnterForward);
        }
        else
        {
            Invoke(KitTexts.LoadLevelMethod, invokeDelay);
        }
    }

    public void LoadLevelLater()
    {
        StartCoroutine(LoadLevelNextFrame());
    }

    public void OnLoadingPanelShown(UIPanelBase panel, LumoTransition transition)
    {
        StartCoroutine(LoadLevelNextFrame());
    }

    IEnumerator LoadLevelNextFrame()
    {
        yield return null;
        // No name names no level (the engine would take the first level
        // whose name is empty): one error, and the button stays.
        if (string.IsNullOrEmpty(levelName))
            Debug.LogError("Level load button \"" + name + "\" names no level to load; nothing is loaded.");
        else
            Application.LoadLevel(levelName);
    }

    public override void CopyFrom(SpriteRoot s, int parts)
    {
        base.CopyFrom(s, parts);
        LevelLoadButton b = s as LevelLoadButton;
        if (b == null || (parts & COPY_PART.OPTIONS) == 0)
            return;
        levelName = b.levelName;
        loadingPanel = b.loadingPanel;
    }
}

// Opens a web address when it fires and the network is reachable.
public class LinkButton : StateButton
{
    public string linkUrl;

    public static new LinkButton Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (LinkButton)go.AddComponent(typeof(LinkButton));
    }

    public static new LinkButton Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (LinkButton)go.AddComponent(typeof(LinkButton));
    }

    public override void OnPointer(ref POINTER_INFO ptr)
    {
        if (deleted)
            return;
        base.OnPointer(ref ptr);
        if (inputEnabled && !hidden && gameObject.active && ptr.eventKind == invokeOnEvent)
            Invoke(KitTexts.OpenLinkMethod, invokeDelay);
    }

    public void OpenLink()
    {
        if (DeviceSettings.internetReachability != NetworkReachability.NotReachable)
            Application.OpenURL(linkUrl);
    }

    public override void CopyFrom(SpriteRoot s, int parts)
    {
        base.CopyFrom(s, parts);
        LinkButton b = s as LinkButton;
        if (b == null || (parts & COPY_PART.OPTIONS) == 0)
            return;
        linkUrl = b.linkUrl;
    }
}
