using System.Collections.Generic;
using System.Runtime.CompilerServices;
using VexelEngine;

// Orders slots by draw layer, back to front; slots of one layer keep the
// order they stand in (a quad brought to the front of its layer stays
// there), so that sorting a sorted list moves nothing.
public class DrawLayerComparer : IComparer<BatchedQuad>
{
    public int Compare(BatchedQuad a, BatchedQuad b)
    {
        // No record sorts first (no order of slots holds one; a caller's
        // list may).
        if (a == null || b == null)
            return a == null ? (b == null ? 0 : -1) : 1;
        if (a.drawLayer > b.drawLayer)
            return 1;
        if (a.drawLayer < b.drawLayer)
            return -1;
        return a.drawPosition.CompareTo(b.drawPosition);
    }
}

// Draws many sprites as one skinned mesh: a quad slot and a bone per sprite,
// the bone being the sprite's own transform, so moving a sprite moves its
// quad through skinning without an upload. Changed channels are uploaded
// once a frame, in LateUpdate.
public class SpriteManager : MonoBehaviour
{
    public enum WindingOrder { CounterClockwise = 0, Clockwise = 1 }

    // Settings.
    public WindingOrder winding = WindingOrder.Clockwise;
    public int growBy = 10;
    public bool autoUpdateBounds = true;
    public bool drawBoundingBox;
    public bool persistent;

    protected LumoLinkedList<BatchedQuad> availableSlots = new LumoLinkedList<BatchedQuad>();
    protected BatchedQuad[] slots;
    protected LumoLinkedList<BatchedQuad> activeSlots = new LumoLinkedList<BatchedQuad>();
    protected List<BatchedQuad> sortedSlots = new List<BatchedQuad>();
    protected DrawLayerComparer layerComparer = new DrawLayerComparer();
    protected List<SpriteRoot> pendingSprites;
    // The waiting sprites again, to find one among thousands at once.
    readonly HashSet<SpriteRoot> pendingSet = new HashSet<SpriteRoot>();
    protected SkinnedMeshRenderer skinnedRenderer;
    protected Mesh mesh;
    protected Texture texture;
    protected Transform[] bones;
    protected BoneWeight[] boneWeights;
    protected Matrix4x4[] bindPoses;
    protected Vector3[] vertices;
    protected int[] triangles;
    protected Vector2[] uvs;
    protected Color[] colors;
    protected bool initialized;
    protected bool positionsDirty, uvsDirty, colorsDirty, topologyDirty, boundsDirty;
    // A slot's draw layer changed (a sprite added, or its order set) since
    // the slots were last sorted: they are sorted once, before anything
    // reads the order or the triangles (the upload at the latest), not at
    // every add, which made adding n sprites cost n sorts of all slots.
    protected bool drawOrderDirty;
    protected float boundsInterval;

    public const string BoundsRequest = "MarkBoundsDirty";

    public bool IsInitialized { get { return initialized; } }
    public int SlotCount { get { return slots != null ? slots.Length : 0; } }
    public Mesh BatchMesh { get { return mesh; } }
    public Vector3[] Vertices { get { return vertices; } }
    public Color[] Colors { get { return colors; } }
    public Vector2[] UVs { get { return uvs; } }
    public int[] Triangles
    {
        get
        {
            SortIfDirty();
            return triangles;
        }
    }
    public Transform[] Bones { get { return bones; } }
    public bool TopologyDirty { get { return topologyDirty; } }
    public bool PositionsDirty { get { return positionsDirty; } }
    public bool UVsDirty { get { return uvsDirty; } }
    public bool ColorsDirty { get { return colorsDirty; } }
    public SkinnedMeshRenderer BatchRenderer { get { return skinnedRenderer; } }

