#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerBroadcast.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/RemapFunctors.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace
{
struct LevelState
{
    int loadedLevel = -1;
    std::set<SInt32> keepOnLoad;
    // The level failures already said this run, by data folder: another
    // folder (a run of its own) is told again.
    std::set<std::string> saidMissing;
    std::set<std::string> saidUnlisted;
    // A level was asked for and could not be had, and no level has been
    // switched to since.
    bool refusedSinceSwitch = false;
};

LevelState& State()
{
    static LevelState state;
    return state;
}

const int kKeepMark = 4;

// The level messages belong to the units that own them in the engine's
// history; log readers match them by those units and lines.
void LogFromUnit(const std::string& text, const char* unit, int line)
{
    LOG_AT_UNIT(text, kError, unit, line, 0);
}

template<class Hook, class... Args>
void Call(Hook hook, Args&&... args)
{
    if (hook != nullptr)
        hook(std::forward<Args>(args)...);
}

void DestroyLevelManagers()
{
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        Object* manager = context.m_Managers[slot];
        if (manager != nullptr && manager->IsDerivedFrom(ClassID_LevelGameManager))
        {
            SetManagerInContext(slot, nullptr);
            DestroySingleObject(manager);
        }
    }
}

GameManager* PhysicsManager()
{
    return dynamic_vexel_cast<GameManager>(GetManagerPtrFromContext(ManagerContext::kPhysicsManager));
}

void UnloadLevelFileUnlessInMemory(const std::string& levelPath)
{
    PersistentManager* pm = GetPersistentManager();
    if (pm != nullptr && !pm->IsFileLoaded(levelPath))
        pm->UnloadFile(levelPath);
}

void RunDelayedCallsOfLevelLoad()
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->Update(16);
}

void ApplyQualitySettings()
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(-1, false);
}

void AfterLevelLoadCleanup()
{
    LevelLoadingHooks& hooks = GetLevelLoadingHooks();
    Call(hooks.FlushTextMeshes);
    Call(hooks.ReleaseAllRenderTextures);
    Call(hooks.InvalidateDeviceState);
    Call(hooks.CollectManagedGarbage);
    Call(hooks.UpdateAllParticleSystems);
    Call(hooks.ProcessSceneUpdateQueue);
    if (GameManager* physics = PhysicsManager())
        physics->WakeUp(0);
    RunDelayedCallsOfLevelLoad();
}

void IntegrateLoadedLevel(const std::string& levelPath, const std::vector<SInt32>& managerIDs)
{
    ResetManagerContextFromLoaded(managerIDs);
    if (PersistentManager* pm = GetPersistentManager())
        pm->IntegrateLoadedObjects();
    UnloadLevelFileUnlessInMemory(levelPath);
    ValidateManagerContext();
    Call(GetLevelLoadingHooks().GarbageCollectSharedAssets, true);
    AfterLevelLoadCleanup();
    ApplyQualitySettings();
}

void UpdatePreloadingOfFrame()
{
    PreloadManager& preload = GetPreloadManager();
    preload.UpdatePreloading();
    // Before the frame's scripts, with no engine frame below holding a
    // wrapper, and only while the loading thread, which reads wrappers too,
    // has nothing to do.
    if (!preload.HasPendingOperations())
        Object::SettleYoungScriptingWrappers();
}

// The loads open it anyway: opened here it stays open for them.
bool CanOpenDataFile(const std::string& path)
{
    PersistentManager* pm = GetPersistentManager();
    if (pm == nullptr || pm->IsStreamOpen(path))
        return true;
    pm->Lock();
    const bool opened = pm->OpenSerializedFile(path) != nullptr;
    pm->Unlock();
    return opened;
}

// A file that opens but of whose listed objects a level load could read
// none (none of a class this engine makes, or local IDs out of the range a
// load can give) would bring an empty level that never reports in.
bool LevelObjectsUnreadable(const std::string& path)
{
    PersistentManager* pm = GetPersistentManager();
    if (pm == nullptr)
        return false;
    pm->Lock();
    bool unreadable = false;
    if (SerializedFile* file = pm->OpenSerializedFile(path))
    {
        std::vector<LocalIdentifierInFileType> localIDs;
        file->ListLocalIDs(localIDs);
        if (localIDs.empty())
            unreadable = !file->GetObjectTable().empty();
        else
        {
            const auto range = std::minmax_element(localIDs.begin(), localIDs.end());
            unreadable = !pm->CanPreallocateLocalIDs(*range.first, *range.second);
        }
    }
    pm->Unlock();
    return unreadable;
}

