#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <set>
#include <string>
#include <vector>

// The on-disk store of cached downloads, in the user's documents folder:
// "VexelCache/Shared/<entry>" holds one download's files and its "__info";
// "VexelCache/Temp/<GUID>" holds an entry while it is written, under a
// locked "__lock" file.

typedef int64_t SInt64;

struct CacheEntry
{
    std::string path;
    SInt64 size;
    SInt32 time; // seconds since 1970; 0 when unknown

    // Oldest first; equal times keep their insertion order (multiset).
    bool operator<(const CacheEntry& other) const { return time < other.time; }
};

class DownloadCache
{
public:
    static constexpr SInt32 kExpirationDelay = 12960000; // 150 days

    DownloadCache();
    ~DownloadCache();
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    // Reads the expiration time from the cache's "__info"; with scan, a
    // thread indexes the entry folders.
    void Start(const std::string& name, bool scan);
    // Waits for the scan thread to end.
    void WaitForScan();
    bool IsScanFinished() const { return m_ScanFinished.load(std::memory_order_acquire); }

    // The cache folder joined with the sub-path ("" with create false: the
    // folder itself, whether it exists or not).
    std::string GetFolder(const std::string& subPath, bool create);
    // 40 hex characters naming a download's entry folder.
    static std::string GetEntryName(const std::string& url, int version);
    // Deletes the oldest unlocked entries until that many bytes are free.
    bool FreeSpace(SInt64 bytes);
    // Indexes an entry folder (or deletes it when it has expired).
    void AddEntry(const std::string& folder, SInt64 size);

    const std::string& GetName() const { return m_Name; }
    SInt32 GetExpirationTime() const { return m_ExpirationTime; }
    SInt64 GetBytesUsed();
    SInt64 GetMaximumBytes() const { return m_MaximumBytes; }
    void SetMaximumBytes(SInt64 bytes) { m_MaximumBytes = bytes; }
    // The index, oldest first.
    std::vector<CacheEntry> GetEntries();

private:
    static void* ScanThread(void* self);
    void WriteInfoFile();

    std::string m_Name;
    SInt32 m_ExpirationTime;
    SInt64 m_BytesUsed;
    SInt64 m_MaximumBytes;
    SInt32 m_ExpirationDelay;
    Thread m_ScanThread;
    Mutex m_Lock;
    std::atomic<bool> m_ScanFinished;
    std::multiset<CacheEntry> m_Index;
};

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();

    // Starts the "Shared" cache afresh (its scan included) and deletes the
    // temp folders nobody holds locked.
    void Reset();
    DownloadCache& GetCurrentCache() { return *m_Cache; }
    // A new GUID-named folder under the root's "Temp"; "" when it cannot be made.
    std::string GetTempFolder();

private:
    DownloadCache* m_Cache;
};

// Created (and reset) at the first call.
CachingManager& GetCachingManager();

// The cache root ("VexelCache" in the documents folder; "" without one)
// joined with the sub-path; with create, made when missing ("" on failure).
std::string GetCachePath(const std::string& subPath, bool create);

// Writes an entry's "__info" listing its files; the bytes written, 0 on failure.
int WriteCacheEntryInfo(const std::string& folder, const std::vector<std::string>& names);

// Seconds since 1970 as the cache sees them; tests install their own clock
// (null restores the system's).
void SetCachingClock(SInt32 (*now)());
SInt32 GetCachingTime();