    public virtual void Awake()
    {
        if (pendingSprites == null)
            pendingSprites = new List<SpriteRoot>();
        skinnedRenderer = (SkinnedMeshRenderer)GetComponent(typeof(SkinnedMeshRenderer));
        // Without a renderer there is nothing to draw with: the manager
        // stays uninitialised and its sprites wait.
        if (skinnedRenderer == null)
        {
            Debug.LogError("Sprite manager \"" + name + "\" has no skinned mesh renderer; its sprites are not drawn.");
            return;
        }
        Material material = skinnedRenderer.sharedMaterial;
        if (material != null)
            texture = material.GetTexture(KitTexts.MainTextureProperty);
        if (skinnedRenderer.sharedMesh == null)
            skinnedRenderer.sharedMesh = new Mesh();
        mesh = skinnedRenderer.sharedMesh;
        if (persistent)
        {
            DontDestroyOnLoad(this);
            DontDestroyOnLoad(mesh);
        }
        if (growBy < 1)
        {
            Debug.LogError("Sprite manager \"" + name + "\" grows by " + growBy + " slots; it grows by 1.");
            growBy = 1;
        }
        if (growBy > LargestSlotCount)
        {
            Debug.LogError("Sprite manager \"" + name + "\" grows by " + growBy + " slots, more than one mesh holds; it grows by " + LargestSlotCount + ".");
            growBy = LargestSlotCount;
        }
        GrowSlots(growBy);
        transform.rotation = Quaternion.identity;
        initialized = true;
        for (int i = 0; i < pendingSprites.Count; ++i)
            AddSprite(pendingSprites[i]);
    }

    // One mesh holds 65,000 vertices, four per slot: past that the engine
    // refuses the whole mesh and the manager would draw nothing (with an
    // error at every frame).
    public const int LargestSlotCount = KitValues.LargestMeshVertices / 4;

    // The slots an empty free list grows by: half as many again as there are
    // (growBy at least), so that adding n sprites copies the arrays a number
    // of times that grows with log n, not n / growBy; no further than one
    // mesh holds. A full manager refuses the sprite, with one error until a
    // slot is free again. False when refused.
    bool GrowForOneMore(SpriteRoot sprite)
    {
        int have = slots != null ? slots.Length : 0;
        int room = LargestSlotCount - have;
        if (room <= 0)
        {
            if (!fullLogged)
            {
                fullLogged = true;
                Debug.LogError("Sprite manager \"" + name + "\" is full: its one mesh holds " + LargestSlotCount +
                               " sprites, all in use; \"" + (sprite != null ? sprite.name : "") + "\" and any more sprites are not drawn until one is removed.");
            }
            return false;
        }
        GrowSlots(System.Math.Min(room, System.Math.Max(growBy, have / 2)));
        return true;
    }

    // The full manager's refusal was logged; cleared when a slot is freed.
    bool fullLogged;

    protected void GrowSlots(int count)
    {
        int first;
        if (slots == null)
        {
            slots = new BatchedQuad[1];
            bones = new Transform[1];
            bindPoses = new Matrix4x4[1];
            vertices = new Vector3[4];
            uvs = new Vector2[4];
            colors = new Color[4];
            boneWeights = new BoneWeight[4];
            triangles = new int[6];
            first = 0;
            --count;
        }
        else
        {
            first = slots.Length;
        }
        int total = slots.Length + count;
        slots = Grown(slots, total);
        bones = Grown(bones, total);
        bindPoses = Grown(bindPoses, total);
        vertices = Grown(vertices, total * 4);
        uvs = Grown(uvs, total * 4);
        colors = Grown(colors, total * 4);
        boneWeights = Grown(boneWeights, total * 4);
        triangles = Grown(triangles, total * 6);
        for (int i = 0; i < first; ++i)
            slots[i].SetSharedArrays(vertices, uvs, colors);
        for (int i = first; i < total; ++i)
        {
            BatchedQuad q = NewRecord(i, 0);
            availableSlots.Add(q);
            WriteTriangles(q, 6 * i, WindingOrder.Clockwise);
            q.drawPosition = sortedSlots.Count;
            sortedSlots.Add(q);
            slots[i] = q;
            bones[i] = transform;
            bindPoses[i] = bones[i].worldToLocalMatrix * transform.localToWorldMatrix;
            BindSlotToBone(q);
        }
        positionsDirty = uvsDirty = colorsDirty = topologyDirty = true;
    }

    BatchedQuad NewRecord(int i, int generation)
    {
        BatchedQuad q = new BatchedQuad();
        q.slotIndex = i;
        q.generation = generation;
        q.Manager = this;
        q.SetSharedArrays(vertices, uvs, colors);
        for (int c = 0; c < 4; ++c)
            q.cornerIndex[c] = q.texCoordIndex[c] = q.colorIndex[c] = 4 * i + c;
        return q;
    }

