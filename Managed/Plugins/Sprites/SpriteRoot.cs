using System;
using VexelEngine;

public delegate void SpriteResizedDelegate(float width, float height, SpriteRoot sprite);

// The root of every sprite of the kit: one textured, coloured quad in a plane
// of its game object's local space, drawn through a mesh of its own or as a
// slot of a sprite manager. Sprites have no per-frame update: every change is
// pushed into the quad by the operation that makes it.
public abstract partial class SpriteRoot : MonoBehaviour, ILinkedListItem<SpriteRoot>
{
    public enum PLANE { XY = 0, XZ = 1, ZY = 2 }
    public enum WINDING { CCW = 0, CW = 1 }
    public enum ANCHOR
    {
        TOP_LEFT = 0, TOP_CENTER = 1, TOP_RIGHT = 2,
        MIDDLE_LEFT = 3, MIDDLE_CENTER = 4, MIDDLE_RIGHT = 5,
        BOTTOM_LEFT = 6, BOTTOM_CENTER = 7, BOTTOM_RIGHT = 8,
        FRAME_OFFSETS = 9
    }
    public enum HORIZONTAL_REF { KEEP = 0, FROM_LEFT = 1, FROM_RIGHT = 2, FROM_CENTER = 3 }
    public enum VERTICAL_REF { KEEP = 0, FROM_TOP = 1, FROM_BOTTOM = 2, FROM_CENTER = 3 }

    // How a screen position is measured.
    [Serializable]
    public class ScreenPlacement
    {
        public HORIZONTAL_REF horizontal = HORIZONTAL_REF.FROM_LEFT;
        public VERTICAL_REF vertical = VERTICAL_REF.FROM_TOP;

        public bool Equals(ScreenPlacement other)
        {
            return other != null && horizontal == other.horizontal && vertical == other.vertical;
        }

        public void CopyFrom(ScreenPlacement other)
        {
            if (other == null)
                return;
            horizontal = other.horizontal;
            vertical = other.vertical;
        }
    }

    // Settings are public fields; the state derived from them is kept out
    // of the stored form.
    public SpriteManager manager;
    [NonSerialized] public ISpriteQuad spriteQuad;
    [NonSerialized] public SpriteRoot m_Prev;
    [NonSerialized] public SpriteRoot m_Next;
    public Camera viewCamera;
    [NonSerialized] public SpriteResizedDelegate resizedDelegate;
    public ScreenPlacement screenPlacement = new ScreenPlacement();
    [NonSerialized] public SpriteRootMirror mirror;
    [NonSerialized] public Mesh inheritedMesh;
    [NonSerialized] public SpriteManager savedManager;
    public bool managed;
    [NonSerialized] public bool addedToManager;
    // A refused size, offset or texture coordinates was logged; cleared by
    // the next sound resize.
    [NonSerialized] bool geometryRefused;
    public int drawOrder;
    public bool persistent;
    public PLANE plane = PLANE.XY;
    public WINDING winding = WINDING.CW;
    public float width;
    public float height;
    public Vector2 pixelInset = Vector2.zero;
    public ANCHOR anchor = ANCHOR.FRAME_OFFSETS;
    public bool sizeFromTexels;
    public bool sizeFromFrame;
    // What a resize reads and writes, next to the size and the offset and
    // colour after it: a resize of many sprites touches few cache lines.
    [NonSerialized] public Vector2 sizeScale = new Vector2(0.5f, 0.5f);
    [NonSerialized] public Vector2 topLeftShift = new Vector2(-1f, 1f);
    [NonSerialized] public Vector2 bottomRightShift = new Vector2(1f, -1f);
    [NonSerialized] public Vector3 topLeft;
    [NonSerialized] public Vector3 bottomRight;
    [NonSerialized] public Vector3 fullTopLeft;
    [NonSerialized] public Vector3 fullBottomRight;
    [NonSerialized] public Vector2 truncLeftTop = new Vector2(1f, 1f);
    [NonSerialized] public Vector2 truncRightBottom = new Vector2(1f, 1f);
    [NonSerialized] public bool truncated;
    [NonSerialized] public bool clipped;
    public Vector3 offset = Vector3.zero;
    public Color color = Color.white;
    [NonSerialized] public Vector2 uvInset = Vector2.zero;
    [NonSerialized] public Rect drawnUVs = new Rect(0f, 0f, 0f, 0f);
    [NonSerialized] public Rect3D clippingRect;
    [NonSerialized] public Rect clipRectLocal;
    [NonSerialized] public float clipLeft = 1f;
    [NonSerialized] public float clipRight = 1f;
    [NonSerialized] public float clipTop = 1f;
    [NonSerialized] public float clipBottom = 1f;
    [NonSerialized] public bool keepInheritedMesh;
    [NonSerialized] public bool started;
    [NonSerialized] public bool deleted;
    [NonSerialized] public Vector2 screenSize = Vector2.zero;
    [NonSerialized] public Vector2 sizePerUV = Vector2.zero;
    [NonSerialized] public Vector2 textureSize = Vector2.zero;
    [NonSerialized] public float pixelWorldSize;
    public bool screenPositionSet;
    public Vector3 screenPosition = new Vector3(0f, 0f, 1f);
    [NonSerialized] public Vector2 uvScratch = Vector2.zero;
    public bool startHidden;
    [NonSerialized] public bool hidden;
    // Last, so that an animated sprite's frame lies next to its stepping
    // fields (SpriteBase's first): a frame step writes the frame, and the
    // animation stepper reads the flag before it and the link after it a
    // couple of sprites ahead, which brings the frame's memory in early.
    [NonSerialized] public SPRITE_FRAME currentFrame = new SPRITE_FRAME(0f);

