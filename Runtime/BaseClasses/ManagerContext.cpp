/*
 * Keeps the process-wide manager table and gives access to it by slot number. Reads and writes go
 * through ValidSlot, so a bad slot logs an error and then yields null or leaves the table alone.
 * Slot 0 also answers the log's question whether the console is open.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Entry i belongs to the slot with value i, so a new slot needs its name at the same position.
const char* const kSlotClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager",
    "RenderManager", "TimeManager", "AnimationManager", "DelayedCallManager", "PhysicsManager",
    "BuildSettings", "NotificationManager", "QualitySettings", "ResourceManager", "NetworkManager",
    "MasterServerInterface", "Scene", "RenderSettings", "HaloManager", "LightmapSettings",
};

// Zero-initialised before any constructor runs.
ManagerContext gManagerContext;

// The log console stays closed until the player settings exist.
bool IsLogConsoleOpen()
{
    return gManagerContext.m_Managers[ManagerContext::kPlayerSettings] != nullptr;
}

bool ValidSlot(int slot)
{
    if (slot >= 0 && slot < ManagerContext::kManagerCount)
        return true;
    ErrorString("Manager context slot out of range");
    return false;
}
} // namespace

const char* GetManagerContextSlotClassName(int slot)
{
    return slot >= 0 && slot < ManagerContext::kManagerCount ? kSlotClassNames[slot] : "";
}

void ManagerContext::InitializeClassIDs()
{
    // The classes have to be registered by now: a name looked up too early stays at -1.
    for (int i = 0; i < kManagerCount; ++i)
        m_ManagerClassIDs[i] = Object::StringToClassID(kSlotClassNames[i]);
    // Start-up may write the table directly; the console follows slot 0 from now on.
    SetLogConsoleOpenQuery(&IsLogConsoleOpen);
}

ManagerContext& GetManagerContext()
{
    return gManagerContext;
}

Object& GetManagerFromContext(int slot)
{
    // The slot must be valid and filled, because a reference cannot express an empty one.
    return *GetManagerPtrFromContext(slot);
}

Object* GetManagerPtrFromContext(int slot)
{
    if (!ValidSlot(slot))
        return nullptr;
    return gManagerContext.m_Managers[slot];
}

GameManager* GetGameManagerFromContext(int slot)
{
    // The cast is unchecked, so a filled slot has to hold a GameManager.
    return static_cast<GameManager*>(GetManagerPtrFromContext(slot));
}

void SetManagerInContext(int slot, Object* manager)
{
    if (!ValidSlot(slot))
        return;
    // The table keeps a bare pointer: the previous manager is not destroyed, and null empties the
    // slot.
    gManagerContext.m_Managers[slot] = manager;
    if (slot == ManagerContext::kPlayerSettings)
        SetLogConsoleOpenQuery(&IsLogConsoleOpen);
}

void SetManagerPtrInContext(int slot, Object* manager)
{
    SetManagerInContext(slot, manager);
}

