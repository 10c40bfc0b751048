/*
 * Collects objects and externals and turns them into the bytes of one serialized file. Adding
 * merely records: objects go into a map sorted by local ID, externals into a list whose position
 * gives the file ID. Build reads that state without changing it: it packs the object data,
 * replaces recorded instance IDs through ResolveReference, writes the metadata from the resulting
 * placements and joins the parts behind the header. References are resolved no earlier than Build,
 * so objects may be added in any order, but whatever they refer to must be registered before Build
 * runs.
 */
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
    // Bytes in a chosen byte order.
    class ByteSink
    {
    public:
        explicit ByteSink(bool bigEndian) : m_Big(bigEndian) {}
        void U8(uint8_t v) { m_Bytes.push_back(v); }
        void U16(uint16_t v) { Put(v, 2); }
        void U32(uint32_t v) { Put(v, 4); }
        void U64(uint64_t v) { Put(v, 8); }
        void String(const std::string& s)
        {
            m_Bytes.insert(m_Bytes.end(), s.begin(), s.end());
            m_Bytes.push_back(0);
        }
        std::vector<uint8_t>& Bytes() { return m_Bytes; }

    private:
        void Put(uint64_t v, int n)
        {
            for (int i = 0; i < n; ++i)
            {
                // With n = 4, big-endian shifts run 24, 16, 8, 0, so 0x01020304 is stored as 01 02
                // 03 04; little-endian shifts run 0, 8, 16, 24 and store 04 03 02 01.
                int shift = m_Big ? (n - 1 - i) * 8 : i * 8;
                m_Bytes.push_back((uint8_t)(v >> shift));
            }
        }
        bool m_Big;
        std::vector<uint8_t> m_Bytes;
    };

    void PutBigEndian32(uint8_t* p, uint32_t v)
    {
        p[0] = (uint8_t)(v >> 24);
        p[1] = (uint8_t)(v >> 16);
        p[2] = (uint8_t)(v >> 8);
        p[3] = (uint8_t)v;
    }

    // Rounds up to a multiple of 4: 5 becomes 8, while 0 and 8 stay as they are.
    inline size_t Align4(size_t v) { return (v + 3) & ~(size_t)3; }
}

SerializedFileWriter::SerializedFileWriter(const SerializedFileWriterSettings& settings) : m_Settings(settings) {}

void SerializedFileWriter::AddObjectData(int64_t localID, int classID, const void* bytes, size_t size, bool destroyed)
{
    PendingObject& object = m_Objects[localID];
    object.classID = classID;
    object.destroyed = destroyed;
    object.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    // Offsets left by an earlier AddObject under the same ID must go, or Build would overwrite
    // eight bytes of the new data at each of them.
    object.references.clear();
}

int SerializedFileWriter::AddExternal(const ExternalFileReference& external)
{
    for (size_t i = 0; i < m_Externals.size(); ++i)
    {
        // Paths match regardless of case and the first entry wins: the GUID, type and asset path
        // of a later duplicate are dropped.
        if (StrICmp(m_Externals[i].pathName, external.pathName) == 0)
            return (int)i + 1;
    }
    m_Externals.push_back(external);
    // File IDs are one-based because 0 stands for this file itself, so the size after the push is
    // the new entry's ID.
    return (int)m_Externals.size();
}

int SerializedFileWriter::AddExternal(const std::string& pathName)
{
    ExternalFileReference ref;
    ref.pathName = pathName;
    return AddExternal(ref);
}

void SerializedFileWriter::AddExternalObject(SInt32 instanceID, const std::string& pathName, LocalIdentifierInFileType localID)
{
    // The external is listed at once, even if no written object ends up referring to it.
    m_KnownObjects[instanceID] = std::make_pair(AddExternal(pathName), localID);
}

void SerializedFileWriter::ResolveReference(SInt32 instanceID, SInt32& fileID, SInt32& pathID) const
{
    fileID = 0;
    pathID = 0;
    // A null reference is legitimate and leaves (0, 0) without a message; an unknown ID gives the
    // same result but is reported.
    if (instanceID == 0)
        return;
    auto it = m_KnownObjects.find(instanceID);
    if (it == m_KnownObjects.end())
    {
        ErrorString(Format("A written object refers to instance ID %d, which is neither written to this file nor registered as "
                           "an object of another file; the reference is written as null.",
                           instanceID));
        return;
    }
    fileID = it->second.first;
    pathID = it->second.second;
}

const std::vector<size_t>* SerializedFileWriter::GetReferenceOffsets(int64_t localID) const
{
    auto it = m_Objects.find(localID);
    return it == m_Objects.end() ? nullptr : &it->second.references;
}

