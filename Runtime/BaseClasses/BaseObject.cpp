/*
 * Keeps the process-wide tables behind Object: class records by ID and by name, the map from
 * instance ID to object, and the calls that tie objects to script wrappers. Class set-up has an
 * order: callbacks are registered first, InitializeAllClasses runs them so that they enter class
 * records, and the ancestor bit table is then built from those records. Creation finds a class
 * record, calls its factory and may enter the object in the instance map. Destruction takes it out
 * again and frees the memory, or waits to free it until the thread's outermost walk closes. One
 * mutex guards the map, but plain lookups do not take it, so a caller sharing the map across
 * threads has to hold it.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ImmediateDestruction.h"
#include "Runtime/BaseClasses/InstanceIDMapChanges.h"
#include "Runtime/BaseClasses/LoadRepair.h"
#include <algorithm>
#include <cstring>
#include <google/dense_hash_map>
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/DynamicBitset.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Orders names by their characters. Without it a map keyed by const char* would compare addresses,
// and a lookup with a caller's own copy of a name would miss.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

typedef google::dense_hash_map<SInt32, Object*, InstanceIDHash> InstanceIDMap;

// Class IDs below this are looked up in a flat table; others (none today) in the map.
const int kFlatClassTableSize = 4096;

// Built on first use so that objects made during static initialisation of
// other units find everything in place.
struct ObjectRegistry
{
    // Map nodes stay where they are as classes are added, so the flat table, the base links and
    // the name keys can all point into these records.
    std::map<SInt32, ClassRTTI> rtti;
    // The same records by class ID, for the lookup every object creation makes.
    std::vector<const ClassRTTI*> rttiByID;
    // The keys point at the className held in the matching rtti record, so that string must not be
    // changed while the entry exists.
    std::map<const char*, SInt32, CStringLess> nameToClassID;
    // Indexed by class ID. Null before the first registration and again after CleanupAllClasses.
    std::vector<ClassCallbacks>* callbacks = nullptr;
    // One past the highest class ID the bit tables cover; 0 means not set, and
    // InitializeAllClasses then works it out.
    int maxClassID = 0;
    DynamicBitset registeredClasses;
    // A square table of maxClassID rows: the bit at base + derived * maxClassID says that derived
    // is, or descends from, base.
    DynamicBitset derivedFrom;
    InstanceIDMap instanceIDs;
    Mutex objectLock;
    // The last runtime ID handed out. Allocation steps down by two before use, so the first object
    // gets -12.
    SInt32 lowestRuntimeID = -10;
    int immediateDestructionDisabled = 0;
    const ScriptingObjectBindings* scripting = nullptr;
    ForgetPersistentObjectCallback forgetPersistent = nullptr;
    PersistentObjectLoader persistentLoader = nullptr;

    ObjectRegistry()
        : instanceIDs(0x20000)
    {
        // dense_hash_map needs both markers set before it inserts or erases, and neither value may
        // be used as a key afterwards. That is why IDs -1 and -2 are turned away wherever the map
        // is touched by ID.
        instanceIDs.set_empty_key(-1);
        instanceIDs.set_deleted_key(-2);
    }
};

ObjectRegistry& Registry()
{
    // Allocated once and never deleted, so objects destroyed during static destruction at exit
    // still find the registry.
    static ObjectRegistry* s = new ObjectRegistry();
    return *s;
}
} // namespace

void SetScriptingObjectBindings(const ScriptingObjectBindings* bindings)
{
    // Stores the pointer, not a copy: the table has to stay alive for as long as it is set.
    Registry().scripting = bindings;
}

void SetForgetPersistentObjectCallback(ForgetPersistentObjectCallback callback)
{
    Registry().forgetPersistent = callback;
}

void SetPersistentObjectLoader(PersistentObjectLoader loader)
{
    Registry().persistentLoader = loader;
}

// Turns a stored reference into an object. An ID missing from the map goes to the loader only when
// positive: 12 may be loaded, while -12 is a runtime ID with nothing behind it to load and gives
// null.
Object* ResolveReferenceInstanceID(SInt32 instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* o = FindObjectByInstanceID(instanceID);
    if (o != nullptr || instanceID < 0)
        return o;
    PersistentObjectLoader loader = Registry().persistentLoader;
    return loader ? loader(instanceID) : nullptr;
}

// Returns null only when the class tables prove a mismatch. A class the tables do not know gets
// the benefit of the doubt and the reference is kept.
Object* CheckReferencedClass(Object* object, int classID)
{
    if (object == nullptr || classID == ClassID_Object)
        return object;
    int actual = object->GetClassID();
    if (actual == classID)
        return object;
    ObjectRegistry& r = Registry();
    size_t known = r.registeredClasses.size();
    // Until InitializeAllClasses has run the bitset is empty, so every mismatch ends here with the
    // object returned. The range tests must come before the bit tests, which index by class ID.
    if (classID < 0 || actual < 0 || size_t(classID) >= known || size_t(actual) >= known ||
        !r.registeredClasses.test(size_t(classID)) || !r.registeredClasses.test(size_t(actual)))
        return object;
    if (Object::IsDerivedFromClassID(actual, classID))
        return object;
    char buf[256];
    std::snprintf(buf, sizeof(buf), "A reference to a %s names object %d, which is a %s. Treating the reference as null!",
                  Object::ClassIDToString(classID), int(object->GetInstanceID()), Object::ClassIDToString(actual));
    // Where the damage is: the object named and the file holding it.
    const std::string message = buf + RepairPlace(*object);
    LogMessageWithLocation(message.c_str(), 0, __FILE__, __LINE__, kError, object->GetInstanceID());
    return nullptr;
}

// Starts without an ID and outside the instance map; CreateObjectFromClassID does both later. The
// allocator is remembered because DeleteWithAllocator gives the memory back to it.
Object::Object(BaseAllocator* allocator, ObjectCreationMode)
    : m_Allocator(allocator ? allocator : &gDefaultAllocator)
    , m_InstanceID(0)
    , m_Flags(0)
    , m_ScriptingHandle(0)
    , m_ScriptingObject(nullptr)
{
}

// Leaves the instance map and lets go of the wrapper. It takes no lock for the map change, so the
// caller must hold the object lock, as DestroySingleObject and ObjectWalkScope do.
Object::~Object()
{
    ObjectRegistry& r = Registry();
    if (m_InstanceID != 0)
    {
        InstanceIDMap::iterator it = r.instanceIDs.find(m_InstanceID);
        // An object made on the loading thread may never have entered the
        // map; only erase the entry that is really this object.
        if (it != r.instanceIDs.end() && it->second == this)
        {
            r.instanceIDs.erase(it);
            gInstanceIDMapChanges.fetch_add(1, std::memory_order_relaxed);
            NoteScriptReceiversChanged();
        }
    }
    if (m_ScriptingHandle != 0)
    {
        // Two states are possible here. With a wrapper address the full unbinding runs, which also
        // clears the wrapper's link to this object. A handle alone is what
        // MakeScriptingReferenceStrong leaves, and then there is only the handle to free.
        if (m_ScriptingObject != nullptr)
            SetCachedScriptingObject(nullptr);
        else if (r.scripting)
            // A strong reference held across a collection would otherwise
            // keep the wrapper alive for ever.
            r.scripting->FreeHandle(m_ScriptingHandle);
        m_ScriptingHandle = 0;
    }
    m_InstanceID = 0;
}

const char* Object::GetClassName() const
{
    return ClassIDToString(GetClassID());
}

bool Object::IsDerivedFrom(const Object* object, int classID)
{
    return IsDerivedFromClassID(object->GetClassID(), classID);
}

// The ancestor bits in plain form: block pointer, bit count and row length. Empty until
// InitializeAllClasses fills it.
ClassDerivationTable gClassDerivation = {nullptr, 0, 0};

// ---------------------------------------------------------------------------
// Class registry

void Object::RegisterClassCallbacks(int classID, ClassCallback initialize, ClassCallback postInitialize, ClassCallback cleanup)
{
    ObjectRegistry& r = Registry();
    if (classID < 0)
        return;
    if (r.callbacks == nullptr)
        r.callbacks = new std::vector<ClassCallbacks>();
    // Grows to reach the ID, so gaps are filled with empty entries: registering class 5 first
    // makes six slots. The loops over this list therefore test each callback before calling it.
    if (r.callbacks->size() < size_t(classID) + 1)
        r.callbacks->resize(size_t(classID) + 1, ClassCallbacks{nullptr, nullptr, nullptr});
    ClassCallbacks& e = (*r.callbacks)[classID];
    // A slot counts as taken once any callback in it is set; one registered with three nulls can
    // still be filled later.
    if (e.initialize || e.postInitialize || e.cleanup)
    {
        char buf[128];
        std::snprintf(buf, sizeof(buf), "ClassID: %d is already registered. ClassID's have to be unique", classID);
        LogMessageWithLocation(buf, 0, __FILE__, __LINE__, kError | kFatal | kReportBug);
    }
    e = ClassCallbacks{initialize, postInitialize, cleanup};
}

void Object::SetMaxClassID(int count)
{
    Registry().maxClassID = count;
    gClassDerivation.maxClassID = count;
}

int Object::GetMaxClassID()
{
    return Registry().maxClassID;
}

void Object::InitializeAllClasses()
{
    ObjectRegistry& r = Registry();
    if (r.callbacks == nullptr)
        return;
    // Indexed rather than iterated, and looked up afresh each time, so a callback that registers
    // more callbacks may make the vector grow. A class already entered through
    // EnsureClassRegistered comes round again here, and RegisterClass ignores the repeat.
    for (size_t i = 0; i < r.callbacks->size(); ++i)
        if ((*r.callbacks)[i].initialize)
            (*r.callbacks)[i].initialize();

    if (!r.rtti.empty())
    {
        // The map is ordered by ID, so its last key is the largest. A largest ID of 900 gives a
        // limit of 901. A limit set beforehand is kept even when too low; classes at or beyond it
        // then get no bits in the tables below.
        int largest = (--r.rtti.end())->first;
        if (r.maxClassID == 0)
            r.maxClassID = largest + 1;
        else if (r.maxClassID < largest + 1)
            LogMessageWithLocation("ms_MaxClassID < (--gRTTI.end ())->first + 1", 0, __FILE__, __LINE__, kError);
    }

    int max = r.maxClassID;
    // Emptied first so that a second run starts from cleared bits instead of keeping those of the
    // run before.
    r.derivedFrom.resize(0);
    r.derivedFrom.resize(size_t(max) * size_t(max), false);
    r.registeredClasses.resize(0);
    r.registeredClasses.resize(size_t(max), false);
    for (int k = 0; k < max; ++k)
    {
        std::map<SInt32, ClassRTTI>::iterator kt = r.rtti.find(k);
        if (kt == r.rtti.end())
            continue;
        r.registeredClasses.set(k);
        // Walks from the class itself up to its root, so a class counts as derived from itself.
        // With max 1000, class 20 whose base is 8 sets bits 20020 and 20008.
        for (const ClassRTTI* p = &kt->second; p != nullptr; p = p->base)
            if (p->classID >= 0 && p->classID < max)
                r.derivedFrom.set(size_t(p->classID) + size_t(k) * size_t(max));
    }
    // Published last and on every run, since resizing may have moved the blocks the old pointer
    // named.
    gClassDerivation = ClassDerivationTable{r.derivedFrom.blocks(), r.derivedFrom.size(), r.maxClassID};
}

void Object::PostInitializeAllClasses()
{
    ObjectRegistry& r = Registry();
    if (r.callbacks == nullptr)
        return;
    // A separate pass, so that these callbacks can rely on what the initialize callbacks of other
    // classes set up, whatever their IDs.
    for (size_t i = 0; i < r.callbacks->size(); ++i)
        if ((*r.callbacks)[i].postInitialize)
            (*r.callbacks)[i].postInitialize();
}

void Object::CleanupAllClasses()
{
    ObjectRegistry& r = Registry();
    if (r.callbacks == nullptr)
        return;
    for (size_t i = 0; i < r.callbacks->size(); ++i)
        if ((*r.callbacks)[i].cleanup)
            (*r.callbacks)[i].cleanup();
    // Only the callbacks go. Class records and the ancestor bits stay, so lookups by class ID
    // still work afterwards.
    delete r.callbacks;
    r.callbacks = nullptr;
}

// The first registration of an ID wins and later ones are ignored. The base is looked up here and
// never again, so it must be registered before its derived classes; if it is not, the record has
// no base and the ancestor chain ends there.
void Object::RegisterClass(int classID, int baseClassID, const char* name, int size, ObjectFactory factory, bool isAbstract)
{
    ObjectRegistry& r = Registry();
    if (r.rtti.count(classID))
        return;
    ClassRTTI* base = nullptr;
    std::map<SInt32, ClassRTTI>::iterator bt = r.rtti.find(baseClassID);
    if (bt != r.rtti.end())
        base = &bt->second;
    ClassRTTI& rec = r.rtti[classID];
    rec = ClassRTTI{base, factory, classID, name, UInt32(size), isAbstract};
    // Keyed by the record's own string, taken after the assignment that fills it, so the caller's
    // name need not outlive the call. Two classes sharing a name leave the later ID in this map.
    r.nameToClassID[rec.className.c_str()] = classID;
    if (classID >= 0 && classID < kFlatClassTableSize)
    {
        if (r.rttiByID.size() <= size_t(classID))
            r.rttiByID.resize(size_t(classID) + 1, nullptr);
        r.rttiByID[size_t(classID)] = &rec;
    }
}

// Null for an unknown class. IDs 0 to 4095 are answered from the flat table alone; negative and
// larger ones search the map.
const ClassRTTI* Object::ClassIDToRTTI(int classID)
{
    ObjectRegistry& r = Registry();
    if (classID >= 0 && classID < kFlatClassTableSize)
        return size_t(classID) < r.rttiByID.size() ? r.rttiByID[size_t(classID)] : nullptr;
    std::map<SInt32, ClassRTTI>::iterator it = r.rtti.find(classID);
    return it == r.rtti.end() ? nullptr : &it->second;
}

// Gives an empty string rather than null for an unknown class, so the result can go straight into
// a format string.
const char* Object::ClassIDToString(int classID)
{
    const ClassRTTI* rec = ClassIDToRTTI(classID);
    return rec ? rec->className.c_str() : "";
}

int Object::StringToClassID(const char* name)
{
    ObjectRegistry& r = Registry();
    if (name == nullptr)
        return -1;
    std::map<const char*, SInt32, CStringLess>::iterator it = r.nameToClassID.find(name);
    return it == r.nameToClassID.end() ? -1 : it->second;
}

// Returns 0 for an unknown class as well as for one without a base, so 0 alone does not show that
// the class exists.
int Object::GetSuperClassID(int classID)
{
    const ClassRTTI* rec = ClassIDToRTTI(classID);
    return (rec && rec->base) ? rec->base->classID : 0;
}

bool Object::IsClassRegistered(int classID)
{
    return ClassIDToRTTI(classID) != nullptr;
}

// Appends in ascending ID order without clearing the list, and includes classID itself. It follows
// the base links instead of the bit table, so it also works before InitializeAllClasses has built
// that table.
void Object::FindAllDerivedClasses(int classID, std::vector<SInt32>& out, bool onlyConcrete)
{
    ObjectRegistry& r = Registry();
    for (std::map<SInt32, ClassRTTI>::iterator it = r.rtti.begin(); it != r.rtti.end(); ++it)
    {
        if (onlyConcrete && it->second.isAbstract)
            continue;
        for (const ClassRTTI* p = &it->second; p != nullptr; p = p->base)
        {
            if (p->classID == classID)
            {
                out.push_back(it->first);
                break;
            }
        }
    }
}

void InitializeClass_Object();
void InitializeClass_GlobalGameManager();

namespace ObjectRegistryDetail
{
// Brings a base class in ahead of its derived class, because RegisterClass links to the base only
// at that moment. A negative ID means no base, as Object gives for itself.
void EnsureClassRegistered(int baseClassID)
{
    if (baseClassID < 0 || Object::ClassIDToRTTI(baseClassID) != nullptr)
        return;
    ObjectRegistry& r = Registry();
    if (r.callbacks && size_t(baseClassID) < r.callbacks->size() && (*r.callbacks)[baseClassID].initialize)
    {
        (*r.callbacks)[baseClassID].initialize();
        return;
    }
    // The two bases without an entry of their own in the start-up list.
    if (baseClassID == ClassID_Object)
        InitializeClass_Object();
    else if (baseClassID == ClassID_GlobalGameManager)
        InitializeClass_GlobalGameManager();
}
} // namespace ObjectRegistryDetail

// ---------------------------------------------------------------------------
// Creation and instance IDs

void LockObjectCreation()
{
    // Lets a caller hold the lock across several steps. Creations made meanwhile should use
    // kCreateUnlocked, which leaves out the locking that the other paths do for themselves.
    Registry().objectLock.Lock();
}

void UnlockObjectCreation()
{
    Registry().objectLock.Unlock();
}

// Returns null when the class is unknown, has no factory (as the abstract Object) or the factory
// fails. The mode tells what this call does about the lock: kCreateLocked takes it,
// kCreateUnlocked expects the caller to have dealt with it.
Object* Object::CreateObjectFromClassID(int classID, SInt32 instanceID, BaseAllocator* allocator, ObjectCreationMode mode)
{
    const ClassRTTI* rec = ClassIDToRTTI(classID);
    if (rec == nullptr || rec->factory == nullptr)
        return nullptr;
    if (allocator == nullptr)
        allocator = &gDefaultAllocator;
    Object* o = rec->factory(allocator, mode);
    if (o == nullptr)
        return nullptr;
    // With an ID given, any other mode only stores it and leaves the object out of the map;
    // RegisterInstanceIDLocked can enter it later. With no ID, the object gets a runtime ID and
    // enters the map in every mode.
    if (instanceID != 0)
    {
        o->m_InstanceID = instanceID;
        if (mode == kCreateLocked)
            RegisterInstanceIDLocked(o);
        else if (mode == kCreateUnlocked)
            InsertInInstanceIDMap(o);
    }
    else if (mode == kCreateUnlocked)
        AllocateInstanceIDNoLock(o);
    else
        AllocateAndAssignInstanceID(o);
    return o;
}

void Object::AllocateAndAssignInstanceID(Object* object)
{
    MutexAutoLock lock(Registry().objectLock);
    AllocateInstanceIDNoLock(object);
}

// The caller holds the object lock, since the counter and the map change together. Going down by
// two from an even start keeps runtime IDs even and negative: -12, -14, -16.
void Object::AllocateInstanceIDNoLock(Object* object)
{
    ObjectRegistry& r = Registry();
    r.lowestRuntimeID -= 2;
    object->m_InstanceID = r.lowestRuntimeID;
    InsertInInstanceIDMap(object);
}

void Object::RegisterInstanceIDLocked(Object* object)
{
    MutexAutoLock lock(Registry().objectLock);
    InsertInInstanceIDMap(object);
}

void Object::InsertInInstanceIDMap(Object* object)
{
    ObjectRegistry& r = Registry();
    SInt32 id = object->m_InstanceID;
    // The map's reserved keys can never name an object.
    if (id == -1 || id == -2 || id == 0)
    {
        ErrorString("Instance ID is not valid for the instance ID map");
        return;
    }
    // An entry already under this ID is replaced. The displaced object does no harm to the new
    // entry when it dies, because its destructor erases only an entry that points at itself.
    r.instanceIDs[id] = object;
    gInstanceIDMapChanges.fetch_add(1, std::memory_order_relaxed);
    NoteScriptReceiversChanged();
}

void Object::ReserveInstanceIDMap(size_t count)
{
    // Also sweeps out the markers erased objects left, which every later
    // insertion would otherwise probe past.
    InstanceIDMap& map = Registry().instanceIDs;
    // The count is for objects still to come, so the present ones are added to it.
    map.resize(map.size() + count);
}

int32_t GetLowestRuntimeInstanceID()
{
    MutexAutoLock lock(Registry().objectLock);
    return Registry().lowestRuntimeID;
}

void Object::SkipReservedInstanceIDs()
{
    MutexAutoLock lock(Registry().objectLock);
    // Moves the counter down only while it is above -10000; the next object then gets -10002. A
    // counter already lower stays put, as raising it would hand out IDs a second time.
    if (Registry().lowestRuntimeID >= -9999)
        Registry().lowestRuntimeID = -10000;
}

// Leaves in the list only the IDs that still need loading, by zeroing in place those found in the
// map.
void Object::ZeroIDsThatAreLoaded(SInt32* ids, int count)
{
    ObjectRegistry& r = Registry();
    for (int i = 0; i < count; ++i)
    {
        // The map must not be searched for its two marker keys, so -1 and -2 pass through
        // unchanged.
        if (ids[i] == 0 || ids[i] == -1 || ids[i] == -2)
            continue;
        if (r.instanceIDs.find(ids[i]) != r.instanceIDs.end())
            ids[i] = 0;
    }
}

namespace
{
// Walks the map in bucket order; `Take` picks what is listed of each match.
template<class T, class Take>
int FindAllDerived(int classID, std::vector<T>* out, Take take)
{
    // Counts the matches and, when a list is given, appends to it; a null list gives the count
    // alone. Nothing may be inserted into the map during the walk, as a rehash would invalidate
    // the iterator.
    int n = 0;
    InstanceIDMap& map = Registry().instanceIDs;
    for (InstanceIDMap::iterator it = map.begin(); it != map.end(); ++it)
    {
        if (Object::IsDerivedFrom(it->second, classID))
        {
            ++n;
            if (out)
                out->push_back(take(*it));
        }
    }
    return n;
}
} // namespace

int Object::FindAllDerivedObjects(int classID, std::vector<SInt32>* out)
{
    return FindAllDerived(classID, out, [](const InstanceIDMap::value_type& e) { return e.first; });
}

int Object::FindAllDerivedObjectPointers(int classID, std::vector<Object*>* out)
{
    return FindAllDerived(classID, out, [](const InstanceIDMap::value_type& e) { return e.second; });
}

// Goes up at each insertion and erasure, so an equal value at two moments tells a reader that no
// entry came or went between them.
std::atomic<uint32_t> gInstanceIDMapChanges{0};

namespace
{
    // Objects that were bound to a wrapper since wrappers last settled.
    Mutex gRecentlyBoundLock;
    // Holds IDs instead of pointers, so an object destroyed before the next settling is simply not
    // found.
    std::vector<SInt32> gRecentlyBound;
    std::atomic<UInt32> gScriptingWrapperMoves{0};
}
std::atomic<uint64_t> gScriptReceiverChanges{0};

// Takes no lock. 0 means no object, and the two marker keys must not reach the map's find.
Object* FindObjectByInstanceID(SInt32 instanceID)
{
    if (instanceID == 0 || instanceID == -1 || instanceID == -2)
        return nullptr;
    ObjectRegistry& r = Registry();
    InstanceIDMap::iterator it = r.instanceIDs.find(instanceID);
    return it == r.instanceIDs.end() ? nullptr : it->second;
}

// The lock covers the lookup alone; it does not keep the object alive once the pointer is
// returned.
Object* FindObjectByInstanceIDLocked(SInt32 instanceID)
{
    MutexAutoLock lock(Registry().objectLock);
    return FindObjectByInstanceID(instanceID);
}

size_t GetInstanceIDMapSize()
{
    return Registry().instanceIDs.size();
}

// ---------------------------------------------------------------------------
// Destruction

void Object::DeleteWithAllocator(Object* object)
{
    if (object == nullptr)
        return;
    // Read before the destructor runs, because the member is gone afterwards.
    BaseAllocator* a = object->m_Allocator;
    object->~Object();
    a->Deallocate(object);
}

namespace
{
// The walks under way on this thread, and what was destroyed during them.
thread_local int tWalkDepth = 0;
// Null until this thread first puts off a destruction; the list is then kept for later walks.
thread_local std::vector<Object*>* tPendingDestruction = nullptr;
} // namespace

ObjectWalkScope::ObjectWalkScope()
{
    ++tWalkDepth;
}

ObjectWalkScope::~ObjectWalkScope()
{
    // Only the outermost scope goes on to free; an inner one leaves the list to it, since the
    // outer walk may still hold pointers to the objects.
    if (--tWalkDepth > 0 || tPendingDestruction == nullptr)
        return;
    // Destructors run with no walk open: what they destroy goes at once.
    while (!tPendingDestruction->empty())
    {
        // Swapped out so that an object queued by a destructor with a walk of its own does not
        // grow the list being iterated. The lock is taken for one object at a time, letting other
        // threads in between.
        std::vector<Object*> batch;
        batch.swap(*tPendingDestruction);
        ObjectRegistry& r = Registry();
        for (Object* object : batch)
        {
            MutexAutoLock lock(r.objectLock);
            Object::DeleteWithAllocator(object);
        }
    }
}

void DestroySingleObject(Object* object)
{
    // The pending test keeps an object destroyed twice during one walk from being queued, and
    // later freed, twice.
    if (object == nullptr || object->IsDestroyPending())
        return;
    ObjectRegistry& r = Registry();
    // Done first, while the object still has its ID.
    if (object->IsPersistent() && r.forgetPersistent)
        r.forgetPersistent(object->GetInstanceID(), 1);
    if (tWalkDepth > 0)
    {
        // Out of the world now, freed when the walks end (in the order of
        // destruction: a hierarchy's leaves first, as it would have been).
        object->m_Flags = UInt16(object->m_Flags | Object::kDestroyPendingFlag);
        {
            MutexAutoLock lock(r.objectLock);
            // The object keeps its ID but can no longer be found by it. Should the ID be taken
            // again before the walk ends, the destructor sees another object's entry and leaves it
            // alone.
            InstanceIDMap::iterator it = r.instanceIDs.find(object->m_InstanceID);
            if (it != r.instanceIDs.end() && it->second == object)
            {
                r.instanceIDs.erase(it);
                gInstanceIDMapChanges.fetch_add(1, std::memory_order_relaxed);
                NoteScriptReceiversChanged();
            }
        }
        // A script holding the object sees it destroyed, as it would be.
        if (object->m_ScriptingObject != nullptr && r.scripting != nullptr && r.scripting->ClearCachedNativeObject != nullptr)
            r.scripting->ClearCachedNativeObject(object->m_ScriptingObject);
        if (tPendingDestruction == nullptr)
            tPendingDestruction = new std::vector<Object*>();
        tPendingDestruction->push_back(object);
        return;
    }
    MutexAutoLock lock(r.objectLock);
    Object::DeleteWithAllocator(object);
}

void Object::SetImmediateDestructionDisabled(bool disabled)
{
    // Writes the same field as SetImmediateDestructionBlock, so the last call wins and calls do
    // not nest: passing false lifts whatever block was set.
    Registry().immediateDestructionDisabled = disabled ? kImmediateDestructionDuringPhysicsCallbacks : kImmediateDestructionAllowed;
}

void SetImmediateDestructionBlock(int block)
{
    Registry().immediateDestructionDisabled = block;
}

int GetImmediateDestructionBlock()
{
    return Registry().immediateDestructionDisabled;
}

bool Object::IsImmediateDestructionDisabled()
{
    return Registry().immediateDestructionDisabled != 0;
}

// ---------------------------------------------------------------------------
// Managed wrapper binding

void Object::SetCachedScriptingObject(void* managedObject)
{
    NoteScriptReceiversChanged();
    const ScriptingObjectBindings* b = Registry().scripting;
    if (managedObject == nullptr)
    {
        // Also the case of a strong handle, which is held without a wrapper address. That handle
        // is not freed here; the destructor or MakeScriptingReferenceWeak does it.
        if (m_ScriptingObject == nullptr)
            return;
        if (b)
        {
            b->ClearCachedNativeObject(m_ScriptingObject);
            if (m_ScriptingHandle)
                b->FreeHandle(m_ScriptingHandle);
        }
        m_ScriptingHandle = 0;
        m_ScriptingObject = nullptr;
        return;
    }
    if (b == nullptr)
    {
        ErrorString("No managed runtime to bind a managed wrapper to");
        return;
    }
    // Weak, so that the object does not by itself keep its wrapper from being collected.
    m_ScriptingHandle = b->CreateWeakHandle(managedObject);
    m_ScriptingObject = managedObject;
    // Listed only when the runtime can collect a young generation. An object still without an ID
    // is left out, as settling finds objects by ID.
    if (b->CollectYoung != nullptr && m_InstanceID != 0)
    {
        MutexAutoLock lock(gRecentlyBoundLock);
        gRecentlyBound.push_back(m_InstanceID);
    }
}

void Object::SettleYoungScriptingWrappers(size_t worthSettling)
{
    const ScriptingObjectBindings* b = Registry().scripting;
    if (b == nullptr || b->CollectYoung == nullptr || b->IsYoung == nullptr || b->CreateMovableHandle == nullptr)
        return;
    std::vector<SInt32> bound;
    {
        MutexAutoLock lock(gRecentlyBoundLock);
        // A threshold of 0 still asks for one entry, so an empty list never starts a collection.
        if (gRecentlyBound.size() < std::max<size_t>(worthSettling, 1))
            return;
        bound.swap(gRecentlyBound);
    }
    // An object bound again since is listed again: once is enough.
    std::sort(bound.begin(), bound.end());
    bound.erase(std::unique(bound.begin(), bound.end()), bound.end());
    // Holds plain object pointers across the collection, so none of these objects may be destroyed
    // until the last loop has finished with them.
    struct Moving
    {
        Object* object;
        UInt32 handle;
    };
    std::vector<Moving> moving;
    moving.reserve(bound.size());
    for (SInt32 id : bound)
    {
        Object* object = FindObjectByInstanceID(id);
        // Passes over objects that have since died, lost their wrapper or gone to a strong handle,
        // and wrappers that are no longer young.
        if (object == nullptr || object->m_ScriptingObject == nullptr || object->m_ScriptingHandle == 0 || !b->IsYoung(object->m_ScriptingObject))
            continue;
        moving.push_back({object, 0});
    }
    // A second threshold on what is left. With worthSettling at 1000, at least 1000 bindings must
    // be listed and 250 wrappers still young for the collection to run.
    if (moving.size() < std::max<size_t>(worthSettling / 4, 1))
    {
        // Mostly gone already: the few still young wait for later ones
        // rather than stay pinned in the young generation for good.
        MutexAutoLock lock(gRecentlyBoundLock);
        for (const Moving& m : moving)
            gRecentlyBound.push_back(m.object->m_InstanceID);
        return;
    }
    for (Moving& m : moving)
    {
        // The movable handle is made before the weak one is freed, so the wrapper can still be
        // found by handle after it moves.
        m.handle = b->CreateMovableHandle(m.object->m_ScriptingObject);
        b->FreeHandle(m.object->m_ScriptingHandle);
        m.object->m_ScriptingHandle = 0;
    }
    b->CollectYoung();
    NoteScriptingWrappersMoved();
    // Until this loop ends, no wrapper address kept by an object may be
    // used: the wrappers have moved.
    // One that a frame's local pinned stays young: it is tried again at the
    // next settling, or it would stay pinned in the young generation.
    std::vector<SInt32> stayed;
    for (Moving& m : moving)
    {
        // The handle gives the wrapper's new address. Both the weak handle and the cached address
        // are rebuilt from it before the movable handle is freed.
        void* settled = b->GetHandleTarget(m.handle);
        m.object->m_ScriptingHandle = b->CreateWeakHandle(settled);
        m.object->m_ScriptingObject = settled;
        b->FreeHandle(m.handle);
        if (b->IsYoung(settled))
            stayed.push_back(m.object->m_InstanceID);
    }
    if (!stayed.empty())
    {
        MutexAutoLock lock(gRecentlyBoundLock);
        gRecentlyBound.insert(gRecentlyBound.end(), stayed.begin(), stayed.end());
    }
}

// Counts bindings, not objects: one bound twice counts twice until settling removes the duplicate.
size_t Object::CountScriptingWrappersBoundSinceSettling()
{
    MutexAutoLock lock(gRecentlyBoundLock);
    return gRecentlyBound.size();
}

// A wrapper address remembered under one value must be fetched again once the value differs.
UInt32 Object::GetScriptingWrapperMoves()
{
    return gScriptingWrapperMoves.load(std::memory_order_relaxed);
}

void Object::NoteScriptingWrappersMoved()
{
    gScriptingWrapperMoves.fetch_add(1, std::memory_order_relaxed);
}

void Object::MakeScriptingReferenceStrong()
{
    const ScriptingObjectBindings* b = Registry().scripting;
    if (m_ScriptingHandle == 0 || m_ScriptingObject == nullptr || b == nullptr)
        return;
    // The strong handle is made before the weak binding is dropped, so the wrapper is held
    // throughout. If it has already been collected, the new handle is 0 and the object ends up
    // with no binding at all.
    void* target = b->GetHandleTarget(m_ScriptingHandle);
    UInt32 strong = target ? b->CreateStrongHandle(target) : 0;
    SetCachedScriptingObject(nullptr);
    // Set after the unbinding, which zeroes both fields. A handle with no cached address is how
    // the rest of the code recognises the strong state.
    m_ScriptingHandle = strong;
    m_ScriptingObject = nullptr;
}

bool Object::MakeScriptingReferenceWeak()
{
    const ScriptingObjectBindings* b = Registry().scripting;
    if (m_ScriptingHandle == 0 || b == nullptr)
        return false;
    void* target = b->GetHandleTarget(m_ScriptingHandle);
    // Freed by hand because binding below stores a new weak handle over the field. When the target
    // is gone the object stays unbound and the result is false.
    b->FreeHandle(m_ScriptingHandle);
    m_ScriptingHandle = 0;
    if (target)
        SetCachedScriptingObject(target);
    return target != nullptr;
}

// Object is abstract and has no factory; it is entered by the first class
// that derives from it.
void InitializeClass_Object()
{
    Object::RegisterClass(ClassID_Object, -1, "Object", int(sizeof(Object)), nullptr, true);
}

// Gives Object a callback entry, so InitializeAllClasses enters it even if no derived class has
// done so; whichever comes second is ignored by RegisterClass.
void RegisterClass_Object()
{
    Object::RegisterClassCallbacks(ClassID_Object, &InitializeClass_Object, nullptr, nullptr);
}
