/*
 * Keeps downloaded content on disk under one root folder and limits its total size. Each entry is
 * a folder with an info file that records when it was written. A background scan reads those
 * folders into an index, drops expired ones and adds up the sizes; FreeSpace then deletes from the
 * front of the index until a request fits. The index and byte count are shared between threads
 * under m_Lock, while an atomic flag both reports the end of the scan and asks it to stop. The
 * manager owns the shared cache and the temporary folders.
 */
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/SHA1.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace
{
    const char* const kCacheRootName = "VexelCache";
    const char* const kTempFolderName = "Temp";
    const char* const kInfoFileName = "__info";
    const char* const kLockFileName = "__lock";
    const char* const kSharedCacheName = "Shared";

    // When null, GetCachingTime falls back to the system time.
    SInt32 (*gClock)() = nullptr;

    // Adds up file lengths through all nested folders; a path that is not a folder counts as a
    // file.
    SInt64 FolderSize(const std::string& path)
    {
        if (!IsDirectoryCreated(path))
            return GetFileLength(path);
        std::set<std::string> contents;
        GetFolderContentsAtPath(path, contents);
        SInt64 size = 0;
        for (const std::string& item : contents)
            size += FolderSize(item);
        return size;
    }

    // An entry's "__info": -1, the time it was written, the file count, the
    // names. Anything else (or nothing) leaves the time unknown.
    SInt32 ReadEntryTime(const std::string& folder)
    {
        std::string text;
        if (!ReadStringFromFile(&text, AppendPathName(folder, kInfoFileName)))
            return 0;
        std::vector<std::string> lines = SplitString(text, '\n');
        // The first line must be negative, as WriteCacheEntryInfo writes it. A return of 0 means
        // the time is unknown, and AddEntry does not expire such entries.
        if (lines.size() < 3 || atoi(lines[0].c_str()) >= 0)
            return 0;
        return SInt32(atoi(lines[1].c_str()));
    }
}

void SetCachingClock(SInt32 (*now)())
{
    gClock = now;
}

SInt32 GetCachingTime()
{
    return gClock ? gClock() : SInt32(time(nullptr));
}

