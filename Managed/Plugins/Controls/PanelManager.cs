using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// Owns the panels below it and shows one at a time: the current panel leaves
// with an exit transition and the new one comes in with an enter transition,
// forward or back. It keeps the panels in index order and a history of the
// panels shown (a null entry marks that none was shown) for going back.
public class PanelManager : MonoBehaviour, IControlContainer, IUIObject
{
    public enum Direction
    {
        Forward = 0,
        Back = 1,
        Auto = 2
    }

    [NonSerialized] protected List<UIPanelBase> panels = new List<UIPanelBase>();
    public UIPanelBase initialPanel;
    public UIPanelBase fallbackInitialPanel;
    [NonSerialized] protected UIPanelBase currentPanel;
    [NonSerialized] protected List<UIPanelBase> history = new List<UIPanelBase>();
    [NonSerialized] protected IControlContainer ownerContainer;
    [NonSerialized] protected PointerHandler pointerHandler;
    [NonSerialized] protected ChangeHandler changeHandler;
    public bool activatePanels;
    public bool backByIndex;
    public bool wrapAround;
    public bool hideAtEnds;
    [SerializeField] protected bool inputEnabled = true;

    static PanelManager instance;

    public static PanelManager Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (PanelManager)go.AddComponent(typeof(PanelManager));
    }

    public static PanelManager Instance { get { return instance; } }

    public UIPanelBase CurrentPanel { get { return currentPanel; } }
    public List<UIPanelBase> Panels { get { return panels; } }
    public List<UIPanelBase> History { get { return history; } }

    public void Awake()
    {
        if (instance == null)
            instance = this;
        if (initialPanel == null && fallbackInitialPanel != null)
            initialPanel = fallbackInitialPanel;
    }

    public IEnumerator Start()
    {
        CollectPanels();
        if (initialPanel != null)
        {
            currentPanel = initialPanel;
            history.Add(currentPanel);
        }
        if (wrapAround)
            backByIndex = true;
        if (!activatePanels)
            yield break;
        yield return null;
        // A frame later: what went meanwhile is not deactivated, and a
        // deactivation's handlers may take more (a walk over a copy).
        DropGone();
        UIPanelBase[] now = panels.ToArray();
        for (int i = 0; i < now.Length; ++i)
        {
            UIPanelBase p = now[i];
            if (this == null)
                yield break;
            if (!UIObjects.IsGone(p) && p != initialPanel && p != currentPanel)
                p.gameObject.SetActiveRecursively(false);
        }
    }

    public void CollectPanels()
    {
        panels.Clear();
        Component[] found = GetComponentsInChildren(typeof(UIPanelBase), true);
        for (int i = 0; i < found.Length; ++i)
        {
            UIPanelBase p = (UIPanelBase)found[i];
            SetLayerRecursively(p.gameObject, gameObject.layer);
            if (p.OfferContainer(this))
                panels.Add(p);
        }
        panels.Sort(UIPanelBase.ComparePanels);
    }

    public static void SetLayerRecursively(GameObject obj, int layer)
    {
        if (KitValues.Missing(obj, "Panel manager", "", "object to put on a layer"))
            return;
        if (layer < 0 || layer > 31)
        {
            KitValues.Refuse("Panel manager", obj.name, "layer", layer.ToString(), "not a layer from 0 to 31");
            return;
        }
        obj.layer = layer;
        Transform t = obj.transform;
        for (int i = 0; i < t.childCount; ++i)
            SetLayerRecursively(t.GetChild(i).gameObject, layer);
    }

    void PushNullMarker()
    {
        if (history.Count == 0 || history[history.Count - 1] != null)
            history.Add(null);
    }

    Direction Resolve(UIPanelBase panel, Direction dir)
    {
        if (dir != Direction.Auto)
            return dir;
        if (currentPanel != null && panel != null && currentPanel.index > panel.index)
            return Direction.Back;
        return Direction.Forward;
    }

    void Activate(UIPanelBase panel)
    {
        if (!activatePanels || UIObjects.IsGone(panel) || panel.gameObject.active)
            return;
        panel.Start();
        panel.gameObject.SetActiveRecursively(true);
    }

    // Panels go while the manager names them: destroyed by anyone, or by
    // the end handler of a transition the manager itself started a moment
    // ago. Every request first forgets the panels that are gone (the
    // history loses them too: there is no going back to them), so no walk
    // and no transition reaches a destroyed panel.
    void DropGone()
    {
        panels.RemoveAll(p => UIObjects.IsGone(p));
        for (int i = history.Count - 1; i >= 0; --i)
            if (!ReferenceEquals(history[i], null) && UIObjects.IsGone(history[i]))
                history.RemoveAt(i);
        if (UIObjects.IsGone(currentPanel))
            currentPanel = null;
    }

    // The exit of the panel shown, which stops its running transition: the
    // handlers that runs may destroy the manager, the panel coming in, or
    // both. False when there is nothing left to go on with.
    bool Leave(UIPanelBase leaving, UIPanelBase.TransitionMode mode)
    {
        if (!UIObjects.IsGone(leaving))
            leaving.StartTransition(mode);
        return this != null;
    }

    // The panel coming in: activated (when the manager activates panels)
    // and its enter transition started, unless something on the way has
    // destroyed it; then nothing is shown.
    void Enter(UIPanelBase panel, UIPanelBase.TransitionMode mode)
    {
        Activate(panel);
        if (this == null)
            return;
        if (UIObjects.IsGone(panel))
        {
            if (ReferenceEquals(currentPanel, panel))
                currentPanel = null;
            DropGone();
            return;
        }
        panel.StartTransition(mode);
    }

    public void ShowPanel(UIPanelBase panel, Direction dir)
    {
        if (panel == currentPanel)
            return;
        // Showing nothing while a panel is shown would start a transition on
        // no panel: the call is refused and nothing changes.
        if (panel == null)
        {
            Debug.LogError("PanelManager \"" + name + "\" was asked to show no panel; the current one stays.");
            return;
        }
        DropGone();
        dir = Resolve(panel, dir);
        if (!Leave(currentPanel, dir == Direction.Forward ? UIPanelBase.TransitionMode.ExitForward : UIPanelBase.TransitionMode.ExitBack))
            return;
        if (UIObjects.IsGone(panel))
        {
            currentPanel = null;
            PushNullMarker();
            DropGone();
            return;
        }
        currentPanel = panel;
        history.Add(panel);
        Enter(panel, dir == Direction.Forward ? UIPanelBase.TransitionMode.EnterForward : UIPanelBase.TransitionMode.EnterBack);
    }

    public void ShowPanel(UIPanelBase panel)
    {
        ShowPanel(panel, Direction.Auto);
    }

    UIPanelBase Named(string panelName)
    {
        for (int i = 0; i < panels.Count; ++i)
            if (panels[i] != null && string.Equals(panels[i].name, panelName, StringComparison.CurrentCultureIgnoreCase))
                return panels[i];
        return null;
    }

    UIPanelBase Indexed(int panelIndex)
    {
        for (int i = 0; i < panels.Count; ++i)
            if (panels[i] != null && panels[i].index == panelIndex)
                return panels[i];
        Debug.LogWarning("PanelManager \"" + name + "\" has no panel with index " + panelIndex + ".");
        return null;
    }

    public void ShowPanel(string panelName, Direction dir)
    {
        UIPanelBase p = Named(panelName);
        if (p != null)
            ShowPanel(p, dir);
    }

    public void ShowPanel(string panelName)
    {
        ShowPanel(panelName, Direction.Auto);
    }

    public void ShowPanel(int panelIndex, Direction dir)
    {
        UIPanelBase p = Indexed(panelIndex);
        if (p != null)
            ShowPanel(p, dir);
    }

    public void ShowPanel(int panelIndex)
    {
        ShowPanel(panelIndex, Direction.Auto);
    }

    public void ShowPanelAtOnce(UIPanelBase panel, Direction dir)
    {
        DropGone();
        dir = Resolve(panel, dir);
        UIPanelBase previous = currentPanel;
        ShowPanel(panel, dir);
        if (this == null)
            return;
        if (previous != null && previous != currentPanel)
            EndNow(previous, dir == Direction.Forward ? UIPanelBase.TransitionMode.ExitForward : UIPanelBase.TransitionMode.ExitBack);
        if (currentPanel != null && currentPanel == panel)
            EndNow(currentPanel, dir == Direction.Forward ? UIPanelBase.TransitionMode.EnterForward : UIPanelBase.TransitionMode.EnterBack);
    }

    static void EndNow(UIPanelBase panel, UIPanelBase.TransitionMode mode)
    {
        // The previous panel's end handlers may have destroyed the next.
        if (UIObjects.IsGone(panel))
            return;
        LumoTransition t = panel.GetTransition(mode);
        if (t != null)
            t.End();
    }

    public void ShowPanelAtOnce(UIPanelBase panel)
    {
        ShowPanelAtOnce(panel, Direction.Auto);
    }

    public void ShowPanelAtOnce(string panelName, Direction dir)
    {
        UIPanelBase p = Named(panelName);
        if (p != null)
            ShowPanelAtOnce(p, dir);
    }

    public void ShowPanelAtOnce(string panelName)
    {
        ShowPanelAtOnce(panelName, Direction.Auto);
    }

    public void ShowPanelAtOnce(int panelIndex, Direction dir)
    {
        UIPanelBase p = Indexed(panelIndex);
        if (p != null)
            ShowPanelAtOnce(p, dir);
    }

    public void ShowPanelAtOnce(int panelIndex)
    {
        ShowPanelAtOnce(panelIndex, Direction.Auto);
    }

    public void HideCurrent(Direction dir)
    {
        DropGone();
        UIPanelBase leaving = currentPanel;
        currentPanel = null;
        PushNullMarker();
        Leave(leaving, dir == Direction.Forward ? UIPanelBase.TransitionMode.ExitForward : UIPanelBase.TransitionMode.ExitBack);
    }

    public void HideCurrent()
    {
        HideCurrent(Direction.Auto);
    }

    public void HideCurrentAtOnce(Direction dir)
    {
        DropGone();
        UIPanelBase previous = currentPanel;
        HideCurrent(dir);
        if (this != null && previous != null)
            EndNow(previous, dir == Direction.Forward ? UIPanelBase.TransitionMode.ExitForward : UIPanelBase.TransitionMode.ExitBack);
    }

    public void HideCurrentAtOnce()
    {
        HideCurrentAtOnce(Direction.Auto);
    }

    public bool ShowNext()
    {
        DropGone();
        int i = currentPanel != null ? panels.IndexOf(currentPanel) : -1;
        if (i >= panels.Count - 1)
        {
            if (!wrapAround)
            {
                if (hideAtEnds)
                {
                    UIPanelBase leaving = currentPanel;
                    currentPanel = null;
                    PushNullMarker();
                    Leave(leaving, UIPanelBase.TransitionMode.ExitForward);
                }
                return false;
            }
            if (panels.Count == 0)
                return false;
            i = -1;
        }
        UIPanelBase next = panels[i + 1];
        if (!Leave(currentPanel, UIPanelBase.TransitionMode.ExitForward))
            return false;
        ++i;
        if (UIObjects.IsGone(next))
        {
            currentPanel = null;
            PushNullMarker();
            DropGone();
            return false;
        }
        currentPanel = next;
        history.Add(currentPanel);
        Enter(currentPanel, UIPanelBase.TransitionMode.EnterForward);
        return i < panels.Count - 1 || wrapAround;
    }

    public bool ShowPrevious()
    {
        DropGone();
        if (!backByIndex)
        {
            if (history.Count <= 1)
            {
                if (hideAtEnds)
                {
                    UIPanelBase leaving = currentPanel;
                    currentPanel = null;
                    PushNullMarker();
                    Leave(leaving, UIPanelBase.TransitionMode.ExitBack);
                }
                return false;
            }
            history.RemoveAt(history.Count - 1);
            UIPanelBase back = history[history.Count - 1];
            if (!Leave(currentPanel, UIPanelBase.TransitionMode.ExitBack))
                return false;
            currentPanel = UIObjects.IsGone(back) ? null : back;
            if (currentPanel != null)
                Enter(currentPanel, UIPanelBase.TransitionMode.EnterBack);
            else
                DropGone();
            return history.Count > 1;
        }
        int i = currentPanel != null ? panels.IndexOf(currentPanel) : -1;
        if (i <= 0)
        {
            if (!wrapAround)
            {
                if (hideAtEnds)
                {
                    UIPanelBase leaving = currentPanel;
                    currentPanel = null;
                    Leave(leaving, UIPanelBase.TransitionMode.ExitBack);
                }
                return false;
            }
            if (panels.Count == 0)
                return false;
            i = panels.Count;
        }
        UIPanelBase previous = panels[i - 1];
        if (!Leave(currentPanel, UIPanelBase.TransitionMode.ExitBack))
            return false;
        --i;
        if (UIObjects.IsGone(previous))
        {
            currentPanel = null;
            DropGone();
            return false;
        }
        currentPanel = previous;
        Enter(currentPanel, UIPanelBase.TransitionMode.EnterBack);
        return i > 0 || wrapAround;
    }

    public void AttachChildAndParent(GameObject child)
    {
        if (KitValues.Missing(child, "Panel manager", name, "panel to attach"))
            return;
        AttachChild(child);
        if (!child || this == null)
            return;
        child.transform.parent = transform;
    }

    // ---- container: panels only ----

    public void AttachChild(GameObject child)
    {
        // A container destroyed while its controls still name it (their
        // own object kept) holds nothing: it is not touched.
        if (this == null)
            return;
        if (KitValues.Missing(child, "Panel manager", name, "panel to attach"))
            return;
        UIPanelBase p = (UIPanelBase)child.GetComponent(typeof(UIPanelBase));
        if (p == null || panels.Contains(p))
            return;
        panels.Add(p);
        panels.Sort(UIPanelBase.ComparePanels);
        p.OwnerContainer = this;
    }

    public void DetachChild(GameObject child)
    {
        if (this == null)
            return;
        if (KitValues.Missing(child, "Panel manager", name, "panel to detach"))
            return;
        UIPanelBase p = (UIPanelBase)child.GetComponent(typeof(UIPanelBase));
        if (p == null)
            return;
        panels.Remove(p);
        p.OwnerContainer = null;
    }

    public void AddTransitionSubject(GameObject g)
    {
    }

    public void RemoveTransitionSubject(GameObject g)
    {
    }

    // ---- UI object: events passed up end here ----

    public virtual void HandlePointer(POINTER_INFO ptr)
    {
    }

    public virtual void RemoveChangeHandler(ChangeHandler handler) { changeHandler -= handler; }
    public virtual void AddChangeHandler(ChangeHandler handler) { changeHandler += handler; }
    public virtual void SetChangeHandler(ChangeHandler handler) { changeHandler = handler; }
    public virtual void RemovePointerHandler(PointerHandler handler) { pointerHandler -= handler; }
    public virtual void AddPointerHandler(PointerHandler handler) { pointerHandler += handler; }
    public virtual void SetPointerHandler(PointerHandler handler) { pointerHandler = handler; }

    public virtual IControlContainer OwnerContainer
    {
        get { return ownerContainer; }
        set { ownerContainer = value; }
    }

    public virtual bool InputEnabled
    {
        get { return inputEnabled; }
        set { inputEnabled = value; }
    }

    public bool OfferContainer(IControlContainer c)
    {
        if (!UIObjects.IsNearestContainer(transform, c))
            return false;
        ownerContainer = c;
        return true;
    }

    public bool AcceptsFocus()
    {
        return false;
    }

    public void OnDestroy()
    {
        if (ReferenceEquals(instance, this))
            instance = null;
    }
}
