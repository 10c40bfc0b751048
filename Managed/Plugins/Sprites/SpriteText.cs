using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using VexelEngine;

// The kit's mesh text: one textured quad per character of a bitmap font, with
// colour tags, wrapping, masking, anchoring, alignment and clipping.
public partial class SpriteText : MonoBehaviour
{
    public enum Anchor
    {
        UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
        MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
        LowerLeft = 6, LowerCenter = 7, LowerRight = 8
    }

    public enum Alignment { Left = 0, Center = 1, Right = 2 }

    public struct NewlineInsertInfo
    {
        public int index;
        public int count;

        public NewlineInsertInfo(int index, int count)
        {
            this.index = index;
            this.count = count;
        }
    }

    // ---- settings ----
    public string text = KitTexts.SampleText;
    public TextAsset font;
    public float offsetZ;
    public float characterSize = 1f;
    public float characterSpacing = 1f;
    public float lineSpacing = 1.1f;
    public Anchor anchor = Anchor.UpperLeft;
    public Alignment alignment = Alignment.Left;
    public int tabSize = 4;
    public Color color = Color.white;
    public bool pixelPerfect;
    public float maxWidth;
    public bool removeUnsupportedCharacters = true;
    public bool parseColorTags = true;
    public bool password;
    public string maskingCharacter = KitTexts.MaskingCharacter;
    public string[] colorTags = { KitTexts.DecimalColorTag, KitTexts.HexColorTag };

    // ---- derived text ----
    [NonSerialized] public string plainText = "";
    [NonSerialized] public string displayString = "";
    [NonSerialized] public Color[] colors = new Color[0];
    [NonSerialized] public List<NewlineInsertInfo> newlineInserts = new List<NewlineInsertInfo>();
    [NonSerialized] public string tabSpaces = "    ";
    [NonSerialized] public bool textChanged = true;
    [NonSerialized] public bool layoutDirty;
    private readonly StringBuilder displayBuilder = new StringBuilder();
    private readonly StringBuilder plainBuilder = new StringBuilder();
    private readonly List<int> tagPositions = new List<int>();
    private readonly List<int> colorChangeIndices = new List<int>();
    private readonly List<Color> changeColors = new List<Color>();

    public string Text
    {
        get { return text; }
        set
        {
            if (spriteFont == null)
                return;
            textChanged = true;
            string kept = removeUnsupportedCharacters ? spriteFont.RemoveUnsupported(value) : value;
            ProcessString(kept);
            UpdateMesh();
        }
    }

    public string PlainText { get { return plainText; } }
    public string DisplayString { get { return displayString; } }

    public void SetColor(Color c)
    {
        if (!KitValues.Finite(c))
        {
            KitValues.Refuse("Text", name, "colour", KitValues.Text(c));
            return;
        }
        color = c;
        layoutDirty = true;
        Text = text;
    }

    private char MaskChar { get { return maskingCharacter[0]; } }

    public void ProcessString(string value)
    {
        // The derived lists are public: a script may have taken them away.
        if (newlineInserts == null)
            newlineInserts = new List<NewlineInsertInfo>();
        if (colors == null)
            colors = new Color[0];
        colorChangeIndices.Clear();
        tagPositions.Clear();
        changeColors.Clear();
        newlineInserts.Clear();
        text = value;
        if (string.IsNullOrEmpty(value) || spriteFont == null)
        {
            plainText = "";
            displayString = "";
            return;
        }
        value = FitGivenText(value);
        if (value.IndexOf('\t') >= 0)
            value = value.Replace("\t", tabSpaces);
        if (parseColorTags && colorTags != null && colorTags.Length >= 2)
        {
            FindTags(value, colorTags[0]);
            FindTags(value, colorTags[1]);
        }
        if (string.IsNullOrEmpty(maskingCharacter))
            maskingCharacter = KitTexts.MaskingCharacter;
        // A width to wrap at that is not a finite number, or below 0, wraps
        // nothing: said once, and the option set to 0 (no wrapping).
        if (!(maxWidth >= 0f) || !KitValues.Finite(maxWidth))
        {
            KitValues.Bounded("Text", name, "maximum width", KitValues.Text(maxWidth), "0 (no wrapping)", "not a finite number from 0 on");
            maxWidth = 0f;
        }

        WrapState wrap = new WrapState(maxWidth);
        if (tagPositions.Count == 0)
        {
            plainText = value;
            displayBuilder.Length = 0;
            if (maxWidth > 0f)
            {
                for (int i = 0; i < value.Length; ++i)
                    WrapStep(ref wrap, value, i, i, false);
                displayString = displayBuilder.ToString();
            }
            else if (password)
            {
                displayString = Masked(value);
            }
            else
            {
                displayString = value;
            }
            GrowColors(displayString.Length);
            for (int i = 0; i < displayString.Length; ++i)
                colors[i] = color;
            layoutDirty = true;
            return;
        }

        tagPositions.Sort();
        tagPositions.Add(-1);
        displayBuilder.Length = 0;
        plainBuilder.Length = 0;
        int pos = 0, k = 0;
        while (pos < value.Length)
        {
            // A tag position behind pos (a tag inside another's content)
            // ends nothing: the next tag is the first at or after pos.
            while (tagPositions[k] >= 0 && tagPositions[k] < pos)
                ++k;
            if (pos == tagPositions[k])
            {
                if (string.CompareOrdinal(value, pos, colorTags[0], 0, colorTags[0].Length) == 0)
                    pos = ReadTag(value, pos, colorTags[0], ')', false);
                else if (string.CompareOrdinal(value, pos, colorTags[1], 0, colorTags[1].Length) == 0)
                    pos = ReadTag(value, pos, colorTags[1], ']', true);
                ++k;
            }
            else if (maxWidth > 0f)
            {
                plainBuilder.Append(value[pos]);
                WrapStep(ref wrap, value, pos, plainBuilder.Length - 1, true);
                ++pos;
            }
            else
            {
                int end = tagPositions[k] >= 0 ? tagPositions[k] : value.Length;
                string run = value.Substring(pos, end - pos);
                plainBuilder.Append(run);
                displayBuilder.Append(password ? Masked(run) : run);
                pos = end;
            }
        }
        if (colorChangeIndices.Count == 0)
        {
            colorChangeIndices.Add(0);
            changeColors.Add(color);
        }
        plainText = plainBuilder.ToString();
        displayString = displayBuilder.ToString();
        GrowColors(displayString.Length);
        Color current = color;
        int cursor = 0;
        for (int i = 0; i < displayString.Length; ++i)
        {
            while (cursor < colorChangeIndices.Count && colorChangeIndices[cursor] == i)
            {
                current = changeColors[cursor];
                ++cursor;
            }
            colors[i] = current;
        }
        layoutDirty = true;
    }