void InitializeBuiltinResources()
{
    GetBuiltinResourceManager().InitializeResources();
}
} // namespace

LevelLoadingHooks& GetLevelLoadingHooks()
{
    static LevelLoadingHooks hooks = {};
    return hooks;
}

int GetLoadedLevel()
{
    return State().loadedLevel;
}

void DontDestroyOnLoad(Object& object)
{
    State().keepOnLoad.insert(object.GetInstanceID());
}

bool IsKeptOnLoad(SInt32 instanceID)
{
    return State().keepOnLoad.count(instanceID) != 0;
}

bool LevelRefusedSinceLastSwitch()
{
    return State().refusedSinceSwitch;
}

bool PlayerLoadFirstLevel(std::string* why)
{
    State().keepOnLoad.clear();
    State().saidMissing.clear();
    State().saidUnlisted.clear();
    State().refusedSinceSwitch = false;
    State().loadedLevel = 0;
    ResetManagerContextFromLoaded(std::vector<SInt32>());

    PreloadManager& preload = GetPreloadManager();
    PreloadLevelOperation* operation = preload.LoadLevelAsync("mainData", "sharedassets0.assets", 0, PreloadLevelOperation::kLoadMainData, true);
    preload.WaitForAllOperations();
    bool done = operation->IsDone() && operation->GetLevelFailure().empty();
    if (why != nullptr)
        *why = operation->IsDone() ? operation->GetLevelFailure() : std::string("the load did not finish");
    operation->Release();

    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetClocks();
    return done;
}

void LevelSwitch(int levelIndex, const std::string& levelPath, const std::vector<SInt32>& managerIDs)
{
    LevelLoadingHooks& hooks = GetLevelLoadingHooks();
    Call(hooks.CloseKeyboard);

    // What a kept object references survives with it.
    std::set<int32_t> kept;
    for (SInt32 id : State().keepOnLoad)
        if (Object* object = FindObjectByInstanceID(id))
            CollectReferencedObjects(*object, kept);

    std::vector<SInt32> marked;
    std::vector<SInt32> deactivated;
    for (int32_t id : kept)
    {
        Object* object = FindObjectByInstanceID(id);
        if (object == nullptr)
            continue;
        if ((object->GetHideFlags() & kKeepMark) == 0)
        {
            // The object's own flag only: a game object would pass it on to
            // components that may carry the mark of their own.
            object->Object::SetHideFlags(object->GetHideFlags() | kKeepMark);
            marked.push_back(id);
        }
        Vexel::GameObject* gameObject = dynamic_vexel_cast<Vexel::GameObject>(object);
        if (gameObject != nullptr && gameObject->IsActiveInWorld())
        {
            deactivated.push_back(id);
            gameObject->Deactivate(1);
        }
    }

    DestroyWorld();

    for (SInt32 id : marked)
        if (Object* object = FindObjectByInstanceID(id))
            object->Object::SetHideFlags(object->GetHideFlags() & ~kKeepMark);

    State().loadedLevel = levelIndex;
    State().refusedSinceSwitch = false;
    IntegrateLoadedLevel(levelPath, managerIDs);
    // The new level's scripts that were not woken inside the integration (no
    // OnEnable, or disabled) are, before any of them hears of the load.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->Update(DelayedCallManager::kBeforeLevelWasLoaded);

    for (SInt32 id : deactivated)
    {
        Vexel::GameObject* gameObject = dynamic_vexel_cast<Vexel::GameObject>(FindObjectByInstanceID(id));
        if (gameObject != nullptr && !gameObject->IsActiveInWorld())
            gameObject->Activate();
    }

    BroadcastMessageToAllGameObjects(kOnLevelWasLoaded, MessageData::Int(levelIndex));
    Call(hooks.ReseedParticles);
}

void DestroyWorld()
{
    Call(GetLevelLoadingHooks().FlushCuller);

    std::vector<SInt32> gameObjects;
    Object::FindAllDerivedObjects(ClassID_GameObject, &gameObjects);
    for (SInt32 id : gameObjects)
    {
        // Children went with their parents.
        Object* object = FindObjectByInstanceID(id);
        if (object == nullptr || object->IsPersistent() || (object->GetHideFlags() & kKeepMark) != 0)
            continue;
        DestroyObjectImmediate(object);
    }
    DestroyLevelManagers();
    if (GameManager* physics = PhysicsManager())
        physics->AfterLevelLoaded();
}

