/*
 * Keeps the process-wide table that turns shader property names into integer IDs and back. Init
 * looks a name up and registers it when it is new, using a tagged slot for names found in the
 * built-in tables and a running counter for the rest. GetName answers tagged IDs from those tables
 * without locking and searches the map only for ordinary ones. The map and the counter are touched
 * only while gLock is held.
 */
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace
{
    // The keys are plain pointers, so they must be ordered by their text; the default order would
    // compare addresses.
    struct CStringLess
    {
        bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
    };
    typedef std::map<const char*, int, CStringLess> NameMap;

    // Names are registered from the main thread and from the loading thread
    // while objects are read, so the registry takes a lock of its own.
    std::mutex gLock;
    NameMap* gNames = nullptr;
    int gNextIndex = 0;
}

void FastPropertyName::Init(const char* name)
{
    std::lock_guard<std::mutex> guard(gLock);
    if (!gNames)
        gNames = new NameMap;
    NameMap::iterator it = gNames->find(name);
    if (it != gNames->end())
    {
        index = it->second;
        return;
    }
    int slot;
    int id;
    // The first table that knows the name decides the tag: vector slot 5 becomes 0x40000005.
    if (FindBuiltinVectorParam(name, &slot))
        id = slot | kFastPropertyBuiltinVector;
    else if (FindBuiltinMatrixParam(name, &slot))
        id = slot | kFastPropertyBuiltinMatrix;
    else if (FindBuiltinTextureParam(name, &slot))
        id = slot | kFastPropertyBuiltinTexture;
    else
        id = gNextIndex++;
    // The map stores only the pointer, and a caller's buffer may be short-lived, as when a name is
    // read from a file. CleanupFastPropertyNames frees this copy.
    size_t length = strlen(name) + 1;
    char* copy = (char*)malloc(length);
    memcpy(copy, name, length);
    gNames->insert(std::make_pair((const char*)copy, id));
    index = id;
}

const char* FastPropertyName::GetName(int id)
{
    // This must come before the switch: -1 has both tag bits set and would be taken for a texture.
    if (id == -1)
        return "<noninit>";
    const char* builtin = nullptr;
    switch (id & kFastPropertyBuiltinMask)
    {
    case kFastPropertyBuiltinTexture:
        builtin = GetBuiltinTextureParamName(id & kFastPropertyIndexMask);
        return builtin ? builtin : "<noninit>";
    case kFastPropertyBuiltinVector:
        // Alias names never own a slot: a slot reads as its first name.
        if ((id & kFastPropertyIndexMask) < kShaderVecCount)
            builtin = GetBuiltinVectorParamName(id & kFastPropertyIndexMask);
        return builtin ? builtin : "<noninit>";
    case kFastPropertyBuiltinMatrix:
        if ((id & kFastPropertyIndexMask) < kShaderMatCount)
            builtin = GetBuiltinMatrixParamName(id & kFastPropertyIndexMask);
        return builtin ? builtin : "<noninit>";
    default:
        break;
    }
    std::lock_guard<std::mutex> guard(gLock);
    if (!gNames)
        return "<noninit>";
    for (NameMap::const_iterator it = gNames->begin(); it != gNames->end(); ++it)
        if (it->second == id)
            return it->first;
    return "<noninit>";
}

void CleanupFastPropertyNames()
{
    std::lock_guard<std::mutex> guard(gLock);
    if (!gNames)
        return;
    for (NameMap::iterator it = gNames->begin(); it != gNames->end(); ++it)
        free((void*)it->first);
    delete gNames;
    gNames = nullptr;
}
