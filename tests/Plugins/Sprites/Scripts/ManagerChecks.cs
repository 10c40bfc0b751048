using System;
using System.Collections.Generic;
using VexelEngine;

namespace SpriteChecks
{
    // The sprite manager and its batched quads, pixel-rectangle sprites: the
    // level's manager draws thirty moving sprites on three layers (one hidden,
    // one recoloured); a second manager made here is the table's.
    public class ManagerChecks : SceneCheck
    {
        public Material atlas;
        public SpriteManager manager;

        readonly List<PixelRectSprite> picture = new List<PixelRectSprite>();
        SpriteManager table;
        readonly List<PixelRectSprite> tableSprites = new List<PixelRectSprite>();
        PixelRectSprite pending, early;

        // A managed sprite: made on an inactive object so that it wakes managed.
        PixelRectSprite Managed(string spriteName, SpriteManager owner, Vector3 at, int cell, int layer)
        {
            GameObject go = new GameObject(spriteName);
            go.active = false;
            go.transform.position = at;
            PixelRectSprite s = (PixelRectSprite)go.AddComponent(typeof(PixelRectSprite));
            s.managed = true;
            s.manager = owner;
            s.drawOrder = layer;
            s.width = 2.4f;
            s.height = 1.8f;
            s.anchor = SpriteRoot.ANCHOR.MIDDLE_CENTER;
            s.pixelCorner = new Vector2((cell % 4) * 64f, (cell / 4) * 64f + 63f);
            s.pixelSize = new Vector2(64f, 64f);
            go.active = true;
            return s;
        }

        SpriteManager MakeManager(string managerName, bool withRenderer, int grow)
        {
            GameObject go = new GameObject(managerName);
            go.active = false;
            go.transform.position = new Vector3(0f, 0f, -40f);
            if (withRenderer)
            {
                go.AddComponent("SkinnedMeshRenderer");
                go.renderer.sharedMaterial = atlas;
            }
            SpriteManager m = (SpriteManager)go.AddComponent(typeof(SpriteManager));
            m.growBy = grow;
            return m;
        }

        void Start()
        {
            CountErrors();
            for (int i = 0; i < 30; ++i)
            {
                int row = i / 6, column = i % 6;
                Vector3 at = new Vector3(-6.5f + column * 2.2f + (row % 2) * 0.8f, 4f - row * 1.6f, 0f);
                picture.Add(Managed("Batched " + i, manager, at, i % 16, row % 3));
            }
            // The table's manager has not woken: a sprite added now waits.
            table = MakeManager("Table manager", true, 10);
            pending = Managed("Pending", table, new Vector3(0f, 0f, -40f), 0, 0);
            early = pending;
        }

        void Update()
        {
            ++frame;
            // The picture moves by its transforms only.
            for (int i = 0; i < picture.Count; ++i)
            {
                if (picture[i] == null)
                    continue;
                Vector3 p = picture[i].transform.position;
                p.x += 0.02f * ((i / 6) % 2 == 0 ? 1f : -1f);
                picture[i].transform.position = p;
            }
            if (frame == 1)
            {
                picture[7].Hide(true);
                picture[14].SetColor(new Color(1f, 0.3f, 0.3f, 0.6f));
                Expect(early.MeshRecord == null && !table.IsInitialized, "a sprite added before the manager woke waits without a slot");
                table.gameObject.active = true;
                Step("slots", Slots);
            }
            else if (frame == 2)
            {
                Step("batched quads", Quads);
                Step("upload", Upload);
                Step("pixel rectangles", PixelRects);
                Step("failures", Failures);
                Step("hostile geometry", HostileGeometry);
                Step("growth", Growth);
                Report();
            }
        }

        int Slot(SpriteRoot s)
        {
            BatchedQuad q = s.MeshRecord as BatchedQuad;
            return q != null ? q.slotIndex : -1;
        }

