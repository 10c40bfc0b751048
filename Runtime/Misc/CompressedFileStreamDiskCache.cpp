/*
 * Writes the files of a web container into a temp folder as they are decompressed, then moves that
 * folder into the download cache as one entry. Decompress hands over each piece through
 * ProcessDecompressedData; the first piece also makes room in the cache and supplies the directory
 * that decides where bytes go. Finish must come after the last piece: it adds the info file,
 * renames the folder and indexes it. Once an error is set, writing stops, Finish does nothing and
 * the destructor removes the temp folder.
 */
#include "Runtime/Misc/CompressedFileStreamDiskCache.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace
{
    const char* const kNotEnoughSpace = "Not enough space in cache to write file.";
    const char* const kCouldntWrite = "Couldn't write to cache file!";
    const char* const kCouldntWriteHeader = "Couldn't write cache header file.";
    const char* const kCouldntRemove = "Couldn't remove existing cached file.";
    const char* const kCouldntMove = "Couldn't move cache data into place.";
    const char* const kCantReadDirectory = "Invalid Vexel Web File (Can't read Directory).";
    const char* const kLockFileName = "__lock";
    const char* const kInfoFileName = "__info";
}

// A failure is only recorded here: with an error set, Decompress returns at once, so no contained
// file is written.
CompressedFileStreamDiskCache::CompressedFileStreamDiskCache(const std::string& sourceName, int version)
    : m_SourceName(sourceName)
    , m_Version(version)
    , m_BytesWritten(0)
{
    m_TempFolder = GetCachingManager().GetTempFolder();
    // Without a folder of its own nothing may be written (the files would
    // land in the current folder); without the lock the cache's clean-up
    // could delete the folder while it is written.
    if (m_TempFolder.empty() || !m_LockFile.Open(AppendPathName(m_TempFolder, kLockFileName), File::kWritePermission) ||
        !m_LockFile.Lock(File::kExclusiveLock, false))
        SetError(kCouldntWrite);
}

CompressedFileStreamDiskCache::~CompressedFileStreamDiskCache()
{
    // Both files are closed before the folder goes. After a successful Finish the folder has been
    // renamed, so nothing is left to delete.
    m_CurrentFile.Close();
    m_LockFile.Close();
    if (!m_TempFolder.empty() && IsDirectoryCreated(m_TempFolder))
        DeleteFileOrDirectory(m_TempFolder);
}

// Unlike the memory stream, this lists files whose bytes have not arrived yet, because the list
// says where to write them.
void CompressedFileStreamDiskCache::AddFile(const std::string& name, UInt32 start, UInt32 end)
{
    CompressedFileEntry entry;
    entry.name = name;
    entry.end = end;
    entry.blocks = nullptr;
    entry.start = start;
    GetDirectory().push_back(entry);
}

// Each name becomes a file directly inside the temp folder, so it may not repeat or take the name
// of the lock or info file. Ranges must ascend without overlap, because one file is open at a time
// and the data only moves forward: [100, 200) then [200, 300) passes, [100, 200) then [150, 300)
// is refused.
bool CompressedFileStreamDiskCache::IsDirectoryWritable()
{
    std::set<std::string> names;
    UInt32 previousEnd = 0;
    for (const CompressedFileEntry& entry : GetDirectory())
    {
        const std::string& name = entry.name;
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || name == kLockFileName ||
            name == kInfoFileName || !names.insert(name).second)
            return false;
        if (entry.start < previousEnd || entry.end < entry.start)
            return false;
        previousEnd = entry.end;
    }
    return true;
}

