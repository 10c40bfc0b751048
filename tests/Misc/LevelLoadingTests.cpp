#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/NoDescriptorLeft.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

inline namespace level_loading_tests
{
typedef std::vector<std::string> Strings;

// A data folder of its own with the persistent manager on it; the global
// managers exist (made, not woken) as after start-up.
struct Levels : ::testing::Test
{
    std::string folder;
    std::string previous;

    void SetUp() override
    {
        StartEngineForComponentTests();
        InstallLevelLoading();
        char path[] = "/tmp/vexel-levels-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(path));
        folder = path;
        previous = GetCurrentDirectory();
        SetCurrentDirectory(folder);
        InitPersistentManager();
        ManagerContext& context = GetManagerContext();
        for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
            if (context.m_ManagerClassIDs[slot] != -1 && GetManagerPtrFromContext(slot) == nullptr)
                SetManagerInContext(slot, Object::CreateObjectFromClassID(context.m_ManagerClassIDs[slot], 0, nullptr, kCreateLocked));
        Trace().clear();
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        // Objects read from this test's files go with its persistent manager:
        // the next one hands out the same instance IDs.
        std::vector<SInt32> ids;
        Object::FindAllDerivedObjects(ClassID_Object, &ids);
        ManagerContext& context = GetManagerContext();
        for (SInt32 id : ids)
        {
            Object* object = FindObjectByInstanceID(id);
            if (object == nullptr || id <= 0)
                continue;
            for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
                if (context.m_Managers[slot] == object)
                    SetManagerInContext(slot, nullptr);
            DestroyObjectImmediate(object);
        }
        CleanupPersistentManager();
        SetCurrentDirectory(previous);
        DeleteFileOrDirectory(folder);
    }

    // A level file: a render settings object, then a game object "Arrived"
    // with a transform and a trace component.
    void WriteLevel(const std::string& path, const std::string& sharedAssets = std::string())
    {
        Object* settings = Object::CreateObjectFromClassID(ClassID_RenderSettings, 0, nullptr, kCreateLocked);
        Vexel::GameObject* go = CreateObjectFromCode<Vexel::GameObject>();
        go->ResetToDefaults();
        go->SetName("Arrived");
        go->SetActiveFlagInternal(true);
        Transform* transform = CreateObjectFromCode<Transform>();
        transform->ResetToDefaults();
        go->AddComponentInternal(transform);
        TraceComponent* trace = AddTraced<TraceComponent>(*go, "arrived");
        SerializedFileWriter writer;
        if (!sharedAssets.empty())
            writer.AddExternal(sharedAssets);
        ASSERT_TRUE(writer.AddObject(1, *settings));
        ASSERT_TRUE(writer.AddObject(2, *go));
        ASSERT_TRUE(writer.AddObject(3, *transform));
        ASSERT_TRUE(writer.AddObject(4, *trace));
        ASSERT_TRUE(writer.WriteToFile(path));
        DestroySingleObject(trace);
        DestroySingleObject(transform);
        DestroySingleObject(go);
        DestroySingleObject(settings);
        Trace().clear();
    }
};

Vexel::GameObject* FindNamed(const char* name)
{
    std::vector<Object*> all;
    Object::FindAllDerivedObjectPointers(ClassID_GameObject, &all);
    for (Object* o : all)
        if (std::string(o->GetName()) == name)
            return static_cast<Vexel::GameObject*>(o);
    return nullptr;
}
} // namespace

