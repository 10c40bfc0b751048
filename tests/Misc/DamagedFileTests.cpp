// Files whose objects link to each other in ways no writer of ours makes:
// each opens, and the fault would come while its objects are read, repaired
// and woken as a level load does.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/RemapFunctors.h"
#include "Runtime/Utilities/File.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>

inline namespace damaged_file_tests
{
// A test builds objects in memory, bends their references by hand and calls WriteAndLoad or
// WriteAndFree. It then looks up the loaded copies by name, class or local ID, and finds the
// repair messages in a LineLog that it started before the load.
struct DamagedFiles : ::testing::Test
{
    std::string folder;
    std::string previous;
    // In the order made, which is also the order written: the object at index i gets local ID i +
    // 1. An object not created through Make has to be added here by hand to reach the file.
    std::vector<Object*> written;
    // Those of the written objects whose entry the file marks as destroyed.
    std::set<Object*> missing;
    // Instance IDs taken once the engine has started and before the test makes anything. TearDown
    // spares these objects and destroys the rest.
    std::set<SInt32> existing;

    void SetUp() override
    {
        StartEngineForComponentTests();
        char path[] = "/tmp/vexel-damaged-XXXXXX";
        // mkdtemp puts the real name in place of the X's, so the path has to be a writable array.
        ASSERT_NE(nullptr, mkdtemp(path));
        folder = path;
        previous = GetCurrentDirectory();
        // From here on a plain name such as "level" lands in the test's own folder.
        SetCurrentDirectory(folder);
        InitPersistentManager();
        Trace().clear();
        std::vector<SInt32> ids;
        Object::FindAllDerivedObjects(ClassID_Object, &ids);
        existing.insert(ids.begin(), ids.end());
    }
    // Everything this test made or loaded goes: manager slots emptied, game
    // objects with their hierarchies, then what is left.
    void TearDown() override
    {
        // Slots are emptied before the objects are destroyed, so that none is left pointing at a
        // freed manager. Managers from before the test keep their slots.
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            if (Object* manager = GetManagerPtrFromContext(slot); manager && existing.count(manager->GetInstanceID()) == 0)
                SetManagerInContext(slot, nullptr);
        // The first pass destroys game objects, which take their components and children with
        // them. The second destroys one by one what no game object owned, such as a component that
        // a repair detached.
        for (int pass = 0; pass < 2; ++pass)
        {
            std::vector<SInt32> ids;
            Object::FindAllDerivedObjects(ClassID_Object, &ids);
            for (SInt32 id : ids)
            {
                // Looked up again by ID each time: an object from the list may already have gone
                // together with its game object or father, and a stored pointer would then be
                // stale.
                Object* object = FindObjectByInstanceID(id);
                if (object == nullptr || existing.count(id) != 0)
                    continue;
                if (pass == 1)
                    DestroySingleObject(object);
                else if (object->GetClassID() == ClassID_GameObject)
                    DestroyObjectImmediate(object, true);
            }
        }
        CleanupPersistentManager();
        // Leaves the folder before deleting it.
        SetCurrentDirectory(previous);
        DeleteFileOrDirectory(folder);
    }

    template<class T>
    T* Make()
    {
        T* object = CreateObjectFromCode<T>();
        object->ResetToDefaults();
        // Making an object also fixes its local ID, so the order of the Make calls in a test
        // matters wherever LoadByReference is given a number.
        written.push_back(object);
        return object;
    }
    Vexel::GameObject* MakeGameObject(const char* name)
    {
        // No transform is added; tests add one or leave it out on purpose.
        Vexel::GameObject* go = Make<Vexel::GameObject>();
        go->SetName(name);
        go->SetActiveFlagInternal(true);
        return go;
    }
    // Writes the objects made so far (local IDs 1, 2, ... in the order made),
    // frees them, then loads the file as a level is loaded: read whole on the
    // loading side, then integrated and woken.
    void WriteAndLoad(const std::string& path = "level")
    {
        WriteAndFree(path);
        // Reads every object of the file before any is woken, so references between them can be
        // resolved whatever their order in the file.
        ASSERT_EQ(0, GetPersistentManager()->LoadWholeFile(path, nullptr, nullptr, -1, true));
        GetPersistentManager()->IntegrateLoadedObjects();
    }
    // Writes and frees the objects made so far; none is loaded back.
    void WriteAndFree(const std::string& path = "level")
    {
        SerializedFileWriter writer;
        for (size_t i = 0; i < written.size(); ++i)
        {
            // Local ID 0 is not used: IDs count from 1.
            ASSERT_TRUE(writer.AddObject(LocalIdentifierInFileType(i + 1), *written[i]));
            // Added a second time under the same ID, with no data and the destroyed mark.
            // References to the object still get a local ID when written, but nothing can be
            // loaded from it.
            if (missing.count(written[i]) != 0)
                writer.AddObjectData(LocalIdentifierInFileType(i + 1), ClassID_TraceComponent, nullptr, 0, true);
        }
        ASSERT_TRUE(writer.WriteToFile(path));
        // Links are cleared first: the damaged ones would be followed on the way out.
        for (Object* object : written)
            object->ClearLinks();
        for (Object* object : written)
            DestroySingleObject(object);
        // Empty lists let the next file start at local ID 1 again, which matters to tests that
        // write more than one.
        written.clear();
        missing.clear();
        Trace().clear();
    }
    // An object whose entry the file marks destroyed: a reference to it
    // points nowhere.
    Vexel::Component* Missing()
    {
        // A real object is needed so that references have an instance ID to name. It takes up a
        // local ID like any other made object.
        Vexel::Component* placeholder = Make<TraceComponent>();
        missing.insert(placeholder);
        return placeholder;
    }
    // The written object made n-th (from 1), loaded by a reference to it as
    // prefabs and assets are: what it names loads while it is repaired.
    static Object* LoadByReference(int n)
    {
        // The path is fixed, so this works after WriteAndFree with its default name. Nothing else
        // has been loaded at that point, and the dereference itself starts the read.
        return PPtr<Object>(GetPersistentManager()->InstanceIDForPathAndLocalID("level", n)).Dereference();
    }
    // Returns the first match, so names should be unique among the game objects in memory,
    // including those left by earlier loads in the same test. Null when there is none.
    static Vexel::GameObject* Named(const char* name)
    {
        std::vector<Object*> all;
        Object::FindAllDerivedObjectPointers(ClassID_GameObject, &all);
        for (Object* o : all)
            if (std::string(o->GetName()) == name)
                return static_cast<Vexel::GameObject*>(o);
        return nullptr;
    }
    static bool Logged(const LineLog& log, const std::string& part)
    {
        // Matches any part of a message, so callers can leave out instance IDs and paths that
        // differ from run to run.
        for (const LoggedLine& line : log.Lines())
            if (line.message.find(part) != std::string::npos)
                return true;
        return false;
    }
};

// Every transform in memory: its father chain ends, and each child it lists
// names it as father.
void ExpectSoundHierarchy()
{
    // Looks at all transforms in memory, not just those of the last file.
    std::vector<Object*> transforms;
    Object::FindAllDerivedObjectPointers(ClassID_Transform, &transforms);
    for (Object* o : transforms)
    {
        Transform* t = static_cast<Transform*>(o);
        int depth = 0;
        // A chain of fathers without a loop can't be longer than the number of transforms. With
        // two transforms that are each other's father, the walk stops at depth 3, and 3 > 2 fails
        // the check below instead of running on for ever.
        for (Transform* up = t->GetParent(); up != nullptr && depth <= int(transforms.size()); up = up->GetParent())
            ++depth;
        EXPECT_LE(depth, int(transforms.size())) << "a loop above transform " << t->GetInstanceID();
        for (int i = 0; i < t->GetChildCount(); ++i)
            EXPECT_EQ(t, t->GetChild(i).GetParent());
    }
}
} // namespace

