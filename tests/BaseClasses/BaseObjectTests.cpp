/*
 * Checks the process-wide object registry: creating objects by class ID, finding them by instance
 * ID, asking about the class tree, and the hooks that run when classes are set up or objects are
 * destroyed. Two further parts cover the bit set and the binding of script wrappers. The registry
 * outlives each test, so tests destroy the objects they make, and those that install a callback or
 * bindings or change the class ID limit put that back at the end. Instance ID checks are mostly
 * relative, because the run-time count carries on from one test to the next.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/DynamicBitset.h"
#include "tests/BaseClasses/ObjectTestSupport.h"

// An inline namespace lets the test macros name the fixture without a qualifier. It is reopened
// further down for helpers that only later tests use.
inline namespace base_object_tests
{
struct ObjectRegistryTest : ::testing::Test
{
    // Runs before each test of the fixture, so a single test picked by a filter still finds the
    // classes registered. The plain TEST cases that need the classes make this call themselves.
    void SetUp() override { EnsureEngineClassesRegistered(); }
};

// Counts allocations to show that objects go back to the allocator they came from.
struct CountingAllocator : VexelDefaultAllocator
{
    // Net number of blocks handed out and not yet returned; 0 after an object's destruction means
    // every allocation was matched by a deallocation here.
    int live = 0;
    void* Allocate(size_t size) override { ++live; return VexelDefaultAllocator::Allocate(size); }
    void Deallocate(void* p) override { --live; VexelDefaultAllocator::Deallocate(p); }
};
} // namespace

TEST_F(ObjectRegistryTest, RunTimeIDsCountDownAndSkipTheReservedRange)
{
    // Abstract and unknown classes give nothing and take no ID.
    Object* first = Object::CreateObjectFromClassID(18, 0, nullptr, kCreateLocked);
    // 8 is an abstract class in the catalogue below, 7 is in no row of it, and 250 also lies above
    // the class ID limit of 200.
    EXPECT_EQ(nullptr, Object::CreateObjectFromClassID(8, 0, nullptr, kCreateLocked));
    EXPECT_EQ(nullptr, Object::CreateObjectFromClassID(7, 0, nullptr, kCreateLocked));
    EXPECT_EQ(nullptr, Object::CreateObjectFromClassID(250, 0, nullptr, kCreateLocked));

    // Run-time IDs are even and negative, counting down from -10 in a fresh
    // process; each test sees them wherever earlier tests left the count.
    Object* a = Object::CreateObjectFromClassID(18, 0, nullptr, kCreateLocked);
    Object* b = Object::CreateObjectFromClassID(1, 0, nullptr, kCreateUnlocked);
    // The first ID handed out is -12, one step of 2 below the starting count, so -12 is the
    // highest value possible here and earlier tests can only have lowered it.
    EXPECT_LE(first->GetInstanceID(), -12);
    // Exactly one step apart, although three failed creations came between them: this is what
    // shows that a failure uses up no ID.
    EXPECT_EQ(first->GetInstanceID() - 2, a->GetInstanceID());
    EXPECT_EQ(a->GetInstanceID() - 2, b->GetInstanceID());
    EXPECT_EQ(a, FindObjectByInstanceID(a->GetInstanceID()));
    EXPECT_EQ(b, FindObjectByInstanceIDLocked(b->GetInstanceID()));

    // The reserved range down to -10000 is skipped once; later skips change nothing.
    Object::SkipReservedInstanceIDs();
    Object* c = Object::CreateObjectFromClassID(18, 0, nullptr, kCreateLocked);
    // In a fresh process b is -16, so the skip decides and c is -10002. If the count was already
    // past the range, with b at -10010 say, c simply follows at -10012.
    EXPECT_EQ(std::min(b->GetInstanceID() - 2, -10002), c->GetInstanceID());
    Object::SkipReservedInstanceIDs();
    Object* d = Object::CreateObjectFromClassID(18, 0, nullptr, kCreateLocked);
    EXPECT_EQ(c->GetInstanceID() - 2, d->GetInstanceID());

    // Saved first, because a dangles once it is destroyed and its ID could no longer be read from
    // it.
    const SInt32 aID = a->GetInstanceID();
    DestroySingleObject(a);
    EXPECT_EQ(nullptr, FindObjectByInstanceID(aID));
    EXPECT_EQ(b, FindObjectByInstanceID(b->GetInstanceID()));
    EXPECT_EQ(nullptr, FindObjectByInstanceID(0));
    DestroySingleObject(first);
    DestroySingleObject(b);
    DestroySingleObject(c);
    DestroySingleObject(d);
    DestroySingleObject(nullptr);
}

TEST_F(ObjectRegistryTest, CatalogueHasAllClassesWithTheirNamesBasesAndFlags)
{
    // The whole catalogue: IDs are stored in files, so none of this may drift
    // when a class's real implementation replaces its stand-in.
    struct { int id; const char* name; int base; bool abstract; } cases[] = {
        {0, "Object", 0, true}, {1, "GameObject", 18, false}, {2, "Component", 18, false},
        {3, "LevelGameManager", 9, true}, {4, "Transform", 2, false}, {5, "TimeManager", 6, false},
        {6, "GlobalGameManager", 9, true}, {8, "Behaviour", 2, true}, {9, "GameManager", 0, true},
        {11, "AudioManager", 6, false}, {12, "ParticleAnimator", 2, false}, {13, "InputManager", 6, false},
        {15, "EllipsoidParticleEmitter", 88, false}, {18, "EditorExtension", 0, false}, {20, "Camera", 8, false},
        {21, "Material", 130, false}, {23, "MeshRenderer", 25, false}, {25, "Renderer", 2, true},
        {26, "ParticleRenderer", 25, false}, {27, "Texture", 130, true}, {28, "Texture2D", 27, false},
        {29, "Scene", 3, false}, {30, "RenderManager", 6, false}, {33, "MeshFilter", 2, false},
        {43, "Mesh", 130, false}, {47, "QualitySettings", 6, false}, {48, "Shader", 49, false},
        {49, "TextAsset", 130, false}, {52, "NotificationManager", 6, false}, {54, "Rigidbody", 2, false},
        {55, "PhysicsManager", 6, false}, {56, "Collider", 2, true}, {57, "Joint", 2, true},
        {59, "HingeJoint", 57, false}, {64, "MeshCollider", 56, false}, {65, "BoxCollider", 56, false},
        {71, "AnimationManager", 6, false}, {74, "AnimationClip", 130, false}, {75, "ConstantForce", 8, false},
        {76, "WorldParticleCollider", 2, false}, {78, "TagManager", 6, false}, {81, "AudioListener", 180, false},
        {82, "AudioSource", 180, false}, {83, "AudioClip", 130, false}, {84, "RenderTexture", 27, false},
        {87, "MeshParticleEmitter", 88, false}, {88, "ParticleEmitter", 2, true}, {89, "Cubemap", 28, false},
        {92, "GUILayer", 8, false}, {94, "ScriptMapper", 6, false}, {98, "DelayedCallManager", 6, false},
        {104, "RenderSettings", 3, false}, {108, "Light", 8, false}, {111, "Animation", 8, false},
        {114, "MonoBehaviour", 8, false}, {115, "MonoScript", 49, false}, {116, "MonoManager", 6, false},
        {124, "FlareLayer", 8, false}, {127, "HaloManager", 3, false}, {128, "Font", 130, false},
        {129, "PlayerSettings", 6, false}, {130, "NamedObject", 18, true}, {131, "GUITexture", 133, false},
        {132, "GUIText", 133, false}, {133, "GUIElement", 8, true}, {135, "SphereCollider", 56, false},
        {136, "CapsuleCollider", 56, false}, {137, "SkinnedMeshRenderer", 25, false},
        {141, "BuildSettings", 6, false}, {142, "AssetBundle", 130, false}, {143, "CharacterController", 56, false},
        {147, "ResourceManager", 6, false}, {148, "NetworkView", 8, false}, {149, "NetworkManager", 6, false},
        {150, "PreloadData", 130, false}, {155, "MasterServerInterface", 6, false},
        {157, "LightmapSettings", 3, false}, {180, "AudioBehaviour", 8, true},
    };
    for (auto& c : cases)
    {
        const ClassRTTI* r = Object::ClassIDToRTTI(c.id);
        // Stops the test on a missing class, since the next lines dereference r.
        ASSERT_NE(nullptr, r) << c.id;
        EXPECT_STREQ(c.name, r->className.c_str());
        EXPECT_EQ(c.base, Object::GetSuperClassID(c.id)) << c.name;
        EXPECT_EQ(c.abstract, r->isAbstract) << c.name;
        Object* made = Object::CreateObjectFromClassID(c.id, 0, nullptr, kCreateLocked);
        // Creation has to fail for exactly the abstract rows; a concrete class that yields null
        // fails here just as an abstract one that yields an object does.
        EXPECT_EQ(c.abstract, made == nullptr) << c.name;
        if (made)
        {
            EXPECT_EQ(c.id, made->GetClassID());
            DestroySingleObject(made);
        }
        EXPECT_EQ(c.id, Object::StringToClassID(c.name));
    }
    std::vector<SInt32> all;
    Object::FindAllDerivedClasses(0, all, false);
    // Equals the number of rows above, with the root itself counted, so a class added to the tree
    // without a row is noticed even though the loop cannot see it.
    EXPECT_EQ(78u, all.size());
    // The root has no base record, yet its superclass ID reads as 0, its own ID, as its row in the
    // table expects.
    EXPECT_EQ(nullptr, Object::ClassIDToRTTI(0)->base);
    EXPECT_EQ(-1, Object::StringToClassID("NoSuchClass"));
    EXPECT_EQ(-1, Object::StringToClassID(std::string("gameobject")));
    // An unknown ID gives an empty string and not null; EXPECT_STREQ tells the two apart.
    EXPECT_STREQ("", Object::ClassIDToString(7));
    EXPECT_EQ(200, Object::GetMaxClassID());
}

TEST_F(ObjectRegistryTest, ConcreteComponentClassesInAscendingOrder)
{
    std::vector<SInt32> found;
    Object::FindAllDerivedClasses(2, found, true);
    // The start class 2 is part of the result. Abstract classes such as 8, 25 and 56 are left out,
    // but the walk still goes through them to their concrete children, such as 20, 23 and 64. The
    // comparison covers the order too.
    std::vector<SInt32> expected = {2, 4, 12, 15, 20, 23, 26, 33, 54, 59, 64, 65, 75, 76, 81,
                                    82, 87, 92, 108, 111, 114, 124, 131, 132, 135, 136, 137, 143, 148};
    EXPECT_EQ(expected, found);
}

TEST_F(ObjectRegistryTest, IsDerivedFromTable)
{
    // Covers a class against itself (4, 4), ancestors several levels up (89 through 28 and 27 to
    // 130), other branches (4, 8), and 199, an ID below the limit that is in no catalogue row.
    struct { int objectClass; int query; bool expected; } cases[] = {
        {1, 18, true}, {1, 0, true}, {1, 2, false}, {4, 8, false}, {4, 2, true}, {4, 4, true},
        {114, 8, true}, {114, 2, true}, {82, 180, true}, {82, 8, true}, {89, 27, true}, {89, 130, true},
        {48, 49, true}, {48, 130, true}, {29, 3, true}, {29, 6, false}, {129, 6, true}, {129, 9, true},
        {129, 3, false}, {43, 18, true}, {43, 2, false}, {2, 199, false},
    };
    for (auto& c : cases)
    {
        Object* o = Object::CreateObjectFromClassID(c.objectClass, 0, nullptr, kCreateLocked);
        ASSERT_NE(nullptr, o) << c.objectClass;
        EXPECT_EQ(c.expected, Object::IsDerivedFrom(o, c.query)) << c.objectClass << " from " << c.query;
        DestroySingleObject(o);
    }
}

TEST_F(ObjectRegistryTest, GivenIDsAndCreationModes)
{
    Object* locked = Object::CreateObjectFromClassID(18, 40, nullptr, kCreateLocked);
    // An object made in this mode has its ID at once but cannot be found by it until
    // InsertInInstanceIDMap is called.
    Object* loading = Object::CreateObjectFromClassID(18, 42, nullptr, kCreateOnLoadingThread);
    EXPECT_EQ(locked, FindObjectByInstanceID(40));
    EXPECT_EQ(42, loading->GetInstanceID());
    EXPECT_EQ(nullptr, FindObjectByInstanceID(42));

    SInt32 ids[] = {40, 42, 0, 44};
    LockObjectCreation();
    // Must come before the insertion: 40 is in the map and becomes 0, while 42 is not there yet
    // and stays, as does 44, which no object has. With the two calls swapped, 42 would be zeroed
    // as well.
    Object::ZeroIDsThatAreLoaded(ids, 4);
    Object::InsertInInstanceIDMap(loading);
    UnlockObjectCreation();
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(42, ids[1]);
    EXPECT_EQ(44, ids[3]);
    EXPECT_EQ(loading, FindObjectByInstanceID(42));

    std::vector<SInt32> found;
    // Counts over the whole registry, so the 2 holds only if earlier tests left no object behind.
    // The count is the same with or without a vector to fill.
    EXPECT_EQ(2, Object::FindAllDerivedObjects(18, &found));
    EXPECT_EQ(2, Object::FindAllDerivedObjects(18, nullptr));
    EXPECT_EQ(0, Object::FindAllDerivedObjects(1, nullptr));
    DestroySingleObject(locked);
    DestroySingleObject(loading);
    EXPECT_EQ(0u, GetInstanceIDMapSize());
}

TEST_F(ObjectRegistryTest, ObjectsReturnToTheirAllocatorAndKeepFlags)
{
    CountingAllocator alloc;
    Object* o = Object::CreateObjectFromClassID(43, 0, &alloc, kCreateLocked);
    ASSERT_NE(nullptr, o);
    // Only a lower bound, as a class may take further blocks from the same allocator; the exact
    // balance is checked after destruction.
    EXPECT_LE(1, alloc.live) << "the object, and a mesh's arrays too";
    EXPECT_EQ(&alloc, o->GetAllocator());
    // Only the low four bits are kept: 0x1d is 11101 in binary, which leaves 1101, or 13.
    o->SetHideFlags(0x1d);
    EXPECT_EQ(13, o->GetHideFlags());
    // Nine bits go in and eight stay, and the hide flags must not change when the marks overflow.
    o->SetCollectorMarks(0x1ff);
    EXPECT_EQ(0xff, o->GetCollectorMarks());
    EXPECT_EQ(13, o->GetHideFlags());
    EXPECT_FALSE(o->IsPersistent());
    o->ClearLinks();
    EXPECT_EQ(0, o->GetHideFlags());
    EXPECT_STREQ("Mesh", o->GetClassName());
    DestroySingleObject(o);
    EXPECT_EQ(0, alloc.live);
}

TEST_F(ObjectRegistryTest, NamedObjectKeepsItsStringOnEqualName)
{
    // A Material stands in for its base, NamedObject, which is abstract and cannot be created
    // itself.
    Object* o = Object::CreateObjectFromClassID(21, 0, nullptr, kCreateLocked);
    NamedObject* n = static_cast<NamedObject*>(o);
    EXPECT_STREQ("", n->GetName());
    // A short name could sit inside the string object, where its address would be the same
    // whatever SetName does. On the heap, a name rebuilt in a new buffer shows as a changed
    // pointer.
    n->SetName("Brick material with a long enough name to live on the heap");
    const char* storage = n->GetNameString().data();
    n->SetName("Brick material with a long enough name to live on the heap");
    EXPECT_EQ(storage, n->GetNameString().data());
    n->SetName("Other");
    EXPECT_STREQ("Other", n->GetName());
    EXPECT_EQ(n, dynamic_vexel_cast<NamedObject>(o));
    EXPECT_EQ(nullptr, dynamic_vexel_cast<NamedObject>(nullptr));
    DestroySingleObject(o);
}

inline namespace base_object_tests
{
int gInitCalls[2];
void FirstInit() { ++gInitCalls[0]; }
void SecondInit() { ++gInitCalls[1]; }
} // namespace

TEST(ObjectRegistry, SecondCallbackRegistrationLogsOnceAndWins)
{
    LogCapture log;
    // The counters are globals, so they are cleared for repeated runs in one process.
    gInitCalls[0] = gInitCalls[1] = 0;
    Object::RegisterClassCallbacks(190, &FirstInit, nullptr, nullptr);
    // A repeated run finds the entry of the run before.
    log.Clear();
    Object::RegisterClassCallbacks(190, &SecondInit, nullptr, nullptr);
    EXPECT_EQ(1u, log.Count("ClassID: 190 is already registered. ClassID's have to be unique"));
    Object::InitializeAllClasses();
    // The second registration replaces the first callback instead of adding to it.
    EXPECT_EQ(0, gInitCalls[0]);
    EXPECT_EQ(1, gInitCalls[1]);
}

TEST(ObjectRegistry, PersistentObjectsAreForgottenByTheirFileFirst)
{
    EnsureEngineClassesRegistered();
    // Static so that the lambda can reach it without a capture; only a lambda without captures
    // converts to a plain function pointer.
    static std::vector<std::pair<SInt32, int>> forgotten;
    forgotten.clear();
    SetForgetPersistentObjectCallback([](SInt32 id, int mode) { forgotten.emplace_back(id, mode); });
    Object* p = Object::CreateObjectFromClassID(18, 100, nullptr, kCreateLocked);
    Object* q = Object::CreateObjectFromClassID(18, 0, nullptr, kCreateLocked);
    p->SetIsPersistent(true);
    DestroySingleObject(p);
    DestroySingleObject(q);
    // Removed before the assertions, so that a failing ASSERT, which returns at once, cannot leave
    // the callback installed for later tests.
    SetForgetPersistentObjectCallback(nullptr);
    ASSERT_EQ(1u, forgotten.size());
    EXPECT_EQ(100, forgotten[0].first);
    EXPECT_EQ(1, forgotten[0].second);
}

TEST(ObjectRegistry, TooSmallMaxClassIDIsReportedAndItsTablesStayInBounds)
{
    EnsureEngineClassesRegistered();
    {
        LogCapture log;
        // The catalogue's highest ID is 180, so the limit would have to be at least 181; 100 also
        // leaves out PlayerSettings, which is 129.
        Object::SetMaxClassID(100);
        Object::InitializeAllClasses();
        EXPECT_EQ(1u, log.Count("ms_MaxClassID < (--gRTTI.end ())->first + 1"));
    }
    Object* o = Object::CreateObjectFromClassID(ClassID_PlayerSettings, 0, nullptr, kCreateLocked);
    EXPECT_FALSE(Object::IsDerivedFrom(o, ClassID_GlobalGameManager)); // outside the tables: no probe
    Object::SetMaxClassID(0);
    Object::InitializeAllClasses(); // 0 takes the largest registered ID + 1
    // 180 + 1. The ID 190 from the callback test does not count, as it was given callbacks only.
    EXPECT_EQ(181, Object::GetMaxClassID());
    EXPECT_TRUE(Object::IsDerivedFrom(o, ClassID_GlobalGameManager));
    DestroySingleObject(o);
    // Puts back the limit that the catalogue test expects, and the next line rebuilds the tables
    // for it.
    Object::SetMaxClassID(200);
    Object::InitializeAllClasses();
}

TEST(DynamicBitset, ResizeKeepsBitsFillsNewOnesAndClearsTheTail)
{
    DynamicBitset b(5, true);
    EXPECT_EQ(1u, b.num_blocks());
    // Five set bits give 0x1f: the unused upper bits of the last block are kept at 0.
    EXPECT_EQ(0x1fu, b.blocks()[0]);
    b.reset(1);
    b.resize(40, true);
    EXPECT_EQ(2u, b.num_blocks());
    EXPECT_FALSE(b.test(1));
    EXPECT_TRUE(b.test(5));
    EXPECT_TRUE(b.test(39));
    // Bits 0 to 4 without bit 1 make 4, and the new bits 5 to 39 add 35. Bits 32 to 39 fill the
    // low byte of the second 32-bit block.
    EXPECT_EQ(39u, b.count());
    EXPECT_EQ(0xffu, b.blocks()[1]);
    b.resize(33);
    EXPECT_EQ(1u, b.blocks()[1]);
    // Growing again would bring bits 33 to 39 back if the shrink to 33 had only changed the size
    // and not cleared them.
    b.resize(64, false);
    EXPECT_EQ(1u, b.blocks()[1]);
    DynamicBitset c = b;
    c.set_all(false);
    EXPECT_EQ(0u, c.count());
    // Bits 0 to 32 without bit 1, untouched by clearing the copy.
    EXPECT_EQ(32u, b.count());
}

inline namespace base_object_tests
{
// A managed runtime double: handles are indexes into a table of targets.
struct FakeScripting
{
    // Slot 0 is a placeholder, so the first real handle is 1. Slots are not reused, which makes
    // each handle number in the log unique within a test.
    static std::vector<void*>& Handles() { static std::vector<void*> h{nullptr}; return h; }
    static std::vector<std::string>& Log() { static std::vector<std::string> l; return l; }
    static UInt32 Weak(void* o) { Handles().push_back(o); Log().push_back("weak"); return UInt32(Handles().size() - 1); }
    static UInt32 Strong(void* o) { Handles().push_back(o); Log().push_back("strong"); return UInt32(Handles().size() - 1); }
    static void* Target(UInt32 h) { return Handles()[h]; }
    // Empties the slot, so a target has to be read before its handle is freed.
    static void Free(UInt32 h) { Handles()[h] = nullptr; Log().push_back("free" + std::to_string(h)); }
    static void Clear(void*) { Log().push_back("clear"); }
};
} // namespace

TEST_F(ObjectRegistryTest, ManagedWrapperBindingThroughTheRuntimeSeam)
{
    FakeScripting::Handles().assign(1, nullptr);
    FakeScripting::Log().clear();
    ScriptingObjectBindings bindings = {&FakeScripting::Weak, &FakeScripting::Strong, &FakeScripting::Target,
                                        &FakeScripting::Free, &FakeScripting::Clear, nullptr, nullptr, nullptr};
    SetScriptingObjectBindings(&bindings);
    int wrapper = 0;
    Object* o = Object::CreateObjectFromClassID(18, 0, nullptr, kCreateLocked);
    // With no wrapper set there is nothing to convert: the call returns false and leaves no entry
    // in the log.
    EXPECT_FALSE(o->MakeScriptingReferenceWeak());
    o->SetCachedScriptingObject(&wrapper);
    EXPECT_EQ(1u, o->GetScriptingObjectHandle());
    o->MakeScriptingReferenceStrong();
    // After the switch to a strong handle the wrapper is held through handle 2 alone, and the
    // cached pointer is null.
    EXPECT_EQ(nullptr, o->GetCachedScriptingObject());
    EXPECT_EQ(2u, o->GetScriptingObjectHandle());
    EXPECT_TRUE(o->MakeScriptingReferenceWeak());
    EXPECT_EQ(&wrapper, o->GetCachedScriptingObject());
    // Comes before the bindings are removed, because destruction has to reach the fake runtime to
    // log the last clear and free3.
    DestroySingleObject(o);
    SetScriptingObjectBindings(nullptr);
    // Going strong takes the new handle before freeing the old one, while going weak frees handle
    // 2 first, so the wrapper's address must be fetched from it before that.
    EXPECT_EQ((std::vector<std::string>{"weak", "strong", "clear", "free1", "free2", "weak", "clear", "free3"}), FakeScripting::Log());
}