    static T[] Grown<T>(T[] old, int length)
    {
        T[] grown = new T[length];
        System.Array.Copy(old, grown, System.Math.Min(old.Length, length));
        return grown;
    }

    protected void BindSlotToBone(BatchedQuad q)
    {
        for (int c = 0; c < 4; ++c)
        {
            BoneWeight w = new BoneWeight();
            w.boneIndex0 = q.slotIndex;
            w.weight0 = 1f;
            boneWeights[q.cornerIndex[c]] = w;
        }
    }

    // Corners: 0 upper left, 1 lower left, 2 lower right, 3 upper right.
    protected void WriteTriangles(BatchedQuad q, int at, WindingOrder order)
    {
        int ul = q.cornerIndex[0], ll = q.cornerIndex[1], lr = q.cornerIndex[2], ur = q.cornerIndex[3];
        if (order == WindingOrder.Clockwise)
        {
            triangles[at] = ul; triangles[at + 1] = ur; triangles[at + 2] = ll;
            triangles[at + 3] = ur; triangles[at + 4] = lr; triangles[at + 5] = ll;
        }
        else
        {
            triangles[at] = ul; triangles[at + 1] = ll; triangles[at + 2] = ur;
            triangles[at + 3] = ur; triangles[at + 4] = ll; triangles[at + 5] = lr;
        }
    }

    public virtual BatchedQuad AddSprite(SpriteRoot sprite)
    {
        if (KitValues.Missing(sprite, "Sprite manager", name, "sprite to add"))
            return null;
        if (sprite.manager == this && sprite.addedToManager)
            return sprite.MeshRecord as BatchedQuad;
        if (!initialized)
        {
            if (pendingSprites == null)
                pendingSprites = new List<SpriteRoot>();
            if (pendingSet.Add(sprite))
                pendingSprites.Add(sprite);
            return null;
        }
        if (availableSlots.Empty && !GrowForOneMore(sprite))
            return null;
        BatchedQuad q = availableSlots.Head;
        availableSlots.Remove(q);
        sprite.MeshRecord = q;
        sprite.manager = this;
        sprite.addedToManager = true;
        q.drawLayer = sprite.drawOrder;
        bones[q.slotIndex] = sprite.transform;
        bindPoses[q.slotIndex] = bones[q.slotIndex].worldToLocalMatrix * sprite.transform.localToWorldMatrix;
        activeSlots.Add(q);
        q.inUse = true;
        q.Setup();
        drawOrderDirty = true;
        topologyDirty = positionsDirty = uvsDirty = true;
        return q;
    }

    public BatchedQuad AddSprite(GameObject go)
    {
        if (KitValues.Missing(go, "Sprite manager", name, "game object to add"))
            return null;
        SpriteRoot sprite = (SpriteRoot)go.GetComponent(typeof(SpriteRoot));
        return sprite != null ? AddSprite(sprite) : null;
    }

    public SpriteRoot CreateSprite(GameObject prefab, Vector3 position, Quaternion rotation)
    {
        if (KitValues.Missing(prefab, "Sprite manager", name, "prefab to copy"))
            return null;
        if (!KitValues.Finite(position) || !KitValues.Finite(rotation))
        {
            KitValues.Refuse("Sprite manager", name, "place of a new sprite", KitValues.Text(position) + " " + rotation);
            return null;
        }
        GameObject copy = (GameObject)Instantiate(prefab, position, rotation);
        SpriteRoot sprite = (SpriteRoot)copy.GetComponent(typeof(SpriteRoot));
        if (sprite == null)
            return null;
        AddSprite(sprite);
        return sprite;
    }

    public SpriteRoot ForwardWithIdentityPose(GameObject prefab)
    {
        return CreateSprite(prefab, Vector3.zero, Quaternion.identity);
    }

    public virtual void RemoveSprite(SpriteRoot sprite)
    {
        if (KitValues.Missing(sprite, "Sprite manager", name, "sprite to remove"))
            return;
        BatchedQuad q = sprite.MeshRecord as BatchedQuad;
        if (q == null)
            return;
        if (sprite.manager == this)
        {
            sprite.manager = null;
            sprite.addedToManager = false;
        }
        RemoveSprite(q);
    }

