using System;
using System.Collections.Generic;
using System.Text;
using VexelEngine;

namespace SpriteChecks
{
    // Bitmap-font descriptions read by the kit (the baked kit font, a table of
    // small descriptions, hostile ones) and cell-grid sequences, one of them
    // played by the stepper.
    public class FontChecks : SceneCheck
    {
        public TextAsset kitFont;
        public Texture2D kitFontSheet;
        public TextAsset[] table;
        public TextAsset[] hostile;

        StepSprite player;

        BitmapFontDef Table(string fontName)
        {
            foreach (TextAsset t in table)
                if (t.name == fontName)
                    return BitmapFontCache.GetFont(t);
            throw new ArgumentException("no table font " + fontName);
        }

        void Start()
        {
            CountErrors();
            player = (StepSprite)new GameObject("Sequence player").AddComponent(typeof(StepSprite));
        }

        void Update()
        {
            ++frame;
            StepSprite.checkFrame = frame;
            if (frame == 1)
            {
                Step("kit font", KitFont);
                Step("reader table", ReaderTable);
                Step("hostile descriptions", Hostile);
                Step("sequences", Sequences);
                player.Play(TwoParts(3, 3));
            }
            else if (frame == 12)
            {
                Expect(string.Join(",", player.positions.ConvertAll(p => p.ToString()).ToArray()) == "0,1,2,100,101,102",
                       "a two-part sequence on the stepper: " + string.Join(",", player.positions.ConvertAll(p => p.ToString()).ToArray()));
                Expect(player.finishCount == 1 && !player.stepping, "and it ends once");
                Report();
            }
        }

        void KitFont()
        {
            BitmapFontDef font = BitmapFontCache.GetFont(kitFont);
            Expect(font != null && BitmapFontCache.GetFont(kitFont) == font, "the kit font is read once and shared");
            Expect(font.FaceName == "DejaVuSans" && font.PixelSize == 20, "face and size: " + font.FaceName + " " + font.PixelSize);
            Expect(font.SheetWidth == kitFontSheet.width && font.SheetHeight == kitFontSheet.height,
                   "the description's sheet is the baked atlas: " + font.SheetWidth + " x " + font.SheetHeight);
            FONT_GLYPH a = font.GetGlyph('A');
            Expect(a.code == 65 && a.uvRect.width > 0f && a.uvRect.height > 0f && a.uvRect.xMax <= 1f && a.uvRect.yMax <= 1f, "A has a rectangle on the sheet");
            float texelX = a.uvRect.x * font.SheetWidth, texelW = a.uvRect.width * font.SheetWidth;
            Near(texelX, Mathf.Round(texelX), "A's rectangle starts on a texel");
            Near(texelW, Mathf.Round(texelW), "A's rectangle is whole texels wide");
            Expect(font.GetWidth("AV") < font.GetWidth("A") + font.GetWidth("V"), "AV is kerned: " + font.GetWidth("AV") + " < " + font.GetWidth("A") + " + " + font.GetWidth("V"));
            Expect(font.HasGlyph('\u00e9') && !font.HasGlyph('\u4e00'), "Latin-1 is baked, other scripts are not");
            // A line's width is its first advance plus each pair's GetAdvance,
            // to the bit: kerned and plain pairs, a character the font lacks,
            // one past the first 256 and a glyph after it.
            string line = "AVAWAToTa\u4e00Ve\u00e9Yo\u0001WaLTPAK";
            float sum = font.GetGlyph(line[0]).xAdvance;
            for (int i = 1; i < line.Length; ++i)
                sum += font.GetAdvance(line[i - 1], line[i]);
            float width = font.GetWidth(line);
            Expect(width == sum, "a mixed line measures as the sum of its advances: " + width.ToString("R") + " against " + sum.ToString("R"));
        }

