using System.Collections.Generic;
using VexelEngine;

namespace SpriteChecks
{
    // Own-mesh sprites: geometry read back from each sprite's mesh, the root's
    // life cycle and placement, the kit's list and its 3D rectangle. The
    // sprites that the picture shows are laid out in Start; the table's own
    // sprites sit behind the camera.
    public class RootChecks : SceneCheck
    {
        public Material spriteMaterial;

        private static readonly Vector3 Hidden = new Vector3(0f, 0f, -40f);
        private readonly Dictionary<string, PlainSprite> table = new Dictionary<string, PlainSprite>();

        PlainSprite Make(string spriteName, Vector3 position, float w, float h, SpriteRoot.ANCHOR anchor, int cell)
        {
            GameObject go = new GameObject(spriteName);
            go.transform.position = position;
            go.AddComponent(typeof(MeshFilter));
            go.AddComponent(KitTexts.MeshRendererType);
            go.renderer.sharedMaterial = spriteMaterial;
            PlainSprite s = (PlainSprite)go.AddComponent(typeof(PlainSprite));
            s.width = w;
            s.height = h;
            s.anchor = anchor;
            s.currentFrame.uvs = Cell(cell);
            return s;
        }

        static Rect Cell(int index)
        {
            return new Rect((index % 4) * 0.25f, 0.75f - (index / 4) * 0.25f, 0.25f, 0.25f);
        }

        // The table's sprites are made in Start, so that they have started
        // (their quads set up) when the checks run.
        void TableSprite(string spriteName, float w, float h, SpriteRoot.ANCHOR anchor)
        {
            PlainSprite s = Make(spriteName, Hidden, w, h, anchor, 0);
            s.currentFrame.uvs = new Rect(0f, 0f, 1f, 1f);
            table.Add(spriteName, s);
        }

        PlainSprite S(string spriteName)
        {
            return table[spriteName];
        }

        void Start()
        {
            CountErrors();
            MakeClones();
            TableSprite("XY", 2f, 1f, SpriteRoot.ANCHOR.TOP_LEFT);
            TableSprite("CCW", 2f, 1f, SpriteRoot.ANCHOR.MIDDLE_CENTER);
            TableSprite("Trunc", 4f, 1f, SpriteRoot.ANCHOR.TOP_LEFT);
            TableSprite("Clip", 4f, 1f, SpriteRoot.ANCHOR.TOP_LEFT);
            TableSprite("Texel", 1f, 1f, SpriteRoot.ANCHOR.TOP_LEFT);
            TableSprite("Mapping", 1f, 1f, SpriteRoot.ANCHOR.TOP_LEFT);
            TableSprite("Own", 1f, 1f, SpriteRoot.ANCHOR.TOP_LEFT);
            TableSprite("Placed check", 1f, 1f, SpriteRoot.ANCHOR.TOP_LEFT);
            TableSprite("No camera", 1f, 1f, SpriteRoot.ANCHOR.TOP_LEFT);
            TableSprite("Copy source", 3f, 2f, SpriteRoot.ANCHOR.BOTTOM_RIGHT);
            TableSprite("Copy target", 1f, 1f, SpriteRoot.ANCHOR.TOP_LEFT);
            // The picture: nine anchors around their anchor points (a dot each).
            for (int i = 0; i < 9; ++i)
            {
                Vector3 at = new Vector3(-7f + (i % 3) * 2f, 4f - (i / 3) * 2f, 0f);
                Make("Anchor " + i, at, 1.2f, 0.8f, (SpriteRoot.ANCHOR)i, i);
                Make("Dot " + i, at + new Vector3(0f, 0f, -0.01f), 0.15f, 0.15f, SpriteRoot.ANCHOR.MIDDLE_CENTER, 15).color = new Color(0f, 0f, 0f, 1f);
            }
            // Three planes, turned so that each faces the camera partly.
            SpriteRoot.PLANE[] planes = { SpriteRoot.PLANE.XY, SpriteRoot.PLANE.XZ, SpriteRoot.PLANE.ZY };
            for (int i = 0; i < 3; ++i)
            {
                PlainSprite s = Make("Plane " + planes[i], new Vector3(1f + i * 2.2f, 3.5f, 0f), 1.5f, 1.5f, SpriteRoot.ANCHOR.MIDDLE_CENTER, 9 + i);
                s.plane = planes[i];
                s.transform.rotation = Quaternion.Euler(-35f, 40f, 0f);
            }
            PlainSprite bar = Make("Bar", new Vector3(0f, -1f, 0f), 6f, 0.6f, SpriteRoot.ANCHOR.MIDDLE_LEFT, 3);
            bar.currentFrame.uvs = new Rect(0f, 0.5f, 1f, 0.25f);
            PlainSprite clippedOne = Make("Clipped", new Vector3(-5f, -3f, 0f), 2.5f, 2.5f, SpriteRoot.ANCHOR.MIDDLE_CENTER, 6);
            PlainSprite placed = Make("Placed", Vector3.zero, 1f, 1f, SpriteRoot.ANCHOR.BOTTOM_RIGHT, 5);
            placed.screenPlacement.horizontal = SpriteRoot.HORIZONTAL_REF.FROM_RIGHT;
            placed.screenPlacement.vertical = SpriteRoot.VERTICAL_REF.FROM_BOTTOM;
            placed.screenPositionSet = true;
            placed.screenPosition = new Vector3(10f, 10f, 10f);
            pictureBar = bar;
            pictureClipped = clippedOne;
        }

