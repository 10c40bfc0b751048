using System;
using VexelEngine;

// The kit's text entry control: its sprite is the field's background, its
// text object shows the edited text inside an inner box (the quad less an
// inset), and a caret sprite marks the insertion point. It is the only
// control that takes the keyboard focus: the input manager feeds it the
// keyboard's text, which it cuts at its length limit and line rules, and it
// reports the finished input (commit) to a named method and a handler chain.
public class TextInputField : SpriteControlBase, IKeyFocusable
{
    public SpriteAnimationClip[] stateClips = new SpriteAnimationClip[]
    {
        new SpriteAnimationClip(KitTexts.FieldClipNames[0]), new SpriteAnimationClip(KitTexts.FieldClipNames[1])
    };
    public TransitionList[] stateTransitions = new TransitionList[]
    {
        null, new TransitionList(new LumoTransition[] { new LumoTransition(KitTexts.CaretTransitionName) })
    };
    public string maskText = KitTexts.MaskingCharacter;
    public MonoBehaviour commitScript;
    public string commitMethodName;
    [NonSerialized] public CommitHandler commitHandlers;
    public AudioSource keySound;
    public AudioSource limitSound;
    [NonSerialized] public AnimatedSprite caretSprite;
    public Vector2 textInset;
    [NonSerialized] public Rect3D textBoxWorld;
    [NonSerialized] public Vector2 boxTopLeft;
    [NonSerialized] public Vector2 boxBottomRight;
    public int charLimit;
    public bool multiLineText;
    public bool hideCharacters;
    public Vector2 caretDimensions;
    public int caretAnchorPoint = (int)ANCHOR.BOTTOM_LEFT;
    public Vector3 caretShift = new Vector3(0f, 0f, -0.1f);
    public int keyboardType;
    public bool useAutocorrection;
    public bool secureEntry;
    public bool alertLook;
    public int caretIndex;
    [NonSerialized] public Vector3 lastWorldPosition;
    [NonSerialized] public Quaternion lastWorldRotation = new Quaternion(0f, 0f, 0f, 0f);
    [NonSerialized] public Vector3 lastWorldScale;
    [NonSerialized] public bool focused;
    [NonSerialized] public Vector3 textHome;

    public static TextInputField Create(string name, Vector3 pos)
    {
        GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
        return (TextInputField)go.AddComponent(typeof(TextInputField));
    }

    public static TextInputField Create(string name, Vector3 pos, Quaternion rotation)
    {
        GameObject go = KitValues.NewObject(name, pos, rotation);
        return (TextInputField)go.AddComponent(typeof(TextInputField));
    }

    public override SpriteAnimationClip[] Clips { get { return stateClips; } set { stateClips = value; } }

    public override TransitionList[] StateTransitions { get { return stateTransitions; } set { stateTransitions = value; } }

    public override TransitionList TransitionsOf(int state)
    {
        return stateTransitions != null && state >= 0 && state < stateTransitions.Length ? stateTransitions[state] : null;
    }

    // Transition 0 of entry 1. Scene data may lack it: the caret then
    // simply does not blink.
    LumoTransition CaretTransition
    {
        get
        {
            TransitionList list = TransitionsOf(1);
            if (list == null || list.transitions == null || list.transitions.Length == 0)
                return null;
            return list.transitions[0];
        }
    }

    // ---- life ----

    public override void Awake()
    {
        base.Awake();
        // The text the base makes hangs from the box's upper left corner.
        textAnchorPoint = (int)SpriteText.Anchor.UpperLeft;
        textAlign = (int)SpriteText.Alignment.Left;
    }