std::vector<uint8_t> SerializedFileWriter::Build() const
{
    const SerializedFileWriterSettings& s = m_Settings;
    // Before version 7 the metadata has no field announcing wide IDs, so the setting is ignored
    // there and the low 32 bits are written.
    const bool wide = s.wideLocalIDs && s.version >= 7;
    const bool atEnd = s.version != kSerializedFileLatestVersion;

    // Object data first, to know each object's start: every object begins at
    // a multiple of 4, so its own alignment holds in the file.
    std::vector<uint8_t> data;
    std::vector<std::pair<uint32_t, uint32_t>> placement; // (start, size) per object, in table order
    for (const auto& entry : m_Objects)
    {
        const PendingObject& object = entry.second;
        // Padding goes in front of an object, so the recorded size leaves it out: objects of 5 and
        // 8 bytes start at 0 and 8, with three zero bytes between them.
        data.resize(Align4(data.size()), 0);
        placement.emplace_back((uint32_t)data.size(), (uint32_t)object.bytes.size());
        size_t start = data.size();
        data.insert(data.end(), object.bytes.begin(), object.bytes.end());
        for (size_t at : object.references)
        {
            SInt32 instanceID, fileID, pathID;
            // Offsets count from the object's own start. The patch is made in the copy inside
            // data, so the pending bytes keep their instance IDs and Build can run again after
            // more objects are added. memcpy is used because a position in a byte vector carries
            // no alignment guarantee for the type.
            memcpy(&instanceID, &data[start + at], 4);
            ResolveReference(instanceID, fileID, pathID);
            memcpy(&data[start + at], &fileID, 4);
            memcpy(&data[start + at + 4], &pathID, 4);
        }
    }

    ByteSink meta(s.bigEndian);
    if (s.version >= 7)
        meta.String(s.engineVersion);
    if (s.version >= 8)
        meta.U32((uint32_t)s.targetPlatform);
    meta.U32(0); // type trees: never stored
    if (s.version >= 7)
        meta.U32(wide ? 1 : 0);
    meta.U32((uint32_t)m_Objects.size());
    // Below version 9 object starts count from the file's first byte, and
    // the data follows the header.
    const uint32_t dataBase = atEnd ? kSerializedFileHeaderSize : 0;
    // Both loops walk the same sorted map, so counting along pairs each entry with its own
    // placement.
    size_t index = 0;
    for (const auto& entry : m_Objects)
    {
        if (wide)
            meta.U64((uint64_t)entry.first);
        else
            meta.U32((uint32_t)entry.first);
        meta.U32(dataBase + placement[index].first);
        meta.U32(placement[index].second);
        meta.U32((uint32_t)entry.second.classID); // type ID
        meta.U16((uint16_t)entry.second.classID);
        meta.U16(entry.second.destroyed ? 1 : 0);
        ++index;
    }
    meta.U32((uint32_t)m_Externals.size());
    for (const ExternalFileReference& ref : m_Externals)
    {
        if (s.version >= 6)
            meta.String(ref.assetPath);
        if (s.version >= 5)
        {
            for (uint32_t word : ref.guid.data)
                meta.U32(word);
            meta.U32((uint32_t)ref.type);
        }
        meta.String(ref.pathName);
    }
    if (s.version >= 5)
        meta.String(s.userString);

    std::vector<uint8_t> file(kSerializedFileHeaderSize, 0);
    uint32_t metadataSize, dataOffset;
    if (!atEnd)
    {
        metadataSize = (uint32_t)meta.Bytes().size();
        file.insert(file.end(), meta.Bytes().begin(), meta.Bytes().end());
        // The padding keeps object starts, which are multiples of 4 within data, at multiples of 4
        // in the file. metadataSize was taken before it and does not count it.
        file.resize(Align4(file.size()), 0);
        dataOffset = (uint32_t)file.size();
        file.insert(file.end(), data.begin(), data.end());
        file[16] = s.bigEndian ? 1 : 0;
    }
    else
    {
        dataOffset = 0;
        file.insert(file.end(), data.begin(), data.end());
        // The byte order flag leads the metadata here and counts as part of it, so the block
        // begins exactly metadataSize bytes before the end of the file.
        metadataSize = (uint32_t)meta.Bytes().size() + 1;
        file.push_back(s.bigEndian ? 1 : 0);
        file.insert(file.end(), meta.Bytes().begin(), meta.Bytes().end());
    }
    // The header was reserved as zeros and is filled in last, since the total size is not known
    // until both parts are in place.
    PutBigEndian32(&file[0], metadataSize);
    PutBigEndian32(&file[4], (uint32_t)file.size());
    PutBigEndian32(&file[8], s.version);
    PutBigEndian32(&file[12], dataOffset);
    return file;
}

bool SerializedFileWriter::WriteToFile(const std::string& path) const
{
    std::vector<uint8_t> bytes = Build();
    return WriteBytesToFile(bytes.data(), (int)bytes.size(), path);
}
