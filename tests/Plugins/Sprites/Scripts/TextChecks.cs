using System;
using System.Collections.Generic;
using System.Text;
using VexelEngine;

namespace SpriteChecks
{
    // Records the order in which a text tells its owner about a rebuild.
    public class RecordingParent : MonoBehaviour, ISpriteTextParent
    {
        public List<string> calls = new List<string>();
        public bool TextInCollider { get { return true; } }
        public bool IsHidden { get { return false; } }
        public void UpdateCollider() { calls.Add("collider"); }
        public void ComputeOuterEdges() { calls.Add("edges"); }
    }

    // Mesh texts: the text model, the layout read back from the mesh arrays,
    // the life cycle; the level's texts make the pictures, the counter is set
    // from here every frame.
    public class TextChecks : SceneCheck
    {
        public TextAsset mono;
        public TextAsset noSize;
        public TextAsset kitFont;
        public Material kitMaterial;
        public Material tableMaterial;
        public SpriteText wrapped, right, masked, clippedText, counter;

        SpriteText near, far, placed, upload;
        SpriteText[] grid;
        // Grid texels, the parent's scale, the screen pixels per pixel of the
        // font's drawing that the text's own size gives, and those expected
        // with the parent's scale: never under one and a sixteenth (exactly
        // one loses strokes where the pixels' edges meet the pixel centres).
        static readonly float[,] GridCases = {
            { 2, 1, 0.5f, 1.0625f }, { 2, 1, 1.5f, 1.5f }, { 0, 1, 0.5f, 0.5f }, { 2, 0.5f, 1.5f, 1.0625f }, { 1, 1, 0.2f, 1.0625f },
            { 2, 1, 1f, 1.0625f }, { 2, 1, 1.1f, 1.1f } };

        // A text on the table font: 10-pixel cells, every advance 10 pixels,
        // character size 1, so one character is one unit wide and high.
        SpriteText Make(string textName, Vector3 at)
        {
            GameObject go = new GameObject(textName);
            go.transform.position = at;
            go.AddComponent(typeof(MeshFilter));
            go.AddComponent(KitTexts.MeshRendererType);
            go.renderer.sharedMaterial = tableMaterial;
            SpriteText t = (SpriteText)go.AddComponent(typeof(SpriteText));
            t.SetFont(mono, tableMaterial);
            return t;
        }

        void Start()
        {
            CountErrors();
            MakeClones();
            near = Make("Near", new Vector3(0f, 0f, 0f));
            near.pixelPerfect = true;
            far = Make("Far", new Vector3(0f, 0f, 10f));
            far.pixelPerfect = true;
            placed = Make("Placed", new Vector3(0f, 0f, -40f));
            placed.screenPlacement.horizontal = SpriteText.HorizontalEdge.Right;
            placed.screenPlacement.vertical = SpriteText.VerticalEdge.Top;
            near.Hide(true);
            far.Hide(true);
            placed.Hide(true);
            upload = Make("Upload", new Vector3(0f, 0f, -40f));
            upload.Hide(true);
            grid = new SpriteText[GridCases.GetLength(0)];
            for (int i = 0; i < grid.Length; i++)
            {
                GameObject parent = new GameObject("Grid parent " + i);
                parent.transform.localScale = Vector3.one * GridCases[i, 1];
                grid[i] = Make("Grid " + i, Vector3.zero);
                grid[i].transform.parent = parent.transform;
                grid[i].transform.localScale = Vector3.one;
                grid[i].fontGridTexels = (int)GridCases[i, 0];
                grid[i].Hide(true);
            }
        }

        // A pixel font's text is never drawn with a pixel of its drawing
        // smaller than a screen pixel (strokes would drop out), and is left
        // as laid out at or above that.
        void PixelGrid()
        {
            for (int i = 0; i < grid.Length; i++)
            {
                SpriteText t = grid[i];
                float texels = Mathf.Max(1f, GridCases[i, 0]), scale = GridCases[i, 1];
                // The character size that gives those pixels: 10 texels a character.
                t.SetCharacterSize(GridCases[i, 2] * 10f * t.worldUnitsPerPixel / texels);
                float shown = t.fontPixelToWorld * texels * scale / t.worldUnitsPerPixel;
                Near(shown, GridCases[i, 3], "grid case " + i + ": " + GridCases[i, 2] + " screen pixels a grid pixel drawn as " + shown);
                Near(t.lineSpacingWorld, t.lineSpacing * t.spriteFont.LineHeight * t.fontPixelToWorld, "and its lines spaced alike");
            }
        }