        void Slots()
        {
            Expect(table.IsInitialized && table.SlotCount == 10 && table.Vertices.Length == 40 && table.Triangles.Length == 60 && table.Bones.Length == 10,
                   "a fresh manager: 10 slots, 40 vertices, 60 indices, 10 bones");
            Expect(Slot(pending) == 9, "the waiting sprite gets its slot when the manager wakes: " + Slot(pending));
            PixelRectSprite s8 = Managed("T8", table, new Vector3(0f, 0f, -40f), 1, 0);
            PixelRectSprite s7 = Managed("T7", table, new Vector3(0f, 0f, -40f), 2, 0);
            Expect(Slot(s8) == 8 && Slot(s7) == 7, "the next sprites get 8 and 7: " + Slot(s8) + ", " + Slot(s7));
            Expect(table.AddSprite(s8) == s8.MeshRecord, "a sprite added twice gets the same slot");
            int[] before = (int[])table.Triangles.Clone();
            s8.transform.position = new Vector3(3f, 0f, -40f);
            table.RemoveSprite(s8);
            bool zero = true;
            for (int v = 32; v < 36; ++v)
                zero &= table.Vertices[v] == Vector3.zero;
            bool same = true;
            for (int t = 0; t < before.Length; ++t)
                same &= before[t] == table.Triangles[t];
            Expect(zero && same && s8.manager == null && !s8.addedToManager && s8.MeshRecord == null,
                   "freeing zeroes the slot's four vertices, keeps the triangles and detaches the sprite");
            PixelRectSprite again = Managed("T8 again", table, new Vector3(0f, 0f, -40f), 3, 0);
            PixelRectSprite next = Managed("T6", table, new Vector3(0f, 0f, -40f), 4, 0);
            Expect(Slot(again) == 8 && Slot(next) == 6, "the slot freed last comes first, then 6: " + Slot(again) + ", " + Slot(next));
            for (int i = 0; i < 6; ++i)
                tableSprites.Add(Managed("Fill " + i, table, new Vector3(0f, 0f, -40f), 5, 0));
            PixelRectSprite eleventh = Managed("Eleventh", table, new Vector3(0f, 0f, -40f), 6, 0);
            Expect(table.SlotCount == 20 && table.Vertices.Length == 80 && Slot(eleventh) == 19, "the eleventh grows to 20 slots and gets 19: " + Slot(eleventh));
            Expect(table.GetSpriteMeshAt(-1) == null && table.GetSpriteMeshAt(20) == null && table.GetSpriteMeshAt(19) == eleventh.MeshRecord,
                   "slots by index; outside the slots null");

            // Layers: the lower one's triangles come first.
            s7.SetDrawOrder(5);
            next.SetDrawOrder(2);
            List<BatchedQuad> order = table.DrawOrder;
            int i7 = order.IndexOf((BatchedQuad)s7.MeshRecord), i6 = order.IndexOf((BatchedQuad)next.MeshRecord);
            Expect(i6 < i7 && i7 == order.Count - 1, "layers 5 and 2: 2 first, 5 last");
            Expect(table.Triangles[6 * i7] == 4 * 7, "the triangles follow the order");
            table.PushMeshChanges();
            int[] sorted = (int[])table.Triangles.Clone();
            table.BringToFront((BatchedQuad)s7.MeshRecord);
            same = true;
            for (int t = 0; t < sorted.Length; ++t)
                same &= sorted[t] == table.Triangles[t];
            Expect(same && table.TopologyDirty, "bringing the front quad to the front changes nothing but still marks the topology");
            table.PlaceInFrontOf((BatchedQuad)s7.MeshRecord, (BatchedQuad)next.MeshRecord);
            Expect(table.DrawOrder.IndexOf((BatchedQuad)s7.MeshRecord) == order.Count - 1, "placing in front of a quad it already lies after changes nothing");
            table.SendToBack((BatchedQuad)s7.MeshRecord);
            Expect(table.DrawOrder[0] == s7.MeshRecord && table.Triangles[0] == 4 * 7, "sending to the back");
            table.PlaceInFrontOf((BatchedQuad)s7.MeshRecord, (BatchedQuad)next.MeshRecord);
            Expect(table.DrawOrder.IndexOf((BatchedQuad)s7.MeshRecord) == table.DrawOrder.IndexOf((BatchedQuad)next.MeshRecord) + 1, "placing directly in front");
            table.PlaceBehind((BatchedQuad)s7.MeshRecord, (BatchedQuad)next.MeshRecord);
            Expect(table.DrawOrder.IndexOf((BatchedQuad)s7.MeshRecord) == table.DrawOrder.IndexOf((BatchedQuad)next.MeshRecord) - 1, "placing directly behind");

            Expect(table.ContainsSprite(s7) && !table.ContainsSprite(s8), "contains its sprites only");
            Near(table.PixelPointToUV(0, 0), new Vector2(0f, 1f), "manager texel (0, 0)");
            Near(table.PixelPointToUV(255, 255), new Vector2(1f, 0f), "manager texel (255, 255)");
            Near(table.PixelSizeToUV(128, 64), new Vector2(0.5f, 0.25f), "manager 128 x 64 texels");
        }

