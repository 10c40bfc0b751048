using System;
using System.Collections;
using VexelEngine;

// A control that is on or off within a group of which at most one is on.
public interface IGroupedToggle
{
    bool IsOn { get; set; }
    string name { get; set; }
}

// A group of radio buttons, kept for the rest of the run under its key.
public class ChoiceGroup
{
    public ArrayList members = new ArrayList();
    public int groupKey;

    static readonly ArrayList groups = new ArrayList();

    public static ChoiceGroup FindOrCreate(int id)
    {
        for (int i = 0; i < groups.Count; ++i)
        {
            ChoiceGroup g = (ChoiceGroup)groups[i];
            if (g.groupKey == id)
                return g;
        }
        ChoiceGroup made = new ChoiceGroup();
        made.groupKey = id;
        groups.Add(made);
        return made;
    }

    static ChoiceGroup Find(int id)
    {
        for (int i = 0; i < groups.Count; ++i)
        {
            ChoiceGroup g = (ChoiceGroup)groups[i];
            if (g.groupKey == id)
                return g;
        }
        return null;
    }

    // A member that was destroyed is passed over.
    public static IGroupedToggle FindChosen(int id)
    {
        ChoiceGroup g = Find(id);
        if (g == null)
            return null;
        for (int i = 0; i < g.members.Count; ++i)
        {
            IGroupedToggle t = g.members[i] as IGroupedToggle;
            if (t != null && !UIObjects.IsGone(t) && t.IsOn)
                return t;
        }
        return null;
    }

    public static IGroupedToggle FindChosen(GameObject parent)
    {
        if (KitValues.Missing(parent, "Choice group", "", "parent of the group"))
            return null;
        return FindChosen(parent.transform.GetHashCode());
    }
}

// A sprite radio button: on (0), off (1) and disabled (2) looks, layers that
// follow them, a caption per state and one transition per state change.
// Buttons under one parent form a group unless told otherwise.
public class RadioButton : SpriteControlBase, IGroupedToggle
{
    [NonSerialized] public ChoiceGroup group;
    public SpriteAnimationClip[] stateClips = new SpriteAnimationClip[]
    {
        new SpriteAnimationClip(KitTexts.RadioStateNames[0]), new SpriteAnimationClip(KitTexts.RadioStateNames[1]),
        new SpriteAnimationClip(KitTexts.ButtonStateNames[3])
    };
    public string[] stateCaptions = new string[] { KitTexts.KeepTextMarker, KitTexts.KeepTextMarker, KitTexts.KeepTextMarker };
    public TransitionList[] stateTransitions = new TransitionList[] { From(1, 2), From(0, 2), From(0, 1) };
    [NonSerialized] public LumoTransition currentTransition;
    public SpriteRoot[] layerSprites = new SpriteRoot[0];
    public MonoBehaviour invokeTarget;
    public string invokeMethod;
    public AudioSource clickSound;
    [NonSerialized] public int[,] layerStateAnims;
    [NonSerialized] public int lookState;
    [NonSerialized] protected bool isOn;
    public bool groupByParent = true;
    public int groupKey;
    public bool startValue;
    public POINTER_INFO.EventKind invokeOnEvent = POINTER_INFO.EventKind.CLICK;
    public float invokeDelay;

    static TransitionList From(int a, int b)
    {
        return new TransitionList(new LumoTransition[]
        {
            new LumoTransition(KitTexts.RadioFromStateNames[a]), new LumoTransition(KitTexts.RadioFromStateNames[b])
        });
    }

