using System;
using System.Collections.Generic;
using VexelEngine;

// A plain quad that shows, by its colour, the kind of the last event its
// probe got.
public class TintSprite : SpriteRoot
{
    public override void SetState(int index) {}
    public override int GetStateIndex(string stateName) { return -1; }
    public override Vector2 GetDefaultPixelSize(Func<string, string> idToPath, Func<string, Type, object> loadAsset) { return Vector2.zero; }
}

// A control that only records the pointer events it gets ("A DOWN"); idle
// events are listed apart, with the count of events before them.
public class ControlProbe : MonoBehaviour, IUIObject
{
    public static List<string> events = new List<string>();
    public static List<string> idles = new List<string>();

    // By event kind: idle (unused), down yellow, up grey, click green, hover
    // cyan, leave blue, up outside red, drag orange.
    static readonly Color[] Tints =
    {
        Color.white, new Color(1f, 0.9f, 0.2f, 1f), new Color(0.6f, 0.6f, 0.6f, 1f), new Color(0.2f, 0.9f, 0.3f, 1f),
        new Color(0.2f, 0.9f, 0.9f, 1f), new Color(0.3f, 0.4f, 1f, 1f), new Color(1f, 0.25f, 0.2f, 1f), new Color(1f, 0.6f, 0.1f, 1f)
    };

    bool inputEnabled = true;
    IControlContainer owner;

    public static void Log(string line)
    {
        events.Add(line);
    }

    public bool InputEnabled
    {
        get { return inputEnabled; }
        set { inputEnabled = value; }
    }

    public IControlContainer OwnerContainer
    {
        get { return owner; }
        set { owner = value; }
    }

    public bool OfferContainer(IControlContainer c)
    {
        return false;
    }

    public virtual bool AcceptsFocus()
    {
        return false;
    }

    public void HandlePointer(POINTER_INFO ptr)
    {
        if (ptr.eventKind == POINTER_INFO.EventKind.IDLE)
        {
            idles.Add(name + " " + events.Count + (ptr.isDown ? " held" : ""));
            return;
        }
        Log(name + " " + ptr.eventKind);
        SpriteRoot quad = (SpriteRoot)GetComponent(typeof(SpriteRoot));
        if (quad != null)
            quad.SetColor(Tints[(int)ptr.eventKind]);
    }

    public void SetPointerHandler(PointerHandler handler) {}
    public void AddPointerHandler(PointerHandler handler) {}
    public void RemovePointerHandler(PointerHandler handler) {}
    public void SetChangeHandler(ChangeHandler handler) {}
    public void AddChangeHandler(ChangeHandler handler) {}
    public void RemoveChangeHandler(ChangeHandler handler) {}
}

// Takes the keyboard focus and keeps at most two characters.
public class FocusProbe : ControlProbe, IKeyFocusable
{
    public string text = "";

    public override bool AcceptsFocus()
    {
        return true;
    }

    public void FocusTaken()
    {
        Log(name + " FocusTaken");
    }

    public string ApplyTypedText(string typed, ref int insertion)
    {
        Log(name + " ApplyTypedText \"" + typed.Replace("\n", "\\n") + "\" " + insertion);
        text = typed.Length > 2 ? typed.Substring(0, 2) : typed;
        return text;
    }

    public string OpenTextRequest(ref KEYBOARD_INFO info)
    {
        Log(name + " OpenTextRequest");
        info.caretIndex = text.Length;
        return text;
    }

    public void SubmitText()
    {
        Log(name + " SubmitText \"" + text + "\"");
    }

    public void SetCommitHandler(CommitHandler handler) {}

    public string CurrentText
    {
        get { return text; }
    }
}