std::string GetCachePath(const std::string& subPath, bool create)
{
    // Without a documents folder there is no cache: paths joined to an empty
    // root would land in the current (data) folder.
    const std::string documents = GetPersistentDataPath();
    if (documents.empty())
        return std::string();
    const std::string root = AppendPathName(documents, kCacheRootName);
    // Asking for the root alone creates nothing and skips the join with an empty name.
    if (subPath.empty() && !create)
        return root;
    const std::string path = AppendPathName(root, subPath);
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

// Returns the bytes written, or 0 on failure. At time 1000 a single name "a.bin" gives the lines
// -1, 1000, 1 and a.bin, 16 bytes in all.
int WriteCacheEntryInfo(const std::string& folder, const std::vector<std::string>& names)
{
    char numbers[64];
    snprintf(numbers, sizeof(numbers), "%i\n%i\n%i\n", -1, int(GetCachingTime()), int(names.size()));
    std::string text = numbers;
    for (const std::string& name : names)
    {
        text += name;
        text += '\n';
    }
    File file;
    if (!file.Open(AppendPathName(folder, kInfoFileName), File::kWritePermission, File::kRetryOnOpenFail | File::kSilentReturnOnOpenFail))
        return 0;
    const bool written = file.Write(text.data(), int(text.size()));
    // Closed before the results are tested, so a failed write does not leave the file open.
    const bool closed = file.Close();
    return written && closed ? int(text.size()) : 0;
}

DownloadCache::DownloadCache()
    : m_ExpirationTime(std::numeric_limits<SInt32>::max())
    , m_BytesUsed(0)
    , m_MaximumBytes(std::numeric_limits<SInt64>::max())
    , m_ExpirationDelay(kExpirationDelay)
    , m_ScanFinished(true)
{
}

DownloadCache::~DownloadCache()
{
    // The flag goes up first so that the scan loop stops at its next item; the thread must then
    // end before the members it uses are destroyed.
    m_ScanFinished.store(true, std::memory_order_release);
    m_ScanThread.WaitForExit(true);
}

void DownloadCache::Start(const std::string& name, bool scan)
{
    m_Name = name;
    // A default that the first line of the cache's own info file replaces when there is one.
    m_ExpirationTime = GetCachingTime() + m_ExpirationDelay;
    std::string text;
    if (ReadStringFromFile(&text, GetFolder(kInfoFileName, false)))
    {
        std::vector<std::string> lines = SplitString(text, '\n');
        if (!lines.empty())
            m_ExpirationTime = SInt32(strtoll(lines[0].c_str(), nullptr, 10));
    }
    if (!scan)
    {
        m_ScanFinished.store(true, std::memory_order_release);
        return;
    }
    // Must be cleared before the thread runs, because the thread takes a set flag as a request to
    // stop.
    m_ScanFinished.store(false, std::memory_order_release);
    {
        MutexAutoLock lock(m_Lock);
        m_BytesUsed = 0;
        m_Index.clear();
    }
    m_ScanThread.Run(&ScanThread, this, 0, -1, "the thread that scans the download cache");
}

void DownloadCache::WaitForScan()
{
    m_ScanThread.WaitForExit(false);
}

// Folder sizes are measured without the lock, as that can be slow; AddEntry takes it for each
// entry.
void* DownloadCache::ScanThread(void* self)
{
    DownloadCache& cache = *static_cast<DownloadCache*>(self);
    const std::string folder = cache.GetFolder(std::string(), false);
    std::set<std::string> contents;
    if (!folder.empty())
        GetFolderContentsAtPath(folder, contents);
    for (const std::string& item : contents)
    {
        if (cache.IsScanFinished())
            break;
        // Skips plain files, among them the cache's own info file.
        if (IsDirectoryCreated(item))
            cache.AddEntry(item, FolderSize(item));
    }
    // Held for the info file, which reads the index. The flag is set last, so whoever sees it set
    // also sees the finished index.
    MutexAutoLock lock(cache.m_Lock);
    cache.WriteInfoFile();
    cache.m_ScanFinished.store(true, std::memory_order_release);
    return nullptr;
}

// The caller holds m_Lock. The expiration time comes first because Start reads it back from that
// line.
void DownloadCache::WriteInfoFile()
{
    const std::string folder = GetFolder(std::string(), false);
    if (folder.empty() || !IsDirectoryCreated(folder))
        return;
    const SInt32 oldest = m_Index.empty() ? 0 : m_Index.begin()->time;
    char text[96];
    const int length = snprintf(text, sizeof(text), "%llu\n%d\n%llu\n", (unsigned long long)m_ExpirationTime, 1, (unsigned long long)oldest);
    File file;
    if (!file.Open(AppendPathName(folder, kInfoFileName), File::kWritePermission))
        return;
    file.Write(text, length);
    file.Close();
}

std::string DownloadCache::GetFolder(const std::string& subPath, bool create)
{
    return GetCachePath(AppendPathName(m_Name, subPath), create);
}

// Drops the query and appends a nonzero version before hashing: "a/b.bundle?x=1" with version 3
// hashes "a/b.bundle@3". The hex digest is valid as a folder name whatever characters the address
// holds.
std::string DownloadCache::GetEntryName(const std::string& url, int version)
{
    // The whole address names the entry: two servers (or two folders) that
    // serve files of the same name must not share one.
    std::string key = url.substr(0, url.find('?'));
    if (version != 0)
    {
        char suffix[16];
        snprintf(suffix, sizeof(suffix), "@%d", version);
        key += suffix;
    }
    return ComputeSHA1Hex(key.data(), key.size());
}

// With a maximum of 100, 90 used and 30 wanted, removing entries of 15 and 10 leaves 35 free and
// the loop stops. Entries that are locked or cannot be deleted stay indexed and counted, so the
// result can be false after some entries are already gone.
bool DownloadCache::FreeSpace(SInt64 bytes)
{
    MutexAutoLock lock(m_Lock);
    auto entry = m_Index.begin();
    // Written as a subtraction because adding bytes to the used total could overflow when the
    // maximum is the largest SInt64.
    while (m_MaximumBytes - m_BytesUsed < bytes && entry != m_Index.end())
    {
        // Taken first, since erasing invalidates entry.
        auto next = std::next(entry);
        if (IsDirectoryCreated(entry->path))
        {
            if (!IsFileOrFolderLocked(entry->path) && DeleteFileOrDirectory(entry->path))
            {
                m_BytesUsed -= entry->size;
                m_Index.erase(entry);
            }
        }
        else
        {
            // The folder is already gone from disk, so only the bookkeeping is left to correct.
            m_BytesUsed -= entry->size;
            m_Index.erase(entry);
        }
        entry = next;
    }
    return m_MaximumBytes - m_BytesUsed >= bytes;
}

void DownloadCache::AddEntry(const std::string& folder, SInt64 size)
{
    const SInt32 time = ReadEntryTime(folder);
    // At time 1000 with a delay of 300, an entry from 650 is deleted and one from 700 is kept.
    if (time > 0 && time < GetCachingTime() - m_ExpirationDelay)
    {
        DeleteFileOrDirectory(folder);
        return;
    }
    MutexAutoLock lock(m_Lock);
    // An entry written again (the same download replaced) is indexed once:
    // its old size is no longer on disk.
    for (auto entry = m_Index.begin(); entry != m_Index.end();)
    {
        if (entry->path == folder)
        {
            m_BytesUsed -= entry->size;
            entry = m_Index.erase(entry);
        }
        else
            ++entry;
    }
    m_BytesUsed += size;
    m_Index.insert(CacheEntry{folder, size, time});
}

SInt64 DownloadCache::GetBytesUsed()
{
    MutexAutoLock lock(m_Lock);
    return m_BytesUsed;
}

std::vector<CacheEntry> DownloadCache::GetEntries()
{
    // Returns a copy, so the caller can walk it while the scan goes on adding entries.
    MutexAutoLock lock(m_Lock);
    return std::vector<CacheEntry>(m_Index.begin(), m_Index.end());
}

CachingManager::CachingManager() : m_Cache(nullptr) {}

CachingManager::~CachingManager()
{
    delete m_Cache;
}

void CachingManager::Reset()
{
    // The destructor waits for the old scan, so two scans never run over the same folder.
    delete m_Cache;
    m_Cache = new DownloadCache();
    m_Cache->SetMaximumBytes(std::numeric_limits<SInt64>::max());
    m_Cache->Start(kSharedCacheName, true);

    // Folders still being written hold their "__lock" locked; every other
    // one was left behind by a download that never finished.
    const std::string temp = GetCachePath(kTempFolderName, false);
    std::set<std::string> contents;
    if (temp.empty() || !GetFolderContentsAtPath(temp, contents))
        return;
    for (const std::string& item : contents)
    {
        // A missing lock file is enough to delete the folder; one that exists protects it only
        // while locked.
        if (IsFileCreated(AppendPathName(item, kLockFileName)) && IsFileOrFolderLocked(item))
            continue;
        DeleteFileOrDirectory(item);
    }
}

// A new GUID for each call keeps simultaneous downloads apart. The result is empty when the folder
// can't be created.
std::string CachingManager::GetTempFolder()
{
    GUID guid;
    CreateGUID(guid);
    return GetCachePath(AppendPathName(kTempFolderName, GUIDToString(guid)), true);
}

CachingManager& GetCachingManager()
{
    // The static is initialised once even when threads race here, and Reset runs before anyone
    // gets the manager. It is not deleted at exit.
    static CachingManager* manager = [] {
        CachingManager* created = new CachingManager();
        created->Reset();
        return created;
    }();
    return *manager;
}