TEST_F(DamagedFiles, ReferencesToObjectsOfAnotherClassResolveToNullNamingBothClasses)
{
    // A behaviour that names itself as its game object, and a game object
    // whose list names itself and a settings object as components.
    Vexel::GameObject* owner = MakeGameObject("Owner");
    Transform* transform = Make<Transform>();
    owner->AddComponentInternal(transform);
    TraceBehaviour* behaviour = Make<TraceBehaviour>();
    owner->AddComponentInternal(behaviour);
    // Set by ID, which lets a game object reference name an object that is no game object.
    behaviour->GetGameObjectReference().SetInstanceID(behaviour->GetInstanceID());
    Object* settings = Object::CreateObjectFromClassID(ClassID_RenderSettings, 0, nullptr, kCreateLocked);
    // Not created through Make, so it is put on the list by hand to be written and freed with the
    // others.
    written.push_back(settings);
    CachedPPtr<Vexel::Component> self, other;
    self.SetInstanceID(owner->GetInstanceID());
    other.SetInstanceID(settings->GetInstanceID());
    // The entry claims to be a transform, but its ID is that of the game object which owns the
    // list.
    owner->GetComponentContainerInternal().push_back(Vexel::GameObject::ComponentPair(ClassID_Transform, self));
    owner->GetComponentContainerInternal().push_back(Vexel::GameObject::ComponentPair(ClassID_Behaviour, other));

    LineLog log;
    WriteAndLoad();

    Vexel::GameObject* loaded = Named("Owner");
    ASSERT_NE(nullptr, loaded);
    // Four entries were written. The two added by hand name objects of the wrong class, and the
    // behaviour no longer names Owner as its game object, so only the transform is left.
    ASSERT_EQ(1, loaded->GetComponentCount());
    EXPECT_EQ(ClassID_Transform, loaded->GetComponentPtrAtIndex(0)->GetClassID());
    EXPECT_TRUE(Logged(log, "A reference to a GameObject names object"));
    EXPECT_TRUE(Logged(log, "which is a TraceBehaviour"));
    EXPECT_TRUE(Logged(log, "A reference to a Component names object"));
    EXPECT_TRUE(Logged(log, "which is a RenderSettings"));
    EXPECT_TRUE(Logged(log, "which is a GameObject"));

    std::vector<Object*> behaviours;
    Object::FindAllDerivedObjectPointers(ClassID_TraceBehaviour, &behaviours);
    ASSERT_EQ(1u, behaviours.size());
    TraceBehaviour* orphan = static_cast<TraceBehaviour*>(behaviours[0]);
    // The behaviour itself is still loaded; it merely belongs to no game object and is therefore
    // not active.
    EXPECT_EQ(nullptr, orphan->GetGameObjectPtr());
    EXPECT_FALSE(orphan->IsActive());
}

