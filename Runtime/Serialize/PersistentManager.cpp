/*
 * Maps objects stored in serialized files to instance IDs and loads them on demand, in lists or by
 * whole file. A path becomes a file index, and file index plus local ID becomes an instance ID
 * through the Remapper. Loads made for the loading thread append records to an activation queue;
 * integration later registers those objects and wakes them, while LoadAndActivateObject does it
 * all at once. m_Mutex guards files and IDs and is taken again by nested calls, so it has to be
 * recursive. m_IntegrationMutex guards the queue and, where both are needed, is taken second.
 */
#include "Runtime/Serialize/PersistentManager.h"
#include <algorithm>
#include <climits>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/LoadRepair.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/LogTerminal.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

const char* const kBuiltinResourcesPath = "library/vexel default resources";

namespace
{
PersistentManager* gPersistentManager = nullptr;

// The manager whose main lock this thread holds while it reads objects, and
// how many reads deep: references read meanwhile convert without locking
// again.
thread_local const PersistentManager* tReadingManager = nullptr;
thread_local int tReadingDepth = 0;

// The hash table sets these two keys aside for empty and deleted slots, so they may not be looked
// up or inserted. Records with such an ID are still queued, but cannot be found by ID.
enum
{
    kQueueEmptyKey = 0,
    kQueueDeletedKey = 1,
};

enum
{
    kSerializedFileBlockSize = 16384,
    // Persistent IDs up to here belong to the global managers of mainData.
    kReservedLowInstanceIDs = 10000,
};

// Data read from a file is repaired once, before the object wakes with it.
void RepairAndWake(Object& object, int mode)
{
    object.CheckConsistency();
    object.WakeUp(mode);
}
} // namespace

// ---------------------------------------------------------------------------
// Remapper

namespace
{
// Keys no identifier or persistent instance ID takes: file index -1 is never
// handed out, and persistent IDs are even and above 0.
const uint64_t kIdentifierEmptyKey = ~uint64_t(0);
// As a packed identifier this is file index -1 with local ID -2, and the empty key is file index
// -1 with local ID -1.
const uint64_t kIdentifierDeletedKey = ~uint64_t(0) - 1;
const int32_t kIDEmptyKey = 0;
const int32_t kIDDeletedKey = 1;

// File index in the upper half, local ID in the lower. The step through uint32_t stops sign
// extension: local ID -1 would otherwise fill the upper half with ones and wipe out the file
// index.
uint64_t PackIdentifier(int32_t fileIndex, int32_t localID)
{
    return (uint64_t(uint32_t(fileIndex)) << 32) | uint64_t(uint32_t(localID));
}
} // namespace

Remapper::Remapper()
{
    m_IdentifierToInstanceID.set_empty_key(kIdentifierEmptyKey);
    m_IdentifierToInstanceID.set_deleted_key(kIdentifierDeletedKey);
    m_InstanceIDToIdentifier.set_empty_key(kIDEmptyKey);
    m_InstanceIDToIdentifier.set_deleted_key(kIDDeletedKey);
}

// Answers the ID an object already has or hands out the next one, 2 above the highest so far. For
// a file with a preallocated range the answer is arithmetic: with base 102 and end 112, local ID 3
// gives 108, while local ID 6 is past the range and goes through the maps.
int32_t Remapper::GetOrCreateInstanceID(int32_t fileIndex, int32_t localID)
{
    // Only local IDs the range covers get their ID by arithmetic: a reference
    // to any other local ID of the file would land on an older object's ID
    // (below the range) or on one handed out later (past it).
    if (m_RangeFile != -1 && fileIndex == m_RangeFile && localID >= 0 && localID <= (m_RangeEnd - m_RangeBase) / 2)
        return m_RangeBase + 2 * localID;
    const uint64_t key = PackIdentifier(fileIndex, localID);
    if (key == kIdentifierEmptyKey || key == kIdentifierDeletedKey)
        return 0;
    // One probe whether the identifier is new or not.
    std::pair<IdentifierMap::iterator, bool> slot = m_IdentifierToInstanceID.insert(IdentifierMap::value_type(key, 0));
    // The insert put in 0 as a placeholder; if the identifier was there before, its existing ID is
    // the answer and nothing was changed.
    if (!slot.second)
        return slot.first->second;
    m_HighestID += 2;
    slot.first->second = m_HighestID;
    m_InstanceIDToIdentifier.insert(InstanceIDMap::value_type(m_HighestID, SerializedObjectIdentifier(fileIndex, localID)));
    return m_HighestID;
}

// The reverse of GetOrCreateInstanceID. The range is asked first because its IDs are not in the
// maps. For an unknown ID the outputs are -1 and 0.
bool Remapper::InstanceIDToSerializedObjectIdentifier(int32_t instanceID, int32_t& fileIndex, int32_t& localID) const
{
    if (IsInPreallocatedRange(instanceID))
    {
        fileIndex = m_RangeFile;
        localID = (instanceID - m_RangeBase) / 2;
        return true;
    }
    InstanceIDMap::const_iterator found = instanceID == kIDEmptyKey || instanceID == kIDDeletedKey
        ? m_InstanceIDToIdentifier.end() : m_InstanceIDToIdentifier.find(instanceID);
    if (found == m_InstanceIDToIdentifier.end())
    {
        fileIndex = -1;
        localID = 0;
        return false;
    }
    fileIndex = found->second.first;
    localID = found->second.second;
    return true;
}

bool Remapper::IsKnown(int32_t instanceID) const
{
    int32_t fileIndex, localID;
    return InstanceIDToSerializedObjectIdentifier(instanceID, fileIndex, localID);
}

// Takes the pair out of both maps, which must always agree. If the same identifier is asked for
// later it gets a new, higher ID. IDs from a preallocated range have no entry, so nothing happens
// for them.
void Remapper::Remove(int32_t instanceID)
{
    if (instanceID == kIDEmptyKey || instanceID == kIDDeletedKey)
        return;
    InstanceIDMap::iterator found = m_InstanceIDToIdentifier.find(instanceID);
    if (found == m_InstanceIDToIdentifier.end())
        return;
    // Erased first, since its key is built from the entry that the next line removes.
    m_IdentifierToInstanceID.erase(PackIdentifier(found->second.first, found->second.second));
    m_InstanceIDToIdentifier.erase(found);
}

