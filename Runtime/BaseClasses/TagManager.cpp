#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

namespace
{
    // Field names outlive the transfer: type trees may keep pointers to them.
    const char* LayerFieldName(int index)
    {
        static char names[kNumLayers][32];
        static bool made = false;
        if (!made)
        {
            for (int i = 0; i < kNumLayers; ++i)
                snprintf(names[i], sizeof names[i], i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", i);
            made = true;
        }
        return names[index];
    }
}

TagManager::TagManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
{
}

TagManager::~TagManager()
{
}

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);

    std::vector<std::string> tags;
    std::string layers[kNumLayers];
    if (transfer.IsWriting())
    {
        tags = GetTagNamesInRange(kFirstUserTag, kLastUserTag);
        // Stored lists end in an empty entry; one read back ends in it
        // already and is written unchanged.
        if (tags.empty() || !tags.back().empty())
            tags.push_back(std::string());
        for (int i = 0; i < kNumLayers; ++i)
            layers[i] = LayerToString(i);
    }

    transfer.Transfer(tags, "tags", 0x800);
    for (int i = 0; i < kNumLayers; ++i)
        transfer.Transfer(layers[i], LayerFieldName(i), i < kFirstUserLayer ? 0x810 : 0x800);

    if (transfer.IsReading())
    {
        if constexpr (requires { transfer.HasReadFailed(); })
        {
            // A damaged store must not replace the names already in use.
            if (transfer.HasReadFailed())
            {
                ErrorStringObject("The stored tags and layers could not be read; keeping the current ones", this);
                return;
            }
        }
        SetTagsMessageObjectInstanceID(GetInstanceID());
        RegisterDefaultTagsAndLayers();
        for (size_t n = 0; n < tags.size(); ++n)
            RegisterDefaultTag(kFirstUserTag + static_cast<uint32_t>(n), tags[n]);
        // The built-in layer names stay whatever the file says for them.
        for (int i = kFirstUserLayer; i < kNumLayers; ++i)
            RegisterDefaultLayer(i, layers[i]);
        SetTagsMessageObjectInstanceID(0);
    }
}

TagManager& GetTagManager()
{
    return static_cast<TagManager&>(GetManagerFromContext(ManagerContext::kTagManager));
}

TagManager* GetTagManagerPtr()
{
    return static_cast<TagManager*>(GetManagerPtrFromContext(ManagerContext::kTagManager));
}

IMPLEMENT_CLASS(TagManager)
IMPLEMENT_OBJECT_SERIALIZE(TagManager)
