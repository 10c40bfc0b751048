#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Names of tags and layers. Game objects store only the numbers; the names
// live in these process-wide tables, built-in entries first, then the
// project's own, read with the tag manager.

enum
{
    kUntagged = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kNumLayers = 32,
    kFirstUserLayer = 8,
    kDefaultLayer = 0,
};

// "" for a number without a name.
std::string TagToString(uint32_t tag);
// -1 for a name that is not registered.
int StringToTag(const std::string& name);
// -1 for a name that is not registered.
int LayerNameToIndex(const std::string& name);
// The names of the registered tag numbers first..last, in ascending number.
std::vector<std::string> GetTagNamesInRange(uint32_t first, uint32_t last);
// The name stored for a layer index 0-31 ("" when unnamed or out of range).
std::string LayerToString(int index);

// First registration wins; duplicates are reported and ignored.
void RegisterDefaultTag(uint32_t tag, const std::string& name);
void RegisterDefaultLayer(int index, const std::string& name);
// Empties all tables, then registers the built-in tags and layers.
void RegisterDefaultTagsAndLayers();

// The object that duplicate-name messages are reported against.
void SetTagsMessageObjectInstanceID(int instanceID);