void Remapper::Reserve(size_t count)
{
    m_IdentifierToInstanceID.resize(m_IdentifierToInstanceID.size() + count);
    m_InstanceIDToIdentifier.resize(m_InstanceIDToIdentifier.size() + count);
}

// Sets aside one ID for every local ID from 0 to the largest, ends included. With a highest ID of
// 100 and a largest local ID of 5 the range is 102 to 112, and the next ID from the maps is 114.
// The caller checks with CanPreallocateLocalIDs first, as the arithmetic here can overflow.
void Remapper::PreallocateIDs(int32_t fileIndex, int32_t largestLocalID)
{
    m_RangeFile = fileIndex;
    m_RangeBase = m_HighestID + 2;
    m_RangeEnd = m_RangeBase + 2 * largestLocalID;
    m_HighestID = m_RangeEnd;
}

// m_HighestID stays where it is, so the IDs of the range are not handed out a second time to other
// objects.
void Remapper::ClearPreallocatedIDs()
{
    m_RangeFile = -1;
    m_RangeBase = 0;
    m_RangeEnd = 0;
}

bool Remapper::IsInPreallocatedRange(int32_t instanceID) const
{
    return m_RangeFile != -1 && instanceID >= m_RangeBase && instanceID <= m_RangeEnd;
}

// ---------------------------------------------------------------------------
// Files and streams

namespace
{
Object* LoadPersistentObjectHook(SInt32 instanceID);
void ForgetPersistentObjectHook(SInt32 instanceID, int mode);
} // namespace

// The first manager made becomes the one GetPersistentManager answers, and
// the store that references and destruction reach.
PersistentManager::PersistentManager(int cacheSetting)
    : m_CacheSetting(cacheSetting),
      m_RecordPool(false, "Remapper pool", 64, 16 * 1024),
      m_ActivationQueue(ActivationQueue::allocator_type(&m_RecordPool))
{
    // The hash table needs its empty key before the first insert, and its deleted key before the
    // first erase.
    m_QueuedByID.set_empty_key(kQueueEmptyKey);
    m_QueuedByID.set_deleted_key(kQueueDeletedKey);
    if (gPersistentManager == nullptr)
    {
        gPersistentManager = this;
        SetPersistentObjectLoader(&LoadPersistentObjectHook);
        SetForgetPersistentObjectCallback(&ForgetPersistentObjectHook);
    }
}

PersistentManager::~PersistentManager()
{
    {
        MutexAutoLock lock(m_Mutex);
        for (StreamNameSpace& entry : m_Streams)
        {
            delete entry.stream;
            entry.stream = nullptr;
        }
        // A further manager never took over the hooks, so only the one that installed them removes
        // them.
        if (gPersistentManager == this)
        {
            gPersistentManager = nullptr;
            SetPersistentObjectLoader(nullptr);
            SetForgetPersistentObjectCallback(nullptr);
        }
    }
}

// The three containers are indexed by file index and must grow together. Growing may move the
// entries, so a reference into them should not be kept across a call that can register a path.
void PersistentManager::AddStreamEntry()
{
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// Paths compare without regard to case. An empty replacement removes the entry, so changing a
// replacement takes two calls: one to remove it, one to set the new one.
void PersistentManager::SetPathRemap(const std::string& path, const std::string& replacement)
{
    std::vector<std::pair<std::string, std::string>>::iterator found = std::find_if(m_PathRemap.begin(), m_PathRemap.end(),
        [&](const std::pair<std::string, std::string>& entry) { return StrICmp(entry.first, path) == 0; });
    if (replacement.empty())
    {
        if (found != m_PathRemap.end())
            m_PathRemap.erase(found);
        return;
    }
    // The first replacement of a path stays.
    if (found != m_PathRemap.end())
        return;
    m_PathRemap.emplace_back(path, replacement);
    std::sort(m_PathRemap.begin(), m_PathRemap.end(),
        [](const std::pair<std::string, std::string>& a, const std::pair<std::string, std::string>& b) { return StrICmp(a.first, b.first) < 0; });
}

// A remapped path is returned exactly as it was registered, without being made absolute.
std::string PersistentManager::AbsolutePathOf(const std::string& path)
{
    MutexAutoLock lock(m_Mutex);
    for (const std::pair<std::string, std::string>& entry : m_PathRemap)
        if (StrICmp(entry.first, path) == 0)
            return entry.second;
    return PathToAbsolutePath(path);
}

// Opens the file on first use. On failure the entry comes back with a null stream, which every
// caller has to check, and the next call tries again, so a file that appears later is still found.
PersistentManager::StreamNameSpace& PersistentManager::GetOrOpenStream(int32_t fileIndex)
{
    MutexAutoLock lock(m_Mutex);
    static StreamNameSpace noStream;
    if (fileIndex < 0 || size_t(fileIndex) >= m_Streams.size())
    {
        noStream.stream = nullptr;
        return noStream;
    }
    if (m_Streams[fileIndex].stream != nullptr)
        return m_Streams[fileIndex];

    std::string path = FileIndexToPathName(fileIndex);
    if (path.empty())
        return m_Streams[fileIndex];

    const std::string absolutePath = AbsolutePathOf(path);
    if (!IsFileCreated(absolutePath))
        return m_Streams[fileIndex];

    uint32_t options = StrICmp(path, kBuiltinResourcesPath) == 0 ? uint32_t(kLoadingBuiltinResources) : 0u;

    // An image file that does not exist leaves its place null.
    ResourceImage* images[kResourceImageCount] = {nullptr, nullptr, nullptr};
    for (int kind = 0; kind < kResourceImageCount; ++kind)
    {
        std::string imagePath = AppendPathNameExtension(absolutePath, kResourceImageExtensions[kind]);
        if (IsFileCreated(imagePath))
            images[kind] = new ResourceImage(imagePath, kind == kStreamingResourceImage);
    }

    SerializedFile* file = new SerializedFile();
    // The file owns the images from here on, also when opening fails.
    if (!file->OpenFromFile(absolutePath, images, kSerializedFileBlockSize, size_t(m_CacheSetting), options))
    {
        delete file;
        return m_Streams[fileIndex];
    }
    m_Streams[fileIndex].stream = file;
    // Needs the stream in place already, because it reads the external list from there.
    SetupPerFileTables(fileIndex);
    return m_Streams[fileIndex];
}

// Builds both directions between the file's own numbering of its externals and the global file
// indices. Number 0 is the file itself, so externals count from 1: if file 4 lists files 7 and 2,
// then 0, 1 and 2 stand for 4, 7 and 2. Externals get an index here but are not opened.
void PersistentManager::SetupPerFileTables(int32_t fileIndex)
{
    // Registering an external may add files (and table entries): copy first.
    std::vector<ExternalFileReference> externals = m_Streams[fileIndex].stream->GetExternalRefs();
    m_GlobalToLocal[fileIndex].clear();
    m_LocalToGlobal[fileIndex].clear();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        int32_t global = InsertFileReference(externals[i], true);
        m_GlobalToLocal[fileIndex][global] = int32_t(i + 1);
        m_LocalToGlobal[fileIndex][int32_t(i + 1)] = global;
    }
    // Written last, so the file itself wins over an external naming it.
    m_GlobalToLocal[fileIndex][fileIndex] = 0;
    m_LocalToGlobal[fileIndex][0] = fileIndex;
}

