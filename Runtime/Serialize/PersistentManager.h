#pragma once
#include <cstdint>
#include <atomic>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include <google/dense_hash_map>
#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/Threads/Mutex.h"

class Object;
class SerializedFile;
struct ExternalFileReference;

// Map nodes of the remapper come from its own pool instead of the heap.
template<class T>
class RemapperPoolAllocator
{
public:
    typedef T value_type;
    explicit RemapperPoolAllocator(MemoryPool* pool) : m_Pool(pool) {}
    template<class U>
    RemapperPoolAllocator(const RemapperPoolAllocator<U>& other) : m_Pool(other.GetPool()) {}

    T* allocate(size_t n)
    {
        if (n == 1 && sizeof(T) <= m_Pool->GetBlockSize())
            return static_cast<T*>(m_Pool->Allocate());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n)
    {
        if (n == 1 && sizeof(T) <= m_Pool->GetBlockSize())
            m_Pool->Deallocate(p);
        else
            ::operator delete(p);
    }
    MemoryPool* GetPool() const { return m_Pool; }
    template<class U>
    bool operator==(const RemapperPoolAllocator<U>& other) const { return m_Pool == other.GetPool(); }
    template<class U>
    bool operator!=(const RemapperPoolAllocator<U>& other) const { return m_Pool != other.GetPool(); }

private:
    MemoryPool* m_Pool;
};

// Maps between instance IDs and serialized object identifiers (file index,
// local ID). Persistent IDs are positive and even: 2, 4, 6, ...
class Remapper
{
public:
    typedef std::pair<int32_t, int32_t> SerializedObjectIdentifier; // (file index, local ID)

    Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // The instance ID of (file index, local ID), created on first request.
    int32_t GetOrCreateInstanceID(int32_t fileIndex, int32_t localID);
    // False (with (-1, 0)) when the ID belongs to no file.
    bool InstanceIDToSerializedObjectIdentifier(int32_t instanceID, int32_t& fileIndex, int32_t& localID) const;
    bool IsKnown(int32_t instanceID) const;
    void Remove(int32_t instanceID);
    // Room for count more identifiers, made before a file's objects get theirs.
    void Reserve(size_t count);

    // A contiguous block of IDs for the objects of one file (a level): local
    // ID l (0 <= l <= largestLocalID) gets base + 2 l without entering the
    // maps; the file's other local IDs go through the maps as usual.
    void PreallocateIDs(int32_t fileIndex, int32_t largestLocalID);
    void ClearPreallocatedIDs();
    bool IsInPreallocatedRange(int32_t instanceID) const;
    int32_t GetPreallocatedBase() const { return m_RangeBase; }

    int32_t GetHighestInstanceID() const { return m_HighestID; }
    void SetHighestInstanceID(int32_t id) { m_HighestID = id; }

private:
    // Hashed: every reference read from an asset file is looked up here, and
    // nothing walks the maps in order. An identifier is packed as file index
    // (high word) and local ID (low word).
    static uint32_t MixBits(uint32_t a)
    {
        a = (a ^ 61u) ^ (a >> 16);
        a += a << 3;
        a ^= a >> 4;
        a *= 0x27d4eb2du;
        a ^= a >> 15;
        return a;
    }
    struct IdentifierHash
    {
        size_t operator()(uint64_t key) const { return MixBits(uint32_t(key) ^ MixBits(uint32_t(key >> 32))); }
    };
    struct InstanceIDHasher
    {
        size_t operator()(int32_t id) const { return MixBits(uint32_t(id)); }
    };
    typedef google::dense_hash_map<uint64_t, int32_t, IdentifierHash> IdentifierMap;
    typedef google::dense_hash_map<int32_t, SerializedObjectIdentifier, InstanceIDHasher> InstanceIDMap;

    // Guarded, as all of the remapper, by the persistent manager's main lock.
    IdentifierMap m_IdentifierToInstanceID;
    InstanceIDMap m_InstanceIDToIdentifier;
    int32_t m_HighestID = 0;
    int32_t m_RangeBase = 0;
    int32_t m_RangeEnd = 0;
    int32_t m_RangeFile = -1;
};

