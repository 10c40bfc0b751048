#pragma once
// What the fuzz targets that load engine objects share: the engine started
// as the player starts it (classes, messages, the component operations), a
// clock that moves only when asked, and a way back to a clean state after
// each input.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "fuzz/FuzzSupport.h"
#include "tests/Support/ScratchFolder.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

// Frame pacing sleeps through it: the clock moves instead of the fuzzer waiting.
struct FuzzClock : TimeSource
{
    double now = 0.0;
    double Now() override { return now; }
    void Sleep(double seconds) override { now += seconds > 0.0 && seconds < 1.0 ? seconds : 0.0; }
};

inline FuzzClock& GetFuzzClock()
{
    static FuzzClock clock;
    return clock;
}

inline void StartEngineForFuzzing()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    PrepareFuzzTarget(false);
    // Preferences some managers read as they wake stay out of the user's folder.
    static ScratchFolder folder("fuzz");
    if (!folder.Path().empty())
        setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
    RegisterAllClasses();
    Object::InitializeAllClasses();
    GetManagerContext().InitializeClassIDs();
    MessageHandler::InitializeMessageIDs();
    Object::PostInitializeAllClasses();
    MessageHandler::BuildClassForwarders();
    InstallGameObjectUtility();
    SetTimeSource(&GetFuzzClock());
}

// The IDs of every object in memory.
inline std::set<SInt32> LiveObjectIDs()
{
    std::vector<SInt32> ids;
    Object::FindAllDerivedObjects(ClassID_Object, &ids);
    return std::set<SInt32>(ids.begin(), ids.end());
}

// Every object made since `before` goes, as shutdown takes them: manager
// slots emptied first, game objects with their hierarchies, then whatever
// is left (components that lost their game object, assets).
inline void DestroyObjectsMadeSince(const std::set<SInt32>& before)
{
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        if (Object* manager = GetManagerPtrFromContext(slot); manager && before.count(manager->GetInstanceID()) == 0)
            SetManagerInContext(slot, nullptr);
    for (SInt32 id : LiveObjectIDs())
        if (before.count(id) == 0)
            if (Vexel::GameObject* go = dynamic_vexel_cast<Vexel::GameObject>(FindObjectByInstanceID(id)))
                DestroyObjectImmediate(go, true);
    for (SInt32 id : LiveObjectIDs())
        if (before.count(id) == 0)
            if (Object* object = FindObjectByInstanceID(id))
                DestroySingleObject(object);
}