void PersistentManager::ClearPerFileTables(int32_t fileIndex)
{
    m_GlobalToLocal[fileIndex].clear();
    m_LocalToGlobal[fileIndex].clear();
}

// The path receives a file index even when opening fails, and the answer is then null.
SerializedFile* PersistentManager::OpenSerializedFile(const std::string& path)
{
    int32_t fileIndex = PathNameToFileIndex(path, true);
    return GetOrOpenStream(fileIndex).stream;
}

bool PersistentManager::LoadMemoryStream(const std::string& path, uint8_t** blocks, size_t readOffset, size_t size)
{
    MutexAutoLock lock(m_Mutex);
    int32_t fileIndex = PathNameToFileIndex(path, true);
    StreamNameSpace& entry = m_Streams[fileIndex];
    // Callers check that no stream is open; one that is would only leak.
    delete entry.stream;
    entry.stream = new SerializedFile();
    if (!entry.stream->OpenFromMemory(blocks, size, readOffset, kReadingFromSerializedFile))
    {
        delete entry.stream;
        entry.stream = nullptr;
        ClearPerFileTables(fileIndex);
        return false;
    }
    // The entry reference above may be out of date after this call, since registering externals
    // can add entries.
    SetupPerFileTables(fileIndex);
    MutexAutoLock memoryLock(m_MemoryStreamMutex);
    m_MemoryStreams.insert(path);
    return true;
}

bool PersistentManager::IsStreamOpen(const std::string& path)
{
    // Asks without creating, so a mere question does not register the path.
    int32_t fileIndex = PathNameToFileIndex(path, false);
    return fileIndex != -1 && m_Streams[fileIndex].stream != nullptr;
}

bool PersistentManager::IsFileLoaded(const std::string& path)
{
    MutexAutoLock memoryLock(m_MemoryStreamMutex);
    return m_MemoryStreams.count(path) != 0;
}

// Closes the stream but keeps the file index and the instance IDs, so objects of the file can be
// found again once it is reopened.
void PersistentManager::UnloadFile(const std::string& path)
{
    MutexAutoLock lock(m_Mutex);
    int32_t fileIndex = PathNameToFileIndex(path, false);
    if (fileIndex == -1 || m_Streams[fileIndex].stream == nullptr)
        return;
    delete m_Streams[fileIndex].stream;
    m_Streams[fileIndex].stream = nullptr;
    ClearPerFileTables(fileIndex);
    MutexAutoLock memoryLock(m_MemoryStreamMutex);
    m_MemoryStreams.erase(path);
}

void PersistentManager::CloseFileStreams()
{
    MutexAutoLock lock(m_Mutex);
    int closed = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        SerializedFile* file = m_Streams[i].stream;
        if (file == nullptr)
            continue;
        // Streams in memory are kept, because GetOrOpenStream can only bring back a file that
        // exists on disk.
        if (file->IsFromMemory())
        {
            ++kept;
            continue;
        }
        delete file;
        m_Streams[i].stream = nullptr;
        ClearPerFileTables(int32_t(i));
        ++closed;
    }
    PrintConsoleDetail("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n", closed, kept, 0);
}

// ---------------------------------------------------------------------------
// Instance IDs

int32_t PersistentManager::InstanceIDForPathAndLocalID(const std::string& path, int32_t localID)
{
    MutexAutoLock lock(m_Mutex);
    int32_t fileIndex = PathNameToFileIndex(path, true);
    return m_Remapper.GetOrCreateInstanceID(fileIndex, localID);
}

void PersistentManager::PushActiveFile(int32_t fileIndex)
{
    MutexAutoLock lock(m_Mutex);
    m_ActiveFiles.push_back(fileIndex);
}

void PersistentManager::PopActiveFile()
{
    MutexAutoLock lock(m_Mutex);
    if (!m_ActiveFiles.empty())
        m_ActiveFiles.pop_back();
}

// For callers that hold the main lock. It also marks this thread as reading, which PushActiveFile
// does not, so references convert without taking the lock again. If another manager is already
// reading on this thread, the mark stays with that one and this manager's conversions lock as
// usual.
void PersistentManager::PushActiveFileLocked(int32_t fileIndex)
{
    m_ActiveFiles.push_back(fileIndex);
    if (tReadingDepth == 0 || tReadingManager == this)
    {
        tReadingManager = this;
        ++tReadingDepth;
    }
}

void PersistentManager::PopActiveFileLocked()
{
    if (!m_ActiveFiles.empty())
        m_ActiveFiles.pop_back();
    // Lowers the depth only for the manager that raised it. At depth 0 the manager pointer may
    // remain, which is why IsReadingOnThisThread checks both.
    if (tReadingManager == this && tReadingDepth > 0)
        --tReadingDepth;
}

bool PersistentManager::IsReadingOnThisThread() const
{
    return tReadingManager == this && tReadingDepth > 0;
}

int32_t PersistentManager::FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID)
{
    // Called for every reference an object read holds: the reader has the
    // main lock already.
    if (IsReadingOnThisThread())
        return FileAndPathIDToInstanceIDLocked(fileID, pathID);
    MutexAutoLock lock(m_Mutex);
    return FileAndPathIDToInstanceIDLocked(fileID, pathID);
}

