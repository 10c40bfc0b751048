using System;
using VexelEngine;

// The mesh text's layout: a quad per display character, placed line by line,
// anchored, aligned and clipped, uploaded to the text's own mesh.
public partial class SpriteText
{
    [NonSerialized] public Mesh mesh;
    [NonSerialized] public Vector3[] vertices;
    [NonSerialized] public Vector2[] uvs;
    [NonSerialized] public Color[] meshColors;
    [NonSerialized] public int[] triangles;
    [NonSerialized] public int capacity;
    [NonSerialized] public string[] lines = new string[0];
    [NonSerialized] public string meshString = "";
    [NonSerialized] public float totalWidth;
    [NonSerialized] public Vector3 topLeft;
    [NonSerialized] public Vector3 bottomRight;
    [NonSerialized] public Vector3 unclippedTopLeft;
    [NonSerialized] public Vector3 unclippedBottomRight;
    [NonSerialized] public bool clipped;
    [NonSerialized] public Rect3D clippingRect;
    [NonSerialized] public bool clipDirty;
    [NonSerialized] public Rect localClipRect;
    // The component that owns this text: a kit control (told after each
    // rebuild, and whose hidden state the text follows) or any other
    // component (whose object's active state the text follows).
    [NonSerialized] public MonoBehaviour parentControl;

    // A clip came while the text was out of sight; it is laid out when shown.
    [NonSerialized] bool clipPending;

    void OnEnable()
    {
        if (clipPending && !hidden)
            UpdateMesh();
    }

    public void UpdateMesh()
    {
        clipPending = false;
        if (spriteFont == null)
            return;
        if (meshString.Length < 15 && !clipDirty && !layoutDirty && textChanged && meshString == displayString)
            return;
        bool replaced = false;
        FitOneMesh();
        // A font without a pixel size has no scale: it draws nothing.
        if (displayString.Length == 0 || !FontUsable)
        {
            ClearMesh();
        }
        else
        {
            if (displayString.Length > capacity)
            {
                EnlargeMesh();
                replaced = true;
            }
            if (clipped)
            {
                clipDirty = false;
                Rect3D local = clippingRect;
                local.MultFast(transform.worldToLocalMatrix);
                localClipRect = local.GetRect();
            }
            if (textChanged)
            {
                // A single line needs no split (and no new array each time).
                if (displayString.IndexOf('\n') < 0)
                {
                    if (lines.Length != 1)
                        lines = new string[1];
                    lines[0] = displayString;
                }
                else
                {
                    lines = displayString.Split('\n');
                }
            }
            if (lines.Length <= 1)
                LayoutSingleLine();
            else
                LayoutMultiLine(lines);
            unclippedTopLeft = topLeft;
            unclippedBottomRight = bottomRight;
            if (clipped)
            {
                topLeft.x = Mathf.Max(localClipRect.x, topLeft.x);
                topLeft.y = Mathf.Min(localClipRect.y + localClipRect.height, topLeft.y);
                bottomRight.x = Mathf.Min(localClipRect.x + localClipRect.width, bottomRight.x);
                bottomRight.y = Mathf.Max(localClipRect.y, bottomRight.y);
            }
        }
        textChanged = false;
        meshString = displayString;
        // The text's one mesh writer takes only finite numbers: a size,
        // spacing, offset or colour that is not finite (set on the field
        // directly, or reached by a sum that overflowed) leaves the mesh as
        // it was, said once until an upload is taken again.
        if ((object)mesh != null && vertices != null && !Finite(vertices.Length))
            return;
        if ((object)mesh != null)
        {
            if (!replaced && KeepsUploadedTriangles())
            {
                // The mesh holds these triangles and no normals already: a
                // clear and the index upload would give it the same ones.
                mesh.vertices = vertices;
                mesh.uv = uvs;
                mesh.colors = meshColors;
                mesh.RecalculateBounds();
            }
            else
            {
                mesh.Clear();
                mesh.vertices = vertices;
                mesh.uv = uvs;
                mesh.colors = meshColors;
                mesh.triangles = triangles;
                if (replaced)
                    mesh.RecalculateNormals();
                mesh.RecalculateBounds();
                RememberUpload(replaced);
            }
        }
        NotifyParent();
    }