    public virtual SpriteRoot prev { get { return m_Prev; } set { m_Prev = value; } }
    public virtual SpriteRoot next { get { return m_Next; } set { m_Next = value; } }

    public abstract void SetState(int index);
    public abstract int GetStateIndex(string stateName);
    // The sprite's natural size in pixels; the two lookups (id to path, and
    // path and type to asset) are edit-time tooling's way to the source texture.
    public abstract Vector2 GetDefaultPixelSize(Func<string, string> idToPath, Func<string, Type, object> loadAsset);

    // ---- mesh record ----

    public ISpriteQuad MeshRecord
    {
        get { return spriteQuad; }
        set
        {
            spriteQuad = value;
            if (value == null)
                return;
            if (value.Sprite != this)
                value.Sprite = this;
            if (managed)
            {
                BatchedQuad batched = value as BatchedQuad;
                if (batched != null)
                    manager = batched.Manager;
            }
        }
    }

    public bool AddedToManager { get { return addedToManager; } set { addedToManager = value; } }

    public void CreateOwnMesh()
    {
        spriteQuad = new OwnMeshQuad();
        spriteQuad.Sprite = this;
    }

    public void DestroyOwnMesh()
    {
        if (spriteQuad != null)
        {
            spriteQuad.Sprite = null;
            spriteQuad = null;
        }
        Renderer ownRenderer = renderer;
        if (ownRenderer != null)
            DestroyImmediate(ownRenderer);
        MeshFilter filter = (MeshFilter)GetComponent(typeof(MeshFilter));
        if (filter != null)
            DestroyImmediate(filter);
    }

    public Vector3[] GetVertices()
    {
        if (spriteQuad == null)
            return null;
        if (!managed)
        {
            OwnMeshQuad own = spriteQuad as OwnMeshQuad;
            if (own != null && own.Mesh != null)
                return own.Mesh.vertices;
        }
        return spriteQuad.Corners;
    }

    public Vector3 DrawnTopLeft { get { return spriteQuad != null ? spriteQuad.Corners[0] : Vector3.zero; } }
    public Vector3 DrawnBottomRight { get { return spriteQuad != null ? spriteQuad.Corners[2] : Vector3.zero; } }

