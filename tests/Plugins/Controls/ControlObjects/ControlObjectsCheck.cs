using System.Collections;
using VexelEngine;

// The non-sprite control base and the transition button.
public class ControlObjectsCheck : SceneCheck
{
    TransitionButton button;
    int changes;

    void OnChanged(IUIObject o)
    {
        ++changes;
    }

    void Awake()
    {
        button = TransitionButton.Create("Transition button", Vector3.zero);
        button.AddChangeHandler(OnChanged);
    }

    protected override IEnumerator Run()
    {
        yield return null;
        Check(button.collider is BoxCollider && button.collider.isTrigger, "the button added a trigger box");
        Check(ReferenceEquals(button.TransitionsOf(0).transitions[0].MainSubject, button.gameObject), "its transitions animate it");

        // Scripted mouse press and release on it.
        while (frame < 14)
            yield return null;
        Check(ReferenceEquals(button.currentTransition, button.TransitionsOf(1).transitions[1]), "press and release: the Over transition from Active");
        CheckEqual((object)TransitionButton.ControlState.Over, (object)button.GetControlState(), "in state Over");
        CheckEqual(1L, (long)changes, "it fired once");

        button.SetControlState(TransitionButton.ControlState.Disabled);
        Check(button.InputEnabled, "state 3 set directly leaves input on");
        POINTER_INFO down = new POINTER_INFO();
        down.eventKind = POINTER_INFO.EventKind.DOWN;
        down.kind = POINTER_INFO.PointerKind.KIND_TOUCH;
        button.HandlePointer(down);
        CheckEqual((object)TransitionButton.ControlState.Active, (object)button.GetControlState(), "and it still takes a press");
        button.InputEnabled = false;
        CheckEqual((object)TransitionButton.ControlState.Disabled, (object)button.GetControlState(), "input off shows state 3");
        button.HandlePointer(down);
        CheckEqual((object)TransitionButton.ControlState.Disabled, (object)button.GetControlState(), "and ignores the pointer");
        button.InputEnabled = true;

        // The text, its box and its container.
        button.Text = "";
        Check(button.textObject == null, "an empty text makes no text object");
        BasicPanel first = BasicPanel.Create("First panel", Vector3.zero);
        BasicPanel second = BasicPanel.Create("Second panel", Vector3.zero);
        yield return null;
        button.OwnerContainer = first;
        button.Text = "A caption wider than the box";
        Check(button.textObject != null, "a text makes the text object");
        button.OwnerContainer = second;
        CheckEqual(0L, (long)first.GetTransition(0).ExtraTargets.Count, "a container change takes the text from the old container");
        CheckEqual(1L, (long)second.GetTransition(0).ExtraTargets.Count, "to the new one");
        button.TextInCollider = true;
        BoxCollider box = (BoxCollider)button.collider;
        // A flat (2, 2, 0) box set by a script, and text corners at
        // (-3, 0.5) and (3, -0.5) on the control's origin: the fit is the
        // text's (6, 1, 0) box, which holds the halved script box.
        Transform textAt = button.textObject.transform;
        textAt.localPosition = Vector3.zero;
        textAt.localRotation = Quaternion.identity;
        textAt.localScale = Vector3.one;
        button.textObject.topLeft = new Vector3(-3f, 0.5f, 0f);
        button.textObject.bottomRight = new Vector3(3f, -0.5f, 0f);
        box.center = Vector3.zero;
        box.size = new Vector3(2f, 2f, 0f);
        button.UpdateCollider();
        CheckEqual(new Vector3(6f, 1f, 0f), box.size, 1e-6f, "textInCollider fits the script's box to the text");
        CheckEqual(Vector3.zero, box.center, 1e-6f, "about the text's centre");
        button.UpdateCollider();
        button.UpdateCollider();
        CheckEqual(new Vector3(6f, 1f, 0f), box.size, 1e-6f, "and refitting keeps it (it does not shrink at each rebuild)");

        GameObject owned = new GameObject("Owned");
        BoxCollider own = (BoxCollider)owned.AddComponent(typeof(BoxCollider));
        own.size = new Vector3(3f, 3f, 0f);
        TransitionButton ob = (TransitionButton)owned.AddComponent(typeof(TransitionButton));
        ob.TextInCollider = true;
        CheckEqual(new Vector3(3f, 3f, 0f), own.size, "a collider the object had is kept");
        Check(!own.isTrigger, "and not made a trigger");

        TransitionButton copy = TransitionButton.Create("Copy", new Vector3(5f, 0f, 0f));
        object data = new object();
        button.userData = data;
        copy.CopyFrom((IEditableControl)button, COPY_PART.ALL);
        Check(copy.textObject != null && copy.textObject.text == button.text, "ALL copies the text into one new text child");
        Check(ReferenceEquals(data, copy.userData), "and the user data, as the sprite controls do");

        yield return StartCoroutine(Toggles());
    }

    static void Tap(IUIObject target)
    {
        POINTER_INFO ptr = new POINTER_INFO();
        ptr.kind = POINTER_INFO.PointerKind.KIND_TOUCH;
        ptr.eventKind = POINTER_INFO.EventKind.CLICK;
        target.HandlePointer(ptr);
    }

    IEnumerator Toggles()
    {
        ObjectToggleButton toggle = ObjectToggleButton.Create("Object toggle", new Vector3(0f, 5f, 0f));
        toggle.stateNames = new string[] { "Off", "On", KitTexts.ButtonStateNames[3] };
        toggle.stateTransitions = new TransitionList[]
        {
            new TransitionList(new LumoTransition[] { new LumoTransition("off") }),
            new TransitionList(new LumoTransition[] { new LumoTransition("on") }),
            new TransitionList(new LumoTransition[] { new LumoTransition("disabled") })
        };
        GameObject parent = new GameObject("Mixed group");
        ObjectRadioButton objectRadio = ObjectRadioButton.Create("Object radio", new Vector3(0f, 6f, 0f));
        objectRadio.transform.parent = parent.transform;
        RadioButton spriteRadio = RadioButton.Create("Sprite radio", new Vector3(1f, 6f, 0f));
        spriteRadio.transform.parent = parent.transform;
        yield return null;
        spriteRadio.IsOn = true;

        string seen = "";
        for (int i = 0; i < 4; ++i)
        {
            Tap(toggle);
            seen += toggle.ToggleState;
        }
        CheckEqual("1010", seen, "an object toggle of three states cycles 1, 0, 1, 0");
        toggle.InputEnabled = false;
        CheckEqual("disabled", toggle.currentTransition.name, "input off: the disabled transition");
        toggle.InputEnabled = true;
        CheckEqual("off", toggle.currentTransition.name, "input on: the state's own again");
        ObjectToggleButton twin = ObjectToggleButton.Create("Twin", new Vector3(2f, 5f, 0f));
        twin.CopyFrom((IEditableControl)toggle, COPY_PART.TRANSITIONS);
        CheckEqual(3L, (long)twin.stateTransitions.Length, "a toggle's lists are cloned into a toggle");
        Check(!ReferenceEquals(twin.stateTransitions[1].transitions[0], toggle.stateTransitions[1].transitions[0]), "as new transitions");
        CheckEqual("on", twin.stateTransitions[1].transitions[0].name, "with the same names");

        Check(spriteRadio.IsOn && !objectRadio.IsOn, "a mixed group: the sprite radio on");
        Tap(objectRadio);
        Check(objectRadio.IsOn && !spriteRadio.IsOn, "tapping the object radio turns the sprite radio off");
        Check(ReferenceEquals(ChoiceGroup.FindChosen(parent), objectRadio), "and it is the group's choice");
    }
}
