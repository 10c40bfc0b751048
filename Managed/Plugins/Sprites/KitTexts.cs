// The kit's fixed texts, chosen once and used everywhere (content made for
// the kit uses the same ones).
public static class KitTexts
{
    // A game object whose name ends with this is a copy: it shares its
    // original's mesh, which it therefore must not destroy.
    public const string CloneSuffix = "(Clone)";
    // The material property a sprite's texture is read from.
    public const string MainTextureProperty = "_MainTex";
    // The engine component a sprite draws its own mesh with.
    public const string MeshRendererType = "MeshRenderer";
    // A new text's sample content (11 characters).
    public const string SampleText = "Sample text";
    // What a password text shows for every character.
    public const string MaskingCharacter = "*";
    // Colour tag openers: "RGBA(r,g,b,a)" in decimal, "[#rrggbb]" or
    // "[#rrggbbaa]" in hexadecimal.
    public const string DecimalColorTag = "RGBA(";
    public const string HexColorTag = "[#";

    // A control's caption child object.
    public const string ControlTextName = "control text";
    // A state caption that keeps the control's text as it is.
    public const string KeepTextMarker = "[keep text]";
    // The four-state button's own state clips, by state.
    public static readonly string[] ButtonStateNames = { "Normal", "Over", "Active", "Disabled" };
    // Its transitions, named after the state they come from.
    public static readonly string[] ButtonFromStateNames = { "From Normal", "From Over", "From Active", "From Disabled" };
    // The animation a layer sprite of the button shows in each state.
    public static readonly string[] ButtonLayerNames = { "Normal layer", "Over layer", "Active layer", "Disabled layer" };
    // A basic panel's four transitions, in transition-mode order.
    public static readonly string[] PanelTransitionNames = { "Enter Forward", "Enter Back", "Exit Forward", "Exit Back" };
    // What the level-load and link buttons have the engine invoke.
    public const string LoadLevelMethod = "LoadLevelLater";
    public const string OpenLinkMethod = "OpenLink";
    // The toggle button's first state, its two transitions and the prefix
    // of the states added later (its last state shares the button's
    // disabled name).
    public const string ToggleFirstState = "Toggle 0";
    public static readonly string[] ToggleTransitionNames = { "Toggle Enter", "Toggle Disabled" };
    public const string ToggleStatePrefix = "Toggle ";
    // The progress bar's two clips, its layers' looks and its empty part's name.
    public static readonly string[] ProgressClipNames = { "Filled", "Empty" };
    public const string FilledLayerName = "Filled layer";
    public const string EmptyLayerName = "Empty layer";
    public const string EmptyBarSuffix = " empty part";
    // The radio button's on and off states (its third shares the button's
    // disabled name), its transitions by the state they come from, and the
    // looks its layers show.
    public static readonly string[] RadioStateNames = { "On", "Off", "Disabled" };
    public static readonly string[] RadioFromStateNames = { "From On", "From Off", "From Disabled" };
    public static readonly string[] RadioLayerNames = { "On layer", "Off layer", "Disabled layer" };
    // The slider's five state clips (filled bar, empty bar, knob normal,
    // over and active) and its knob's name suffix.
    public static readonly string[] SliderClipNames = { "Bar filled", "Bar empty", "Knob normal", "Knob over", "Knob active" };
    public const string KnobSuffix = " knob";
    // The child that carries a scrolling list's items, and the warning for
    // an object given to a list that has no list item on it.
    public const string ListCarrierName = "list item carrier";
    public const string NotAListItem = "\" has no list item component; the list \"";
    public const string NotAListItemEnd = "\" leaves it out.";

    // The draggable panel's five pointer-state transitions (after the four
    // panel modes): to normal from over, to normal from dragging, to over
    // from normal, to over from dragging, to dragging.
    public static readonly string[] DragStateTransitionNames = { "Normal from Over", "Normal from Dragging", "Over from Normal", "Over from Dragging", "Dragging" };
    // The text input field's two clips (its own look, the caret's
    // animation), its caret transition, the caret's name suffix, the text
    // its start-up sets to make the text object, and the parts of the error
    // of a managed field without a sprite manager.
    public static readonly string[] FieldClipNames = { "Field", "Caret" };
    public const string CaretTransitionName = "Caret blink";
    public const string CaretSuffix = " caret";
    public const string FieldStartText = "Field text";
    public const string FieldNoManagerStart = "Text input field \"";
    public const string FieldNoManagerEnd = "\" is managed but has no sprite manager: its caret is drawn without the field's material.";
}
