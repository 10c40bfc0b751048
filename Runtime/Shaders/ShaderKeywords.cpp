/*
 * Gives keywords and tag texts small integers, so that variants and tags can be compared without
 * strings. Both registries fill on demand and number a new name by their current size, which works
 * because entries are never removed singly. Cleanup drops a registry at once, so numbers obtained
 * earlier must not be used after it.
 */
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/Word.h"

namespace
{
    std::map<std::string, int>* gKeywords = nullptr;

    // The position is the bit number: SPOT is 0 and SOFTPARTICLES_ON is 15, so the first new name
    // gets 16. Reordering the list changes the masks.
    const char* const kFixedKeywords[] = {
        "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF",
        "SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES",
        "SHADOWS_NATIVE", "LIGHTMAP_OFF", "LIGHTMAP_ON", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON",
    };

    struct CaseInsensitiveLess
    {
        bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a, b) < 0; }
    };
    typedef std::map<std::string, ShaderTagID, CaseInsensitiveLess> TagMap;
    TagMap& Tags()
    {
        static TagMap tags;
        return tags;
    }
}

ShaderKeywordSet& ShaderKeywords::GetGlobalSet()
{
    static ShaderKeywordSet set = 0;
    return set;
}

int ShaderKeywords::GetIndex(const std::string& name)
{
    if (!gKeywords)
    {
        gKeywords = new std::map<std::string, int>;
        for (int i = 0; i < (int)(sizeof(kFixedKeywords) / sizeof(kFixedKeywords[0])); ++i)
            (*gKeywords)[kFixedKeywords[i]] = i;
    }
    std::map<std::string, int>::const_iterator it = gKeywords->find(name);
    if (it != gKeywords->end())
        return it->second;
    // The answer 31 is outside the range Enable and Disable accept, so a surplus keyword has no
    // effect there.
    if ((int)gKeywords->size() >= kMaxShaderKeywords)
        return kMaxShaderKeywords;
    // Read before the insertion below, which makes the map larger.
    int index = (int)gKeywords->size();
    (*gKeywords)[name] = index;
    return index;
}

void ShaderKeywords::Cleanup()
{
    delete gKeywords;
    gKeywords = nullptr;
}

ShaderTagID ShaderTags::GetID(const std::string& text)
{
    TagMap& tags = Tags();
    TagMap::const_iterator it = tags.find(text);
    if (it != tags.end())
        return it->second;
    ShaderTagID id = (ShaderTagID)tags.size();
    tags.insert(std::make_pair(text, id));
    return id;
}

std::string ShaderTags::GetName(ShaderTagID id)
{
    const TagMap& tags = Tags();
    // The map is ordered by text, so finding a name by ID takes a walk through the entries.
    for (TagMap::const_iterator it = tags.begin(); it != tags.end(); ++it)
        if (it->second == id)
            return it->first;
    return "<unknown tag>";
}

void ShaderTags::Cleanup()
{
    Tags().clear();
}