        static bool SameBits(Color a, Color b)
        {
            return Bits(a.r) == Bits(b.r) && Bits(a.g) == Bits(b.g) && Bits(a.b) == Bits(b.b) && Bits(a.a) == Bits(b.a);
        }

        static int Bits(float f)
        {
            return System.BitConverter.ToInt32(System.BitConverter.GetBytes(f), 0);
        }

        void Quads()
        {
            PixelRectSprite s = tableSprites[0];
            BatchedQuad q = (BatchedQuad)s.MeshRecord;
            table.PushMeshChanges();
            Vector3 corner = table.Vertices[q.cornerIndex[2]];
            Expect(corner != Vector3.zero, "a started sprite's quad reaches the shared vertices");
            s.Hide(true);
            bool collapsed = true;
            for (int c = 0; c < 4; ++c)
                collapsed &= table.Vertices[q.cornerIndex[c]] == Vector3.zero;
            Expect(collapsed && q.IsHidden && table.PositionsDirty, "hidden: the shared corners collapse and the positions are flagged");
            table.PushMeshChanges();
            s.SetColor(new Color(0f, 1f, 0f, 1f));
            s.SetUVs(new Rect(0f, 0f, 0.5f, 0.5f));
            Expect(table.Colors[q.colorIndex[1]].g == 1f && table.Colors[q.colorIndex[1]].r == 0f && table.ColorsDirty, "while hidden colours are published");
            Near(table.UVs[q.texCoordIndex[2]], new Vector2(0.5f, 0f), "while hidden texture coordinates are published");
            Expect(table.UVsDirty && table.Vertices[q.cornerIndex[2]] == Vector3.zero, "and the corners stay collapsed");
            s.Hide(false);
            Expect(table.Vertices[q.cornerIndex[2]] != Vector3.zero && !q.IsHidden, "showing rebuilds the corners");

            // A colour reaches the slot's shared colours bit for bit (a
            // negative zero, a denormal); PushColor writes at whatever
            // indices the quad holds. (A colour that is not finite never
            // reaches them: the kit sweep holds every colour entry to that.)
            Color odd = new Color(-0f, System.BitConverter.ToSingle(System.BitConverter.GetBytes(0x00012345), 0), 0.1f, 1f);
            s.SetColor(odd);
            bool exact = SameBits(s.color, odd);
            for (int c = 0; c < 4; ++c)
                exact &= SameBits(table.Colors[q.colorIndex[c]], odd);
            Expect(exact, "SetColor keeps the colour's bits");
            int[] run = (int[])q.colorIndex.Clone();
            q.colorIndex[0] = q.colorIndex[1] = run[2];
            q.colorIndex[3] = run[0];
            q.PushColor(new Color(0.5f, 0.5f, 0.5f, 1f));
            Expect(table.Colors[run[0]].r == 0.5f && table.Colors[run[2]].r == 0.5f && SameBits(table.Colors[run[1]], odd) && SameBits(table.Colors[run[3]], odd),
                   "PushColor writes at the quad's own colour indices");
            System.Array.Copy(run, q.colorIndex, 4);
            s.SetColor(new Color(0f, 1f, 0f, 1f));

            // Setup before the sprite started changes nothing.
            BatchedQuad probe = table.GetSpriteMeshAt(8);
            GameObject go = new GameObject("Not started");
            go.active = false;
            PixelRectSprite unstarted = (PixelRectSprite)go.AddComponent(typeof(PixelRectSprite));
            unstarted.width = 5f;
            probe.Sprite = unstarted;
            Vector3 was = table.Vertices[probe.cornerIndex[0]];
            probe.Setup();
            Expect(table.Vertices[probe.cornerIndex[0]] == was, "Setup before the sprite started changes nothing");
            unstarted.color = new Color(0.5f, 0.25f, 1f, 1f);
            probe.Sprite = unstarted;
            Expect(table.Colors[probe.colorIndex[3]].g == 0.25f, "set_Sprite publishes the sprite's colour");
            Color before = table.Colors[probe.colorIndex[3]];
            probe.Sprite = null;
            Expect(probe.Sprite == null && table.Colors[probe.colorIndex[3]].b == before.b, "set_Sprite(null) only clears");

            // The root's switch.
            PixelRectSprite own = PixelRectSprite.Create("Own then managed", new Vector3(0f, 0f, -40f));
            own.Managed = true;
            Expect(own.MeshRecord == null && own.renderer == null, "set_Managed(true) drops the own quad");
            table.AddSprite(own);
            Expect(own.MeshRecord is BatchedQuad && own.manager == table && table.ContainsSprite(own), "the owner's AddSprite gives it a slot");
            own.Managed = false;
            Expect(own.MeshRecord is OwnMeshQuad && own.manager == null && !table.ContainsSprite(own), "set_Managed(false) leaves the manager and restores an own quad");

            // Disabling and enabling re-adds to the same manager, keeping the frame.
            PixelRectSprite cycled = tableSprites[1];
            cycled.currentFrame.uvs = new Rect(0.25f, 0.25f, 0.25f, 0.25f);
            cycled.enabled = false;
            Expect(!table.ContainsSprite(cycled) && cycled.savedManager == table, "disabling leaves the manager");
            cycled.enabled = true;
            Expect(table.ContainsSprite(cycled) && cycled.currentFrame.uvs.x == 0.25f && cycled.drawnUVs.x == 0.25f,
                   "enabling re-adds it with its frame");
        }

