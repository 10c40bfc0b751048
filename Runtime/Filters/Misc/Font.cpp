/*
 * Turns characters into glyph rectangles, texture coordinates, widths and kerning amounts for text
 * layout. WakeUp rebuilds the lookup tables from the serialized lists, so later edits to those
 * lists stay unseen by the lookups until the tables are rebuilt. For glyphs and widths a character
 * first becomes an index in CharacterToIndex; a grid font then computes its cell from that index,
 * while another font searches its glyph tables. Text mesh code reaches a font through the resolver
 * that InitializeClass installs and through the adapter, which forwards to the font's own methods.
 */
#include "Runtime/Filters/Misc/Font.h"
#include <cmath>
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kMaxDynamicTextureSize = 4096;
FastPropertyName gMainTexProperty;

// Keeps the low byte and reads it as signed: 0x41 stays 65, 0xE9 becomes -23, and 0x141 also gives
// 65.
int LowByteSigned(int c) { return int(int8_t(uint8_t(c & 0xFF))); }

// The sort order of the extended glyph table: index, then size, then style. Inserting and
// searching must both use it, or the binary search misses entries.
bool ExtendedLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    return a.style < b.style;
}

bool SameKey(const CharacterInfo& a, const CharacterInfo& b)
{
    return a.index == b.index && a.size == b.size && a.style == b.style;
}

Font* gDefaultFont = nullptr;

TextMeshFont* ResolveTextMeshFont(int instanceID)
{
    // Instance ID 0 stands for the default font. An ID that resolves to something other than a
    // font gives null.
    Font* font = instanceID == 0 ? GetDefaultFont() : dynamic_vexel_cast<Font>(ResolveReferenceInstanceID(instanceID));
    return font ? &font->GetTextMeshFont() : nullptr;
}
} // namespace

// Orders pairs by the signed low bytes of their characters, so 0xE9 sorts before 'A', and
// characters that differ only above the low byte compare equal. FindKerningPair depends on the
// stored pairs having this order.
bool KerningPairLess(const KerningPair& a, const KerningPair& b)
{
    int a1 = LowByteSigned(a.first), b1 = LowByteSigned(b.first);
    if (a1 != b1)
        return a1 < b1;
    return LowByteSigned(a.second) < LowByteSigned(b.second);
}

Font* GetDefaultFont()
{
    // A failed lookup leaves the pointer null, so the next call tries again.
    if (gDefaultFont == nullptr)
        gDefaultFont = dynamic_vexel_cast<Font>(GetBuiltinFont("Arial.ttf"));
    return gDefaultFont;
}

