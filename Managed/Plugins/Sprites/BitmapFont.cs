using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using VexelEngine;

// One character of a bitmap font: its rectangle on the sheet (UV space,
// origin bottom-left), its offsets and advance, and the kerning against the
// characters that may come before it.
public struct FONT_GLYPH
{
    public int code;
    public Rect uvRect;
    public float xOffset;
    public float yOffset;
    public float xAdvance;
    public Dictionary<char, float> kernings;

    public float GetKerning(char previous)
    {
        float amount;
        if (kernings == null || !kernings.TryGetValue(previous, out amount))
            return 0f;
        return amount;
    }
}

// A bitmap font read from its bitmap-font description (the text form with
// info, common, chars, char, kernings and kerning lines), read once and
// shared by every text of the font.
public class BitmapFontDef
{
    public TextAsset definition;
    protected Dictionary<char, int> charToSlot;
    protected FONT_GLYPH[] glyphs;
    protected string faceName;
    protected int lineHeight;
    protected int baseline;
    protected int sheetWidth;
    protected int sheetHeight;
    protected int pixelSize;
    protected float scale = 1f;
    protected int kerningCount;

    private string[] lines;
    private int glyphsRead;
    // Slots of the first 256 characters by code (-1: none) beside the map:
    // measuring a line looks each character up without hashing.
    private int[] latinSlots;
    // Per slot, four words of bits: which of the first 256 characters have a
    // kerning entry before it. Most pairs have none and skip the table.
    private ulong[] kernedAfter;
    // The kerning tables again, flat: per slot a run of (previous, amount)
    // sorted by previous, searched without hashing. Rebuilt from the tables
    // after they change (reading, scaling).
    private int[] kernBegin;
    private char[] kernPrevious;
    private float[] kernAmount;
    // And for the first 256 characters before a glyph, a row of 256 amounts
    // per glyph with a table (kernRow: its row, or -1), while they are few.
    private int[] kernRow;
    private float[] kernDense;
    private bool kernFlatStale;
    const int kMaxDenseKerningRows = 256;
    // For measuring lines of Latin characters without a branch per pair:
    // per character its glyph's advance (0 without a glyph) and the start of
    // the kerning amounts before it in widthKerning (the dense rows and a
    // last row of zeros for glyphs without a table). Null when the dense
    // rows are not kept, or when an advance is negative zero (adding a zero
    // would then change a sum's sign). Rebuilt with the flat tables.
    private float[] latinAdvance;
    private int[] latinKernStart;
    private float[] widthKerning;
    private bool widthTablesStale = true;

    public BitmapFontDef(TextAsset asset)
    {
        charToSlot = new Dictionary<char, int>();
        scale = 1f;
        Load(asset);
    }

    public string FaceName { get { return faceName; } }
    public int LineHeight { get { return lineHeight; } set { lineHeight = value; } }
    public int Baseline { get { return baseline; } }
    public int PixelSize { get { return pixelSize; } }
    public float Scale { get { return scale; } }
    public int SheetWidth { get { return sheetWidth; } }
    public int SheetHeight { get { return sheetHeight; } }
    public int GlyphSlots { get { return glyphs != null ? glyphs.Length : 0; } }

    private string AssetName
    {
        get { return definition != null ? "\"" + definition.name + "\"" : "(none)"; }
    }

    private void Error(int line, string message)
    {
        Debug.LogError("Bitmap font " + AssetName + ", line " + (line + 1) + ": " + message);
    }

    // ---- reading ----

    public void Load(TextAsset asset)
    {
        if (asset == null)
            return;
        definition = asset;
        widthTablesStale = true;
        string text = asset.text ?? "";
        lines = text.Split('\n');
        glyphsRead = 0;

        // A missing section does not hide the later ones: each search starts
        // after the last section found.
        int from = 0;
        int at = FindSection("info", from);
        if (at >= 0) { ReadInfoLine(at); from = at + 1; }
        at = FindSection("common", from);
        if (at >= 0)
        {
            ReadCommonLine(at);
            from = at + 1;
        }
        else
        {
            Error(from, "there is no common line: the glyphs get no place on the sheet");
        }
        if (at >= 0 && (sheetWidth <= 0 || sheetHeight <= 0))
            Error(at, "the sheet size is " + sheetWidth + " x " + sheetHeight + ": the glyphs get no place on the sheet");
        at = FindSection("chars", from);
        if (at >= 0)
        {
            if (ReadCharsLine(at))
                ReadCharLines(at + 1);
            from = at + 1;
        }
        at = FindSection("kernings", from);
        if (at >= 0)
        {
            ReadKerningsLine(at);
            ReadKerningLines(at + 1);
        }
        lines = null;
        float readScale = scale;
        scale = 0f;
        ApplyScale(readScale);
    }

