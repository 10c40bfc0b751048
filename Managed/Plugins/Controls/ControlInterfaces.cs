using VexelEngine;

// How the input manager, the containers and the controls reach each other.
// The operations keep their order: implementations fill them in this order.

// Handlers get the record by reference and may change it.
public delegate void PointerHandler(ref POINTER_INFO ptr);
public delegate void ChangeHandler(IUIObject obj);
public delegate void CommitHandler(IKeyFocusable obj);

// Everything that receives pointer events from the input manager.
public interface IUIObject
{
    bool InputEnabled { get; set; }
    IControlContainer OwnerContainer { get; set; }
    // Accepts c only when it is the nearest container above the object.
    bool OfferContainer(IControlContainer c);
    // True makes the pressed object the keyboard focus (it is then also an
    // IKeyFocusable).
    bool AcceptsFocus();
    void HandlePointer(POINTER_INFO ptr);
    void SetPointerHandler(PointerHandler handler);
    void AddPointerHandler(PointerHandler handler);
    void RemovePointerHandler(PointerHandler handler);
    void SetChangeHandler(ChangeHandler handler);
    void AddChangeHandler(ChangeHandler handler);
    void RemoveChangeHandler(ChangeHandler handler);
}

// A container of UI objects: controls register the game objects they own so
// that the container's transitions move them too.
public interface IControlContainer
{
    void AttachChild(GameObject g);
    void DetachChild(GameObject g);
    void AddTransitionSubject(GameObject g);
    void RemoveTransitionSubject(GameObject g);
}

// The edit-time and copying side of a control: its text, its generated
// collider, copying parts of another control of the same base class, the
// edit-time hooks and its per-state transition lists.
public interface IEditableControl
{
    string Text { get; set; }
    // Whether the generated collider also covers the text; setting it refits.
    bool TextInCollider { get; set; }
    void UpdateCollider();
    void CopyFrom(IEditableControl other);
    // Parts are COPY_PART bits; a control of the other base class is ignored.
    void CopyFrom(IEditableControl other, int parts);
    int EditorDrawBeforeStates(int state, bool inInspector);
    int EditorDrawAfterStates(int state);
    void EditorDrawTarget(int state, IEditorSelector selector);
    string[] GetStateNames();
    TransitionList TransitionsOf(int state);
    TransitionList[] StateTransitions { get; set; }
    object UserData { get; set; }
}

// A control that holds the keyboard focus and edits text.
public interface IKeyFocusable
{
    void FocusTaken();
    // Applies the typed text under the control's own rules; the caret comes
    // back through insertion. Returns the control's text after the change.
    string ApplyTypedText(string text, ref int insertion);
    // Fills the keyboard request; returns the text the keyboard starts with.
    string OpenTextRequest(ref KEYBOARD_INFO info);
    void SubmitText();
    void SetCommitHandler(CommitHandler handler);
    string CurrentText { get; }
}

// An edit-time service choosing a script and a method; nothing here
// implements it.
public interface IEditorSelector
{
    MonoBehaviour ChooseTarget(MonoBehaviour target, ref string methodName);
}

// The kit's look-ups through interfaces: an interface comparison skips the
// engine's null test, so a destroyed component would still count.
public static class UIObjects
{
    public static bool IsGone(object o)
    {
        if (o == null)
            return true;
        Object engineObject = o as Object;
        return !ReferenceEquals(engineObject, null) && engineObject == null;
    }

    // Whether a container is the nearest one above a transform: a container
    // in between owns it first.
    public static bool IsNearestContainer(Transform t, IControlContainer c)
    {
        if (!t)
            return false;
        Component cc = c as Component;
        if (cc == null)
            return false;
        Transform p = t.parent;
        if (p == null)
            return false;
        Transform containerTransform = cc.transform;
        for (; p != null; p = p.parent)
        {
            if (p == containerTransform)
                return true;
            if (p.gameObject.GetComponent(typeof(IControlContainer)) != null)
                return false;
        }
        return false;
    }

    // Hands a pointer event on to the container, marked as a child's.
    public static void ToContainer(IControlContainer container, ref POINTER_INFO ptr)
    {
        IUIObject owner = container as IUIObject;
        if (owner == null || IsGone(owner))
            return;
        ptr.forwardedByChild = true;
        owner.HandlePointer(ptr);
    }

    // Whether a release leaves the pointer over the control's own collider
    // (after a touch the pointer is over nothing).
    public static bool ReleasedOver(ref POINTER_INFO ptr, Component control)
    {
        return ptr.kind != POINTER_INFO.PointerKind.KIND_TOUCH && ptr.lastHit.collider != null && ptr.lastHit.collider == control.collider;
    }

    // The control on a game object, or null.
    public static IUIObject ControlOf(GameObject go)
    {
        return go == null ? null : go.GetComponent(typeof(IUIObject)) as IUIObject;
    }
}