    [NonSerialized] bool meshRefusalSaid;

    bool Finite(int count)
    {
        if (KitValues.Finite(vertices, 0, count) && KitValues.Finite(uvs, 0, count) && KitValues.Finite(meshColors, 0, count))
        {
            meshRefusalSaid = false;
            return true;
        }
        if (!meshRefusalSaid)
        {
            meshRefusalSaid = true;
            KitValues.MeshArrays(vertices, uvs, meshColors, 0, count, "Text", name);
        }
        return false;
    }

    // What the last full upload gave the mesh: a text that keeps its
    // capacity keeps its triangles, and a counter changing every frame
    // uploads only its vertices, coordinates and colours. A full upload
    // after an enlargement computed normals, which the next full upload
    // clears: that one is full too.
    [NonSerialized] private Mesh uploadedMesh;
    [NonSerialized] private int[] uploadedTriangles;
    [NonSerialized] private int uploadedVertexCount = -1;

    private void RememberUpload(bool withNormals)
    {
        uploadedMesh = withNormals ? null : mesh;
        uploadedVertexCount = vertices.Length;
        if (uploadedTriangles == null || uploadedTriangles.Length != triangles.Length)
            uploadedTriangles = new int[triangles.Length];
        Array.Copy(triangles, uploadedTriangles, triangles.Length);
    }

    private bool KeepsUploadedTriangles()
    {
        if ((object)uploadedMesh != (object)mesh || vertices.Length != uploadedVertexCount || triangles.Length != uploadedTriangles.Length)
            return false;
        int[] now = triangles, then = uploadedTriangles;
        for (int i = 0; i < now.Length; ++i)
            if (now[i] != then[i])
                return false;
        // Cleared by someone else since: upload in full.
        return mesh.vertexCount == uploadedVertexCount;
    }

    private void NotifyParent()
    {
        ITextParent control = parentControl as ITextParent;
        if (control == null)
            return;
        if (control.TextInCollider)
            control.UpdateCollider();
        ISpriteTextParent spriteParent = control as ISpriteTextParent;
        if (spriteParent != null)
            spriteParent.ComputeOuterEdges();
    }

    // One mesh holds 65,000 vertices (KitValues.LargestMeshVertices), four
    // per character: a longer text would have the engine refuse the whole
    // mesh (and draw nothing). The characters that fit are drawn, and the
    // text says so once for each text that is too long, naming its own
    // length (not the length its tabs and line breaks make).
    public const int LargestMeshCharacters = KitValues.LargestMeshVertices / 4;
    // The overlong text said last (said again only for another text).
    [NonSerialized] string overlongSaid;

    // The first count characters of a text, a pair of UTF-16 halves kept
    // whole.
    static string CutAt(string s, int count)
    {
        if (char.IsHighSurrogate(s[count - 1]))
            --count;
        return s.Substring(0, count);
    }

    void SayOverlong(string given, int made)
    {
        if (string.Equals(given, overlongSaid, StringComparison.Ordinal))
            return;
        overlongSaid = given;
        Debug.LogError("Text \"" + name + "\" is " + given.Length + " characters long" +
                       (made > given.Length ? " (" + made + " with its tabs and line breaks)" : "") + "; one mesh draws " +
                       LargestMeshCharacters + " of them, and the rest is not drawn.");
    }

    // A given text longer than one mesh draws is cut to what it draws before
    // any work on it: wrapping 100,000 characters only to drop most of them
    // cost a frame.
    string FitGivenText(string value)
    {
        if (value.Length <= LargestMeshCharacters)
            return value;
        SayOverlong(value, value.Length);
        return CutAt(value, LargestMeshCharacters);
    }

