#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/File.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/Support/MemorySerializedFile.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
    void PutBE32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
    {
        bytes[at] = (uint8_t)(v >> 24);
        bytes[at + 1] = (uint8_t)(v >> 16);
        bytes[at + 2] = (uint8_t)(v >> 8);
        bytes[at + 3] = (uint8_t)v;
    }
    uint32_t GetBE32(const std::vector<uint8_t>& bytes, size_t at)
    {
        return (uint32_t)bytes[at] << 24 | (uint32_t)bytes[at + 1] << 16 | (uint32_t)bytes[at + 2] << 8 | bytes[at + 3];
    }

    std::vector<uint8_t> TwoObjectFile(const SerializedFileWriterSettings& settings)
    {
        SerializedFileWriter writer(settings);
        uint32_t a[3] = {1, 2, 3};
        uint32_t b[1] = {42};
        writer.AddObjectData(7, 4, b, sizeof(b));
        writer.AddObjectData(2, 1, a, sizeof(a));
        ExternalFileReference ext;
        ext.pathName = "library/vexel default resources";
        ext.assetPath = "Assets/x";
        ext.guid = GUID(1, 2, 3, 4);
        ext.type = 3;
        writer.AddExternal(ext);
        writer.AddExternal("sharedassets0.assets");
        return writer.Build();
    }
}

TEST(SerializedFile, AcceptedLayoutsReadTheSameTable)
{
    // Files below version 7 carry no engine version, so with objects only
    // the built-in resources file opens them.
    struct Case { const char* name; UInt32 version; bool bigEndian; bool wide; size_t readOffset; UInt32 options; };
    const Case cases[] = {
        {"v9", 9, false, false, 0, 0},
        {"v9 inside a larger cache", 9, false, false, 4000, 0},
        {"v9 big-endian", 9, true, false, 0, 0},
        {"v9 64-bit IDs", 9, false, true, 0, 0},
        {"v8 metadata at the end", 8, false, false, 0, 0},
        {"v8 big-endian 64-bit IDs", 8, true, true, 0, 0},
        {"v7", 7, false, false, 0, 0},
        {"v5 built-in", 5, false, false, 0, kSerializedFileIsBuiltinResources},
        {"v2 built-in big-endian", 2, true, false, 0, kSerializedFileIsBuiltinResources},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedFileWriterSettings settings;
        settings.version = c.version;
        settings.bigEndian = c.bigEndian;
        settings.wideLocalIDs = c.wide;
        settings.userString = "made by the tests";
        std::vector<uint8_t> bytes = TwoObjectFile(settings);
        MemorySerializedFile m(bytes);
        LogCapture log;
        ASSERT_TRUE(m.Open(c.options, c.readOffset));
        EXPECT_EQ(0u, log.Count());
        SerializedFile& f = m.file;
        EXPECT_EQ(c.bigEndian, f.ShouldSwapByteOrder());
        EXPECT_TRUE(f.IsFromMemory());
        EXPECT_EQ(0x100u | c.options, f.GetOptions());
        EXPECT_EQ(c.version >= 8 ? 9 : -2, f.GetTargetPlatform());
        EXPECT_EQ(c.version >= 5 ? "made by the tests" : "", f.GetUserString());
        ASSERT_EQ(2u, f.GetObjectTable().size());
        EXPECT_EQ(7, f.HighestLocalID());
        EXPECT_TRUE(f.ContainsObject(2));
        EXPECT_FALSE(f.ContainsObject(3));
        EXPECT_EQ(4, f.StoredClassID(7));

        // The entry's start points at the object's bytes within the file.
        const ObjectTableEntry* entry = f.FindEntry(2);
        ASSERT_NE(nullptr, entry);
        ASSERT_EQ(12u, entry->byteSize);
        EXPECT_EQ(0u, (c.readOffset + entry->byteStart) % 4);
        uint32_t a[3];
        memcpy(a, &bytes[entry->byteStart], sizeof(a));
        EXPECT_EQ(3u, a[2]);

        ASSERT_EQ(2u, f.GetExternalRefs().size());
        const ExternalFileReference& ext = f.GetExternalRefs()[0];
        EXPECT_EQ("library/vexel default resources", ext.pathName);
        EXPECT_EQ(c.version >= 6 ? "Assets/x" : "", ext.assetPath);
        EXPECT_EQ(c.version >= 5 ? GUID(1, 2, 3, 4) : GUID(), ext.guid);
        EXPECT_EQ(c.version >= 5 ? 3 : 0, ext.type);
        EXPECT_EQ("sharedassets0.assets", f.GetExternalRefs()[1].pathName);
    }
}