    static bool StartsWithKeyword(string trimmed, string keyword)
    {
        if (!trimmed.StartsWith(keyword, StringComparison.Ordinal))
            return false;
        return trimmed.Length == keyword.Length || trimmed[keyword.Length] == ' ' || trimmed[keyword.Length] == '\t';
    }

    protected int FindSection(string keyword, int from)
    {
        for (int i = from; i < lines.Length; ++i)
        {
            string trimmed = lines[i].Trim();
            if (trimmed.Length == 0)
                continue;
            if (StartsWithKeyword(trimmed, keyword))
                return i;
        }
        return -1;
    }

    // Tokens split at blanks and equals signs; a quoted value stays one token.
    static List<string> Tokens(string line)
    {
        List<string> tokens = new List<string>();
        StringBuilder current = new StringBuilder();
        bool quoted = false;
        foreach (char c in line)
        {
            if (c == '"')
            {
                quoted = !quoted;
                current.Append(c);
            }
            else if (!quoted && (c == ' ' || c == '=' || c == '\t' || c == '\r'))
            {
                if (current.Length > 0)
                {
                    tokens.Add(current.ToString());
                    current.Length = 0;
                }
            }
            else
            {
                current.Append(c);
            }
        }
        if (current.Length > 0)
            tokens.Add(current.ToString());
        return tokens;
    }

    // Keys are looked for in order, each after the previous one found.
    private class KeyReader
    {
        private readonly BitmapFontDef font;
        private readonly List<string> tokens;
        private readonly int line;
        private int next;
        public bool ok = true;

        public KeyReader(BitmapFontDef font, string text, int line)
        {
            this.font = font;
            tokens = Tokens(text);
            this.line = line;
            next = 1;
        }

        public string Value(string key, bool required)
        {
            for (int i = next; i + 1 < tokens.Count; ++i)
            {
                if (tokens[i] == key)
                {
                    next = i + 2;
                    return tokens[i + 1];
                }
            }
            if (required)
            {
                if (ok)
                    font.Error(line, "the key \"" + key + "\" is missing");
                ok = false;
            }
            return null;
        }

        public int Int(string key)
        {
            string value = Value(key, true);
            int result = 0;
            if (value != null && !int.TryParse(value, NumberStyles.Integer, CultureInfo.InvariantCulture, out result))
            {
                if (ok)
                    font.Error(line, "the key \"" + key + "\" has no whole number: " + value);
                ok = false;
            }
            return result;
        }

        public float Float(string key, bool required, float fallback)
        {
            string value = Value(key, required);
            if (value == null)
                return fallback;
            float result;
            if (!float.TryParse(value, NumberStyles.Float, CultureInfo.InvariantCulture, out result) || !KitValues.Finite(result))
            {
                if (ok)
                    font.Error(line, "the key \"" + key + "\" has no number: " + value);
                ok = false;
                return fallback;
            }
            return result;
        }
    }

    protected void ReadInfoLine(int at)
    {
        KeyReader keys = new KeyReader(this, lines[at], at);
        string face = keys.Value("face", true);
        if (face != null)
            faceName = face.Trim('"');
        int size = keys.Int("size");
        pixelSize = size == int.MinValue ? int.MaxValue : Math.Abs(size);
        scale = Math.Abs(keys.Float("glyphScale", false, 1f));
    }

    protected void ReadCommonLine(int at)
    {
        KeyReader keys = new KeyReader(this, lines[at], at);
        lineHeight = keys.Int("lineHeight");
        baseline = keys.Int("base");
        sheetWidth = keys.Int("scaleW");
        sheetHeight = keys.Int("scaleH");
        int pages = keys.Int("pages");
        if (pages > 1)
            Error(at, "font \"" + faceName + "\" has " + pages + " pages; only one sheet is supported");
    }