    // What the tabs and wrapping made of a text that fits may not: cut too.
    private void FitOneMesh()
    {
        int length = displayString.Length;
        if (length <= LargestMeshCharacters)
            return;
        SayOverlong(text ?? "", length);
        displayString = CutAt(displayString, LargestMeshCharacters);
    }

    private void EnlargeMesh()
    {
        int n = displayString.Length;
        vertices = new Vector3[4 * n];
        uvs = new Vector2[4 * n];
        meshColors = new Color[4 * n];
        triangles = new int[6 * n];
        for (int q = 0; q < n; ++q)
        {
            int v = 4 * q, t = 6 * q;
            triangles[t] = v;
            triangles[t + 1] = v + 3;
            triangles[t + 2] = v + 1;
            triangles[t + 3] = v + 3;
            triangles[t + 4] = v + 2;
            triangles[t + 5] = v + 1;
        }
        capacity = n;
    }

    private void ClearMesh()
    {
        if (vertices == null)
        {
            vertices = new Vector3[0];
            uvs = new Vector2[0];
            meshColors = new Color[0];
            triangles = new int[0];
        }
        for (int i = 0; i < vertices.Length; ++i)
        {
            vertices[i] = Vector3.zero;
            meshColors[i] = color;
        }
        topLeft = bottomRight = unclippedTopLeft = unclippedBottomRight = Vector3.zero;
    }

    private Vector3 GetAnchorOffset(float h, float w)
    {
        float x = 0f, y = 0f;
        switch (anchor)
        {
            case Anchor.UpperCenter: x = -0.5f * w; break;
            case Anchor.UpperRight: x = -w; break;
            case Anchor.MiddleLeft: y = 0.5f * h; break;
            case Anchor.MiddleCenter: x = -0.5f * w; y = 0.5f * h; break;
            case Anchor.MiddleRight: x = -w; y = 0.5f * h; break;
            case Anchor.LowerLeft: y = h; break;
            case Anchor.LowerCenter: x = -0.5f * w; y = h; break;
            case Anchor.LowerRight: x = -w; y = h; break;
        }
        return new Vector3(x, y, offsetZ);
    }

    private float LineWidth(string line)
    {
        return spriteFont.GetWidth(line) * fontPixelToWorld * characterSpacing;
    }

    private void LayoutSingleLine()
    {
        float h = spriteFont.PixelSize * fontPixelToWorld;
        float w = LineWidth(displayString);
        totalWidth = w;
        topLeft = GetAnchorOffset(h, w);
        bottomRight = new Vector3(topLeft.x + w, topLeft.y - h, 0f);
        LayoutLine(topLeft, displayString, 0);
        for (int q = displayString.Length; q < capacity; ++q)
            ZeroQuad(q);
    }

    private float MultiLineHeight(int n)
    {
        return characterSize * n + (lineSpacingWorld - characterSize) * (n - 1);
    }

    private float AlignmentOffset(float maxW, float lineW)
    {
        switch (alignment)
        {
            case Alignment.Center: return 0.5f * (maxW - lineW);
            case Alignment.Right: return maxW - lineW;
            default: return 0f;
        }
    }

    private void LayoutMultiLine(string[] split)
    {
        int n = split.Length;
        float maxW = 0f;
        float[] widths = new float[n];
        for (int i = 0; i < n; ++i)
        {
            widths[i] = LineWidth(split[i]);
            maxW = Mathf.Max(maxW, widths[i]);
        }
        totalWidth = maxW;
        float h = MultiLineHeight(n);
        topLeft = GetAnchorOffset(h, maxW);
        bottomRight = topLeft + new Vector3(maxW, -h, 0f);
        Vector3 pen = topLeft;
        int c = 0;
        for (int i = 0; i < n; ++i)
        {
            LayoutLine(pen + new Vector3(AlignmentOffset(maxW, widths[i]), 0f, 0f), split[i], c);
            c += split[i].Length + 1;
            ZeroQuad(c - 1);
            pen.y -= lineSpacingWorld;
        }
        for (int q = c; q < capacity; ++q)
            ZeroQuad(q);
    }