    public override void Start()
    {
        base.Start();
        if (textObject == null)
        {
            // Setting a text makes the text object; a text the scene gave
            // the field is kept, not replaced by an empty one.
            string given = text ?? "";
            Text = KitTexts.FieldStartText;
            Text = given;
        }
        if (textObject != null)
        {
            textObject.password = hideCharacters;
            textObject.maskingCharacter = maskText;
            textObject.Text = text ?? "";
            textHome = textObject.transform.localPosition;
            SetTextInset(textInset);
        }
        caretIndex = text != null ? text.Length : 0;
        if (Application.isPlaying)
        {
            if (collider == null)
                AddCollider();
            BuildCaret();
        }
        lastWorldPosition = transform.position;
        lastWorldRotation = transform.rotation;
        lastWorldScale = transform.lossyScale;
        UpdateTextBox();
        if (managed && hidden)
            Hide(true);
    }

    // ---- the text box ----

    public void SetTextInset(Vector2 inset)
    {
        if (!KitValues.Finite(inset))
        {
            KitValues.Refuse("Text input field", name, "text inset", KitValues.Text(inset.x, inset.y));
            return;
        }
        textInset = inset;
        Vector3 c = GetCenterPoint();
        boxTopLeft = new Vector2(c.x + inset.x - width * 0.5f, c.y - inset.y + height * 0.5f);
        boxBottomRight = new Vector2(c.x - inset.x + width * 0.5f, c.y + inset.y - height * 0.5f);
        if (textObject == null)
            return;
        float wrap = 0f;
        if (multiLineText)
        {
            float w;
            switch (textObject.anchor)
            {
                case SpriteText.Anchor.UpperLeft:
                case SpriteText.Anchor.MiddleLeft:
                case SpriteText.Anchor.LowerLeft:
                    w = boxBottomRight.x - textHome.x;
                    break;
                case SpriteText.Anchor.UpperRight:
                case SpriteText.Anchor.MiddleRight:
                case SpriteText.Anchor.LowerRight:
                    w = textHome.x - boxTopLeft.x;
                    break;
                case SpriteText.Anchor.UpperCenter:
                case SpriteText.Anchor.MiddleCenter:
                case SpriteText.Anchor.LowerCenter:
                    // A text centred on its home stays inside the box when it
                    // is no wider than twice the nearer side's distance.
                    w = 2f * Mathf.Min(textHome.x - boxTopLeft.x, boxBottomRight.x - textHome.x);
                    break;
                default:
                    w = 0f;
                    break;
            }
            float sx = textObject.transform.localScale.x;
            wrap = sx != 0f ? w / sx : 0f;
        }
        if (textObject.maxWidth != wrap)
        {
            textObject.maxWidth = wrap;
            textObject.Text = text ?? "";
        }
    }

    public Vector2 TextInset { get { return textInset; } set { SetTextInset(value); } }

    // The inner box cut by the field's clipping, in world space: the text's
    // and the caret's clipping rectangle.
    public void UpdateTextBox()
    {
        if (textObject == null)
            return;
        Vector2 tl = boxTopLeft;
        Vector2 br = boxBottomRight;
        if (clipped)
        {
            Rect r = clipRectLocal;
            Vector2 t0 = tl, b0 = br;
            tl.x = Mathf.Clamp(r.x, t0.x, b0.x);
            br.x = Mathf.Clamp(r.x + r.width, t0.x, b0.x);
            tl.y = Mathf.Clamp(r.y + r.height, b0.y, t0.y);
            br.y = Mathf.Clamp(r.y, b0.y, t0.y);
        }
        textBoxWorld.FromRect(new Rect(tl.x, br.y, br.x - tl.x, tl.y - br.y));
        textBoxWorld.MultFast(transform.localToWorldMatrix);
        textObject.ClippingRect = textBoxWorld;
        if (caretSprite != null)
            caretSprite.ClippingRect = textBoxWorld;
    }

    // ---- the caret ----