        void Upload()
        {
            table.PushMeshChanges();
            Expect(!table.TopologyDirty && !table.PositionsDirty && !table.ColorsDirty && !table.UVsDirty, "one upload clears every flag");
            Vector3[] uploaded = table.BatchMesh.vertices;
            Expect(uploaded.Length == table.Vertices.Length, "the batch mesh holds every slot");
            tableSprites[2].transform.position = new Vector3(5f, 5f, -40f);
            Expect(!table.PositionsDirty, "a moved transform moves its quad without a vertex upload");
            Expect(manager.SlotCount == 30 && manager.BatchMesh.vertexCount == 120, "the level's manager grew to 30 slots for its 30 sprites: " + manager.SlotCount);
        }

        void PixelRects()
        {
            PixelRectSprite p = PixelRectSprite.Create("Pixel rectangle", new Vector3(0f, 0f, -40f));
            p.SetTextureSize(256, 256);
            p.pixelCorner = new Vector2(0f, 255f);
            p.pixelSize = new Vector2(256f, 256f);
            p.InitUVs();
            Near(p.drawnUVs, new Rect(0f, 0f, 1f, 1f), "corner (0, 255), size 256 x 256 on 256 x 256");
            Near(p.currentFrame.uvs, new Rect(0f, 0f, 1f, 1f), "the frame takes the rectangle");
            p.SetTextureSize(0, 0);
            p.InitUVs();
            Near(p.drawnUVs, new Rect(0f, 0f, 0f, 0f), "without a texture size: zeros");
            Expect(p.GetStateIndex("anything") == -1 && p.GetDefaultPixelSize(null, null) == new Vector2(256f, 256f), "no states; its natural size is its pixel size");
            PixelRectSprite other = PixelRectSprite.Create("Other", new Vector3(0f, 0f, -40f));
            other.pixelCorner = new Vector2(3f, 4f);
            other.Copy(picture[0]);
            Expect(other.pixelCorner == picture[0].pixelCorner, "Copy takes another pixel rectangle's settings");
        }

