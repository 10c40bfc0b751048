/*
 * Opens a serialized file from disk or from memory blocks, checks its header and metadata, and
 * reads single objects out of it on demand. Both open methods install a cache and end in
 * ReadHeader, which validates the sizes, finds the metadata block and passes it to ReadMetadata in
 * the byte order the file states. That fills the list of externals and the object table. Lookups
 * bisect the table by local ID, so a change to it must keep it sorted. ReadObjectData relies on
 * the cache, offsets and byte order that a successful open has set.
 */
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

// ReadMetadata compares this with the string in the file for exact equality, so a file with
// objects from another version is refused unless it is opened as builtin resources.
const char* const kSerializedFileEngineVersion = "3.4.0f5";

namespace
{
    // The header is big-endian whatever byte order the metadata uses, so its numbers are assembled
    // byte by byte: 00 00 01 2C gives 300.
    inline UInt32 ReadBigEndian32(const uint8_t* p)
    {
        return (UInt32)p[0] << 24 | (UInt32)p[1] << 16 | (UInt32)p[2] << 8 | p[3];
    }

    inline UInt16 Swap16(UInt16 v) { return (UInt16)((v >> 8) | (v << 8)); }
    inline UInt32 Swap32(UInt32 v) { return __builtin_bswap32(v); }
    inline uint64_t Swap64(uint64_t v) { return __builtin_bswap64(v); }

    // A bounded cursor over the metadata block. Every read checks the bytes
    // left; the first read past the end marks the cursor failed and reads
    // zero from then on.
    template<bool kSwap>
    class MetadataReader
    {
    public:
        MetadataReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size), m_Pos(0), m_Failed(false) {}

        bool Failed() const { return m_Failed; }
        // Zero after a failure, so a size check against it refuses any count above zero.
        size_t Left() const { return m_Failed ? 0 : m_Size - m_Pos; }

        UInt32 Read32()
        {
            UInt32 v = 0;
            if (Take(&v, 4) && kSwap)
                v = Swap32(v);
            return v;
        }
        UInt16 Read16()
        {
            UInt16 v = 0;
            if (Take(&v, 2) && kSwap)
                v = Swap16(v);
            return v;
        }
        uint64_t Read64()
        {
            uint64_t v = 0;
            if (Take(&v, 8) && kSwap)
                v = Swap64(v);
            return v;
        }
        // A NUL-terminated string; one that runs to the end of the block is
        // truncated metadata.
        std::string ReadString()
        {
            // An empty block has no bytes to search (and maybe no pointer).
            if (m_Failed || m_Pos >= m_Size)
            {
                m_Failed = true;
                return std::string();
            }
            const void* nul = memchr(m_Data + m_Pos, 0, m_Size - m_Pos);
            if (!nul)
            {
                m_Failed = true;
                return std::string();
            }
            // The length leaves out the terminator but the position moves past it: for "abc" and
            // its NUL the length is 3 and m_Pos advances by 4.
            size_t length = (size_t)(static_cast<const uint8_t*>(nul) - (m_Data + m_Pos));
            std::string s(reinterpret_cast<const char*>(m_Data + m_Pos), length);
            m_Pos += length + 1;
            return s;
        }

    private:
        // m_Pos never exceeds m_Size, so comparing with the bytes left cannot wrap, as m_Pos + n
        // could. A refused read consumes nothing, and memcpy allows values at unaligned positions.
        bool Take(void* out, size_t n)
        {
            if (m_Failed || m_Size - m_Pos < n)
            {
                m_Failed = true;
                return false;
            }
            memcpy(out, m_Data + m_Pos, n);
            m_Pos += n;
            return true;
        }

        const uint8_t* m_Data;
        size_t m_Size;
        size_t m_Pos;
        bool m_Failed;
    };

    void LogTruncated(const std::string& path, const char* what)
    {
        ErrorString(Format("The serialized file \"%s\" is corrupted: its metadata ends inside the %s. The file can not be loaded.",
                           path.c_str(), what));
    }
}

// m_TargetPlatform is read from format 8 on, so -2 remains for older files.
SerializedFile::SerializedFile()
    : m_ReadOffset(0), m_SwapByteOrder(0), m_Modified(0), m_FromMemory(0), m_Options(0), m_TargetPlatform(-2), m_Cache(nullptr)
{
    for (ResourceImage*& image : m_ResourceImages)
        image = nullptr;
}