    public void RemoveSprite(BatchedQuad q)
    {
        // A slot freed twice, or never handed out, is already in the free
        // list: adding it again would give it to two sprites, and unlinking
        // it from the active list would cut that list into a loop.
        if (q != null && ReferenceEquals(q.Manager, this) && slots != null && q.slotIndex >= 0 && q.slotIndex < slots.Length
            && !ReferenceEquals(slots[q.slotIndex], q))
        {
            // A record handed out before its slot was freed: the slot may
            // belong to another sprite now.
            Debug.LogWarning("Sprite manager \"" + name + "\": the handle of slot " + q.slotIndex + " is stale (generation " + q.generation
                             + ", the slot is at " + slots[q.slotIndex].generation + "); nothing to free.");
            return;
        }
        if (q == null || !q.inUse || !ReferenceEquals(q.Manager, this))
        {
            Debug.LogWarning("Sprite manager \"" + name + "\": slot " + (q != null ? q.slotIndex.ToString() : "(none)") + " is not in use; nothing to free.");
            return;
        }
        q.inUse = false;
        for (int c = 0; c < 4; ++c)
            vertices[q.cornerIndex[c]] = Vector3.zero;
        activeSlots.Remove(q);
        if (this != null && gameObject != null)
            bones[q.slotIndex] = transform;
        q.ClearHidden();
        if (q.Sprite != null)
            q.Sprite.spriteQuad = null;
        q.ClearSprite();
        // The slot goes back with a record of the next generation: whoever
        // still holds this one holds a stale handle, refused from now on,
        // and cannot free the slot under the sprite that takes it next.
        BatchedQuad next = NewRecord(q.slotIndex, q.generation + 1);
        next.drawLayer = q.drawLayer;
        slots[q.slotIndex] = next;
        int sorted = q.drawPosition;
        if (sorted >= 0 && sorted < sortedSlots.Count && ReferenceEquals(sortedSlots[sorted], q))
        {
            sortedSlots[sorted] = next;
            next.drawPosition = sorted;
        }
        availableSlots.Add(next);
        fullLogged = false;
        positionsDirty = true;
    }

    public bool ContainsSprite(SpriteRoot sprite)
    {
        for (BatchedQuad q = activeSlots.Head; q != null; q = q.next)
            if (q.Sprite == sprite)
                return true;
        return false;
    }

    public BatchedQuad GetSpriteMeshAt(int index)
    {
        if (slots == null || index < 0 || index >= slots.Length)
            return null;
        return slots[index];
    }

    public virtual void SortByDrawLayer()
    {
        drawOrderDirty = false;
        sortedSlots.Sort(layerComparer);
        for (int k = 0; k < sortedSlots.Count; ++k)
        {
            sortedSlots[k].drawPosition = k;
            WriteTriangles(sortedSlots[k], 6 * k, winding);
        }
        topologyDirty = true;
    }

    // A slot's layer changed: the slots are sorted before their order or
    // triangles are next read.
    public void MarkDrawOrderDirty()
    {
        drawOrderDirty = true;
        topologyDirty = true;
    }

    void SortIfDirty()
    {
        if (drawOrderDirty)
            SortByDrawLayer();
    }

    // ---- draw-order moves ----

    void MoveGroup(int from, int to)
    {
        int[] saved = new int[6];
        System.Array.Copy(triangles, 6 * from, saved, 0, 6);
        BatchedQuad moved = sortedSlots[from];
        if (from < to)
        {
            System.Array.Copy(triangles, 6 * (from + 1), triangles, 6 * from, 6 * (to - from));
            for (int k = from; k < to; ++k)
            {
                sortedSlots[k] = sortedSlots[k + 1];
                sortedSlots[k].drawPosition = k;
            }
        }
        else if (from > to)
        {
            System.Array.Copy(triangles, 6 * to, triangles, 6 * (to + 1), 6 * (from - to));
            for (int k = from; k > to; --k)
            {
                sortedSlots[k] = sortedSlots[k - 1];
                sortedSlots[k].drawPosition = k;
            }
        }
        System.Array.Copy(saved, 0, triangles, 6 * to, 6);
        sortedSlots[to] = moved;
        moved.drawPosition = to;
        topologyDirty = true;
    }

