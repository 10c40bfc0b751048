/*
 * Builds small object graphs, runs GarbageCollectSharedAssets on them and checks which instance
 * IDs still resolve afterwards. The fixture swaps the scripting layer for a table of handles, and
 * the managed collection for a function that clears weak handles whose targets no script holds.
 * Each test creates its objects, collects through the fixture and then destroys the survivors
 * itself. The handle table and the installed services are process-wide, so TearDown has to put
 * them back.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/ResourceManager.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <map>
#include <set>

inline namespace garbage_collect_shared_assets_tests
{
// Managed wrappers without a managed runtime: a handle names a target that
// a full collection clears unless a "script" holds it or the handle is strong.
struct FakeHandle
{
    void* target;
    bool strong;
};
std::map<UInt32, FakeHandle> gHandles;
std::set<void*> gHeldByScripts;
// Starts at 1, so 0 is never handed out as a handle. TearDown leaves it alone, so a later test
// gets fresh numbers.
UInt32 gNextHandle = 1;

UInt32 NewHandle(void* target, bool strong)
{
    gHandles[gNextHandle] = FakeHandle{target, strong};
    return gNextHandle++;
}

// Filled by position: weak handle, strong handle, target lookup, release. The lookup counts first
// because operator[] alone would insert an entry for an unknown handle.
const ScriptingObjectBindings kFakeBindings = {
    [](void* o) { return NewHandle(o, false); },
    [](void* o) { return NewHandle(o, true); },
    [](UInt32 h) { return gHandles.count(h) ? gHandles[h].target : nullptr; },
    [](UInt32 h) { gHandles.erase(h); },
    [](void*) {},
    nullptr, nullptr, nullptr,
};

void FullCollection()
{
    // A cleared handle keeps its entry with a null target, so looking it up still works and
    // reports the target as gone.
    for (auto& entry : gHandles)
        if (!entry.second.strong && gHeldByScripts.count(entry.second.target) == 0)
            entry.second.target = nullptr;
}

struct Collector : ::testing::Test
{
    FILE* console = nullptr;
    void SetUp() override
    {
        StartEngineForComponentTests();
        SetScriptingObjectBindings(&kFakeBindings);
        GetGarbageCollectionServices().CollectManagedGarbage = &FullCollection;
        console = tmpfile();
    }
    void TearDown() override
    {
        // Also drops a CanScriptObjectBeUnloaded callback that a test installed.
        GetGarbageCollectionServices() = GarbageCollectionServices{};
        SetScriptingObjectBindings(nullptr);
        gHandles.clear();
        gHeldByScripts.clear();
        // The log must let go of the stream before it is closed.
        SetLogConsoleStreams(nullptr, nullptr);
        fclose(console);
    }
    std::string Collect(bool managed)
    {
        SetLogConsoleStreams(console, console);
        GarbageCollectSharedAssets(managed);
        SetLogConsoleStreams(nullptr, nullptr);
        std::string text;
        // The file is rewound but not emptied, so a second call within one test returns the
        // earlier text as well.
        rewind(console);
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), console))
            text += buffer;
        return text;
    }
};

Object* Material(const char* name)
{
    Object* o = Object::CreateObjectFromClassID(ClassID_Material, 0, nullptr, kCreateLocked);
    o->SetName(name);
    return o;
}

bool Alive(SInt32 id)
{
    // Takes an ID, not a pointer, because the object may have been freed by the time it is asked
    // about.
    return FindObjectByInstanceID(id) != nullptr;
}
} // namespace

TEST_F(Collector, WhatTheSceneReachesStaysAndTheRestGoes)
{
    Object* used = Material("used");
    Object* prefabOnly = Material("prefabOnly");
    Object* unreferenced = Material("unreferenced");
    Object* pinned = Material("pinned");
    pinned->SetHideFlags(4);
    Object* bundled = Material("bundled");
    AssetBundle* bundle = CreateObjectFromCode<AssetBundle>();
    AssetInfo info;
    info.asset = bundled;
    // Being listed in a bundle's container does not keep an asset: the bundle survives below and
    // this material goes.
    bundle->m_Container.insert({"bundled", info});

    Vexel::GameObject* scene = MakeObject("Scene", {"Transform"});
    AddTraced<TraceComponent>(*scene, "scene")->asset = used;
    // A prefab: read from a file, in no scene.
    Vexel::GameObject* prefab = MakeObject("Prefab", {"Transform"}, false);
    TraceComponent* prefabTrace = AddTraced<TraceComponent>(*prefab, "prefab");
    prefabTrace->asset = prefabOnly;
    prefab->SetIsPersistent(true);

    // Read before the collection, since most of these pointers dangle after it.
    SInt32 ids[] = {used->GetInstanceID(), prefabOnly->GetInstanceID(), unreferenced->GetInstanceID(), pinned->GetInstanceID(),
                    bundled->GetInstanceID(), bundle->GetInstanceID(), prefab->GetInstanceID(), prefabTrace->GetInstanceID()};
    size_t before = GetInstanceIDMapSize();
    std::string printed = Collect(true);
    size_t now = GetInstanceIDMapSize();

    EXPECT_TRUE(Alive(ids[0]));
    EXPECT_FALSE(Alive(ids[1]));
    EXPECT_FALSE(Alive(ids[2]));
    EXPECT_TRUE(Alive(ids[3]));
    EXPECT_FALSE(Alive(ids[4]));
    EXPECT_TRUE(Alive(ids[5]));
    EXPECT_FALSE(Alive(ids[6]));
    EXPECT_FALSE(Alive(ids[7]));
    char expected[160];
    std::snprintf(expected, sizeof(expected), "\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  int(before - now), int(now));
    EXPECT_NE(std::string::npos, printed.find(expected)) << printed;
    // The six are prefabOnly, unreferenced, bundled, the prefab, its trace component and its
    // Transform, which has no entry in ids.
    EXPECT_EQ(size_t(6), before - now);

    DestroyObjectImmediate(scene);
    DestroySingleObject(used);
    DestroySingleObject(pinned);
    DestroySingleObject(bundle);
}

TEST_F(Collector, AnAssetAScriptHoldsStaysOnlyWhenManagedReferencesCount)
{
    // Only the address matters, as the fake bindings never look inside a target.
    static int wrapper = 0;
    for (bool managed : {true, false})
    {
        Object* held = Material("held");
        held->SetCachedScriptingObject(&wrapper);
        gHeldByScripts = {&wrapper};
        SInt32 heldID = held->GetInstanceID();
        Collect(managed);
        // With true the held material must survive; with false the same hold counts for nothing
        // and it must go.
        EXPECT_EQ(managed, Alive(heldID)) << managed;
        if (Object* o = FindObjectByInstanceID(heldID))
            DestroySingleObject(o);
    }
}

TEST_F(Collector, ADetachedScriptObjectGoesAfterTheScriptLayerAgrees)
{
    // Static so that the lambda can reach it without a capture, and cleared because it outlives a
    // single run of the test.
    static std::vector<SInt32> asked;
    asked.clear();
    GetGarbageCollectionServices().CanScriptObjectBeUnloaded = [](Object& o) {
        asked.push_back(o.GetInstanceID());
        return true;
    };
    Object* loose = Object::CreateObjectFromClassID(ClassID_MonoBehaviour, 0, nullptr, kCreateLocked);
    SInt32 looseID = loose->GetInstanceID();
    Vexel::GameObject* scene = MakeObject("Scene", {"Transform"});
    Vexel::Component* attached = static_cast<Vexel::Component*>(Object::CreateObjectFromClassID(ClassID_MonoBehaviour, 0, nullptr, kCreateLocked));
    scene->AddComponentInternal(attached);
    Collect(true);
    // Exactly one question, about the loose object: the one attached to a scene object is kept
    // without asking.
    EXPECT_EQ(std::vector<SInt32>{looseID}, asked);
    EXPECT_FALSE(Alive(looseID));
    EXPECT_TRUE(Alive(attached->GetInstanceID()));
    DestroyObjectImmediate(scene);
}
