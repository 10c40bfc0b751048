using System;
using VexelEngine;

// The kit's push button: four visual states (its own frame animations, layer
// sprites that switch along, captions) and one transition per state change,
// chosen by the state it comes from. On one pointer event kind it fires: a
// click sound, a method invoked by name on a script, the change handlers.
public class StateButton : SpriteControlBase
{
    public enum ControlState
    {
        Normal = 0,
        Over = 1,
        Active = 2,
        Disabled = 3
    }

    public SpriteAnimationClip[] stateClips = new SpriteAnimationClip[]
    {
        new SpriteAnimationClip(KitTexts.ButtonStateNames[0]), new SpriteAnimationClip(KitTexts.ButtonStateNames[1]),
        new SpriteAnimationClip(KitTexts.ButtonStateNames[2]), new SpriteAnimationClip(KitTexts.ButtonStateNames[3])
    };
    public string[] stateCaptions = new string[] { KitTexts.KeepTextMarker, KitTexts.KeepTextMarker, KitTexts.KeepTextMarker, KitTexts.KeepTextMarker };
    public TransitionList[] stateTransitions = new TransitionList[]
    {
        From(0, 1, 2, 3), From(1, 0, 2), From(2, 0, 1), From(3, 0, 1, 2)
    };
    [NonSerialized] public LumoTransition currentTransition;
    public SpriteRoot[] layerSprites = new SpriteRoot[0];
    public MonoBehaviour invokeTarget;
    public string invokeMethod;
    public AudioSource hoverSound;
    public AudioSource clickSound;
    [NonSerialized] public int[,] layerStateAnims;
    public ControlState controlState = ControlState.Normal;
    public POINTER_INFO.EventKind invokeOnEvent = POINTER_INFO.EventKind.CLICK;
    public float invokeDelay;
    public bool repeatWhileActive;
    public bool finishActiveTransition;
    [NonSerialized] protected bool transitionQueued;
    [NonSerialized] protected int queuedTransitionIndex;
    [NonSerialized] TransitionCallback queuedHandler;

    // The list of transitions into a state: one per state it can come from,
    // named after that state. The first argument is the target state.
    internal static TransitionList From(int target, params int[] sources)
    {
        LumoTransition[] list = new LumoTransition[sources.Length];
        for (int i = 0; i < sources.Length; ++i)
            list[i] = new LumoTransition(KitTexts.ButtonFromStateNames[sources[i]]);
        return new TransitionList(list);
    }

