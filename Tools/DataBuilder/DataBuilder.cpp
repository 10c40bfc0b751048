/*
 * Creates each global manager with its default values, serializes them all into one file image in
 * memory, then destroys them.
 */
#include "Tools/DataBuilder/DataBuilder.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"

std::vector<uint8_t> BuildGlobalManagersFile(const SerializedFileWriterSettings& settings, std::vector<std::string>* skipped)
{
    SerializedFileWriter writer(settings);
    std::vector<Object*> made;
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        // The ID follows the slot, not the number of managers written: if slot 2 is skipped, slot
        // 3 still gets ID 4.
        const char* name = GetManagerContextSlotClassName(slot);
        int classID = Object::StringToClassID(name);
        Object* manager = classID >= 0 ? Object::CreateObjectFromClassID(classID, 0, &gDefaultAllocator, kCreateLocked) : nullptr;
        // Construction alone leaves some managers' settings unset (zero
        // quality levels); their defaults are what ResetToDefaults gives.
        if (manager)
            manager->ResetToDefaults();
        if (manager == nullptr || !writer.AddObject(slot + 1, *manager))
        {
            if (skipped)
                skipped->push_back(name);
        }
        // A manager the writer rejected is listed too, so it is also destroyed.
        if (manager)
            made.push_back(manager);
    }
    std::vector<uint8_t> bytes = writer.Build();
    // Destruction waits until Build has returned, so the objects are alive while the file is laid
    // out.
    for (Object* manager : made)
        DestroySingleObject(manager);
    return bytes;
}
