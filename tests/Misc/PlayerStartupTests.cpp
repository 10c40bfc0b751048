// Loading the global managers of "mainData" into the manager context, and
// the shutdown's notification and destruction passes.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/StoredFiles.h"
#include "Runtime/Utilities/File.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Misc/TestPrefsFolder.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>

enum
{
    ClassID_QuitListener = 193,
};

inline namespace player_startup_tests
{
    // A static inside a function is built on first use. The list outlives a single test, so SetUp
    // has to clear it.
    std::vector<std::string>& Heard()
    {
        static std::vector<std::string> heard;
        return heard;
    }

    // Component that notes the name of its game object when the quit message reaches it, which
    // lets a test see who was told and how often.
    class QuitListener : public Vexel::Component
    {
        REGISTER_DERIVED_CLASS(QuitListener, Vexel::Component)
    public:
        QuitListener(BaseAllocator* a, ObjectCreationMode m) : Vexel::Component(a, m) {}
        static void InitializeClass()
        {
            // The lambda captures nothing: it gets its object through the void pointer and writes
            // to the shared list. The cast back holds because the callback is registered for this
            // class ID.
            MessageHandler::RegisterMessageCallback(ClassID_QuitListener, kOnApplicationQuit,
                [](void* receiver, int, MessageData&) {
                    Heard().push_back(std::string("quit:") + static_cast<QuitListener*>(receiver)->GetGameObjectPtr()->GetName());
                }, 0);
        }
        static void CleanupClass() {}
    };
}

IMPLEMENT_CLASS_HAS_INIT(QuitListener)

inline namespace player_startup_tests
{
    void RegisterTestClasses() { RegisterClass_QuitListener(); }

    // A data folder of the test's own with a persistent manager over it; the
    // destruction passes leave no object behind.
    struct StartupFixture : ::testing::Test
    {
        TestPrefsFolder prefs;
        std::string folder;

        void SetUp() override
        {
            // The engine core starts once per process, although SetUp runs for each test and is
            // also called by hand between table cases.
            StartEngineCoreOnce(&RegisterTestClasses);
            // Hooks are global, so one that an earlier test replaced would still be called here.
            ResetEngineLifecycleHooks();
            Heard().clear();
            folder = prefs.Path() + "/Data";
            std::filesystem::create_directories(folder);
            InitPersistentManager(2);
            // No managed runtime in this program: the scripting slot counts as
            // a class this build does not have.
            GetManagerContext().m_ManagerClassIDs[ManagerContext::kMonoManager] = -1;
        }
        void TearDown() override
        {
            // Objects go first, while the persistent manager still exists; then the slots are
            // emptied so that none points to a destroyed manager.
            DestroyAllObjects();
            for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
                SetManagerInContext(slot, nullptr);
            CleanupPersistentManager();
            ResetEngineLifecycleHooks();
            // SetUp overwrote the scripting entry of this table with -1, so the table is filled
            // anew for whoever uses it next.
            GetManagerContext().InitializeClassIDs();
        }

        // "mainData" with a manager of each global slot's class at local ID
        // slot + 1, except the local IDs left out; replaced maps a local ID
        // to the class stored there instead.
        std::string WriteMainData(std::vector<int> leftOut, std::vector<std::pair<int, int>> replaced = {})
        {
            SerializedFileWriter writer;
            std::vector<Object*> made;
            for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
            {
                const int localID = slot + 1;
                if (std::find(leftOut.begin(), leftOut.end(), localID) != leftOut.end())
                    continue;
                int classID = GetManagerContext().m_ManagerClassIDs[slot];
                // A pair such as {12, ClassID_InputManager} stores an InputManager at local ID 12,
                // where slot 11 expects its own class.
                for (auto& r : replaced)
                    if (r.first == localID)
                        classID = r.second;
                // A slot whose class is -1 yields no object. Its local ID stays empty in the file,
                // and the later ones do not move up.
                Object* o = classID > 0 ? Object::CreateObjectFromClassID(classID, 0, nullptr, kCreateLocked) : nullptr;
                if (o == nullptr)
                    continue;
                o->ResetToDefaults();
                EXPECT_TRUE(writer.AddObject(localID, *o)) << o->GetClassName();
                made.push_back(o);
            }
            std::vector<uint8_t> bytes = writer.Build();
            // The objects exist just to be written. Left alive, they would count as instances
            // beside those loaded from the file, and a second TagManager is an error.
            for (Object* o : made)
                DestroySingleObject(o);
            std::string path = folder + "/mainData";
            // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
            // function that returns a string.
            EXPECT_TRUE(WriteBytesToFile(bytes.data(), int(bytes.size()), path));
            return path;
        }

        // Builds an active game object by code. The listener is attached before Activate, so the
        // object becomes active with its component in place.
        Vexel::GameObject* MakeGameObject(const char* name, bool listens)
        {
            Vexel::GameObject* g = CreateObjectFromCode<Vexel::GameObject>();
            g->ResetToDefaults();
            g->SetName(name);
            if (listens)
                g->AddComponentInternal(static_cast<Vexel::Component*>(
                    Object::CreateObjectFromClassID(ClassID_QuitListener, 0, nullptr, kCreateLocked)));
            g->Activate();
            return g;
        }
    };
}