// The one process-wide store of persistent objects (objects that belong to
// serialized files): names files by path and index, opens them on demand,
// converts between file references and instance IDs, reads objects on the
// main thread or the loading thread and hands loaded objects to the main
// thread.
//
// Lock order: main lock, integration lock, object lock; main lock, memory-stream lock.
class PersistentManager
{
public:
    struct StreamNameSpace
    {
        SerializedFile* stream = nullptr;
    };

    explicit PersistentManager(int cacheSetting);
    virtual ~PersistentManager();

    virtual int32_t InsertFileReference(const ExternalFileReference& reference, bool create) = 0;
    virtual int32_t PathNameToFileIndex(const std::string& path, bool create) = 0;
    virtual std::string FileIndexToPathName(int32_t fileIndex) = 0;
    virtual ExternalFileReference FileIndexToFileReference(int32_t fileIndex) = 0;

    // Files and streams.
    void SetPathRemap(const std::string& path, const std::string& replacement);
    // Where the file of a path lies: its remapped place, else the path made
    // absolute against the data folder.
    std::string AbsolutePathOf(const std::string& path);
    StreamNameSpace& GetOrOpenStream(int32_t fileIndex);
    SerializedFile* OpenSerializedFile(const std::string& path);
    bool LoadMemoryStream(const std::string& path, uint8_t** blocks, size_t readOffset, size_t size);
    // The caller holds the main lock.
    bool IsStreamOpen(const std::string& path);
    bool IsFileLoaded(const std::string& path);
    void UnloadFile(const std::string& path);
    void CloseFileStreams();
    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // Instance IDs.
    int32_t InstanceIDForPathAndLocalID(const std::string& path, int32_t localID);
    // Relative to the file whose object is being read (top of the active-file stack).
    int32_t FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID);
    // Relative to the file on top of the active-file stack; appends an
    // external to it when the object's file is not listed yet.
    void InstanceIDToFileAndPathID(int32_t instanceID, int32_t& fileID, int32_t& pathID);
    std::string PathNameOfInstanceID(int32_t instanceID);
    // The same, also for an object of a file read whole as a level, whose
    // objects keep no link to their file once read: repair messages name it.
    std::string PathNameOfReadObject(int32_t instanceID);
    // A whole-file read of the local IDs smallest..largest can be given
    // instance IDs (a level load reads nothing otherwise).
    bool CanPreallocateLocalIDs(int32_t smallest, int32_t largest) const;
    void ReserveLowInstanceIDs();
    void ForgetPersistentObject(int32_t instanceID, int mode);
    int ClassIDOfStoredObject(const std::string& path, int32_t localID);

    // The file whose objects are read or written; references convert relative to it.
    void PushActiveFile(int32_t fileIndex);
    void PopActiveFile();
    // Run between this manager's own reads, which take the main lock once
    // for a whole batch.
    bool IsReadingOnThisThread() const;

    // Loading, main thread.
    Object* LoadAndActivateObject(int32_t instanceID);
    bool ReloadFromDisk(Object* object);
    void IntegrateLoadedObjects();
    void IntegrateObjectsWithinBudget(float seconds);
    bool HasObjectsToIntegrate();
    // The loading thread waits in AllowBudgetedIntegrationAndWait for objects
    // that the main thread has still to integrate.
    bool IsWaitingForIntegration();

    // Loading, loading thread (LoadObject and CanLoadObject on any thread).
    // Returns 1 when the file cannot be opened, else 0.
    int LoadWholeFile(const std::string& path, const int32_t* localIDs, int32_t* instanceIDs, int count, bool preallocate);
    void LoadObjectList(const int32_t* instanceIDs, int count);
    Object* LoadObject(int32_t instanceID);
    void AllowBudgetedIntegrationAndWait();
    bool CanLoadObject(int32_t instanceID);

    Remapper& GetRemapper() { return m_Remapper; }
    int GetCacheSetting() const { return m_CacheSetting; }

protected:
    // Called when a new path is registered.
    void AddStreamEntry();

    // Main lock: streams, tables, remapper, path names, active-file stack.
    Mutex m_Mutex;