        void Update()
        {
            ++frame;
            counter.Text = (frame * 7).ToString();
            if (frame == 1)
            {
                clippedText.ClippingRect = new Rect3D(new Vector3(-3f, 0f, 0f), new Vector3(3f, 0f, 0f), new Vector3(-3f, -6f, 0f));
            }
            else if (frame == 2)
            {
                Step("text model", TextModel);
                Step("layout", Layout);
                Step("life cycle", LifeCycle);
                Step("pixel grid", PixelGrid);
                Step("level", Level);
                Step("uploads", Uploads);
                Step("wrapping", Wrapping);
                Step("hostile sizes", HostileSizes);
                Step("overlong texts", Overlong);
                Report();
            }
        }

        static string Breaks(SpriteText t)
        {
            List<string> parts = new List<string>();
            foreach (SpriteText.NewlineInsertInfo b in t.newlineInserts)
                parts.Add(b.index + "/" + b.count);
            return string.Join(" ", parts.ToArray());
        }

        void Processed(SpriteText t, string input, string plain, string display, string breaks)
        {
            t.Text = input;
            string got = t.PlainText + " | " + t.DisplayString.Replace("\n", "~") + " | " + Breaks(t);
            string want = plain + " | " + display.Replace("\n", "~") + " | " + breaks;
            Expect(got == want, "\"" + input.Replace("\n", "~") + "\": " + got + ", expected " + want);
        }

        static bool Same(Color a, Color b)
        {
            return Math.Abs(a.r - b.r) < 1e-4f && Math.Abs(a.g - b.g) < 1e-4f && Math.Abs(a.b - b.b) < 1e-4f && Math.Abs(a.a - b.a) < 1e-4f;
        }