TEST_F(Levels, ASwitchKeepsMarkedObjectsWithWhatTheyReferenceAndDestroysTheRest)
{
    WriteLevel("level1");
    Object* material = Object::CreateObjectFromClassID(Object::StringToClassID("Material"), 0, nullptr, kCreateLocked);
    Vexel::GameObject* keeper = MakeObject("Keeper", {"Transform"});
    TraceComponent* keeperTrace = AddTraced<TraceComponent>(*keeper, "keeper");
    keeperTrace->asset = material;
    Vexel::GameObject* child = MakeObject("KeeperChild", {"Transform"});
    child->QueryComponent<Transform>()->SetParent(keeper->QueryComponent<Transform>(), false);
    Vexel::GameObject* doomed = MakeObject("Doomed", {"Transform"});
    AddTraced<TraceComponent>(*doomed, "doomed");
    // A mark set before stays after the switch.
    material->SetHideFlags(4);
    DontDestroyOnLoad(*keeper);
    SInt32 keeperID = keeper->GetInstanceID(), childID = child->GetInstanceID(), materialID = material->GetInstanceID();
    SInt32 doomedID = doomed->GetInstanceID();
    Trace().clear();

    PreloadLevelOperation* operation = GetPreloadManager().LoadLevelAsync("level1", "", 1, PreloadLevelOperation::kLoadLevel, true);
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    operation->Release();

    EXPECT_EQ(keeper, FindObjectByInstanceID(keeperID));
    EXPECT_EQ(child, FindObjectByInstanceID(childID));
    EXPECT_EQ(material, FindObjectByInstanceID(materialID));
    EXPECT_EQ(nullptr, FindObjectByInstanceID(doomedID));
    EXPECT_TRUE(keeper->IsActive());
    EXPECT_EQ(0, keeper->GetHideFlags() & 4);
    EXPECT_EQ(4, material->GetHideFlags() & 4);
    EXPECT_EQ(1, GetLoadedLevel());

    Vexel::GameObject* arrived = FindNamed("Arrived");
    ASSERT_NE(nullptr, arrived);
    EXPECT_TRUE(arrived->IsActive());
    // The level's own render settings serve.
    ASSERT_NE(nullptr, GetManagerPtrFromContext(ManagerContext::kRenderSettings));
    EXPECT_LT(0, GetManagerPtrFromContext(ManagerContext::kRenderSettings)->GetInstanceID());

    // Kept objects are deactivated for the destruction and awake again before
    // the message; the new level hears it too.
    Strings trace = Trace();
    auto position = [&trace](const std::string& what) {
        return std::find(trace.begin(), trace.end(), what) - trace.begin();
    };
    EXPECT_LT(position("keeper:deactivate1"), position("doomed:destroyed"));
    EXPECT_LT(position("doomed:destroyed"), position("keeper:wake8"));
    EXPECT_LT(position("keeper:wake8"), position("keeper:levelLoaded1"));
    EXPECT_NE(trace.size(), size_t(position("arrived:levelLoaded1")));

    DestroyObjectImmediate(keeper);
    DestroyObjectImmediate(arrived);
    DestroySingleObject(material);
}

TEST_F(Levels, ALevelThatCannotBeReadOrLacksItsSharedAssetsIsNamedWithTheCause)
{
    // level1 points into shared assets that are missing; level2 is cut
    // short; level3 has no shared assets and needs none; level4 points into
    // whole shared assets without a preload table, whose first object is in
    // memory from an earlier load and whose stream has since been closed, as
    // every level load's collection closes them.
    WriteLevel("level1", "sharedassets1.assets");
    WriteLevel("level2");
    std::filesystem::resize_file(AppendPathName(folder, "level2"), 40);
    WriteLevel("level3");
    WriteLevel("level4", "sharedassets4.assets");
    {
        Object* material = Object::CreateObjectFromClassID(ClassID_Material, 0, nullptr, kCreateLocked);
        SerializedFileWriter shared;
        ASSERT_TRUE(shared.AddObject(1, *material));
        ASSERT_TRUE(shared.WriteToFile("sharedassets4.assets"));
        DestroySingleObject(material);
    }
    PersistentManager& pm = *GetPersistentManager();
    Object* inUse = pm.LoadObject(pm.InstanceIDForPathAndLocalID("sharedassets4.assets", 1));
    ASSERT_NE(nullptr, inUse);
    // Kept through the loads before level4's, as an asset in use is.
    inUse->SetHideFlags(inUse->GetHideFlags() | 4);
    pm.CloseFileStreams();
    struct Row
    {
        const char* level;
        const char* preload;
        int index;
        const char* error;
    };
    const Row rows[] = {
        {"level1", "sharedassets1.assets", 1, "Could not preload the assets of level 1 from \"sharedassets1.assets\": the file does not exist"},
        {"level2", "sharedassets2.assets", 2, "Could not load level 2 from \"level2\": the file could not be read (truncated, damaged or not a data file)"},
        {"level3", "sharedassets3.assets", 3, nullptr},
        {"level4", "sharedassets4.assets", 4, nullptr},
    };
    for (const Row& row : rows)
    {
        LogCapture log;
        PreloadLevelOperation* operation = GetPreloadManager().LoadLevelAsync(row.level, row.preload, row.index, PreloadLevelOperation::kLoadLevel, true);
        GetPreloadManager().UpdatePreloading();
        EXPECT_TRUE(operation->IsDone()) << row.level;
        operation->Release();
        if (row.error)
            EXPECT_EQ(1u, log.Count(row.error)) << row.level;
        else
            EXPECT_EQ(0u, log.Count("Could not")) << row.level;
    }
}