TEST(SerializedFile, OpensFromDiskThroughTheFileCache)
{
    char tmpl[] = "/tmp/vexel-sf-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    SerializedFileWriterSettings settings;
    SerializedFileWriter writer(settings);
    std::vector<uint8_t> big(40000, 0x5A);
    writer.AddObjectData(1, 1, big.data(), big.size());
    ASSERT_TRUE(writer.WriteToFile(dir + "/level0"));
    SerializedFile f;
    ResourceImage* images[kResourceImageCount] = {nullptr, new ResourceImage(dir + "/level0.streamingResourceImage", true), nullptr};
    ASSERT_TRUE(f.OpenFromFile(dir + "/level0", images, 16384, 2, 0));
    EXPECT_FALSE(f.IsFromMemory());
    EXPECT_EQ(dir + "/level0", f.GetPathName());
    EXPECT_EQ(images[1], f.GetResourceImage(kResourceImage));
    ASSERT_NE(nullptr, f.FindEntry(1));
    EXPECT_EQ(40000u, f.FindEntry(1)->byteSize);
    DeleteFileOrDirectory(dir);
}

TEST(SerializedFile, RefusedHeadersAndMetadata)
{
    SerializedFileWriterSettings v9;
    const std::vector<uint8_t> good = TwoObjectFile(v9);
    // Metadata of a v9 file: "3.4.0f5\0" at 20, platform at 28, type-tree count at 32.
    struct Case { const char* name; std::vector<uint8_t> bytes; const char* message; };
    std::vector<Case> cases;
    auto patched = [&](size_t at, uint32_t v) { std::vector<uint8_t> b = good; PutBE32(b, at, v); return b; };
    cases.push_back({"version 1", patched(8, 1), nullptr});
    cases.push_back({"version 10", patched(8, 10), nullptr});
    cases.push_back({"metadata size all ones", patched(0, 0xFFFFFFFFu), nullptr});
    cases.push_back({"file size differs from the data", patched(4, (uint32_t)good.size() - 1), nullptr});
    cases.push_back({"data offset past the end", patched(12, (uint32_t)good.size() + 4), nullptr});
    {
        std::vector<uint8_t> b = good;
        b[16] = 2;
        cases.push_back({"endianness 2", b, nullptr});
    }
    cases.push_back({"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 19), nullptr});
    {
        SerializedFileWriterSettings s;
        s.targetPlatform = 4;
        cases.push_back({"wrong target platform", TwoObjectFile(s), "File's Build target is: 4\n"});
    }
    {
        SerializedFileWriterSettings s;
        s.engineVersion = "3.4.1f1";
        cases.push_back({"wrong engine version", TwoObjectFile(s),
                         "Invalid serialized file version. File: \"none\". Expected version: 3.4.0f5. Actual version: 3.4.1f1."});
    }
    {
        SerializedFileWriterSettings s;
        s.version = 6;
        cases.push_back({"version 6 has no engine version", TwoObjectFile(s), "Expected version: 3.4.0f5. Actual version: ."});
    }
    {
        std::vector<uint8_t> b = good;
        b[35] = 1; // little-endian type-tree count 1
        cases.push_back({"type trees", b, "Serialized file contains typetree's but the target can't use them."});
    }
    {
        // The header claims less metadata than there is: the parse runs out.
        std::vector<uint8_t> b = good;
        PutBE32(b, 0, 40);
        cases.push_back({"truncated metadata", b, "is corrupted: its metadata ends inside the object table"});
    }
    {
        std::vector<uint8_t> b = good;
        b[43] = 0x7F; // object count 0x7F000002: far more than the bytes left
        cases.push_back({"huge object count", b, "ends inside the object table"});
    }
    {
        std::vector<uint8_t> b = good;
        PutBE32(b, 0, GetBE32(b, 4)); // metadata as long as the whole file
        cases.push_back({"metadata beyond the file", b, "ends inside the header's announced metadata size"});
    }
    {
        // v8: an object may not reach into the metadata at the end.
        SerializedFileWriterSettings s;
        s.version = 8;
        SerializedFileWriter w(s);
        uint32_t v = 1;
        w.AddObjectData(1, 1, &v, 4);
        std::vector<uint8_t> b = w.Build();
        size_t metadataStart = b.size() - GetBE32(b, 0);
        // Entry size field: metadata = endianness, "3.4.0f5\0", platform, tt count, wide flag, count, then id, start, size.
        size_t sizeField = metadataStart + 1 + 8 + 4 + 4 + 4 + 4 + 4 + 4;
        uint32_t size = 5;
        memcpy(&b[sizeField], &size, 4);
        cases.push_back({"v8 object into the metadata", b, nullptr});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MemorySerializedFile m(c.bytes);
        LogCapture log;
        EXPECT_FALSE(m.Open());
        if (c.message)
        {
            ASSERT_EQ(1u, log.Count());
            EXPECT_NE(std::string::npos, log.Get()[0].find(c.message)) << log.Get()[0];
        }
        else
            EXPECT_EQ(0u, log.Count());
    }
}

// Metadata cut short at any byte, in every layout of its items: refused with
// one message, never read past the block.
TEST(SerializedFile, MetadataCutAtAnyByteIsRefused)
{
    struct Layout { const char* name; bool bigEndian; bool wide; };
    const Layout layouts[] = {{"little-endian", false, false}, {"big-endian 64-bit IDs", true, true}};
    for (const Layout& layout : layouts)
    {
        SerializedFileWriterSettings s;
        s.bigEndian = layout.bigEndian;
        s.wideLocalIDs = layout.wide;
        s.userString = "user";
        const std::vector<uint8_t> good = TwoObjectFile(s);
        const uint32_t metadataSize = GetBE32(good, 0);
        for (uint32_t size = 0; size < metadataSize; ++size)
        {
            SCOPED_TRACE(std::string(layout.name) + ", metadata of " + std::to_string(size) + " bytes");
            std::vector<uint8_t> b = good;
            PutBE32(b, 0, size);
            MemorySerializedFile m(b);
            LogCapture log;
            EXPECT_FALSE(m.Open());
            ASSERT_EQ(1u, log.Count());
            EXPECT_NE(std::string::npos, log.Get()[0].find("is corrupted: its metadata ends inside the")) << log.Get()[0];
        }
    }

    // A count of externals that the bytes left cannot hold.
    SerializedFileWriterSettings v9;
    std::vector<uint8_t> b = TwoObjectFile(v9);
    b[87] = 0x7F; // little-endian external count at 84, after two 20-byte entries
    MemorySerializedFile m(b);
    LogCapture log;
    EXPECT_FALSE(m.Open());
    EXPECT_EQ(1u, log.CountContaining("ends inside the externals list"));
}

TEST(SerializedFile, VersionCheckExceptions)
{
    {
        // No objects: any version string passes.
        SerializedFileWriterSettings s;
        s.engineVersion = "9.9.9";
        SerializedFileWriter w(s);
        MemorySerializedFile m(w.Build());
        EXPECT_TRUE(m.Open());
        EXPECT_EQ(0, m.file.HighestLocalID());
    }
    {
        SerializedFileWriterSettings s;
        s.version = 6;
        SerializedFileWriter w(s);
        MemorySerializedFile m(w.Build());
        EXPECT_TRUE(m.Open());
    }
    {
        // The built-in resources file skips the check.
        SerializedFileWriterSettings s;
        s.version = 6;
        MemorySerializedFile m(TwoObjectFile(s));
        EXPECT_TRUE(m.Open(kSerializedFileIsBuiltinResources));
        EXPECT_EQ(0x1000100u, m.file.GetOptions());
    }
}

TEST(SerializedFile, WideIDsKeepTheLowWord)
{
    SerializedFileWriterSettings s;
    s.wideLocalIDs = true;
    SerializedFileWriter w(s);
    uint32_t v = 0;
    w.AddObjectData((int64_t(1) << 32) | 5, 1, &v, 4);
    MemorySerializedFile m(w.Build());
    ASSERT_TRUE(m.Open());
    EXPECT_TRUE(m.file.ContainsObject(5));
}

TEST(SerializedFile, DestroyedEntriesAndAppendedExternals)
{
    SerializedFileWriter w;
    uint32_t v = 0;
    w.AddObjectData(2, 1, &v, 4);
    w.AddObjectData(4, 1, &v, 4, true);
    w.AddObjectData(8, 1, &v, 4);
    MemorySerializedFile m(w.Build());
    ASSERT_TRUE(m.Open());
    SerializedFile& f = m.file;
    EXPECT_FALSE(f.ContainsObject(4)); // stored destroyed
    EXPECT_FALSE(f.IsModified());
    EXPECT_TRUE(f.MarkObjectDestroyed(2));
    EXPECT_TRUE(f.IsModified());
    EXPECT_FALSE(f.ContainsObject(2));
    EXPECT_FALSE(f.MarkObjectDestroyed(6)); // added at its sorted place
    ASSERT_EQ(4u, f.GetObjectTable().size());
    EXPECT_EQ(6, f.GetObjectTable()[2].first);
    EXPECT_EQ(1, f.GetObjectTable()[2].second.isDestroyed);
    EXPECT_TRUE(f.ContainsObject(8));
    EXPECT_EQ(8, f.HighestLocalID());

    ExternalFileReference ref;
    ref.pathName = "level1";
    f.AppendExternal(ref);
    ASSERT_EQ(1u, f.GetExternalRefs().size());
    EXPECT_EQ("level1", f.GetExternalRefs()[0].pathName);
}

// Tables written by someone else: out of order, or naming an ID twice. The
// entries are rewritten in place after the writer's (sorted) output.
TEST(SerializedFile, ObjectTablesOutOfOrderAreSortedAndRepeatedIDsReported)
{
    struct Case { const char* name; int32_t firstID, secondID; size_t expectedCount; int expectedErrors; };
    const Case cases[] = {
        {"descending", 2, 1, 2, 0},
        {"repeated", 5, 5, 1, 1},
        {"descending with a gap", 9, 3, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedFileWriter w;
        uint32_t a = 11, b = 22;
        w.AddObjectData(1, 1, &a, 4);
        w.AddObjectData(2, 4, &b, 4);
        std::vector<uint8_t> bytes = w.Build();
        // The table follows the version string, target platform, type-tree
        // count, 64-bit-ID flag and object count; entries are 20 bytes.
        const std::string version = kSerializedFileEngineVersion;
        auto at = std::search(bytes.begin(), bytes.end(), version.begin(), version.end());
        ASSERT_NE(bytes.end(), at);
        const size_t table = size_t(at - bytes.begin()) + version.size() + 1 + 16;
        std::memcpy(&bytes[table], &c.firstID, 4);
        std::memcpy(&bytes[table + 20], &c.secondID, 4);

        LogCapture log;
        MemorySerializedFile m(bytes);
        ASSERT_TRUE(m.Open());
        EXPECT_EQ(c.expectedCount, m.file.GetObjectTable().size());
        EXPECT_EQ(size_t(c.expectedErrors), log.CountContaining("more than once"));
        // Each ID keeps the class stored with its first entry in the file.
        EXPECT_EQ(1, m.file.StoredClassID(c.firstID));
        if (c.firstID != c.secondID)
        {
            EXPECT_EQ(4, m.file.StoredClassID(c.secondID));
        }
        EXPECT_TRUE(std::is_sorted(m.file.GetObjectTable().begin(), m.file.GetObjectTable().end(),
                                   [](const auto& x, const auto& y) { return x.first < y.first; }));
    }
}