SerializedFile::~SerializedFile()
{
    delete m_Cache;
    for (ResourceImage*& image : m_ResourceImages)
    {
        delete image;
        image = nullptr;
    }
}

bool SerializedFile::OpenFromFile(const std::string& path, ResourceImage* resourceImages[kResourceImageCount], size_t blockSize,
                                  size_t cacheSetting, UInt32 options)
{
    delete m_Cache;
    m_Cache = new FileCacherRead(path, blockSize, cacheSetting);
    for (int i = 0; i < kResourceImageCount; ++i)
    {
        ResourceImage* image = resourceImages ? resourceImages[i] : nullptr;
        // The images belong to this object from here on. The comparison keeps an image alive when
        // the caller passes the pointer already held, and a null array drops all the old ones.
        if (m_ResourceImages[i] != image)
            delete m_ResourceImages[i];
        m_ResourceImages[i] = image;
    }
    return FinishOpening(options);
}

bool SerializedFile::OpenFromMemory(uint8_t** blocks, size_t size, size_t readOffset, UInt32 options)
{
    m_FromMemory = 1;
    // The file begins at readOffset inside the blocks. Offsets in the object table count from that
    // beginning, so ReadObjectData has to add m_ReadOffset again.
    m_ReadOffset = readOffset;
    delete m_Cache;
    m_Cache = new MemoryCacherReadBlocks(blocks, size);
    return FinishOpening(options);
}

bool SerializedFile::FinishOpening(UInt32 options)
{
    m_EngineVersion = kSerializedFileEngineVersion;
    // This is only a starting value: once ReadHeader has accepted the header, the file's own
    // byte-order mark replaces it.
    m_SwapByteOrder = (options & kSerializedFileSwapEndianess) ? 1 : 0;
    m_Options = options | kSerializedFileReadFromFile;
    if (!m_Cache)
        return true;
    return ReadHeader();
}

bool SerializedFile::ReadHeader()
{
    m_Object.clear();
    m_Externals.clear();
    const uint64_t cacheLength = m_Cache->GetFileLength();
    // The first test keeps the subtraction in the second from wrapping. Together they ensure that
    // a whole header fits after m_ReadOffset.
    if (cacheLength < kSerializedFileHeaderSize || cacheLength - kSerializedFileHeaderSize < m_ReadOffset)
        return false;

    uint8_t header[kSerializedFileHeaderSize];
    m_Cache->DirectRead(header, m_ReadOffset, kSerializedFileHeaderSize);
    const UInt32 metadataSize = ReadBigEndian32(header);
    const UInt32 fileSize = ReadBigEndian32(header + 4);
    const UInt32 version = ReadBigEndian32(header + 8);
    UInt32 dataOffset = ReadBigEndian32(header + 12);

    if (metadataSize == 0xFFFFFFFFu || version == 1 || version > kSerializedFileLatestVersion)
        return false;
    // The file must end exactly where the cache ends, so a cut file or one with trailing bytes is
    // refused. The sum is 64-bit because fileSize alone can fill 32 bits.
    if ((uint64_t)fileSize + m_ReadOffset != cacheLength)
        return false;

    uint64_t metadataStart, dataLimit;
    size_t metadataLength;
    UInt8 endianess;
    // The latest format keeps the metadata directly behind the header, and its object offsets
    // count from dataOffset.
    if (version == kSerializedFileLatestVersion)
    {
        if (dataOffset > fileSize)
            return false;
        // The metadata must lie inside the file: a header that claims more
        // is a truncated or damaged file.
        if ((uint64_t)kSerializedFileHeaderSize + metadataSize > fileSize)
        {
            LogTruncated(m_Cache->GetPathName(), "header's announced metadata size");
            return false;
        }
        endianess = header[16];
        metadataStart = m_ReadOffset + kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        dataLimit = fileSize;
    }
    else
    {
        if (metadataSize == 0 || metadataSize > fileSize)
            return false;
        // Older formats put the metadata at the end, led by the byte-order mark. With fileSize
        // 1000 and metadataSize 200, the mark is at 800, the metadata is the 199 bytes from 801
        // on, and object data must end by 800. Object offsets count from the start of the file,
        // hence the dataOffset of 0.
        const uint64_t start = (uint64_t)fileSize - metadataSize;
        m_Cache->DirectRead(&endianess, m_ReadOffset + start, 1);
        metadataStart = m_ReadOffset + start + 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        dataLimit = start;
    }
    // The mark selects one of the two ReadMetadata instantiations, 0 for no swapping and 1 for
    // swapping, so a larger value has no meaning.
    if (endianess > 1)
        return false;

    // This buffer lives only until ReadMetadata returns, which is enough because the parser copies
    // out every string and number it keeps.
    std::vector<uint8_t> metadata(metadataLength);
    if (metadataLength)
        m_Cache->DirectRead(metadata.data(), metadataStart, metadataLength);
    m_SwapByteOrder = endianess;
    if (endianess == 0)
        return ReadMetadata<false>(metadata.data(), metadata.size(), version, dataOffset, dataLimit);
    return ReadMetadata<true>(metadata.data(), metadata.size(), version, dataOffset, dataLimit);
}