TEST_F(DamagedFiles, AGameObjectClaimingAnothersTransformLosesItAndGetsItsOwn)
{
    Vexel::GameObject* first = MakeGameObject("First");
    Transform* firstTransform = Make<Transform>();
    first->AddComponentInternal(firstTransform);
    Vexel::GameObject* thief = MakeGameObject("Thief");
    // Pushed straight into the list, so the transform still names First as its game object. That
    // mismatch is what the load has to notice.
    thief->GetComponentContainerInternal().push_back(
        Vexel::GameObject::ComponentPair(ClassID_Transform, CachedPPtr<Vexel::Component>(firstTransform)));

    LineLog log;
    WriteAndLoad();

    Vexel::GameObject* a = Named("First");
    Vexel::GameObject* b = Named("Thief");
    ASSERT_TRUE(a && b);
    Transform* ta = a->QueryComponent<Transform>();
    Transform* tb = b->QueryComponent<Transform>();
    ASSERT_TRUE(ta && tb);
    // Each ends up with a transform of its own that names it in turn. Two game objects sharing one
    // transform would both destroy it.
    EXPECT_NE(ta, tb);
    EXPECT_EQ(a, ta->GetGameObjectPtr());
    EXPECT_EQ(b, tb->GetGameObjectPtr());
    EXPECT_TRUE(Logged(log, "Failed to load component (Transform)! Removing it!"));
    EXPECT_TRUE(Logged(log, "Transform component could not be found on game object. Adding one!"));
}

TEST_F(DamagedFiles, ATransformStoredUnderAnotherClassIsFoundNotDuplicated)
{
    Vexel::GameObject* owner = MakeGameObject("Camera Man");
    Transform* transform = Make<Transform>();
    // The transform names its game object correctly. Only the class in the list entry is wrong, so
    // the link itself is worth keeping.
    transform->GetGameObjectReference().SetInstanceID(owner->GetInstanceID());
    owner->GetComponentContainerInternal().push_back(
        Vexel::GameObject::ComponentPair(ClassID_Camera, CachedPPtr<Vexel::Component>(transform)));

    LineLog log;
    WriteAndLoad();

    Vexel::GameObject* loaded = Named("Camera Man");
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(1, loaded->GetComponentCount());
    EXPECT_EQ(ClassID_Transform, loaded->GetComponentPtrAtIndex(0)->GetClassID());
    // The entry's class is corrected as well, since searches by class go through the list.
    EXPECT_EQ(ClassID_Transform, loaded->GetComponentContainerInternal()[0].first);
    EXPECT_TRUE(Logged(log, "Component Transform of game object 'Camera Man' was stored as Camera. Using its own class!"));
    // A repair that looked only at the stored class would have missed the transform and added a
    // second.
    EXPECT_FALSE(Logged(log, "Adding one!"));
}

TEST_F(DamagedFiles, HierarchyLoopsAreBrokenBeforeAnyTransformWakes)
{
    // "Self" lists itself as its child; "A" and "B" are each other's father
    // and child; "C" lists "A", which does not name it.
    struct Node
    {
        Vexel::GameObject* go;
        Transform* t;
    };
    // Builds a game object with a sound transform; the damage is done afterwards on the raw child
    // lists and father pointers.
    auto node = [this](const char* name) {
        Vexel::GameObject* go = MakeGameObject(name);
        Transform* t = Make<Transform>();
        go->AddComponentInternal(t);
        return Node{go, t};
    };
    Node self = node("Self"), a = node("A"), b = node("B"), c = node("C");
    // Written straight into the list, as SetParent would set both sides and could not produce a
    // one-sided link.
    self.t->GetChildrenInternal().push_back(Transform::TransformPtr(self.t));
    a.t->GetChildrenInternal().push_back(Transform::TransformPtr(b.t));
    a.t->GetParentPtrInternal() = b.t;
    b.t->GetChildrenInternal().push_back(Transform::TransformPtr(a.t));
    b.t->GetParentPtrInternal() = a.t;
    // A names B as its father, so C's claim on A is one-sided and has to be dropped, whatever
    // becomes of the loop between A and B.
    c.t->GetChildrenInternal().push_back(Transform::TransformPtr(a.t));

    LineLog log;
    WriteAndLoad();

    ExpectSoundHierarchy();
    Transform* loadedC = Named("C")->QueryComponent<Transform>();
    // C keeps no child, because the child's own father decides and A never named C.
    EXPECT_EQ(0, loadedC->GetChildCount());
    EXPECT_TRUE(Logged(log, "CheckConsistency: Transform child has another parent"));
    EXPECT_TRUE(Logged(log, "CheckConsistency: Transform is its own ancestor"));
    // A change now walks what is left without end.
    Named("A")->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1.0F, 0.0F, 0.0F));
    // Setting a position passes the change on to the children, so a loop left in the hierarchy
    // would keep this call from returning.
    Named("Self")->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1.0F, 0.0F, 0.0F));
}

