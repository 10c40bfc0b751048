using System;
using System.Globalization;
using VexelEngine;

// The mesh text's life: components, font and mesh at Awake, camera and first
// mesh at Start, sizing (a set character size or one font pixel per screen
// pixel), screen placement, hiding, persistence and copying.
public partial class SpriteText
{
    public enum HorizontalEdge { None = 0, Left = 1, Right = 2, Center = 3 }
    public enum VerticalEdge { None = 0, Top = 1, Bottom = 2, Center = 3 }

    [Serializable]
    public class ScreenPlacement
    {
        public HorizontalEdge horizontal = HorizontalEdge.Left;
        public VerticalEdge vertical = VerticalEdge.Top;

        public bool Equals(ScreenPlacement other)
        {
            return other != null && horizontal == other.horizontal && vertical == other.vertical;
        }

        public void Copy(ScreenPlacement other)
        {
            if (other == null)
                return;
            horizontal = other.horizontal;
            vertical = other.vertical;
        }
    }

    public Camera renderCamera;
    public bool holdSizeOnCameraChange;
    public bool screenPlaced;
    public Vector3 screenPos = new Vector3(0f, 0f, 1f);
    public ScreenPlacement screenPlacement = new ScreenPlacement();
    public bool hidden;
    public bool persistent;

    [NonSerialized] public BitmapFontDef spriteFont;
    [NonSerialized] public MeshFilter meshFilter;
    [NonSerialized] public Renderer meshRenderer;
    [NonSerialized] public Mesh inheritedMesh;
    [NonSerialized] public Texture texture;
    [NonSerialized] public Vector2 textureSize;
    [NonSerialized] public float fontPixelToWorld;
    [NonSerialized] public Vector2 textureWorldSize;
    [NonSerialized] public float lineSpacingWorld;
    [NonSerialized] public float worldUnitsPerPixel;
    [NonSerialized] public Vector2 screenSize;
    [NonSerialized] public bool started;
    [NonSerialized] public bool isClone;
    [NonSerialized] public SpriteTextMirror mirror;
    [NonSerialized] private bool unusableFontReported;

    // A font without a pixel size cannot be scaled to the character size.
    private bool FontUsable { get { return spriteFont != null && spriteFont.PixelSize > 0; } }

    public virtual void Awake()
    {
        isClone = name.EndsWith(KitTexts.CloneSuffix);
        meshFilter = (MeshFilter)GetComponent(typeof(MeshFilter));
        if (meshFilter == null)
            meshFilter = (MeshFilter)gameObject.AddComponent(typeof(MeshFilter));
        meshRenderer = renderer;
        if (meshRenderer == null)
            meshRenderer = (Renderer)gameObject.AddComponent(KitTexts.MeshRendererType);
        inheritedMesh = meshFilter.sharedMesh;
        meshFilter.sharedMesh = null;
        Material material = meshRenderer != null ? meshRenderer.sharedMaterial : null;
        if (material != null)
            texture = material.GetTexture(KitTexts.MainTextureProperty);
        else if (Application.isPlaying)
            Debug.LogWarning("Text \"" + name + "\" has no material.");
        Init();
    }

    public virtual void Init()
    {
        if (font == null && TextUIManager.Exists)
            font = TextUIManager.Instance.DefaultFont;
        if (font != null)
        {
            spriteFont = BitmapFontCache.GetFont(font);
            if (spriteFont == null)
                Debug.LogWarning("Text \"" + name + "\": the font \"" + font.name + "\" could not be read.");
        }
        else if (Application.isPlaying)
        {
            Debug.LogWarning("Text \"" + name + "\" has no font.");
        }
        if (mesh == null)
        {
            meshFilter.sharedMesh = new Mesh();
            mesh = meshFilter.sharedMesh;
        }
        if (persistent)
            SetPersistent(true);
        if (texture != null)
            SetPixelToUV(texture);
        tabSpaces = new string(' ', TabWidth());
        ProcessString(text);
    }

    public virtual void Start()
    {
        started = true;
        // Options a level sets: one that names no member is one error.
        if (!KitValues.Known(anchor, "Text", name, "anchor"))
            anchor = Anchor.UpperLeft;
        if (!KitValues.Known(alignment, "Text", name, "alignment"))
            alignment = Alignment.Left;
        if (!isClone && Application.isPlaying)
        {
            if (inheritedMesh != null)
                Destroy(inheritedMesh);
            inheritedMesh = null;
        }
        if (renderCamera == null)
            renderCamera = TextUIManager.Exists && TextUIManager.Instance.FirstUICamera != null ? TextUIManager.Instance.FirstUICamera : Camera.main;
        UpdateWorldUnitsPerPixel(renderCamera);
        layoutDirty = true;
        UpdateMesh();
    }

