using System;
using System.Collections.Generic;
using VexelEngine;

public delegate void TransitionEndHandler(UIPanelBase panel, LumoTransition transition);

// A screen or part of one: the container of the controls below it, with
// four transitions (enter and exit, forward and back) that move the panel and
// everything below it together. Starting a transition stops the running one,
// may lock the input manager while it runs, may activate the panel before it
// comes in and deactivate it after it left, and reports its end once to the
// one-shot handlers added before it.
public abstract class UIPanelBase : MonoBehaviour, IControlContainer, IUIObject
{
    public enum TransitionMode
    {
        EnterForward = 0,
        EnterBack = 1,
        ExitForward = 2,
        ExitBack = 3
    }

    [NonSerialized] protected List<IUIObject> children = new List<IUIObject>();
    [NonSerialized] protected List<UIPanelBase> childPanels = new List<UIPanelBase>();
    // By default no transition locks the input.
    public bool[] lockInputWhileRunning = new bool[] { false, false, false, false };
    [NonSerialized] protected LumoTransition currentTransition;
    [NonSerialized] protected Dictionary<int, GameObject> transitionSubjects = new Dictionary<int, GameObject>();
    [NonSerialized] protected TransitionEndHandler transitionEndHandler;
    [NonSerialized] protected IControlContainer ownerContainer;
    [NonSerialized] protected PointerHandler pointerHandler;
    [NonSerialized] protected ChangeHandler changeHandler;
    [NonSerialized] protected int currentMode;
    [NonSerialized] protected bool started;
    [NonSerialized] RaycastHit scratchHit;
    public int index;
    public bool autoActivate;
    [SerializeField] protected bool inputEnabled = true;
    [NonSerialized] TransitionCallback endedHandler;

    public abstract TransitionList Transitions { get; }

    public LumoTransition CurrentTransition { get { return currentTransition; } }
    public bool Started { get { return started; } }
    public List<IUIObject> Children { get { return children; } }

    LumoTransition[] TransitionArray
    {
        get
        {
            TransitionList list = Transitions;
            return list != null ? list.transitions : null;
        }
    }

    public virtual void Start()
    {
        if (started)
            return;
        started = true;
        ScanChildren();
        LumoTransition[] list = TransitionArray;
        if (list != null)
        {
            for (int i = 0; i < list.Length; ++i)
                if (list[i] != null)
                    list[i].MainSubject = gameObject;
        }
        SetupTransitions();
    }

    bool TakesLayers()
    {
        return UIManager.Exists && gameObject.layer == UIManager.instance.gameObject.layer;
    }

    void ScanChildren()
    {
        children.Clear();
        Component[] found = GetComponentsInChildren(typeof(IUIObject), true);
        for (int i = 0; i < found.Length; ++i)
        {
            if (found[i] == this)
                continue;
            IUIObject o = (IUIObject)(object)found[i];
            if (TakesLayers())
                PanelManager.SetLayerRecursively(found[i].gameObject, gameObject.layer);
            children.Add(o);
            o.OfferContainer(this);
        }
        Component[] panels = GetComponentsInChildren(typeof(UIPanelBase), true);
        for (int i = 0; i < panels.Length; ++i)
        {
            if (panels[i] == this)
                continue;
            UIPanelBase p = (UIPanelBase)panels[i];
            if (TakesLayers())
                PanelManager.SetLayerRecursively(p.gameObject, gameObject.layer);
            childPanels.Add(p);
            p.OfferContainer(this);
        }
    }

    public virtual void SetupTransitions()
    {
        LumoTransition[] list = TransitionArray;
        if (list == null)
            return;
        if (endedHandler == null)
            endedHandler = OnTransitionEnded;
        for (int mode = 0; mode < 4 && mode < list.Length; ++mode)
            if (list[mode] != null)
                list[mode].AddCompletionHandler(endedHandler);
        for (int i = 0; i < children.Count; ++i)
        {
            Component c = children[i] as Component;
            if (c == null)
                continue;
            GameObject g = c.gameObject;
            AddExtraTargetToAll(g);
            if (!transitionSubjects.ContainsKey(g.GetInstanceID()))
                transitionSubjects[g.GetInstanceID()] = g;
        }
        AddSubjectsOfType(typeof(SpriteRoot));
        AddSubjectsOfType(typeof(SpriteText));
    }

    void AddSubjectsOfType(Type type)
    {
        Component[] found = GetComponentsInChildren(type, true);
        for (int i = 0; i < found.Length; ++i)
        {
            GameObject g = found[i].gameObject;
            if (transitionSubjects.ContainsKey(g.GetInstanceID()))
                continue;
            AddExtraTargetToAll(g);
            transitionSubjects[g.GetInstanceID()] = g;
        }
    }

    void AddExtraTargetToAll(GameObject g)
    {
        LumoTransition[] list = TransitionArray;
        if (list == null)
            return;
        for (int i = 0; i < list.Length; ++i)
            if (list[i] != null)
                list[i].AddExtraTarget(g);
    }