    // One slot more than announced, but never more than the lines left could fill.
    protected bool ReadCharsLine(int at)
    {
        string line = lines[at];
        int eq = line.IndexOf('=');
        if (eq < 0)
        {
            Error(at, "the chars line has no count");
            return false;
        }
        List<string> rest = Tokens(line.Substring(eq + 1));
        int count;
        if (rest.Count == 0 || !int.TryParse(rest[0], NumberStyles.Integer, CultureInfo.InvariantCulture, out count))
        {
            Error(at, "the chars line has no count");
            return false;
        }
        if (count < 0)
        {
            Error(at, "the chars line announces " + count + " characters");
            return false;
        }
        int linesLeft = lines.Length - at - 1;
        if (count > linesLeft)
            Error(at, "the chars line announces " + count + " characters but only " + linesLeft + " lines follow");
        glyphs = new FONT_GLYPH[Math.Min(count, linesLeft) + 1];
        glyphRects = null;
        return true;
    }

    protected void ReadCharLines(int from)
    {
        for (int i = from; i < lines.Length && glyphsRead < glyphs.Length; ++i)
        {
            string trimmed = lines[i].Trim();
            if (StartsWithKeyword(trimmed, "char"))
                ReadCharLine(i);
        }
    }

    protected void ReadCharLine(int at)
    {
        KeyReader keys = new KeyReader(this, lines[at], at);
        int id = keys.Int("id");
        float x = keys.Float("x", true, 0f);
        float y = keys.Float("y", true, 0f);
        float w = keys.Float("width", true, 0f);
        float h = keys.Float("height", true, 0f);
        float xoff = keys.Float("xoffset", true, 0f);
        float yoff = keys.Float("yoffset", true, 0f);
        int advance = keys.Int("xadvance");
        if (!keys.ok)
            return;
        if (id < 0 || id > char.MaxValue)
        {
            Error(at, "the character id " + id + " lies outside 0-65535; it is skipped");
            return;
        }
        char c = (char)id;
        if (charToSlot.ContainsKey(c))
        {
            Error(at, "the character " + id + " is defined again; the first definition holds");
            return;
        }
        FONT_GLYPH g = new FONT_GLYPH();
        g.code = id;
        if (sheetWidth > 0 && sheetHeight > 0)
        {
            float u = x / sheetWidth, v = 1f - y / sheetHeight, uw = w / sheetWidth, vh = h / sheetHeight;
            g.uvRect = Rect.MinMaxRect(u, v - vh, u + uw, v);
        }
        g.xOffset = xoff;
        g.yOffset = -yoff;
        g.xAdvance = advance;
        glyphs[glyphsRead] = g;
        glyphRects = null;
        widthTablesStale = true;
        charToSlot[c] = glyphsRead;
        if (c < 256)
        {
            if (latinSlots == null)
            {
                latinSlots = new int[256];
                for (int i = 0; i < 256; ++i)
                    latinSlots[i] = -1;
            }
            latinSlots[c] = glyphsRead;
        }
        ++glyphsRead;
    }

    protected void ReadKerningsLine(int at)
    {
        string line = lines[at];
        int eq = line.IndexOf('=');
        List<string> rest = eq >= 0 ? Tokens(line.Substring(eq + 1)) : new List<string>();
        int count;
        if (rest.Count == 0 || !int.TryParse(rest[0], NumberStyles.Integer, CultureInfo.InvariantCulture, out count) || count < 0)
        {
            Error(at, "the kernings line has no count");
            return;
        }
        kerningCount = count;
    }

    protected void ReadKerningLines(int from)
    {
        int read = 0;
        for (int i = from; i < lines.Length && read < kerningCount; ++i)
        {
            if (StartsWithKeyword(lines[i].Trim(), "kerning"))
            {
                ReadKerningLine(i);
                ++read;
            }
        }
        if (read < kerningCount)
            Error(lines.Length - 1, "the kernings line announces " + kerningCount + " pairs; " + read + " were found");
    }

    protected void ReadKerningLine(int at)
    {
        KeyReader keys = new KeyReader(this, lines[at], at);
        int first = keys.Int("first");
        int second = keys.Int("second");
        int amount = keys.Int("amount");
        if (!keys.ok || first < 0 || first > char.MaxValue || second < 0 || second > char.MaxValue)
            return;
        int slot;
        if (glyphs == null || !charToSlot.TryGetValue((char)second, out slot))
            return;
        if (glyphs[slot].kernings == null)
            glyphs[slot].kernings = new Dictionary<char, float>();
        glyphs[slot].kernings[(char)first] = amount;
        kernFlatStale = true;
        widthTablesStale = true;
        if (kernedAfter == null)
            kernedAfter = new ulong[glyphs.Length * 4];
        if (first < 256)
            kernedAfter[slot * 4 + (first >> 6)] |= 1UL << (first & 63);
        else
            kernedAfter[slot * 4] = kernedAfter[slot * 4 + 1] = kernedAfter[slot * 4 + 2] = kernedAfter[slot * 4 + 3] = ulong.MaxValue;
    }