    // The sums are those of the Vector3 operators, component by component
    // and rounded to float at the same points, written out: the layout runs
    // for every character of every change. Each quad is written in the loop
    // itself, its glyph's rectangle read once: a counter changing every
    // frame pays no call per character for it.
    private void LayoutLine(Vector3 start, string line, int c)
    {
        if (line.Length == 0)
            return;
        float step = fontPixelToWorld * characterSpacing;
        float scale = fontPixelToWorld;
        float sheetW = textureWorldSize.x, sheetH = textureWorldSize.y;
        FONT_GLYPH[] table = spriteFont.GlyphTable;
        // A Latin character's slot and an unkerned pair are looked up here;
        // anything else asks the font.
        int[] latin = table != null ? spriteFont.LatinSlotTable : null;
        ulong[] kerned = spriteFont.KernedAfterBits;
        float[] rects = spriteFont.GlyphRectTable;
        Vector3[] v = vertices;
        Vector2[] t = uvs;
        Color[] m = meshColors;
        Color[] shade = colors;
        bool clip = clipped;
        Vector3 pen = start;
        char previous = line[0];
        int slot = spriteFont.GlyphSlotOf(previous);
        for (int j = 0; j < line.Length; ++j)
        {
            if (j > 0)
            {
                float advance = slot >= 0 ? table[slot].xAdvance : 0f;
                pen.x += advance * step;
                char ch = line[j];
                slot = latin != null && ch < 256 ? latin[ch] : spriteFont.GlyphSlotOf(ch);
                float kerning = 0f;
                if (slot >= 0 && kerned != null && (previous >= 256 || (kerned[slot * 4 + (previous >> 6)] & (1UL << (previous & 63))) != 0))
                    kerning = spriteFont.KerningOfSlot(slot, previous);
                pen.x += kerning * step;
                previous = ch;
            }
            // The quad of display character c + j with its pen at pen: the
            // glyph's offset scaled to world units, then its sheet rectangle.
            float xOffset = 0f, yOffset = 0f;
            float ux = 0f, uy = 0f, uw = 0f, uh = 0f;
            if (slot >= 0)
            {
                xOffset = table[slot].xOffset;
                yOffset = table[slot].yOffset;
                ux = rects[4 * slot];
                uy = rects[4 * slot + 1];
                uw = rects[4 * slot + 2];
                uh = rects[4 * slot + 3];
            }
            float ox = xOffset * scale, oy = yOffset * scale, oz = 0f * scale;
            float px = pen.x + ox, py = pen.y + oy, pz = pen.z + oz;
            float w = uw * sheetW;
            float h = uh * sheetH;
            float right = px + w, bottom = py - h;
            int first = 4 * (c + j);
            v[first].x = px; v[first].y = py; v[first].z = pz;
            v[first + 1].x = px; v[first + 1].y = bottom; v[first + 1].z = pz;
            v[first + 2].x = right; v[first + 2].y = bottom; v[first + 2].z = pz;
            v[first + 3].x = right; v[first + 3].y = py; v[first + 3].z = pz;
            float u0 = ux, v0 = uy;
            float u1 = u0 + uw, v1 = v0 + uh;
            t[first].x = u0; t[first].y = v1;
            t[first + 1].x = u0; t[first + 1].y = v0;
            t[first + 2].x = u1; t[first + 2].y = v0;
            t[first + 3].x = u1; t[first + 3].y = v1;
            Color col = shade[c + j];
            m[first] = col;
            m[first + 1] = col;
            m[first + 2] = col;
            m[first + 3] = col;
            if (clip)
                ClipQuad(first);
        }
    }

