#pragma once
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/CompressedFileStream.h"
#include "Runtime/Utilities/File.h"

#include <string>

// Writes each file of a container into a fresh temp folder of the download
// cache as its bytes are decompressed, and at the end moves the folder into
// place as the cache entry of the source and version. The temp folder's
// "__lock" stays locked until then, so the cache's clean-up and eviction
// leave it alone.
class CompressedFileStreamDiskCache : public CompressedFileStream
{
public:
    CompressedFileStreamDiskCache(const std::string& sourceName, int version);
    ~CompressedFileStreamDiskCache() override;

    void ProcessDecompressedData(UInt32 length) override;
    void AddFile(const std::string& name, UInt32 start, UInt32 end) override;
    void Finish() override;
    bool IsCachedToDisk() override { return true; }

    const std::string& GetTempFolder() const { return m_TempFolder; }
    SInt64 GetBytesWritten() const { return m_BytesWritten; }

private:
    // Files in ascending, non-overlapping order, each named by a plain file
    // name of its own inside the temp folder.
    bool IsDirectoryWritable();

    File m_CurrentFile;
    File m_LockFile;
    std::string m_CurrentFileName;
    std::string m_TempFolder;
    std::string m_SourceName;
    int m_Version;
    SInt64 m_BytesWritten;
};