TEST_F(DamagedFiles, AChildThatLoadsWhileItsFatherIsRepairedLeavesTheFathersListSound)
{
    // Transform A lists a game object as its child; that game object's
    // transform names A as its father. Loading A loads the game object
    // while A walks its children, and the transform's own repair adds itself
    // to A's list, moving it.
    Vexel::GameObject* a = MakeGameObject("A");
    Transform* ta = Make<Transform>();
    a->AddComponentInternal(ta);
    Vexel::GameObject* x = MakeGameObject("X");
    Transform* tx = Make<Transform>();
    x->AddComponentInternal(tx);
    Transform::TransformPtr listsTheGameObject;
    // The child list expects transforms, so naming the game object's ID here gives a reference of
    // the wrong class.
    listsTheGameObject.SetInstanceID(x->GetInstanceID());
    ta->GetChildrenInternal().push_back(listsTheGameObject);
    // Only this side of the link is right. X's transform knows its father, while the father's list
    // holds no usable entry for it.
    tx->GetParentPtrInternal() = ta;

    LineLog log;
    WriteAndFree();
    // The local IDs follow the order made: A is 1, its transform 2, X is 3 and X's transform 4.
    Transform* loaded = dynamic_vexel_cast<Transform>(LoadByReference(2));
    ASSERT_NE(nullptr, loaded);

    // The wrong entry is gone and X's transform has put itself in, once. A count of 0 would mean
    // the addition got lost while the list was being walked, 2 that it was made twice or the wrong
    // entry stayed.
    ASSERT_EQ(1, loaded->GetChildCount());
    EXPECT_STREQ("X", loaded->GetChild(0).GetName());
    EXPECT_TRUE(Logged(log, "A reference to a Transform names object"));
    EXPECT_TRUE(Logged(log, "which is a GameObject"));
    // The object the reference names, and its file.
    EXPECT_TRUE(Logged(log, "which is a GameObject. Treating the reference as null! (game object 'X', file \""));
    ExpectSoundHierarchy();
}

TEST_F(DamagedFiles, AComponentStoredUnderAnotherClassIsNeverHandedOutAsThatClass)
{
    // The mesh filter's entry claims the renderer's class; the filter asks
    // its game object for the renderer as it wakes.
    Vexel::GameObject* go = MakeGameObject("Plate");
    go->AddComponentInternal(Make<Transform>());
    MeshFilter* filter = Make<MeshFilter>();
    // The filter names Plate itself, so only the class stored with the entry is false.
    filter->GetGameObjectReference().SetInstanceID(go->GetInstanceID());
    go->GetComponentContainerInternal().push_back(
        Vexel::GameObject::ComponentPair(ClassID_MeshRenderer, CachedPPtr<Vexel::Component>(filter)));
    // In memory too: a query checks what the entry names.
    EXPECT_EQ(nullptr, go->QueryComponent<MeshRenderer>());

    LineLog log;
    WriteAndFree();
    // Plate was made first, so it has local ID 1. Loading it by reference pulls in its components
    // while its own repair is going on.
    Vexel::GameObject* loaded = dynamic_vexel_cast<Vexel::GameObject>(LoadByReference(1));
    ASSERT_NE(nullptr, loaded);

    ASSERT_EQ(2, loaded->GetComponentCount());
    // Entry 0 is the transform. The filter stays at index 1, now under its own class, so the
    // correction changes the entry in place.
    EXPECT_EQ(ClassID_MeshFilter, loaded->GetComponentContainerInternal()[1].first);
    EXPECT_EQ(nullptr, loaded->QueryComponent<MeshRenderer>());
    EXPECT_NE(nullptr, loaded->QueryComponent<MeshFilter>());
    // Counted, not just searched for: the correction must last, so that the same entry isn't
    // reported again at a later look.
    EXPECT_EQ(1u, log.Count("Component MeshFilter of game object 'Plate' was stored as MeshRenderer. Using its own class!"));
}

