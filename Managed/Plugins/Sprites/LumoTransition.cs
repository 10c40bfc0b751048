using System;
using VexelEngine;

public delegate void TransitionCallback(LumoTransition transition);

// A running element animation of a transition.
public class TransitionNode : ILinkedListItem<TransitionNode>
{
    public LumoAnimation anim;
    TransitionNode prevNode;
    TransitionNode nextNode;

    public TransitionNode prev { get { return prevNode; } set { prevNode = value; } }
    public TransitionNode next { get { return nextNode; } set { nextNode = value; } }
}

// A further game object the colour elements also animate.
public class ExtraTargetNode : ILinkedListItem<ExtraTargetNode>
{
    public GameObject target;
    ExtraTargetNode prevNode;
    ExtraTargetNode nextNode;

    public ExtraTargetNode prev { get { return prevNode; } set { prevNode = value; } }
    public ExtraTargetNode next { get { return nextNode; } set { nextNode = value; } }
}

// A named recipe of kit animations a control plays when it enters a visual
// state: one element per animation kind with its settings. Starting it runs
// every element on the main subject (and the colour elements on the extra
// targets too); it reports completion once when its last finite element
// animation ends, and after an End or StopSafe that found something running.
[Serializable]
public class LumoTransition
{
    public string name;
    public ANIM_TYPE[] elementTypes = new ANIM_TYPE[0];
    public TransitionElementSettings[] elementSettings = new TransitionElementSettings[0];
    [NonSerialized] protected LumoLinkedList<TransitionNode> runningNodes;
    [NonSerialized] protected LumoLinkedList<TransitionNode> idleNodes = new LumoLinkedList<TransitionNode>();
    [NonSerialized] protected GameObject mainSubject;
    [NonSerialized] protected LumoLinkedList<ExtraTargetNode> extraTargets = new LumoLinkedList<ExtraTargetNode>();
    [NonSerialized] protected TransitionCallback completionDelegate;
    [NonSerialized] public bool dirty;
    [NonSerialized] protected bool forcedStop;
    // The handler every element animation completes through, made once.
    [NonSerialized] AnimCallback elementHandler;

    public LumoTransition(string name)
    {
        this.name = name;
    }

    // What scene data makes before it fills the fields in.
    LumoTransition() : this(null)
    {
    }

    public void AddCompletionHandler(TransitionCallback handler)
    {
        completionDelegate = (TransitionCallback)Delegate.Combine(completionDelegate, handler);
    }

    public void RemoveCompletionHandler(TransitionCallback handler)
    {
        completionDelegate = (TransitionCallback)Delegate.Remove(completionDelegate, handler);
    }

    public GameObject MainSubject { get { return mainSubject; } set { mainSubject = value; } }

    public LumoLinkedList<ExtraTargetNode> ExtraTargets { get { return extraTargets; } }

    // The running element animations (for checks and tools).
    public int RunningCount
    {
        get
        {
            ForgetTakenBack();
            return runningNodes == null ? 0 : runningNodes.Count;
        }
    }

    // A node whose animation no longer points back at it lost that animation
    // to the driver (a level load pools what runs, without callbacks), and
    // the pool may since have handed it to another object: the node is let
    // go without touching the animation.
    static bool TakenBack(TransitionNode node)
    {
        return node.anim == null || !ReferenceEquals(node.anim.Data, node);
    }

    void ForgetTakenBack()
    {
        if (runningNodes == null || runningNodes.Count == 0)
            return;
        TransitionNode node = runningNodes.Head;
        while (node != null)
        {
            TransitionNode following = node.next;
            if (TakenBack(node))
                ReleaseNode(node);
            node = following;
        }
    }

    // Whether a finite element animation still runs: until then the
    // transition has not reported its completion.
    public bool FiniteRunning
    {
        get
        {
            if (runningNodes == null)
                return false;
            for (TransitionNode n = runningNodes.Head; n != null; n = n.next)
            {
                if (!TakenBack(n) && n.anim.Duration >= 0f)
                    return true;
            }
            return false;
        }
    }

    internal AnimCallback ElementHandler
    {
        get
        {
            if (elementHandler == null)
                elementHandler = OnAnimationCompleted;
            return elementHandler;
        }
    }

    public void AddExtraTarget(GameObject target)
    {
        if (extraTargets == null)
            extraTargets = new LumoLinkedList<ExtraTargetNode>();
        ExtraTargetNode node = new ExtraTargetNode();
        node.target = target;
        extraTargets.Add(node);
    }