        PlainSprite pictureBar, pictureClipped;

        void Update()
        {
            ++frame;
            if (frame == 2)
            {
                // Cuts made once every sprite has started.
                pictureBar.TruncateFractionA(0.6f);
                pictureClipped.ClippingRect = new Rect3D(new Rect(-5.5f, -4f, 3f, 1.8f));
                Step("geometry", Geometry);
                Step("texel mapping", TexelMapping);
                Step("root", Root);
                Step("list", List);
                Step("rectangle", Rectangle);
                Step("disabled sprites", DisabledSprites);
                Report();
            }
        }

        static Mesh MeshOf(SpriteRoot s)
        {
            return ((MeshFilter)s.GetComponent(typeof(MeshFilter))).sharedMesh;
        }

        void Corners(SpriteRoot s, string what, params Vector3[] expected)
        {
            Vector3[] v = MeshOf(s).vertices;
            Expect(v.Length == 4, what + ": four vertices");
            for (int i = 0; i < 4 && i < v.Length; ++i)
                Near(v[i], expected[i], what + " vertex " + i);
        }

        void Geometry()
        {
            PlainSprite xy = S("XY");
            xy.SetSize(2f, 1f);
            Corners(xy, "2x1 top-left XY", new Vector3(0, 0, 0), new Vector3(0, -1, 0), new Vector3(2, -1, 0), new Vector3(2, 0, 0));
            xy.SetPlane(SpriteRoot.PLANE.ZY);
            Corners(xy, "2x1 top-left ZY", new Vector3(0, 0, 0), new Vector3(0, -1, 0), new Vector3(0, -1, 2), new Vector3(0, 0, 2));
            Mesh m = MeshOf(xy);
            int[] tris = m.triangles;
            Expect(tris.Length == 6 && tris[0] == 0 && tris[1] == 3 && tris[2] == 1 && tris[3] == 3 && tris[4] == 2 && tris[5] == 1, "triangles 0 3 1 3 2 1");
            Vector2[] uv = m.uv;
            Near(uv[0], new Vector2(0, 1), "uv 0 top-left");
            Near(uv[2], new Vector2(1, 0), "uv 2 bottom-right");
            xy.SetColor(new Color(0.25f, 0.5f, 0.75f, 1f));
            Color[] cols = m.colors;
            Expect(cols.Length == 4, "four colours");
            Near(new Vector3(cols[3].r, cols[3].g, cols[3].b), new Vector3(0.25f, 0.5f, 0.75f), 1f / 255f, "colours reach the mesh");

            PlainSprite ccw = S("CCW");
            ccw.offset = new Vector3(0.5f, 0f, 0f);
            ccw.winding = SpriteRoot.WINDING.CCW;
            ccw.SetSize(2f, 1f);
            Near(ccw.topLeft, new Vector3(1f, 0.5f, 0f), "CCW top-left mirrored");
            Near(ccw.bottomRight, new Vector3(-1f, -0.5f, 0f), "CCW bottom-right mirrored");
            Near(ccw.TopLeft, new Vector3(-0.5f, 0.5f, 0f), "CCW get_TopLeft unmirrored, with offset");
            Expect(MeshOf(ccw).triangles[1] == 3, "the indices do not follow the winding");

            PlainSprite trunc = S("Trunc");
            trunc.SetSize(4f, 1f);
            trunc.TruncateFractionA(0.25f);
            Corners(trunc, "truncated A 0.25", new Vector3(0, 0, 0), new Vector3(0, -1, 0), new Vector3(1, -1, 0), new Vector3(1, 0, 0));
            Near(trunc.drawnUVs, new Rect(0, 0, 0.25f, 1), "A 0.25 drawn UVs");
            Near(MeshOf(trunc).uv[2], new Vector2(0.25f, 0f), "A 0.25 mesh uv 2");
            trunc.TruncateFractionB(0.5f);
            Corners(trunc, "truncated B 0.5", new Vector3(2, 0, 0), new Vector3(2, -1, 0), new Vector3(4, -1, 0), new Vector3(4, 0, 0));
            Near(trunc.drawnUVs, new Rect(0.5f, 0, 0.5f, 1), "B 0.5 drawn UVs");
            Near(trunc.truncRightBottom.x, 1f, "B resets the right fraction");
            // Outside 0 ... 1 a fraction is bounded, and says so.
            ExpectErrors(1);
            int beforeBound = errorsLogged;
            trunc.TruncateFractionA(1.5f);
            Expect(trunc.truncRightBottom.x == 1f && errorsLogged == beforeBound + 1, "A 1.5 is bounded to 1, with one error");
            Expect(trunc.truncLeftTop.x == 1f && !trunc.truncated, "A 1.5 with nothing else truncated untruncates");
            Corners(trunc, "untruncated", new Vector3(0, 0, 0), new Vector3(0, -1, 0), new Vector3(4, -1, 0), new Vector3(4, 0, 0));

            // The table's sprites sit at z -40: clip rectangles are given in world space.
            PlainSprite clip = S("Clip");
            clip.SetSize(4f, 1f);
            clip.ClippingRect = new Rect3D(new Vector3(1, 10, -40), new Vector3(3, 10, -40), new Vector3(1, -10, -40));
            Corners(clip, "clipped (1, -10, 2, 20)", new Vector3(1, 0, 0), new Vector3(1, -1, 0), new Vector3(3, -1, 0), new Vector3(3, 0, 0));
            Near(clip.clipLeft, 0.75f, "clipLeft");
            Near(clip.clipRight, 0.75f, "clipRight");
            Near(clip.drawnUVs, new Rect(0.25f, 0f, 0.5f, 1f), "clipped drawn UVs");
            clip.Clipped = true;
            Expect(!clip.clipped && clip.clipLeft == 1f, "set_Clipped(true) on a clipped sprite unclips it");
            clip.Clipped = false;
            Expect(!clip.clipped, "set_Clipped(false) on an unclipped sprite does nothing");
            clip.ClippingRect = new Rect3D(new Vector3(-10, 10, -40), new Vector3(-8, 10, -40), new Vector3(-10, -10, -40));
            Vector3[] v = MeshOf(clip).vertices;
            Near(v[0].x, -8f, "a rectangle wholly left: left corner on its right edge");
            Near(v[2].x, -8f, "a rectangle wholly left: zero width");
            Expect(clip.clipRight <= 0f, "a rectangle wholly left: clipRight <= 0");

            PlainSprite texel = S("Texel");
            texel.sizeFromTexels = true;
            texel.currentFrame.uvs = new Rect(0f, 0f, 0.25f, 0.5f);
            texel.SetTextureSize(256, 128);
            texel.pixelWorldSize = 0.01f;
            texel.CalcSize();
            Near(texel.width, 0.64f, "pixel-perfect width");
            Near(texel.height, 0.64f, "pixel-perfect height");
            texel.sizeFromTexels = false;
            texel.drawnUVs = new Rect(0.1f, 0.1f, 0f, 0f);
            texel.CalcSize();
            Expect(texel.drawnUVs.width == 1e-7f && texel.drawnUVs.height == 1e-7f, "zero-size drawn UVs become 1e-7");
        }