void SerializedFile::SortObjectTable(const std::string& pathName)
{
    // Lookups bisect the table. A table out of order (a damaged file or a
    // writer that is not ours) would hide objects that are there, and a
    // local ID listed twice would make which entry answers depend on the
    // bisection: the first entry in the file stays, the others are reported.
    auto byLocalID = [](const ObjectMap::value_type& a, const ObjectMap::value_type& b) { return a.first < b.first; };
    // A stable sort leaves entries with equal IDs in file order, which is what lets the first one
    // win below.
    if (!std::is_sorted(m_Object.begin(), m_Object.end(), byLocalID))
        std::stable_sort(m_Object.begin(), m_Object.end(), byLocalID);
    auto sameLocalID = [](const ObjectMap::value_type& a, const ObjectMap::value_type& b) { return a.first == b.first; };
    auto duplicate = std::adjacent_find(m_Object.begin(), m_Object.end(), sameLocalID);
    if (duplicate == m_Object.end())
        return;
    // Compacts in place, with kept as the number of entries retained so far. IDs 3, 3, 5, 5 start
    // with kept at 1; the second 3 is reported, the first 5 moves to index 1, the last 5 is
    // reported, and the table shrinks to 2 entries.
    size_t kept = size_t(duplicate - m_Object.begin()) + 1;
    for (size_t i = kept; i < m_Object.size(); ++i)
    {
        if (m_Object[i].first == m_Object[kept - 1].first)
        {
            ErrorString(Format("The object table of \"%s\" lists local ID %lld more than once. Only its first entry is used.",
                               pathName.c_str(), (long long)m_Object[i].first));
            continue;
        }
        m_Object[kept++] = m_Object[i];
    }
    m_Object.resize(kept);
}