TEST_F(Levels, ARenderSettingsLeftFromBeforeDoesNotDisplaceTheLevels)
{
    WriteLevel("level1");
    // Outside the context (made in code, as a script's copies would be): the
    // switch does not destroy them, so several are there when the context is
    // filled. The level's serves, whatever order the registry lists them in,
    // and stays after the context is checked.
    std::vector<SInt32> strays;
    for (int i = 0; i < 8; ++i)
        strays.push_back(Object::CreateObjectFromClassID(ClassID_RenderSettings, 0, nullptr, kCreateLocked)->GetInstanceID());
    LineLog log;
    PreloadLevelOperation* operation = GetPreloadManager().LoadLevelAsync("level1", "", 1, PreloadLevelOperation::kLoadLevel, true);
    GetPreloadManager().UpdatePreloading();
    ASSERT_TRUE(operation->IsDone());
    ASSERT_FALSE(operation->GetManagerIDs().empty());
    ASSERT_NE(nullptr, GetManagerPtrFromContext(ManagerContext::kRenderSettings));
    EXPECT_EQ(operation->GetManagerIDs().front(), GetManagerPtrFromContext(ManagerContext::kRenderSettings)->GetInstanceID());
    operation->Release();
    EXPECT_EQ(1u, log.Count("Multiple managers are loaded of type: RenderSettings"));
    for (SInt32 stray : strays)
        DestroySingleObject(FindObjectByInstanceID(stray));
    if (Vexel::GameObject* arrived = FindNamed("Arrived"))
        DestroyObjectImmediate(arrived);
}