Font::Font(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_AsciiStartOffset(0), m_FontCountX(16), m_FontCountY(16), m_Kerning(1.0F), m_LineSpacing(0.1F),
      m_ConvertCase(0), m_GridFont(true), m_FontSize(0), m_Ascent(0.0F), m_DefaultStyle(0), m_TexWidth(256), m_TexHeight(256),
      m_ReportedEmptyGrid(false), m_TextMeshFont(*this)
{
    m_FreePositions.push_back(std::make_pair(0, 0));
}

Font::~Font()
{
    // The cached default must not outlive the font; the next GetDefaultFont call then looks it up
    // afresh.
    if (gDefaultFont == this)
        gDefaultFont = nullptr;
}

void Font::InitializeClass()
{
    gMainTexProperty.Init("_MainTex");
    SetTextMeshFontResolver(&ResolveTextMeshFont);
}

void Font::CleanupClass()
{
    SetTextMeshFontResolver(nullptr);
    gDefaultFont = nullptr;
}

void Font::ResetToDefaults()
{
    NamedObject::ResetToDefaults();
    m_Kerning = 1.0F;
    m_LineSpacing = 0.1F;
    m_AsciiStartOffset = 0;
    m_FontCountX = 16;
    m_FontCountY = 16;
    m_ConvertCase = 0;
}

namespace
{
    // The largest character code a text can hold.
    const int kMaxFontCharacter = 0x10FFFF;
}

void Font::WakeUp(int mode)
{
    NamedObject::WakeUp(mode);
    m_ReportedEmptyGrid = false;
    m_PerCharacterKerningLookup.clear();
    // A stored table may name characters no text has, or lie so far from
    // the start offset that their index does not fit: those entries are
    // dropped, with one error for the font.
    size_t dropped = 0;
    for (const std::pair<int, float>& entry : m_PerCharacterKerning)
    {
        // Subtracted in 64 bits, since a stored offset may lie anywhere in the int range and a
        // plain int subtraction could overflow.
        const int64_t wide = int64_t(entry.first) - int64_t(m_AsciiStartOffset);
        if (entry.first < 0 || entry.first > kMaxFontCharacter || wide < INT32_MIN || wide > INT32_MAX)
        {
            ++dropped;
            continue;
        }
        int index = int(wide);
        // Keeps the lookup sorted for the binary search in GetCharacterWidth. Keys are indices,
        // not characters: character 65 with start offset 32 is stored under 33. When an index
        // occurs twice, the first entry wins.
        auto at = std::lower_bound(m_PerCharacterKerningLookup.begin(), m_PerCharacterKerningLookup.end(), index,
                                   [](const std::pair<int, float>& e, int i) { return e.first < i; });
        if (at == m_PerCharacterKerningLookup.end() || at->first != index)
            m_PerCharacterKerningLookup.insert(at, std::make_pair(index, entry.second));
    }
    if (dropped > 0)
        ErrorStringObject("Font '" + std::string(GetName()) + "' has " + std::to_string(dropped) +
                              " kerning entries for characters outside its range; they are ignored",
                          this);
    CacheRects();
    if (!IsDynamic())
        return;
    if (m_FontNames.empty())
    {
        ErrorStringObject("Font does not contain font names!", this);
        m_FontNames.push_back("Arial");
    }
    ErrorStringObject("Dynamic Font Rendering is not supported on this platform!", this);
    ResetCachedTexture();
}

void Font::CacheRects()
{
    for (CharacterInfo& info : m_AsciiGlyphs)
        info = CharacterInfo();
    m_ExtendedGlyphs.clear();
    for (size_t p = 0; p < m_CharacterRects.size(); ++p)
    {
        CharacterInfo& info = m_CharacterRects[p];
        // This index value means the entry has none of its own and takes its position in the list:
        // the third entry becomes index 2. The result is written back into the stored list.
        if (info.index == 0xFFFFFFFFu)
            info.index = UInt32(p);
        AddCharacterInfoEntry(info);
    }
}

void Font::AddCharacterInfoEntry(const CharacterInfo& info)
{
    // Plain glyphs up to index 255 get a direct slot, where a later duplicate overwrites an
    // earlier one. In the sorted table below, the first of several equal keys is kept instead.
    if (info.index <= 255 && info.size == 0 && info.style == 0)
    {
        m_AsciiGlyphs[info.index] = info;
        return;
    }
    auto at = std::lower_bound(m_ExtendedGlyphs.begin(), m_ExtendedGlyphs.end(), info, &ExtendedLess);
    if (at == m_ExtendedGlyphs.end() || !SameKey(*at, info))
        m_ExtendedGlyphs.insert(at, info);
}

bool Font::ResetCachedTexture()
{
    // Emptying the source list before rebuilding leaves both glyph tables blank, so no lookup
    // returns a rectangle from the old texture contents.
    m_CharacterRects.clear();
    CacheRects();
    if (m_TexWidth > kMaxDynamicTextureSize || m_TexHeight > kMaxDynamicTextureSize)
    {
        ErrorStringObject("Failed to generate dynamic font texture, because all the needed characters do not fit onto a single texture. Try using "
                          "less text or a smaller font size.",
                          this);
        // The size is brought back to the limit even though this call fails, so a later call
        // passes the check.
        m_TexWidth = std::min(m_TexWidth, kMaxDynamicTextureSize);
        m_TexHeight = std::min(m_TexHeight, kMaxDynamicTextureSize);
        return false;
    }
    Texture2D* texture = dynamic_vexel_cast<Texture2D>(m_Texture);
    if (texture == nullptr)
        return false;
    if (texture->GetDataWidth() != m_TexWidth || texture->GetDataHeight() != m_TexHeight)
    {
        if (!texture->InitTexture(m_TexWidth, m_TexHeight, 1, 0, 1))
            return false;
        texture->UpdateImageData();
    }
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        // Uploads one zero byte per texel to erase the old glyph images: 65536 bytes for a 256 x
        // 256 texture.
        std::vector<uint8_t> zeros(size_t(m_TexWidth) * size_t(m_TexHeight), 0);
        device->UploadTextureSubData2D(texture->GetTextureID(), zeros.data(), 0, 0, 0, m_TexWidth, m_TexHeight, 1);
    }
    // With the glyphs gone, the free list goes back to the single origin position the constructor
    // set up.
    m_FreePositions.assign(1, std::make_pair(0, 0));
    TextMeshGenerator2::Flush();
    return true;
}