    private void ClipQuad(int first)
    {
        float left = localClipRect.x, right = localClipRect.x + localClipRect.width;
        float bottom = localClipRect.y, top = localClipRect.y + localClipRect.height;
        float x0 = vertices[first].x, x2 = vertices[first + 2].x;
        float y0 = vertices[first].y, y1 = vertices[first + 1].y;
        float u0 = uvs[first].x, u2 = uvs[first + 2].x;
        float v0 = uvs[first].y, v1 = uvs[first + 1].y;
        if (x0 < left)
        {
            if (x2 < left)
            {
                vertices[first].x = vertices[first + 1].x = x2;
                return;
            }
            float t = (left - x0) / (x2 - x0);
            vertices[first].x = vertices[first + 1].x = left;
            uvs[first].x = uvs[first + 1].x = Mathf.Lerp(u0, u2, t);
        }
        else if (right < x2)
        {
            if (right < x0)
            {
                vertices[first + 2].x = vertices[first + 3].x = x0;
                return;
            }
            float t = (right - x0) / (x2 - x0);
            vertices[first + 2].x = vertices[first + 3].x = right;
            uvs[first + 2].x = uvs[first + 3].x = Mathf.Lerp(u0, u2, t);
        }
        float y2 = vertices[first + 2].y;
        if (top < y0)
        {
            if (top < y2)
            {
                vertices[first].y = vertices[first + 3].y = y2;
            }
            else
            {
                float t = (y0 - top) / (y0 - y1);
                vertices[first].y = vertices[first + 3].y = top;
                uvs[first].y = uvs[first + 3].y = Mathf.Lerp(v0, v1, t);
            }
        }
        else if (y2 < bottom)
        {
            if (y0 < bottom)
            {
                vertices[first + 1].y = vertices[first + 2].y = y0;
            }
            else
            {
                float t = (y0 - bottom) / (y0 - y1);
                vertices[first + 1].y = vertices[first + 2].y = bottom;
                uvs[first + 1].y = uvs[first + 2].y = Mathf.Lerp(v0, v1, t);
            }
        }
    }

    private void ZeroQuad(int q)
    {
        int first = 4 * q;
        if (vertices == null || first + 3 >= vertices.Length || first < 0)
            return;
        vertices[first] = vertices[first + 1] = vertices[first + 2] = vertices[first + 3] = Vector3.zero;
    }

    private float GetLineBaseline(int count, int line)
    {
        float bh = spriteFont.Baseline * fontPixelToWorld;
        float a = lineSpacingWorld - bh;
        float h = MultiLineHeight(count);
        switch (anchor)
        {
            case Anchor.MiddleLeft:
            case Anchor.MiddleCenter:
            case Anchor.MiddleRight:
                return 0.5f * h - line * lineSpacingWorld + a;
            case Anchor.LowerLeft:
            case Anchor.LowerCenter:
            case Anchor.LowerRight:
                return h - line * lineSpacingWorld + a;
            default:
                return -line * lineSpacingWorld + a;
        }
    }

    // ---- clipping and queries ----

    public Rect3D ClippingRect
    {
        get { return clippingRect; }
        set
        {
            clippingRect = value;
            clipped = true;
            clipDirty = true;
            // A text out of sight (its object inactive, or the text hidden:
            // a list's items beyond its window) is clipped again when it is
            // shown: a list that moves clips every item's text at every
            // frame, and laying out what is not shown made that frame cost
            // every character of every item.
            if (hidden || !gameObject.active)
            {
                clipPending = true;
                return;
            }
            UpdateMesh();
        }
    }

    public bool Clipped
    {
        get { return clipped; }
        set
        {
            if (value && !clipped)
            {
                clipped = true;
                clipDirty = true;
                UpdateMesh();
            }
            else if (!value && clipped)
            {
                Unclip();
            }
        }
    }

    public void Unclip()
    {
        clipped = false;
        clipDirty = true;
        UpdateMesh();
    }

    public Vector3 TopLeft
    {
        get
        {
            if (!started)
                Start();
            return unclippedTopLeft;
        }
    }

