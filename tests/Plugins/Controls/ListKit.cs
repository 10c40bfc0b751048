using System;
using VexelEngine;

// What the list scenes build their lists and items from: sprite-drawn items
// cut from the 4 x 4 sprite atlas, synthetic pointer records and rays.
public static class ListKit
{
    // Cell c of row r (from the top) of the atlas grid.
    public static SpriteAnimationClip Cell(string name, int c, int r)
    {
        SpriteAnimationClip clip = new SpriteAnimationClip(name);
        SpriteFrameData frame = new SpriteFrameData();
        frame.uvs = new Rect(c * 0.25f, 1f - (r + 1) * 0.25f, 0.25f, 0.25f);
        clip.frames = new SpriteFrameData[] { frame };
        return clip;
    }

    // An item of w x h, red normal, orange over, yellow active (selected),
    // grey disabled. With a box, the item gets that collider before it wakes.
    public static T Item<T>(Material atlas, string name, float w, float h, bool ownBox) where T : StateButton
    {
        GameObject go = new GameObject(name);
        go.active = false;
        go.AddComponent(typeof(MeshFilter));
        go.AddComponent(KitTexts.MeshRendererType);
        go.renderer.sharedMaterial = atlas;
        if (ownBox)
        {
            BoxCollider box = (BoxCollider)go.AddComponent(typeof(BoxCollider));
            box.size = new Vector3(w, h, 0.001f);
            box.center = Vector3.zero;
        }
        T item = (T)go.AddComponent(typeof(T));
        item.stateClips = new SpriteAnimationClip[]
        {
            Cell(KitTexts.ButtonStateNames[0], 0, 0), Cell(KitTexts.ButtonStateNames[1], 1, 0),
            Cell(KitTexts.ButtonStateNames[2], 2, 0), Cell(KitTexts.ButtonStateNames[3], 3, 2)
        };
        item.width = w;
        item.height = h;
        go.active = true;
        return item;
    }

    public static ListItem Item(Material atlas, string name, float w, float h)
    {
        return Item<ListItem>(atlas, name, w, h, false);
    }

    // A plain sprite of w x h at a local position under a parent.
    public static AnimatedSprite Plain(Material atlas, string name, Transform parent, Vector3 local, float w, float h, int cell)
    {
        GameObject go = new GameObject(name);
        go.active = false;
        go.transform.parent = parent;
        go.transform.localPosition = local;
        go.AddComponent(typeof(MeshFilter));
        go.AddComponent(KitTexts.MeshRendererType);
        go.renderer.sharedMaterial = atlas;
        AnimatedSprite s = (AnimatedSprite)go.AddComponent(typeof(AnimatedSprite));
        s.clips = new SpriteAnimationClip[] { Cell("Look", cell % 4, cell / 4) };
        s.autoPlay = true;
        s.primaryAnim = 0;
        s.width = w;
        s.height = h;
        go.active = true;
        return s;
    }

    // A free text in the UI manager's font.
    public static SpriteText Text(string name, Transform parent, Vector3 local, string content, SpriteText.Anchor anchor)
    {
        UIManager ui = UIManager.instance;
        GameObject go = new GameObject(name);
        go.transform.parent = parent;
        go.transform.localPosition = local;
        Renderer r = (Renderer)go.AddComponent(KitTexts.MeshRendererType);
        r.sharedMaterial = ui.controlFontMaterial;
        SpriteText t = (SpriteText)go.AddComponent(typeof(SpriteText));
        t.font = ui.controlFont;
        t.SetFont(ui.controlFont, ui.controlFontMaterial);
        t.SetAnchor(anchor);
        t.Text = content;
        return t;
    }

    // A list, set up before it wakes.
    public static ScrollingList List(string name, Vector3 pos, ScrollingList.LIST_AXIS axis, ScrollingList.ITEM_ORDER order,
                                     Vector2 window, float gap, bool gapAtEnds)
    {
        GameObject go = new GameObject(name);
        go.active = false;
        go.transform.position = pos;
        ScrollingList list = (ScrollingList)go.AddComponent(typeof(ScrollingList));
        list.axis = axis;
        list.itemOrder = order;
        list.windowSize = window;
        list.gap = gap;
        list.gapAtEnds = gapAtEnds;
        go.active = true;
        return list;
    }

    public static POINTER_INFO Record(POINTER_INFO.EventKind kind, POINTER_INFO.PointerKind pointer, float travel)
    {
        POINTER_INFO ptr = new POINTER_INFO();
        ptr.eventKind = kind;
        ptr.kind = pointer;
        ptr.pressPosition = Vector3.zero;
        ptr.pointerPos = new Vector3(travel, 0f, 0f);
        ptr.isDown = kind == POINTER_INFO.EventKind.DOWN || kind == POINTER_INFO.EventKind.DRAG_MOVE;
        ptr.tapCandidate = true;
        return ptr;
    }

    // A drag step of dx world units across a list facing the camera at p.
    public static POINTER_INFO Drag(Vector3 p, float fromX, float dx, float fromY, float dy)
    {
        POINTER_INFO ptr = new POINTER_INFO();
        ptr.eventKind = POINTER_INFO.EventKind.DRAG_MOVE;
        ptr.kind = POINTER_INFO.PointerKind.KIND_MOUSE;
        ptr.isDown = true;
        ptr.moveDelta = new Vector3(1f, 1f, 0f);
        ptr.lastRay = new Ray(new Vector3(p.x + fromX, p.y + fromY, p.z - 10f), Vector3.forward);
        ptr.currentRay = new Ray(new Vector3(p.x + fromX + dx, p.y + fromY + dy, p.z - 10f), Vector3.forward);
        return ptr;
    }

    // The indices the last visibility pass showed, "0,1,2".
    public static string Shown(ScrollingList list)
    {
        string s = "";
        for (int i = 0; i < list.shownEntries.Count; ++i)
            s += (i > 0 ? "," : "") + list.shownEntries[i].Index;
        return s;
    }
}