        void TexelMapping()
        {
            PlainSprite s = S("Mapping");
            s.SetTextureSize(256, 256);
            Near(s.PixelPointToUV(0, 0), new Vector2(0f, 1f), "texel (0, 0)");
            Near(s.PixelPointToUV(255, 255), new Vector2(1f, 0f), "texel (255, 255)");
            Near(s.PixelSizeToUV(64, 128), new Vector2(0.25f, 0.5f), "64 x 128 texels");
            s.SetTextureSize(0, 256);
            Near(s.PixelPointToUV(3, 3), Vector2.zero, "no texture width: zero point");
            Near(s.PixelSizeToUV(3, 3), Vector2.zero, "no texture width: zero size");
            s.SetTextureSize(1, 1);
            Vector2 one = s.PixelPointToUV(0, 0);
            Expect(!float.IsNaN(one.x) && !float.IsInfinity(one.x) && !float.IsNaN(one.y) && !float.IsInfinity(one.y), "a one-texel texture maps finitely");
            Near(one, new Vector2(0f, 1f), "one texel at (0, 0)");
        }

        void Root()
        {
            // Without a manager: one error, no record, SetSize stores nothing.
            ExpectErrors(2);
            int before = errorsLogged;
            GameObject go = new GameObject("Orphan");
            go.SetActiveRecursively(false);
            PlainSprite orphan = (PlainSprite)go.AddComponent(typeof(PlainSprite));
            orphan.managed = true;
            go.SetActiveRecursively(true);
            Expect(errorsLogged == before + 1, "a managed sprite without a manager logs one error (" + (errorsLogged - before) + ")");
            Expect(lastError.IndexOf("Orphan") >= 0, "the error names the game object: " + lastError);
            Expect(orphan.MeshRecord == null, "no record without a manager");
            bool resized = false;
            orphan.resizedDelegate = delegate { resized = true; };
            orphan.SetSize(3f, 3f);
            Expect(orphan.width == 0f && !resized, "SetSize without a record stores nothing and calls no delegate");
            orphan.SetColor(new Color(1f, 0f, 0f, 1f));
            Expect(orphan.color.g == 0f, "SetColor without a record stores the colour");

            // Own to managed and back.
            PlainSprite own = S("Own");
            ISpriteQuad first = own.MeshRecord;
            own.Managed = false;
            Expect(own.MeshRecord == first, "set_Managed(false) on an own-mesh sprite keeps its quad");
            own.Managed = true;
            Expect(own.MeshRecord == null && own.GetComponent(typeof(MeshFilter)) == null && own.renderer == null,
                   "set_Managed(true) drops quad, filter and renderer at once");
            own.Managed = true;
            Expect(own.managed && own.MeshRecord == null, "set_Managed(true) twice changes nothing");
            own.Managed = false;
            Expect(own.MeshRecord is OwnMeshQuad && own.GetComponent(typeof(MeshFilter)) != null && own.renderer != null,
                   "set_Managed(false) creates a new own quad");
            own.SetDrawOrder(7);
            Expect(own.drawOrder == 0, "SetDrawOrder on an own-mesh sprite changes nothing");

            // Screen placement on the 480 x 320 view.
            PlainSprite placed = S("Placed check");
            placed.screenPlacement.horizontal = SpriteRoot.HORIZONTAL_REF.FROM_RIGHT;
            placed.screenPlacement.vertical = SpriteRoot.VERTICAL_REF.FROM_TOP;
            Expect(placed.screenSize.x == 480f && placed.screenSize.y == 320f, "the screen size is the camera's: " + placed.screenSize.x + " x " + placed.screenSize.y);
            placed.SetScreenPosition(new Vector3(10f, 20f, 5f));
            Vector3 onScreen = placed.viewCamera.WorldToScreenPoint(placed.transform.position);
            Near(onScreen, new Vector3(470f, 300f, 5f), 0.01f, "(10, 20, 5) from the right and the top");
            before = errorsLogged;
            PlainSprite noCamera = S("No camera");
            noCamera.viewCamera = null;
            Vector3 was = noCamera.transform.position;
            noCamera.SetScreenPosition(new Vector3(1f, 1f, 1f));
            Expect(errorsLogged == before + 1 && !noCamera.screenPositionSet && noCamera.transform.position == was,
                   "placing without a camera logs and stores nothing");

            // Copy takes the settings, not the vertices.
            PlainSprite source = S("Copy source");
            source.plane = SpriteRoot.PLANE.XZ;
            PlainSprite target = S("Copy target");
            target.SetSize(1f, 1f);
            Vector3[] beforeCopy = MeshOf(target).vertices;
            target.Copy(source);
            Expect(target.plane == SpriteRoot.PLANE.XZ && target.anchor == SpriteRoot.ANCHOR.BOTTOM_RIGHT && target.width == 3f, "Copy takes plane, anchor and size");
            Near(MeshOf(target).vertices[2], beforeCopy[2], "Copy leaves the vertices");
            target.SetSize(target.width, target.height);
            Near(MeshOf(target).vertices[0], new Vector3(-3f, 0f, 2f), "after SetSize the copy's vertices follow");

            // Copying between sprites without material or texture takes no texture size.
            PlainSprite bareSource = (PlainSprite)new GameObject("Bare source").AddComponent(typeof(PlainSprite));
            PlainSprite bareSprite = (PlainSprite)new GameObject("Bare").AddComponent(typeof(PlainSprite));
            bareSprite.Copy(bareSource);
            Expect(bareSprite.textureSize.x == 0f, "Copy without a texture leaves the texture size");

            // The quad arrays before its mesh exists.
            OwnMeshQuad loose = new OwnMeshQuad();
            loose.Corners[0] = new Vector3(1f, 2f, 3f);
            loose.PushCorners();
            loose.PushColor(Color.white);
            loose.PushTexCoords();
            Expect(loose.Corners[0].z == 3f && loose.IsHidden, "a quad without a mesh keeps its arrays and pushes nothing");

            // A quad class of a game's own still gets SetColor's colour through its PushColor.
            CountingQuad counting = new CountingQuad();
            ISpriteQuad had = bareSprite.spriteQuad;
            bareSprite.spriteQuad = counting;
            bareSprite.SetColor(new Color(0.25f, 0.5f, 0.75f, 1f));
            Expect(counting.pushes == 1 && counting.last.b == 0.75f && counting.last.g == 0.5f, "a derived quad's PushColor receives the colour");
            bareSprite.spriteQuad = had;

            // A clone shares its original's mesh and keeps it through its
            // Start (made in the check's Start, they have started by now).
            Expect(cloneSprite.Started && plainSprite.Started, "the clone and the other sprite have started");
            Expect(cloneShared != null, "a \"(Clone)\" keeps its inherited mesh through its Start");
            Expect(plainInherited == null, "another name's Start destroys the mesh it inherited");
        }