bool Font::CacheFontForText(const UInt16*, int, int, unsigned)
{
    if (!IsDynamic())
        return true;
    if (dynamic_vexel_cast<Texture>(m_Texture) == nullptr && !ResetCachedTexture())
        return false;
    return true;
}

UInt32 Font::CharacterToIndex(int character) const
{
    int c = character;
    if (m_ConvertCase == 1 || m_ConvertCase == 2)
    {
        // Both case modes work on the signed low byte alone and change only the letters A to Z. In
        // mode 1, 'a' (97) becomes 'A' (65), which start offset 32 turns into index 33.
        c = LowByteSigned(character);
        if (m_ConvertCase == 1 && c >= 'a' && c <= 'z')
            c &= ~0x20;
        else if (m_ConvertCase == 2 && c >= 'A' && c <= 'Z')
            c |= 0x20;
        c = LowByteSigned(c);
    }
    // A character before the start offset wraps to a large index: 10 with offset 32 gives
    // 4294967274, which is past the direct glyph slots.
    return UInt32(int64_t(c) - int64_t(m_AsciiStartOffset));
}

bool Font::GridIsUsable() const
{
    // Callers divide by the column and row counts, so both must be positive before a cell is
    // computed.
    if (m_FontCountX > 0 && m_FontCountY > 0)
        return true;
    // A grid without cells has no glyph to give; said once, not per character.
    if (!m_ReportedEmptyGrid)
    {
        m_ReportedEmptyGrid = true;
        ErrorStringObject("Font grid has no cells (" + std::to_string(m_FontCountX) + " x " + std::to_string(m_FontCountY) + "): its glyphs are empty", this);
    }
    return false;
}

const CharacterInfo* Font::FindCharacterInfo(int character, int size, unsigned style) const
{
    UInt32 index = CharacterToIndex(character);
    // Glyphs at the font's own size are keyed with size 0, so asking for that size by number has
    // to find the same entry.
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        ErrorStringObject("Font size and style overrides are only supported for dynamic fonts.", this);
        size = 0;
        style = 0;
    }
    // A direct slot is returned even if no glyph was stored there; it then holds a default entry.
    // Only the sorted search below can return null. Either pointer refers into the font's tables
    // and holds only until they are rebuilt.
    if (index <= 255 && size == 0 && style == 0)
        return &m_AsciiGlyphs[index];
    CharacterInfo key;
    key.index = index;
    key.size = size;
    key.style = style;
    auto at = std::lower_bound(m_ExtendedGlyphs.begin(), m_ExtendedGlyphs.end(), key, &ExtendedLess);
    if (at == m_ExtendedGlyphs.end() || !SameKey(*at, key))
        return nullptr;
    return &*at;
}

void Font::GetCharacterRenderInfo(int character, int size, unsigned style, Rectf& vert, Rectf& uv, bool& flipped) const
{
    flipped = false;
    if (m_GridFont)
    {
        if (!GridIsUsable())
        {
            vert.Reset();
            uv.Reset();
            return;
        }
        UInt32 i = CharacterToIndex(character);
        // Cells run left to right, then down from the top of the texture. In a 16 x 16 grid, index
        // 65 is column 1, row 4: the top is 1 - 4/16 = 0.75, so the cell starts at (0.0625,
        // 0.6875) and is 0.0625 wide and high.
        int column = int(int16_t(i % UInt32(m_FontCountX)));
        int row = int(int16_t(i / UInt32(m_FontCountX)));
        float sx = 1.0F / float(m_FontCountX);
        float sy = 1.0F / float(m_FontCountY);
        float top = 1.0F - float(row) * sy;
        uv.Set(float(column) * sx, top - sy, sx, sy);
        // Grid glyphs all get the same unit quad, whatever the size or style asked for.
        vert.Set(0.0F, 0.0F, 1.0F, -1.0F);
        return;
    }
    const CharacterInfo* info = FindCharacterInfo(character, size, style);
    if (info == nullptr)
    {
        vert.Reset();
        uv.Reset();
        return;
    }
    vert = info->vert;
    uv = info->uv;
    flipped = info->flipped;
}

float Font::GetCharacterWidth(int character, int size, unsigned style) const
{
    if (m_GridFont)
    {
        // Back to a signed value, so characters before the start offset match the negative indices
        // WakeUp stored.
        int index = int(CharacterToIndex(character));
        auto at = std::lower_bound(m_PerCharacterKerningLookup.begin(), m_PerCharacterKerningLookup.end(), index,
                                   [](const std::pair<int, float>& e, int i) { return e.first < i; });
        // The entry scales the font-wide spacing rather than replacing it: 0.5 with a spacing of
        // 1.2 gives 0.6. Characters without an entry use the spacing alone.
        if (at != m_PerCharacterKerningLookup.end() && at->first == index)
            return at->second * m_Kerning;
        return m_Kerning;
    }
    const CharacterInfo* info = FindCharacterInfo(character, size, style);
    // A character without a glyph takes up no width.
    return info ? info->width * m_Kerning : 0.0F;
}