void CompleteAdditiveLoad(const std::string& levelPath, const std::vector<SInt32>& loadedIDs)
{
    LevelLoadingHooks& hooks = GetLevelLoadingHooks();
    Object* loadedSettings = nullptr;
    for (SInt32 id : loadedIDs)
    {
        Object* object = FindObjectByInstanceID(id);
        if (object != nullptr && object->GetClassID() == ClassID_LightmapSettings)
        {
            loadedSettings = object;
            break;
        }
    }
    if (loadedSettings != nullptr)
    {
        Object* running = GetManagerPtrFromContext(ManagerContext::kLightmapSettings);
        if (running == loadedSettings)
            running = nullptr;
        int added = hooks.GetLightmapCount ? hooks.GetLightmapCount(*loadedSettings) : 0;
        if (added > 0 && running != nullptr)
        {
            int shift = hooks.GetLightmapCount ? hooks.GetLightmapCount(*running) : 0;
            if (shift > 0)
            {
                for (SInt32 id : loadedIDs)
                {
                    Object* object = FindObjectByInstanceID(id);
                    if (object == nullptr)
                        continue;
                    int index = 0;
                    // 254 and 255 mean no lightmap.
                    if (hooks.GetRendererLightmapIndex && hooks.GetRendererLightmapIndex(*object, index))
                    {
                        if (index >= 0 && index <= 253 && hooks.SetRendererLightmapIndex)
                            hooks.SetRendererLightmapIndex(*object, index + shift);
                    }
                    else if (hooks.IsTerrainScript && hooks.IsTerrainScript(*object))
                    {
                        if (Vexel::Component* component = dynamic_vexel_cast<Vexel::Component>(object))
                            component->SendMessage(kShiftLightmapIndex, MessageData::Int(shift));
                    }
                }
            }
            Call(hooks.AppendLightmaps, *running, *loadedSettings);
        }
        DestroySingleObject(loadedSettings);
    }
    UnloadLevelFileUnlessInMemory(levelPath);
}

void SetUpMainData(const std::vector<SInt32>& managerIDs)
{
    DestroyLevelManagers();
    ResetManagerContextFromLoaded(managerIDs);
    if (PersistentManager* pm = GetPersistentManager())
        pm->IntegrateLoadedObjects();
    UnloadLevelFileUnlessInMemory("mainData");
    if (GameManager* physics = PhysicsManager())
        physics->WakeUp(0);
    RunDelayedCallsOfLevelLoad();
    ApplyQualitySettings();
}

void ResetManagerContextFromLoaded(const std::vector<SInt32>& managerIDs)
{
    for (SInt32 id : managerIDs)
        if (dynamic_vexel_cast<GameManager>(ResolveReferenceInstanceID(id)) == nullptr)
            LogFromUnit("manager == NULL", "Runtime/Misc/SaveAndLoadHelper", 370);

    std::vector<Object*> managers;
    Object::FindAllDerivedObjectPointers(ClassID_GameManager, &managers);
    std::map<int, std::vector<Object*>> byClass;
    for (Object* manager : managers)
        byClass[manager->GetClassID()].push_back(manager);

    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        SetManagerInContext(slot, nullptr);
        const int classID = context.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        std::map<int, std::vector<Object*>>::iterator found = byClass.find(classID);
        if (found == byClass.end() || found->second.empty())
        {
            SetManagerInContext(slot, CreateDefaultManager(classID));
            continue;
        }
        Object* chosen = found->second.front();
        if (found->second.size() > 1)
        {
            const char* name = Object::ClassIDToString(classID);
            LogFromUnit(std::string("Multiple managers are loaded of type: ") + (name ? name : ""), "Runtime/Misc/SaveAndLoadHelper", 398);
            // The level just read serves, not one left from before (made in
            // code or read by another route): its stored settings are what
            // the level asks for.
            for (SInt32 id : managerIDs)
            {
                Object* loaded = FindObjectByInstanceID(id);
                if (loaded != nullptr && loaded->GetClassID() == classID)
                {
                    chosen = loaded;
                    break;
                }
            }
        }
        SetManagerInContext(slot, chosen);
    }
}

bool IsStreamedLevelLoaded(const std::string& name)
{
    PersistentManager* pm = GetPersistentManager();
    return pm != nullptr && pm->IsFileLoaded("BuildPlayer-" + name);
}