        void TextModel()
        {
            SpriteText t = Make("Model", new Vector3(0f, 0f, -40f));
            Processed(t, "ab\tc", "ab    c", "ab    c", "");
            t.maxWidth = 5.5f;
            Processed(t, "ab cd ef", "ab cd ef", "ab cd\nef", "5/0");
            t.maxWidth = 3.5f;
            Processed(t, "abcdefgh", "abcdefgh", "abc\ndef\ngh", "3/1 6/1");
            Expect(t.GetDisplayIndex(7) == 9 && t.GetDisplayIndex(2) == 2, "GetDisplayIndex shifts what follows an inserted newline");
            Processed(t, "abc\nabc", "abc\nabc", "abc\nabc", "");
            t.password = true;
            Processed(t, "ab\ncd", "ab\ncd", "**\n**", "");
            t.maxWidth = 5.5f;
            Processed(t, "ab cd ef", "ab cd ef", "*****\n**", "5/0");
            t.password = false;
            t.maxWidth = 0f;

            Color white = Color.white;
            Processed(t, "xRGBA(1,0,0,1)y", "xy", "xy", "");
            Expect(Same(t.colors[0], white) && Same(t.colors[1], new Color(1f, 0f, 0f, 1f)), "a decimal tag colours what follows");
            t.Text = "RGBA(1,0,0)y";
            Expect(Same(t.colors[0], white), "a three-part tag gives the text colour");
            int before = errorsLogged;
            t.Text = "RGBA(a,b,c,d)y";
            Expect(t.PlainText == "y" && Same(t.colors[0], white) && errorsLogged == before, "a tag that is no number gives the text colour, no error");
            t.Text = "[#ff0000]a";
            Expect(Same(t.colors[0], new Color(1f, 0f, 0f, 1f)), "six hex digits: alpha 1");
            t.Text = "[#ff00007]a";
            Expect(Same(t.colors[0], new Color(1f, 0f, 0f, 1f)), "seven hex digits: alpha 1");
            t.Text = "[#ff000080]a";
            Expect(Same(t.colors[0], new Color(1f, 0f, 0f, 128f / 255f)), "eight hex digits: their alpha");
            t.Text = "[#ff00f]a";
            Expect(Same(t.colors[0], white), "five hex digits: the text colour");
            t.Text = "[#gg0000]a";
            Expect(Same(t.colors[0], white) && t.PlainText == "a", "not hex: the text colour");
            Processed(t, "a[#ff0000][#00ff00]b[#0000ff]c", "abc", "abc", "");
            Expect(Same(t.colors[0], white) && Same(t.colors[1], new Color(0f, 1f, 0f, 1f)) && Same(t.colors[2], new Color(0f, 0f, 1f, 1f)),
                   "two tags in a row share an index, the second wins, later tags apply");
            Processed(t, "abRGBA(1,0,0,1 cd", "ab", "ab", "");
            t.maxWidth = 3.5f;
            Processed(t, "ab[#ff0000]cdefg", "abcdefg", "abc\ndef\ng", "3/1 6/1");
            Expect(Same(t.colors[1], white) && Same(t.colors[2], new Color(1f, 0f, 0f, 1f)) && Same(t.colors[4], new Color(1f, 0f, 0f, 1f)),
                   "colours stay on their characters across inserted newlines");
            // A tag inside another tag's content ends nothing, wrapped or not:
            // the tag after it still counts.
            t.maxWidth = 0f;
            Processed(t, "[#ff0000 RGBA(0,0,1,1)]ab[#00ff00]cd", "abcd", "abcd", "");
            Expect(Same(t.colors[2], new Color(0f, 1f, 0f, 1f)), "unwrapped, the later tag colours what follows it");
            t.maxWidth = 30f;
            Processed(t, "[#ff0000 RGBA(0,0,1,1)]ab[#00ff00]cd", "abcd", "abcd", "");
            Expect(Same(t.colors[2], new Color(0f, 1f, 0f, 1f)), "wrapped, too");
            t.maxWidth = 0f;
            Color[] grown = t.colors;
            t.Text = "";
            Expect(t.PlainText == "" && t.DisplayString == "" && t.colors == grown, "an empty text: empty strings, the colours kept");
            t.Text = "abc";
            int line, first, last;
            Expect(t.GetLineOfChar(1, out line, out first, out last) == 1 && line == 1 && first == 0 && last == 2, "one line");
            t.Text = "ab\ncd";
            Expect(t.GetLineOfChar(4, out line, out first, out last) == 2 && line == 2 && first == 3 && last == 4, "the line of a character");
        }