    private void FindTags(string value, string opener)
    {
        if (string.IsNullOrEmpty(opener))
            return;
        int at = value.IndexOf(opener, 0, StringComparison.Ordinal);
        while (at >= 0)
        {
            tagPositions.Add(at);
            at = at + 1 < value.Length ? value.IndexOf(opener, at + 1, StringComparison.Ordinal) : -1;
        }
    }

    // Records a colour change at the display's current length; returns the
    // position after the tag (the end of the text without a closer).
    private int ReadTag(string value, int pos, string opener, char closer, bool hex)
    {
        int contentStart = pos + opener.Length;
        int close = value.IndexOf(closer, pos);
        if (close < contentStart)
            close = close < 0 ? -1 : value.IndexOf(closer, contentStart);
        string content = close < 0 ? value.Substring(Math.Min(contentStart, value.Length)) : value.Substring(contentStart, close - contentStart);
        colorChangeIndices.Add(displayBuilder.Length);
        changeColors.Add(hex ? ParseHexColor(content) : ParseColor(content));
        return close < 0 ? value.Length : close + 1;
    }

    private string Masked(string run)
    {
        char[] shown = run.ToCharArray();
        for (int i = 0; i < shown.Length; ++i)
            if (shown[i] != '\n')
                shown[i] = MaskChar;
        return new string(shown);
    }

    private void GrowColors(int length)
    {
        if (colors.Length < length)
            colors = new Color[length];
    }

    private struct WrapState
    {
        public float remaining;
        public int lastBreakIn;
        public int lastBreakOut;
        public int lastBreakPlain;
        // The display since the last break (from lastBreakOut + 1 to the
        // end), measured as it grows: its width, its width without its last
        // character, its length and its last character. The width is summed
        // left to right, pair by pair, as BitmapFontDef.GetWidth sums it, so
        // that the lines break where measuring the run again would break
        // them, without measuring it again (which made a long unbroken word
        // cost the cube of its length).
        public float runWidth;
        public float runWidthBeforeLast;
        public int runLength;
        public char runLast;
        public char runPrevious;

        public WrapState(float width)
        {
            remaining = width;
            lastBreakIn = -1;
            lastBreakOut = -1;
            lastBreakPlain = -1;
            runWidth = 0f;
            runWidthBeforeLast = 0f;
            runLength = 0;
            runLast = '\0';
            runPrevious = '\0';
        }
    }

    // Appends one display character to the run since the last break.
    private void GrowRun(ref WrapState w, char shown)
    {
        if (w.runLength == 0)
        {
            w.runWidthBeforeLast = 0f;
            w.runWidth = spriteFont.GetGlyph(shown).xAdvance;
        }
        else
        {
            w.runWidthBeforeLast = w.runWidth;
            w.runWidth = w.runWidth + spriteFont.GetAdvance(w.runLast, shown);
        }
        w.runPrevious = w.runLast;
        w.runLast = shown;
        ++w.runLength;
    }