    // Where the slot stands in the draw order (the order sorted first if
    // due), or -1 for a record that is not this manager's.
    int DrawPositionOf(BatchedQuad s)
    {
        SortIfDirty();
        if (s == null)
            return -1;
        int p = s.drawPosition;
        return p >= 0 && p < sortedSlots.Count && ReferenceEquals(sortedSlots[p], s) ? p : -1;
    }

    public void BringToFront(BatchedQuad s)
    {
        int p = DrawPositionOf(s);
        if (p >= 0)
            MoveGroup(p, sortedSlots.Count - 1);
    }

    public void SendToBack(BatchedQuad s)
    {
        int p = DrawPositionOf(s);
        if (p >= 0)
            MoveGroup(p, 0);
    }

    public void PlaceInFrontOf(BatchedQuad s, BatchedQuad r)
    {
        int p = DrawPositionOf(s), q = DrawPositionOf(r);
        if (p >= 0 && q >= 0 && p <= q)
            MoveGroup(p, q);
    }

    public void PlaceBehind(BatchedQuad s, BatchedQuad r)
    {
        int p = DrawPositionOf(s), q = DrawPositionOf(r);
        if (p >= 0 && q >= 0 && p >= q)
            MoveGroup(p, q);
    }

    public List<BatchedQuad> DrawOrder
    {
        get
        {
            SortIfDirty();
            return sortedSlots;
        }
    }

    // ---- dirty channels ----

    public void MarkPositionsDirty() { positionsDirty = true; }
    public void MarkUVsDirty() { uvsDirty = true; }
    public void MarkColorsDirty() { colorsDirty = true; }
    public void MarkBoundsDirty() { boundsDirty = true; }

    public const float ShortestBoundsInterval = 0.00001f;

    public void ScheduleBoundsUpdate(float seconds)
    {
        // A repeat that never comes, or comes at every instant (the engine
        // repeats only at intervals above ShortestBoundsInterval).
        if (!KitValues.Finite(seconds) || seconds <= ShortestBoundsInterval)
        {
            KitValues.Refuse("Sprite manager", name, "bounds update interval", KitValues.Text(seconds),
                             "not a finite number of seconds above " + KitValues.Text(ShortestBoundsInterval));
            return;
        }
        boundsInterval = seconds;
        InvokeRepeating(BoundsRequest, seconds, seconds);
    }

    public void CancelBoundsUpdate()
    {
        CancelInvoke(BoundsRequest);
    }

    public Vector2 PixelSizeToUV(Vector2 p)
    {
        if (texture == null)
            return Vector2.zero;
        return new Vector2(p.x / texture.width, p.y / texture.height);
    }

    public Vector2 PixelSizeToUV(int x, int y)
    {
        return PixelSizeToUV(new Vector2((float)x, (float)y));
    }

    public Vector2 PixelPointToUV(Vector2 p)
    {
        if (texture == null)
            return Vector2.zero;
        return new Vector2(p.x / Mathf.Max(1f, texture.width - 1f), 1f - p.y / Mathf.Max(1f, texture.height - 1f));
    }

    public Vector2 PixelPointToUV(int x, int y)
    {
        return PixelPointToUV(new Vector2((float)x, (float)y));
    }

    void LateUpdate()
    {
        PushMeshChanges();
    }

    public virtual void PushMeshChanges()
    {
        if (!initialized || mesh == null)
            return;
        SortIfDirty();
        if (topologyDirty)
        {
            topologyDirty = positionsDirty = uvsDirty = colorsDirty = boundsDirty = false;
            skinnedRenderer.bones = bones;
            mesh.Clear();
            mesh.vertices = vertices;
            mesh.bindposes = bindPoses;
            mesh.boneWeights = boneWeights;
            mesh.uv = uvs;
            mesh.colors = colors;
            mesh.triangles = triangles;
            mesh.RecalculateNormals();
            if (autoUpdateBounds)
                mesh.RecalculateBounds();
            return;
        }
        if (positionsDirty)
        {
            positionsDirty = false;
            if (autoUpdateBounds)
                boundsDirty = true;
            mesh.vertices = vertices;
        }
        if (boundsDirty)
        {
            mesh.RecalculateBounds();
            boundsDirty = false;
        }
        if (colorsDirty)
        {
            colorsDirty = false;
            mesh.colors = colors;
        }
        if (uvsDirty)
        {
            uvsDirty = false;
            mesh.uv = uvs;
        }
    }