        Mesh cloneShared, plainInherited;
        PlainSprite cloneSprite, plainSprite;

        // Their set-up ends their Awake: each is drawn with its 2 x 1 quad.
        void DisabledSprites()
        {
            // Placed by the level with their components disabled: woken, never started.
            foreach (string placed in new string[] { "Disabled pixel rectangle", "Disabled animated pixel rectangle", "Disabled static frame" })
            {
                GameObject go = GameObject.Find(placed);
                SpriteRoot s = go != null ? (SpriteRoot)go.GetComponent(typeof(SpriteRoot)) : null;
                Expect(s != null, "the level holds \"" + placed + "\"");
                if (s == null)
                    continue;
                MeshFilter filter = (MeshFilter)s.GetComponent(typeof(MeshFilter));
                Mesh mesh = filter != null ? filter.sharedMesh : null;
                Expect(!s.Started, s.GetType().Name + " is woken, not started");
                Expect(mesh != null && mesh.vertexCount == 4 && mesh.triangles.Length == 6, s.GetType().Name + " disabled in the level has its quad");
                if (mesh == null || mesh.vertexCount != 4)
                    continue;
                Bounds b = mesh.bounds;
                Near(b.size, new Vector3(2f, 1f, 0f), s.GetType().Name + " disabled in the level is sized");
            }
        }

