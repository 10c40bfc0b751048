#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include <new>
#include <type_traits>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/BaseClasses/ClassIDs.h"

typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef int16_t SInt16;
typedef uint16_t UInt16;
typedef uint8_t UInt8;

class Object;
class TypeTreeBuildTransfer;
class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrRemapTransfer;
class TextReadTransfer;

// How an object is being made; passed on to the factory and the constructor.
enum ObjectCreationMode
{
    kCreateLocked = 0,          // the normal case: the object lock is taken for the ID work
    kCreateOnLoadingThread = 1, // made on the loading thread: a given ID is not entered in the map
    kCreateUnlocked = 2,        // the caller already holds the object lock
};

typedef Object* (*ObjectFactory)(BaseAllocator* allocator, ObjectCreationMode mode);
typedef void (*ClassCallback)();

struct ClassRTTI
{
    ClassRTTI* base;
    ObjectFactory factory;
    SInt32 classID;
    std::string className;
    UInt32 size;
    bool isAbstract;
};

struct ClassCallbacks
{
    ClassCallback initialize;
    ClassCallback postInitialize;
    ClassCallback cleanup;
};

// What the object model needs of the managed runtime to bind an object to its
// managed wrapper. The scripting bridge installs it; without it objects have
// no wrappers.
struct ScriptingObjectBindings
{
    // A weak handle that tracks resurrection.
    UInt32 (*CreateWeakHandle)(void* managedObject);
    // A pinned strong handle.
    UInt32 (*CreateStrongHandle)(void* managedObject);
    // The managed object a handle refers to, or null when it was collected.
    void* (*GetHandleTarget)(UInt32 handle);
    void (*FreeHandle)(UInt32 handle);
    // Clears the wrapper's cached pointer to its native object.
    void (*ClearCachedNativeObject)(void* managedObject);
    // Moving wrappers out of the young generation (see
    // Object::SettleYoungScriptingWrappers); optional. A strong handle that
    // lets the collector move its object; whether an object is in the young
    // generation; a collection of the young generation.
    UInt32 (*CreateMovableHandle)(void* managedObject);
    bool (*IsYoung)(void* managedObject);
    void (*CollectYoung)();
};
void SetScriptingObjectBindings(const ScriptingObjectBindings* bindings);

// The persistent manager's part in destruction: a persistent object is
// forgotten by its file before it dies. Installed by the persistent manager.
typedef void (*ForgetPersistentObjectCallback)(SInt32 instanceID, int mode);
void SetForgetPersistentObjectCallback(ForgetPersistentObjectCallback callback);

// The root of every engine object.
class Object
{
public:
    typedef void Super;

    Object(BaseAllocator* allocator, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in the order every class shares.
    virtual ~Object();
    virtual void WakeUp(int mode) {}
    virtual void WakeUpOnLoadThread() {}
    virtual void CheckConsistency() {}
    virtual void ResetToDefaults() {}
    virtual void ResetFromContext() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    virtual void ClearLinks() { SetHideFlagsBits(0); }
    virtual bool IgnoreReferencesInAssetCollection() { return false; }
    virtual int GetClassID() const { return ClassID_Object; }
    virtual void SetHideFlags(int flags) { SetHideFlagsBits(flags & 15); }
    virtual int GetRuntimeMemorySize() const { return 0; }
    virtual bool IsScriptInstance() const { return false; }
    virtual void VirtualRedirectTransfer(TypeTreeBuildTransfer&) {}
    virtual void VirtualRedirectTransfer(BinaryWriteTransfer&) {}
    // Files written in the other byte order; no class reads them.
    virtual void VirtualRedirectTransferSwapped(BinaryReadTransfer&) {}
    virtual void VirtualRedirectTransfer(BinaryReadTransfer&) {}
    virtual void VirtualRedirectTransfer(PPtrRemapTransfer&) {}
    // Readable content (the data builder); a class without fields reads nothing.
    virtual void VirtualRedirectTransfer(TextReadTransfer&) {}

    // Object has no serialized fields; derived transfer functions start here.
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}

    static int GetClassIDStatic() { return ClassID_Object; }
    static const char* GetClassStringStatic() { return "Object"; }
    static bool IsAbstractStatic() { return true; }

    SInt32 GetInstanceID() const { return m_InstanceID; }
    BaseAllocator* GetAllocator() const { return m_Allocator; }
    // Only for the persistent manager and creation.
    void SetInstanceID(SInt32 id) { m_InstanceID = id; }

    bool IsPersistent() const { return (m_Flags & 1) != 0; }
    void SetIsPersistent(bool p) { m_Flags = UInt16(p ? (m_Flags | 1) : (m_Flags & ~1)); }
    int GetHideFlags() const { return (m_Flags >> 1) & 15; }
    // The unused-asset collector's eight scratch bits.
    int GetCollectorMarks() const { return (m_Flags >> 5) & 0xff; }
    void SetCollectorMarks(int marks) { m_Flags = UInt16((m_Flags & ~(0xff << 5)) | ((marks & 0xff) << 5)); }