    public void BuildCaret()
    {
        GameObject go = MakeChildObject(KitTexts.CaretSuffix, Vector3.zero);
        AnimatedSprite caret = (AnimatedSprite)go.AddComponent(typeof(AnimatedSprite));
        caretSprite = caret;
        caret.plane = plane;
        caret.offset = caretShift;
        caret.SetAnchor((ANCHOR)caretAnchorPoint);
        caret.persistent = persistent;
        ShareManager(caret, drawOrder + 1, KitTexts.FieldNoManagerStart, KitTexts.FieldNoManagerEnd);
        caret.sizeFromFrame = sizeFromFrame;
        if (sizeFromTexels)
            caret.sizeFromTexels = true;
        else
            caret.SetSize(caretDimensions.x, caretDimensions.y);
        if (stateClips != null && stateClips.Length > 1 && stateClips[1] != null && stateClips[1].frames != null &&
            stateClips[1].frames.Length > 0)
        {
            SpriteRuntimeAnimation anim = new SpriteRuntimeAnimation();
            anim.CopyFrom(stateClips[1], 0);
            caret.animations = new SpriteRuntimeAnimation[] { anim };
            caret.PlayAnim(0);
        }
        caret.viewCamera = viewCamera;
        caret.UpdateWorldUnitsPerPixel(viewCamera);
        caret.Hide(true);
        LumoTransition blink = CaretTransition;
        if (blink != null)
            blink.MainSubject = go;
        PlaceCaret(true);
        if (ownerContainer != null)
            ownerContainer.AttachChild(go);
    }

    public void PlaceCaret()
    {
        PlaceCaret(true);
    }

    // Moves the caret to the insertion point; with scroll, a caret outside
    // the box scrolls the text first: a single line until the caret stands
    // on the field's centre (to the right no further than the text's home),
    // several lines by one line per placement.
    public void PlaceCaret(bool scroll)
    {
        if (caretSprite == null || textObject == null)
            return;
        int d = textObject.GetDisplayIndex(caretIndex);
        Vector3 foot = transform.InverseTransformPoint(textObject.GetCaretPoint(d));
        Transform textTransform = textObject.transform;
        Vector3 top = foot + Vector3.up * (textObject.BaseHeight * textTransform.localScale.y);
        if (scroll)
        {
            bool moved = false;
            Vector3 p = textTransform.localPosition;
            if (multiLineText)
            {
                if (top.y > boxTopLeft.y)
                {
                    p -= Vector3.up * textObject.LineSpacingWorld;
                    moved = true;
                }
                else if (foot.y < boxBottomRight.y)
                {
                    p += Vector3.up * textObject.LineSpacingWorld;
                    moved = true;
                }
            }
            else
            {
                Vector3 c = GetCenterPoint();
                if (foot.x < boxTopLeft.x)
                {
                    p += Vector3.right * Mathf.Abs(c.x - foot.x);
                    p.x = Mathf.Min(p.x, textHome.x);
                    moved = true;
                }
                else if (foot.x > boxBottomRight.x)
                {
                    p -= Vector3.right * Mathf.Abs(c.x - foot.x);
                    moved = true;
                }
            }
            if (moved)
            {
                textTransform.localPosition = p;
                PlaceCaret(false);
                textObject.ClippingRect = textBoxWorld;
                return;
            }
        }
        LumoTransition blink = CaretTransition;
        if (blink != null)
            blink.StopSafe();
        // The blink's end handlers may have destroyed the field (and its
        // caret with it).
        if (deleted || caretSprite == null)
            return;
        caretSprite.transform.localPosition = foot;
        if (blink != null)
            blink.Start();
        caretSprite.ClippingRect = textBoxWorld;
    }

    public void OpenCaret()
    {
        if (caretSprite == null)
            return;
        UpdateTextBox();
        caretSprite.Hide(false);
        PlaceCaret(true);
        if (deleted || caretSprite == null)
            return;
        LumoTransition blink = CaretTransition;
        if (!caretSprite.IsHidden && blink != null)
            blink.Start();
    }

    public void CloseCaret()
    {
        if (caretSprite == null)
            return;
        LumoTransition blink = CaretTransition;
        if (blink != null)
            blink.StopSafe();
        if (deleted || caretSprite == null)
            return;
        caretSprite.Hide(true);
    }

    public override void Hide(bool hide)
    {
        base.Hide(hide);
        if (caretSprite != null)
            caretSprite.Hide(hide || !focused);
    }

