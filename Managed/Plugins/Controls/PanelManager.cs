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
        for (int i = 0; i < panels.Count; ++i)
        {
            UIPanelBase p = panels[i];
            if (p != initialPanel && p != currentPanel)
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
        if (!activatePanels || panel.gameObject.active)
            return;
        panel.Start();
        panel.gameObject.SetActiveRecursively(true);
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
        dir = Resolve(panel, dir);
        if (currentPanel != null)
            currentPanel.StartTransition(dir == Direction.Forward ? UIPanelBase.TransitionMode.ExitForward : UIPanelBase.TransitionMode.ExitBack);
        currentPanel = panel;
        history.Add(panel);
        Activate(panel);
        panel.StartTransition(dir == Direction.Forward ? UIPanelBase.TransitionMode.EnterForward : UIPanelBase.TransitionMode.EnterBack);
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
        dir = Resolve(panel, dir);
        UIPanelBase previous = currentPanel;
        ShowPanel(panel, dir);
        if (previous != null && previous != currentPanel)
            EndNow(previous, dir == Direction.Forward ? UIPanelBase.TransitionMode.ExitForward : UIPanelBase.TransitionMode.ExitBack);
        if (currentPanel != null && currentPanel == panel)
            EndNow(currentPanel, dir == Direction.Forward ? UIPanelBase.TransitionMode.EnterForward : UIPanelBase.TransitionMode.EnterBack);
    }

    static void EndNow(UIPanelBase panel, UIPanelBase.TransitionMode mode)
    {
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
        if (currentPanel != null)
            currentPanel.StartTransition(dir == Direction.Forward ? UIPanelBase.TransitionMode.ExitForward : UIPanelBase.TransitionMode.ExitBack);
        currentPanel = null;
        PushNullMarker();
    }

    public void HideCurrent()
    {
        HideCurrent(Direction.Auto);
    }

    public void HideCurrentAtOnce(Direction dir)
    {
        UIPanelBase previous = currentPanel;
        HideCurrent(dir);
        if (previous != null)
            EndNow(previous, dir == Direction.Forward ? UIPanelBase.TransitionMode.ExitForward : UIPanelBase.TransitionMode.ExitBack);
    }

    public void HideCurrentAtOnce()
    {
        HideCurrentAtOnce(Direction.Auto);
    }

    public bool ShowNext()
    {
        int i = currentPanel != null ? panels.IndexOf(currentPanel) : -1;
        if (i >= panels.Count - 1)
        {
            if (!wrapAround)
            {
                if (hideAtEnds)
                {
                    if (currentPanel != null)
                        currentPanel.StartTransition(UIPanelBase.TransitionMode.ExitForward);
                    currentPanel = null;
                    PushNullMarker();
                }
                return false;
            }
            if (panels.Count == 0)
                return false;
            i = -1;
        }
        if (currentPanel != null)
            currentPanel.StartTransition(UIPanelBase.TransitionMode.ExitForward);
        ++i;
        currentPanel = panels[i];
        history.Add(currentPanel);
        Activate(currentPanel);
        currentPanel.StartTransition(UIPanelBase.TransitionMode.EnterForward);
        return i < panels.Count - 1 || wrapAround;
    }

    public bool ShowPrevious()
    {
        if (!backByIndex)
        {
            if (history.Count <= 1)
            {
                if (hideAtEnds)
                {
                    if (currentPanel != null)
                        currentPanel.StartTransition(UIPanelBase.TransitionMode.ExitBack);
                    currentPanel = null;
                    PushNullMarker();
                }
                return false;
            }
            history.RemoveAt(history.Count - 1);
            if (currentPanel != null)
                currentPanel.StartTransition(UIPanelBase.TransitionMode.ExitBack);
            currentPanel = history[history.Count - 1];
            if (currentPanel != null)
            {
                Activate(currentPanel);
                currentPanel.StartTransition(UIPanelBase.TransitionMode.EnterBack);
            }
            return history.Count > 1;
        }
        int i = currentPanel != null ? panels.IndexOf(currentPanel) : -1;
        if (i <= 0)
        {
            if (!wrapAround)
            {
                if (hideAtEnds)
                {
                    if (currentPanel != null)
                        currentPanel.StartTransition(UIPanelBase.TransitionMode.ExitBack);
                    currentPanel = null;
                }
                return false;
            }
            if (panels.Count == 0)
                return false;
            i = panels.Count;
        }
        if (currentPanel != null)
            currentPanel.StartTransition(UIPanelBase.TransitionMode.ExitBack);
        --i;
        currentPanel = panels[i];
        Activate(currentPanel);
        currentPanel.StartTransition(UIPanelBase.TransitionMode.EnterBack);
        return i > 0 || wrapAround;
    }

    public void AttachChildAndParent(GameObject child)
    {
        if (KitValues.Missing(child, "Panel manager", name, "panel to attach"))
            return;
        AttachChild(child);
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