    // Destroyed while a walk was under way (see ObjectWalkScope): out of the
    // world already, its memory not yet freed.
    bool IsDestroyPending() const { return (m_Flags & kDestroyPendingFlag) != 0; }

    const char* GetClassName() const;
    static bool IsDerivedFrom(const Object* object, int classID);
    // The same probe on two class IDs: is derivedClassID classID or derived from it.
    static bool IsDerivedFromClassID(int derivedClassID, int classID);
    bool IsDerivedFrom(int classID) const { return IsDerivedFrom(this, classID); }

    // Class registry.
    static void RegisterClassCallbacks(int classID, ClassCallback initialize, ClassCallback postInitialize, ClassCallback cleanup);
    static void SetMaxClassID(int count);
    static int GetMaxClassID();
    static void InitializeAllClasses();
    static void PostInitializeAllClasses();
    static void CleanupAllClasses();
    static void RegisterClass(int classID, int baseClassID, const char* name, int size, ObjectFactory factory, bool isAbstract);
    static const ClassRTTI* ClassIDToRTTI(int classID);
    static const char* ClassIDToString(int classID);
    static int StringToClassID(const char* name);
    static int StringToClassID(const std::string& name) { return StringToClassID(name.c_str()); }
    static int GetSuperClassID(int classID);
    static void FindAllDerivedClasses(int classID, std::vector<SInt32>& out, bool onlyConcrete);
    static bool IsClassRegistered(int classID);

    // Creation and instance IDs.
    static Object* CreateObjectFromClassID(int classID, SInt32 instanceID, BaseAllocator* allocator, ObjectCreationMode mode);
    static void AllocateAndAssignInstanceID(Object* object);
    static void AllocateInstanceIDNoLock(Object* object);
    static void RegisterInstanceIDLocked(Object* object);
    static void InsertInInstanceIDMap(Object* object);
    // Room for count more objects in the instance-ID map, made once before a
    // batch of insertions (the object lock is held).
    static void ReserveInstanceIDMap(size_t count);
    static void SkipReservedInstanceIDs();
    static void ZeroIDsThatAreLoaded(SInt32* ids, int count);
    static int FindAllDerivedObjects(int classID, std::vector<SInt32>* out);
    static int FindAllDerivedObjectPointers(int classID, std::vector<Object*>* out);

    // Destruction.
    static void DeleteWithAllocator(Object* object);
    static void SetImmediateDestructionDisabled(bool disabled);
    static bool IsImmediateDestructionDisabled();

    // Managed wrapper binding.
    void SetCachedScriptingObject(void* managedObject);
    void* GetCachedScriptingObject() const { return m_ScriptingObject; }
    UInt32 GetScriptingObjectHandle() const { return m_ScriptingHandle; }
    void MakeScriptingReferenceStrong();
    bool MakeScriptingReferenceWeak();
    // A bound wrapper is pinned where it was made: made in the young
    // generation it stays there, and a few thousand of them leave the
    // collector only scraps to allocate from, so that every allocation and
    // collection of the runtime slows down. Once enough wrappers were bound
    // since the last call, this unpins them, collects the young generation
    // (which moves them to the old one) and pins them where they went.
    // Main thread only, with no other thread reading wrappers and no engine
    // frame holding a wrapper's address in memory the collector does not
    // see (a frame's locals pin what they point at).
    // Settling costs a young collection: not for a handful of wrappers
    // (fewer than worthSettling bound, or a quarter of that still young).
    static constexpr size_t kWrappersWorthSettling = 256;
    static void SettleYoungScriptingWrappers(size_t worthSettling = kWrappersWorthSettling);
    // Wrappers bound since they last settled (some may be gone or old).
    static size_t CountScriptingWrappersBoundSinceSettling();
    // Counts the settlings that moved wrappers: an address inside a wrapper
    // (a script field's) that was taken before the count changed is stale.
    static UInt32 GetScriptingWrapperMoves();
    // Moves the count on: settling, and a script component's instance
    // replaced by a new one, which leaves addresses inside the old one stale.
    static void NoteScriptingWrappersMoved();

protected:
    void SetHideFlagsBits(int flags) { m_Flags = UInt16((m_Flags & ~(15 << 1)) | ((flags & 15) << 1)); }

private:
    friend void DestroySingleObject(Object* object);
    enum : UInt16
    {
        kDestroyPendingFlag = 1 << 13,
    };
    BaseAllocator* m_Allocator;
    SInt32 m_InstanceID;
    UInt16 m_Flags;
    UInt32 m_ScriptingHandle;
    void* m_ScriptingObject;
};