float Font::GetTabUnitWidth() const
{
    // A grid font measures the tab character's own cell; other fonts use the width of a space.
    return GetCharacterWidth(m_GridFont ? 9 : 32, 0, 0);
}

float Font::GetLineSpacing(int size) const
{
    // Scales the spacing with the requested size: size 32 in a font of size 16 with spacing 1.5
    // gives 3. A zero on either side means no scaling, which also avoids dividing by zero.
    if (size != 0 && m_FontSize != 0)
        return float(size) * m_LineSpacing / float(m_FontSize);
    return m_LineSpacing;
}

float Font::GetCellTexelScale() const
{
    if (!m_GridFont)
        return 1.0F;
    Texture* texture = m_Texture;
    // A font without a texture of its own falls back to the main texture of its default material.
    if (texture == nullptr)
    {
        if (Vexel::Material* material = m_DefaultMaterial)
            texture = material->GetTexture(gMainTexProperty.index);
    }
    if (texture == nullptr)
    {
        ErrorStringObject("Unable to find texture for font", this);
        return 1.0F;
    }
    // A texture narrower than the column count (or no columns) would make
    // the cell zero texels wide: such a grid is drawn one texel per unit.
    int cellWidth = m_FontCountX > 0 ? texture->GetDataWidth() / m_FontCountX : 0;
    if (cellWidth <= 0)
        return 1.0F;
    // A texture 256 texels wide with 16 columns has cells of 16 texels, giving 0.0625 units per
    // texel.
    return 1.0F / float(cellWidth);
}

const KerningValues::value_type* Font::FindKerningPair(UInt16 first, UInt16 second) const
{
    const std::vector<KerningValues::value_type>& pairs = m_KerningValues.pairs;
    KerningPair key(first, second);
    auto at = std::lower_bound(pairs.begin(), pairs.end(), key,
                               [](const KerningValues::value_type& e, const KerningPair& k) { return KerningPairLess(e.first, k); });
    // The search stops at the first pair not less than the key; it is a match only if the key is
    // not less than it either.
    if (at == pairs.end() || KerningPairLess(key, at->first))
        return nullptr;
    return &*at;
}

void Font::TextMeshAdapter::PrepareText(const UTF16String& text, int size, int style)
{
    m_Font.CacheFontForText(text.text, text.length, size, unsigned(style));
}

bool Font::TextMeshAdapter::GetKerning(uint16_t left, uint16_t right, float& amount) const
{
    const KerningValues::value_type* entry = m_Font.FindKerningPair(left, right);
    // The amount is left untouched when the pair has no entry, so callers must check the result
    // first.
    if (entry == nullptr)
        return false;
    amount = entry->second;
    return true;
}

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_FontCountX, "m_FontCountX");
    transfer.Transfer(m_FontCountY, "m_FontCountY");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning", 0x40000);
    // Has to come before the glyph list, because the branch below tests the value just read.
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // A dynamic font's glyph list is of no use here: read and dropped, written empty.
    if (m_ConvertCase == kDynamicFont && (transfer.IsReading() || transfer.IsWriting()))
    {
        std::vector<CharacterInfo> scratch;
        transfer.Transfer(scratch, "m_CharacterRects");
        m_CharacterRects.clear();
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_KerningValues, "m_KerningValues");
    transfer.Transfer(m_GridFont, "m_GridFont");
    transfer.Align();
    transfer.Transfer(m_FontData, "m_FontData");
    // The size is stored as a float but kept as an int, so it passes through a temporary, and a
    // stored 12.7 reads as 12.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize");
    // A size a damaged file makes too large (or not a number) reads as 0
    // rather than overflowing the conversion.
    if (transfer.IsReading())
        m_FontSize = std::isfinite(fontSize) && std::fabs(fontSize) < 1e9F ? int(fontSize) : 0;
    transfer.Transfer(m_Ascent, "m_Ascent");
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle");
    transfer.Transfer(m_FontNames, "m_FontNames");
}

IMPLEMENT_CLASS_HAS_INIT(Font)
IMPLEMENT_OBJECT_SERIALIZE(Font)