void CompressedFileStreamDiskCache::ProcessDecompressedData(UInt32 length)
{
    if (GetError())
        return;
    const UInt32 size = GetUncompressedSize();
    const UInt32 p = GetDecompressedSoFar();
    if (p == 0)
    {
        DownloadCache& cache = GetCachingManager().GetCurrentCache();
        // Checked once, for the whole announced size, before any contained file is opened.
        if (SInt64(size) > cache.GetMaximumBytes() - cache.GetBytesUsed() && !cache.FreeSpace(size))
        {
            SetError(kNotEnoughSpace);
            return;
        }
        // The directory must lie within the first decompressed piece.
        if (!ReadWebStreamDirectory(*this, GetOutputBuffer(), length))
            return;
        if (!IsDirectoryWritable())
        {
            SetError(kCantReadDirectory);
            return;
        }
    }
    length = std::min(length, size - p);

    const UInt8* data = GetOutputBuffer();
    bool again = true;
    while (again)
    {
        again = false;
        bool wrote = false;
        for (const CompressedFileEntry& entry : GetDirectory())
        {
            // The entry's range relative to this piece, clamped at 0; signed because start - p can
            // be negative. With pieces of 262144 bytes and an entry [300000, 700000), p = 262144
            // gives d = 37856, n = 224288, position 0; p = 524288 gives d = 0, n = 175712,
            // position 224288, which completes the 400000 bytes and closes the file.
            const SInt64 d = std::max<SInt64>(SInt64(entry.start) - p, 0);
            const SInt64 e = std::max<SInt64>(SInt64(entry.end) - p, 0);
            if (!(d < length && e > 0))
                continue;
            if (entry.name != m_CurrentFileName)
            {
                if (!m_CurrentFileName.empty())
                {
                    again = true;
                    continue;
                }
                if (!m_CurrentFile.Open(AppendPathName(m_TempFolder, entry.name), File::kWritePermission))
                {
                    SetError(kCouldntWrite);
                    continue;
                }
                m_CurrentFileName = entry.name;
            }
            const SInt64 n = std::min<SInt64>(SInt64(length) - d, e - d);
            const SInt64 position = SInt64(p) - entry.start + d;
            if (!m_CurrentFile.Write(int(position), data + d, int(n)))
            {
                SetError(kCouldntWrite);
                m_CurrentFile.Close();
                m_CurrentFileName.clear();
                return;
            }
            wrote = true;
            // Directory bytes are not counted, so the entry's size covers its files and, from
            // Finish, the info file.
            m_BytesWritten += n;
            if (position + n == SInt64(entry.end) - entry.start)
            {
                // The last buffered bytes are written out only now.
                const bool closed = m_CurrentFile.Close();
                m_CurrentFileName.clear();
                if (!closed)
                {
                    SetError(kCouldntWrite);
                    return;
                }
            }
        }
        // A directory in writers' order never leaves an entry for a later
        // pass; anything else must not turn into an endless loop.
        if (!wrote)
            break;
    }
}

void CompressedFileStreamDiskCache::Finish()
{
    if (GetError())
        return;
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    // The rename below does not create missing parent folders, so the cache folder is made first.
    cache.GetFolder(std::string(), true);

    std::vector<std::string> names;
    for (const CompressedFileEntry& entry : GetDirectory())
        names.push_back(entry.name);
    const int infoSize = WriteCacheEntryInfo(m_TempFolder, names);
    if (infoSize == 0)
    {
        SetError(kCouldntWriteHeader);
        return;
    }
    m_BytesWritten += infoSize;

    const std::string destination = cache.GetFolder(DownloadCache::GetEntryName(m_SourceName, m_Version), false);
    if (destination.empty())
    {
        SetError(kCouldntMove);
        return;
    }
    // A rename onto a folder that still holds files fails, so an earlier copy of the same download
    // is removed first.
    if (IsDirectoryCreated(destination) && !DeleteFileOrDirectory(destination))
    {
        SetError(kCouldntRemove);
        return;
    }
    // The lock file lies in the folder being moved and must not become part of the entry.
    m_LockFile.Lock(File::kUnlock, false);
    m_LockFile.Close();
    DeleteFileOrDirectory(AppendPathName(m_TempFolder, kLockFileName));

    if (rename(PathToAbsolutePath(m_TempFolder).c_str(), PathToAbsolutePath(destination).c_str()) != 0)
    {
        SetError(kCouldntMove);
        return;
    }
    PrintConsoleMessage("%s cached to %s\n", m_SourceName.c_str(), destination.c_str());
    cache.AddEntry(destination, m_BytesWritten);
    // The base Finish is not called, so the decoder and output buffer are released here.
    FreeDecoder();
}