        void Layout()
        {
            SpriteText t = Make("Layout", new Vector3(0f, 0f, -40f));
            Near(t.LineSpacingWorld, 1.32f, "line spacing: 1.1 x 12 pixels x 0.1");
            t.Text = "a\nb";
            Vector3[] v = t.mesh.vertices;
            Expect(v.Length >= 12 && v[12] == Vector3.zero && v[14] == Vector3.zero, "a newline b: three quads, the rest collapsed (" + v.Length / 4 + ")");
            Near(v[4], Vector3.zero, "the newline's quad is collapsed");
            Near(v[6], Vector3.zero, "the newline's quad is collapsed (corner 2)");
            Near(v[0].y - v[8].y, t.LineSpacingWorld, "the second line is one line spacing lower");
            Near(t.mesh.uv[1], new Vector2(10f / 256f, 1f - 50f / 256f), "a's bottom-left texture coordinate");

            t.Text = "ab";
            t.SetAnchor(SpriteText.Anchor.LowerRight);
            Near(t.ClippedBottomRight, Vector3.zero, "LowerRight: bottom-right at the origin");
            Near(t.ClippedTopLeft, new Vector3(-2f, 1f, 0f), "LowerRight: top-left at (-w, h)");

            t.Text = "abc\nd";
            t.SetAnchor(SpriteText.Anchor.MiddleLeft);
            float h = 2f + (1.32f - 1f);
            Near(t.ClippedTopLeft, new Vector3(0f, 0.5f * h, 0f), "MiddleLeft two lines: top-left");
            Near(t.ClippedBottomRight, new Vector3(3f, -0.5f * h, 0f), "MiddleLeft two lines: bottom-right");

            t.SetAnchor(SpriteText.Anchor.UpperLeft);
            t.SetAlignment(SpriteText.Alignment.Right);
            v = t.mesh.vertices;
            Near(v[4 * 2 + 2].x, t.ClippedTopLeft.x + 3f, "right-aligned: line 1 ends at top-left + max width");
            Near(v[4 * 4 + 2].x, t.ClippedTopLeft.x + 3f, "right-aligned: line 2 ends there too");
            t.SetAlignment(SpriteText.Alignment.Left);

            t.Text = "AV";
            Near(t.mesh.vertices[4].x, 0.8f, "V is kerned 2 pixels towards A");

            // The sample text made room for 11 characters.
            t.Text = "abcdefghijklmn";
            Expect(t.capacity == 14 && t.mesh.vertices.Length == 56, "fourteen characters, capacity 14");
            t.Text = "abc";
            v = t.mesh.vertices;
            bool collapsed = true;
            for (int q = 3; q < 14; ++q)
                collapsed &= v[4 * q] == Vector3.zero && v[4 * q + 2] == Vector3.zero;
            Expect(t.capacity == 14 && v.Length == 56 && collapsed && v[8].x == 2f, "shrinking to 3 keeps the capacity and collapses the quads past 3");

            // Clipping in world space: the text sits at z -40.
            t.Text = "ab";
            t.ClippingRect = new Rect3D(new Vector3(0.5f, 5f, -40f), new Vector3(10f, 5f, -40f), new Vector3(0.5f, -5f, -40f));
            v = t.mesh.vertices;
            Vector2[] uv = t.mesh.uv;
            Near(v[0].x, 0.5f, "a half-clipped glyph: its left edge on the clip");
            Near(uv[0].x, ((97 - 32) % 16) * 10f / 256f + 5f / 256f, "and half its u range");
            Near(t.ClippedTopLeft.x, 0.5f, "the clipped corner");
            Near(t.TopLeft.x, 0f, "the unclipped corner");
            t.ClippingRect = new Rect3D(new Vector3(1.5f, 5f, -40f), new Vector3(10f, 5f, -40f), new Vector3(1.5f, -5f, -40f));
            v = t.mesh.vertices;
            Expect(v[0].x == v[2].x, "a glyph wholly outside collapses to zero width");
            t.Clipped = false;
            Expect(!t.clipped && t.mesh.vertices[0].x == 0f, "unclipping restores the quad");

            // Out of sight (a list's item beyond its window) a clip waits:
            // the text is laid out again when it is shown, not at every clip.
            t.gameObject.active = false;
            t.ClippingRect = new Rect3D(new Vector3(0.5f, 5f, -40f), new Vector3(10f, 5f, -40f), new Vector3(0.5f, -5f, -40f));
            Expect(t.mesh.vertices[0].x == 0f, "a clip of an inactive text waits");
            t.gameObject.active = true;
            Near(t.mesh.vertices[0].x, 0.5f, "and is made when the text is active again");
            t.Hide(true);
            t.ClippingRect = new Rect3D(new Vector3(1.5f, 5f, -40f), new Vector3(10f, 5f, -40f), new Vector3(1.5f, -5f, -40f));
            Near(t.mesh.vertices[0].x, 0.5f, "a clip of a hidden text waits");
            t.Hide(false);
            Expect(t.mesh.vertices[0].x == t.mesh.vertices[2].x, "and is made when it is shown");
            t.Clipped = false;

            t.Text = "ab\ncd";
            Vector3 end = t.GetInsertionPointPos(1);
            Vector3 startPos = t.GetInsertionPointPos(0);
            float baseline = -0.8f;
            Near(end, t.transform.TransformPoint(new Vector3(2f, baseline, 0f)), "caret at the end of line 1");
            Near(startPos, t.transform.TransformPoint(new Vector3(1f, baseline, 0f)), "caret at index 0: after the first character");
            Near(t.GetInsertionPointPos(4), t.transform.TransformPoint(new Vector3(2f, baseline - 1.32f, 0f)), "caret at the end of the text");
            t.Text = "\nab";
            Near(t.GetInsertionPointPos(0).y, t.transform.TransformPoint(new Vector3(0f, baseline, 0f)).y,
                 "caret at index 0 of a text starting with a newline: line 1");

            RecordingParent parent = (RecordingParent)new GameObject("Recording parent").AddComponent(typeof(RecordingParent));
            t.parentControl = parent;
            t.Text = "xyz";
            Expect(string.Join(",", parent.calls.ToArray()) == "collider,edges", "the owner refits, then recomputes its edges: " + string.Join(",", parent.calls.ToArray()));
            t.parentControl = null;

            ExpectErrors(1);
            int before = errorsLogged;
            SpriteText sizeless = Make("Sizeless", new Vector3(0f, 0f, -40f));
            sizeless.SetFont(noSize, tableMaterial);
            sizeless.Text = "a";
            sizeless.Text = "aa";
            bool finite = true;
            foreach (Vector3 p in sizeless.mesh.vertices)
                finite &= !float.IsNaN(p.x) && !float.IsInfinity(p.x) && p == Vector3.zero;
            Expect(errorsLogged == before + 1 && finite, "a font without a pixel size logs once and draws nothing (" + (errorsLogged - before) + ")");
        }