    // The matching target added last goes; others stay.
    public void RemoveExtraTarget(GameObject target)
    {
        if (extraTargets == null)
            return;
        ExtraTargetNode saved = extraTargets.Current;
        if (extraTargets.Rewind())
        {
            do
            {
                if (extraTargets.Current.target == target)
                {
                    ExtraTargetNode found = extraTargets.Current;
                    if (ReferenceEquals(saved, found))
                        saved = null;
                    extraTargets.Remove(found);
                    break;
                }
            } while (extraTargets.MoveNext());
        }
        extraTargets.Current = saved;
    }

    bool HasExtraTargets { get { return extraTargets != null && extraTargets.Count > 0; } }

    public void Start()
    {
        if (mainSubject == null && !HasExtraTargets)
            return;
        StopSafe();
        AnimationDriver.StartTransition(this);
        if (runningNodes == null || runningNodes.Count == 0)
            CallCompletion();
    }

    // The driver's side of Start: one animation per element and target.
    internal void StartAnimations()
    {
        if (elementTypes == null)
            return;
        for (int i = 0; i < elementTypes.Length; ++i)
        {
            ANIM_TYPE kind = elementTypes[i];
            TransitionElementSettings settings = elementSettings != null && i < elementSettings.Length ? elementSettings[i] : null;
            // Scene data may hold a kind no animation has, or lack settings.
            if ((int)kind < 0 || (int)kind > (int)ANIM_TYPE.Pitch || settings == null)
            {
                Debug.LogError("Transition \"" + name + "\": element " + i + " has " +
                               (settings == null ? "no settings" : "an unknown animation kind (" + (int)kind + ")") + " and was skipped");
                continue;
            }
            if (kind == ANIM_TYPE.SpriteColor || kind == ANIM_TYPE.MaterialColor || kind == ANIM_TYPE.TextColor)
            {
                if (extraTargets != null && extraTargets.Rewind())
                {
                    do
                    {
                        StartElement(kind, settings, extraTargets.Current.target);
                    } while (extraTargets.MoveNext());
                }
            }
            if (mainSubject == null)
                continue;
            StartElement(kind, settings, mainSubject);
        }
    }

    void StartElement(ANIM_TYPE kind, TransitionElementSettings settings, GameObject target)
    {
        // A destroyed extra target has none of the components a colour needs.
        if (target == null)
            return;
        LumoAnimation anim = AnimationDriver.GetAnimation(kind);
        settings.Owner = this;
        if (!anim.Start(target, settings))
        {
            AnimationDriver.RegisterAnimation(anim);
            return;
        }
        if (anim.Running)
        {
            TransitionNode node = TakeNode();
            node.anim = anim;
            anim.Data = node;
        }
    }

    public TransitionNode TakeNode()
    {
        if (runningNodes == null)
            runningNodes = new LumoLinkedList<TransitionNode>();
        if (idleNodes == null)
            idleNodes = new LumoLinkedList<TransitionNode>();
        TransitionNode node = idleNodes.Head;
        if (node != null)
            idleNodes.Remove(node);
        else
            node = new TransitionNode();
        runningNodes.Add(node);
        return node;
    }

    void ReleaseNode(TransitionNode node)
    {
        runningNodes.Remove(node);
        idleNodes.Add(node);
        node.anim = null;
    }

    public void OnAnimationCompleted(LumoAnimation anim)
    {
        if (anim == null)
            return;
        TransitionNode node = anim.Data as TransitionNode;
        if (node == null || runningNodes == null)
            return;
        anim.Data = null;
        ReleaseNode(node);
        if (completionDelegate == null || forcedStop)
            return;
        // Only repeating elements may still run. A zero-length element that
        // waits out its delay is finite too: it holds completion back.
        TransitionNode saved = runningNodes.Current;
        bool finiteLeft = false;
        if (runningNodes.Rewind())
        {
            do
            {
                LumoAnimation other = runningNodes.Current.anim;
                if (!TakenBack(runningNodes.Current) && other.Duration >= 0f)
                {
                    finiteLeft = true;
                    break;
                }
            } while (runningNodes.MoveNext());
        }
        runningNodes.Current = saved;
        if (!finiteLeft)
            CallCompletion();
    }