        static bool AllFinite(Vector3[] v)
        {
            foreach (Vector3 p in v)
                if (float.IsNaN(p.x) || float.IsInfinity(p.x) || float.IsNaN(p.y) || float.IsInfinity(p.y) || float.IsNaN(p.z) || float.IsInfinity(p.z))
                    return false;
            return true;
        }

        static bool SameArrays(Vector3[] a, Vector3[] b)
        {
            if (a.Length != b.Length)
                return false;
            for (int i = 0; i < a.Length; ++i)
                if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z)
                    return false;
            return true;
        }

        static bool SameArrays(Vector2[] a, Vector2[] b)
        {
            if (a.Length != b.Length)
                return false;
            for (int i = 0; i < a.Length; ++i)
                if (a[i].x != b[i].x || a[i].y != b[i].y)
                    return false;
            return true;
        }

        // Sizes, offsets and UVs that are not finite, or whose corners
        // overflow: each setter refuses its value with one error naming the
        // sprite, and the mesh and the sprite keep their last good values.
        // The same for a sprite of its own mesh and one in a manager's.
        void HostileGeometry()
        {
            const float NaN = float.NaN, Inf = float.PositiveInfinity;
            PixelRectSprite own = PixelRectSprite.Create("Hostile own", new Vector3(0f, 0f, -40f));
            PixelRectSprite batched = Managed("Hostile batched", table, new Vector3(0f, 0f, -40f), 3, 0);
            foreach (PixelRectSprite s in new PixelRectSprite[] { own, batched })
            {
                s.SetSize(2f, 1f);
                s.SetOffset(new Vector3(0.5f, 0.25f, 0f));
                s.SetUVs(new Rect(0f, 0f, 0.5f, 0.25f));
                Vector3[] corners = (Vector3[])s.GetVertices().Clone();
                Vector2[] uvs = (Vector2[])s.MeshRecord.TexCoords.Clone();
                Vector3 offset = s.offset;
                object[][] cases = {
                    new object[] { "SetSize(NaN, 1)", (Action)(() => s.SetSize(NaN, 1f)) },
                    new object[] { "SetSize(+inf, 1)", (Action)(() => s.SetSize(Inf, 1f)) },
                    new object[] { "SetSize(1, -inf)", (Action)(() => s.SetSize(1f, -Inf)) },
                    new object[] { "SetUVs with x NaN", (Action)(() => s.SetUVs(new Rect(NaN, 0f, 0.5f, 0.5f))) },
                    new object[] { "SetUVs with x +inf", (Action)(() => s.SetUVs(new Rect(Inf, 0f, 0.5f, 0.5f))) },
                    new object[] { "SetUVs with width 3e38 past x 3e38", (Action)(() => s.SetUVs(new Rect(3e38f, 0f, 3e38f, 0.5f))) },
                    new object[] { "SetUVsFromPixelRect with NaN", (Action)(() => s.SetUVsFromPixelRect(new Rect(NaN, 0f, 4f, 4f))) },
                    new object[] { "SetOffset NaN", (Action)(() => s.SetOffset(new Vector3(NaN, 0f, 0f))) },
                    new object[] { "SetOffset +inf", (Action)(() => s.SetOffset(new Vector3(0f, Inf, 0f))) },
                    new object[] { "SetOffset -inf z", (Action)(() => s.SetOffset(new Vector3(0f, 0f, -Inf))) },
                    new object[] { "SetSize(3e38) past an offset of 3e38", (Action)(() => { s.offset = new Vector3(3e38f, 0f, 0f); s.SetSize(3e38f, 1f); s.offset = offset; }) },
                    new object[] { "SetOffset 3e38 past a size of 3e38", (Action)(() => { s.width = 3e38f; s.SetOffset(new Vector3(3e38f, 0f, 0f)); s.width = 2f; }) },
                };
                foreach (object[] c in cases)
                {
                    string what = s.name + ", " + (string)c[0];
                    ExpectErrors(1);
                    int before = errorsLogged;
                    ((Action)c[1])();
                    Vector3[] now = s.GetVertices();
                    Expect(errorsLogged == before + 1 && lastError.IndexOf(s.name) >= 0, what + ": one error naming the sprite (" + (errorsLogged - before) + "): " + lastError);
                    Expect(AllFinite(now) && SameArrays(now, corners) && SameArrays(s.MeshRecord.TexCoords, uvs),
                           what + ": the corners and UVs stay the last good ones");
                    Expect(s.width == 2f && s.height == 1f && s.offset == offset, what + ": the size and offset stay: " + s.width + " x " + s.height + ", " + Show(s.offset));
                }
            }
            // A manager's shared arrays hold the batched sprite's last good quad.
            BatchedQuad q = (BatchedQuad)batched.MeshRecord;
            Expect(AllFinite(table.Vertices), "the table manager's vertices are all finite");
            Expect(q.Corners[0] == table.Vertices[q.cornerIndex[0]], "and hold the batched sprite's corner");
        }

