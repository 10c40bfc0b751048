using System;
using VexelEngine;

// The toggle for objects that are not sprites: states shown by transitions
// alone; taps cycle over all but the last state, the disabled look.
public class ObjectToggleButton : ControlBase
{
    public string[] stateNames = new string[] { KitTexts.ToggleFirstState, KitTexts.ButtonStateNames[3] };
    public TransitionList[] stateTransitions = new TransitionList[]
    {
        new TransitionList(new LumoTransition[] { new LumoTransition(KitTexts.ToggleTransitionNames[0]) }),
        new TransitionList(new LumoTransition[] { new LumoTransition(KitTexts.ToggleTransitionNames[1]) })
    };
    [NonSerialized] public LumoTransition currentTransition;
    public MonoBehaviour invokeTarget;
    public string invokeMethod;
    public AudioSource toggleSound;
    public int toggleState;
    public int defaultState;
    public POINTER_INFO.EventKind invokeOnEvent = POINTER_INFO.EventKind.CLICK;
    public float invokeDelay;

    public static ObjectToggleButton Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (ObjectToggleButton)go.AddComponent(typeof(ObjectToggleButton));
    }

    public static ObjectToggleButton Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (ObjectToggleButton)go.AddComponent(typeof(ObjectToggleButton));
    }

    int StateCount { get { return stateNames != null ? stateNames.Length : 0; } }

    public int ToggleState { get { return toggleState; } }

    public string ToggleStateName { get { return toggleState < StateCount ? stateNames[toggleState] : null; } }

    public override string[] StateNames { get { return stateNames; } }

    public override TransitionList[] StateTransitions { get { return stateTransitions; } set { stateTransitions = value; } }

    public override TransitionList TransitionsOf(int state)
    {
        return stateTransitions != null && state >= 0 && state < stateTransitions.Length ? stateTransitions[state] : null;
    }

    LumoTransition FirstTransition(int state)
    {
        TransitionList list = TransitionsOf(state);
        return list != null && list.transitions != null && list.transitions.Length > 0 ? list.transitions[0] : null;
    }

    public override void Awake()
    {
        base.Awake();
        toggleState = defaultState;
    }

    public override void Start()
    {
        if (!Application.isPlaying)
            return;
        for (int s = 0; s < StateCount; ++s)
        {
            LumoTransition t = FirstTransition(s);
            if (t != null)
                t.MainSubject = gameObject;
        }
        if (collider == null)
            AddCollider();
    }

    void StartStateTransition(int state)
    {
        if (currentTransition != null)
            currentTransition.StopSafe();
        currentTransition = FirstTransition(state);
        if (currentTransition != null)
            currentTransition.Start();
    }

    // Wraps over the active states; fewer than two states stay at 0.
    public void SetToggleState(int s)
    {
        int active = StateCount - 1;
        toggleState = active < 1 ? 0 : ((s % active) + active) % active;
        StartStateTransition(toggleState);
    }

    public int Toggle()
    {
        SetToggleState(toggleState + 1);
        if (changeHandler != null)
            changeHandler(this);
        return toggleState;
    }

    public void SetToggleStateByName(string stateName)
    {
        for (int s = 0; s < StateCount; ++s)
        {
            if (string.Equals(stateNames[s], stateName, StringComparison.Ordinal))
            {
                SetToggleState(s);
                return;
            }
        }
    }

    public void ShowDisabled()
    {
        if (StateCount > 0)
            StartStateTransition(StateCount - 1);
    }

    public override bool InputEnabled
    {
        get { return inputEnabled; }
        set
        {
            inputEnabled = value;
            if (value)
                SetToggleState(toggleState);
            else
                ShowDisabled();
        }
    }

    public override void HandlePointer(POINTER_INFO ptr)
    {
        if (deleted)
            return;
        if (!inputEnabled || !gameObject.active)
        {
            base.HandlePointer(ptr);
            return;
        }
        if (pointerHandler != null)
            pointerHandler(ref ptr);
        if (ptr.eventKind == POINTER_INFO.EventKind.CLICK)
        {
            Toggle();
            if (toggleSound != null)
                toggleSound.PlayOneShot(toggleSound.clip);
        }
        if (ptr.eventKind == invokeOnEvent && invokeTarget != null && !string.IsNullOrEmpty(invokeMethod))
            invokeTarget.Invoke(invokeMethod, invokeDelay);
        base.HandlePointer(ptr);
    }

    public override void CopyFrom(IEditableControl other, int parts)
    {
        base.CopyFrom(other, parts);
        ObjectToggleButton b = other as ObjectToggleButton;
        if (b == null)
            return;
        if ((parts & COPY_PART.OPTIONS) != 0)
            defaultState = b.defaultState;
        if ((parts & COPY_PART.STATE) != 0)
        {
            currentTransition = b.currentTransition;
            if (Application.isPlaying)
                SetToggleState(b.toggleState);
        }
        if ((parts & COPY_PART.HANDLERS) != 0)
        {
            invokeTarget = b.invokeTarget;
            invokeMethod = b.invokeMethod;
            invokeOnEvent = b.invokeOnEvent;
            invokeDelay = b.invokeDelay;
        }
        if ((parts & COPY_PART.SOUND) != 0)
            toggleSound = b.toggleSound;
    }

    public override void EditorDrawTarget(int state, IEditorSelector selector)
    {
        if (selector == null)
            return;
        string method = invokeMethod;
        invokeTarget = selector.ChooseTarget(invokeTarget, ref method);
        invokeMethod = method;
    }
}

