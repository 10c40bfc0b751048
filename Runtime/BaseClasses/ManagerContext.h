#pragma once
#include "Runtime/BaseClasses/BaseObject.h"

class GameManager;

// The fixed table through which every subsystem reaches the managers.
struct ManagerContext
{
    enum Slot
    {
        kPlayerSettings = 0,
        kInputManager = 1,
        kTagManager = 2,
        kAudioManager = 3,
        kScriptMapper = 4,
        kMonoManager = 5,
        kRenderManager = 6,
        kTimeManager = 7,
        kAnimationManager = 8,
        kDelayedCallManager = 9,
        kPhysicsManager = 10,
        kBuildSettings = 11,
        kNotificationManager = 12,
        kQualitySettings = 13,
        kResourceManager = 14,
        kNetworkManager = 15,
        kMasterServerInterface = 16,
        kGlobalManagerCount = 17,
        kScene = 17,
        kRenderSettings = 18,
        kHaloManager = 19,
        kLightmapSettings = 20,
        kManagerCount = 21,
    };

    Object* m_Managers[kManagerCount];
    int m_ManagerClassIDs[kManagerCount];

    // Fills the class IDs from the slots' class names; -1 for a name that is
    // not registered.
    void InitializeClassIDs();
};

// The registered class name of a slot ("PlayerSettings" for slot 0).
const char* GetManagerContextSlotClassName(int slot);

ManagerContext& GetManagerContext();
Object& GetManagerFromContext(int slot);
Object* GetManagerPtrFromContext(int slot);
GameManager* GetGameManagerFromContext(int slot);
void SetManagerInContext(int slot, Object* manager);
void SetManagerPtrInContext(int slot, Object* manager);