// Parses the fields in their fixed order, with the version deciding which ones exist. Nothing
// marks where a field begins, so one that is skipped or read at the wrong width shifts all that
// follow. After a false return the tables may be partly filled and must not be used.
template<bool kSwap>
bool SerializedFile::ReadMetadata(const uint8_t* data, size_t size, UInt32 version, uint64_t dataOffset, uint64_t dataLimit)
{
    const std::string pathName = m_Cache->GetPathName();
    MetadataReader<kSwap> in(data, size);

    std::string versionString;
    if (version >= 7)
        versionString = in.ReadString();

    if (version >= 8)
    {
        m_TargetPlatform = (SInt32)in.Read32();
        if (in.Failed())
        {
            LogTruncated(pathName, "target platform");
            return false;
        }
        if (m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            ErrorString(Format("The file can not be loaded because it was created for another build target that is not compatible with this platform.\n"
                               "Please make sure to build asset bundles using the build target platform that it is used by.\n"
                               "File's Build target is: %d\n",
                               m_TargetPlatform));
            return false;
        }
    }

    // Type trees are never stored in our files. Parsing on would read the
    // type-tree bytes as the object table, so such a file is refused.
    const UInt32 typeTreeCount = in.Read32();
    if (in.Failed())
    {
        LogTruncated(pathName, "type-tree count");
        return false;
    }
    if (typeTreeCount != 0)
    {
        ErrorString(Format("Serialized file contains typetree's but the target can't use them. The file \"%s\" can not be loaded.",
                           pathName.c_str()));
        return false;
    }

    // From format 7 on a flag selects 64-bit local IDs; older tables have 32-bit ones.
    const bool wideIDs = version >= 7 ? in.Read32() != 0 : false;
    const UInt32 objectCount = in.Read32();
    if (in.Failed())
    {
        LogTruncated(pathName, "object count");
        return false;
    }
    // An entry is its ID plus 4 + 4 + 4 + 2 + 2 = 16 bytes, so 24 with a 64-bit ID and 20 with a
    // 32-bit one. Checking the count against the bytes left keeps a damaged count from reserving a
    // huge table, and means that the reads in the loop cannot run out.
    const size_t entrySize = wideIDs ? 24 : 20;
    if ((uint64_t)objectCount * entrySize > in.Left())
    {
        LogTruncated(pathName, "object table");
        return false;
    }
    m_Object.clear();
    m_Object.reserve(objectCount);
    for (UInt32 i = 0; i < objectCount; ++i)
    {
        // A 64-bit ID is read whole to keep the cursor in step, and its low 32 bits become the
        // local ID.
        LocalIdentifierInFileType localID = wideIDs ? (LocalIdentifierInFileType)(UInt32)(in.Read64() & 0xFFFFFFFFu)
                                                    : (LocalIdentifierInFileType)in.Read32();
        const UInt32 byteStart = in.Read32();
        const UInt32 byteSize = in.Read32();
        ObjectTableEntry entry;
        entry.typeID = (SInt32)in.Read32();
        entry.classID = (SInt16)in.Read16();
        entry.isDestroyed = in.Read16();
        // The stored start is signed and relative to dataOffset, so the sum is formed in 64 bits
        // and may not fall below zero. With dataOffset 4096, byteStart 32 and byteSize 100, the
        // object covers 4128 up to 4228, and dataLimit must be at least 4228.
        const int64_t start = (int64_t)dataOffset + (int64_t)(SInt32)byteStart;
        if (start < 0 || (SInt32)byteSize < 0 || (uint64_t)start + byteSize > dataLimit)
            return false;
        // Kept relative to the start of the file, so later reads do not need dataOffset.
        entry.byteStart = (UInt32)start;
        entry.byteSize = byteSize;
        m_Object.emplace_back(localID, entry);
    }
    SortObjectTable(pathName);

    // A file without objects passes whatever its version. Formats before 7 store no version
    // string, so with objects they pass only as builtin resources.
    if (!m_Object.empty() && !(m_Options & kSerializedFileIsBuiltinResources) && versionString != kSerializedFileEngineVersion)
    {
        ErrorString(Format("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.", pathName.c_str(),
                           kSerializedFileEngineVersion, versionString.c_str()));
        return false;
    }

    const UInt32 externalCount = in.Read32();
    if (in.Failed())
    {
        LogTruncated(pathName, "external count");
        return false;
    }
    // The smallest external entry: its path's terminator, plus an empty asset
    // path, the GUID and the type where the version has them.
    const size_t minExternalSize = 1 + (version >= 6 ? 1 : 0) + (version >= 5 ? 20 : 0);
    // From format 6 on the minimum is 1 + 1 + 20 = 22 bytes, so 10 externals need at least 220
    // bytes left. This bounds the resize below; the strings can be longer, so the loop still has
    // to check the reader.
    if ((uint64_t)externalCount * minExternalSize > in.Left())
    {
        LogTruncated(pathName, "externals list");
        return false;
    }
    m_Externals.clear();
    m_Externals.resize(externalCount);
    for (ExternalFileReference& ref : m_Externals)
    {
        if (version >= 6)
            ref.assetPath = in.ReadString();
        if (version >= 5)
        {
            for (UInt32& word : ref.guid.data)
                word = in.Read32();
            ref.type = (SInt32)in.Read32();
        }
        ref.pathName = in.ReadString();
        // One test per entry is enough, because a failed reader stays failed.
        if (in.Failed())
        {
            LogTruncated(pathName, "externals list");
            m_Externals.clear();
            return false;
        }
    }

    if (version >= 5)
    {
        m_UserString = in.ReadString();
        if (in.Failed())
        {
            LogTruncated(pathName, "user string");
            return false;
        }
    }
    return true;
}