    public static RadioButton Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (RadioButton)go.AddComponent(typeof(RadioButton));
    }

    public static RadioButton Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (RadioButton)go.AddComponent(typeof(RadioButton));
    }

    public override SpriteAnimationClip[] Clips { get { return stateClips; } set { stateClips = value; } }

    public override TransitionList[] StateTransitions { get { return stateTransitions; } set { stateTransitions = value; } }

    public override TransitionList TransitionsOf(int state)
    {
        return stateTransitions != null && state >= 0 && state < stateTransitions.Length ? stateTransitions[state] : null;
    }

    public override string GetStateCaption(int state)
    {
        return stateCaptions != null && state >= 0 && state < stateCaptions.Length ? stateCaptions[state] : KitTexts.KeepTextMarker;
    }

    public override void SetStateCaption(int state, string caption)
    {
        if (stateCaptions != null && state >= 0 && state < stateCaptions.Length)
            stateCaptions[state] = caption;
    }

    SpriteAnimationClip ClipOf(int state)
    {
        return stateClips != null && state >= 0 && state < stateClips.Length ? stateClips[state] : null;
    }

    public override SpriteAnimationClip DefaultClip()
    {
        return ClipOf(isOn ? 0 : 1);
    }

    public override SpriteFrameData DefaultFrameData()
    {
        SpriteAnimationClip clip = DefaultClip();
        return clip != null && clip.frames != null && clip.frames.Length > 0 ? clip.frames[0] : null;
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

    public void JoinGroup(object o)
    {
        if (KitValues.Missing(o, "Radio button", name, "key of the group to join"))
            return;
        JoinGroup(o.GetHashCode());
    }

    void TurnOffOthers()
    {
        if (group == null)
            return;
        // A copy of the members: a member's change handler may move buttons.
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
            // A handler of the others' changes (or of a transition ended at
            // once) may have destroyed this button.
            if (this == null)
                return;
            UpdateVisuals();
            if (this == null)
                return;
            if (isOn != old && changeHandler != null)
                changeHandler(this);
        }
    }

    int LookNow()
    {
        return !InputEnabled ? 2 : (isOn ? 0 : 1);
    }

    void UpdateVisuals()
    {
        if (spriteQuad == null || !started)
            return;
        int previous = lookState;
        lookState = LookNow();
        SetState(lookState);
        ApplyStateCaption(lookState);
        UpdateCollider();
        if (layerStateAnims != null && layerSprites != null)
        {
            for (int i = 0; i < layerSprites.Length && i < layerStateAnims.GetLength(0); ++i)
            {
                SpriteRoot layer = layerSprites[i];
                if (layer == null)
                    continue;
                int index = layerStateAnims[i, lookState];
                if (index == -1)
                {
                    layer.Hide(true);
                }
                else
                {
                    layer.Hide(false);
                    layer.SetState(index);
                }
            }
        }
        if (currentTransition != null)
            currentTransition.StopSafe();
        StartStateTransition(lookState, previous);
    }

    static readonly int[,] TransitionIndex = { { 0, 0, 1 }, { 0, 0, 1 }, { 0, 1, 0 } };

    void StartStateTransition(int newState, int previous)
    {
        int k = newState >= 0 && newState < 3 && previous >= 0 && previous < 3 ? TransitionIndex[newState, previous] : 0;
        TransitionList list = TransitionsOf(newState);
        currentTransition = list != null && list.transitions != null && k < list.transitions.Length ? list.transitions[k] : null;
        if (currentTransition != null && StartsTransitions)
            currentTransition.Start();
    }

    void ShowDisabled()
    {
        int last = stateClips != null ? stateClips.Length - 1 : -1;
        if (last >= 0)
            SetState(last);
        if (layerStateAnims != null && last >= 0 && last < 3)
        {
            for (int i = 0; i < layerSprites.Length && i < layerStateAnims.GetLength(0); ++i)
                if (layerSprites[i] != null && layerStateAnims[i, last] != -1)
                    layerSprites[i].SetState(layerStateAnims[i, last]);
        }
        if (currentTransition != null)
            currentTransition.StopSafe();
        StartStateTransition(2, lookState);
        lookState = 2;
    }

    public override bool InputEnabled
    {
        get { return inputEnabled; }
        set
        {
            inputEnabled = value;
            if (value)
                UpdateVisuals();
            else
                ShowDisabled();
        }
    }

    public override void Awake()
    {
        base.Awake();
        isOn = startValue;
    }

    LumoTransition[] MainTransitions(int state)
    {
        TransitionList list = TransitionsOf(state);
        if (list == null || list.transitions == null)
            return new LumoTransition[0];
        if (state == 2)
            return list.transitions;
        return list.transitions.Length > 0 ? new LumoTransition[] { list.transitions[0] } : new LumoTransition[0];
    }

    public override void Start()
    {
        base.Start();
        SpriteRoot[] layers = layerSprites ?? new SpriteRoot[0];
        int present = 0;
        for (int i = 0; i < layers.Length; ++i)
            if (layers[i] != null)
                ++present;
        SpriteRoot[] layerGroup = new SpriteRoot[present];
        present = 0;
        for (int i = 0; i < layers.Length; ++i)
            if (layers[i] != null)
                layerGroup[present++] = layers[i];
        layerGroups = new SpriteRoot[][] { layerGroup };
        lookState = LookNow();
        if (Application.isPlaying)
        {
            for (int s = 0; s < 3; ++s)
                foreach (LumoTransition t in MainTransitions(s))
                    if (t != null)
                        t.MainSubject = gameObject;
            layerStateAnims = new int[layers.Length, 3];
            int now = !inputEnabled ? 2 : (isOn ? 0 : 1);
            for (int i = 0; i < layers.Length; ++i)
            {
                for (int s = 0; s < 3; ++s)
                    layerStateAnims[i, s] = -1;
                if (layers[i] == null)
                {
                    Debug.LogError("Radio button \"" + name + "\" has a missing layer sprite (number " + i + ").");
                    continue;
                }
                for (int s = 0; s < 3; ++s)
                {
                    layerStateAnims[i, s] = layers[i].GetStateIndex(KitTexts.RadioLayerNames[s]);
                    if (layerStateAnims[i, s] == -1)
                        continue;
                    foreach (LumoTransition t in MainTransitions(s))
                        if (t != null)
                            t.AddExtraTarget(layers[i].gameObject);
                }
                if (layerStateAnims[i, now] == -1)
                    layers[i].Hide(true);
                else
                    layers[i].SetState(layerStateAnims[i, now]);
            }
            if (collider == null)
                AddCollider();
            IsOn = isOn;
            // Its first look's transition may end at once, and a handler of
            // that end may destroy the button before it joins its group.
            if (this == null)
                return;
            if (groupByParent && transform.parent != null)
                JoinGroup(transform.parent.GetHashCode());
            else
                JoinGroup(groupKey);
        }
        if (managed && hidden)
            Hide(true);
    }

    public override void InitUVs()
    {
        ShowFirstFrameOf(!inputEnabled ? 2 : (startValue ? 0 : 1));
    }

    public override void OnPointer(ref POINTER_INFO ptr)
    {
        if (!PointerIsLive(ref ptr) || !RunPointerHandler(ref ptr))
            return;
        if (ptr.eventKind == invokeOnEvent)
        {
            IsOn = true;
            if (deleted)
                return;
            if (clickSound != null)
                clickSound.PlayOneShot(clickSound.clip);
            if (invokeTarget != null && !string.IsNullOrEmpty(invokeMethod))
                invokeTarget.Invoke(invokeMethod, invokeDelay);
        }
        base.OnPointer(ref ptr);
    }

    void LeaveGroup()
    {
        if (group != null)
            group.members.Remove(this);
    }

    public override void Delete()
    {
        base.Delete();
        LeaveGroup();
    }

    // Destruction never calls Delete: a destroyed button leaves its group here.
    public override void OnDestroy()
    {
        base.OnDestroy();
        LeaveGroup();
    }

    public override void CopyFrom(SpriteRoot s, int parts)
    {
        base.CopyFrom(s, parts);
        RadioButton b = s as RadioButton;
        if (b == null)
            return;
        if ((parts & COPY_PART.STATE) != 0)
        {
            lookState = b.lookState;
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