        void LifeCycle()
        {
            Near(far.characterSize, 2f * near.characterSize, "pixel-perfect twice as far: twice the character size (" + near.characterSize + ", " + far.characterSize + ")");
            Near(near.characterSize, 10f * near.worldUnitsPerPixel, "one font pixel per screen pixel");
            near.SetCharacterSize(2f);
            Expect(!near.pixelPerfect && near.characterSize == 2f, "SetCharacterSize turns pixel-perfect off");
            Near(near.fontPixelToWorld, 0.2f, "and rescales");

            placed.SetScreenPosition(new Vector3(10f, 20f, 5f));
            Near(placed.renderCamera.WorldToScreenPoint(placed.transform.position), new Vector3(470f, 300f, 5f), 0.01f, "(10, 20, 5) from the right and the top");

            placed.SetPersistent(true);
            placed.SetPersistent(false);
            Expect(placed.Persistent, "SetPersistent(false) after true stays persistent");

            SpriteText source = Make("Copy source", new Vector3(0f, 0f, -40f));
            source.maxWidth = 3f;
            source.password = true;
            source.characterSpacing = 2f;
            source.anchor = SpriteText.Anchor.LowerCenter;
            source.Text = "copied";
            SpriteText copy = Make("Copy", new Vector3(0f, 0f, -40f));
            copy.Copy(source);
            Expect(copy.anchor == SpriteText.Anchor.LowerCenter && copy.text == "copied" && copy.maxWidth == 0f && !copy.password && copy.characterSpacing == 1f,
                   "Copy takes anchor and text, not maximum width, password or spacing");

            // Made in the check's Start: they have started by now.
            Expect(cloneText.started && plainText.started, "the clone and the other text have started");
            Expect(cloneShared != null, "a \"(Clone)\" keeps its inherited mesh through its Start");
            Expect(plainInherited == null && plainText.inheritedMesh == null, "another name's Start destroys the mesh it inherited");

            // The owner is another component: the text follows its object's active state.
            GameObject owner = new GameObject("Text owner");
            SpriteText owned = Make("Owned text", new Vector3(0f, 0f, -40f));
            owned.Parent = (MonoBehaviour)owner.AddComponent(typeof(SpriteText));
            Expect(owned.Parent != null && !(owned.Parent is ITextParent), "a component that is no kit control owns it");
            owner.active = false;
            owned.SyncHideWithParent();
            Expect(!owned.gameObject.active && !owned.IsHidden, "a component owner's inactive object makes the text inactive");
            owner.active = true;
            owned.SyncHideWithParent();
            Expect(owned.gameObject.active, "and active again with it");
        }