// Turns a stored reference into an instance ID, relative to the file being read. Path ID 0 is the
// null reference, file ID 0 means the active file, and other file IDs go through its table; one
// the table lacks gives 0.
int32_t PersistentManager::FileAndPathIDToInstanceIDLocked(int32_t fileID, int32_t pathID)
{
    if (pathID == 0 || m_ActiveFiles.empty())
        return 0;
    int32_t activeFile = m_ActiveFiles.back();
    int32_t globalFile = activeFile;
    if (fileID != 0)
    {
        const std::map<int32_t, int32_t>& table = m_LocalToGlobal[activeFile];
        std::map<int32_t, int32_t>::const_iterator found = table.find(fileID);
        if (found == table.end())
            return 0;
        globalFile = found->second;
    }
    // No range may be active: it would answer for its file before the maps.
    if (globalFile == m_BatchFile && m_Remapper.GetPreallocatedBase() == 0)
    {
        // A path ID below the first one becomes a huge index and fails the size check. With a
        // first local ID of 10, path ID 12 gives index 2, and 9 wraps round. An entry of 0 is a
        // gap in the list, left to the remapper.
        const size_t index = size_t(int64_t(pathID) - int64_t(m_BatchFirstLocalID));
        if (index < m_BatchIDs.size() && m_BatchIDs[index] != 0)
            return m_BatchIDs[index];
    }
    return m_Remapper.GetOrCreateInstanceID(globalFile, pathID);
}

// Expresses an instance ID as the active file would store it. Both outputs stay 0 for a null or
// unknown ID, or when no file is active.
void PersistentManager::InstanceIDToFileAndPathID(int32_t instanceID, int32_t& fileID, int32_t& pathID)
{
    MutexAutoLock lock(m_Mutex);
    fileID = 0;
    pathID = 0;
    int32_t globalFile, localID;
    if (instanceID == 0 || m_ActiveFiles.empty() || !m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, globalFile, localID))
        return;
    int32_t activeFile = m_ActiveFiles.back();
    std::map<int32_t, int32_t>::const_iterator found = m_GlobalToLocal[activeFile].find(globalFile);
    if (found != m_GlobalToLocal[activeFile].end())
    {
        fileID = found->second;
        pathID = localID;
        return;
    }
    // The reference points into a file that the active file does not list yet.
    SerializedFile* file = GetOrOpenStream(activeFile).stream;
    if (file == nullptr)
        return;
    file->AppendExternal(FileIndexToFileReference(globalFile));
    // File IDs of externals count from 1, so the new one equals the length of the list after the
    // append: with two externals before, it is 3. Both tables are updated along with the list.
    int32_t newFileID = int32_t(file->GetExternalRefs().size());
    m_GlobalToLocal[activeFile][globalFile] = newFileID;
    m_LocalToGlobal[activeFile][newFileID] = globalFile;
    fileID = newFileID;
    pathID = localID;
}

std::string PersistentManager::PathNameOfInstanceID(int32_t instanceID)
{
    MutexAutoLock lock(m_Mutex);
    int32_t fileIndex, localID;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, fileIndex, localID))
        return std::string();
    return FileIndexToPathName(fileIndex);
}

// Also finds objects whose IDs came from a preallocated range. The remapper forgets such a range
// after the load, but m_ReadRanges keeps its bounds and file.
std::string PersistentManager::PathNameOfReadObject(int32_t instanceID)
{
    std::string path = PathNameOfInstanceID(instanceID);
    if (!path.empty())
        return path;
    MutexAutoLock lock(m_Mutex);
    // IDs only grow: the latest range holding the ID is the one.
    for (auto it = m_ReadRanges.rbegin(); it != m_ReadRanges.rend(); ++it)
        if (instanceID >= it->first && instanceID <= it->last)
            return FileIndexToPathName(it->fileIndex);
    return std::string();
}

void PersistentManager::ReserveLowInstanceIDs()
{
    MutexAutoLock lock(m_Mutex);
    // Only ever raises the highest ID, so calling this late cannot bring back IDs in use. The next
    // ID after 10000 is 10002.
    if (m_Remapper.GetHighestInstanceID() < kReservedLowInstanceIDs)
        m_Remapper.SetHighestInstanceID(kReservedLowInstanceIDs);
    Object::SkipReservedInstanceIDs();
}

// Cuts the link between an ID and its stored object. An object in memory that is not persistent
// has no such link, and nothing is done. In modes 1 and 2 the stored entry is also marked
// destroyed, for which the file may have to be opened.
void PersistentManager::ForgetPersistentObject(int32_t instanceID, int mode)
{
    // Like the look-ups below: the caller may be the loading thread.
    Object* object = Thread::CurrentThreadIsMainThread() ? FindObjectByInstanceID(instanceID) : FindObjectByInstanceIDLocked(instanceID);
    if (object != nullptr && !object->IsPersistent())
        return;
    {
        MutexAutoLock lock(m_Mutex);
        int32_t fileIndex, localID;
        if ((mode == 1 || mode == 2) && m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, fileIndex, localID))
        {
            // This has to come before the ID is removed, because the local ID is found through the
            // remapper.
            if (SerializedFile* file = GetOrOpenStream(fileIndex).stream)
                file->MarkObjectDestroyed(localID);
        }
        m_Remapper.Remove(instanceID);
        // The batch table may still hold the removed ID, so it is switched off and references go
        // back to the maps.
        m_BatchFile = -1;
    }
    if (object != nullptr)
        object->SetIsPersistent(false);
}

// Answers -1 when the file cannot be opened or does not contain the object. The object is not
// loaded.
int PersistentManager::ClassIDOfStoredObject(const std::string& path, int32_t localID)
{
    MutexAutoLock lock(m_Mutex);
    SerializedFile* file = GetOrOpenStream(PathNameToFileIndex(path, true)).stream;
    if (file == nullptr || !file->ContainsObject(localID))
        return -1;
    return file->StoredClassID(localID);
}

// ---------------------------------------------------------------------------
// Loading

bool PersistentManager::IsQueued(int32_t instanceID) const
{
    return instanceID != kQueueEmptyKey && instanceID != kQueueDeletedKey && m_QueuedByID.count(instanceID) != 0;
}