    public void CallCompletion()
    {
        if (!forcedStop && completionDelegate != null)
            completionDelegate(this);
    }

    public void End()
    {
        ForgetTakenBack();
        if (runningNodes == null || runningNodes.Count == 0)
            return;
        StopRunning(true);
        CallCompletion();
    }

    // Relative animations end (no half-applied move stays), others stop
    // where they are.
    public void StopSafe()
    {
        if (runningNodes == null)
            return;
        ForgetTakenBack();
        TransitionNode saved = runningNodes.Current;
        if (runningNodes.Count > 0)
        {
            StopRunning(false);
            CallCompletion();
        }
        runningNodes.Current = saved;
    }

    void StopRunning(bool endAll)
    {
        forcedStop = true;
        try
        {
            if (runningNodes.Rewind())
            {
                do
                {
                    TransitionNode node = runningNodes.Current;
                    LumoAnimation anim = node.anim;
                    if (anim != null)
                    {
                        anim.CompletedDelegate = null;
                        AnimationDriver.StopAnimation(anim, endAll || anim.Mode == VALUE_MODE.By);
                    }
                    ReleaseNode(node);
                } while (runningNodes.MoveNext());
            }
        }
        finally
        {
            forcedStop = false;
        }
    }

    public void Pause()
    {
        SetPausedAll(true);
    }

    public void Resume()
    {
        SetPausedAll(false);
    }

    void SetPausedAll(bool value)
    {
        ForgetTakenBack();
        if (runningNodes == null || !runningNodes.Rewind())
            return;
        do
        {
            if (runningNodes.Current.anim != null)
                runningNodes.Current.anim.SetPaused(value);
        } while (runningNodes.MoveNext());
    }

    public int AddElement()
    {
        dirty = true;
        int index = elementTypes == null ? 0 : elementTypes.Length;
        ANIM_TYPE[] types = new ANIM_TYPE[index + 1];
        TransitionElementSettings[] settings = new TransitionElementSettings[index + 1];
        if (elementTypes != null)
            Array.Copy(elementTypes, types, index);
        if (elementSettings != null)
            Array.Copy(elementSettings, settings, Math.Min(index, elementSettings.Length));
        types[index] = ANIM_TYPE.Position;
        settings[index] = new TransitionElementSettings(this);
        elementTypes = types;
        elementSettings = settings;
        return index;
    }

    public TransitionElementSettings AddElement(ANIM_TYPE kind)
    {
        int index = AddElement();
        elementTypes[index] = kind;
        return elementSettings[index];
    }

    public void DeleteElement(int index)
    {
        int count = elementTypes == null ? 0 : elementTypes.Length;
        if (index < 0 || index >= count)
            throw new IndexOutOfRangeException("Transition \"" + name + "\" has no element " + index);
        dirty = true;
        ANIM_TYPE[] types = new ANIM_TYPE[count - 1];
        TransitionElementSettings[] settings = new TransitionElementSettings[count - 1];
        for (int i = 0, j = 0; i < count; ++i)
        {
            if (i == index)
                continue;
            types[j] = elementTypes[i];
            settings[j] = elementSettings != null && i < elementSettings.Length ? elementSettings[i] : null;
            ++j;
        }
        elementTypes = types;
        elementSettings = settings;
    }

    public void SetElementType(int index, ANIM_TYPE kind)
    {
        if (elementTypes == null || index < 0 || index >= elementTypes.Length)
            return;
        if (elementTypes[index] != kind)
            dirty = true;
        elementTypes[index] = kind;
    }

    public string[] GetElementNames()
    {
        if (elementTypes == null)
            return new string[0];
        string[] names = new string[elementTypes.Length];
        for (int i = 0; i < elementTypes.Length; ++i)
        {
            names[i] = i + " - " + elementTypes[i];
            if (elementSettings != null && i < elementSettings.Length && elementSettings[i] != null)
                elementSettings[i].Owner = this;
        }
        return names;
    }

    public void CopyFrom(LumoTransition source)
    {
        if (KitValues.Missing(source, "Transition", name, "transition to copy"))
            return;
        dirty = false;
        if (source.elementTypes == null)
            return;
        elementTypes = new ANIM_TYPE[source.elementTypes.Length];
        Array.Copy(source.elementTypes, elementTypes, elementTypes.Length);
        int count = source.elementSettings == null ? 0 : source.elementSettings.Length;
        elementSettings = new TransitionElementSettings[count];
        for (int i = 0; i < count; ++i)
        {
            elementSettings[i] = new TransitionElementSettings(this);
            if (source.elementSettings[i] != null)
                elementSettings[i].CopyFrom(source.elementSettings[i]);
        }
    }
}