TEST_F(DamagedFiles, AnEntryRewrittenToNameAnotherClassIsCheckedAgain)
{
    // The list was correct and queries trusted it; a remap that writes back
    // makes the filter's entry name a renderer.
    Vexel::GameObject* go = MakeGameObject("Plate");
    go->AddComponentInternal(Make<Transform>());
    MeshFilter* filter = Make<MeshFilter>();
    go->AddComponentInternal(filter);
    // Made but never added to the game object, so a query that returned it would hand out a
    // component of another class and owner.
    MeshRenderer* renderer = Make<MeshRenderer>();
    // This query resolves the entry while it is right. Without it, the checks after the remap
    // would not show that an earlier good answer is forgotten.
    ASSERT_EQ(filter, go->QueryComponent<MeshFilter>());

    // The map goes from old ID to new ID. The entry keeps its stored class of mesh filter, while
    // the object it names becomes the renderer.
    RemapObjectReferences(*go, {{filter->GetInstanceID(), renderer->GetInstanceID()}}, 0);
    // The first query resolves the entry; the second finds it resolved.
    EXPECT_EQ(nullptr, go->QueryComponent<MeshFilter>());
    EXPECT_EQ(nullptr, go->QueryComponent<MeshFilter>());

    // Mapping back makes the entry right again. The refusal must not stick to it either.
    RemapObjectReferences(*go, {{renderer->GetInstanceID(), filter->GetInstanceID()}}, 0);
    EXPECT_EQ(filter, go->QueryComponent<MeshFilter>());
}

TEST_F(DamagedFiles, AScriptReferenceNamingAnotherKindOfObjectIsRefusedNotFollowed)
{
    // The behaviour comes first in the file and names the game object after
    // it as its script: following that reference would read the game object
    // in the middle of the level's read, ahead of the read that makes it.
    MonoBehaviour* behaviour = Make<MonoBehaviour>();
    Vexel::GameObject* holder = MakeGameObject("Holder");
    holder->AddComponentInternal(Make<Transform>());
    // Pushed by hand, with the behaviour's own reference set below, so both sides agree and the
    // script is the only thing wrong with it.
    holder->GetComponentContainerInternal().push_back(
        Vexel::GameObject::ComponentPair(ClassID_MonoBehaviour, CachedPPtr<Vexel::Component>(behaviour)));
    behaviour->GetGameObjectReference() = holder;
    // The reference has the type of a script, but the ID is the game object's.
    behaviour->SetScript(PPtr<MonoScript>(holder->GetInstanceID()));

    LineLog log;
    WriteAndLoad();

    std::vector<Object*> gameObjects;
    Object::FindAllDerivedObjectPointers(ClassID_GameObject, &gameObjects);
    // A second game object here would mean that Holder was read twice, once through the script
    // reference and once by the level's own read.
    EXPECT_EQ(1u, gameObjects.size());
    std::vector<Object*> behaviours;
    Object::FindAllDerivedObjectPointers(ClassID_MonoBehaviour, &behaviours);
    // The behaviour survives with an empty script reference; only the bad link is dropped.
    ASSERT_EQ(1u, behaviours.size());
    EXPECT_TRUE(static_cast<MonoBehaviour*>(behaviours[0])->GetScriptReference().IsNull());
    EXPECT_TRUE(Logged(log, "A reference to a MonoScript names object"));
    EXPECT_TRUE(Logged(log, "which is a GameObject"));
}

TEST_F(DamagedFiles, TimeSettingsAreRepairedWhenTheManagerLoads)
{
    // Fixed timestep 0, no maximum, a time scale of minus infinity.
    const float stored[3] = {0.0F, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()};
    SerializedFileWriter writer;
    // Raw bytes go in here because a TimeManager object might not let such values be set in the
    // first place.
    writer.AddObjectData(1, ClassID_TimeManager, stored, sizeof(stored));
    ASSERT_TRUE(writer.WriteToFile("settings"));

    LineLog log;
    const SInt32 id = GetPersistentManager()->InstanceIDForPathAndLocalID("settings", 1);
    // Dereferencing loads the manager from the file, and the repair happens on the way.
    TimeManager* time = PPtr<TimeManager>(id).Dereference();
    ASSERT_NE(nullptr, time);
    // The timestep of 0 is raised to the smallest one allowed, and the missing maximum becomes a
    // third of a second. The infinite scale is replaced by normal speed.
    EXPECT_FLOAT_EQ(0.0001F, time->GetFixedDeltaTime());
    EXPECT_FLOAT_EQ(1.0F / 3.0F, time->GetMaximumTimestep());
    EXPECT_FLOAT_EQ(1.0F, time->GetTimeScale());
    EXPECT_TRUE(Logged(log, "Time.timeScale is out of range"));
}

