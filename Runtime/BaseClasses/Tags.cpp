/*
 * Holds the process-wide tables that translate tags and layers between number and name. Lookups
 * read them directly and answer with an empty string or -1 when nothing matches. A rebuild starts
 * with RegisterDefaultTagsAndLayers, which empties the tables and enters the built-in names;
 * project names are registered after it, because earlier entries win.
 */
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Utilities/LogAssert.h"

#include <map>

namespace
{
    struct TagTables
    {
        std::map<std::string, uint32_t> tagByName;
        std::map<uint32_t, std::string> nameByTag;
        std::map<std::string, int> layerByName;
        std::string layerNames[kNumLayers];
        // Nonzero only while the tag manager registers what it has read; the rebuild does not
        // reset it, so duplicates found then are reported against that manager.
        int messageObject = 0;
    };

    TagTables& Tables()
    {
        static TagTables tables;
        return tables;
    }

    void Report(const std::string& message)
    {
        LogStringWithLocation(message, 0, __FILE__, __LINE__, kLog, Tables().messageObject, 0);
    }
}

std::string TagToString(uint32_t tag)
{
    const auto& names = Tables().nameByTag;
    auto it = names.find(tag);
    return it == names.end() ? std::string() : it->second;
}

int StringToTag(const std::string& name)
{
    const auto& tags = Tables().tagByName;
    auto it = tags.find(name);
    return it == tags.end() ? -1 : static_cast<int>(it->second);
}

int LayerNameToIndex(const std::string& name)
{
    const auto& layers = Tables().layerByName;
    auto it = layers.find(name);
    return it == layers.end() ? -1 : it->second;
}

std::vector<std::string> GetTagNamesInRange(uint32_t first, uint32_t last)
{
    std::vector<std::string> names;
    const auto& byTag = Tables().nameByTag;
    for (auto it = byTag.lower_bound(first); it != byTag.end() && it->first <= last; ++it)
        names.push_back(it->second);
    return names;
}

std::string LayerToString(int index)
{
    if (index < 0 || index >= kNumLayers)
        return std::string();
    return Tables().layerNames[index];
}

void RegisterDefaultTag(uint32_t tag, const std::string& name)
{
    TagTables& t = Tables();
    // The two maps are filled independently. Registering 20000 as "Player" after the built-ins is
    // reported, StringToTag("Player") stays 6, yet TagToString(20000) gives "Player". Repeated
    // empty names pass silently.
    if (!t.tagByName.emplace(name, tag).second && !name.empty())
        Report("Default GameObject Tag: " + name + " already registered");
    if (!t.nameByTag.emplace(tag, name).second)
        Report("Default GameObject Tag for name: " + name + " already registered");
}

void RegisterDefaultLayer(int index, const std::string& name)
{
    TagTables& t = Tables();
    if (index < 0 || index >= kNumLayers)
        return;
    if (!t.layerByName.emplace(name, index).second && !name.empty())
        Report("Default GameObject BitMask: " + name + " already registered");
    // An empty string marks a free slot, so an unnamed layer can still be named later, while a
    // named one keeps its first name.
    if (!t.layerNames[index].empty())
        Report("Default GameObject BitMask for name: " + name + " already registered");
    else
        t.layerNames[index] = name;
}

void RegisterDefaultTagsAndLayers()
{
    TagTables& t = Tables();
    // Without this clearing, names from the previous project data would win over the new ones.
    t.tagByName.clear();
    t.nameByTag.clear();
    t.layerByName.clear();
    for (std::string& name : t.layerNames)
        name.clear();

    RegisterDefaultTag(kUntagged, "Untagged");
    RegisterDefaultTag(kRespawnTag, "Respawn");
    RegisterDefaultTag(kFinishTag, "Finish");
    RegisterDefaultTag(kEditorOnlyTag, "EditorOnly");
    RegisterDefaultTag(kMainCameraTag, "MainCamera");
    RegisterDefaultTag(kGameControllerTag, "GameController");
    RegisterDefaultTag(kPlayerTag, "Player");

    RegisterDefaultLayer(0, "Default");
    RegisterDefaultLayer(1, "TransparentFX");
    RegisterDefaultLayer(2, "Ignore Raycast");
    RegisterDefaultLayer(4, "Water");
}

void SetTagsMessageObjectInstanceID(int instanceID)
{
    Tables().messageObject = instanceID;
}