        // A manager grows by half its slots (growBy at least), so that many
        // sprites cost a few copies; one made larger than one mesh holds is
        // cut to what it holds with one error, and draws (no error at any
        // frame after, which the player's tally would count).
        void Growth()
        {
            int[][] cases = {
                // growBy, sprites added, slots expected
                new int[] { 10, 10, 10 },
                new int[] { 10, 11, 20 },
                new int[] { 10, 31, 45 },
                new int[] { 4, 12, 12 },
                new int[] { 4, 13, 18 },
                new int[] { 4, 19, 27 },
            };
            foreach (int[] c in cases)
            {
                SpriteManager m = MakeManager("Growth " + c[0] + " " + c[1], true, c[0]);
                m.gameObject.active = true;
                for (int i = 0; i < c[1]; ++i)
                    Managed("Grown " + i, m, new Vector3(0f, 0f, -40f), i % 16, 0);
                Expect(m.SlotCount == c[2], "growBy " + c[0] + ", " + c[1] + " sprites: " + c[2] + " slots (" + m.SlotCount + ")");
            }
            ExpectErrors(1);
            int before = errorsLogged;
            huge = MakeManager("Huge", true, 16384);
            huge.gameObject.active = true;
            Expect(errorsLogged == before + 1 && lastError.IndexOf("Huge") >= 0 && lastError.IndexOf("16384") >= 0,
                   "growBy 16384: one error naming the manager and the number: " + lastError);
            Expect(huge.SlotCount == SpriteManager.LargestSlotCount && huge.SlotCount * 4 <= 65000, "it holds what one mesh holds: " + huge.SlotCount);
            hugeSprite = Managed("In the huge manager", huge, new Vector3(0f, 0f, -40f), 5, 0);
            Expect(hugeSprite.MeshRecord != null, "and takes a sprite");
        }

        SpriteManager huge;
        PixelRectSprite hugeSprite;

