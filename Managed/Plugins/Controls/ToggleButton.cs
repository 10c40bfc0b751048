using System;
using VexelEngine;

// A button that steps to its next state on each tap and wraps after its last
// active one; its last state is the disabled look, shown while input is off.
// One animation, caption and transition per state; layers follow the state.
public class ToggleButton : SpriteControlBase
{
    public SpriteAnimationClip[] stateClips = new SpriteAnimationClip[]
    {
        new SpriteAnimationClip(KitTexts.ToggleFirstState), new SpriteAnimationClip(KitTexts.ButtonStateNames[3])
    };
    public string[] stateCaptions = new string[] { KitTexts.KeepTextMarker, KitTexts.KeepTextMarker, KitTexts.KeepTextMarker, KitTexts.KeepTextMarker };
    public TransitionList[] stateTransitions = new TransitionList[]
    {
        new TransitionList(new LumoTransition[] { new LumoTransition(KitTexts.ToggleTransitionNames[0]) }),
        new TransitionList(new LumoTransition[] { new LumoTransition(KitTexts.ToggleTransitionNames[1]) })
    };
    [NonSerialized] public LumoTransition currentTransition;
    public SpriteRoot[] layerSprites = new SpriteRoot[0];
    public MonoBehaviour invokeTarget;
    public string invokeMethod;
    public AudioSource toggleSound;
    [NonSerialized] public int[,] layerStateAnims;
    public int toggleState;
    public int defaultState;
    public POINTER_INFO.EventKind invokeOnEvent = POINTER_INFO.EventKind.CLICK;
    public float invokeDelay;