        void ReaderTable()
        {
            BitmapFontDef chars = Table("Chars95");
            Expect(chars.GlyphSlots == 96, "95 chars give 96 slots (" + chars.GlyphSlots + ")");
            Expect(chars.PixelSize == 32, "a negative size is stored positive");
            Near(chars.GetGlyph(' ').uvRect, Rect.MinMaxRect(0f, 0.9375f, 0.0625f, 1f), "16 x 16 at (0, 0) on 256 x 256");
            Expect(!chars.HasGlyph('\u00ff') && chars.GetGlyph('\u00ff').code == 0, "the spare slot maps no character");

            BitmapFontDef kerned = Table("Kerned");
            Near(kerned.GetWidth("AV"), 19f, "AV with 10, 11 and -2");
            Near(kerned.GetWidth("A"), 10f, "A alone");
            Near(kerned.GetAdvance('A', 'V'), 9f, "the advance of V after A");
            Near(kerned.GetWidth("AVAV", 1, 2), 21f, "a range from V to A");
            Near(kerned.GetWidth("AV", 2, 5), 0f, "a range starting past the end");
            Near(kerned.GetWidth("AV", 1, 0), 0f, "a range ending before it starts");
            Near(kerned.GetWidth("AV", 0, 40), 19f, "a range's end is clamped");
            Near(kerned.GetWidth(new StringBuilder("xAV"), 1, 2), 19f, "the string-builder form");
            Near(kerned.GetWidth("AxV"), 21f, "a missing character adds nothing and breaks the pair");
            Expect(kerned.RemoveUnsupported("A\tx\nV?") == "A\t\nV", "unsupported characters go, newline and tab stay");

            BitmapFontDef scaled = Table("Scaled");
            Near(scaled.GetGlyph('A').xAdvance, 20f, "scale 2 doubles an advance");
            Near(scaled.GetGlyph('V').GetKerning('A'), -2f, "and a kerning amount");
            Near(scaled.GetWidth("AV"), 40f, "a scaled line is measured with the scaled kerning");
            // A pair whose first character is past the first 256, beside Latin pairs before the same glyph.
            BitmapFontDef wide = Table("WideKerned");
            Near(wide.GetWidth("\u03a9V"), 20f, "a kerning after a non-Latin character");
            Near(wide.GetWidth("AV"), 19f, "a Latin pair before the same glyph");
            Near(wide.GetWidth("VV"), 22f, "a pair without an entry before that glyph");
            Near(wide.GetWidth("V\u03a9A"), 34f, "a kerning before a non-Latin character");
            Near(wide.GetAdvance('\u03a9', 'V'), 8f, "and as one advance");
            BitmapFontDef zero = Table("ScaleZero");
            Expect(zero.Scale == 0f && zero.GetGlyph('A').xAdvance == 10f, "scale 0 is stored and scales nothing");

            int before = errorsLogged;
            ExpectErrors(2);
            BitmapFontDef paged = Table("TwoPages");
            Expect(errorsLogged == before + 1 && lastError.IndexOf("Paged") >= 0, "two pages: one error naming the face: " + lastError);
            Near(paged.GetWidth("AV"), 19f, "and reading goes on");
            before = errorsLogged;
            BitmapFontDef keyless = Table("MissingKey");
            Expect(errorsLogged == before + 1 && lastError.IndexOf("\"size\"") >= 0 && lastError.IndexOf("MissingKey") >= 0,
                   "a missing key: an error naming key and asset: " + lastError);
            Expect(keyless.HasGlyph('A'), "the rest is read");
        }

        void Hostile()
        {
            Dictionary<string, BitmapFontDef> read = new Dictionary<string, BitmapFontDef>();
            foreach (TextAsset t in hostile)
            {
                int before = errorsLogged;
                BitmapFontDef font = null;
                try
                {
                    font = BitmapFontCache.GetFont(t);
                }
                catch (Exception e)
                {
                    Expect(false, t.name + " threw " + e);
                    continue;
                }
                Expect(errorsLogged > before, t.name + " logs an error");
                // How many depends on the damage; each is this font's.
                ExpectErrors(errorsLogged - before);
                Expect(font.GlyphSlots <= 4, t.name + " allocates no more slots than lines: " + font.GlyphSlots);
                read[t.name] = font;
            }
            Expect(!read["NegativeCount"].HasGlyph('A') && !read["NoEquals"].HasGlyph('A'), "without a usable count no glyph is read");
            Expect(read["HugeCount"].HasGlyph('A'), "a huge count still reads the lines there are");
            Expect(read["NoCommon"].HasGlyph('A') && read["NoCommon"].GetGlyph('A').uvRect.width == 0f && read["NoCommon"].GetWidth("A") == 10f,
                   "without a common line glyphs have no rectangle but still measure");
            Near(read["TwiceDefined"].GetWidth("A"), 10f, "a character defined twice keeps its first definition");
            Expect(read["BigId"].HasGlyph('A') && !read["BigId"].HasGlyph((char)(70000 - 65536)), "an id past 65535 is skipped, not aliased");
            Expect(read["CutLine"].HasGlyph('A') && !read["CutLine"].HasGlyph('B'), "a cut char line is skipped");
            Near(read["KerningsMissing"].GetWidth("AA"), 19f, "the kernings that are there are read");
        }