TEST_F(Levels, TheLevelManagersAreReadFirstWhereverTheFileHoldsThem)
{
    // The file's objects in local-ID order: a global manager among them is
    // never read from a level, and an additive load reads the lightmap
    // settings alone of the level managers.
    auto write = [](const std::string& path, const std::vector<int>& classes) {
        std::vector<Object*> objects;
        SerializedFileWriter writer;
        for (int classID : classes)
        {
            Object* object = nullptr;
            if (classID == ClassID_GameObject)
            {
                Vexel::GameObject* go = CreateObjectFromCode<Vexel::GameObject>();
                go->ResetToDefaults();
                go->SetName("Added");
                object = go;
            }
            else
                object = Object::CreateObjectFromClassID(classID, 0, nullptr, kCreateLocked);
            objects.push_back(object);
            EXPECT_TRUE(writer.AddObject(LocalIdentifierInFileType(objects.size()), *object));
        }
        EXPECT_TRUE(writer.WriteToFile(path));
        for (Object* object : objects)
            DestroySingleObject(object);
    };
    const std::vector<int> leading = {ClassID_RenderSettings, ClassID_LightmapSettings, ClassID_GameObject};
    const std::vector<int> trailing = {ClassID_GameObject, ClassID_TimeManager, ClassID_RenderSettings, ClassID_LightmapSettings};
    write("level2", leading);
    write("level3", leading);
    write("level4", trailing);
    write("level5", trailing);

    PreloadManagerServices saved = GetPreloadManagerServices();
    GetPreloadManagerServices().CompleteAdditiveLoad = [](const std::string&, const std::vector<SInt32>&) {};
    GetPreloadManagerServices().LevelSwitch = [](int, const std::string&, const std::vector<SInt32>&) {};

    struct Row
    {
        const char* path;
        int mode;
        size_t managers;
        std::vector<int> classes;
    } rows[] = {
        {"level2", PreloadLevelOperation::kLoadLevelAdditive, 1, {ClassID_LightmapSettings, ClassID_GameObject}},
        {"level3", PreloadLevelOperation::kLoadLevel, 2, {ClassID_RenderSettings, ClassID_LightmapSettings, ClassID_GameObject}},
        {"level4", PreloadLevelOperation::kLoadLevelAdditive, 1, {ClassID_LightmapSettings, ClassID_GameObject}},
        {"level5", PreloadLevelOperation::kLoadLevel, 2, {ClassID_RenderSettings, ClassID_LightmapSettings, ClassID_GameObject}},
    };
    for (const Row& row : rows)
    {
        PreloadLevelOperation* operation = GetPreloadManager().LoadLevelAsync(row.path, "", 2, row.mode, true);
        GetPreloadManager().UpdatePreloading();
        if (row.mode == PreloadLevelOperation::kLoadLevel)
            GetPersistentManager()->IntegrateLoadedObjects();
        std::vector<int> classes;
        for (SInt32 id : operation->GetLoadedIDs())
        {
            Object* o = FindObjectByInstanceID(id);
            classes.push_back(o ? o->GetClassID() : -1);
        }
        EXPECT_EQ(row.managers, operation->GetManagerIDs().size()) << row.path;
        EXPECT_EQ(row.classes, classes) << row.path;
        EXPECT_EQ(std::vector<SInt32>(operation->GetLoadedIDs().begin(), operation->GetLoadedIDs().begin() + row.managers),
                  operation->GetManagerIDs());
        for (SInt32 id : operation->GetLoadedIDs())
            DestroySingleObject(FindObjectByInstanceID(id));
        operation->Release();
    }
    GetPreloadManagerServices() = saved;
}

TEST_F(Levels, AnAdditiveLoadShiftsTheAddedLightmapIndices)
{
    static std::map<SInt32, int> lightmapCounts;
    static std::map<SInt32, int> indices;
    static Strings appended;
    lightmapCounts.clear();
    indices.clear();
    appended.clear();
    LevelLoadingHooks saved = GetLevelLoadingHooks();
    LevelLoadingHooks& hooks = GetLevelLoadingHooks();
    hooks.GetLightmapCount = [](Object& settings) { return lightmapCounts[settings.GetInstanceID()]; };
    hooks.AppendLightmaps = [](Object&, Object& loaded) { appended.push_back(std::to_string(lightmapCounts[loaded.GetInstanceID()])); };
    hooks.GetRendererLightmapIndex = [](Object& o, int& index) {
        if (!indices.count(o.GetInstanceID()))
            return false;
        index = indices[o.GetInstanceID()];
        return true;
    };
    hooks.SetRendererLightmapIndex = [](Object& o, int index) { indices[o.GetInstanceID()] = index; };

    Object* running = Object::CreateObjectFromClassID(ClassID_LightmapSettings, 0, nullptr, kCreateLocked);
    SetManagerInContext(ManagerContext::kLightmapSettings, running);
    Object* added = Object::CreateObjectFromClassID(ClassID_LightmapSettings, 0, nullptr, kCreateLocked);
    lightmapCounts[running->GetInstanceID()] = 3;
    lightmapCounts[added->GetInstanceID()] = 2;
    std::vector<Object*> renderers;
    for (int index : {0, 1, 255})
    {
        Object* renderer = Object::CreateObjectFromClassID(ClassID_TraceComponent, 0, nullptr, kCreateLocked);
        indices[renderer->GetInstanceID()] = index;
        renderers.push_back(renderer);
    }
    SInt32 addedID = added->GetInstanceID();
    std::vector<SInt32> loaded = {addedID, renderers[0]->GetInstanceID(), renderers[1]->GetInstanceID(), renderers[2]->GetInstanceID()};

    CompleteAdditiveLoad("level9", loaded);
    EXPECT_EQ(3, indices[renderers[0]->GetInstanceID()]);
    EXPECT_EQ(4, indices[renderers[1]->GetInstanceID()]);
    EXPECT_EQ(255, indices[renderers[2]->GetInstanceID()]);
    EXPECT_EQ((Strings{"2"}), appended);
    EXPECT_EQ(nullptr, FindObjectByInstanceID(addedID));

    for (Object* o : renderers)
        DestroySingleObject(o);
    SetManagerInContext(ManagerContext::kLightmapSettings, nullptr);
    DestroySingleObject(running);
    GetLevelLoadingHooks() = saved;
}