    public virtual void PushMeshChangesInEditor()
    {
        if (Application.isPlaying || mesh == null)
            return;
        SortIfDirty();
        if (topologyDirty)
        {
            topologyDirty = positionsDirty = uvsDirty = colorsDirty = boundsDirty = false;
            skinnedRenderer.bones = bones;
            mesh.Clear();
            mesh.vertices = vertices;
            mesh.bindposes = bindPoses;
            mesh.boneWeights = boneWeights;
            mesh.uv = uvs;
            mesh.colors = colors;
            mesh.triangles = triangles;
        }
        else
        {
            if (positionsDirty)
            {
                positionsDirty = false;
                boundsDirty = true;
                mesh.vertices = vertices;
            }
            if (boundsDirty)
            {
                mesh.RecalculateBounds();
                boundsDirty = false;
            }
            if (colorsDirty)
            {
                colorsDirty = false;
                mesh.colors = colors;
            }
            if (uvsDirty)
            {
                uvsDirty = false;
                mesh.uv = uvs;
            }
        }
        if (drawBoundingBox)
            DrawSelectedGizmo();
    }

    public void DrawSelectedGizmo()
    {
        if (skinnedRenderer == null)
            return;
        Gizmos.color = Color.yellow;
        Bounds b = skinnedRenderer.bounds;
        DrawCentreCross(b);
        Gizmos.DrawWireCube(b.center, b.size);
    }

    void DrawCentreCross(Bounds b)
    {
        Vector3 s = b.size;
        float r = 0.015f * Mathf.Max(s.x, Mathf.Max(s.y, s.z));
        Vector3 c = b.center;
        Gizmos.DrawLine(c - Vector3.up * r, c + Vector3.up * r);
        Gizmos.DrawLine(c - Vector3.right * r, c + Vector3.right * r);
        Gizmos.DrawLine(c - Vector3.forward * r, c + Vector3.forward * r);
    }
}

// A sprite's quad as one slot of a sprite manager's shared mesh: publishing
// copies into the shared arrays at the slot's indices and flags the manager.
public class BatchedQuad : ISpriteQuad, ILinkedListItem<BatchedQuad>
{
    // What a recolour reads, first: the runtime lays out references in
    // declaration order next to the object's header, so recolouring many
    // sprites touches fewer cache lines per quad.
    protected SpriteManager manager;
    protected Color[] sharedColors;
    protected SpriteRoot sprite;
    protected BatchedQuad m_Next;
    protected BatchedQuad m_Prev;
    protected Vector3[] corners = new Vector3[4];
    protected Vector2[] texCoords = new Vector2[4];
    protected Material material;
    protected Texture texture;
    protected Vector3[] sharedCorners;
    protected Vector2[] sharedTexCoords;
    protected bool hidden;
    public int slotIndex;
    // Counts the times the slot was freed before this record was made for
    // it: a record whose slot has moved on to a newer one is stale.
    public int generation;
    public int drawLayer;
    // Where the slot stands in its manager's draw order (kept by the
    // manager): freeing or moving a slot finds it without a search.
    internal int drawPosition = -1;
    // Handed to a sprite (in the manager's active list) rather than free.
    internal bool inUse;
    public int[] cornerIndex = new int[4];
    public int[] texCoordIndex = new int[4];
    public int[] colorIndex = new int[4];
    // Set when the quad is of this class itself: its sprite's SetColor then
    // writes the colour into the slot without calling PushColor (the same
    // four colours while the colour indices are the manager's layout).
    internal readonly bool plainColorPush;

    public BatchedQuad()
    {
        plainColorPush = GetType() == typeof(BatchedQuad);
    }

    public BatchedQuad prev { get { return m_Prev; } set { m_Prev = value; } }
    public BatchedQuad next { get { return m_Next; } set { m_Next = value; } }