namespace
{
    // May be null, in which case ReadObjectData words its layout report without naming the script
    // class.
    ScriptLayoutOwnerFunction gScriptLayoutOwner = nullptr;
}

void SetScriptLayoutOwnerFunction(ScriptLayoutOwnerFunction function)
{
    gScriptLayoutOwner = function;
}

// Fills *object from the file, creating it first if the caller passes null. An ID that is unlisted
// or marked destroyed, or a class that cannot be created, leaves *object as it was. A size
// mismatch is reported but the object is kept, so a non-null result does not prove that its data
// was read completely.
void SerializedFile::ReadObjectData(LocalIdentifierInFileType localID, SInt32 instanceID, ObjectCreationMode mode, bool persistent,
                                    Object** object)
{
    auto it = FindForRead(localID);
    if (it == m_Object.end() || it->second.isDestroyed != 0 || m_Cache == nullptr)
        return;
    // This refers into the object table, so the table must not change until the read and its
    // report are done.
    const ObjectTableEntry& entry = it->second;

    if (*object == nullptr)
    {
        *object = Object::CreateObjectFromClassID(entry.classID, instanceID, &gDefaultAllocator, mode);
        if (*object == nullptr)
        {
            ErrorString(Format("Could not produce class with ID %d", (int)entry.classID));
            return;
        }
    }

    // Built anew for each read, so the loading-thread flag of one call does not stick to
    // m_Options.
    UInt32 options = m_Options | kSerializedFileReferencesAreFileRelative;
    if (m_SwapByteOrder)
        options |= kSerializedFileSwapEndianess;
    if (mode == kCreateOnLoadingThread)
        options |= kSerializedFileLoadingThread;

    (*object)->SetIsPersistent(persistent);

    const size_t start = m_ReadOffset + entry.byteStart;
    SetObjectBeingRead((long long)localID, (*object)->GetClassName());
    BinaryReadTransfer transfer;
    transfer.SetupRead(*m_Cache, start, entry.byteSize, options);
    if (!m_SwapByteOrder)
    {
        transfer.SetResourceImages(m_ResourceImages);
        (*object)->VirtualRedirectTransfer(transfer);
    }
    else
    {
        // No class reads the other byte order: such an object keeps its
        // constructed values and the size check below reports it.
        (*object)->VirtualRedirectTransferSwapped(transfer);
    }
    // EndRead gives a position in the cache, not a length, so the start is taken off before
    // comparing with the size in the table.
    const size_t bytesRead = transfer.EndRead() - start;
    // Ends the marking set before the transfer; an early return added in between would have to do
    // this too.
    SetObjectBeingRead(0, nullptr);

    if (bytesRead != entry.byteSize)
    {
        if (entry.classID == ClassID_MonoBehaviour)
        {
            // The fields read are the script class's: a class whose fields
            // changed (a field made static, an assembly of another build)
            // reads an intact file wrong, so the class and its assembly are
            // named first, the file only as where it was met.
            const std::string owner = gScriptLayoutOwner ? gScriptLayoutOwner(**object) : std::string();
            if (!owner.empty())
                ErrorString(Format("A script behaviour has a different serialization layout when loading. (Read %d bytes but expected %d bytes) "
                                   "(%s, read for object %lld of the file '%s'): that class is not the one the file was built with "
                                   "(its assembly damaged or of another build), or the file is damaged",
                                   (int)bytesRead, (int)entry.byteSize, owner.c_str(), (long long)localID, GetPathName().c_str()));
            else
                ErrorString(Format("A script behaviour has a different serialization layout when loading. (Read %d bytes but expected %d bytes) "
                                   "(object %lld of the file '%s'): the file is damaged or was built with other scripts than "
                                   "those in the data folder",
                                   (int)bytesRead, (int)entry.byteSize, (long long)localID, GetPathName().c_str()));
        }
        else
            ErrorString(Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes) "
                               "(object %lld of the file '%s')",
                               (*object)->GetClassName(), (int)bytesRead, (int)entry.byteSize, (long long)localID, GetPathName().c_str()));
    }

    if (m_Options & kSerializedFileIsBuiltinResources)
        (*object)->SetHideFlags(15);
}