TEST_F(DamagedFiles, DelayedDestructionOfAGameObjectTakesItsComponentsAndChildren)
{
    ManagerContext& context = GetManagerContext();
    // Slots that are filled already are left alone. What is created here is unknown to `existing`,
    // so TearDown empties those slots again.
    for (int slot : {int(ManagerContext::kTimeManager), int(ManagerContext::kDelayedCallManager)})
        if (GetManagerPtrFromContext(slot) == nullptr)
            SetManagerInContext(slot, Object::CreateObjectFromClassID(context.m_ManagerClassIDs[slot], 0, nullptr, kCreateLocked));
    Vexel::GameObject* parent = MakeObject("Parent", {"Transform"});
    Vexel::GameObject* child = MakeObject("Child", {"Transform"});
    child->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
    TraceComponent* trace = AddTraced<TraceComponent>(*parent, "parent");
    // Noted down beforehand, as the pointers are dead after the update. The child and its
    // transform are on the list because they must go with the parent.
    const SInt32 ids[] = {parent->GetInstanceID(), child->GetInstanceID(), trace->GetInstanceID(),
                          parent->QueryComponent<Transform>()->GetInstanceID(), child->QueryComponent<Transform>()->GetInstanceID()};

    // Even with a delay of 0 nothing is destroyed yet; the call waits for the next update of the
    // delayed call manager.
    DestroyObjectDelayed(parent, 0.0F);
    GetDelayedCallManager().Update(1);

    for (SInt32 id : ids)
        EXPECT_EQ(nullptr, FindObjectByInstanceID(id)) << id;
}

inline namespace damaged_file_tests
{
// Damaged levels loaded as the player loads them, each followed by another
// level: the switch destroys the world and frees what nothing uses, which is
// where a component that a repair left linked but unlisted was read after it
// (or what it linked to) was freed.
struct DamagedLevels : DamagedFiles
{

    void SetUp() override
    {
        // The base goes first, so its list of existing objects doesn't contain the managers
        // created below and its TearDown removes them.
        DamagedFiles::SetUp();
        InstallLevelLoading();
        ManagerContext& context = GetManagerContext();
        for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
            if (context.m_ManagerClassIDs[slot] != -1 && GetManagerPtrFromContext(slot) == nullptr)
                SetManagerInContext(slot, Object::CreateObjectFromClassID(context.m_ManagerClassIDs[slot], 0, nullptr, kCreateLocked));
    }
    void TearDown() override
    {
        // Goes before the base destroys the objects and closes the persistent manager, both of
        // which a preload works with.
        DestroyPreloadManager();
        DamagedFiles::TearDown();
    }
    static void LoadLevel(const std::string& path, int index)
    {
        // Hands over an operation that the caller has to Release. With these arguments a single
        // update is expected to carry the load through to its end.
        PreloadLevelOperation* operation = GetPreloadManager().LoadLevelAsync(path, "", index, PreloadLevelOperation::kLoadLevel, true);
        GetPreloadManager().UpdatePreloading();
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }
};

// Every component in memory is listed by the game object it names, or names
// none and is out of the hierarchy.
void ExpectNoComponentLeftOutOfItsList()
{
    std::vector<Object*> components;
    Object::FindAllDerivedObjectPointers(ClassID_Component, &components);
    for (Object* o : components)
    {
        Vexel::Component* c = static_cast<Vexel::Component*>(o);
        // GetComponentIndex gives -1 for a component that isn't in the list. Such a link is
        // dangerous because destroying the game object goes by its list and would leave the
        // component with a pointer to freed memory.
        if (Vexel::GameObject* go = c->GetGameObjectPtr())
            EXPECT_NE(-1, go->GetComponentIndex(c)) << c->GetClassName() << " names game object '" << go->GetName() << "', which does not list it";
        else if (Transform* t = dynamic_vexel_cast<Transform>(c))
        {
            EXPECT_EQ(nullptr, t->GetParent()) << "a transform without a game object keeps its father";
            EXPECT_EQ(0, t->GetChildCount()) << "a transform without a game object keeps its children";
        }
    }
}
} // namespace