    public void UpdateWorldUnitsPerPixel(Camera cam)
    {
        if (cam == null || !started)
            return;
        Plane nearPlane = new Plane(cam.transform.forward, cam.transform.position);
        if (Application.isPlaying)
        {
            if ((screenSize.x == 0f || cam != renderCamera) && cam.pixelHeight > 100f)
                screenSize = new Vector2(cam.pixelWidth, cam.pixelHeight);
            if (screenSize.x == 0f)
                return;
        }
        else
        {
            screenSize = new Vector2(cam.pixelWidth, cam.pixelHeight);
        }
        renderCamera = cam;
        if (screenPlaced)
            SetScreenPosition(screenPos);
        // Measured where the text stands after its screen placement.
        float d = nearPlane.GetDistanceToPoint(transform.position);
        worldUnitsPerPixel = Vector3.Distance(cam.ScreenToWorldPoint(new Vector3(0f, 1f, d)), cam.ScreenToWorldPoint(new Vector3(0f, 0f, d)));
        if (!Application.isPlaying || !holdSizeOnCameraChange)
            ApplySize();
    }

    public void ApplySize()
    {
        if (spriteFont == null)
            return;
        if (pixelPerfect)
        {
            characterSize = spriteFont.PixelSize * worldUnitsPerPixel;
            fontPixelToWorld = worldUnitsPerPixel;
            textureWorldSize = textureSize * fontPixelToWorld;
        }
        lineSpacingWorld = lineSpacing * spriteFont.LineHeight * fontPixelToWorld;
        FitToPixelGrid();
        UpdateMesh();
    }

    public void SetPixelToUV(Texture tex)
    {
        if (tex != null)
            SetPixelToUV(tex.width, tex.height);
    }

    public void SetPixelToUV(int w, int h)
    {
        if (spriteFont == null)
            return;
        textureSize = new Vector2((float)w, (float)h);
        if (spriteFont.PixelSize <= 0)
        {
            if (!unusableFontReported)
                Debug.LogError("Text \"" + name + "\": its font has no pixel size; the text draws nothing.");
            unusableFontReported = true;
            fontPixelToWorld = 0f;
        }
        else
        {
            fontPixelToWorld = characterSize / spriteFont.PixelSize;
        }
        textureWorldSize = textureSize * fontPixelToWorld;
        FitToPixelGrid();
    }

    private void UpdateLineSpacingWorld()
    {
        if (spriteFont != null)
            lineSpacingWorld = lineSpacing * spriteFont.LineHeight * fontPixelToWorld;
    }

    // The widest a tab is drawn: a text holds no more characters than one
    // mesh draws, and a tab of billions of spaces was a string the runtime
    // could not make.
    public const int LargestTabSize = 64;

    int TabWidth()
    {
        if (tabSize >= 0 && tabSize <= LargestTabSize)
            return tabSize;
        int used = tabSize < 0 ? 0 : LargestTabSize;
        KitValues.Bounded("Text", name, "tab size", tabSize.ToString(CultureInfo.InvariantCulture), used.ToString(CultureInfo.InvariantCulture));
        return used;
    }

    // Sizes and spacings beyond this (and NaN or infinities) are refused:
    // a glyph's corners are pixel sizes times them summed along the text,
    // and near the float's limit those sums overflow to infinity.
    public const float LargestTextScale = 1e6f;

    bool TextScaleIsSound(float value, string what)
    {
        if (KitValues.Finite(value) && Math.Abs(value) <= LargestTextScale)
            return true;
        KitValues.Refuse("Text", name, what, KitValues.Text(value), "not a finite number of at most " + KitValues.Text(LargestTextScale) + " either way");
        return false;
    }

    public void SetCharacterSize(float size)
    {
        if (spriteFont == null)
            return;
        if (!TextScaleIsSound(size, "character size"))
            return;
        pixelPerfect = false;
        characterSize = size;
        SetPixelToUV(texture);
        UpdateLineSpacingWorld();
        Refresh();
    }

    public void SetLineSpacing(float spacing)
    {
        if (!TextScaleIsSound(spacing, "line spacing"))
            return;
        lineSpacing = spacing;
        UpdateLineSpacingWorld();
        Refresh();
    }

    public void SetAnchor(Anchor a)
    {
        if (!KitValues.Known(a, "Text", name, "anchor"))
            return;
        anchor = a;
        Refresh();
    }