TEST_F(StartupFixture, GlobalManagersLoadFromMainData)
{
    std::string path = WriteMainData({});
    EXPECT_EQ("", PreloadGlobalManagers(path));
    for (int slot : {0, 1, 11, 6, 13})
        EXPECT_NE(nullptr, GetManagerPtrFromContext(slot)) << slot;
    // The tag slot is still empty between the two steps, which shows that the preload takes some
    // managers and leaves others to PlayerLoadGlobalManagers.
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kTagManager)); // not preloaded
    EXPECT_EQ("", PlayerLoadGlobalManagers(path));
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        // WriteMainData stored nothing for such a slot, so no manager can be expected in it.
        if (GetManagerContext().m_ManagerClassIDs[slot] == -1)
            continue;
        Object* manager = GetManagerPtrFromContext(slot);
        ASSERT_NE(nullptr, manager) << slot;
        // Persistent means read from the file, as opposed to a manager made with defaults.
        EXPECT_TRUE(manager->IsPersistent()) << slot;
    }
}

TEST_F(StartupFixture, StartUpTable)
{
    // The table speaks of local IDs, which are one above the slot number, while the error messages
    // name the slot: leaving out local ID 2 gives "#1".
    const int notification = ManagerContext::kNotificationManager + 1;
    const int tags = ManagerContext::kTagManager + 1;
    // One variant of the file and the errors expected from it. An empty error means that the step
    // succeeds; loadError is not checked when the preload is to fail.
    struct Case
    {
        const char* name;
        std::vector<int> leftOut;
        std::vector<std::pair<int, int>> replaced;
        bool extraTagManager;
        std::string preloadError;
        std::string loadError;
        // The default lets rows without a preload error leave the cause out.
        std::string preloadCause = "";
    } cases[] = {
        {"no input manager", {2}, {}, false, "Could not preload global game manager #1", "",
         "it holds no object at local ID 2 (the InputManager)"},
        {"preloaded slot of the wrong class", {}, {{12, ClassID_InputManager}}, false, "Could not preload global game manager #11", "",
         "the object at local ID 12 is of class InputManager, not BuildSettings"},
        {"notification manager missing", {notification}, {}, false, "", ""},
        {"tag slot holds an input manager", {}, {{tags, ClassID_InputManager}}, false, "", "Could not load global game manager #2\n"},
        {"two tag managers", {}, {}, true, "", "PlayerLoadGlobalManagers:  Too many instances of TagManager\n"},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = WriteMainData(c.leftOut, c.replaced);
        // A failure names the file and the cause.
        EXPECT_EQ(c.preloadError.empty() ? "" : c.preloadError + " from \"" + path + "\": " + c.preloadCause, PreloadGlobalManagers(path));
        if (!c.preloadError.empty())
        {
            // Fixture state is rebuilt by hand, since the framework does it just once per test.
            // SetUp has to follow TearDown even after the last row, because the framework's own
            // TearDown still comes.
            TearDown();
            SetUp();
            continue;
        }
        // Made between the two steps, so the load brings in the file's TagManager as the second
        // one.
        if (c.extraTagManager)
            CreateObjectFromCode<TagManager>();
        EXPECT_EQ(c.loadError, PlayerLoadGlobalManagers(path));
        // Of the rows that get this far, just the one without a notification manager expects no
        // error: the load fills that slot with a new object.
        if (c.loadError.empty())
        {
            Object* made = GetManagerPtrFromContext(ManagerContext::kNotificationManager);
            ASSERT_NE(nullptr, made);
            EXPECT_STREQ("NotificationManager", made->GetName());
            EXPECT_FALSE(made->IsPersistent()); // made with its defaults, not read
        }
        TearDown();
        SetUp();
    }
}

TEST_F(StartupFixture, ADamagedOrMissingMainDataIsNamedWithItsCause)
{
    std::string path = WriteMainData({});
    std::vector<uint8_t> bytes;
    {
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_NE(nullptr, f);
        // Keeps at most the first 300 bytes. The second resize cuts the buffer to what was read,
        // so a shorter file would not gain zeros at its end.
        bytes.resize(300);
        bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
        fclose(f);
    }
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), int(bytes.size()), path));
    EXPECT_EQ("Could not preload global game manager #0 from \"" + path + "\": the file could not be read (truncated, damaged or not a data file)",
              PreloadGlobalManagers(path));
    // The failed preload must not influence the next one, which is to report a missing file and
    // not a damaged one.
    TearDown();
    SetUp();
    const std::string missing = folder + "/noSuchData";
    EXPECT_EQ("Could not preload global game manager #0 from \"" + missing + "\": the file does not exist", PreloadGlobalManagers(missing));
}

