using VexelEngine;

// A radio button that brings its panel in when it fires (through the
// panel's manager, or by the panel's own transition); in toggle mode it
// shows and hides the panel in turn and is on while the panel is shown.
public class PanelRadioButton : RadioButton
{
    public PanelManager switchingManager;
    public UIPanelBase targetPanel;
    public bool toggleMode;
    public bool startShown = true;
    [System.NonSerialized] public bool shown = true;

    public static new PanelRadioButton Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (PanelRadioButton)go.AddComponent(typeof(PanelRadioButton));
    }

    public static new PanelRadioButton Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (PanelRadioButton)go.AddComponent(typeof(PanelRadioButton));
    }

    public override void Start()
    {
        base.Start();
        shown = startShown;
        // A panel owned by another kind of container counts as having no
        // manager: the button starts the panel's own transitions.
        if (switchingManager == null && targetPanel != null)
            switchingManager = targetPanel.OwnerContainer as PanelManager;
        IsOn = shown;
        if (managed && hidden)
            Hide(true);
    }

    public override void OnPointer(ref POINTER_INFO ptr)
    {
        if (deleted)
            return;
        base.OnPointer(ref ptr);
        if (!inputEnabled || hidden || !gameObject.active || targetPanel == null || ptr.eventKind != invokeOnEvent)
            return;
        PanelManager m = switchingManager;
        if (!toggleMode)
        {
            if (m != null)
                m.ShowPanel(targetPanel, PanelManager.Direction.Forward);
            else
                targetPanel.StartTransition(UIPanelBase.TransitionMode.EnterForward);
            return;
        }
        if (m != null)
        {
            if (m.CurrentPanel == targetPanel)
            {
                m.HideCurrent(PanelManager.Direction.Forward);
                shown = false;
            }
            else
            {
                m.ShowPanel(targetPanel);
                shown = true;
            }
        }
        else
        {
            targetPanel.StartTransition(shown ? UIPanelBase.TransitionMode.ExitForward : UIPanelBase.TransitionMode.EnterForward);
            shown = !shown;
        }
        IsOn = shown;
    }

    public override void CopyFrom(SpriteRoot s, int parts)
    {
        base.CopyFrom(s, parts);
        PanelRadioButton b = s as PanelRadioButton;
        if (b == null)
            return;
        if ((parts & COPY_PART.OPTIONS) != 0)
        {
            toggleMode = b.toggleMode;
            switchingManager = b.switchingManager;
            targetPanel = b.targetPanel;
            startShown = b.startShown;
        }
        if ((parts & COPY_PART.STATE) != 0)
            shown = b.shown;
    }
}