PersistentManager::ActivationQueue::iterator PersistentManager::FindQueued(int32_t instanceID)
{
    if (instanceID == kQueueEmptyKey || instanceID == kQueueDeletedKey)
        return m_ActivationQueue.end();
    QueuedByID::iterator found = m_QueuedByID.find(instanceID);
    return found == m_QueuedByID.end() ? m_ActivationQueue.end() : found->second;
}

// The map stores queue iterators, so the queue must be a container whose iterators survive other
// inserts and erases. If the ID is already mapped, the map now points to the new record. The
// caller holds the integration lock.
PersistentManager::ActivationQueue::iterator PersistentManager::AppendRecord(int32_t instanceID)
{
    ActivationQueue::iterator record = m_ActivationQueue.emplace(m_ActivationQueue.end(), instanceID);
    if (instanceID != kQueueEmptyKey && instanceID != kQueueDeletedKey)
        m_QueuedByID[instanceID] = record;
    return record;
}

void PersistentManager::EraseRecord(ActivationQueue::iterator record)
{
    if (record->instanceID != kQueueEmptyKey && record->instanceID != kQueueDeletedKey)
    {
        QueuedByID::iterator found = m_QueuedByID.find(record->instanceID);
        // The ID may since have been mapped to a later record, whose entry must stay.
        if (found != m_QueuedByID.end() && found->second == record)
            m_QueuedByID.erase(found);
    }
    m_ActivationQueue.erase(record);
}

// The caller holds the main lock and has opened the stream. The integration lock covers only the
// bookkeeping, so the main thread can integrate finished records while this one is being read.
Object* PersistentManager::ReadObjectThreaded(int32_t fileIndex, int32_t localID, int32_t instanceID, bool persistent, bool markLoadingNow)
{
    ActivationQueue::iterator record;
    {
        MutexAutoLock integrationLock(m_IntegrationMutex);
        record = AppendRecord(instanceID);
        if (markLoadingNow)
            m_LoadingNow.insert(instanceID);
    }
    return ReadIntoRecord(record, fileIndex, localID, persistent);
}

Object* PersistentManager::ReadIntoRecord(ActivationQueue::iterator record, int32_t fileIndex, int32_t localID, bool persistent)
{
    // Until it is completed only this thread touches the record's object
    // (others wait for the main lock, or for completed): no integration lock.
    // The record holds the object from its creation on, before its data is
    // read: objects that data loads in turn may name it back (two script
    // components naming each other), and find it through the queue.
    PushActiveFileLocked(fileIndex);
    m_Streams[fileIndex].stream->ReadObjectData(localID, record->instanceID, kCreateOnLoadingThread, persistent, &record->object);
    PopActiveFileLocked();
    Object* object = record->object;
    if (object != nullptr)
        object->WakeUpOnLoadThread();
    // Set even when no object came out, since an uncompleted record at the front would stall
    // integration. The release store pairs with the acquire loads of the integrating side, which
    // then sees all that was written to the object before.
    record->completed.store(true, std::memory_order_release);
    return object;
}

// Replaces by 0 the IDs that need no loading, either because they are queued or because the object
// is in memory. The loading loops skip zeros. The two locks are taken one after the other, not
// nested.
void PersistentManager::ZeroQueuedAndLoadedIDs(int32_t* ids, int count)
{
    {
        MutexAutoLock integrationLock(m_IntegrationMutex);
        // Nothing queued (the usual load): no probes into a table that keeps
        // its size after it is emptied.
        for (int i = 0; i < count && !m_QueuedByID.empty(); ++i)
        {
            if (ids[i] != 0 && IsQueued(ids[i]))
                ids[i] = 0;
        }
    }
    LockObjectCreation();
    Object::ZeroIDsThatAreLoaded(ids, count);
    UnlockObjectCreation();
}

bool PersistentManager::CanPreallocateLocalIDs(int32_t smallest, int32_t largest) const
{
    // A range that would run past the largest ID cannot be handed out, and
    // a negative local ID would land below the range, on IDs of others.
    return smallest >= 0 && largest <= (INT32_MAX - m_Remapper.GetHighestInstanceID() - 2) / 2;
}