TEST_F(Levels, LevelFilesByNameOrIndex)
{
    LineLog log;
    std::string levelPath, preloadPath;
    int index = 7;
    // No build settings list the level.
    EXPECT_FALSE(FindLevelFiles("Missing", 3, levelPath, preloadPath, index));
    EXPECT_EQ(-1, index);
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_EQ("Level 'Missing' (3) couldn't be loaded because it has not been added to the build settings.\nTo add a level to the build, "
              "list it in the build settings.",
              log.Lines()[0].message);
    EXPECT_EQ(238, log.Lines()[0].line);
    EXPECT_NE(std::string::npos, log.Lines()[0].file.find("Runtime/Misc/Player"));

    // Build index 1 is the file "level0". One that is no data file (cut,
    // damaged) would load nothing: it is named, once however often the game
    // asks, and not handed out.
    BuildSettings& settings = GetBuildSettings();
    settings.levels = {"Assets/Start.scene", "Assets/Second.scene"};
    settings.WakeUp(0);
    ASSERT_TRUE(WriteBytesToFile("x", 1, "level0"));
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_FALSE(FindLevelFiles("second", -1, levelPath, preloadPath, index));
    EXPECT_EQ(-1, index);
    ASSERT_EQ(2u, log.Lines().size());
    EXPECT_EQ("Level 'second' (1) couldn't be loaded because its file 'level0' in the data folder " + GetCurrentDirectory() +
                  " could not be read (truncated, damaged or not a data file)",
              log.Lines()[1].message);

    // A level file: found by its name in any case.
    WriteLevel("level0");
    EXPECT_TRUE(FindLevelFiles("second", -1, levelPath, preloadPath, index));
    EXPECT_EQ("level0", levelPath);
    EXPECT_EQ("sharedassets1.assets", preloadPath);
    EXPECT_EQ(1, index);
    EXPECT_EQ(2u, log.Lines().size());

    // The same file intact but refused by the machine (no descriptor left):
    // said in the system's words, not as damaged, and found once a
    // descriptor is free.
    GetPersistentManager()->CloseFileStreams();
    {
        NoDescriptorLeft full;
        ASSERT_TRUE(full.Held());
        EXPECT_FALSE(FindLevelFiles("second", -1, levelPath, preloadPath, index));
    }
    ASSERT_EQ(3u, log.Lines().size());
    EXPECT_EQ("Level 'second' (1) couldn't be loaded because its file 'level0' in the data folder " + GetCurrentDirectory() +
                  " could not be opened: " + strerror(EMFILE),
              log.Lines()[2].message);
    EXPECT_TRUE(FindLevelFiles("second", -1, levelPath, preloadPath, index));

    // Listed, its file gone from the data folder: the file is named, once
    // however often the game asks.
    ASSERT_TRUE(DeleteFileOrDirectory("level0"));
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_FALSE(FindLevelFiles("Second", -1, levelPath, preloadPath, index));
    ASSERT_EQ(4u, log.Lines().size());
    EXPECT_EQ("Level 'Second' (1) couldn't be loaded because its file 'level0' is missing from the data folder " +
                  GetCurrentDirectory(),
              log.Lines()[3].message);
    settings.levels.clear();
    settings.WakeUp(0);
}