// Each case loads a damaged level, checks the repair, switches to a sound level and checks again.
// The second check matters as much as the first: after the switch, a link that the repair
// overlooked would lead to a freed object.
TEST_F(DamagedLevels, AComponentARepairLeavesOutIsCutLooseAndFreedWithNothingPointingAtIt)
{
    struct Case
    {
        const char* name;
        // Builds the damaged level through the fixture, which the case list can't reach on its
        // own.
        std::function<void(DamagedLevels&)> build;
        const char* kept;  // the game object kept across the switch, or null
        const char* logged;
    };
    const Case cases[] = {
        {"a behaviour whose entry in its game object's list points nowhere, reached from a kept object",
         [](DamagedLevels& f) {
             Vexel::GameObject* loading = f.MakeGameObject("Loading");
             loading->AddComponentInternal(f.Make<Transform>());
             TraceBehaviour* behaviour = f.Make<TraceBehaviour>();
             loading->AddComponentInternal(behaviour);
             // Index 0 is the transform, index 1 the behaviour added after it. The entry keeps its
             // class but points nowhere, while the behaviour goes on naming Loading as its game
             // object.
             loading->GetComponentContainerInternal()[1].second = CachedPPtr<Vexel::Component>(f.Missing());
             Vexel::GameObject* holder = f.MakeGameObject("Holder");
             holder->AddComponentInternal(f.Make<Transform>());
             TraceComponent* reference = f.Make<TraceComponent>();
             holder->AddComponentInternal(reference);
             // Holder is kept across the switch, and this reference keeps the behaviour in use.
             // The behaviour therefore outlives Loading, the game object it used to name.
             reference->asset = behaviour;
         },
         "Holder", "Component TraceBehaviour could not be loaded when loading game object. Cleaning up! (game object 'Loading'"},
        {"a transform naming a lost game object, listed by another game object and a child of a third",
         [](DamagedLevels& f) {
             Vexel::GameObject* stage = f.MakeGameObject("Stage");
             Transform* father = f.Make<Transform>();
             stage->AddComponentInternal(father);
             Vexel::GameObject* backdrop = f.MakeGameObject("Backdrop");
             Transform* transform = f.Make<Transform>();
             backdrop->AddComponentInternal(transform);
             transform->SetParent(father, false);
             // Comes last, because AddComponentInternal has made the transform name Backdrop. Now
             // Backdrop lists it, Stage's transform has it as a child, and it names neither.
             transform->GetGameObjectReference().SetInstanceID(f.Missing()->GetInstanceID());
         },
         nullptr, "Failed to load component (Transform)! Removing it! (game object 'Backdrop'"},
        {"the transform of a lost game object, still a child of a kept one",
         [](DamagedLevels& f) {
             Vexel::GameObject* stage = f.MakeGameObject("Stage");
             Transform* father = f.Make<Transform>();
             stage->AddComponentInternal(father);
             Vexel::GameObject* lost = f.MakeGameObject("Lost");
             Transform* transform = f.Make<Transform>();
             lost->AddComponentInternal(transform);
             transform->SetParent(father, false);
             transform->GetGameObjectReference().SetInstanceID(f.Missing()->GetInstanceID());
             // The game object itself is no longer in the file's table.
             f.written.erase(std::find(f.written.begin(), f.written.end(), lost));
             // Off the list, it would no longer be freed by WriteAndFree, so that is done here.
             // The transform stays on the list and is written as a child of Stage.
             DestroySingleObject(lost);
         },
         "Stage", "The game object of component Transform could not be loaded. Detaching the component!"},
    };
    // Goes up with each load, so a case uses two indices. The file names take the value before the
    // case's first load: the first case writes "damaged0" and "next0" and loads them as 1 and 2,
    // the second writes "damaged2" and "next2" and loads them as 3 and 4.
    int level = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.build(*this);
        const std::string damaged = "damaged" + std::to_string(level);
        WriteAndFree(damaged);
        // The second level is written while nothing of the first is in memory, and its local IDs
        // start at 1 again.
        MakeGameObject("Next")->AddComponentInternal(Make<Transform>());
        const std::string next = "next" + std::to_string(level);
        WriteAndFree(next);

        LineLog log;
        LoadLevel(damaged, ++level);
        EXPECT_TRUE(Logged(log, c.logged));
        // Checked before the switch, while the damaged level is still in place, to tell a bad
        // repair from a bad clean-up.
        ExpectNoComponentLeftOutOfItsList();
        Vexel::GameObject* kept = c.kept ? Named(c.kept) : nullptr;
        if (c.kept)
        {
            ASSERT_NE(nullptr, kept);
            // Marked after the load and before the switch, which would otherwise destroy it with
            // the rest of its level.
            DontDestroyOnLoad(*kept);
        }
        LoadLevel(next, ++level);
        ASSERT_NE(nullptr, Named("Next"));
        if (kept)
        {
            // A move walks the kept hierarchy.
            kept->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1.0F, 2.0F, 3.0F));
            // Destroyed by hand, since it would survive the following cases too and Named could
            // find it again.
            DestroyObjectImmediate(kept);
        }
        ExpectNoComponentLeftOutOfItsList();
        ExpectSoundHierarchy();
    }
}

