/*
 * Lays out strings as meshes of glyph quads and keeps them in one process-wide list, so equal text
 * with equal settings reuses a layout while its entry lives. Get searches that list and, on a
 * miss, constructs a generator and runs Generate, which fills the mesh, the cursor positions and
 * the rectangle. Positions are relative to an anchor, so one layout serves rectangles in different
 * places; GetTextOffset turns a rectangle into that anchor for cursor placement and hit tests.
 * Cache hits and Render stamp the current frame, and GarbageCollect deletes entries by that stamp.
 */
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>

namespace
{
    // Never destroyed: the meshes cached when the process ends stay
    // reachable instead of being dropped with the list before exit.
    std::vector<TextMeshGenerator2*>& gCache = *new std::vector<TextMeshGenerator2*>();
    // While this is unset every lookup by ID gives null, and Generate falls back on the font
    // handed to Get.
    TextMeshFontResolver gFontResolver = nullptr;

    TextMeshFont* ResolveFont(int instanceID)
    {
        return gFontResolver ? gFontResolver(instanceID) : nullptr;
    }

    // Without a time manager the frame is 0, so GarbageCollect finds no entry old enough to
    // delete.
    int CurrentFrame()
    {
        TimeManager* time = GetTimeManagerPtr();
        return time ? time->GetFrameCount() : 0;
    }

    // Halves go up for negative values too: 2.5 becomes 3 and -1.5 becomes -1.
    float Round(float v) { return floorf(v + 0.5f); }
}

void SetTextMeshFontResolver(TextMeshFontResolver resolver) { gFontResolver = resolver; }

// Copies the units so that a cached generator's text outlives the caller's buffer. A source with
// null units or no length gives an empty string that owns nothing.
UTF16String::UTF16String(const UTF16String& other) : text(nullptr), length(0), owns(false)
{
    if (other.length > 0 && other.text)
    {
        uint16_t* copy = new uint16_t[other.length];
        memcpy(copy, other.text, sizeof(uint16_t) * other.length);
        text = copy;
        length = other.length;
        owns = true;
    }
}

UTF16String::~UTF16String()
{
    if (owns)
        delete[] text;
}

bool UTF16String::operator==(const UTF16String& other) const
{
    if (length != other.length)
        return false;
    if (!other.text)
        return true;
    return length == 0 || (text && memcmp(text, other.text, sizeof(uint16_t) * length) == 0);
}

// Only stores the settings that Get later compares as the cache key; there is no mesh or cursor
// position until Generate has run.
TextMeshGenerator2::TextMeshGenerator2(const UTF16String& text, int font, int alignment, float wordWrapWidth,
                                       float tabSize, int fontSize, int fontStyle)
    : m_WordWrapWidth(wordWrapWidth), m_Alignment(alignment), m_TabSize(tabSize), m_Font(font), m_FontSize(fontSize),
      m_FontStyle(fontStyle), m_Text(text), m_Mesh(nullptr), m_LastUsedFrame(0)
{
}

TextMeshGenerator2::~TextMeshGenerator2()
{
    if (m_Mesh)
        DestroySingleObject(m_Mesh);
}

// The returned reference belongs to the cache: it dangles once GarbageCollect or Flush deletes the
// entry, so callers should fetch it again rather than store it.
TextMeshGenerator2& TextMeshGenerator2::Get(const UTF16String& text, TextMeshFont* font, int alignment,
                                            float wordWrapWidth, float tabSize, int fontSize, int fontStyle)
{
    if (!font)
        font = ResolveFont(0);
    bool warn = false;
    if (font && !font->IsDynamic())
    {
        // Overrides are zeroed for fonts of one size, so requests that differ only in them share
        // one entry.
        warn = fontSize != 0 || fontStyle != 0;
        fontSize = fontStyle = 0;
    }
    const int fontID = font ? font->GetInstanceID() : 0;
    for (TextMeshGenerator2* g : gCache)
    {
        // Alignment 9 accepts an entry of any alignment, for callers to whom it does not matter;
        // if none matches, the new entry is built with alignment 0.
        if (g->m_Font == fontID && (alignment == 9 || g->m_Alignment == alignment) && g->m_WordWrapWidth == wordWrapWidth &&
            g->m_TabSize == tabSize && g->m_FontSize == fontSize && g->m_FontStyle == fontStyle && g->m_Text == text)
        {
            g->m_LastUsedFrame = CurrentFrame();
            return *g;
        }
    }
    // Reached only on a miss, so a text drawn again from the cache does not repeat the warning.
    if (warn)
        LogMessageWithLocation("Font size and style overrides are only supported for dynamic fonts.", 0, __FILE__,
                               __LINE__, kScriptingWarning);
    TextMeshGenerator2* g =
        new TextMeshGenerator2(text, fontID, alignment == 9 ? 0 : alignment, wordWrapWidth, tabSize, fontSize, fontStyle);
    g->Generate(font);
    gCache.push_back(g);
    return *g;
}

