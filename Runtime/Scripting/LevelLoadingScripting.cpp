#include "Runtime/Scripting/LevelLoadingScripting.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/LevelServices.h"
#include "Runtime/Scripting/ScriptingObjectOperations.h"

#include <cstring>

namespace
{
void* CurrentDomain()
{
    return mono_domain_get();
}

void AttachLoadingThread(void* domain)
{
    mono_thread_attach(static_cast<MonoDomain*>(domain));
}

void DetachLoadingThread()
{
    if (MonoThread* thread = mono_thread_current())
        mono_thread_detach(thread);
}

void CollectAllGenerations()
{
    mono_gc_collect(mono_gc_max_generation());
}

void KeepOnLoad(Object& object)
{
    DontDestroyOnLoad(object);
}

// A script component whose script is the built-in "Terrain" script. Told
// by the script's instance ID against the built-in table's, so that asking
// never loads the script, nor reports it missing from a data folder that has
// none, once for every object of an additive load.
bool IsBuiltinTerrainScript(Object& object)
{
    MonoBehaviour* behaviour = dynamic_vexel_cast<MonoBehaviour>(&object);
    if (behaviour == nullptr)
        return false;
    const SInt32 scriptID = behaviour->GetScriptReference().GetInstanceID();
    if (scriptID == 0)
        return false;
    for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
        if (resource.classID == ClassID_MonoScript && std::strcmp(resource.name, "Terrain") == 0)
            return resource.instanceID == scriptID;
    return false;
}

// The Application bindings' view of the level state and the loading thread.
class EngineLevelServices : public LevelServices
{
public:
    int GetLoadedLevelIndex() override { return GetLoadedLevel(); }
    bool IsLoadingLevel() override { return GetPreloadManager().HasPendingOperations(); }
    bool IsBuildPlayerLevelLoaded(const std::string& name) override { return IsStreamedLevelLoaded(name); }
    int GetLoadingPriority() override { return GetPreloadManager().GetThreadPriority(); }
    void SetLoadingPriority(int priority) override { GetPreloadManager().SetThreadPriority(priority); }
};
EngineLevelServices gLevelServices;
} // namespace

void InstallLevelLoadingForScripting()
{
    PreloadManagerServices& preload = GetPreloadManagerServices();
    preload.GetScriptingDomain = &CurrentDomain;
    preload.AttachThreadToScripting = &AttachLoadingThread;
    preload.DetachThreadFromScripting = &DetachLoadingThread;
    GetGarbageCollectionServices().CollectManagedGarbage = &CollectAllGenerations;
    GetLevelLoadingHooks().CollectManagedGarbage = &CollectAllGenerations;
    GetLevelLoadingHooks().IsTerrainScript = &IsBuiltinTerrainScript;

    ScriptingEngineObjectOperations operations = GetScriptingEngineObjectOperations();
    operations.dontDestroyOnLoad = &KeepOnLoad;
    SetScriptingEngineObjectOperations(operations);
    SetLevelServices(&gLevelServices);
}