        void MakeClones()
        {
            cloneShared = new Mesh();
            GameObject clone = new GameObject("Copy(Clone)");
            ((MeshFilter)clone.AddComponent(typeof(MeshFilter))).sharedMesh = cloneShared;
            cloneSprite = (PlainSprite)clone.AddComponent(typeof(PlainSprite));
            Expect(cloneSprite.keepInheritedMesh && cloneSprite.inheritedMesh == cloneShared, "a \"(Clone)\" keeps its inherited mesh");
            GameObject plain = new GameObject("Not a copy");
            plainInherited = new Mesh();
            ((MeshFilter)plain.AddComponent(typeof(MeshFilter))).sharedMesh = plainInherited;
            plainSprite = (PlainSprite)plain.AddComponent(typeof(PlainSprite));
            Expect(!plainSprite.keepInheritedMesh && plainSprite.inheritedMesh == plainInherited, "another name does not");
        }

        void List()
        {
            LumoLinkedList<ListNode> list = new LumoLinkedList<ListNode>();
            ListNode a = new ListNode("a"), b = new ListNode("b"), c = new ListNode("c"), d = new ListNode("d");
            list.Add(a);
            list.Add(b);
            Expect(list.Head == b && b.next == a && a.prev == b && list.Count == 2, "a, b gives b, a");
            list.Add(c);
            list.Add(d); // d c b a
            list.Remove(c);
            Expect(d.next == b && b.prev == d && c.next == null && c.prev == null && list.Count == 3, "removing a middle item relinks");
            list.Remove(c);
            Expect(list.Count == 3 && d.next == b, "a second removal changes nothing");
            list.Remove(a);
            Expect(b.next == null && list.Count == 2, "removing the last item clears its predecessor's next");
            list.Remove(d);
            Expect(list.Head == b && b.prev == null && list.Count == 1, "removing the head");
            ListNode stray = new ListNode("stray");
            stray.next = b;
            list.Remove(stray);
            Expect(list.Count == 1 && list.Head == b, "an item with a next but no previous link is not the list's");
            list.Clear();
            Expect(list.Count == 0 && list.Empty, "clear");

            // Iterators move off removed items.
            list.Add(a); list.Add(b); list.Add(c); list.Add(d); // d c b a
            LinkedListIterator<ListNode> it = list.Begin();
            it.NextNoRemove(); // on c
            list.Remove(c);
            Expect(it.Next() && it.Current == b, "an iterator on a removed middle item goes on with its successor");
            while (it.Next()) { }
            LinkedListIterator<ListNode> again = list.Begin();
            Expect(again == it, "an ended iterator is reused");
            list.Remove(d); // the head it stands on
            Expect(again.Next() && again.Current == b, "an iterator on a removed head goes on with the new head");
            again.Next(); // a
            list.Remove(a);
            Expect(!again.Next() && again.Done, "an iterator on a removed last item ends");
            LinkedListIterator<ListNode> one = list.Begin(), two = list.Begin();
            Expect(one != two, "two walks at once get two iterators");
            one.End();
            two.End();
            Expect(list.Begin() == two, "the last iterator ended is reused first");

            list.Clear();
            list.Add(a); list.Add(b); list.Add(c);
            string seen = "";
            for (bool more = list.Rewind(); more; more = list.MoveNext())
            {
                seen += list.Current.label;
                list.Remove(list.Current);
            }
            Expect(seen == "cba" && list.Count == 0, "a walk removing each item visits all: " + seen);

            LinkedListItemContainer<string> boxed = new LinkedListItemContainer<string>("x");
            LumoLinkedList<LinkedListItemContainer<string>> boxes = new LumoLinkedList<LinkedListItemContainer<string>>();
            boxes.Add(boxed);
            Expect(boxes.Head.data == "x", "a container carries the links for its object");
        }