    void RemoveExtraTargetFromAll(GameObject g)
    {
        LumoTransition[] list = TransitionArray;
        if (list == null)
            return;
        for (int i = 0; i < list.Length; ++i)
            if (list[i] != null)
                list[i].RemoveExtraTarget(g);
    }

    public virtual void StartTransition(int mode)
    {
        // A request may reach a panel destroyed a moment ago (by an end
        // handler of the transition a manager stopped for it): nothing of
        // it is left to move.
        if (this == null)
            return;
        if (!started)
            Start();
        LumoTransition[] list = TransitionArray;
        if (list == null || mode < 0 || mode >= list.Length)
        {
            Debug.LogError("Panel \"" + name + "\" has no transition " + mode + ".");
            return;
        }
        StartAt(mode, list, mode == (int)TransitionMode.EnterForward || mode == (int)TransitionMode.EnterBack);
    }

    public void StartTransition(TransitionMode mode)
    {
        StartTransition((int)mode);
    }

    public virtual void StartTransition(string transName)
    {
        if (this == null)
            return;
        if (!started)
            Start();
        LumoTransition[] list = TransitionArray;
        if (list == null)
            return;
        for (int i = 0; i < list.Length; ++i)
        {
            if (list[i] != null && string.Equals(list[i].name, transName, StringComparison.OrdinalIgnoreCase))
                StartAt(i, list, i == 0 || i == 1);
        }
    }

    void StartAt(int mode, LumoTransition[] list, bool entering)
    {
        if (currentTransition != null)
            currentTransition.StopSafe();
        // The stopped transition's completion handlers may have destroyed
        // the panel: nothing is started on it (and no lock taken for it).
        if (this == null)
            return;
        currentMode = mode;
        // Transitions past the four modes take no lock (there is no flag for them).
        if (LocksInput(mode))
            TakeInputLock();
        currentTransition = list[mode];
        if (autoActivate && entering)
        {
            gameObject.SetActiveRecursively(true);
            Start();
        }
        if (currentTransition != null)
            currentTransition.Start();
    }

    bool LocksInput(int mode)
    {
        return lockInputWhileRunning != null && mode >= 0 && mode < lockInputWhileRunning.Length && mode < 4 && lockInputWhileRunning[mode];
    }

    // The panel holds at most one lock of the input manager, given back
    // when its transition ends or, failing that, when the panel goes: a
    // panel destroyed by a handler that runs before this one (or with its
    // transition under way) would otherwise leave every control deaf.
    [NonSerialized] bool holdsInputLock;

    void TakeInputLock()
    {
        if (holdsInputLock || !UIManager.Exists)
            return;
        UIManager.instance.AcquireInputLock();
        holdsInputLock = true;
    }

    void GiveInputLockBack()
    {
        if (!holdsInputLock)
            return;
        holdsInputLock = false;
        if (UIManager.Exists)
            UIManager.instance.ReleaseInputLock();
    }

    public virtual void OnDestroy()
    {
        GiveInputLockBack();
    }

    protected void OnTransitionEnded(LumoTransition t)
    {
        LumoTransition[] list = TransitionArray;
        // An earlier completion handler may have destroyed the panel: the
        // chain and the lock are still seen to, its object is not touched.
        bool gone = this == null;
        if (!gone && autoActivate && list != null &&
            ((list.Length > 2 && ReferenceEquals(t, list[2])) || (list.Length > 3 && ReferenceEquals(t, list[3]))))
            gameObject.SetActiveRecursively(false);
        // The chain is detached before it runs: a handler added meanwhile
        // waits for the next end instead of being dropped with this one.
        TransitionEndHandler chain = transitionEndHandler;
        transitionEndHandler = null;
        if (chain != null)
            chain(this, t);
        if (LocksInput(currentMode))
            GiveInputLockBack();
    }

    public void AddTransitionEndHandler(TransitionEndHandler h)
    {
        transitionEndHandler += h;
    }

    public LumoTransition GetTransition(int mode)
    {
        LumoTransition[] list = TransitionArray;
        if (list == null || mode < 0 || mode >= list.Length)
            return null;
        return list[mode];
    }

    public LumoTransition GetTransition(TransitionMode mode)
    {
        return GetTransition((int)mode);
    }

    public LumoTransition GetTransition(string transName)
    {
        LumoTransition[] list = TransitionArray;
        if (list == null)
            return null;
        for (int i = 0; i < list.Length; ++i)
            if (list[i] != null && string.Equals(list[i].name, transName, StringComparison.OrdinalIgnoreCase))
                return list[i];
        return null;
    }

    public string[] GetTransitionNames()
    {
        TransitionList list = Transitions;
        return list == null ? null : list.GetNames();
    }

    public void AttachChildAndParent(GameObject child)
    {
        if (KitValues.Missing(child, "Panel", name, "object to attach"))
            return;
        AttachChild(child);
        // Deactivated to match an inactive panel, the child's disabling
        // handlers may have destroyed it or the panel.
        if (!child || this == null)
            return;
        child.transform.parent = transform;
    }