    public void SetAlignment(Alignment a)
    {
        if (!KitValues.Known(a, "Text", name, "alignment"))
            return;
        alignment = a;
        Refresh();
    }

    public void SetCharacterSpacing(float spacing)
    {
        if (!TextScaleIsSound(spacing, "character spacing"))
            return;
        characterSpacing = spacing;
        Refresh();
    }

    public float CharacterSpacing { get { return characterSpacing; } }

    public void SetFont(TextAsset asset, Material material)
    {
        SetFont(BitmapFontCache.GetFont(asset), material);
    }

    public void SetFont(BitmapFontDef f, Material material)
    {
        spriteFont = f;
        if (meshRenderer != null)
            meshRenderer.sharedMaterial = material;
        texture = material != null ? material.mainTexture : null;
        SetPixelToUV(texture);
        UpdateLineSpacingWorld();
        ApplySize();
        Refresh();
    }

    public void Refresh()
    {
        textChanged = true;
        ProcessString(text);
        UpdateMesh();
    }

    public void SetScreenPosition(Vector3 p)
    {
        if (renderCamera == null)
        {
            Debug.LogError("Text \"" + name + "\" has no camera to place it on screen by.");
            return;
        }
        if (!KitValues.Finite(p))
        {
            KitValues.Refuse("Text", name, "screen position", KitValues.Text(p));
            return;
        }
        Vector3 current = renderCamera.WorldToScreenPoint(transform.position);
        float x, y;
        switch (screenPlacement.horizontal)
        {
            case HorizontalEdge.Left: x = p.x; break;
            case HorizontalEdge.Right: x = screenSize.x - p.x; break;
            case HorizontalEdge.Center: x = 0.5f * screenSize.x + p.x; break;
            default: x = current.x; break;
        }
        switch (screenPlacement.vertical)
        {
            case VerticalEdge.Bottom: y = p.y; break;
            case VerticalEdge.Top: y = screenSize.y - p.y; break;
            case VerticalEdge.Center: y = 0.5f * screenSize.y + p.y; break;
            default: y = current.y; break;
        }
        if (!KitValues.Place(transform, renderCamera.ScreenToWorldPoint(new Vector3(x, y, p.z)), false, "Text", name,
                             "place on screen of " + KitValues.Text(p) + ", in the world"))
            return;
        screenPlaced = true;
        screenPos = p;
    }

    public void SetScreenPosition(int x, int y, float z)
    {
        SetScreenPosition(new Vector3((float)x, (float)y, z));
    }

    public void ReapplyScreenPosition()
    {
        if (screenPlaced)
            SetScreenPosition(screenPos);
    }

    public virtual void Hide(bool hide)
    {
        hidden = hide;
        if (meshRenderer != null)
            meshRenderer.enabled = !hide;
        if (!hide && clipPending && gameObject.active)
            UpdateMesh();
    }

    public bool IsHidden { get { return hidden; } }

    public void SetPersistent(bool keep)
    {
        if (!keep)
            return;
        DontDestroyOnLoad(this);
        if (mesh != null)
            DontDestroyOnLoad(mesh);
        persistent = true;
    }

    public bool Persistent { get { return persistent; } }

    public void SyncHideWithParent()
    {
        ITextParent control = parentControl as ITextParent;
        if (control != null)
            Hide(control.IsHidden);
        else if (parentControl != null)
            gameObject.active = parentControl.gameObject.active;
    }

    public MonoBehaviour Parent { get { return parentControl; } set { parentControl = value; } }

    public virtual void OnDestroy()
    {
        if (Application.isPlaying && AnimationDriver.HasInstance())
        {
            AnimationDriver.StopAnimationsOf(gameObject);
            AnimationDriver.StopAnimationsOf(this);
        }
        // The text's mesh was made for it at run time; a persistent text
        // keeps it for the next level.
        if (!persistent)
            DeleteMesh();
    }

    public virtual void Delete()
    {
        DeleteMesh();
    }

    public void DeleteMesh()
    {
        if (Application.isPlaying && mesh != null)
        {
            Destroy(mesh);
            mesh = null;
        }
    }