        // The wrap as it was before it kept the run since the last break
        // measured as it grew: the run measured again at every overflow
        // and the newline inserted into the builder. The lines must not
        // have changed.
        static string ReferenceWrap(BitmapFontDef font, string value, float maxWidth, float scale, bool password, char mask, List<string> inserts)
        {
            StringBuilder b = new StringBuilder();
            float remaining = maxWidth;
            int lastBreakIn = -1, lastBreakOut = -1, lastBreakPlain = -1;
            for (int i = 0; i < value.Length; ++i)
            {
                char c = value[i];
                if (char.IsWhiteSpace(c))
                {
                    if (c == '\n')
                        remaining = maxWidth;
                    lastBreakOut = b.Length;
                    lastBreakIn = i;
                    lastBreakPlain = i;
                }
                b.Append(password && c != '\n' ? mask : c);
                if (i > 0 && i != lastBreakIn + 1)
                    remaining -= font.GetAdvance(value[i - 1], c) * scale;
                else
                    remaining -= font.GetGlyph(c).xAdvance * scale;
                if (remaining >= 0f)
                    continue;
                if (i == lastBreakIn)
                    remaining = maxWidth;
                else
                    remaining = maxWidth - font.GetWidth(b, lastBreakOut + 1, b.Length - 1) * scale;
                if (remaining < 0f && b.Length > 0)
                {
                    b.Insert(b.Length - 1, '\n');
                    remaining = maxWidth - font.GetGlyph(c).xAdvance * scale;
                    inserts.Add(i + "/1");
                }
                else if (lastBreakOut >= 0)
                {
                    b[lastBreakOut] = '\n';
                    inserts.Add(lastBreakPlain + "/0");
                }
            }
            return b.ToString();
        }

        // Every text of the table at every width, on the table font and the
        // kerned kit font, plain and masked, breaks where the reference
        // breaks it.
        void Wrapping()
        {
            string kerned = "";
            while (kerned.Length < 300)
                kerned += "AVAWAToTaVeYoWaLTPAKerning";
            string[] texts = {
                "abcdefgh", "ab cd ef", "abc\nabc", "  leading and  double  spaces ", "a\r\nb c\n\nd", kerned, kerned.Replace('K', ' '),
                "W" + kerned + " To " + kerned.Substring(0, 37) + "\n" + kerned.Substring(5, 90), "x", " ", "\n", "Wa Wa WaWaWaWaWa WWWWWWWWWWWW a",
                "unsupported \u4e00\u4e01\u4e02 characters \u00e9t\u00e9", kerned.Substring(0, 3) + " " + kerned.Substring(0, 250) + " end"
            };
            float[] widths = { 0.05f, 0.5f, 1f, 3.5f, 5.5f, 17.3f, 40f };
            int cases = 0, wrong = 0;
            string first = "";
            foreach (bool kit in new bool[] { false, true })
            {
                SpriteText t = Make(kit ? "Kit wrap" : "Table wrap", new Vector3(0f, 0f, -40f));
                if (kit)
                {
                    t.SetFont(kitFont, kitMaterial);
                    t.SetCharacterSize(0.37f);
                }
                t.parseColorTags = false;
                foreach (bool masked in new bool[] { false, true })
                {
                    t.password = masked;
                    foreach (float width in widths)
                    {
                        t.maxWidth = width;
                        foreach (string text in texts)
                        {
                            ++cases;
                            t.ProcessString(text);
                            List<string> inserts = new List<string>();
                            string want = ReferenceWrap(t.spriteFont, text, width, t.fontPixelToWorld * t.characterSpacing, masked, t.maskingCharacter[0], inserts);
                            string wantBreaks = string.Join(" ", inserts.ToArray());
                            if (t.DisplayString == want && Breaks(t) == wantBreaks)
                                continue;
                            if (wrong++ == 0)
                                first = (kit ? "kit" : "table") + (masked ? " masked" : "") + " width " + width + " \"" + text.Replace("\n", "~") + "\": "
                                        + t.DisplayString.Replace("\n", "~") + " | " + Breaks(t) + ", expected " + want.Replace("\n", "~") + " | " + wantBreaks;
                        }
                    }
                }
                Destroy(t.gameObject);
            }
            Expect(wrong == 0, wrong + " of " + cases + " wrapped texts break elsewhere than before; the first: " + first);
            Expect(cases == 2 * 2 * widths.Length * texts.Length, "every case ran");

            // A long unbroken word breaks character by character at the
            // width, with one inserted newline per line.
            SpriteText word = Make("Long word", new Vector3(0f, 0f, -40f));
            word.maxWidth = 10.5f;
            word.ProcessString(new string('x', 16000));
            Expect(word.GetLineCount() == 1600 && word.newlineInserts.Count == 1599 && word.DisplayString.IndexOf("\nxxxxxxxxxx\n", StringComparison.Ordinal) == 10,
                   "16000 characters at 10 a line: 1600 lines (" + word.GetLineCount() + ", " + word.newlineInserts.Count + " inserts)");
            // More quads than a mesh takes: not drawn.
            Destroy(word.gameObject);
        }