// Reads the listed objects of a file, or all of them for a count of -1, into the activation queue.
// Returns 0 on success and 1 when the file cannot be opened or its local IDs do not fit. With
// preallocate the objects get a fresh block of IDs and are read as not persistent; without it they
// keep their IDs from the maps, and those queued or loaded already are skipped.
int PersistentManager::LoadWholeFile(const std::string& path, const int32_t* localIDs, int32_t* instanceIDs, int count, bool preallocate)
{
    MutexAutoLock lock(m_Mutex);
    int32_t fileIndex = PathNameToFileIndex(path, true);
    SerializedFile* file = GetOrOpenStream(fileIndex).stream;
    if (file == nullptr)
        return 1;

    std::vector<int32_t> ownLocalIDs;
    std::vector<int32_t> ownInstanceIDs;
    if (count == -1)
    {
        file->ListLocalIDs(ownLocalIDs);
        localIDs = ownLocalIDs.data();
        count = int(ownLocalIDs.size());
        // Any array the caller passed is ignored here, since its length is unknown.
        instanceIDs = nullptr;
    }
    if (count <= 0)
        return 0;
    if (instanceIDs == nullptr)
    {
        ownInstanceIDs.resize(size_t(count));
        instanceIDs = ownInstanceIDs.data();
    }

    if (preallocate)
    {
        int32_t largest = 0;
        // Starts at 0, so it ends up below 0 exactly when some local ID is negative.
        int32_t smallest = 0;
        for (int j = 0; j < count; ++j)
        {
            largest = std::max(largest, localIDs[j]);
            smallest = std::min(smallest, localIDs[j]);
        }
        if (!CanPreallocateLocalIDs(smallest, largest))
        {
            ErrorString(Format("Local identifiers of '%s' are out of range", path.c_str()));
            return 1;
        }
        m_Remapper.PreallocateIDs(fileIndex, largest);
        // Kept after the load, when the remapper has dropped the range, so that
        // PathNameOfReadObject can still name the file.
        m_ReadRanges.push_back(ReadRange{m_Remapper.GetPreallocatedBase(), m_Remapper.GetPreallocatedBase() + 2 * largest, fileIndex});
        for (int j = 0; j < count; ++j)
            instanceIDs[j] = m_Remapper.GetPreallocatedBase() + 2 * localIDs[j];
    }
    else
    {
        m_Remapper.Reserve(size_t(count));
        int32_t smallest = INT32_MAX;
        int32_t largest = INT32_MIN;
        for (int j = 0; j < count; ++j)
        {
            instanceIDs[j] = m_Remapper.GetOrCreateInstanceID(fileIndex, localIDs[j]);
            smallest = std::min(smallest, localIDs[j]);
            largest = std::max(largest, localIDs[j]);
        }
        // Only for a table the local IDs fill densely enough.
        if (int64_t(largest) - int64_t(smallest) < 4 * int64_t(count) + 64)
        {
            m_BatchIDs.assign(size_t(int64_t(largest) - int64_t(smallest) + 1), 0);
            for (int j = 0; j < count; ++j)
                m_BatchIDs[size_t(int64_t(localIDs[j]) - smallest)] = instanceIDs[j];
            m_BatchFile = fileIndex;
            m_BatchFirstLocalID = smallest;
        }
        // Has to follow the batch table: references to objects that are loaded already must still
        // find their IDs there. In the caller's array, a 0 marks an object that this call did not
        // read.
        ZeroQueuedAndLoadedIDs(instanceIDs, count);
    }

    {
        MutexAutoLock integrationLock(m_IntegrationMutex);
        // Sized once for the whole batch, so the inserts in the loop need not rehash.
        m_QueuedByID.resize(m_QueuedByID.size() + size_t(count));
    }
    for (int j = 0; j < count; ++j)
    {
        if (instanceIDs[j] == 0)
            continue;
        ActivationQueue::iterator record;
        {
            // Queued already: named twice in this load (a list that repeats
            // it, a table that lists a local ID twice). A second object under
            // the same ID would drop the first from the map unowned.
            MutexAutoLock integrationLock(m_IntegrationMutex);
            const int32_t id = instanceIDs[j];
            // An object read earlier in this loop may have loaded this one through LoadObject. The
            // main thread may have integrated it since, so looking in the queue alone could miss
            // it and read it twice.
            if (m_LoadingNow.count(id))
                continue;
            if (id != kQueueEmptyKey && id != kQueueDeletedKey)
            {
                // One probe both finds an ID queued already and files a new
                // one (the table was sized for the batch above); the record
                // of a repeated ID is dropped again.
                record = m_ActivationQueue.emplace(m_ActivationQueue.end(), id);
                if (!m_QueuedByID.insert(QueuedByID::value_type(id, record)).second)
                {
                    m_ActivationQueue.erase(record);
                    continue;
                }
            }
            else
                record = AppendRecord(id);
        }
        ReadIntoRecord(record, fileIndex, localIDs[j], !preallocate);
    }

    {
        MutexAutoLock integrationLock(m_IntegrationMutex);
        m_LoadingNow.clear();
    }
    // Only now that every object is read, since references between them were converted through the
    // range.
    if (preallocate)
        m_Remapper.ClearPreallocatedIDs();
    m_BatchFile = -1;
    return 0;
}

// Queues the objects behind a list of instance IDs. IDs that are unknown, or whose file cannot be
// opened, are passed over silently. It works on a copy, so the zeroing does not reach the caller's
// list.
void PersistentManager::LoadObjectList(const int32_t* instanceIDs, int count)
{
    if (count <= 0)
        return;
    MutexAutoLock lock(m_Mutex);
    std::vector<int32_t> ids(instanceIDs, instanceIDs + count);
    ZeroQueuedAndLoadedIDs(ids.data(), count);
    for (int32_t id : ids)
    {
        if (id == 0)
            continue;
        {
            // Queued already: the list names it twice.
            MutexAutoLock integrationLock(m_IntegrationMutex);
            if (m_LoadingNow.count(id) || IsQueued(id))
                continue;
        }
        int32_t fileIndex, localID;
        if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(id, fileIndex, localID))
            continue;
        if (GetOrOpenStream(fileIndex).stream == nullptr)
            continue;
        ReadObjectThreaded(fileIndex, localID, id, true);
    }
    MutexAutoLock integrationLock(m_IntegrationMutex);
    m_LoadingNow.clear();
}

// Loads one object for the loading thread and leaves it in the queue, neither registered nor
// woken. An object already queued is returned as it is, possibly with its data still being read,
// which is what lets two objects refer to each other.
Object* PersistentManager::LoadObject(int32_t instanceID)
{
    MutexAutoLock lock(m_Mutex);
    ActivationQueue::iterator record;
    {
        MutexAutoLock integrationLock(m_IntegrationMutex);
        record = FindQueued(instanceID);
        if (record != m_ActivationQueue.end())
            return record->object;
    }
    int32_t fileIndex, localID;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, fileIndex, localID))
        return nullptr;
    if (GetOrOpenStream(fileIndex).stream == nullptr)
        return nullptr;
    // Marked as loading now, so that a bulk load under way skips it.
    return ReadObjectThreaded(fileIndex, localID, instanceID, !m_Remapper.IsInPreallocatedRange(instanceID), true);
}

// Returns an object ready for use, finishing a queued one ahead of its turn or reading it
// directly. Taking the main lock first waits until a load on another thread has ended. Null means
// unknown, not readable or not yet completed.
Object* PersistentManager::LoadAndActivateObject(int32_t instanceID)
{
    MutexAutoLock lock(m_Mutex);
    m_IntegrationMutex.Lock();
    ActivationQueue::iterator record = FindQueued(instanceID);
    if (record != m_ActivationQueue.end())
    {
        if (!record->completed.load(std::memory_order_acquire))
        {
            m_IntegrationMutex.Unlock();
            ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
            return nullptr;
        }
        // Copied out before the record is erased, because the erase destroys it.
        Object* object = record->object;
        EraseRecord(record);
        if (object != nullptr)
            Object::RegisterInstanceIDLocked(object);
        // Released before waking, since a woken object may load others and would need this lock.
        m_IntegrationMutex.Unlock();
        if (object != nullptr)
            RepairAndWake(*object, 3);
        return object;
    }
    m_IntegrationMutex.Unlock();

    int32_t fileIndex, localID;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, fileIndex, localID))
        return nullptr;
    SerializedFile* file = GetOrOpenStream(fileIndex).stream;
    if (file == nullptr)
        return nullptr;
    PushActiveFileLocked(fileIndex);
    Object* object = nullptr;
    // Read on the spot without a queue record, so nothing is left for integration to do. Such
    // objects wake with mode 1, queued ones with mode 3.
    file->ReadObjectData(localID, instanceID, kCreateLocked, true, &object);
    PopActiveFileLocked();
    if (object != nullptr)
        RepairAndWake(*object, 1);
    return object;
}