    // Multiplies by the new scale (not by new over old): the reader applies
    // the scale it read once, after setting the scale to 0.
    public void ApplyScale(float newScale)
    {
        float old = scale;
        scale = newScale;
        widthTablesStale = true;
        if (old == newScale || glyphs == null)
            return;
        for (int i = 0; i < glyphs.Length; ++i)
        {
            glyphs[i].xAdvance *= scale;
            Dictionary<char, float> table = glyphs[i].kernings;
            if (table == null)
                continue;
            List<char> keys = new List<char>(table.Keys);
            foreach (char k in keys)
                table[k] = table[k] * scale;
        }
        kernFlatStale = true;
    }

    // ---- queries ----

    public FONT_GLYPH GetGlyph(char c)
    {
        int slot = glyphs != null ? SlotOf(c) : -1;
        return slot >= 0 ? glyphs[slot] : new FONT_GLYPH();
    }

    public bool HasGlyph(char c)
    {
        return charToSlot.ContainsKey(c);
    }

    private int SlotOf(char c)
    {
        if (c < 256)
            return latinSlots != null ? latinSlots[c] : -1;
        int slot;
        return charToSlot.TryGetValue(c, out slot) ? slot : -1;
    }

    private float KerningAt(int slot, char previous)
    {
        // No bits: no table at all. A glyph without a table has no bits.
        if (kernedAfter == null)
            return 0f;
        if (previous >= 256)
            return SearchKerning(slot, previous);
        if ((kernedAfter[slot * 4 + (previous >> 6)] & (1UL << (previous & 63))) == 0)
            return 0f;
        if (kernFlatStale)
            BuildFlatKernings();
        return kernDense != null ? kernDense[kernRow[slot] * 256 + previous] : SearchKerning(slot, previous);
    }

    private float SearchKerning(int slot, char previous)
    {
        if (kernFlatStale)
            BuildFlatKernings();
        int lo = kernBegin[slot], hi = kernBegin[slot + 1];
        while (lo < hi)
        {
            int mid = (lo + hi) >> 1;
            char k = kernPrevious[mid];
            if (k == previous)
                return kernAmount[mid];
            if (k < previous)
                lo = mid + 1;
            else
                hi = mid;
        }
        return 0f;
    }

    private void BuildFlatKernings()
    {
        int total = 0;
        for (int i = 0; i < glyphs.Length; ++i)
            if (glyphs[i].kernings != null)
                total += glyphs[i].kernings.Count;
        kernBegin = new int[glyphs.Length + 1];
        kernPrevious = new char[total];
        kernAmount = new float[total];
        int at = 0;
        for (int i = 0; i < glyphs.Length; ++i)
        {
            kernBegin[i] = at;
            Dictionary<char, float> table = glyphs[i].kernings;
            if (table == null)
                continue;
            int start = at;
            foreach (KeyValuePair<char, float> pair in table)
            {
                kernPrevious[at] = pair.Key;
                kernAmount[at] = pair.Value;
                ++at;
            }
            Array.Sort(kernPrevious, kernAmount, start, at - start);
        }
        kernBegin[glyphs.Length] = at;
        kernRow = null;
        kernDense = null;
        int rows = 0;
        for (int i = 0; i < glyphs.Length; ++i)
            if (glyphs[i].kernings != null)
                ++rows;
        if (rows <= kMaxDenseKerningRows)
        {
            kernRow = new int[glyphs.Length];
            kernDense = new float[rows * 256];
            int row = 0;
            for (int i = 0; i < glyphs.Length; ++i)
            {
                kernRow[i] = -1;
                if (glyphs[i].kernings == null)
                    continue;
                kernRow[i] = row;
                for (int k = kernBegin[i]; k < kernBegin[i + 1]; ++k)
                    if (kernPrevious[k] < 256)
                        kernDense[row * 256 + kernPrevious[k]] = kernAmount[k];
                ++row;
            }
        }
        kernFlatStale = false;
    }