// A level file whose header and object table read but of whose objects a
// load could read none (local IDs beyond the range a load can give, one
// changed byte each) brought an empty level that never reported in: the
// lookup refuses it as it does a missing file, naming it once, and the game
// is handed no load.
TEST_F(Levels, ALevelFileNoneOfWhoseObjectsALoadCouldReadIsRefusedNamingIt)
{
    LineLog log;
    BuildSettings& settings = GetBuildSettings();
    settings.levels = {"Assets/Start.scene", "Assets/Second.scene"};
    settings.WakeUp(0);
    {
        Vexel::GameObject* go = CreateObjectFromCode<Vexel::GameObject>();
        go->ResetToDefaults();
        go->SetName("Beyond");
        Transform* transform = CreateObjectFromCode<Transform>();
        transform->ResetToDefaults();
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(0x40000001, *go));
        ASSERT_TRUE(writer.AddObject(0x40000002, *transform));
        ASSERT_TRUE(writer.WriteToFile("level0"));
        DestroySingleObject(transform);
        DestroySingleObject(go);
    }
    std::string levelPath, preloadPath;
    int index = 0;
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_FALSE(FindLevelFiles("Second", -1, levelPath, preloadPath, index));
    EXPECT_EQ(-1, index);
    EXPECT_TRUE(levelPath.empty());
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_EQ("Level 'Second' (1) couldn't be loaded because none of the objects of its file 'level0' in the data folder " +
                  GetCurrentDirectory() + " can be read (damaged or not a level of this engine)",
              log.Lines()[0].message);

    // The same level with local IDs a load can give is found.
    GetPersistentManager()->UnloadFile("level0");
    WriteLevel("level0");
    EXPECT_TRUE(FindLevelFiles("Second", -1, levelPath, preloadPath, index));
    EXPECT_EQ("level0", levelPath);
    EXPECT_EQ(1u, log.Lines().size());
    settings.levels.clear();
    settings.WakeUp(0);
}

// A level list read from the data (a damaged byte of a level's name in
// mainData is enough) that lacks the level the game asks for: the player is
// told the data is damaged or incomplete, naming mainData, once per level
// however often the game asks, not how to add a level to a build.
TEST_F(Levels, ALevelTheDataDoesNotListNamesMainData)
{
    LineLog log;
    BuildSettings& settings = GetBuildSettings();
    settings.levels = {"Assets/Title.scene", "Assets/Xace.scene"};
    settings.WakeUp(0);
    settings.SetIsPersistent(true);
    std::string levelPath, preloadPath;
    int index = 0;
    const struct
    {
        const char* name;
        int index;
        std::string said;
    } cases[] = {
        {"Race", -1, "Level 'Race' (-1) couldn't be loaded because the level list in 'mainData' of the data folder " + GetCurrentDirectory() +
                         " does not name it: the data is damaged or incomplete"},
        {"", 7, "Level '' (7) couldn't be loaded because the level list in 'mainData' of the data folder " + GetCurrentDirectory() +
                    " has 2 levels: the data is damaged or incomplete"},
    };
    for (const auto& c : cases)
    {
        const size_t before = log.Lines().size();
        for (int attempt = 0; attempt < 3; ++attempt)
            EXPECT_FALSE(FindLevelFiles(c.name, c.index, levelPath, preloadPath, index));
        EXPECT_EQ(-1, index);
        ASSERT_EQ(before + 1, log.Lines().size()) << c.said;
        EXPECT_EQ(c.said, log.Lines().back().message);
        EXPECT_EQ(std::string::npos, log.Lines().back().message.find("build settings"));
    }
    settings.SetIsPersistent(false);
    settings.levels.clear();
    settings.WakeUp(0);
}