// The settings of one transition element; which fields a kind reads is up
// to the kind. A new element moves its subject to vector1 at once.
[Serializable]
public partial class TransitionElementSettings
{
    [NonSerialized] protected LumoTransition owner;
    public string clipName = "";
    public VALUE_MODE mode = VALUE_MODE.To;
    public float delay;
    public float duration;
    public bool pingPong;
    public bool restartOnRepeat;
    public bool repeatDelay;
    public EASE_CURVE curve = EASE_CURVE.Linear;
    public Color color1 = Color.white;
    public Color color2 = Color.white;
    public Vector3 vector1;
    public Vector3 vector2;
    public Vector3 vector3;
    public float value1;
    public float value2;

    public TransitionElementSettings(LumoTransition owner)
    {
        this.owner = owner;
    }

    // What scene data makes; the transition gives it its owner when it runs.
    TransitionElementSettings() : this(null)
    {
    }

    public LumoTransition Owner { get { return owner; } set { owner = value; } }

    public void CopyFrom(TransitionElementSettings source)
    {
        if (KitValues.Missing(source, "Transition element", clipName ?? "", "settings to copy"))
            return;
        clipName = source.clipName;
        mode = source.mode;
        delay = source.delay;
        duration = source.duration;
        pingPong = source.pingPong;
        restartOnRepeat = source.restartOnRepeat;
        repeatDelay = source.repeatDelay;
        curve = source.curve;
        color1 = source.color1;
        color2 = source.color2;
        vector1 = source.vector1;
        vector2 = source.vector2;
        vector3 = source.vector3;
        value1 = source.value1;
        value2 = source.value2;
    }
}

// The transitions a control plays for one of its visual states.
[Serializable]
public class TransitionList
{
    public LumoTransition[] transitions;

    public TransitionList(LumoTransition[] list)
    {
        transitions = list;
    }

    public TransitionList()
    {
        transitions = new LumoTransition[0];
    }

    public void CopyToOthers(int index, bool force)
    {
        if (transitions == null || index < 0 || index >= transitions.Length)
            return;
        LumoTransition source = transitions[index];
        if (!force && (source.elementTypes == null || source.elementTypes.Length < 1))
            return;
        for (int j = 0; j < transitions.Length; ++j)
        {
            if (j == index || transitions[j] == null)
                continue;
            if (!force && transitions[j].dirty)
                continue;
            transitions[j].CopyFrom(source);
        }
    }

    public void CopyToOthers(int index)
    {
        CopyToOthers(index, false);
    }

    public void ForceCopyToOthers(int index)
    {
        CopyToOthers(index, true);
    }

    public void MarkAllDirty()
    {
        for (int i = 0; i < transitions.Length; ++i)
        {
            if (transitions[i] != null)
                transitions[i].dirty = true;
        }
    }

    public string[] GetNames()
    {
        if (transitions == null)
            return null;
        string[] names = new string[transitions.Length];
        for (int i = 0; i < transitions.Length; ++i)
            names[i] = transitions[i] != null ? transitions[i].name : null;
        return names;
    }

    public void CopyTo(TransitionList destination, bool copyFlags)
    {
        if (destination == null || destination.transitions == null || transitions == null)
            return;
        for (int i = 0; i < transitions.Length && i < destination.transitions.Length; ++i)
        {
            if (destination.transitions[i] == null || transitions[i] == null)
                continue;
            destination.transitions[i].CopyFrom(transitions[i]);
            if (copyFlags)
                destination.transitions[i].dirty = transitions[i].dirty;
        }
    }

    public void CopyTo(TransitionList destination)
    {
        CopyTo(destination, false);
    }

    public void CloneTo(TransitionList destination, bool copyFlags)
    {
        if (destination == null || destination.transitions == null || transitions == null)
            return;
        destination.transitions = new LumoTransition[transitions.Length];
        for (int i = 0; i < transitions.Length; ++i)
            destination.transitions[i] = new LumoTransition(transitions[i] != null ? transitions[i].name : null);
        CopyTo(destination, copyFlags);
    }

    public void CloneTo(TransitionList destination)
    {
        CloneTo(destination, false);
    }
}