    // ---- managed state ----

    public bool Managed
    {
        get { return managed; }
        set
        {
            if (value)
            {
                if (!managed)
                    DestroyOwnMesh();
                managed = true;
            }
            else
            {
                if (!managed)
                    return;
                if (manager != null)
                    manager.RemoveSprite(this);
                manager = null;
                managed = false;
                if (spriteQuad == null || !(spriteQuad is OwnMeshQuad))
                    CreateOwnMesh();
            }
        }
    }

    public void SetDrawOrder(int order)
    {
        if (!managed)
            return;
        drawOrder = order;
        BatchedQuad batched = spriteQuad as BatchedQuad;
        if (batched != null)
            batched.drawLayer = order;
        // Sorted once before the manager's order is next read or drawn: a
        // control setting the order of each of its layers sorts once.
        if (manager != null)
            manager.MarkDrawOrderDirty();
    }

    // ---- camera and screen ----

    public virtual void UpdateWorldUnitsPerPixel(Camera cam)
    {
        if (cam == null || !started)
            return;
        Plane nearPlane = new Plane(cam.transform.forward, cam.transform.position);
        if (!Application.isPlaying)
        {
            if ((screenSize.x == 0f || cam != viewCamera) && cam.pixelHeight > 100f)
                screenSize = new Vector2(cam.pixelWidth, cam.pixelHeight);
            if (screenSize.x == 0f)
                return;
        }
        else
        {
            screenSize = new Vector2(cam.pixelWidth, cam.pixelHeight);
        }
        viewCamera = cam;
        if (screenPositionSet)
            SetScreenPosition(screenPosition);
        float dist = nearPlane.GetDistanceToPoint(transform.position);
        pixelWorldSize = Vector3.Distance(cam.ScreenToWorldPoint(new Vector3(0f, 1f, dist)), cam.ScreenToWorldPoint(new Vector3(0f, 0f, dist)));
        if (Application.isPlaying || !startHidden)
            CalcSize();
    }

    public void SetScreenPosition(Vector3 position)
    {
        if (viewCamera == null)
        {
            Debug.LogError("Sprite \"" + name + "\" has no camera to place it on screen by.");
            return;
        }
        if (!KitValues.Finite(position))
        {
            KitValues.Refuse("Sprite", name, "screen position", KitValues.Text(position));
            return;
        }
        Vector3 current = viewCamera.WorldToScreenPoint(transform.position);
        float x, y;
        switch (screenPlacement.horizontal)
        {
            case HORIZONTAL_REF.FROM_LEFT: x = position.x; break;
            case HORIZONTAL_REF.FROM_RIGHT: x = screenSize.x - position.x; break;
            case HORIZONTAL_REF.FROM_CENTER: x = screenSize.x * 0.5f + position.x; break;
            default: x = current.x; break;
        }
        switch (screenPlacement.vertical)
        {
            case VERTICAL_REF.FROM_BOTTOM: y = position.y; break;
            case VERTICAL_REF.FROM_TOP: y = screenSize.y - position.y; break;
            case VERTICAL_REF.FROM_CENTER: y = screenSize.y * 0.5f + position.y; break;
            default: y = current.y; break;
        }
        if (!KitValues.Place(transform, viewCamera.ScreenToWorldPoint(new Vector3(x, y, position.z)), false, "Sprite", name,
                             "place on screen of " + KitValues.Text(position) + ", in the world"))
            return;
        screenPositionSet = true;
        screenPosition = position;
    }

    public void SetScreenPosition(int x, int y, float z)
    {
        SetScreenPosition(new Vector3((float)x, (float)y, z));
    }

    public void ReapplyScreenPosition()
    {
        if (screenPositionSet)
            SetScreenPosition(screenPosition);
    }

    // ---- appearance ----