// The radio button for objects that are not sprites: on, off and disabled
// shown by transitions alone; groups as the sprite radio's.
public class ObjectRadioButton : ControlBase, IGroupedToggle
{
    [NonSerialized] public ChoiceGroup group;
    public string[] stateNames = (string[])KitTexts.RadioStateNames.Clone();
    public TransitionList[] stateTransitions = new TransitionList[]
    {
        RadioLists(1, 2), RadioLists(0, 2), RadioLists(0, 1)
    };
    [NonSerialized] public LumoTransition currentTransition;
    public MonoBehaviour invokeTarget;
    public string invokeMethod;
    public AudioSource clickSound;
    [NonSerialized] public int lookState;
    [NonSerialized] protected bool isOn;
    public bool groupByParent = true;
    public int groupKey;
    public bool startValue;
    public POINTER_INFO.EventKind invokeOnEvent = POINTER_INFO.EventKind.CLICK;
    public float invokeDelay;

    static TransitionList RadioLists(int a, int b)
    {
        return new TransitionList(new LumoTransition[]
        {
            new LumoTransition(KitTexts.RadioFromStateNames[a]), new LumoTransition(KitTexts.RadioFromStateNames[b])
        });
    }

    public static ObjectRadioButton Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (ObjectRadioButton)go.AddComponent(typeof(ObjectRadioButton));
    }

    public static ObjectRadioButton Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (ObjectRadioButton)go.AddComponent(typeof(ObjectRadioButton));
    }

    public override string[] StateNames { get { return stateNames; } }

    public override TransitionList[] StateTransitions { get { return stateTransitions; } set { stateTransitions = value; } }

    public override TransitionList TransitionsOf(int state)
    {
        return stateTransitions != null && state >= 0 && state < stateTransitions.Length ? stateTransitions[state] : null;
    }

    public void JoinGroup(int id)
    {
        if (group != null)
            group.members.Remove(this);
        groupKey = id;
        group = ChoiceGroup.FindOrCreate(id);
        group.members.Add(this);
        if (isOn)
            TurnOffOthers();
    }

    public void JoinGroup(GameObject g)
    {
        if (KitValues.Missing(g, "Radio button", name, "parent of the group to join"))
            return;
        JoinGroup(g.transform.GetHashCode());
    }

    void TurnOffOthers()
    {
        if (group == null)
            return;
        object[] members = group.members.ToArray();
        for (int i = 0; i < members.Length; ++i)
        {
            IGroupedToggle other = members[i] as IGroupedToggle;
            if (other == null || ReferenceEquals(other, this) || UIObjects.IsGone(other))
                continue;
            other.IsOn = false;
        }
    }

    public virtual bool IsOn
    {
        get { return isOn; }
        set
        {
            bool old = isOn;
            isOn = value;
            if (value)
                TurnOffOthers();
            UpdateVisuals();
            if (isOn != old && changeHandler != null)
                changeHandler(this);
        }
    }

    static readonly int[,] TransitionIndex = { { 0, 0, 1 }, { 0, 0, 1 }, { 0, 1, 0 } };

    void StartStateTransition(int newState, int previous)
    {
        if (currentTransition != null)
            currentTransition.StopSafe();
        int k = newState >= 0 && newState < 3 && previous >= 0 && previous < 3 ? TransitionIndex[newState, previous] : 0;
        TransitionList list = TransitionsOf(newState);
        currentTransition = list != null && list.transitions != null && k < list.transitions.Length ? list.transitions[k] : null;
        if (currentTransition != null)
            currentTransition.Start();
    }

    void UpdateVisuals()
    {
        int previous = lookState;
        lookState = !inputEnabled ? 2 : (isOn ? 0 : 1);
        StartStateTransition(lookState, previous);
    }

    public override bool InputEnabled
    {
        get { return inputEnabled; }
        set
        {
            inputEnabled = value;
            if (value)
            {
                UpdateVisuals();
            }
            else
            {
                StartStateTransition(2, lookState);
                lookState = 2;
            }
        }
    }

    public override void Awake()
    {
        base.Awake();
        isOn = startValue;
    }

    public override void Start()
    {
        lookState = !inputEnabled ? 2 : (isOn ? 0 : 1);
        if (Application.isPlaying)
        {
            for (int s = 0; s < 3; ++s)
            {
                TransitionList list = TransitionsOf(s);
                if (list == null || list.transitions == null)
                    continue;
                for (int i = 0; i < list.transitions.Length; ++i)
                    if (list.transitions[i] != null && (i == 0 || s == 2))
                        list.transitions[i].MainSubject = gameObject;
            }
            if (collider == null)
                AddCollider();
        }
        IsOn = isOn;
        if (groupByParent && transform.parent != null)
            JoinGroup(transform.parent.GetHashCode());
        else
            JoinGroup(groupKey);
    }

    public override void OnDestroy()
    {
        base.OnDestroy();
        if (group != null)
            group.members.Remove(this);
    }

    public override void HandlePointer(POINTER_INFO ptr)
    {
        if (deleted)
            return;
        if (!inputEnabled || !gameObject.active)
        {
            base.HandlePointer(ptr);
            return;
        }
        if (pointerHandler != null)
            pointerHandler(ref ptr);
        if (ptr.eventKind == invokeOnEvent)
        {
            IsOn = true;
            if (clickSound != null)
                clickSound.PlayOneShot(clickSound.clip);
            if (invokeTarget != null && !string.IsNullOrEmpty(invokeMethod))
                invokeTarget.Invoke(invokeMethod, invokeDelay);
        }
        base.HandlePointer(ptr);
    }

    public override void CopyFrom(IEditableControl other, int parts)
    {
        base.CopyFrom(other, parts);
        ObjectRadioButton b = other as ObjectRadioButton;
        if (b == null)
            return;
        if ((parts & COPY_PART.STATE) != 0)
        {
            currentTransition = b.currentTransition;
            if (Application.isPlaying)
                IsOn = b.isOn;
        }
        if ((parts & COPY_PART.OPTIONS) != 0)
        {
            group = b.group;
            startValue = b.startValue;
        }
        if ((parts & COPY_PART.HANDLERS) != 0)
        {
            invokeTarget = b.invokeTarget;
            invokeMethod = b.invokeMethod;
            invokeOnEvent = b.invokeOnEvent;
            invokeDelay = b.invokeDelay;
        }
        if ((parts & COPY_PART.SOUND) != 0)
            clickSound = b.clickSound;
    }

    public override void EditorDrawTarget(int state, IEditorSelector selector)
    {
        if (selector == null)
            return;
        string method = invokeMethod;
        invokeTarget = selector.ChooseTarget(invokeTarget, ref method);
        invokeMethod = method;
    }
}