// Reads the stored data again into an existing object, which is passed in rather than created, and
// wakes it. The object must not be null. On failure an error is logged and nothing has been read
// into it.
bool PersistentManager::ReloadFromDisk(Object* object)
{
    MutexAutoLock lock(m_Mutex);
    int32_t instanceID = object->GetInstanceID();
    int32_t fileIndex, localID;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, fileIndex, localID))
    {
        ErrorString("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedFile* file = GetOrOpenStream(fileIndex).stream;
    // A destroyed entry has nothing to read: reporting success would leave
    // the caller believing the object holds its stored data.
    if (file == nullptr || !file->ContainsObject(localID))
    {
        ErrorString("Trying to reload asset but can't find object on disk");
        return false;
    }
    PushActiveFileLocked(fileIndex);
    file->ReadObjectData(localID, instanceID, kCreateLocked, true, &object);
    PopActiveFileLocked();
    RepairAndWake(*object, 1);
    return true;
}

// Integrates the whole queue in one go. It does not look at the completed flags, so it must run
// only when no read is under way. Registering all objects before waking any lets an object find
// the others of its batch when it wakes.
void PersistentManager::IntegrateLoadedObjects()
{
    WakeUpQueue queue;
    {
        MutexAutoLock integrationLock(m_IntegrationMutex);
        LockObjectCreation();
        queue.Reserve(m_ActivationQueue.size());
        Object::ReserveInstanceIDMap(m_ActivationQueue.size());
        for (LoadedObjectRecord& record : m_ActivationQueue)
        {
            if (record.object == nullptr)
                continue;
            Object::InsertInInstanceIDMap(record.object);
            queue.Add(*record.object);
        }
        m_ActivationQueue.clear();
        // Empties the table but keeps its buckets for the next load.
        m_QueuedByID.clear_no_resize();
        UnlockObjectCreation();
    }
    // Woken with the integration lock released, as the budgeted integration
    // does: a woken object may load another, which takes the manager's lock
    // after the integration lock, while a load on the loading thread takes
    // the manager's lock first and then the integration lock.
    queue.WakeAll(3);
}

// Integrates finished objects, oldest first, until the time is used up. It does nothing unless
// AllowBudgetedIntegrationAndWait has opened the way, and it gives up at once when the queue is
// locked, to be continued by a later call.
void PersistentManager::IntegrateObjectsWithinBudget(float seconds)
{
    if (!m_AllowBudgetedIntegration)
        return;
    // The main thread never waits for the loader.
    if (!m_IntegrationMutex.TryLock())
        return;
    // The flag is checked again under the lock, since the waiting thread may have cleared it after
    // the first check.
    if (m_ActivationQueue.empty() || !m_AllowBudgetedIntegration)
    {
        m_IntegrationMutex.Unlock();
        return;
    }
    double start = GetTimeSinceStartup();
    while (true)
    {
        LoadedObjectRecord& oldest = m_ActivationQueue.front();
        if (!oldest.completed.load(std::memory_order_acquire))
        {
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            m_IntegrationMutex.Unlock();
            return;
        }
        Object* object = oldest.object;
        EraseRecord(m_ActivationQueue.begin());
        if (object != nullptr)
            Object::RegisterInstanceIDLocked(object);
        // Released before waking: a woken object may load others.
        m_IntegrationMutex.Unlock();
        if (object != nullptr)
            RepairAndWake(*object, 3);

        // During the waking, which holds no lock, the waiting thread may have found the queue
        // empty and cleared the flag.
        if (!m_AllowBudgetedIntegration)
            return;
        if (!m_IntegrationMutex.TryLock())
            return;
        // A budget of 0 still integrates one object per call.
        if (m_ActivationQueue.empty() || GetTimeSinceStartup() - start >= double(seconds))
        {
            m_IntegrationMutex.Unlock();
            return;
        }
    }
}

bool PersistentManager::HasObjectsToIntegrate()
{
    MutexAutoLock integrationLock(m_IntegrationMutex);
    return !m_ActivationQueue.empty();
}

// Blocks until the queue has been emptied by another thread through IntegrateObjectsWithinBudget,
// so the integrating thread itself must not call it. The main lock must not be held either: a
// woken object that loads another would wait for it.
void PersistentManager::AllowBudgetedIntegrationAndWait()
{
    {
        MutexAutoLock integrationLock(m_IntegrationMutex);
        m_AllowBudgetedIntegration = true;
    }
    while (true)
    {
        {
            MutexAutoLock integrationLock(m_IntegrationMutex);
            if (m_ActivationQueue.empty())
                break;
        }
        // An injected clock does not sleep (its waits move nothing): the
        // thread then polls in short real sleeps rather than spin.
        if (IsTimeSourceInstalled())
            Thread::Sleep(0.001);
        else
            SleepOnTimeSource(0.1);
    }
    MutexAutoLock integrationLock(m_IntegrationMutex);
    m_AllowBudgetedIntegration = false;
}

bool PersistentManager::IsWaitingForIntegration()
{
    MutexAutoLock integrationLock(m_IntegrationMutex);
    return m_AllowBudgetedIntegration && !m_ActivationQueue.empty();
}

// Tells whether a load could produce the object, without reading it, though its file may be
// opened. An entry of a class that is unknown, abstract or without a factory counts as not
// loadable.
bool PersistentManager::CanLoadObject(int32_t instanceID)
{
    MutexAutoLock lock(m_Mutex);
    {
        MutexAutoLock integrationLock(m_IntegrationMutex);
        if (IsQueued(instanceID) || m_LoadingNow.count(instanceID))
            return true;
    }
    int32_t fileIndex, localID;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, fileIndex, localID))
        return false;
    SerializedFile* file = GetOrOpenStream(fileIndex).stream;
    if (file == nullptr || !file->ContainsObject(localID))
        return false;
    const ClassRTTI* rtti = Object::ClassIDToRTTI(file->StoredClassID(localID));
    return rtti != nullptr && !rtti->isAbstract && rtti->factory != nullptr;
}