    private void BuildWidthTables()
    {
        widthTablesStale = false;
        latinAdvance = null;
        latinKernStart = null;
        widthKerning = null;
        if (glyphs == null)
            return;
        if (kernedAfter != null && kernFlatStale)
            BuildFlatKernings();
        if (kernedAfter != null && kernDense == null)
            return;
        for (int i = 0; i < glyphs.Length; ++i)
            if (glyphs[i].xAdvance == 0f && float.IsNegativeInfinity(1f / glyphs[i].xAdvance))
                return;
        int zeroRow = kernedAfter != null ? kernDense.Length : 0;
        float[] amounts = new float[zeroRow + 256];
        if (kernedAfter != null)
            Array.Copy(kernDense, amounts, zeroRow);
        float[] advances = new float[256];
        int[] starts = new int[256];
        for (int c = 0; c < 256; ++c)
        {
            int slot = latinSlots != null ? latinSlots[c] : -1;
            starts[c] = zeroRow;
            if (slot < 0)
                continue;
            advances[c] = glyphs[slot].xAdvance;
            if (kernedAfter != null && kernRow[slot] >= 0)
                starts[c] = kernRow[slot] * 256;
        }
        latinAdvance = advances;
        latinKernStart = starts;
        widthKerning = amounts;
    }

    // The kerning of a character after another, as GetKerning of its glyph.
    public float GetKerning(char previous, char c)
    {
        int slot = glyphs != null ? SlotOf(c) : -1;
        return slot < 0 ? 0f : KerningAt(slot, previous);
    }

    // A text's layout reads glyphs in place, by slot, rather than copying
    // each out through GetGlyph and GetKerning.
    internal FONT_GLYPH[] GlyphTable { get { return glyphs; } }

    internal int GlyphSlotOf(char c)
    {
        return glyphs != null ? SlotOf(c) : -1;
    }

    internal float KerningOfSlot(int slot, char previous)
    {
        return KerningAt(slot, previous);
    }

    // The Latin slots and the kerned-after bits, for a layout that looks
    // them up itself and calls only for the rest.
    internal int[] LatinSlotTable { get { return latinSlots; } }
    internal ulong[] KernedAfterBits { get { return kernedAfter; } }

    // Every glyph's sheet rectangle as four floats (x, y, width, height)
    // by slot: a layout reads them without a property call each. Built on
    // first use after the glyphs change.
    private float[] glyphRects;

    internal float[] GlyphRectTable
    {
        get
        {
            if (glyphRects == null && glyphs != null)
            {
                float[] r = new float[4 * glyphs.Length];
                for (int i = 0; i < glyphs.Length; ++i)
                {
                    Rect uv = glyphs[i].uvRect;
                    r[4 * i] = uv.x;
                    r[4 * i + 1] = uv.y;
                    r[4 * i + 2] = uv.width;
                    r[4 * i + 3] = uv.height;
                }
                glyphRects = r;
            }
            return glyphRects;
        }
    }

    public float GetAdvance(char previous, char c)
    {
        int slot = glyphs != null ? SlotOf(c) : -1;
        if (slot < 0)
            return 0f;
        return glyphs[slot].xAdvance + KerningAt(slot, previous);
    }

    private float FirstAdvance(char c)
    {
        int slot = glyphs != null ? SlotOf(c) : -1;
        return slot < 0 ? 0f : glyphs[slot].xAdvance;
    }

    public float GetWidth(string text)
    {
        if (string.IsNullOrEmpty(text))
            return 0f;
        return GetWidth(text, 0, text.Length - 1);
    }

