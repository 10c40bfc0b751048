#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Utilities/GUID.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

typedef SInt32 LocalIdentifierInFileType;

// What a script component's read is judged against: its script's class and
// the assembly that has it ("the script class 'Name' of the assembly
// 'File.dll'"), empty when it has none. Given by the scripting layer,
// which this one does not know.
typedef std::string (*ScriptLayoutOwnerFunction)(Object& object);
void SetScriptLayoutOwnerFunction(ScriptLayoutOwnerFunction function);

// The engine build our files must come from, and the build target they must
// be made for.
extern const char* const kSerializedFileEngineVersion; // "3.4.0f5"
enum { kSerializedFileTargetPlatform = 9 };

// Format versions we read: 0 and 2-8 keep the metadata at the end of the
// file, 9 right after the header.
enum
{
    kSerializedFileHeaderSize = 20,
    kSerializedFileLatestVersion = 9,
};

// Options of a serialized file, handed on to every object read from it.
enum SerializedFileOptions
{
    kSerializedFileReferencesAreFileRelative = 0x1,
    kSerializedFileReadFromFile = 0x100,
    kSerializedFileSwapEndianess = 0x200,
    kSerializedFileLoadingThread = 0x800000,
    kSerializedFileIsBuiltinResources = 0x1000000,
};

// One file that references in a serialized file point into. The external at
// position i is file ID i + 1; file ID 0 is the file itself.
struct ExternalFileReference
{
    std::string pathName;  // how the persistent manager finds the file
    SInt32 type = 0;       // stored, not used for resolution
    GUID guid;             // stored, not used for resolution
    std::string assetPath; // stored, not used for resolution
};

struct ObjectTableEntry
{
    UInt32 byteStart = 0; // data offset + the entry's start, from the file's first byte
    UInt32 byteSize = 0;
    SInt32 typeID = 0;
    SInt16 classID = 0;
    UInt16 isDestroyed = 0;
};

// Reads one serialized file through a block cache: the header, the metadata
// (object table and externals) and, on request, one object's data. It knows
// nothing of instance IDs; the persistent manager gives them.
class SerializedFile
{
public:
    typedef std::vector<std::pair<LocalIdentifierInFileType, ObjectTableEntry>> ObjectMap;

    SerializedFile();
    // Deletes the cache and the resource images.
    ~SerializedFile();

    // resourceImages: the three images beside the file (null where absent),
    // in the order of ResourceImageKind; the file owns them from here on.
    bool OpenFromFile(const std::string& path, ResourceImage* resourceImages[kResourceImageCount], size_t blockSize,
                      size_t cacheSetting, UInt32 options);
    // blocks: 102400-byte blocks of the container holding this file (the
    // caller keeps them); size: their total length; readOffset: where this
    // file starts inside them.
    bool OpenFromMemory(uint8_t** blocks, size_t size, size_t readOffset, UInt32 options);

    // Creates (when *object is null) and reads the object stored under
    // localID. Does nothing for an ID that is missing or destroyed.
    void ReadObjectData(LocalIdentifierInFileType localID, SInt32 instanceID, ObjectCreationMode mode, bool persistent, Object** object);

    void ListLocalIDs(std::vector<LocalIdentifierInFileType>& output) const;
    LocalIdentifierInFileType HighestLocalID() const;
    bool ContainsObject(LocalIdentifierInFileType localID) const;
    int StoredClassID(LocalIdentifierInFileType localID) const;
    bool MarkObjectDestroyed(LocalIdentifierInFileType localID);
    void AppendExternal(const ExternalFileReference& external);

    const std::vector<ExternalFileReference>& GetExternalRefs() const { return m_Externals; }
    const ObjectMap& GetObjectTable() const { return m_Object; }
    const ObjectTableEntry* FindEntry(LocalIdentifierInFileType localID) const;
    SInt32 GetTargetPlatform() const { return m_TargetPlatform; }
    UInt32 GetOptions() const { return m_Options; }
    bool ShouldSwapByteOrder() const { return m_SwapByteOrder != 0; }
    bool IsModified() const { return m_Modified != 0; }
    bool IsFromMemory() const { return m_FromMemory != 0; }
    const std::string& GetUserString() const { return m_UserString; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    CacheBase* GetCache() const { return m_Cache; }
    ResourceImage* GetResourceImage(int kind) const { return m_ResourceImages[kind]; }
    std::string GetPathName() const { return m_Cache ? m_Cache->GetPathName() : std::string(); }

private:
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    bool FinishOpening(UInt32 options);
    bool ReadHeader();
    template<bool kSwap>
    bool ReadMetadata(const uint8_t* data, size_t size, UInt32 version, uint64_t dataOffset, uint64_t dataLimit);
    // Puts the table in local-ID order and drops repeated IDs (reported).
    void SortObjectTable(const std::string& pathName);
    ObjectMap::iterator Find(LocalIdentifierInFileType localID);
    ObjectMap::const_iterator Find(LocalIdentifierInFileType localID) const;
    // Find for ReadObjectData (under the persistent manager's main lock):
    // whole-file loads read in table order, so the entry after the last one
    // read is tried first.
    ObjectMap::iterator FindForRead(LocalIdentifierInFileType localID);

    size_t m_ReadOffset;
    size_t m_LastRead = 0;
    std::string m_EngineVersion;
    std::string m_UserString;
    ObjectMap m_Object;
    UInt8 m_SwapByteOrder;
    UInt8 m_Modified;
    UInt8 m_FromMemory;
    UInt32 m_Options;
    SInt32 m_TargetPlatform;
    std::vector<ExternalFileReference> m_Externals;
    CacheBase* m_Cache;
    ResourceImage* m_ResourceImages[kResourceImageCount];
};