    public Vector3 BottomRight
    {
        get
        {
            if (!started)
                Start();
            return unclippedBottomRight;
        }
    }

    public Vector3 ClippedTopLeft { get { return topLeft; } }
    public Vector3 ClippedBottomRight { get { return bottomRight; } }

    public Vector3 GetCenterPoint()
    {
        return new Vector3(topLeft.x + 0.5f * (bottomRight.x - topLeft.x), bottomRight.y + 0.5f * (topLeft.y - bottomRight.y), offsetZ);
    }

    public float BaseHeight { get { return spriteFont != null ? spriteFont.Baseline * fontPixelToWorld : 0f; } }
    public float LineSpacingWorld { get { return lineSpacingWorld; } }
    public Vector3[] Vertices { get { return mesh != null ? mesh.vertices : null; } }

    public Vector3 GetInsertionPointPos(int n)
    {
        if (spriteFont == null)
            return Vector3.zero;
        if (string.IsNullOrEmpty(meshString))
        {
            float bh = spriteFont.Baseline * fontPixelToWorld;
            Vector3 origin = GetAnchorOffset(bh, 0f);
            return transform.TransformPoint(new Vector3(origin.x, GetLineBaseline(1, 1), offsetZ));
        }
        int end = n >= meshString.Length ? 1 : 0;
        int lastIndex = meshString.Length - 1;
        int line, first, last;
        int count = GetLineOfChar(n, out line, out first, out last);
        int probe = Math.Min(n, lastIndex);
        if (probe < first)
        {
            // On a newline: the line before it. Index 0 has no line before
            // it; it stays on the first line.
            if (probe - 1 < 0)
            {
                line = 1;
                first = 0;
            }
            else
            {
                count = GetLineOfChar(probe - 1, out line, out first, out last);
            }
        }
        float x0 = spriteFont.GetWidth(meshString, first, n - end) * fontPixelToWorld * characterSpacing;
        string lineText = LineOf(first);
        Vector3 box = GetAnchorOffset(0f, totalWidth);
        float x = box.x + (count > 1 ? AlignmentOffset(totalWidth, LineWidth(lineText)) : 0f) + x0;
        float y = GetLineBaseline(count, line);
        return transform.TransformPoint(new Vector3(x, y, offsetZ));
    }

    // The foot of a caret standing before displayed character d (on the
    // base line, at the character's left edge); d at or past the end gives
    // the point after the last character. A caret before a line break ends
    // the line the break closes.
    public Vector3 GetCaretPoint(int d)
    {
        if (spriteFont == null)
            return Vector3.zero;
        if (string.IsNullOrEmpty(meshString))
            return GetInsertionPointPos(0);
        int length = meshString.Length;
        if (d > length)
            d = length;
        if (d < 0)
            d = 0;
        int probe = d < length && meshString[d] != '\n' ? d : d - 1;
        int line, first, last, count;
        if (probe < 0)
        {
            count = GetLineOfChar(0, out line, out first, out last);
            line = 1;
            first = 0;
        }
        else
        {
            count = GetLineOfChar(probe, out line, out first, out last);
        }
        float x0 = spriteFont.GetWidth(meshString, first, d - 1) * fontPixelToWorld * characterSpacing;
        string lineText = LineOf(Math.Min(first, length));
        Vector3 box = GetAnchorOffset(0f, totalWidth);
        float x = box.x + (count > 1 ? AlignmentOffset(totalWidth, LineWidth(lineText)) : 0f) + x0;
        float y = GetLineBaseline(count, line);
        return transform.TransformPoint(new Vector3(x, y, offsetZ));
    }

    private string LineOf(int first)
    {
        int end = meshString.IndexOf('\n', first);
        return end < 0 ? meshString.Substring(first) : meshString.Substring(first, end - first);
    }

    public Vector3 GetNearestInsertionPoint(Vector3 point)
    {
        return Vector3.zero;
    }
}