    public virtual unsafe void SetColor(Color c)
    {
        // The sprite's one colour entry: a colour that is not finite is
        // refused, the last good one kept.
        if (!KitValues.Finite(c))
        {
            KitValues.Refuse("Sprite", name, "colour", KitValues.Text(c));
            return;
        }
        // The colour moves as its two 8-byte halves, the same bits: the
        // runtime copies a Color as four 4-byte pieces, and recolouring many
        // sprites is mostly such copies. The kit's own quads are written
        // here, a batched one at its slot in the manager's layout, without
        // passing the colour on: the runtime hands an argument on through a
        // copy the call reads back stalled.
        long* bits = (long*)&c;
        long low = bits[0], high = bits[1];
        fixed (Color* own = &color)
        {
            ((long*)own)[0] = low;
            ((long*)own)[1] = high;
        }
        BatchedQuad batched = spriteQuad as BatchedQuad;
        if (batched != null && batched.plainColorPush)
            batched.WriteSlotColor(low, high);
        else
            PushColorBits(low, high);
    }

    void PushColorBits(long low, long high)
    {
        ISpriteQuad quad = spriteQuad;
        OwnMeshQuad ownQuad = quad as OwnMeshQuad;
        if (ownQuad != null && ownQuad.plainColorPush)
            ownQuad.WriteColor(low, high);
        else if (quad != null)
            quad.PushColor(color);
    }

    public virtual void Hide(bool hide)
    {
        if (spriteQuad != null)
            spriteQuad.SetHidden(hide);
        hidden = hide;
    }

    public bool IsHidden { get { return hidden; } }

    public virtual void Clear()
    {
        SetColor(Color.white);
        offset = Vector3.zero;
    }

    public virtual void InitUVs()
    {
        drawnUVs = currentFrame.uvs;
    }

    public void SetTextureSize(Texture texture)
    {
        if (KitValues.Missing(texture, "Sprite", name, "texture to measure"))
            return;
        textureSize = new Vector2((float)texture.width, (float)texture.height);
    }

    public void SetTextureSize(int w, int h)
    {
        textureSize = new Vector2((float)w, (float)h);
    }

    public bool Started { get { return started; } }

    // ---- lifecycle ----

    public virtual void Awake()
    {
        screenSize = Vector2.zero;
        if (name.EndsWith(KitTexts.CloneSuffix))
            keepInheritedMesh = true;
        if (!managed)
        {
            MeshFilter filter = (MeshFilter)GetComponent(typeof(MeshFilter));
            if (filter != null)
            {
                inheritedMesh = filter.sharedMesh;
                filter.sharedMesh = null;
            }
            CreateOwnMesh();
        }
        else if (manager != null)
        {
            manager.AddSprite(this);
        }
        else
        {
            Debug.LogError("Managed sprite \"" + name + "\" has no sprite manager: it draws nothing.");
        }
    }

    public virtual void Start()
    {
        started = true;
        CheckGeometryOptions();
        if (!managed && Application.isPlaying)
        {
            if (!keepInheritedMesh && inheritedMesh != null)
                Destroy(inheritedMesh);
            inheritedMesh = null;
        }
        // An own quad is set up here as well as a manager's slot: it is the
        // own quad's only set-up.
        if (spriteQuad != null)
            InitMeshRecord();
        if (persistent)
        {
            DontDestroyOnLoad(this);
            OwnMeshQuad own = spriteQuad as OwnMeshQuad;
            if (own != null)
                own.KeepMeshAcrossLoads();
        }
        if (spriteQuad == null && !managed)
            CreateOwnMesh();
        UpdateSizePerUV();
        if (spriteQuad != null && spriteQuad.Texture != null)
            SetTextureSize(spriteQuad.Texture);
        if (viewCamera == null)
            viewCamera = Camera.main;
        UpdateWorldUnitsPerPixel(viewCamera);
        if (clipped)
            UpdateUVs();
        if (startHidden)
            Hide(true);
    }

