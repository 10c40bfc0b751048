#include "Runtime/Scripting/LevelLoadingScripting.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/LevelServices.h"
#include "Runtime/Scripting/ScriptingObjectOperations.h"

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

    ScriptingEngineObjectOperations operations = GetScriptingEngineObjectOperations();
    operations.dontDestroyOnLoad = &KeepOnLoad;
    SetScriptingEngineObjectOperations(operations);
    SetLevelServices(&gLevelServices);
}