TEST_F(StartupFixture, MissingManagersAreNamedByValidation)
{
    // Nothing loaded: every registered global slot is missing.
    std::string error = ValidateManagerContext();
    // Searching for the three names as one piece also checks their order and that nothing stands
    // between them.
    EXPECT_NE(std::string::npos, error.find(" Missing PlayerSettings Missing InputManager Missing TagManager"));
    EXPECT_EQ(std::string::npos, error.find("RenderSettings")); // level slots are not reported
}

TEST_F(StartupFixture, QuitIsAnnouncedOnlyOnceSettingsWereLoaded)
{
    // The listener exists before the first notification, so the silence comes from the settings
    // not being loaded and not from a lack of receivers.
    MakeGameObject("listener", true);
    NotifyApplicationQuit();
    EXPECT_TRUE(Heard().empty());

    std::string path = WriteMainData({});
    ASSERT_EQ("", PreloadGlobalManagers(path));
    ASSERT_EQ("", PlayerLoadGlobalManagers(path));
    NotifyApplicationQuit();
    // Exactly one entry after two calls: the first announcement was dropped, not kept for later.
    EXPECT_EQ(std::vector<std::string>{"quit:listener"}, Heard());
    ASSERT_NE(nullptr, GetInputManagerPtr());
    EXPECT_TRUE(GetInputManagerPtr()->ShouldQuit());
}

TEST_F(StartupFixture, KeepMarkedGameObjectsDieAfterTheOthersAndPersistentOnesInTheGeneralPasses)
{
    // Static because the hook's lambda captures nothing; cleared because a static keeps its
    // content if the test is repeated.
    static std::vector<std::string> destroyed;
    destroyed.clear();
    // The hook takes the place of the destruction call, so it has to destroy the object itself,
    // and has to read the name before that.
    GetEngineLifecycleHooks().DestroyObjectImmediate = [](Object* o) {
        destroyed.push_back(o->GetName());
        DestroySingleObject(o);
    };
    Vexel::GameObject* kept = MakeGameObject("kept", false);
    // This flag is the mark that makes the object wait. It is created first, so plain creation
    // order would not put it last.
    kept->SetHideFlags(4);
    MakeGameObject("plain", false);
    MakeGameObject("other", false);
    Vexel::GameObject* stored = MakeGameObject("stored", false);
    stored->SetIsPersistent(true);
    // The pointer is invalid after the destruction, so the later lookup goes by ID.
    const SInt32 storedID = stored->GetInstanceID();

    std::string path = WriteMainData({});
    ASSERT_EQ("", PreloadGlobalManagers(path));
    ASSERT_EQ("", PlayerLoadGlobalManagers(path));

    DestroyAllObjects();
    // The three are "kept", "plain" and "other"; "stored" is persistent and dies without passing
    // through the hook. The order of "plain" and "other" is left open.
    ASSERT_EQ(3u, destroyed.size());
    EXPECT_EQ("kept", destroyed.back());
    EXPECT_EQ(nullptr, FindObjectByInstanceID(storedID));
    EXPECT_EQ(0u, GetInstanceIDMapSize());
    for (int slot = 1; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(nullptr, GetManagerPtrFromContext(slot)) << slot;
}

TEST_F(StartupFixture, CleanupSavesThePreferencesAndDeletesThePersistentManager)
{
    static int scriptingCleanups = 0;
    scriptingCleanups = 0;
    GetEngineLifecycleHooks().CleanupScriptingRuntime = [] { ++scriptingCleanups; };
    std::string path = WriteMainData({});
    ASSERT_EQ("", PreloadGlobalManagers(path));
    ASSERT_EQ("", PlayerLoadGlobalManagers(path));
    // No Synchronize follows, so the write to disk is left to PlayerCleanup.
    PlayerPrefs::SetInt("score", 12);

    PlayerCleanup(true, true);
    EXPECT_EQ(kPlayerPaused, GetPlayerPauseState());
    EXPECT_EQ(1, scriptingCleanups);
    // TearDown cleans up a persistent manager again, which is why the test makes a new one at its
    // end.
    EXPECT_EQ(nullptr, GetPersistentManager());
    EXPECT_EQ(0u, GetInstanceIDMapSize());
    // The store on disk holds the value once the save handed to the writer
    // thread is through (the player's shutdown waits for it the same way).
    WaitForBackgroundSaves();
    // The data folder lies inside the preferences folder, so mainData has to be left out of the
    // search. Another regular file counts as the saved store; its content is not read.
    bool saved = false;
    for (auto& entry : std::filesystem::recursive_directory_iterator(prefs.Path()))
        saved |= entry.is_regular_file() && entry.path().string().find("/Data/") == std::string::npos;
    EXPECT_TRUE(saved);

    // The class registry is shut down too: this test comes last in the file
    // (ctest runs each test in a process of its own).
    InitPersistentManager(2);
}