    public virtual void InitMeshRecord()
    {
        if (spriteQuad == null)
            return;
        if (persistent && !managed)
        {
            OwnMeshQuad own = spriteQuad as OwnMeshQuad;
            if (own != null && own.Mesh != null)
                DontDestroyOnLoad(own.Mesh);
        }
        if (spriteQuad.Texture != null)
            SetTextureSize(spriteQuad.Texture);
        spriteQuad.Setup();
    }

    public virtual void OnEnable()
    {
        SpriteManager target = null;
        if (managed && manager != null && started)
            target = manager;
        else if (savedManager != null)
            target = savedManager;
        if (target == null)
            return;
        SPRITE_FRAME shown = currentFrame;
        target.AddSprite(this);
        currentFrame = shown;
        drawnUVs = currentFrame.uvs;
        SetPixelToUV();
    }

    public virtual void OnDisable()
    {
        if (managed && manager != null)
        {
            savedManager = manager;
            manager.RemoveSprite(this);
        }
    }

    // An end action that destroys its object runs this before the engine's
    // destruction runs it again: the second run releases nothing twice.
    public virtual void OnDestroy()
    {
        if (deleted)
            return;
        deleted = true;
        if (!managed && Application.isPlaying)
        {
            OwnMeshQuad own = spriteQuad as OwnMeshQuad;
            if (own != null)
            {
                if (own.Mesh != null)
                    Destroy(own.Mesh);
                own.Mesh = null;
            }
        }
    }

    public virtual void Delete()
    {
        OnDestroy();
    }

    // A settings copy: the vertices and UVs stay as they are until the next
    // SetSize or UV change.
    public virtual void Copy(SpriteRoot s)
    {
        if (KitValues.Missing(s, "Sprite", name, "sprite to copy"))
            return;
        OwnMeshQuad own = spriteQuad as OwnMeshQuad;
        if (!managed)
        {
            if (spriteQuad != null && s.spriteQuad != null)
            {
                if (own != null)
                    own.Material = s.spriteQuad.Material;
            }
            else if (!s.managed && renderer != null && s.renderer != null)
            {
                renderer.sharedMaterial = s.renderer.sharedMaterial;
            }
        }
        drawOrder = s.drawOrder;
        if (s.viewCamera != null)
            UpdateWorldUnitsPerPixel(s.viewCamera);
        if (viewCamera == null)
            viewCamera = Camera.main;
        if (spriteQuad != null)
        {
            if (spriteQuad.Texture != null)
            {
                SetTextureSize(spriteQuad.Texture);
            }
            else if (!managed && own != null && renderer != null)
            {
                own.Material = renderer.sharedMaterial;
                // Still no texture: nothing to measure.
                if (spriteQuad.Texture != null)
                    SetTextureSize(spriteQuad.Texture);
            }
        }
        plane = s.plane;
        winding = s.winding;
        offset = s.offset;
        anchor = s.anchor;
        pixelInset = s.pixelInset;
        sizeFromFrame = s.sizeFromFrame;
        sizeFromTexels = s.sizeFromTexels;
        drawnUVs = s.drawnUVs;
        sizeScale = s.sizeScale;
        topLeftShift = s.topLeftShift;
        bottomRightShift = s.bottomRightShift;
        width = s.width;
        height = s.height;
        SetColor(s.color);
    }

    // ---- edit time ----

    // The edit-mode copy of this kind's settings.
    protected virtual SpriteRootMirror NewMirror()
    {
        return new SpriteRootMirror();
    }

    public virtual void EditorUpdate()
    {
        if (Application.isPlaying)
            return;
        if (screenSize.x == 0f || screenSize.y == 0f)
            Start();
        if (mirror == null)
        {
            mirror = NewMirror();
            mirror.Mirror(this);
        }
        mirror.Validate(this);
        if (mirror.DidChange(this))
        {
            InitMeshRecord();
            mirror.Mirror(this);
        }
    }

    public void InvokeEditorUpdate()
    {
        EditorUpdate();
    }
}