    public static ToggleButton Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (ToggleButton)go.AddComponent(typeof(ToggleButton));
    }

    public static ToggleButton Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (ToggleButton)go.AddComponent(typeof(ToggleButton));
    }

    int StateCount { get { return stateClips != null ? stateClips.Length : 0; } }

    public int ToggleState { get { return toggleState; } }

    public string ToggleStateName
    {
        get { return toggleState < StateCount && stateClips[toggleState] != null ? stateClips[toggleState].name : null; }
    }

    public override SpriteAnimationClip[] Clips { get { return stateClips; } set { stateClips = value; } }

    public override TransitionList[] StateTransitions { get { return stateTransitions; } set { stateTransitions = value; } }

    public override TransitionList TransitionsOf(int state)
    {
        return stateTransitions != null && state >= 0 && state < stateTransitions.Length ? stateTransitions[state] : null;
    }

    // A state past the captions keeps the text.
    public override string GetStateCaption(int state)
    {
        return stateCaptions != null && state >= 0 && state < stateCaptions.Length ? stateCaptions[state] : KitTexts.KeepTextMarker;
    }

    public override void SetStateCaption(int state, string caption)
    {
        if (stateCaptions != null && state >= 0 && state < stateCaptions.Length)
            stateCaptions[state] = caption;
    }

    public override SpriteAnimationClip DefaultClip()
    {
        return defaultState >= 0 && defaultState < StateCount ? stateClips[defaultState] : null;
    }

    public override SpriteFrameData DefaultFrameData()
    {
        SpriteAnimationClip clip = DefaultClip();
        return clip != null && clip.frames != null && clip.frames.Length > 0 ? clip.frames[0] : null;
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
        base.Start();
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
        if (Application.isPlaying)
        {
            int n = StateCount;
            layerStateAnims = new int[layers.Length, n];
            for (int s = 0; s < n; ++s)
            {
                LumoTransition first = FirstTransition(s);
                if (first != null)
                    first.MainSubject = gameObject;
                for (int i = 0; i < layers.Length; ++i)
                {
                    layerStateAnims[i, s] = -1;
                    if (layers[i] == null)
                    {
                        Debug.LogError("Toggle button \"" + name + "\" has a missing layer sprite (number " + i + ").");
                        continue;
                    }
                    int index = stateClips[s] != null ? layers[i].GetStateIndex(stateClips[s].name) : -1;
                    layerStateAnims[i, s] = index;
                    if (index != -1 && first != null)
                        first.AddExtraTarget(layers[i].gameObject);
                }
            }
            if (collider == null)
                AddCollider();
            SetToggleState(toggleState);
        }
        if (managed && hidden)
            Hide(true);
    }

    // States wrap over the active ones, 0 .. N-2: the last, the disabled
    // look, shows only through ShowDisabled. Fewer than two states stay at 0.
    public virtual void SetToggleState(int s)
    {
        int active = StateCount - 1;
        toggleState = active < 1 ? 0 : ((s % active) + active) % active;
        if (StateCount == 0)
            return;
        SetState(toggleState);
        ApplyStateCaption(toggleState);
        UpdateCollider();
        if (layerStateAnims != null && layerSprites != null)
        {
            for (int i = 0; i < layerSprites.Length && i < layerStateAnims.GetLength(0); ++i)
            {
                SpriteRoot layer = layerSprites[i];
                if (layer == null || toggleState >= layerStateAnims.GetLength(1))
                    continue;
                int index = layerStateAnims[i, toggleState];
                if (index != -1)
                {
                    layer.Hide(false);
                    layer.SetState(index);
                }
                else
                {
                    layer.Hide(true);
                }
            }
        }
        StartStateTransition(toggleState);
    }

    void StartStateTransition(int state)
    {
        if (currentTransition != null)
            currentTransition.StopSafe();
        currentTransition = FirstTransition(state);
        if (currentTransition != null && StartsTransitions)
            currentTransition.Start();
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
            if (stateClips[s] != null && string.Equals(stateClips[s].name, stateName, StringComparison.Ordinal))
            {
                SetToggleState(s);
                return;
            }
        }
    }

    public void ShowDisabled()
    {
        int last = StateCount - 1;
        if (last < 0)
            return;
        SetState(last);
        if (layerStateAnims != null && last < layerStateAnims.GetLength(1))
        {
            for (int i = 0; i < layerSprites.Length && i < layerStateAnims.GetLength(0); ++i)
            {
                if (layerSprites[i] != null && layerStateAnims[i, last] != -1)
                    layerSprites[i].SetState(layerStateAnims[i, last]);
            }
        }
        StartStateTransition(last);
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

    public override void OnPointer(ref POINTER_INFO ptr)
    {
        if (!PointerIsLive(ref ptr) || !RunPointerHandler(ref ptr))
            return;
        if (ptr.eventKind == POINTER_INFO.EventKind.CLICK)
        {
            Toggle();
            if (deleted)
                return;
            if (toggleSound != null)
                toggleSound.PlayOneShot(toggleSound.clip);
        }
        if (ptr.eventKind == invokeOnEvent && invokeTarget != null && !string.IsNullOrEmpty(invokeMethod))
            invokeTarget.Invoke(invokeMethod, invokeDelay);
        base.OnPointer(ref ptr);
    }

    public override void InitUVs()
    {
        ShowFirstFrameOf(defaultState);
    }

    public override void CopyFrom(SpriteRoot s, int parts)
    {
        base.CopyFrom(s, parts);
        ToggleButton b = s as ToggleButton;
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

    // ---- editing: states are added before the disabled one ----

    public void AddState()
    {
        int n = StateCount;
        int at = Math.Max(0, n - 1);
        SpriteAnimationClip[] clips = new SpriteAnimationClip[n + 1];
        TransitionList[] lists = new TransitionList[n + 1];
        string[] captions = new string[Math.Max(n + 1, stateCaptions != null ? stateCaptions.Length : 0)];
        for (int i = 0, j = 0; i <= n; ++i)
        {
            if (i == at)
            {
                clips[i] = new SpriteAnimationClip(KitTexts.ToggleStatePrefix + at);
                lists[i] = new TransitionList(new LumoTransition[] { new LumoTransition(KitTexts.ToggleTransitionNames[0]) });
                captions[i] = KitTexts.KeepTextMarker;
                continue;
            }
            clips[i] = stateClips[j];
            lists[i] = stateTransitions != null && j < stateTransitions.Length ? stateTransitions[j] : new TransitionList();
            captions[i] = stateCaptions != null && j < stateCaptions.Length ? stateCaptions[j] : KitTexts.KeepTextMarker;
            ++j;
        }
        for (int i = n + 1; i < captions.Length; ++i)
            captions[i] = stateCaptions[i - 1];
        stateClips = clips;
        stateTransitions = lists;
        stateCaptions = captions;
    }

    public void RemoveState(int state)
    {
        int n = StateCount;
        if (n <= 2 || state < 0 || state >= n - 1)
            return;
        SpriteAnimationClip[] clips = new SpriteAnimationClip[n - 1];
        TransitionList[] lists = new TransitionList[n - 1];
        for (int i = 0, j = 0; i < n; ++i)
        {
            if (i == state)
                continue;
            clips[j] = stateClips[i];
            lists[j] = stateTransitions != null && i < stateTransitions.Length ? stateTransitions[i] : new TransitionList();
            ++j;
        }
        if (stateCaptions != null && state < stateCaptions.Length)
        {
            string[] captions = new string[stateCaptions.Length - 1];
            for (int i = 0, j = 0; i < stateCaptions.Length; ++i)
                if (i != state)
                    captions[j++] = stateCaptions[i];
            stateCaptions = captions;
        }
        stateClips = clips;
        stateTransitions = lists;
        defaultState = defaultState % (n - 1);
    }

    public override int EditorDrawBeforeStates(int selectedState, bool inInspector)
    {
        // Drawn only inside a GUI pass (layout calls need one).
        if (Event.current == null)
        {
            Debug.LogError("Toggle button \"" + name + "\": its editor controls are drawn only inside a GUI pass; nothing is drawn.");
            return selectedState;
        }
        GUILayout.BeginHorizontal(GUILayout.MaxWidth(50f));
        if (GUILayout.Button(new GUIContent("+", "Add a state before the disabled one")))
            AddState();
        if (StateCount > 2 && selectedState != StateCount - 1 &&
            GUILayout.Button(new GUIContent("-", "Remove the selected state")))
            RemoveState(selectedState);
        if (inInspector)
            GUILayout.FlexibleSpace();
        GUILayout.EndHorizontal();
        return 14;
    }

    public override int EditorDrawAfterStates(int selectedState)
    {
        // Drawn only inside a GUI pass (layout calls need one).
        if (Event.current == null)
        {
            Debug.LogError("Toggle button \"" + name + "\": its editor controls are drawn only inside a GUI pass; nothing is drawn.");
            return selectedState;
        }
        GUILayout.BeginHorizontal(GUILayout.MaxWidth(50f));
        GUILayout.Space(20f);
        GUILayout.Label("State name:");
        if (selectedState >= 0 && selectedState < StateCount && stateClips[selectedState] != null)
        {
            string edited = GUILayout.TextField(stateClips[selectedState].name);
            if (selectedState != StateCount - 1)
                stateClips[selectedState].name = edited;
        }
        GUILayout.EndHorizontal();
        return 28;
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