private:
    struct LoadedObjectRecord
    {
        explicit LoadedObjectRecord(int32_t id) : instanceID(id), object(nullptr), completed(false) {}
        int32_t instanceID;
        // Written by the reading thread only, before completed is set; other
        // threads read it once they see completed, or under the main lock.
        Object* object;
        std::atomic<bool> completed;
    };
    // Nodes from a pool guarded, as the queue, by the integration lock.
    typedef std::list<LoadedObjectRecord, RemapperPoolAllocator<LoadedObjectRecord>> ActivationQueue;
    // Instance IDs 0 and 1 never name a persistent object: they are the
    // hash's reserved keys.
    typedef google::dense_hash_map<int32_t, ActivationQueue::iterator> QueuedByID;

    void SetupPerFileTables(int32_t fileIndex);
    void ClearPerFileTables(int32_t fileIndex);
    // Reads one object into the activation queue (main lock held, file open)
    // and returns it (null when none was made).
    Object* ReadObjectThreaded(int32_t fileIndex, int32_t localID, int32_t instanceID, bool persistent, bool markLoadingNow = false);
    // The same into a record appended already.
    Object* ReadIntoRecord(ActivationQueue::iterator record, int32_t fileIndex, int32_t localID, bool persistent);
    // The active-file stack while the main lock is held.
    void PushActiveFileLocked(int32_t fileIndex);
    void PopActiveFileLocked();
    int32_t FileAndPathIDToInstanceIDLocked(int32_t fileID, int32_t pathID);
    bool IsQueued(int32_t instanceID) const;
    // Zeroes IDs that are queued or in memory.
    void ZeroQueuedAndLoadedIDs(int32_t* ids, int count);
    ActivationQueue::iterator FindQueued(int32_t instanceID);
    ActivationQueue::iterator AppendRecord(int32_t instanceID);
    void EraseRecord(ActivationQueue::iterator it);

    // Deques: registering a file while a stream entry is in use keeps it in place.
    std::deque<StreamNameSpace> m_Streams;
    std::deque<std::map<int32_t, int32_t>> m_GlobalToLocal;
    std::deque<std::map<int32_t, int32_t>> m_LocalToGlobal;
    Remapper m_Remapper;
    // The instance IDs each level read handed out (first, last, file index).
    struct ReadRange
    {
        int32_t first;
        int32_t last;
        int32_t fileIndex;
    };
    std::vector<ReadRange> m_ReadRanges;
    std::vector<std::pair<std::string, std::string>> m_PathRemap;
    int m_CacheSetting;
    std::deque<int32_t> m_ActiveFiles;
    std::set<std::string> m_MemoryStreams;
    Mutex m_MemoryStreamMutex;

    // Integration lock: activation queue, loading-now set, budget flag.
    Mutex m_IntegrationMutex;
    MemoryPool m_RecordPool;
    ActivationQueue m_ActivationQueue;
    QueuedByID m_QueuedByID;

    // The IDs a whole-file load under way gave the objects of its file, by
    // local ID (main lock): the references among them convert without the
    // remapper's hash. File -1 when there is none; forgetting any object
    // drops it.
    int32_t m_BatchFile = -1;
    int32_t m_BatchFirstLocalID = 0;
    std::vector<int32_t> m_BatchIDs;
    std::set<int32_t> m_LoadingNow;
    std::atomic<bool> m_AllowBudgetedIntegration{false};
};

// Names files by their path strings, compared ignoring ASCII case.
class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(int cacheSetting);
    ~PathNamePersistentManager() override;

    int32_t InsertFileReference(const ExternalFileReference& reference, bool create) override;
    int32_t PathNameToFileIndex(const std::string& path, bool create) override;
    std::string FileIndexToPathName(int32_t fileIndex) override;
    ExternalFileReference FileIndexToFileReference(int32_t fileIndex) override;

private:
    std::map<std::string, int32_t> m_PathMap;
    std::vector<std::string> m_PathNames;
};

// The single manager, or null before start-up and after shutdown.
PersistentManager* GetPersistentManager();
// Start-up makes the one manager (the first PersistentManager constructed
// becomes it, and with it the loader behind references and the store that
// destruction reports persistent objects to); shutdown deletes it.
void InitPersistentManager(int cacheSetting = 2);
void CleanupPersistentManager();

// The built-in resources file: read with kLoadingBuiltinResources.
extern const char* const kBuiltinResourcesPath; // "library/vexel default resources"