    private void WrapStep(ref WrapState w, string value, int i, int plainIndex, bool tagged)
    {
        char c = value[i];
        float scale = fontPixelToWorld * characterSpacing;
        if (char.IsWhiteSpace(c))
        {
            if (c == '\n')
                w.remaining = maxWidth;
            w.lastBreakOut = displayBuilder.Length;
            w.lastBreakIn = i;
            w.lastBreakPlain = plainIndex;
            // The break itself starts an empty run.
            w.runLength = 0;
        }
        char shown = password && c != '\n' ? MaskChar : c;
        displayBuilder.Append(shown);
        if (i != w.lastBreakIn)
            GrowRun(ref w, shown);
        if (i > 0 && i != w.lastBreakIn + 1)
            w.remaining -= spriteFont.GetAdvance(value[i - 1], c) * scale;
        else
            w.remaining -= spriteFont.GetGlyph(c).xAdvance * scale;
        if (w.remaining >= 0f)
            return;
        if (i == w.lastBreakIn)
            w.remaining = maxWidth;
        else
            w.remaining = maxWidth - w.runWidth * scale;
        if (w.remaining < 0f && displayBuilder.Length > 0)
        {
            // A newline before the character just added: written over it and
            // the character appended again, which costs the same at any
            // length (an insert splits the builder's storage).
            int insertAt = displayBuilder.Length - 1;
            displayBuilder[insertAt] = '\n';
            displayBuilder.Append(shown);
            // The run (not restarted: the break stays where it was) now
            // holds the newline before its last character.
            if (w.runLength == 1)
                w.runWidth = spriteFont.GetGlyph('\n').xAdvance;
            else
                w.runWidth = w.runWidthBeforeLast + spriteFont.GetAdvance(w.runPrevious, '\n');
            w.runLast = '\n';
            GrowRun(ref w, shown);
            w.remaining = maxWidth - spriteFont.GetGlyph(c).xAdvance * scale;
            newlineInserts.Add(new NewlineInsertInfo(plainIndex, 1));
            // Colour changes at or after the inserted newline move with their
            // characters; those before it stay.
            if (tagged)
            {
                for (int k = colorChangeIndices.Count - 1; k >= 0 && colorChangeIndices[k] >= insertAt; --k)
                    colorChangeIndices[k] = colorChangeIndices[k] + 1;
            }
        }
        else if (w.lastBreakOut >= 0)
        {
            displayBuilder[w.lastBreakOut] = '\n';
            newlineInserts.Add(new NewlineInsertInfo(w.lastBreakPlain, 0));
        }
    }

    public int GetDisplayIndex(int plainIndex)
    {
        int index = plainIndex;
        for (int i = 0; i < newlineInserts.Count; ++i)
        {
            if (newlineInserts[i].index > plainIndex)
                break;
            index += newlineInserts[i].count;
        }
        return index;
    }

    public int GetLineCount()
    {
        int count = 1;
        foreach (char c in displayString)
            if (c == '\n')
                ++count;
        return count;
    }

    public int GetLineOfChar(int n, out int line, out int first, out int last)
    {
        string s = meshString ?? "";
        line = -1;
        first = 0;
        last = -1;
        int running = 1, lastNewline = -1;
        for (int i = 0; i < s.Length; ++i)
        {
            if (s[i] == '\n')
            {
                if (running == line)
                    last = Math.Max(0, i - 1);
                lastNewline = i;
                ++running;
            }
            if (i == n)
            {
                line = running;
                first = lastNewline + 1;
            }
        }
        if (last < 0)
            last = s.Length - 1;
        if (line < 0)
        {
            line = running;
            first = Math.Min(s.Length - 1, lastNewline + 1);
        }
        return running;
    }

    // Four decimal parts in the invariant culture; anything else, a wrong
    // count or a part that is no number, is the text's own colour.
    public Color ParseColor(string content)
    {
        if (content == null)
            return color;
        string[] parts = content.Split(',');
        if (parts.Length != 4)
            return color;
        float[] v = new float[4];
        for (int i = 0; i < 4; ++i)
        {
            if (!float.TryParse(parts[i].Trim(), NumberStyles.Float, CultureInfo.InvariantCulture, out v[i]))
                return color;
            // "NaN" and "Infinity" parse as numbers, but are none a colour
            // takes: said, and the text's own colour is used.
            if (!KitValues.Finite(v[i]))
            {
                KitValues.Bounded("Text", name, "colour tag", "\"" + content + "\"", "its own colour", "not finite numbers");
                return color;
            }
        }
        return new Color(v[0], v[1], v[2], v[3]);
    }

    public Color ParseHexColor(string content)
    {
        if (content == null || content.Length < 6)
            return color;
        int r, g, b, a = 255;
        if (!HexPair(content, 0, out r) || !HexPair(content, 2, out g) || !HexPair(content, 4, out b))
            return color;
        if (content.Length == 8 && !HexPair(content, 6, out a))
            return color;
        return new Color(r / 255f, g / 255f, b / 255f, a / 255f);
    }

    private static bool HexPair(string s, int at, out int value)
    {
        return int.TryParse(s.Substring(at, 2), NumberStyles.AllowHexSpecifier, CultureInfo.InvariantCulture, out value);
    }
}