        static bool AllFinite(SpriteText t)
        {
            foreach (Vector3 p in t.vertices)
                if (float.IsNaN(p.x) || float.IsInfinity(p.x) || float.IsNaN(p.y) || float.IsInfinity(p.y) || float.IsNaN(p.z) || float.IsInfinity(p.z))
                    return false;
            return true;
        }

        // Sizes, spacings and screen positions that would make the text's
        // corners or place not finite are refused where they enter, each
        // with one error, and the text stays as it was.
        void HostileSizes()
        {
            float[] bad = { float.NaN, float.PositiveInfinity, float.NegativeInfinity, 3e38f, -3e38f };
            SpriteText t = Make("Hostile", new Vector3(0f, 0f, -40f));
            t.Text = "hostile\nsizes";
            t.SetCharacterSize(1.5f);
            t.SetLineSpacing(1.25f);
            t.SetCharacterSpacing(1.1f);
            foreach (float value in bad)
            {
                ExpectErrors(3);
                int before = errorsLogged;
                t.SetCharacterSize(value);
                t.SetLineSpacing(value);
                t.SetCharacterSpacing(value);
                Expect(errorsLogged == before + 3 && t.characterSize == 1.5f && t.lineSpacing == 1.25f && t.characterSpacing == 1.1f && AllFinite(t),
                       "SetCharacterSize, SetLineSpacing and SetCharacterSpacing(" + value + "): three errors (" + (errorsLogged - before) + "), size " + t.characterSize
                       + ", spacing " + t.lineSpacing + ", character spacing " + t.characterSpacing + ", corners finite " + AllFinite(t));
            }
            t.SetCharacterSize(-2f);
            t.SetLineSpacing(0f);
            Expect(t.characterSize == -2f && t.lineSpacing == 0f && AllFinite(t), "a negative size and a spacing of 0 are taken as they are");

            Vector3 at = placed.transform.position;
            foreach (Vector3 p in new Vector3[] { new Vector3(float.NaN, 20f, 5f), new Vector3(10f, float.PositiveInfinity, 5f), new Vector3(10f, 20f, float.NaN) })
            {
                ExpectErrors(1);
                int before = errorsLogged;
                placed.SetScreenPosition(p);
                Expect(errorsLogged == before + 1 && placed.transform.position == at, "SetScreenPosition" + p + ": one error (" + (errorsLogged - before) + "), the text stays at " + Show(at) + ": " + Show(placed.transform.position));
            }
        }

        // A text longer than one mesh holds (four vertices a character,
        // 65,000 vertices a mesh) draws the characters that fit and says so
        // once for each such text, naming the text and its own length (not
        // the one its wrapping makes); the same text again says nothing.
        void Overlong()
        {
            int most = SpriteText.LargestMeshCharacters;
            SpriteText t = Make("Overlong", new Vector3(0f, 0f, -40f));
            t.Hide(true);
            string repeated = new string('b', 70001);
            StringBuilder words = new StringBuilder();
            while (words.Length < 100000)
                words.Append("word ");
            object[][] cases = {
                // text, errors, characters drawn, maximum width
                new object[] { new string('a', 70000), 1, most, 0f },
                new object[] { repeated, 1, most, 0f },
                new object[] { repeated, 0, most, 0f },
                new object[] { "fits", 0, 4, 0f },
                new object[] { new string('c', most), 0, most, 0f },
                new object[] { new string('d', most + 1), 1, most, 0f },
                new object[] { "ab\n" + new string('e', 70000), 1, most, 0f },
                // Wrapped, it is still the text's own 100,000 characters.
                new object[] { words.ToString(), 1, most, 1f },
            };
            foreach (object[] c in cases)
            {
                string text = (string)c[0];
                int errors = (int)c[1], drawn = (int)c[2];
                t.maxWidth = (float)c[3];
                string what = "a text of " + text.Length + " characters";
                ExpectErrors(errors);
                int before = errorsLogged;
                t.Text = text;
                Expect(errorsLogged == before + errors && (errors == 0 || (lastError.IndexOf("Overlong") >= 0 && lastError.IndexOf(" is " + text.Length + " characters long") >= 0)),
                       what + ": " + errors + " error(s) naming the text and its length (" + (errorsLogged - before) + "): " + lastError);
                Expect(t.DisplayString.Length == drawn && t.mesh.vertexCount == 4 * t.capacity && t.capacity * 4 <= 65000 && AllFinite(t),
                       what + ": " + drawn + " characters in the mesh (" + t.DisplayString.Length + ", " + t.mesh.vertexCount + " vertices)");
            }
        }