bool FindLevelFiles(const std::string& name, int index, std::string& levelPath, std::string& preloadPath, int& outIndex)
{
    levelPath.clear();
    preloadPath.clear();
    outIndex = -1;
    if (index == -1)
    {
        if (IsStreamedLevelLoaded(name))
        {
            levelPath = "BuildPlayer-" + name;
            preloadPath = "BuildPlayer-" + name + ".sharedAssets";
            return true;
        }
        BuildSettings* settings = GetBuildSettingsPtr();
        index = settings ? settings->GetLevelIndex(name) : -1;
    }
    BuildSettings* settings = GetBuildSettingsPtr();
    std::string path = settings && index >= 0 ? settings->GetLevelPathName(index) : std::string();
    // The level files said to be missing, each said again only once it
    // was found in between.
    const std::string folder = GetCurrentDirectory();
    std::set<std::string>& saidMissing = State().saidMissing;
    // A file that cannot be read as a data file (cut, damaged) would load
    // nothing: the game is told now, as for a missing one, rather than be
    // handed a load that brings no level.
    const bool unreadable = !path.empty() && IsFileCreated(path) && !CanOpenDataFile(path);
    // Damage only when the file itself opens: a machine that refuses the
    // open (no descriptor left, no permission) is said in its own words.
    const std::string refused = unreadable ? FileOpenRefusal(path) : std::string();
    const bool hollow = !path.empty() && IsFileCreated(path) && !unreadable && LevelObjectsUnreadable(path);
    if (!path.empty() && IsFileCreated(path) && !unreadable && !hollow)
    {
        saidMissing.erase(folder + "/" + path);
        levelPath = path;
        outIndex = index;
        char shared[64];
        std::snprintf(shared, sizeof(shared), "sharedassets%d.assets", index);
        preloadPath = shared;
        return true;
    }
    State().refusedSinceSwitch = true;
    // A level the build lists whose file is not in the data folder is the
    // data's fault, not the build's: the file is named, once a run (a game
    // that retries would otherwise say it at every try).
    std::string text;
    if (!path.empty())
    {
        if (!saidMissing.insert(folder + "/" + path).second)
            return false;
        if (hollow)
            text = Format("Level '%s' (%d) couldn't be loaded because none of the objects of its file '%s' in the data folder %s can be read "
                          "(damaged or not a level of this engine)",
                          name.c_str(), index, path.c_str(), folder.c_str());
        else if (!refused.empty())
            text = Format("Level '%s' (%d) couldn't be loaded because its file '%s' in the data folder %s could not be opened: %s",
                          name.c_str(), index, path.c_str(), folder.c_str(), refused.c_str());
        else if (unreadable)
            text = Format("Level '%s' (%d) couldn't be loaded because its file '%s' in the data folder %s could not be read "
                          "(truncated, damaged or not a data file)",
                          name.c_str(), index, path.c_str(), folder.c_str());
        else
            text = Format("Level '%s' (%d) couldn't be loaded because its file '%s' is missing from the data folder %s",
                          name.c_str(), index, path.c_str(), folder.c_str());
    }
    else if (settings != nullptr && settings->IsPersistent())
    {
        // The level list was read from the data: a level the game's scripts
        // ask for that it lacks is damaged or incomplete data (one changed
        // byte of a name is enough), not a build step a player could take.
        // Said once a run for each level asked for.
        if (!State().saidUnlisted.insert(folder + "\n" + std::to_string(index) + ":" + name).second)
            return false;
        // The start is the Part's line, which log readers match.
        if (index == -1)
            text = Format("Level '%s' (%d) couldn't be loaded because the level list in 'mainData' of the data folder %s does not name it: "
                          "the data is damaged or incomplete",
                          name.c_str(), index, folder.c_str());
        else
            text = Format("Level '%s' (%d) couldn't be loaded because the level list in 'mainData' of the data folder %s has %d levels: "
                          "the data is damaged or incomplete",
                          name.c_str(), index, folder.c_str(), settings->GetLevelCount());
    }
    else
        text = Format("Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\nTo add a level to the build, list it in the build settings.",
                      name.c_str(), index);
    LogFromUnit(text, "Runtime/Misc/Player", 238);
    return false;
}

void InstallLevelLoading()
{
    PreloadManagerServices& services = GetPreloadManagerServices();
    services.LevelSwitch = &LevelSwitch;
    services.CompleteAdditiveLoad = &CompleteAdditiveLoad;
    services.SetUpMainData = &SetUpMainData;
    services.UploadLoadedTextures = &Texture2D::UploadLoadedTextureQueue;
    GetLevelLoadingHooks().GarbageCollectSharedAssets = &GarbageCollectSharedAssets;
    GetPlayerLoopHooks().UpdatePreloading = &UpdatePreloadingOfFrame;
    EngineLifecycleHooks& lifecycle = GetEngineLifecycleHooks();
    lifecycle.StopPreloadManager = &StopPreloadManager;
    lifecycle.DestroyPreloadManager = &DestroyPreloadManager;
    lifecycle.InitializeBuiltinResources = &InitializeBuiltinResources;
}