    public virtual void Copy(SpriteText s)
    {
        if (KitValues.Missing(s, "Text", name, "text to copy"))
            return;
        offsetZ = s.offsetZ;
        characterSize = s.characterSize;
        lineSpacing = s.lineSpacing;
        lineSpacingWorld = s.lineSpacingWorld;
        anchor = s.anchor;
        alignment = s.alignment;
        tabSize = s.tabSize;
        texture = s.texture;
        SetPixelToUV(texture);
        font = s.font;
        spriteFont = BitmapFontCache.GetFont(font);
        UpdateLineSpacingWorld();
        color = s.color;
        text = s.text;
        ProcessString(text);
        pixelPerfect = s.pixelPerfect;
        UpdateWorldUnitsPerPixel(s.renderCamera);
        holdSizeOnCameraChange = s.holdSizeOnCameraChange;
        hidden = s.hidden;
    }

    public Vector2 PixelSizeToUV(Vector2 size)
    {
        if (textureSize.x == 0f || textureSize.y == 0f)
            return Vector2.zero;
        return new Vector2(size.x / textureSize.x, size.y / textureSize.y);
    }

    public Vector2 PixelSizeToUV(int x, int y)
    {
        return PixelSizeToUV(new Vector2((float)x, (float)y));
    }

    // As the sprite's: a one-texel texture maps finitely.
    public Vector2 PixelPointToUV(Vector2 point)
    {
        if (textureSize.x == 0f || textureSize.y == 0f)
            return Vector2.zero;
        return new Vector2(point.x / Mathf.Max(1f, textureSize.x - 1f), 1f - point.y / Mathf.Max(1f, textureSize.y - 1f));
    }

    public Vector2 PixelPointToUV(int x, int y)
    {
        return PixelPointToUV(new Vector2((float)x, (float)y));
    }

    public virtual void EditorUpdate()
    {
        if (Application.isPlaying)
            return;
        if (screenSize.x == 0f || screenSize.y == 0f)
            Start();
        if (mirror == null)
        {
            mirror = new SpriteTextMirror();
            mirror.Mirror(this);
        }
        mirror.Validate(this);
        if (mirror.DidChange(this))
        {
            textChanged = true;
            Init();
            ApplySize();
            mirror.Mirror(this);
        }
    }

    public void InvokeEditorUpdate()
    {
        EditorUpdate();
    }
}

// Edit time only: the last seen settings of one text.
public class SpriteTextMirror
{
    public string text;
    public TextAsset font;
    public float offsetZ, characterSize, characterSpacing, lineSpacing;
    public SpriteText.Anchor anchor;
    public SpriteText.Alignment alignment;
    public int tabSize;
    public Color color;
    public float maxWidth;
    public bool pixelPerfect;
    public Camera renderCamera;
    public bool screenPlaced;
    public Vector3 screenPos;
    public SpriteText.ScreenPlacement screenPlacement = new SpriteText.ScreenPlacement();
    public bool holdSizeOnCameraChange;

    public virtual void Mirror(SpriteText s)
    {
        if (KitValues.Missing(s, "Text mirror", "", "text to mirror"))
            return;
        text = s.text;
        font = s.font;
        offsetZ = s.offsetZ;
        characterSize = s.characterSize;
        characterSpacing = s.characterSpacing;
        lineSpacing = s.lineSpacing;
        anchor = s.anchor;
        alignment = s.alignment;
        tabSize = s.tabSize;
        color = s.color;
        maxWidth = s.maxWidth;
        pixelPerfect = s.pixelPerfect;
        renderCamera = s.renderCamera;
        screenPlaced = s.screenPlaced;
        screenPos = s.screenPos;
        screenPlacement.Copy(s.screenPlacement);
        holdSizeOnCameraChange = s.holdSizeOnCameraChange;
    }

    public virtual bool Validate(SpriteText s)
    {
        return true;
    }

    public virtual bool DidChange(SpriteText s)
    {
        if (KitValues.Missing(s, "Text mirror", "", "text to compare"))
            return false;
        if (s.text != text || s.font != font || s.offsetZ != offsetZ || s.characterSize != characterSize || s.characterSpacing != characterSpacing
            || s.lineSpacing != lineSpacing || s.anchor != anchor || s.alignment != alignment || s.tabSize != tabSize || !s.color.Equals(color)
            || s.maxWidth != maxWidth || s.pixelPerfect != pixelPerfect || s.renderCamera != renderCamera)
            return true;
        if (s.screenPlaced != screenPlaced || s.screenPos != screenPos)
        {
            s.ReapplyScreenPosition();
            screenPlaced = s.screenPlaced;
            screenPos = s.screenPos;
        }
        if (!screenPlacement.Equals(s.screenPlacement) && s.screenPlaced)
        {
            s.ReapplyScreenPosition();
            screenPlacement.Copy(s.screenPlacement);
        }
        return s.holdSizeOnCameraChange != holdSizeOnCameraChange;
    }
}