        static CellGridAnimation Part(int frames)
        {
            CellGridAnimation part = new CellGridAnimation();
            part.ReplaceFrames(new SPRITE_FRAME[frames]);
            part.frameRate = 61f;
            return part;
        }

        static CellGridSequence TwoParts(int first, int second)
        {
            CellGridSequence s = new CellGridSequence();
            s.frameRate = 61f;
            s.AddPart(Part(first));
            s.AddPart(Part(second));
            return s;
        }

        static string Play(CellGridSequence s, bool backward, int limit)
        {
            if (backward)
                s.RewindToEnd();
            else
                s.Rewind();
            List<string> seen = new List<string>();
            SPRITE_FRAME f = new SPRITE_FRAME(0f);
            for (int i = 0; i < limit && s.TryStepFrame(ref f); ++i)
                seen.Add(s.Current + ":" + s.CurrentPart.Position);
            return string.Join(" ", seen.ToArray());
        }

        void Sequences()
        {
            Expect(Play(TwoParts(3, 3), false, 50) == "0:0 0:1 0:2 1:0 1:1 1:2", "two parts in order");
            CellGridSequence pp = TwoParts(3, 3);
            pp.pingPong = true;
            Expect(Play(pp, false, 50) == "0:0 0:1 0:2 1:0 1:1 1:2 0:2 0:1 0:0", "ping-pong: part 0 back from 2 to 0: " + Play(pp, false, 50));
            CellGridSequence again = TwoParts(2, 2);
            again.extraLoops = 1;
            again.Rewind();
            SPRITE_FRAME f = new SPRITE_FRAME(0f);
            for (int i = 0; i < 4; ++i)
                again.TryStepFrame(ref f);
            Expect(again.TryStepFrame(ref f) && again.Current == 0 && again.CurrentPart.Position == 0 && again.FrameCounter == 0,
                   "a repeat restarts at part 0 frame 0 with frame counter 0 (" + again.FrameCounter + ")");
            CellGridSequence back = TwoParts(2, 2);
            back.extraLoops = 1;
            Expect(Play(back, true, 50) == "1:1 1:0 0:1 0:0 0:0 0:1 1:0 1:1", "backward, then a repeat forward from part 0: " + Play(back, true, 50));
            CellGridSequence gaps = new CellGridSequence();
            gaps.AddPart(Part(0));
            gaps.AddPart(Part(2));
            gaps.AddPart(Part(0));
            gaps.extraLoops = 1;
            Expect(Play(gaps, false, 50) == "1:0 1:1 1:0 1:1", "parts without frames are passed over: " + Play(gaps, false, 50));
            CellGridSequence empty = new CellGridSequence();
            empty.AddPart(Part(0));
            empty.extraLoops = -1;
            Expect(Play(empty, false, 50) == "", "no part with frames: the end at once, even endless");
            CellGridSequence indices = TwoParts(1, 1);
            indices.AppendFrames(-1, new SPRITE_FRAME[3]);
            indices.ReplaceFrames(5, new SPRITE_FRAME[3]);
            Expect(indices.GetTotalFrameSteps() == 2, "negative and past-the-end part indices are ignored");
            indices.AppendFrames(1, new SPRITE_FRAME[2]);
            Expect(indices.GetTotalFrameSteps() == 4, "a part's frames are appended");

            CellGridSequence totals = TwoParts(15, 15);
            totals.extraLoops = 1;
            totals.frameRate = 15f;
            totals.parts[0].frameRate = 15f;
            totals.parts[0].UpdatePassSeconds();
            totals.parts[1].frameRate = 15f;
            totals.parts[1].UpdatePassSeconds();
            totals.UpdateTotalSeconds();
            Expect(totals.GetTotalFrameSteps() == 30, "total steps ignore the sequence's repeats");
            Near(totals.TotalSeconds, 4f, "total seconds include them");

            CellGridAnimation grid = new CellGridAnimation();
            grid.ReplaceFrames(new SPRITE_FRAME[2]);
            grid.cellCount = 0;
            Expect(grid.BuildFrames(player) == null && grid.FrameCount == 2, "cellCount 0: null, frames kept");
            player.SetTextureSize(256, 256);
            grid.gridOrigin = new Vector2(0f, 0f);
            grid.cellSize = new Vector2(64f, 64f);
            grid.columns = 2;
            grid.rows = 2;
            grid.cellCount = 3;
            SPRITE_FRAME[] cut = grid.BuildFrames(player);
            Expect(cut.Length == 3 && grid.FrameCount == 3, "three cells cut");
            Near(cut[2].uvs, new Rect(0f, 0.75f, 0.25f, 0.25f), "the third cell is the second row's first");
        }
    }
}