        void Rectangle()
        {
            Rect3D r = new Rect3D(new Rect(10f, 20f, 30f, 40f));
            Near(r.topLeft, new Vector3(10, 60, 0), "FromRect top-left");
            Near(r.topRight, new Vector3(40, 60, 0), "FromRect top-right");
            Near(r.bottomLeft, new Vector3(10, 20, 0), "FromRect bottom-left");
            Near(r.bottomRight, new Vector3(40, 20, 0), "FromRect bottom-right");
            Near(r.width, 30f, "width");
            Near(r.height, 40f, "height");
            Near(r.GetRect(), new Rect(10f, 20f, 30f, 40f), "GetRect");
            Rect3D skew = new Rect3D(new Vector3(0, 1, 0), new Vector3(2, 2, 0), new Vector3(1, 0, 0));
            Near(skew.bottomRight, new Vector3(3, 1, 0), "a skewed rectangle is a parallelogram");
            Rect3D scaled = Rect3D.Multiply(r, Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(2, 2, 2)));
            Near(r.width, 30f, "Multiply leaves its argument");
            Near(scaled.width, 60f, "Multiply scales");
            r.MultFast(Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(2, 2, 2)));
            Near(r.width, 60f, "MultFast(2) doubles the cached width");
            SPRITE_FRAME f = new SPRITE_FRAME(0f);
            Expect(f.uvs.width == 0f && f.sizeScale.x == 0.5f && f.topLeftShift.x == -1f && f.bottomRightShift.y == -1f, "the default frame");
            SpriteFrameData data = new SpriteFrameData(f);
            data.uvs = new Rect(0.5f, 0.5f, 0.25f, 0.25f);
            Expect(new SPRITE_FRAME(data).uvs.x == 0.5f && data.ToStruct().uvs.width == 0.25f, "frame data converts both ways");
        }
    }
}