SerializedFile::ObjectMap::iterator SerializedFile::Find(LocalIdentifierInFileType localID)
{
    // The bisection gives the first entry not below localID, so equality must still be tested: in
    // 1, 4, 9 a search for 6 lands on 9 and yields end().
    auto it = std::lower_bound(m_Object.begin(), m_Object.end(), localID,
                               [](const ObjectMap::value_type& e, LocalIdentifierInFileType id) { return e.first < id; });
    return (it != m_Object.end() && it->first == localID) ? it : m_Object.end();
}

// Tries the entry after the last one read before bisecting, so reading objects in ascending ID
// order needs one comparison each. m_LastRead is only a hint: the bounds and the ID are checked,
// so a table changed in the meantime costs at most a bisection. A miss leaves the hint as it was.
SerializedFile::ObjectMap::iterator SerializedFile::FindForRead(LocalIdentifierInFileType localID)
{
    const size_t next = m_LastRead + 1;
    if (next < m_Object.size() && m_Object[next].first == localID)
    {
        m_LastRead = next;
        return m_Object.begin() + std::ptrdiff_t(next);
    }
    auto it = Find(localID);
    if (it != m_Object.end())
        m_LastRead = size_t(it - m_Object.begin());
    return it;
}

SerializedFile::ObjectMap::const_iterator SerializedFile::Find(LocalIdentifierInFileType localID) const
{
    // The cast only reuses the search; the non-const Find changes nothing itself.
    return const_cast<SerializedFile*>(this)->Find(localID);
}

const ObjectTableEntry* SerializedFile::FindEntry(LocalIdentifierInFileType localID) const
{
    auto it = Find(localID);
    // The pointer leads into the table, so an insert by MarkObjectDestroyed can invalidate it.
    // Destroyed entries are returned too.
    return it == m_Object.end() ? nullptr : &it->second;
}

// Appends to output in ascending ID order without clearing it first.
void SerializedFile::ListLocalIDs(std::vector<LocalIdentifierInFileType>& output) const
{
    for (const auto& entry : m_Object)
    {
        if (entry.second.isDestroyed)
            continue;
        // Classes that are unknown or have no factory are left out.
        const ClassRTTI* rtti = Object::ClassIDToRTTI(entry.second.classID);
        if (rtti && rtti->factory)
            output.push_back(entry.first);
    }
}

LocalIdentifierInFileType SerializedFile::HighestLocalID() const
{
    // The table is sorted, so its last entry has the highest ID. Destroyed entries count as well,
    // and 0 stands for an empty table.
    return m_Object.empty() ? 0 : m_Object.back().first;
}

bool SerializedFile::ContainsObject(LocalIdentifierInFileType localID) const
{
    auto it = Find(localID);
    return it != m_Object.end() && it->second.isDestroyed == 0;
}

int SerializedFile::StoredClassID(LocalIdentifierInFileType localID) const
{
    auto it = Find(localID);
    // Unlike ContainsObject, this also answers for destroyed entries; an unlisted ID gives 0.
    return it == m_Object.end() ? 0 : it->second.classID;
}

// Returns whether the ID was already listed. An unlisted ID gets a destroyed entry of its own, so
// the table records it either way.
bool SerializedFile::MarkObjectDestroyed(LocalIdentifierInFileType localID)
{
    m_Modified = 1;
    // Bisects here instead of calling Find because the insert needs the position: marking 6 in 1,
    // 4, 9 puts it before 9 and keeps the table sorted.
    auto it = std::lower_bound(m_Object.begin(), m_Object.end(), localID,
                               [](const ObjectMap::value_type& e, LocalIdentifierInFileType id) { return e.first < id; });
    if (it != m_Object.end() && it->first == localID)
    {
        it->second.isDestroyed = 1;
        return true;
    }
    ObjectTableEntry entry;
    entry.isDestroyed = 1;
    m_Object.insert(it, std::make_pair(localID, entry));
    return false;
}

void SerializedFile::AppendExternal(const ExternalFileReference& external)
{
    // Added at the end, so the indices of the externals already listed do not change.
    m_Externals.push_back(external);
}