// The persistent manager's main-thread load of an object by its (positive)
// instance ID; references fall back to it when the object is not in memory.
typedef Object* (*PersistentObjectLoader)(SInt32 instanceID);
void SetPersistentObjectLoader(PersistentObjectLoader loader);
// What a reference yields for an ID: null for 0, the object in memory, or
// (file IDs only) the persistent manager's load of it.
Object* ResolveReferenceInstanceID(SInt32 instanceID);
// The object when it is of class classID or derived from it; otherwise null,
// with an error naming both classes. A damaged file can make a typed
// reference name an object of any class, and using it as the class the
// reference promises reads past its end or calls through the wrong virtual
// table. Classes the registry has not entered in its class matrix are not
// judged.
Object* CheckReferencedClass(Object* object, int classID);

// The object lock: guards the instance-ID map and the run-time ID counter.
void LockObjectCreation();
void UnlockObjectCreation();

Object* FindObjectByInstanceID(SInt32 instanceID);
Object* FindObjectByInstanceIDLocked(SInt32 instanceID);
void DestroySingleObject(Object* object);

// Held by every walk of the engine over objects and components that calls
// out (activation, deactivation, destruction, message sends, behaviour
// updates, delayed calls and coroutines). A callback may destroy anything,
// the walked object included, while the walk and the frames below it still
// hold its address: an object destroyed while a scope is held on this thread
// leaves the world at once (no lookup by instance ID finds it, scripts see it
// as destroyed, IsDestroyPending() is set) and its memory is freed when the
// outermost scope ends. A walk checks IsDestroyPending() on what it holds
// before each call. Scopes nest; each thread has its own.
class ObjectWalkScope
{
public:
    ObjectWalkScope();
    ~ObjectWalkScope();
    ObjectWalkScope(const ObjectWalkScope&) = delete;
    ObjectWalkScope& operator=(const ObjectWalkScope&) = delete;
};

// Robert Jenkins' 32-bit integer hash over the instance ID.
struct InstanceIDHash
{
    size_t operator()(SInt32 id) const
    {
        UInt32 a = UInt32(id);
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }
};

// Number of live objects in the instance-ID map (tests, diagnostics).
size_t GetInstanceIDMapSize();

// Create a registered class from code: CreateObjectFromCode<Vexel::GameObject>().
template<class T>
inline T* CreateObjectFromCode(BaseAllocator* allocator = nullptr)
{
    return static_cast<T*>(Object::CreateObjectFromClassID(T::GetClassIDStatic(), 0, allocator, kCreateLocked));
}

// A checked downcast by the class registry.
template<class T>
inline T* dynamic_vexel_cast(Object* o)
{
    return (o && Object::IsDerivedFrom(o, T::GetClassIDStatic())) ? static_cast<T*>(o) : nullptr;
}

// ---------------------------------------------------------------------------
// Registration macros.
//
// In the class body:   REGISTER_DERIVED_CLASS(Name, Base)  or
//                      REGISTER_DERIVED_ABSTRACT_CLASS(Name, Base)
// The class has a constructor (BaseAllocator*, ObjectCreationMode); its class
// ID is ClassID_<Name> of ClassIDs.h and its registered name is "Name".
// In the .cpp, at global scope:
//   IMPLEMENT_CLASS(Name)                       class in the global namespace
//   IMPLEMENT_CLASS_NS(Vexel, Name)             class in a namespace
//   IMPLEMENT_CLASS_HAS_INIT(Name) / _NS        the class also has static
//       InitializeClass() (post-initialize: message handlers and the like) and
//       CleanupClass() (shutdown).
// These define, in the global namespace, `void RegisterClass_<Name>()` (records
// the callbacks; called from RegisterAllClasses) and `void InitializeClass_<Name>()`
// (enters the class in the registry, its base first when missing).