TEST_F(Levels, TheFirstLevelComesFromTheMainDataAfterItsGlobalManagers)
{
    {
        // mainData: a global manager, then the first level's game object.
        Object* time = Object::CreateObjectFromClassID(ClassID_TimeManager, 0, nullptr, kCreateLocked);
        Vexel::GameObject* go = CreateObjectFromCode<Vexel::GameObject>();
        go->ResetToDefaults();
        go->SetName("FirstLevelObject");
        go->SetActiveFlagInternal(true);
        SerializedFileWriter main;
        ASSERT_TRUE(main.AddObject(1, *time));
        ASSERT_TRUE(main.AddObject(2, *go));
        ASSERT_TRUE(main.WriteToFile("mainData"));
        // sharedassets0.assets: what the level wants first, and one asset.
        PreloadData* preload = CreateObjectFromCode<PreloadData>();
        Object* material = Object::CreateObjectFromClassID(ClassID_Material, 0, nullptr, kCreateLocked);
        material->SetName("Shared");
        preload->m_Assets.push_back(PPtr<Object>(material));
        SerializedFileWriter shared;
        ASSERT_TRUE(shared.AddObject(1, *preload));
        ASSERT_TRUE(shared.AddObject(2, *material));
        ASSERT_TRUE(shared.WriteToFile("sharedassets0.assets"));
        for (Object* o : {static_cast<Object*>(time), static_cast<Object*>(go), static_cast<Object*>(preload), material})
            DestroySingleObject(o);
    }
    Object* timeManager = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    size_t timeManagers = 0;
    {
        std::vector<SInt32> ids;
        Object::FindAllDerivedObjects(ClassID_TimeManager, &ids);
        timeManagers = ids.size();
    }

    EXPECT_TRUE(PlayerLoadFirstLevel());
    EXPECT_EQ(0, GetLoadedLevel());
    // Still on its first level, a game that asked for a level it cannot have
    // and ends now never showed its first screen (the player fails the run).
    EXPECT_FALSE(LevelRefusedSinceLastSwitch());
    {
        LineLog log;
        std::string levelPath, preloadPath;
        int index = 0;
        EXPECT_FALSE(FindLevelFiles("Missing", -1, levelPath, preloadPath, index));
    }
    EXPECT_TRUE(LevelRefusedSinceLastSwitch());
    EXPECT_FALSE(GetPreloadManager().HasPendingOperations());
    Vexel::GameObject* first = FindNamed("FirstLevelObject");
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->IsActive());
    // The global manager in the file was not read again.
    std::vector<SInt32> ids;
    Object::FindAllDerivedObjects(ClassID_TimeManager, &ids);
    EXPECT_EQ(timeManagers, ids.size());
    EXPECT_EQ(timeManager, GetManagerPtrFromContext(ManagerContext::kTimeManager));
    // The shared asset was loaded with the level.
    SInt32 sharedID = GetPersistentManager()->InstanceIDForPathAndLocalID("sharedassets0.assets", 2);
    Object* shared = FindObjectByInstanceID(sharedID);
    ASSERT_NE(nullptr, shared);
    EXPECT_STREQ("Shared", shared->GetName());
    // Level managers the file lacks are made.
    EXPECT_NE(nullptr, GetManagerPtrFromContext(ManagerContext::kRenderSettings));

    // Once another level is switched to, the game has somewhere to be: the
    // refusal no longer says anything about its end. A refusal later, with
    // no switch after it, does again (a game whose every way on failed and
    // that ends); the next switch clears it.
    WriteLevel("level1");
    auto switchTo = [] {
        PreloadLevelOperation* operation = GetPreloadManager().LoadLevelAsync("level1", "", 1, PreloadLevelOperation::kLoadLevel, true);
        GetPreloadManager().UpdatePreloading();
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    };
    switchTo();
    EXPECT_EQ(1, GetLoadedLevel());
    EXPECT_FALSE(LevelRefusedSinceLastSwitch());
    {
        LineLog log;
        std::string levelPath, preloadPath;
        int index = 0;
        EXPECT_FALSE(FindLevelFiles("Missing", -1, levelPath, preloadPath, index));
    }
    EXPECT_TRUE(LevelRefusedSinceLastSwitch());
    switchTo();
    EXPECT_FALSE(LevelRefusedSinceLastSwitch());
}
