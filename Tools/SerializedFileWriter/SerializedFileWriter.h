#pragma once
#include "Runtime/Serialize/SerializedFile.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Object;

// How a file is laid out. The defaults make what the player reads.
struct SerializedFileWriterSettings
{
    // 9: metadata right after the header; 5-8 (0 and 2-4 too): metadata at
    // the end of the file.
    UInt32 version = kSerializedFileLatestVersion;
    // Byte order of the metadata (the header is always big-endian). Object
    // data is written as given: the engine reads objects only from files in
    // its own (little-endian) order.
    bool bigEndian = false;
    // 8-byte local IDs in the object table (version 7 and above).
    bool wideLocalIDs = false;
    std::string engineVersion = kSerializedFileEngineVersion;
    SInt32 targetPlatform = kSerializedFileTargetPlatform;
    std::string userString;
};

// Builds a serialized file: header, metadata (object table, externals) and
// object data. Objects are laid out by their own transfer functions; their
// references become (file ID, path ID) against this file's externals.
class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(const SerializedFileWriterSettings& settings = SerializedFileWriterSettings());

    // An object's bytes exactly as given. The table is kept in increasing
    // local ID order whatever the order of the calls; a second call for the
    // same ID replaces the first. With 64-bit IDs the high word is stored too
    // (the reader keeps only the low word).
    void AddObjectData(int64_t localID, int classID, const void* bytes, size_t size, bool destroyed = false);

    // Lays the object out through its write transfer. References to objects
    // of this file (added with AddObject) and to objects registered with
    // AddExternalObject are written as (file ID, path ID), whichever order
    // the objects are added in; any other reference is written as (0, 0)
    // with a message. Returns false when the object's layout cannot be
    // followed (nothing is added then).
    bool AddObject(LocalIdentifierInFileType localID, Object& object);
    // Where an object that lives in another file is stored.
    void AddExternalObject(SInt32 instanceID, const std::string& pathName, LocalIdentifierInFileType localID);

    // Adds an external (when its path is not listed yet) and returns its file ID.
    int AddExternal(const ExternalFileReference& external);
    int AddExternal(const std::string& pathName);
    const std::vector<ExternalFileReference>& GetExternals() const { return m_Externals; }

    // Byte offsets of the references within an object added with AddObject
    // (null for an unknown ID).
    const std::vector<size_t>* GetReferenceOffsets(int64_t localID) const;

    std::vector<uint8_t> Build() const;
    bool WriteToFile(const std::string& path) const;

private:
    struct PendingObject
    {
        int classID = 0;
        bool destroyed = false;
        std::vector<uint8_t> bytes;
        // Byte positions of references whose first word still holds an
        // instance ID, to be turned into (file ID, path ID) by Build.
        std::vector<size_t> references;
    };

    void ResolveReference(SInt32 instanceID, SInt32& fileID, SInt32& pathID) const;

    SerializedFileWriterSettings m_Settings;
    std::map<int64_t, PendingObject> m_Objects;
    std::vector<ExternalFileReference> m_Externals;
    // Instance ID -> (file ID, local ID) of every object the writer can name.
    std::map<SInt32, std::pair<int, LocalIdentifierInFileType>> m_KnownObjects;
};