TEST_F(DamagedFiles, RepairMessagesKeepTheirTextAndNameTheGameObjectAndTheFile)
{
    // A class number nobody registered, as a damaged entry can hold.
    const int unknownClass = 190;
    // Makes sure the number is still free. If a class took it, the case below would no longer test
    // an entry without a class name.
    ASSERT_STREQ("", Object::ClassIDToString(unknownClass));
    struct Case
    {
        const char* name;
        std::function<void(DamagedFiles&)> build;
        // The message up to the place it names; the game object and file are added when the log is
        // searched.
        std::string text;
        const char* gameObject;
    };
    const Case cases[] = {
        {"an entry pointing nowhere",
         [](DamagedFiles& f) {
             Vexel::GameObject* go = f.MakeGameObject("Plate");
             go->AddComponentInternal(f.Make<Transform>());
             // Added to the list by hand, as the placeholder is a TraceComponent and the entry is
             // to claim a mesh filter.
             go->GetComponentContainerInternal().push_back(
                 Vexel::GameObject::ComponentPair(ClassID_MeshFilter, CachedPPtr<Vexel::Component>(f.Missing())));
         },
         "Component MeshFilter could not be loaded when loading game object. Cleaning up!", "Plate"},
        {"an entry naming another game object's transform",
         [](DamagedFiles& f) {
             Vexel::GameObject* first = f.MakeGameObject("First");
             Transform* transform = f.Make<Transform>();
             first->AddComponentInternal(transform);
             f.MakeGameObject("Thief")->GetComponentContainerInternal().push_back(
                 Vexel::GameObject::ComponentPair(ClassID_Transform, CachedPPtr<Vexel::Component>(transform)));
         },
         "Failed to load component (Transform)! Removing it!", "Thief"},
        {"no transform left",
         [](DamagedFiles& f) {
             Vexel::GameObject* go = f.MakeGameObject("Bare");
             // The only entry claims a transform and points nowhere, so after its removal the game
             // object has none and gets a new one.
             go->GetComponentContainerInternal().push_back(
                 Vexel::GameObject::ComponentPair(ClassID_Transform, CachedPPtr<Vexel::Component>(f.Missing())));
         },
         "Transform component could not be found on game object. Adding one!", "Bare"},
        {"an entry stored under a class nobody registered",
         [unknownClass](DamagedFiles& f) {
             Vexel::GameObject* go = f.MakeGameObject("Odd");
             Transform* transform = f.Make<Transform>();
             transform->GetGameObjectReference().SetInstanceID(go->GetInstanceID());
             go->GetComponentContainerInternal().push_back(
                 Vexel::GameObject::ComponentPair(unknownClass, CachedPPtr<Vexel::Component>(transform)));
         },
         "Component Transform of game object 'Odd' was stored as class 190. Using its own class!", "Odd"},
        {"a child that names another father",
         [](DamagedFiles& f) {
             Vexel::GameObject* father = f.MakeGameObject("Father");
             Transform* fatherTransform = f.Make<Transform>();
             father->AddComponentInternal(fatherTransform);
             Vexel::GameObject* child = f.MakeGameObject("Child");
             Transform* childTransform = f.Make<Transform>();
             child->AddComponentInternal(childTransform);
             // Only the father's list is changed. Child names no father, so the message is
             // expected to name Child, not Father.
             fatherTransform->GetChildrenInternal().push_back(Transform::TransformPtr(childTransform));
         },
         "CheckConsistency: Transform child has another parent", "Child"},
        {"a behaviour its game object does not list",
         [](DamagedFiles& f) {
             Vexel::GameObject* go = f.MakeGameObject("Holder");
             go->AddComponentInternal(f.Make<Transform>());
             // The behaviour names Holder, but Holder's list is never told. This is the reverse of
             // an entry that points nowhere.
             f.Make<TraceBehaviour>()->GetGameObjectReference().SetInstanceID(go->GetInstanceID());
         },
         "Component TraceBehaviour is not in its game object's component list. Detaching it!", "Holder"},
    };
    int file = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.build(*this);
        // A file of its own for each case, because the objects loaded by earlier cases stay in
        // memory until TearDown.
        const std::string path = "repair" + std::to_string(file++);
        LineLog log;
        WriteAndLoad(path);
        // The text as it was, then where: the game object and the file.
        const std::string line = c.text + " (game object '" + c.gameObject + "', file \"";
        int found = 0;
        for (const LoggedLine& logged : log.Lines())
            if (logged.message.compare(0, line.size(), line) == 0)
            {
                ++found;
                // The message may give a longer path, so only its end is compared. For "repair0"
                // these are the last 7 + 2 = 9 characters: the name, the closing quote and the
                // bracket. The message is long enough, as it has already matched `line`.
                EXPECT_EQ(path + "\")", logged.message.substr(logged.message.size() - path.size() - 2)) << logged.message;
            }
        // Gathered only to show the whole log when the count is wrong.
        std::string all;
        for (const LoggedLine& logged : log.Lines())
            all += logged.message + "\n";
        EXPECT_EQ(1, found) << line << "\nlogged:\n" << all;
        // A class without a name would leave a gap in "was stored as ... . Using its own class!",
        // so the number has to stand in for it.
        EXPECT_FALSE(Logged(log, " as . ")) << "a class without a name";
    }
}