    // ---- keyboard focus ----

    public override bool AcceptsFocus()
    {
        focused = inputEnabled;
        return focused;
    }

    // The keyboard is always asked for single-line entry: a line break from
    // it ends the editing of a single-line field.
    public string OpenTextRequest(ref KEYBOARD_INFO info)
    {
        info.keyboardType = keyboardType;
        info.useAutocorrection = useAutocorrection;
        info.allowNewlines = false;
        info.secureEntry = secureEntry;
        info.alertLook = alertLook;
        info.caretIndex = caretIndex;
        OpenCaret();
        return text;
    }

    static bool HasFocusObject(UIManager ui)
    {
        return ui != null && !UIObjects.IsGone(ui.KeyFocus);
    }

    // The focus given up at a line break (its caret's blink stopped) and
    // the change handler may destroy the field: the typing ends there, with
    // nothing committed for a field that is gone.
    public string ApplyTypedText(string s, ref int insertion)
    {
        if (s == null)
            s = "";
        if (deleted)
            return text;
        UIManager ui = UIManager.Instance;
        if (!multiLineText)
        {
            int at = s.IndexOf('\n');
            if (at >= 0)
            {
                s = s.Remove(at, 1);
                if (ui != null)
                    ui.KeyFocus = null;
            }
            at = s.IndexOf('\r');
            if (at >= 0)
            {
                s = s.Remove(at, 1);
                if (ui != null)
                    ui.KeyFocus = null;
            }
            if (deleted)
                return text;
        }
        if (charLimit > 0 && s.Length > charLimit)
        {
            Text = s.Substring(0, charLimit);
            caretIndex = Mathf.Clamp(insertion, 0, charLimit);
            if (limitSound != null)
                limitSound.PlayOneShot(limitSound.clip);
        }
        else
        {
            Text = s;
            caretIndex = insertion;
            if (keySound != null)
                keySound.PlayOneShot(keySound.clip);
            if (changeHandler != null)
                changeHandler(this);
            if (deleted)
                return text;
        }
        if (caretSprite != null)
        {
            if (caretSprite.IsHidden && focused)
                caretSprite.Hide(false);
            PlaceCaret(true);
            if (deleted)
                return text;
        }
        // A line break ended the editing: the field commits here, the input
        // manager does not.
        if (ui != null && !HasFocusObject(ui))
            SubmitText();
        return text;
    }

    public void FocusTaken()
    {
        focused = false;
        CloseCaret();
    }

    public void SubmitText()
    {
        if (commitScript != null && !string.IsNullOrEmpty(commitMethodName))
            commitScript.Invoke(commitMethodName, 0f);
        if (commitHandlers != null)
            commitHandlers(this);
    }

    public void SetCommitHandler(CommitHandler handler)
    {
        commitHandlers = handler;
    }

    public string CurrentText { get { return Text; } }

    // ---- text ----

    public override string Text
    {
        get { return text; }
        set
        {
            bool wasMissing = textObject == null;
            base.Text = value;
            if (wasMissing && textObject != null)
            {
                textObject.transform.localPosition = new Vector3(-width * 0.5f + textInset.x, height * 0.5f - textInset.y, 0f);
                textObject.removeUnsupportedCharacters = true;
                textObject.parseColorTags = false;
                textObject.Text = text ?? "";
            }
            Transform t = transform;
            if (t.position != lastWorldPosition || t.rotation != lastWorldRotation || t.lossyScale != lastWorldScale)
            {
                lastWorldPosition = t.position;
                lastWorldRotation = t.rotation;
                lastWorldScale = t.lossyScale;
                UpdateTextBox();
            }
        }
    }

    // ---- container, clipping, input ----

    public override IControlContainer OwnerContainer
    {
        get { return ownerContainer; }
        set
        {
            if (!ReferenceEquals(value, ownerContainer) && caretSprite != null)
            {
                if (ownerContainer != null)
                    ownerContainer.DetachChild(caretSprite.gameObject);
                if (value != null)
                    value.AttachChild(caretSprite.gameObject);
            }
            base.OwnerContainer = value;
        }
    }

