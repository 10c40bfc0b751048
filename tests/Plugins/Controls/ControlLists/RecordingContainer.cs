using System.Collections.Generic;
using VexelEngine;

// A container that lists what it is told: attached and detached objects and
// the pointer events passed up to it.
public class RecordingContainer : MonoBehaviour, IControlContainer, IUIObject
{
    public List<string> calls = new List<string>();
    bool inputEnabled = true;
    IControlContainer owner;

    public void AttachChild(GameObject g) { calls.Add("attach " + g.name); }
    public void DetachChild(GameObject g) { calls.Add("detach " + g.name); }
    public void AddTransitionSubject(GameObject g) { calls.Add("subject " + g.name); }
    public void RemoveTransitionSubject(GameObject g) { calls.Add("unsubject " + g.name); }

    public bool InputEnabled { get { return inputEnabled; } set { inputEnabled = value; } }
    public IControlContainer OwnerContainer { get { return owner; } set { owner = value; } }
    public bool OfferContainer(IControlContainer c) { return false; }
    public bool AcceptsFocus() { return false; }

    public void HandlePointer(POINTER_INFO ptr)
    {
        calls.Add(ptr.eventKind + (ptr.forwardedByChild ? " forwarded" : ""));
    }

    public void SetPointerHandler(PointerHandler handler) {}
    public void AddPointerHandler(PointerHandler handler) {}
    public void RemovePointerHandler(PointerHandler handler) {}
    public void SetChangeHandler(ChangeHandler handler) {}
    public void AddChangeHandler(ChangeHandler handler) {}
    public void RemoveChangeHandler(ChangeHandler handler) {}

    public string Take()
    {
        string s = string.Join(", ", calls.ToArray());
        calls.Clear();
        return s;
    }
}