        Mesh cloneShared, plainInherited;
        SpriteText cloneText, plainText;

        void MakeClones()
        {
            cloneShared = new Mesh();
            GameObject clone = new GameObject("Label(Clone)");
            ((MeshFilter)clone.AddComponent(typeof(MeshFilter))).sharedMesh = cloneShared;
            cloneText = (SpriteText)clone.AddComponent(typeof(SpriteText));
            Expect(cloneText.isClone && cloneText.inheritedMesh == cloneShared, "a \"(Clone)\" keeps its inherited mesh");
            plainInherited = new Mesh();
            GameObject plain = new GameObject("Label");
            ((MeshFilter)plain.AddComponent(typeof(MeshFilter))).sharedMesh = plainInherited;
            plainText = (SpriteText)plain.AddComponent(typeof(SpriteText));
            Expect(!plainText.isClone && plainText.inheritedMesh == plainInherited, "another name is no clone");
        }

        static bool SameMesh(Mesh m, SpriteText t)
        {
            int[] tris = m.triangles;
            Vector3[] v = m.vertices;
            Color[] c = m.colors;
            if (tris.Length != t.triangles.Length || v.Length != t.vertices.Length || c.Length != t.meshColors.Length)
                return false;
            for (int i = 0; i < tris.Length; ++i)
                if (tris[i] != t.triangles[i])
                    return false;
            for (int i = 0; i < v.Length; ++i)
                if (v[i].x != t.vertices[i].x || v[i].y != t.vertices[i].y || v[i].z != t.vertices[i].z)
                    return false;
            return true;
        }

        // Which uploads are full (a clear, every channel, the triangles) and
        // which give only vertices, coordinates and colours: the mesh ends
        // the same either way.
        void Uploads()
        {
            Mesh m = ((MeshFilter)upload.GetComponent(typeof(MeshFilter))).sharedMesh;
            int capacity = upload.vertices != null ? upload.vertices.Length / 4 : 0;
            upload.Text = new string('W', capacity + 3);
            int n = upload.vertices.Length;
            Expect(n == 4 * (capacity + 3) && m.vertexCount == n && m.normals.Length == n && SameMesh(m, upload),
                   "an enlarged text uploads in full, with normals: " + n + " " + m.vertexCount + " " + m.normals.Length);
            upload.Text = "ABCD";
            Expect(m.normals.Length == 0 && SameMesh(m, upload), "the next text clears them, as every full upload does");
            upload.Text = "XYZ";
            Expect(m.normals.Length == 0 && SameMesh(m, upload), "a text keeping its capacity keeps its triangles and gets its new quads");
            m.Clear();
            upload.Text = "QRST";
            Expect(m.vertexCount == n && SameMesh(m, upload), "a mesh cleared by someone else gets everything again");
        }

        void Level()
        {
            Expect(wrapped.DisplayString.IndexOf('\n') > 0 && wrapped.PlainText.IndexOf("[#") < 0, "the level's text wraps and drops its tags");
            Expect(masked.DisplayString == "******", "the level's password text is masked");
            Expect(clippedText.clipped && clippedText.ClippedTopLeft.x > clippedText.TopLeft.x, "the level's clipped text is cut");
            Vector3 corner = counter.renderCamera.WorldToScreenPoint(counter.transform.position);
            Near(corner, new Vector3(470f, 300f, 5f), 0.01f, "the counter's anchor is placed from the right and the top");
            Expect(counter.pixelPerfect && counter.DisplayString == "14", "the counter is set from here: " + counter.DisplayString);
            Near(counter.worldUnitsPerPixel * 320f, 2f * 5f * Mathf.Tan(30f * Mathf.Deg2Rad), "the counter is measured at its placed depth");
        }
    }
}
