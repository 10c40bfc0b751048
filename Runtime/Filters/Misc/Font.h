#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Math/Rect.h"

class Texture;
namespace Vexel
{
    class Material;
}

// One glyph: where it sits on the font texture (uv, normalised) and where its
// quad goes relative to the pen (vert, font units, y up), with its advance.
// Size, style and the flipped flag are never stored in files.
struct CharacterInfo
{
    UInt32 index = 0xFFFFFFFFu;
    Rectf uv;
    Rectf vert;
    float width = 0.0F;
    int size = 0;
    UInt32 style = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.TransferWithTypeString(index, "index", "unsigned int");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
    }
};

// Two character codes whose pair gets extra advance.
typedef std::pair<UInt16, UInt16> KerningPair;

// The order kerning pairs are stored and searched in: each code through its
// low byte taken as a signed 8-bit value, first then second. Files are
// written sorted this way, so a search in another order misses pairs.
bool KerningPairLess(const KerningPair& a, const KerningPair& b);

// The pair kerning table, kept in stored order (never re-sorted on reading).
struct KerningValues
{
    typedef std::pair<KerningPair, float> value_type;
    std::vector<value_type> pairs;

    static const char* GetTypeString() { return "map"; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferSTLStyleArray(pairs, 0); }
};

// The asset that turns character codes into textured glyph quads: a grid of
// equal cells, or a list of glyphs. Dynamic fonts (outlines rasterised at run
// time) are recognised in data but draw nothing here.
class Font : public NamedObject
{
    REGISTER_DERIVED_CLASS(Font, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Font)
public:
    enum { kDynamicFont = -2 };

    Font(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Font() override;

    static void InitializeClass();
    static void CleanupClass();

    void WakeUp(int mode) override;
    void ResetToDefaults() override;

    UInt32 CharacterToIndex(int character) const;
    void GetCharacterRenderInfo(int character, int size, unsigned style, Rectf& vert, Rectf& uv, bool& flipped) const;
    float GetCharacterWidth(int character, int size = 0, unsigned style = 0) const;
    float GetTabUnitWidth() const;
    float GetLineSpacing(int size = 0) const;
    float GetCellTexelScale() const;
    // Null when the pair has no entry.
    const KerningValues::value_type* FindKerningPair(UInt16 first, UInt16 second) const;
    bool CacheFontForText(const UInt16* text, int length, int size, unsigned style);

    bool IsGridFont() const { return m_GridFont; }
    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    bool HasKerningValues() const { return !m_KerningValues.pairs.empty(); }

    // Fields, for importers and tests; a change to the glyph list or the
    // per-character kerning takes effect at the next WakeUp.
    int m_AsciiStartOffset;
    int m_FontCountX;
    int m_FontCountY;
    float m_Kerning;
    float m_LineSpacing;
    std::vector<std::pair<int, float>> m_PerCharacterKerning;
    int m_ConvertCase;
    PPtr<Vexel::Material> m_DefaultMaterial;
    std::vector<CharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    bool m_GridFont;
    std::vector<UInt8> m_FontData;
    int m_FontSize;
    float m_Ascent;
    UInt32 m_DefaultStyle;
    std::vector<std::string> m_FontNames;

    TextMeshFont& GetTextMeshFont() { return m_TextMeshFont; }

private:
    void CacheRects();
    void AddCharacterInfoEntry(const CharacterInfo& info);
    bool ResetCachedTexture();
    // The record a per-character query selects; null when there is none.
    const CharacterInfo* FindCharacterInfo(int character, int size, unsigned style) const;
    bool GridIsUsable() const;

    class TextMeshAdapter : public TextMeshFont
    {
    public:
        explicit TextMeshAdapter(Font& font) : m_Font(font) {}
        int GetInstanceID() const override { return m_Font.Object::GetInstanceID(); }
        bool IsDynamic() const override { return m_Font.IsDynamic(); }
        void PrepareText(const UTF16String& text, int size, int style) override;
        float GetLineSpacing(int size) const override { return m_Font.GetLineSpacing(size); }
        float GetCharacterAdvance(uint16_t c, int size, int style) const override { return m_Font.GetCharacterWidth(c, size, unsigned(style)); }
        void GetCharacterRenderInfo(uint16_t c, int size, int style, Rectf& vertices, Rectf& uvs, bool& flipped) const override
        {
            m_Font.GetCharacterRenderInfo(c, size, unsigned(style), vertices, uvs, flipped);
        }
        bool HasKerning() const override { return m_Font.HasKerningValues(); }
        bool GetKerning(uint16_t left, uint16_t right, float& amount) const override;

    private:
        Font& m_Font;
    };

    CharacterInfo m_AsciiGlyphs[256];
    std::vector<CharacterInfo> m_ExtendedGlyphs; // sorted by (index, size, style)
    std::vector<std::pair<int, float>> m_PerCharacterKerningLookup; // sorted by glyph index
    // Dynamic-font packing state: carried, never filled on this platform.
    std::vector<std::pair<int, int>> m_FreePositions;
    int m_TexWidth;
    int m_TexHeight;
    mutable bool m_ReportedEmptyGrid;
    TextMeshAdapter m_TextMeshFont;
};

// The built-in font "Arial.ttf"; null (and tried again next time) while it
// cannot be loaded.
Font* GetDefaultFont();