    public override bool Clipped
    {
        get { return clipped; }
        set
        {
            base.Clipped = value;
            UpdateTextBox();
        }
    }

    public override Rect3D ClippingRect
    {
        get { return clippingRect; }
        set
        {
            base.ClippingRect = value;
            UpdateTextBox();
        }
    }

    public override void Unclip()
    {
        base.Unclip();
        UpdateTextBox();
    }

    public override void OnPointer(ref POINTER_INFO ptr)
    {
        // The focus itself is the input manager's business (AcceptsFocus).
        if (!PointerIsLive(ref ptr) || !RunPointerHandler(ref ptr))
            return;
        base.OnPointer(ref ptr);
    }

    public override void InitUVs()
    {
        ShowFirstFrameOf(0);
    }

    // ---- copying ----

    // The line rules, the mask, the inset, the caret's settings and the
    // commit target are the field's own: a copy leaves them.
    public override void CopyFrom(SpriteRoot s, int parts)
    {
        base.CopyFrom(s, parts);
        TextInputField f = s as TextInputField;
        if (f == null)
            return;
        if ((parts & COPY_PART.OPTIONS) != 0)
        {
            charLimit = f.charLimit;
            keyboardType = f.keyboardType;
            useAutocorrection = f.useAutocorrection;
            secureEntry = f.secureEntry;
            alertLook = f.alertLook;
            keySound = f.keySound;
            limitSound = f.limitSound;
        }
        if ((parts & COPY_PART.SPRITE) != 0 && caretSprite != null && f.caretSprite != null)
            caretSprite.Copy(f.caretSprite);
        if ((parts & COPY_PART.STATE) != 0)
        {
            caretIndex = f.caretIndex;
            Text = f.text;
        }
    }

    // ---- edit time ----

    protected override SpriteRootMirror NewMirror()
    {
        return new TextInputFieldMirror();
    }

    // The edit-time update, then the text box's outline.
    public new void InvokeEditorUpdate()
    {
        EditorUpdate();
        Transform t = transform;
        Vector3 p = t.position;
        Vector3 s = t.lossyScale;
        Vector3 a = t.TransformDirection(new Vector3(textBoxWorld.width * 0.5f * s.x, 0f, 0f));
        Vector3 b = t.TransformDirection(new Vector3(0f, textBoxWorld.height * 0.5f * s.y, 0f));
        Gizmos.color = new Color(1f, 0f, 0.5f, 1f);
        Gizmos.DrawLine(p - a + b, p - a - b);
        Gizmos.DrawLine(p - a - b, p + a - b);
        Gizmos.DrawLine(p + a - b, p + a + b);
        Gizmos.DrawLine(p + a + b, p - a + b);
    }

    public override void EditorDrawTarget(int state, IEditorSelector selector)
    {
        if (selector == null)
            return;
        string method = commitMethodName;
        commitScript = selector.ChooseTarget(commitScript, ref method);
        commitMethodName = method;
    }
}

// The edit-mode copy of a field's settings: the inset and the line rule too.
public class TextInputFieldMirror : SpriteControlMirror
{
    public Vector2 textInset;
    public bool multiLineText;

    public override void Mirror(SpriteRoot s)
    {
        base.Mirror(s);
        TextInputField f = s as TextInputField;
        if (f == null)
            return;
        textInset = f.textInset;
        multiLineText = f.multiLineText;
    }

    public override bool DidChange(SpriteRoot s)
    {
        TextInputField f = s as TextInputField;
        if (f != null)
        {
            if (textInset.x != f.textInset.x || textInset.y != f.textInset.y || width != f.width || height != f.height)
            {
                f.SetTextInset(f.textInset);
                f.UpdateTextBox();
                textInset = f.textInset;
            }
            if (multiLineText != f.multiLineText)
                return true;
        }
        return base.DidChange(s);
    }
}