    public static int ComparePanels(UIPanelBase a, UIPanelBase b)
    {
        // No panel sorts first.
        if (a == null || b == null)
            return a == null ? (b == null ? 0 : -1) : 1;
        return a.index - b.index;
    }

    // ---- container ----

    public void AttachChild(GameObject g)
    {
        // A container destroyed while its controls still name it (their
        // own object kept) holds nothing: it is not touched.
        if (this == null)
            return;
        if (KitValues.Missing(g, "Panel", name, "object to attach"))
            return;
        IUIObject o = UIObjects.ControlOf(g);
        if (o != null)
        {
            if (!ReferenceEquals(o.OwnerContainer, this))
                o.OwnerContainer = this;
            children.Add(o);
        }
        UIPanelBase p = (UIPanelBase)g.GetComponent(typeof(UIPanelBase));
        if (p != null)
        {
            if (!ReferenceEquals(p.OwnerContainer, this))
                p.OwnerContainer = this;
            childPanels.Add(p);
        }
        if (!gameObject.active)
        {
            g.SetActiveRecursively(false);
            if (!g || this == null)
                return;
        }
        AddTransitionSubject(g);
    }

    public void DetachChild(GameObject g)
    {
        if (this == null)
            return;
        if (KitValues.Missing(g, "Panel", name, "object to detach"))
            return;
        IUIObject o = UIObjects.ControlOf(g);
        if (o != null)
        {
            children.RemoveAll(x => ReferenceEquals(x, o));
            if (ReferenceEquals(o.OwnerContainer, this))
                o.OwnerContainer = null;
        }
        UIPanelBase p = (UIPanelBase)g.GetComponent(typeof(UIPanelBase));
        if (p != null)
        {
            childPanels.RemoveAll(x => ReferenceEquals(x, p));
            if (ReferenceEquals(p.OwnerContainer, this))
                p.OwnerContainer = null;
        }
        RemoveTransitionSubject(g);
    }

    public void AddTransitionSubject(GameObject g)
    {
        if (this == null)
            return;
        if (KitValues.Missing(g, "Panel", name, "object its transitions move"))
            return;
        int id = g.GetInstanceID();
        if (transitionSubjects.ContainsKey(id))
            return;
        transitionSubjects[id] = g;
        AddExtraTargetToAll(g);
    }

    public void RemoveTransitionSubject(GameObject g)
    {
        if (this == null)
            return;
        if (KitValues.Missing(g, "Panel", name, "object its transitions move"))
            return;
        int id = g.GetInstanceID();
        if (!transitionSubjects.ContainsKey(id))
            return;
        transitionSubjects.Remove(id);
        RemoveExtraTargetFromAll(g);
    }

    // ---- UI object ----

    // A leave (or a release outside) of a control of the panel while the
    // pointer is still over the panel is no leaving of the panel: the event
    // becomes a hover (or a release). True when the pointer did leave the
    // panel's collider; a panel without one never tells.
    protected bool PointerLeftPanel(ref POINTER_INFO ptr)
    {
        Collider own = collider;
        if (own == null)
            return false;
        if (!own.Raycast(ptr.currentRay, out scratchHit, ptr.rayLength))
            return true;
        ptr.eventKind = ptr.eventKind == POINTER_INFO.EventKind.LEAVE ? POINTER_INFO.EventKind.HOVER : POINTER_INFO.EventKind.UP;
        return false;
    }

    public virtual void HandlePointer(POINTER_INFO ptr)
    {
        UIObjects.ToContainer(ownerContainer, ref ptr);
    }

    // The user's pointer handler, first in a panel's own handling: it may
    // destroy the panel, and then nothing of the panel's handling goes on.
    protected bool RunPointerHandler(ref POINTER_INFO ptr)
    {
        if (pointerHandler != null)
            pointerHandler(ref ptr);
        return this != null;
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

    // Running kit animations of the panel stop where they are when it is
    // disabled, as the sprite controls' do.
    public virtual void StopAnimations()
    {
        if (Application.isPlaying && AnimationDriver.HasInstance())
            AnimationDriver.StopAnimationsOf(gameObject);
    }

    public virtual void OnDisable()
    {
        StopAnimations();
    }
}

// The kit's ready panel: the four transitions and nothing else.
public class BasicPanel : UIPanelBase
{
    public TransitionList transitionList = new TransitionList(new LumoTransition[]
    {
        new LumoTransition(KitTexts.PanelTransitionNames[0]), new LumoTransition(KitTexts.PanelTransitionNames[1]),
        new LumoTransition(KitTexts.PanelTransitionNames[2]), new LumoTransition(KitTexts.PanelTransitionNames[3])
    });

    public override TransitionList Transitions { get { return transitionList; } }

    public static BasicPanel Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (BasicPanel)go.AddComponent(typeof(BasicPanel));
    }

    public static BasicPanel Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (BasicPanel)go.AddComponent(typeof(BasicPanel));
    }
}