#define REGISTER_CLASS_COMMON_(TYPE, PARENT, ABSTRACT)                                   \
public:                                                                                  \
    typedef PARENT Super;                                                                \
    static int GetClassIDStatic() { return ClassID_##TYPE; }                             \
    static const char* GetClassStringStatic() { return #TYPE; }                          \
    static bool IsAbstractStatic() { return ABSTRACT; }                                  \
    int GetClassID() const override { return ClassID_##TYPE; }                           \
    static Object* ProduceInstance(BaseAllocator* allocator, ObjectCreationMode mode);   \
                                                                                         \
private:

#define REGISTER_DERIVED_CLASS(TYPE, PARENT) REGISTER_CLASS_COMMON_(TYPE, PARENT, false)
#define REGISTER_DERIVED_ABSTRACT_CLASS(TYPE, PARENT) REGISTER_CLASS_COMMON_(TYPE, PARENT, true)

namespace ObjectRegistryDetail
{
template<class T>
Object* Produce(BaseAllocator* allocator, ObjectCreationMode mode)
{
    if constexpr (std::is_abstract_v<T>)
        return nullptr;
    else
    {
        if (T::IsAbstractStatic())
            return nullptr;
        void* p = allocator->Allocate(sizeof(T));
        if (p == nullptr)
            return nullptr;
        return new (p) T(allocator, mode);
    }
}
} // namespace ObjectRegistryDetail

namespace ObjectRegistryDetail
{
// Registers a base class that is not in the registry yet by running its own
// initialize routine, so a base is always entered before its derived classes
// whatever their IDs.
void EnsureClassRegistered(int baseClassID);
} // namespace ObjectRegistryDetail

// Initialize routine of a class registered as (ID, registry base ID, name).
// Thin classes pass a registry base that may differ from their C++ base.
#define IMPLEMENT_CLASS_REGISTRATION_(QTYPE, NAME, BASEID, POSTINIT, CLEANUP)                            \
    void InitializeClass_##NAME()                                                                      \
    {                                                                                                  \
        ObjectRegistryDetail::EnsureClassRegistered(BASEID);                                           \
        Object::RegisterClass(ClassID_##NAME, BASEID, #NAME, int(sizeof(QTYPE)), &QTYPE::ProduceInstance, \
                              QTYPE::IsAbstractStatic());                                              \
    }                                                                                                  \
    void RegisterClass_##NAME()                                                                        \
    {                                                                                                  \
        Object::RegisterClassCallbacks(ClassID_##NAME, &InitializeClass_##NAME, POSTINIT, CLEANUP);   \
    }

#define IMPLEMENT_CLASS_NS_IMPL_(QTYPE, NAME, POSTINIT, CLEANUP)                        \
    Object* QTYPE::ProduceInstance(BaseAllocator* allocator, ObjectCreationMode mode) \
    {                                                                                 \
        return ObjectRegistryDetail::Produce<QTYPE>(allocator, mode);                 \
    }                                                                                 \
    IMPLEMENT_CLASS_REGISTRATION_(QTYPE, NAME, QTYPE::Super::GetClassIDStatic(), POSTINIT, CLEANUP)

#define IMPLEMENT_CLASS(NAME) IMPLEMENT_CLASS_NS_IMPL_(NAME, NAME, nullptr, nullptr)
#define IMPLEMENT_CLASS_NS(NS, NAME) IMPLEMENT_CLASS_NS_IMPL_(NS::NAME, NAME, nullptr, nullptr)
#define IMPLEMENT_CLASS_HAS_INIT(NAME) IMPLEMENT_CLASS_NS_IMPL_(NAME, NAME, &NAME::InitializeClass, &NAME::CleanupClass)
#define IMPLEMENT_CLASS_HAS_INIT_NS(NS, NAME) \
    IMPLEMENT_CLASS_NS_IMPL_(NS::NAME, NAME, &NS::NAME::InitializeClass, &NS::NAME::CleanupClass)

// Serialization: declares the transfer entry points of a class with fields.
// IMPLEMENT_OBJECT_SERIALIZE(Class) (Runtime/Serialize/SerializeUtility.h)
// defines them; the class defines its Transfer template, Super's first.
#define DECLARE_OBJECT_SERIALIZE(TYPE)                                  \
public:                                                                 \
    void VirtualRedirectTransfer(TypeTreeBuildTransfer& t) override;    \
    void VirtualRedirectTransfer(BinaryWriteTransfer& t) override;      \
    void VirtualRedirectTransfer(BinaryReadTransfer& t) override;       \
    void VirtualRedirectTransfer(PPtrRemapTransfer& t) override;        \
    void VirtualRedirectTransfer(TextReadTransfer& t) override;         \
    template<class TransferFunction>                                    \
    void Transfer(TransferFunction& transfer);                          \
                                                                        \
private:

// The class table's derivation bits, read in place by IsDerivedFromClassID
// (component lookups ask it for every component they pass); published when
// the table is built and when the class count is set.
struct ClassDerivationTable
{
    const uint32_t* bits;
    size_t bitCount;
    int maxClassID;
};
extern ClassDerivationTable gClassDerivation;

inline bool Object::IsDerivedFromClassID(int c, int classID)
{
    const int max = gClassDerivation.maxClassID;
    if (classID < 0 || c < 0 || classID >= max || c >= max || gClassDerivation.bitCount == 0)
        return false;
    const size_t i = size_t(classID) + size_t(c) * size_t(max);
    return ((gClassDerivation.bits[i >> 5] >> (i & 31)) & 1u) != 0;
}

// Every registration routine, in the global namespace.
void RegisterAllClasses();