// ---------------------------------------------------------------------------
// Path names

PathNamePersistentManager::PathNamePersistentManager(int cacheSetting) : PersistentManager(cacheSetting) {}

PathNamePersistentManager::~PathNamePersistentManager() {}

int32_t PathNamePersistentManager::PathNameToFileIndex(const std::string& path, bool create)
{
    MutexAutoLock lock(m_Mutex);
    // Lower case serves only for the look-up; m_PathNames keeps the spelling seen first, which is
    // then used to open the file.
    std::string key = ToLower(path);
    std::map<std::string, int32_t>::iterator found = m_PathMap.find(key);
    if (found != m_PathMap.end())
        return found->second;
    if (!create)
        return -1;
    // The new index is the position in m_PathNames. AddStreamEntry adds the matching stream entry,
    // so the index is valid in all the containers.
    int32_t index = int32_t(m_PathNames.size());
    m_PathMap[key] = index;
    m_PathNames.push_back(path);
    AddStreamEntry();
    return index;
}

std::string PathNamePersistentManager::FileIndexToPathName(int32_t fileIndex)
{
    MutexAutoLock lock(m_Mutex);
    if (fileIndex < 0 || size_t(fileIndex) >= m_PathNames.size())
        return std::string();
    return m_PathNames[fileIndex];
}

int32_t PathNamePersistentManager::InsertFileReference(const ExternalFileReference& reference, bool create)
{
    return PathNameToFileIndex(reference.pathName, create);
}

ExternalFileReference PathNamePersistentManager::FileIndexToFileReference(int32_t fileIndex)
{
    ExternalFileReference reference;
    reference.pathName = FileIndexToPathName(fileIndex);
    reference.type = 0;
    return reference;
}

// ---------------------------------------------------------------------------
// The single manager and the reference functions

namespace
{
Object* LoadPersistentObjectHook(SInt32 instanceID)
{
    return LoadPersistentObject(instanceID);
}

void ForgetPersistentObjectHook(SInt32 instanceID, int mode)
{
    if (gPersistentManager != nullptr)
        gPersistentManager->ForgetPersistentObject(instanceID, mode);
}
} // namespace

PersistentManager* GetPersistentManager()
{
    return gPersistentManager;
}

void InitPersistentManager(int cacheSetting)
{
    // The result of new is not stored here: the constructor puts the manager into
    // gPersistentManager. A second call does nothing.
    if (gPersistentManager == nullptr)
        new PathNamePersistentManager(cacheSetting);
}

void CleanupPersistentManager()
{
    // The destructor sets the global pointer back to null, so Init can create a new manager
    // afterwards. Without a manager the delete has no effect.
    delete gPersistentManager;
}

Object* LoadPersistentObject(int instanceID)
{
    // IDs below 1 are not persistent ones, so they are turned away before any lock is taken.
    if (instanceID < 1 || gPersistentManager == nullptr)
        return nullptr;
    return gPersistentManager->LoadAndActivateObject(instanceID);
}

int FileAndPathIDToInstanceID(int fileID, int pathID)
{
    if (pathID == 0 || gPersistentManager == nullptr)
        return 0;
    return gPersistentManager->FileAndPathIDToInstanceID(fileID, pathID);
}

void InstanceIDToFileAndPathID(int instanceID, int& fileID, int& pathID)
{
    // Set before anything else, so that without a manager the caller gets a null reference and not
    // whatever the variables held.
    fileID = 0;
    pathID = 0;
    if (gPersistentManager != nullptr)
    {
        int32_t f = 0, p = 0;
        gPersistentManager->InstanceIDToFileAndPathID(instanceID, f, p);
        fileID = f;
        pathID = p;
    }
}

namespace
{
// The main thread adds to the instance-ID map under the object lock; the
// loading thread asks what an ID names while it reads (a script component
// checks its script reference), so its look-ups take the lock too.
Object* FindObjectInMemoryAnyThread(int instanceID)
{
    return Thread::CurrentThreadIsMainThread() ? FindObjectByInstanceID(instanceID) : FindObjectByInstanceIDLocked(instanceID);
}
} // namespace

// On the main thread the usual resolving applies. On others a missing object is loaded into the
// queue, so the result may be an object that the main thread has yet to register and wake.
Object* ResolveInstanceIDAnyThread(int instanceID)
{
    if (Thread::CurrentThreadIsMainThread())
        return ResolveReferenceInstanceID(instanceID);
    Object* object = FindObjectByInstanceIDLocked(instanceID);
    if (object == nullptr && gPersistentManager != nullptr)
        object = gPersistentManager->LoadObject(instanceID);
    return object;
}

// True for an object in memory or one that could be loaded; asking does not load it.
bool IsObjectAvailable(int instanceID)
{
    if (FindObjectInMemoryAnyThread(instanceID) != nullptr)
        return true;
    return gPersistentManager != nullptr && gPersistentManager->CanLoadObject(instanceID);
}

std::string PathOfFileHoldingObject(int instanceID)
{
    if (instanceID <= 0 || gPersistentManager == nullptr)
        return std::string();
    return gPersistentManager->PathNameOfReadObject(instanceID);
}

// Takes the class from the object in memory if there is one, otherwise from the entry in its file,
// and answers -1 when neither exists.
int ClassIDOfAvailableObject(int instanceID)
{
    if (Object* object = FindObjectInMemoryAnyThread(instanceID))
        return object->GetClassID();
    if (instanceID <= 0 || gPersistentManager == nullptr)
        return -1;
    PersistentManager& pm = *gPersistentManager;
    // The remapper takes no lock of its own, so the manager is locked around the look-ups; the
    // calls in between lock again themselves.
    pm.Lock();
    int32_t fileIndex, localID;
    int stored = -1;
    if (pm.GetRemapper().InstanceIDToSerializedObjectIdentifier(instanceID, fileIndex, localID))
        stored = pm.ClassIDOfStoredObject(pm.PathNameOfInstanceID(instanceID), localID);
    pm.Unlock();
    return stored;
}