    public float GetWidth(string text, int first, int last)
    {
        if (text == null)
            return 0f;
        if (first < 0)
            first = 0;
        if (first >= text.Length || last < first)
            return 0f;
        if (last > text.Length - 1)
            last = text.Length - 1;
        FONT_GLYPH[] g = glyphs;
        if (g == null)
            return 0f;
        if (widthTablesStale)
            BuildWidthTables();
        if (latinAdvance != null)
        {
            float[] advances = latinAdvance;
            int[] starts = latinKernStart;
            float[] amounts = widthKerning;
            char before = text[first];
            float sum = FirstAdvance(before);
            for (int i = first + 1; i <= last; ++i)
            {
                char c = text[i];
                if (c < 256 && before < 256)
                {
                    // The advance plus the pair's kerning (zero where there
                    // is none), rounded to a float as GetAdvance returns it.
                    float advance = advances[c] + amounts[starts[c] + before];
                    sum += advance;
                }
                else
                {
                    int slot = SlotOf(c);
                    if (slot >= 0)
                    {
                        float advance = g[slot].xAdvance + KerningAt(slot, before);
                        sum += advance;
                    }
                }
                before = c;
            }
            return sum;
        }
        int[] latin = latinSlots;
        ulong[] kerned = kernedAfter;
        if (kerned != null && kernFlatStale)
            BuildFlatKernings();
        int[] rows = kernRow;
        float[] dense = kernDense;
        char previous = text[first];
        float width = FirstAdvance(previous);
        // GetAdvance for each pair, by hand: a line is measured per change.
        for (int i = first + 1; i <= last; ++i)
        {
            char c = text[i];
            int slot = c < 256 ? (latin != null ? latin[c] : -1) : SlotOf(c);
            if (slot >= 0)
            {
                if (kerned != null && (previous >= 256 || (kerned[slot * 4 + (previous >> 6)] & (1UL << (previous & 63))) != 0))
                {
                    float kerning = previous < 256 && dense != null ? dense[rows[slot] * 256 + previous] : SearchKerning(slot, previous);
                    // Rounded to a float before the sum, as GetAdvance returns it.
                    float advance = g[slot].xAdvance + kerning;
                    width += advance;
                }
                else
                {
                    // An advance plus no kerning is the advance itself.
                    width += g[slot].xAdvance;
                }
            }
            previous = c;
        }
        return width;
    }

    public float GetWidth(StringBuilder text, int first, int last)
    {
        if (text == null)
            return 0f;
        if (first < 0)
            first = 0;
        if (first >= text.Length || last < first)
            return 0f;
        if (last > text.Length - 1)
            last = text.Length - 1;
        FONT_GLYPH[] g = glyphs;
        if (g == null)
            return 0f;
        int[] latin = latinSlots;
        ulong[] kerned = kernedAfter;
        if (kerned != null && kernFlatStale)
            BuildFlatKernings();
        int[] rows = kernRow;
        float[] dense = kernDense;
        char previous = text[first];
        float width = FirstAdvance(previous);
        // GetAdvance for each pair, by hand: a line is measured per change.
        for (int i = first + 1; i <= last; ++i)
        {
            char c = text[i];
            int slot = c < 256 ? (latin != null ? latin[c] : -1) : SlotOf(c);
            if (slot >= 0)
            {
                if (kerned != null && (previous >= 256 || (kerned[slot * 4 + (previous >> 6)] & (1UL << (previous & 63))) != 0))
                {
                    float kerning = previous < 256 && dense != null ? dense[rows[slot] * 256 + previous] : SearchKerning(slot, previous);
                    // Rounded to a float before the sum, as GetAdvance returns it.
                    float advance = g[slot].xAdvance + kerning;
                    width += advance;
                }
                else
                {
                    // An advance plus no kerning is the advance itself.
                    width += g[slot].xAdvance;
                }
            }
            previous = c;
        }
        return width;
    }

    public string RemoveUnsupported(string text)
    {
        if (text == null)
            return null;
        // Most texts keep every character: then the text itself, no copy.
        bool all = true;
        for (int i = 0; i < text.Length && all; ++i)
            all = text[i] == '\n' || text[i] == '\t' || SlotOf(text[i]) >= 0;
        if (all)
            return text;
        StringBuilder kept = new StringBuilder(text.Length);
        foreach (char c in text)
        {
            if (c == '\n' || c == '\t' || SlotOf(c) >= 0)
                kept.Append(c);
        }
        return kept.ToString();
    }
}

// One definition per font asset, shared by every text of the font.
public static class BitmapFontCache
{
    private static BitmapFontDef[] fonts = new BitmapFontDef[0];

    public static BitmapFontDef GetFont(TextAsset asset)
    {
        if (asset == null)
            return null;
        for (int i = 0; i < fonts.Length; ++i)
        {
            if (fonts[i].definition == asset)
            {
                // While a scene is edited the asset may have changed.
                if (!Application.isPlaying)
                    fonts[i] = new BitmapFontDef(asset);
                return fonts[i];
            }
        }
        BitmapFontDef font = new BitmapFontDef(asset);
        AddFont(font);
        return font;
    }

    public static void AddFont(BitmapFontDef font)
    {
        // A missing font would stand in the list for every text's look-up.
        if (font == null)
        {
            Debug.LogError("The font cache was given no font; nothing is added.");
            return;
        }
        BitmapFontDef[] grown = new BitmapFontDef[fonts.Length + 1];
        fonts.CopyTo(grown, 0);
        grown[fonts.Length] = font;
        fonts = grown;
    }
}