// Whole-pixel line height. Generate spaces the lines with it and GetCursorIndexAtPosition uses it
// as the height of a row, so the two must keep rounding alike.
float TextMeshGenerator2::LineHeight(TextMeshFont* font) const
{
    return font ? floorf(font->GetLineSpacing(m_FontSize) + 0.5f) : 0.0f;
}

// Works in a single pass with y growing downwards. Each line is first placed from x 0 and, once
// its width is known, shifted so that the anchor is at its left, middle or right. The vertical
// part of the alignment is left to GetTextOffset.
void TextMeshGenerator2::Generate(TextMeshFont* requested)
{
    TextMeshFont* font = ResolveFont(m_Font);
    if (!font)
        font = requested ? requested : ResolveFont(0);
    if (font)
        font->PrepareText(m_Text, m_FontSize, m_FontStyle);

    int count = m_Text.length;
    // The extra slot holds the cursor position after the last character.
    int n = count + 1;
    // Quads must stay addressable by 16-bit indices.
    if (4 * n > 65535)
    {
        // 16383 slots need 65532 vertices; one more would need 65536. Units past the first 16382
        // get neither a quad nor a cursor position.
        count = 16382;
        n = 16383;
    }
    m_Mesh = CreateObjectFromCode<Mesh>();
    m_Mesh->ResetToDefaults();
    m_Mesh->WakeUp(4);
    m_Mesh->SetHideFlags(13);
    MeshArray<Vector3f>& vertices = m_Mesh->GetVerticesForWriting();
    MeshArray<Vector2f>& uvs = m_Mesh->GetUvForWriting();
    vertices.assign(4 * n, Vector3f(0, 0, 0));
    uvs.assign(4 * n, Vector2f(0, 0));
    m_CursorPos.assign(n, Vector2f(0, 0));
    std::vector<uint16_t> indices;
    indices.reserve(6 * count);

    const float lineHeight = LineHeight(font);
    const int column = m_Alignment % 3;
    // lineWidth stops at the last visible character; pendingBlank holds the spaces after it until
    // another visible one follows, so trailing spaces do not affect alignment. wordEndX is the pen
    // before the latest run of blanks, wordStartX the pen after it, and lastBreak the index of the
    // first character that may move to a new line.
    float penX = 0, penY = 0, lineWidth = 0, widest = 0, pendingBlank = 0, wordWidth = 0, wordEndX = 0, wordStartX = 0;
    int lineStart = 0, lastBreak = 0;
    const bool wrap = m_WordWrapWidth > 0;

    // Blanks and line breaks get four coinciding vertices and no indices, so character i owns
    // vertices 4i to 4i+3 and moveChars needs no special cases.
    auto degenerate = [&](int i, float x, float y) {
        for (int k = 0; k < 4; ++k)
            vertices[4 * i + k] = Vector3f(x, y, 0);
    };
    auto moveChars = [&](int from, int to, float dx, float dy) {
        for (int j = from; j <= to; ++j)
        {
            for (int k = 0; k < 4; ++k)
            {
                vertices[4 * j + k].x += dx;
                vertices[4 * j + k].y += dy;
            }
            m_CursorPos[j].x += dx;
            m_CursorPos[j].y += dy;
        }
    };
    auto alignLine = [&](int from, int to, float width) {
        float dx = 0;
        if (column == 1)
            dx = floorf(0.5f - width * 0.5f);
        else if (column == 2)
            dx = -width;
        if (dx != 0)
            moveChars(from, to, dx, 0);
    };

    // The step past the end acts as a line break: it aligns the last line and sets the end cursor.
    // Empty text therefore still measures one line high.
    for (int i = 0; i <= count; ++i)
    {
        m_CursorPos[i] = Vector2f(penX, penY);
        const uint16_t c = i == count ? 10 : m_Text.text[i];
        if (c == 10)
        {
            degenerate(i, penX, penY);
            alignLine(lineStart, i, lineWidth);
            widest = std::max(widest, lineWidth);
            lineWidth = 0;
            penX = 0;
            pendingBlank = 0;
            penY += lineHeight;
            lineStart = lastBreak = i + 1;
        }
        else if (c == 32)
        {
            degenerate(i, penX, penY);
            // Only the first blank of a run marks the word's end. Spaces never wrap by themselves;
            // the next visible character does that.
            if (pendingBlank == 0)
                wordEndX = penX;
            const float a = font ? font->GetCharacterAdvance(32, m_FontSize, m_FontStyle) : 0.0f;
            penX += a;
            pendingBlank += a;
            wordStartX = penX;
            wordWidth = 0;
            lastBreak = i + 1;
        }
        else if (c == 9)
        {
            if (pendingBlank == 0)
                wordEndX = penX;
            // A tab size of zero or less (or not a number) is a tab of no width.
            float x = penX;
            if (m_TabSize > 0)
            {
                float q = penX / m_TabSize;
                if (q < 0)
                    q -= 0.99999994f;
                // Picks the next stop strictly after the pen: with a tab size of 40, a pen at 50
                // goes to 80, and so does a pen at exactly 40.
                const float k = truncf(q) + 1.0f;
                x = k * m_TabSize;
            }
            if (wrap && x > m_WordWrapWidth)
            {
                alignLine(lineStart, i - 1, lineWidth);
                widest = std::max(widest, lineWidth);
                penY += lineHeight;
                // The tab that did not fit is spent on the new line, which starts one tab stop in.
                penX = lineWidth = m_TabSize > 0 ? m_TabSize : 0;
                pendingBlank = 0;
                lineStart = lastBreak = i + 1;
                degenerate(i, penX, penY);
            }
            else
            {
                degenerate(i, x, penY);
                penX = lineWidth = wordStartX = x;
                pendingBlank = 0;
                wordWidth = 0;
                lastBreak = i + 1;
            }
        }
        else
        {
            Rectf vr, ur;
            bool flipped = false;
            float advance = 0;
            if (font)
            {
                font->GetCharacterRenderInfo(c, m_FontSize, m_FontStyle, vr, ur, flipped);
                advance = Round(font->GetCharacterAdvance(c, m_FontSize, m_FontStyle));
            }
            vr.Set(Round(vr.x), Round(vr.y), Round(vr.width), Round(vr.height));
            if (font && font->HasKerning() && i > 0)
            {
                float amount;
                if (font->GetKerning(m_Text.text[i - 1], c, amount))
                    penX += amount;
            }
            // Overflow shows only in the middle of a word, so the part already placed is carried
            // down. With advances of 10 and a width of 100, the d of "hello world" finds the pen
            // at 100: the slots from w on move left by 60 and down a line, and the pen continues
            // at 40.
            if (wrap && penX + advance > m_WordWrapWidth)
            {
                // The line has no blank to break at, so it breaks before this character and only
                // this slot moves down.
                if (lastBreak == lineStart)
                {
                    lastBreak = i;
                    wordWidth = 0;
                    wordEndX = wordStartX = penX;
                }
                alignLine(lineStart, lastBreak - 1, wordEndX);
                moveChars(lastBreak, i, -wordStartX, lineHeight);
                penY += lineHeight;
                penX -= wordStartX;
                widest = std::max(widest, lineWidth);
                lineWidth = wordWidth;
                lineStart = lastBreak;
                wordStartX = 0;
                pendingBlank = 0;
            }
            Vector3f* v = &vertices[4 * i];
            // Glyph rectangles have y pointing up while the pen's y points down, hence the
            // subtractions.
            v[0] = Vector3f(penX + vr.x, penY - vr.y, 0);
            v[1] = Vector3f(penX + vr.x + vr.width, penY - vr.y, 0);
            v[2] = Vector3f(penX + vr.x + vr.width, penY - vr.y - vr.height, 0);
            v[3] = Vector3f(penX + vr.x, penY - vr.y - vr.height, 0);
            Vector2f* uv = &uvs[4 * i];
            if (!flipped)
            {
                uv[0] = Vector2f(ur.x, ur.y + ur.height);
                uv[1] = Vector2f(ur.x + ur.width, ur.y + ur.height);
                uv[2] = Vector2f(ur.x + ur.width, ur.y);
                uv[3] = Vector2f(ur.x, ur.y);
            }
            else
            {
                // For a flipped glyph the edge from v[0] to v[1] runs along the texture
                // rectangle's height instead of its width.
                uv[0] = Vector2f(ur.x + ur.width, ur.y);
                uv[1] = Vector2f(ur.x + ur.width, ur.y + ur.height);
                uv[2] = Vector2f(ur.x, ur.y + ur.height);
                uv[3] = Vector2f(ur.x, ur.y);
            }
            const uint16_t b = (uint16_t)(4 * i);
            const uint16_t quad[6] = { (uint16_t)(b + 1), (uint16_t)(b + 2), b, (uint16_t)(b + 2), (uint16_t)(b + 3), b };
            indices.insert(indices.end(), quad, quad + 6);
            penX += advance;
            wordWidth += advance;
            lineWidth += pendingBlank + advance; // kerning moves the pen but is not counted
            pendingBlank = 0;
        }
    }

    // The rectangle is relative to the anchor: a width of 100 gives an x of 0, -50 or -100 for
    // left, centre and right.
    const float width = floorf(widest + 0.5f);
    float x = 0;
    if (column == 1)
        x = -floorf(widest * 0.5f + 0.5f);
    else if (column == 2)
        x = -width;
    m_Rect = Rectf(x, 0, width, penY);
    m_Mesh->SetSubMeshIndices(indices.empty() ? nullptr : indices.data(), (int)indices.size(), 0, kSubMeshIndices16);
    m_Mesh->SetChannelsDirty(true, false);
}

