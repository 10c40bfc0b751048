// A serialized file from untrusted bytes, taken through everything the
// player does with one: its objects read as a level is (the whole table at
// once, then integrated: repaired and woken), read again as assets are (each
// object dereferenced on its own), the managers among them put in their
// slots (the missing ones made with their defaults, as the player makes
// them) for a few frames of the player loop, and everything destroyed.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "fuzz/EngineFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
// The bytes cut into the memory cache's blocks, as a container's files are.
struct MemoryBlocks
{
    std::vector<uint8_t> storage;
    std::vector<uint8_t*> blocks;
    MemoryBlocks(const uint8_t* data, size_t size) : storage(data, data + size)
    {
        for (size_t at = 0; at < storage.size(); at += MemoryCacherReadBlocks::kBlockSize)
            blocks.push_back(storage.data() + at);
        if (blocks.empty())
            blocks.push_back(storage.data());
    }
};

// The audio manager the player would make opens an audio device, which costs
// far more than reading an input: one is made once and kept in its slot
// across inputs, and an audio manager read from an input wakes without a
// device of its own (only the context's manager owns the sound system).
Object* gKeptAudioManager = nullptr;

void KeepAnAudioManagerInItsSlot()
{
    if (gKeptAudioManager == nullptr)
        gKeptAudioManager = CreateDefaultManager(GetManagerContext().m_ManagerClassIDs[ManagerContext::kAudioManager]);
    if (GetManagerPtrFromContext(ManagerContext::kAudioManager) == nullptr)
        SetManagerInContext(ManagerContext::kAudioManager, gKeptAudioManager);
}

void PutManagersInTheirSlots()
{
    std::vector<Object*> managers;
    Object::FindAllDerivedObjectPointers(ClassID_GameManager, &managers);
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        // An input's own audio manager serves in place of the kept one.
        const bool kept = slot == ManagerContext::kAudioManager && GetManagerPtrFromContext(slot) == gKeptAudioManager;
        if (context.m_ManagerClassIDs[slot] == -1 || (GetManagerPtrFromContext(slot) != nullptr && !kept))
            continue;
        for (Object* manager : managers)
            if (manager != gKeptAudioManager && manager->IsDerivedFrom(context.m_ManagerClassIDs[slot]))
            {
                SetManagerInContext(slot, manager);
                break;
            }
        // As the player does for a global manager its data lacks.
        if (GetManagerPtrFromContext(slot) == nullptr && slot < ManagerContext::kGlobalManagerCount)
            SetManagerInContext(slot, CreateDefaultManager(context.m_ManagerClassIDs[slot]));
    }
}
} // namespace

// The engine starts once, before the first input: started inside the first
// input its cost would count against that input's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartEngineForFuzzing();
    KeepAnAudioManagerInItsSlot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartEngineForFuzzing();
    KeepAnAudioManagerInItsSlot();
    const std::set<SInt32> before = LiveObjectIDs();
    InitPersistentManager();
    PersistentManager& pm = *GetPersistentManager();
    MemoryBlocks level(data, size), assets(data, size);

    if (pm.LoadMemoryStream("level", level.blocks.data(), 0, size))
    {
        pm.LoadWholeFile("level", nullptr, nullptr, -1, true);
        pm.IntegrateLoadedObjects();
    }
    if (pm.LoadMemoryStream("assets", assets.blocks.data(), 0, size))
    {
        std::vector<LocalIdentifierInFileType> ids;
        if (SerializedFile* file = pm.OpenSerializedFile("assets"))
            file->ListLocalIDs(ids);
        for (LocalIdentifierInFileType localID : ids)
            PPtr<Object>(pm.InstanceIDForPathAndLocalID("assets", localID)).Dereference();
    }

    PutManagersInTheirSlots();
    for (int frame = 0; frame < 3; ++frame)
    {
        GetFuzzClock().now += 1.0 / 30.0;
        PlayerLoop();
    }

    DestroyObjectsMadeSince(before);
    CleanupPersistentManager();
    return 0;
}
