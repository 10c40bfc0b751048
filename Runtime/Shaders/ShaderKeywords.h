#pragma once
#include <cstdint>
#include <map>
#include <string>

// Keywords name the variants of a shader program; a set of them is a mask.
typedef uint32_t ShaderKeywordSet;

enum { kMaxShaderKeywords = 31 };

namespace ShaderKeywords
{
    // The keyword's bit number. New names are registered while fewer than 31
    // are known; past that every new name answers 31 and is not remembered.
    int GetIndex(const std::string& name);
    void Cleanup();

    // The process-wide set of enabled keywords that passes are chosen by.
    ShaderKeywordSet& GetGlobalSet();
    inline void Enable(int index) { if (index >= 0 && index < kMaxShaderKeywords) GetGlobalSet() |= 1u << index; }
    inline void Disable(int index) { if (index >= 0 && index < kMaxShaderKeywords) GetGlobalSet() &= ~(1u << index); }
    inline bool IsEnabled(int index) { return index >= 0 && index < kMaxShaderKeywords && (GetGlobalSet() & (1u << index)) != 0; }
}

// Tag names and values interned to small integers, compared without regard
// to letter case; the text registered first is the one kept.
typedef int ShaderTagID;
typedef std::map<ShaderTagID, ShaderTagID> ShaderTagMap;

namespace ShaderTags
{
    ShaderTagID GetID(const std::string& text);
    std::string GetName(ShaderTagID id); // "<unknown tag>" when never handed out
    // Empties the registry (shader-system shutdown); numbering restarts.
    void Cleanup();
}