    public static StateButton Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (StateButton)go.AddComponent(typeof(StateButton));
    }

    public static StateButton Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (StateButton)go.AddComponent(typeof(StateButton));
    }

    public override SpriteAnimationClip[] Clips { get { return stateClips; } set { stateClips = value; } }

    public override TransitionList[] StateTransitions { get { return stateTransitions; } set { stateTransitions = value; } }

    public override TransitionList TransitionsOf(int state)
    {
        return stateTransitions != null && state >= 0 && state < stateTransitions.Length ? stateTransitions[state] : null;
    }

    public override string GetStateCaption(int state)
    {
        return stateCaptions != null && state >= 0 && state < stateCaptions.Length ? stateCaptions[state] : null;
    }

    public override void SetStateCaption(int state, string caption)
    {
        if (stateCaptions != null && state >= 0 && state < stateCaptions.Length)
            stateCaptions[state] = caption;
    }

    public ControlState GetControlState()
    {
        return controlState;
    }

    public override bool InputEnabled
    {
        get { return inputEnabled; }
        set
        {
            inputEnabled = value;
            SetControlState(value ? ControlState.Normal : ControlState.Disabled);
        }
    }

    public override void Start()
    {
        base.Start();
        if (Application.isPlaying)
        {
            SpriteRoot[] layers = layerSprites ?? new SpriteRoot[0];
            int present = 0;
            for (int i = 0; i < layers.Length; ++i)
                if (layers[i] != null)
                    ++present;
            SpriteRoot[] group = new SpriteRoot[present];
            present = 0;
            for (int i = 0; i < layers.Length; ++i)
                if (layers[i] != null)
                    group[present++] = layers[i];
            layerGroups = new SpriteRoot[][] { group };

            if (stateTransitions != null)
            {
                for (int s = 0; s < stateTransitions.Length; ++s)
                {
                    LumoTransition[] list = stateTransitions[s] != null ? stateTransitions[s].transitions : null;
                    if (list == null)
                        continue;
                    for (int t = 0; t < list.Length; ++t)
                        if (list[t] != null)
                            list[t].MainSubject = gameObject;
                }
            }

            layerStateAnims = new int[layers.Length, 4];
            for (int i = 0; i < layers.Length; ++i)
            {
                for (int k = 0; k < 4; ++k)
                    layerStateAnims[i, k] = -1;
                SpriteRoot layer = layers[i];
                if (layer == null)
                {
                    Debug.LogError("Button \"" + name + "\" has a missing layer sprite (number " + i + ").");
                    continue;
                }
                for (int k = 0; k < 4; ++k)
                {
                    int index = layer.GetStateIndex(KitTexts.ButtonLayerNames[k]);
                    layerStateAnims[i, k] = index;
                    TransitionList into = TransitionsOf(k);
                    if (index == -1 || into == null || into.transitions == null)
                        continue;
                    for (int t = 0; t < into.transitions.Length; ++t)
                        if (into.transitions[t] != null)
                            into.transitions[t].AddExtraTarget(layer.gameObject);
                }
                int now = layerStateAnims[i, (int)controlState];
                if (now != -1)
                    layer.SetState(now);
                else
                    layer.Hide(true);
            }
            if (collider == null)
                AddCollider();
            SetState((int)controlState);
        }
        if (managed && hidden)
            Hide(true);
    }

    public virtual void SetControlState(ControlState s)
    {
        // A state outside the four has no look, layers or caption.
        if ((int)s < (int)ControlState.Normal || (int)s > (int)ControlState.Disabled)
        {
            KitValues.Refuse("State button", name, "state", ((int)s).ToString(), "not one of its four states");
            return;
        }
        if (s == controlState)
            return;
        ControlState previous = controlState;
        controlState = s;
        int k = (int)s;
        if (animations != null && k < animations.Length && animations[k] != null && animations[k].FrameCount > 0)
            SetState(k);
        ApplyStateCaption(k);
        inputEnabled = s != ControlState.Disabled;
        UpdateCollider();
        // Before Start there is no layer table: the layers follow at Start.
        if (layerStateAnims != null && layerSprites != null)
        {
            int rows = layerStateAnims.GetLength(0);
            for (int i = 0; i < rows && i < layerSprites.Length; ++i)
            {
                SpriteRoot layer = layerSprites[i];
                if (layer == null)
                    continue;
                int index = layerStateAnims[i, k];
                if (index != -1)
                {
                    if (layer.IsHidden)
                        layer.Hide(false);
                    layer.SetState(index);
                }
                else if (!layer.IsHidden)
                {
                    layer.Hide(true);
                }
            }
        }
        if (finishActiveTransition && currentTransition != null && IsActiveTransition(currentTransition))
        {
            QueueStateTransition(k, (int)ControlState.Active);
            return;
        }
        if (currentTransition != null)
            currentTransition.StopSafe();
        StartStateTransition(k, (int)previous);
    }

    bool IsActiveTransition(LumoTransition t)
    {
        TransitionList active = TransitionsOf((int)ControlState.Active);
        if (active == null || active.transitions == null)
            return false;
        for (int i = 0; i < active.transitions.Length && i < 2; ++i)
            if (ReferenceEquals(active.transitions[i], t))
                return true;
        return false;
    }

    // Row: the new state; column: the previous one.
    static readonly int[] TransitionIndex = { 0, 0, 1, 2, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 0 };

    public static int GetTransitionIndex(int newState, int previous)
    {
        if (newState < 0 || newState > 3 || previous < 0 || previous > 3)
            return 0;
        return TransitionIndex[newState * 4 + previous];
    }

    LumoTransition TransitionAt(int state, int index)
    {
        TransitionList list = TransitionsOf(state);
        if (list == null || list.transitions == null || index < 0 || index >= list.transitions.Length)
            return null;
        return list.transitions[index];
    }

    protected void StartStateTransition(int newState, int previous)
    {
        currentTransition = TransitionAt(newState, GetTransitionIndex(newState, previous));
        if (currentTransition != null && StartsTransitions)
            currentTransition.Start();
    }

    protected void QueueStateTransition(int newState, int previous)
    {
        if (deleted)
            return;
        queuedTransitionIndex = GetTransitionIndex(newState, previous);
        // An Active transition that already completed reports no completion
        // again: the queued one starts now.
        if (!transitionQueued && !currentTransition.FiniteRunning)
        {
            StartQueued();
            return;
        }
        if (!transitionQueued)
        {
            if (queuedHandler == null)
                queuedHandler = OnQueuedTransitionDone;
            currentTransition.AddCompletionHandler(queuedHandler);
        }
        transitionQueued = true;
    }

    void StartQueued()
    {
        currentTransition = TransitionAt((int)controlState, queuedTransitionIndex);
        if (currentTransition != null && StartsTransitions)
            currentTransition.Start();
        transitionQueued = false;
    }

    void OnQueuedTransitionDone(LumoTransition t)
    {
        t.RemoveCompletionHandler(queuedHandler);
        if (deleted)
            return;
        StartQueued();
    }

    public override void OnPointer(ref POINTER_INFO ptr)
    {
        if (!PointerIsLive(ref ptr) || !RunPointerHandler(ref ptr))
            return;
        switch (ptr.eventKind)
        {
            case POINTER_INFO.EventKind.DOWN:
            case POINTER_INFO.EventKind.DRAG_MOVE:
                SetControlState(ControlState.Active);
                break;
            case POINTER_INFO.EventKind.UP:
            case POINTER_INFO.EventKind.CLICK:
                SetControlState(UIObjects.ReleasedOver(ref ptr, this) ? ControlState.Over : ControlState.Normal);
                break;
            case POINTER_INFO.EventKind.HOVER:
                if (controlState != ControlState.Over)
                {
                    SetControlState(ControlState.Over);
                    if (hoverSound != null)
                        hoverSound.PlayOneShot(hoverSound.clip);
                }
                break;
            case POINTER_INFO.EventKind.LEAVE:
            case POINTER_INFO.EventKind.UP_OUTSIDE:
                SetControlState(ControlState.Normal);
                break;
        }
        if (deleted)
            return;
        base.OnPointer(ref ptr);
        if (deleted)
            return;
        Fire(ref ptr);
    }

    protected void Fire(ref POINTER_INFO ptr)
    {
        bool fires = repeatWhileActive ? controlState == ControlState.Active : ptr.eventKind == invokeOnEvent;
        if (!fires)
            return;
        if (ptr.eventKind == invokeOnEvent && clickSound != null)
            clickSound.PlayOneShot(clickSound.clip);
        // A missing method name would make the engine raise inside the
        // dispatch: such a button only runs its handlers.
        if (invokeTarget != null && !string.IsNullOrEmpty(invokeMethod))
            invokeTarget.Invoke(invokeMethod, invokeDelay);
        if (changeHandler != null)
            changeHandler(this);
    }

    public override void OnDisable()
    {
        base.OnDisable();
        if (AnimationDriver.HasInstance() && !deleted && controlState != ControlState.Disabled)
            SetControlState(ControlState.Normal);
    }

    public override void InitUVs()
    {
        ShowFirstFrameOf(0);
    }

    public override void CopyFrom(SpriteRoot s, int parts)
    {
        base.CopyFrom(s, parts);
        StateButton b = s as StateButton;
        if (b == null)
            return;
        if ((parts & COPY_PART.STATE) != 0)
        {
            currentTransition = b.currentTransition;
            if (Application.isPlaying)
                SetControlState(b.controlState);
        }
        if ((parts & COPY_PART.HANDLERS) != 0)
        {
            invokeTarget = b.invokeTarget;
            invokeMethod = b.invokeMethod;
            invokeOnEvent = b.invokeOnEvent;
            invokeDelay = b.invokeDelay;
        }
        if ((parts & COPY_PART.SOUND) != 0)
        {
            hoverSound = b.hoverSound;
            clickSound = b.clickSound;
        }
        if ((parts & COPY_PART.OPTIONS) != 0)
            repeatWhileActive = b.repeatWhileActive;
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