void TextMeshGenerator2::Render(const ChannelAssigns& channels)
{
    if (m_Mesh)
        DrawMeshSubMesh(channels, *m_Mesh, 0);
    m_LastUsedFrame = CurrentFrame();
}

// Alignment 5, for example, is column 2 and row 1: the right edge, centred vertically. The text
// width is not needed because Generate has already shifted the lines. For row 1, a text 20 high in
// a rectangle at y 10 and 50 high starts at 25.
Vector2f TextMeshGenerator2::GetTextOffset(const Rectf& rect) const
{
    const float h = m_Rect.height;
    const int column = m_Alignment % 3;
    const int row = m_Alignment / 3;
    float x = column == 0 ? floorf(rect.x + 0.5f)
            : column == 1 ? floorf(rect.x + rect.width * 0.5f + 0.5f)
                          : floorf(rect.x + rect.width + 0.5f);
    float y = row == 0 ? floorf(rect.y + 0.5f)
            : row == 1 ? floorf((2 * rect.y + rect.height - h) * 0.5f + 0.5f)
                       : floorf(rect.y + rect.height - h + 0.5f);
    return Vector2f(x, y);
}

Vector2f TextMeshGenerator2::GetCursorPosition(const Rectf& rect, int index) const
{
    if (m_CursorPos.empty())
        return GetTextOffset(rect);
    // Out-of-range indices are clamped to the first or the end position, which also covers text
    // cut off by the slot limit.
    if (index < 0)
        index = 0;
    if (index > (int)m_CursorPos.size() - 1)
        index = (int)m_CursorPos.size() - 1;
    Vector2f offset = GetTextOffset(rect);
    return Vector2f(offset.x + m_CursorPos[index].x, offset.y + m_CursorPos[index].y);
}