    public void SetSharedArrays(Vector3[] sharedVertices, Vector2[] sharedUVs, Color[] sharedColorArray)
    {
        sharedCorners = sharedVertices;
        sharedTexCoords = sharedUVs;
        sharedColors = sharedColorArray;
    }

    public SpriteManager Manager
    {
        get { return manager; }
        set
        {
            manager = value;
            Renderer r = value != null ? value.renderer : null;
            material = r != null ? r.sharedMaterial : null;
            texture = material != null ? material.GetTexture(KitTexts.MainTextureProperty) : null;
        }
    }

    public void ClearHidden()
    {
        hidden = false;
    }

    // The manager takes the quad back: the reference goes, nothing is published.
    internal void ClearSprite()
    {
        sprite = null;
    }

    public virtual bool IsHidden { get { return hidden; } }

    // Made by a manager for one of its slots; one made otherwise has no
    // slot to write into and writes nothing.
    bool HasSlot
    {
        get { return manager != null && sharedCorners != null && sharedTexCoords != null && sharedColors != null; }
    }

    public virtual void SetHidden(bool hide)
    {
        if (hide)
        {
            corners[0] = corners[1] = corners[2] = corners[3] = Vector3.zero;
            PushCorners();
            hidden = true;
            return;
        }
        hidden = false;
        if (sprite == null)
            return;
        if (sprite.sizeFromTexels)
            sprite.CalcSize();
        else
            sprite.SetSize(sprite.width, sprite.height);
    }

    public virtual void PushColor(Color color)
    {
        if (!HasSlot)
            return;
        if (!KitValues.Finite(color))
        {
            KitValues.Refuse("Sprite", sprite ? sprite.name : "", "colour", KitValues.Text(color));
            return;
        }
        // Unrolled: a recolour of many sprites is four stores each.
        Color[] shared = sharedColors;
        int[] at = colorIndex;
        shared[at[0]] = color;
        shared[at[1]] = color;
        shared[at[2]] = color;
        shared[at[3]] = color;
        manager.MarkColorsDirty();
    }

    // A plain quad's recolour from its sprite's SetColor: the colour's two
    // 8-byte halves into the slot's four shared colours as one run of eight
    // words, then the manager flagged. The manager lays a slot's colours out
    // at four times its index (what colorIndex holds); reading that array
    // instead would cost every recoloured sprite one more cache line.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    internal void WriteSlotColor(long low, long high)
    {
        if (!HasSlot)
            return;
        QuadColors.FillFour(sharedColors, slotIndex * 4, low, high);
        manager.MarkColorsDirty();
    }

    public virtual void PushTexCoords()
    {
        Vector2[] uv = TexCoords;
        if (!HasSlot || !KitValues.MeshArrays(null, uv, null, 0, 4, "Sprite", sprite ? sprite.name : ""))
            return;
        for (int i = 0; i < 4; ++i)
            sharedTexCoords[texCoordIndex[i]] = uv[i];
        manager.MarkUVsDirty();
    }

    public virtual void PushCorners()
    {
        if (hidden || !HasSlot || !KitValues.MeshArrays(corners, null, null, 0, 4, "Sprite", sprite ? sprite.name : ""))
            return;
        for (int i = 0; i < 4; ++i)
            sharedCorners[cornerIndex[i]] = corners[i];
        manager.MarkPositionsDirty();
    }

    public virtual void Setup()
    {
        if (sprite == null || !sprite.started)
            return;
        sprite.InitUVs();
        sprite.SetPixelToUV(sprite.pixelInset);
        if (sprite.sizeFromTexels)
        {
            if (texture != null)
                sprite.SetTextureSize(texture);
            sprite.UpdateWorldUnitsPerPixel(sprite.viewCamera != null ? sprite.viewCamera : Camera.main);
        }
        else if (!sprite.startHidden)
        {
            sprite.SetSize(sprite.width, sprite.height);
        }
        sprite.SetColor(sprite.color);
    }

    public virtual Vector2[] TexCoords { get { return texCoords; } }
    public virtual Vector3[] Corners { get { return corners; } }
    public virtual Material Material { get { return material; } }
    public virtual Texture Texture { get { return texture; } }

    public virtual SpriteRoot Sprite
    {
        get { return sprite; }
        set
        {
            sprite = value;
            if (sprite != null)
                PushColor(sprite.color);
        }
    }
}