        void Failures()
        {
            ExpectErrors(2);
            int before = errorsLogged;
            SpriteManager bare = MakeManager("No renderer", false, 10);
            bare.gameObject.active = true;
            Expect(errorsLogged == before + 1 && lastError.IndexOf("No renderer") >= 0 && !bare.IsInitialized, "no skinned renderer: an error naming it, not initialised");
            PixelRectSprite waiting = Managed("Waiting", bare, new Vector3(0f, 0f, -40f), 0, 0);
            Expect(waiting.MeshRecord == null, "and its sprites wait");
            before = errorsLogged;
            SpriteManager zero = MakeManager("Grows by zero", true, 0);
            zero.gameObject.active = true;
            Expect(errorsLogged == before + 1 && lastError.IndexOf("Grows by zero") >= 0 && zero.SlotCount == 1, "growBy 0: an error naming it, one slot");
            Managed("One", zero, new Vector3(0f, 0f, -40f), 0, 0);
            PixelRectSprite two = Managed("Two", zero, new Vector3(0f, 0f, -40f), 0, 0);
            Expect(zero.SlotCount == 2 && two.MeshRecord != null, "and it grows one slot at a time");

            // Freeing a slot never handed out, or one already free, changes
            // nothing but a warning: two sprites never share a slot after it.
            SpriteManager fresh = MakeManager("Fresh", true, 3);
            fresh.gameObject.active = true;
            int warnings = warningsLogged;
            fresh.RemoveSprite(fresh.GetSpriteMeshAt(0));
            Expect(warningsLogged == warnings + 1, "freeing a slot never handed out: one warning (" + (warningsLogged - warnings) + ")");
            PixelRectSprite f1 = Managed("Fresh 1", fresh, new Vector3(0f, 0f, -40f), 0, 0);
            BatchedQuad q1 = (BatchedQuad)f1.MeshRecord;
            fresh.RemoveSprite(q1);
            warnings = warningsLogged;
            fresh.RemoveSprite(q1);
            Expect(warningsLogged == warnings + 1, "freeing it twice: one warning (" + (warningsLogged - warnings) + ")");
            PixelRectSprite f2 = Managed("Fresh 2", fresh, new Vector3(0f, 0f, -40f), 0, 0);
            PixelRectSprite f3 = Managed("Fresh 3", fresh, new Vector3(0f, 0f, -40f), 0, 0);
            PixelRectSprite f4 = Managed("Fresh 4", fresh, new Vector3(0f, 0f, -40f), 0, 0);
            Expect(fresh.SlotCount == 3 && Slot(f2) == 2 && Slot(f3) == 1 && Slot(f4) == 0,
                   "three sprites fill the three slots, one each: " + Slot(f2) + ", " + Slot(f3) + ", " + Slot(f4) + " of " + fresh.SlotCount);
            Expect(!fresh.ContainsSprite(f1) && !fresh.ContainsSprite(picture[0]) && fresh.ContainsSprite(f2) && fresh.ContainsSprite(f4),
                   "the manager contains its three sprites and no other");

            // A handle kept after its slot was freed is stale once another
            // sprite took the slot: freeing it warns and frees nothing.
            BatchedQuad stale = (BatchedQuad)f2.MeshRecord;
            fresh.RemoveSprite(stale);
            PixelRectSprite f5 = Managed("Fresh 5", fresh, new Vector3(0f, 0f, -40f), 0, 0);
            Expect(Slot(f5) == stale.slotIndex, "the next sprite takes the freed slot: " + Slot(f5) + ", " + stale.slotIndex);
            warnings = warningsLogged;
            fresh.RemoveSprite(stale);
            Expect(warningsLogged == warnings + 1 && f5.MeshRecord != null && fresh.ContainsSprite(f5) && Slot(f5) == stale.slotIndex,
                   "freeing the stale handle: one warning (" + (warningsLogged - warnings) + ") and the new sprite keeps its slot (" + Slot(f5) + ")");
            Expect(fresh.GetSpriteMeshAt(stale.slotIndex) == f5.MeshRecord && fresh.DrawOrder.Contains((BatchedQuad)f5.MeshRecord) && !fresh.DrawOrder.Contains(stale),
                   "the slot and the draw order hold the new sprite's record, not the stale one");
            PixelRectSprite f6 = Managed("Fresh 6", fresh, new Vector3(0f, 0f, -40f), 0, 0);
            Expect(fresh.SlotCount == 6 && Slot(f6) == 5, "the next sprite grows the manager rather than share a slot: " + Slot(f6) + " of " + fresh.SlotCount);
        }
    }
}