int TextMeshGenerator2::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const
{
    if (m_CursorPos.empty())
        return 0;
    const Vector2f offset = GetTextOffset(rect);
    const Vector2f p(point.x - offset.x, point.y - offset.y);
    const float lh = LineHeight(ResolveFont(m_Font));
    const int last = (int)m_CursorPos.size() - 1;
    // Binary search, relying on the positions being in reading order: by row, then by x within it.
    int lo = 0, hi = last;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const Vector2f& c = m_CursorPos[mid];
        if (p.y - lh >= c.y)
        {
            lo = mid + 1;
            continue;
        }
        if (p.y < c.y)
        {
            hi = mid - 1;
            continue;
        }
        const Vector2f& next = mid < last ? m_CursorPos[mid + 1] : c;
        // The border between two characters is halfway between their cursors: with cursors at 0,
        // 10 and 20, x 14 gives index 1 and x 16 gives 2. A neighbour on another row counts as
        // 10000 away, so a row's ends also take points well beside it.
        if (p.x > ((next.y == c.y ? next.x : 10000.0f) + c.x) * 0.5f)
        {
            lo = mid + 1;
            continue;
        }
        const Vector2f& prev = mid > 0 ? m_CursorPos[mid - 1] : c;
        if (p.x < ((prev.y == c.y ? prev.x : -10000.0f) + c.x) * 0.5f)
        {
            hi = mid - 1;
            continue;
        }
        return mid;
    }
    // With no hit, hi is the last slot before the point: a point below the text gives the end
    // index, and one above it leaves hi at -1, which becomes 0.
    return hi < 0 ? 0 : hi;
}

void TextMeshGenerator2::GarbageCollect()
{
    const int frame = CurrentFrame();
    // Runs backwards so that erasing does not shift entries still to be checked. An entry last
    // stamped in frame 10 survives frame 15 and goes in frame 16.
    for (int i = (int)gCache.size() - 1; i >= 0; --i)
        if (frame - gCache[i]->m_LastUsedFrame >= 6)
        {
            delete gCache[i];
            gCache.erase(gCache.begin() + i);
        }
}

// Deletes every entry whatever its age, so all references obtained from Get become invalid.
void TextMeshGenerator2::Flush()
{
    for (int i = (int)gCache.size() - 1; i >= 0; --i)
        delete gCache[i];
    gCache.clear();
}

size_t TextMeshGenerator2::GetCacheSize() { return gCache.size(); }
