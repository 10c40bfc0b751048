/*
 * Tests loading stored objects by instance ID, from the mapping of paths and local IDs to the
 * moment an object appears in the global map. A typical test writes a file of TestAsset objects
 * into a temporary directory, asks the manager for an ID, then dereferences it or loads in bulk.
 * Bulk loads queue their objects, which stay out of the global map until the main thread
 * integrates them. Wakes() and gLoadThreadWakes record these two stages. Both outlive a test, so
 * the fixture resets them and sets up the manager anew for each one.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/LoadRepair.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/RemapFunctors.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "Runtime/Utilities/File.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/Support/LogCapture.h"

inline namespace persistent_manager_tests
{
enum
{
    kTestAssetClassID = 181,
    kAbstractAssetClassID = 182,
};

// What the persistent manager did to the test objects.
struct WakeRecord
{
    int32_t instanceID;
    // In these tests 1 is seen after a direct read or a reload on the main thread, and 3 after an
    // object was integrated from the queue.
    int mode;
};
// The vector has no lock, so WakeUp must not run on two threads at once. The loading thread's hook
// counts in an atomic instead.
std::vector<WakeRecord>& Wakes()
{
    static std::vector<WakeRecord> wakes;
    return wakes;
}
std::atomic<int> gLoadThreadWakes{0};

// Takes 12 bytes when stored: 4 for m_Value, then a file ID and a path ID of 4 bytes each for
// m_Ref. The raw entries that some tests hand to the writer depend on this layout.
class TestAsset : public Object
{
public:
    typedef Object Super;
    TestAsset(BaseAllocator* a, ObjectCreationMode m) : Object(a, m) {}
    int GetClassID() const override { return kTestAssetClassID; }
    void WakeUp(int mode) override { Wakes().push_back({GetInstanceID(), mode}); }
    void WakeUpOnLoadThread() override { ++gLoadThreadWakes; }
    DECLARE_OBJECT_SERIALIZE(TestAsset)
public:
    int m_Value = 0;
    PPtr<Object> m_Ref;
};

template<class TransferFunction>
void TestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    transfer.Transfer(m_Ref, "m_Ref", kStrongPPtrMask);
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(TestAsset)

inline namespace persistent_manager_tests
{
Object* ProduceTestAsset(BaseAllocator* allocator, ObjectCreationMode mode)
{
    return new (allocator->Allocate(sizeof(TestAsset))) TestAsset(allocator, mode);
}

class PersistentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::RegisterClass(ClassID_Object, -1, "Object", int(sizeof(Object)), nullptr, true);
        Object::RegisterClass(kTestAssetClassID, ClassID_Object, "TestAsset", int(sizeof(TestAsset)), &ProduceTestAsset, false);
        // Registered as abstract and without a factory, so a file can hold an entry of this class
        // that cannot be turned into an object.
        Object::RegisterClass(kAbstractAssetClassID, ClassID_Object, "AbstractAsset", int(sizeof(TestAsset)), nullptr, true);
        // mkdtemp replaces the X characters in place, so the name has to be a writable array.
        char dir[] = "/tmp/vexel_pm_XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        m_Dir = dir;
        InitPersistentManager(2);
        m_Manager = GetPersistentManager();
        Wakes().clear();
        gLoadThreadWakes = 0;
    }
    void TearDown() override
    {
        // The set removes duplicates, since dereferencing one ID twice records the object twice.
        // The loop calls GetInstanceID on each pointer, so a test that destroys an object itself
        // must take it out of m_Owned first.
        std::set<Object*> owned(m_Owned.begin(), m_Owned.end());
        owned.erase(nullptr);
        for (Object* o : owned)
            if (FindObjectByInstanceID(o->GetInstanceID()) == o)
                DestroySingleObject(o);
        // Runs after the objects are gone, because destroying a persistent object makes the
        // manager forget its ID and so still needs the manager.
        CleanupPersistentManager();
        std::string command = "rm -rf '" + m_Dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    std::string Path(const char* name) const { return m_Dir + "/" + name; }

    // Writes a file of test assets: (local ID, value, reference local ID in
    // this file or 0); external references are added by the caller.
    struct AssetEntry
    {
        int32_t localID;
        int value;
        // Positive values name another entry of the same list. A negative value is a negated
        // instance ID that was registered with the writer as an external object: -77777 makes
        // m_Ref hold 77777.
        int32_t refLocalID;
    };
    // Works in passes: all objects are created before any reference is set, so that entries may
    // refer forwards or in a cycle, and references are set before the writer gets the objects. The
    // ASSERT macros leave only this helper, not the calling test.
    void WriteAssets(const std::string& path, const std::vector<AssetEntry>& entries, SerializedFileWriter& writer)
    {
        std::vector<TestAsset*> made;
        std::map<int32_t, TestAsset*> byLocal;
        for (const AssetEntry& entry : entries)
        {
            TestAsset* asset = static_cast<TestAsset*>(Object::CreateObjectFromClassID(kTestAssetClassID, 0, nullptr, kCreateLocked));
            asset->m_Value = entry.value;
            byLocal[entry.localID] = asset;
            made.push_back(asset);
        }
        // The target has to be among the entries, as operator[] would add a null pointer for an
        // unknown local ID.
        for (const AssetEntry& entry : entries)
            if (entry.refLocalID > 0)
                byLocal[entry.localID]->m_Ref = byLocal[entry.refLocalID];
        for (const AssetEntry& entry : entries)
            if (entry.refLocalID < 0)
                byLocal[entry.localID]->m_Ref = PPtr<Object>(-entry.refLocalID); // already a registered external object
        for (const AssetEntry& entry : entries)
            ASSERT_TRUE(writer.AddObject(entry.localID, *byLocal[entry.localID]));
        ASSERT_TRUE(writer.WriteToFile(path));
        // These objects serve only to produce the file and do not enter m_Owned. The caller may go
        // on using the writer, as the memory stream test does when it calls Build.
        for (TestAsset* asset : made)
            DestroySingleObject(asset);
    }
    void WriteAssets(const std::string& path, const std::vector<AssetEntry>& assets)
    {
        SerializedFileWriter writer;
        WriteAssets(path, assets, writer);
    }

    // Loads through the same path as a normal reference and hands the result to TearDown for
    // destruction. The cast is unchecked, so use it only for IDs that name a TestAsset. The result
    // is null when nothing can be loaded.
    TestAsset* Deref(int32_t instanceID)
    {
        Object* o = PPtr<Object>(instanceID).Dereference();
        if (o)
            m_Owned.push_back(o);
        return static_cast<TestAsset*>(o);
    }

    std::string m_Dir;
    PersistentManager* m_Manager = nullptr;
    std::vector<Object*> m_Owned;
};
} // namespace

TEST_F(PersistentManagerTest, FileIndicesIgnoreCaseAndKeepTheFirstSpelling)
{
    EXPECT_EQ(m_Manager->PathNameToFileIndex("unknown", false), -1);
    // Indices are given out from 0 in order of registration. The second spelling finds the same
    // entry and must not replace the stored name.
    EXPECT_EQ(m_Manager->PathNameToFileIndex("Data/Level0", true), 0);
    EXPECT_EQ(m_Manager->PathNameToFileIndex("data/LEVEL0", true), 0);
    EXPECT_EQ(m_Manager->FileIndexToPathName(0), "Data/Level0");
    EXPECT_EQ(m_Manager->PathNameToFileIndex("unknown", false), -1) << "asking without create registers nothing";
    EXPECT_EQ(m_Manager->PathNameToFileIndex("unknown", true), 1);
    EXPECT_EQ(m_Manager->GetOrOpenStream(1).stream, nullptr) << "a path that names no file has an empty entry";
    EXPECT_EQ(m_Manager->FileIndexToFileReference(0).pathName, "Data/Level0");
    // Unloading a path nobody registered must not register it as a side effect, which the next
    // line checks.
    m_Manager->UnloadFile("never registered");
    EXPECT_EQ(m_Manager->PathNameToFileIndex("never registered", false), -1);
}

TEST_F(PersistentManagerTest, InstanceIDsCountFromTwoThenPastTheReservedRange)
{
    // New IDs are even and go up by 2, in order of first request and across files. The third
    // request differs only in the case of the path, so it continues the same file with 6.
    EXPECT_EQ(m_Manager->InstanceIDForPathAndLocalID("mainData", 1), 2);
    EXPECT_EQ(m_Manager->InstanceIDForPathAndLocalID("mainData", 2), 4);
    EXPECT_EQ(m_Manager->InstanceIDForPathAndLocalID("MAINDATA", 3), 6);
    EXPECT_EQ(m_Manager->InstanceIDForPathAndLocalID("mainData", 1), 2) << "the same identifier, the same ID";
    m_Manager->ReserveLowInstanceIDs();
    int32_t after = m_Manager->InstanceIDForPathAndLocalID("level0", 7);
    // Reserving moves the highest used ID to 10000, and the next one is 2 above it.
    EXPECT_EQ(after, 10002);
    EXPECT_EQ(m_Manager->PathNameOfInstanceID(after), "level0");
    EXPECT_EQ(m_Manager->PathNameOfInstanceID(-10), "");
    // Odd IDs and 0 belong to no file (the maps keep them for themselves).
    for (int32_t odd : {0, 1, 3})
    {
        EXPECT_EQ(m_Manager->PathNameOfInstanceID(odd), "");
        EXPECT_FALSE(m_Manager->CanLoadObject(odd));
        EXPECT_EQ(m_Manager->LoadObject(odd), nullptr);
        m_Manager->ForgetPersistentObject(odd, 1);
    }

    m_Manager->ForgetPersistentObject(after, 0);
    EXPECT_EQ(m_Manager->PathNameOfInstanceID(after), "");
    // The number 10002 is not used again, so an old reference to it cannot start naming another
    // object.
    EXPECT_EQ(m_Manager->InstanceIDForPathAndLocalID("level0", 7), 10004) << "forgotten: a new ID";
}

TEST_F(PersistentManagerTest, PreallocatedRangeIsArithmetic)
{
    Remapper& remapper = m_Manager->GetRemapper();
    remapper.SetHighestInstanceID(100);
    // With 100 as the highest ID the range begins at 102, and a local ID maps to 102 + 2 * local:
    // 3 gives 108. The last local ID, 10, gives 122, so 124 is the first ID outside and goes to
    // the next ordinary request.
    remapper.PreallocateIDs(4, 10);
    EXPECT_EQ(remapper.GetPreallocatedBase(), 102);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(4, 3), 108);
    int32_t file, local;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(108, file, local));
    EXPECT_EQ(file, 4);
    EXPECT_EQ(local, 3);
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(124, file, local)) << "outside the range: the maps";
    EXPECT_EQ(remapper.GetOrCreateInstanceID(5, 1), 124);
    remapper.ClearPreallocatedIDs();
    // Range IDs are never entered in the maps, so they become unknown as soon as the range is
    // cleared.
    EXPECT_FALSE(remapper.IsKnown(108));
}

// References convert relative to the file being read or written.
TEST_F(PersistentManagerTest, ReferenceConversionTable)
{
    // External files are numbered from 1 in the order they are added: b is 1, c is 2 and d is 3.
    // File ID 0 means the file itself.
    SerializedFileWriter writer;
    writer.AddExternal(Path("b"));
    writer.AddExternal(Path("c"));
    writer.AddExternal(Path("d"));
    WriteAssets(Path("a"), {{1, 10, 0}}, writer);
    SerializedFile* a = m_Manager->OpenSerializedFile(Path("a"));
    ASSERT_TRUE(a);
    int32_t fa = m_Manager->PathNameToFileIndex(Path("a"), false);
    // Conversions between the two forms use the external list of the active file, so it has to be
    // pushed first. The pop at the end of the test balances it.
    m_Manager->PushActiveFile(fa);
    struct Case
    {
        int32_t fileID, pathID;
        const char* file; // null: the result is 0
    };
    // A path ID of 0 is null whatever the file ID says. File ID 9 lies past the three externals
    // and -1 before the first, and both give 0 instead of some other file's object.
    const Case cases[] = {{0, 5, "a"}, {2, 5, "c"}, {0, 0, nullptr}, {2, 0, nullptr}, {9, 5, nullptr}, {-1, 5, nullptr}};
    for (const Case& c : cases)
    {
        int32_t id = FileAndPathIDToInstanceID(c.fileID, c.pathID);
        if (c.file == nullptr)
            EXPECT_EQ(id, 0) << c.fileID << "," << c.pathID;
        else
            EXPECT_EQ(id, m_Manager->InstanceIDForPathAndLocalID(Path(c.file), 5)) << c.fileID << "," << c.pathID;
    }

    // Back again, and a reference into a file that "a" does not list yet
    // becomes its fourth external.
    int fileID = -1, pathID = -1;
    InstanceIDToFileAndPathID(m_Manager->InstanceIDForPathAndLocalID(Path("c"), 5), fileID, pathID);
    EXPECT_EQ(fileID, 2);
    EXPECT_EQ(pathID, 5);
    PPtr<Object> elsewhere(m_Manager->InstanceIDForPathAndLocalID(Path("e"), 3));
    BlockMemoryCacher cache;
    BinaryWriteTransfer write;
    // With this flag the writer stores a file ID and a path ID relative to the active file, which
    // makes 8 bytes, and not the bare instance ID.
    write.SetupWrite(cache, kFileRelativeReferences);
    write.Transfer(elsewhere, "ref");
    write.EndWrite();
    std::vector<uint8_t> bytes = cache.CopyContents();
    ASSERT_EQ(bytes.size(), 8u);
    int32_t written[2];
    std::memcpy(written, bytes.data(), 8);
    EXPECT_EQ(written[0], 4);
    EXPECT_EQ(written[1], 3);
    // Writing the reference has extended the external list of the open file from three entries to
    // four.
    ASSERT_EQ(a->GetExternalRefs().size(), 4u);
    EXPECT_EQ(a->GetExternalRefs()[3].pathName, Path("e"));
    EXPECT_EQ(FileAndPathIDToInstanceID(4, 3), elsewhere.GetInstanceID()) << "and reads back";
    InstanceIDToFileAndPathID(-12, fileID, pathID);
    EXPECT_EQ(fileID, 0) << "not persistent: (0, 0)";
    EXPECT_EQ(pathID, 0);
    m_Manager->PopActiveFile();
}

// Objects load on first dereference; references into other files resolve lazily.
TEST_F(PersistentManagerTest, ObjectsLoadOnFirstDereference)
{
    WriteAssets(Path("shared"), {{1, 100, 0}});
    SerializedFileWriter writer;
    const int32_t kSharedMarker = 77777;
    // 77777 is only a marker that ties a reference to object 1 of the shared file when the writer
    // stores it. No object with this ID is created.
    writer.AddExternalObject(kSharedMarker, Path("shared"), 1);
    WriteAssets(Path("level"), {{1, 1, 2}, {2, 2, -kSharedMarker}, {3, 3, 0}}, writer);

    int32_t first = m_Manager->InstanceIDForPathAndLocalID(Path("level"), 1);
    TestAsset* one = Deref(first);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->GetInstanceID(), first);
    EXPECT_TRUE(one->IsPersistent());
    EXPECT_EQ(one->m_Value, 1);
    EXPECT_EQ(FindObjectByInstanceID(first), one);
    // A single wake-up shows that reading the first object did not load the second one it refers
    // to.
    ASSERT_EQ(Wakes().size(), 1u);
    EXPECT_EQ(Wakes()[0].mode, 1);

    int32_t second = one->m_Ref.GetInstanceID();
    EXPECT_EQ(second, m_Manager->InstanceIDForPathAndLocalID(Path("level"), 2));
    EXPECT_EQ(FindObjectByInstanceID(second), nullptr) << "not loaded until dereferenced";
    TestAsset* two = Deref(second);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->m_Value, 2);
    TestAsset* shared = Deref(two->m_Ref.GetInstanceID());
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->m_Value, 100);
    EXPECT_EQ(m_Manager->PathNameOfInstanceID(shared->GetInstanceID()), Path("shared"));
    EXPECT_EQ(Deref(second), two) << "a second dereference finds it in memory";
    EXPECT_GT(second, 0);
    EXPECT_EQ(second % 2, 0);

    // An instance ID is given out even if neither the object nor the file exists, so having an ID
    // says nothing about availability. Local ID 3 counts as available although it has not been
    // loaded.
    EXPECT_TRUE(IsObjectAvailable(m_Manager->InstanceIDForPathAndLocalID(Path("level"), 3)));
    EXPECT_FALSE(IsObjectAvailable(m_Manager->InstanceIDForPathAndLocalID(Path("level"), 9)));
    EXPECT_FALSE(IsObjectAvailable(m_Manager->InstanceIDForPathAndLocalID(Path("missing file"), 1)));
}

TEST_F(PersistentManagerTest, DestroyedAndMissingEntriesLoadNothing)
{
    SerializedFileWriter writer;
    // The 12 bytes give a value of 0 and a null reference. The length is passed separately because
    // the text contains zero characters. The last argument marks the entry as destroyed.
    writer.AddObjectData(4, kTestAssetClassID, "\0\0\0\0\0\0\0\0\0\0\0\0", 12, true);
    writer.AddObjectData(5, kAbstractAssetClassID, "\0\0\0\0\0\0\0\0\0\0\0\0", 12);
    WriteAssets(Path("f"), {{1, 1, 0}}, writer);
    LogCapture log;
    EXPECT_EQ(Deref(m_Manager->InstanceIDForPathAndLocalID(Path("f"), 4)), nullptr) << "destroyed";
    EXPECT_EQ(Deref(m_Manager->InstanceIDForPathAndLocalID(Path("f"), 9)), nullptr) << "not in the file";
    EXPECT_EQ(Deref(m_Manager->InstanceIDForPathAndLocalID(Path("missing"), 1)), nullptr) << "no such file";
    // An object that cannot be found is an ordinary result here, so all three lookups return null
    // without a message.
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_FALSE(m_Manager->CanLoadObject(m_Manager->InstanceIDForPathAndLocalID(Path("f"), 5))) << "abstract class";
    EXPECT_EQ(m_Manager->ClassIDOfStoredObject(Path("f"), 1), kTestAssetClassID);
    EXPECT_EQ(m_Manager->ClassIDOfStoredObject(Path("f"), 4), -1);
}

TEST_F(PersistentManagerTest, ReloadFromDiskReadsAgainOrFailsWithAMessage)
{
    WriteAssets(Path("f"), {{1, 41, 0}, {2, 42, 0}});
    TestAsset* one = Deref(m_Manager->InstanceIDForPathAndLocalID(Path("f"), 1));
    TestAsset* two = Deref(m_Manager->InstanceIDForPathAndLocalID(Path("f"), 2));
    ASSERT_TRUE(one && two);
    // Changes the value in memory only, so 41 can come back only from the file.
    one->m_Value = 0;
    // The two dereferences above have already recorded wake-ups. Clearing them leaves the one
    // caused by the reload.
    Wakes().clear();
    EXPECT_TRUE(m_Manager->ReloadFromDisk(one));
    EXPECT_EQ(one->m_Value, 41);
    ASSERT_EQ(Wakes().size(), 1u);
    EXPECT_EQ(Wakes()[0].mode, 1);

    LogCapture log;
    // An entry marked destroyed holds nothing to read: not a success.
    m_Manager->OpenSerializedFile(Path("f"))->MarkObjectDestroyed(2);
    // 5 differs from both the stored 42 and the constructed 0, so a failed reload that still
    // touched the object would be noticed.
    two->m_Value = 5;
    EXPECT_FALSE(m_Manager->ReloadFromDisk(two));
    EXPECT_EQ(two->m_Value, 5);
    EXPECT_EQ(log.CountContaining("Trying to reload asset but can't find object on disk"), 1u);

    // An object created at run time has no file behind it, which takes the other failure path with
    // its own message.
    TestAsset* runtime = static_cast<TestAsset*>(Object::CreateObjectFromClassID(kTestAssetClassID, 0, nullptr, kCreateLocked));
    m_Owned.push_back(runtime);
    EXPECT_FALSE(m_Manager->ReloadFromDisk(runtime));
    EXPECT_EQ(log.CountContaining("Trying to reload asset from disk that is not stored on disk"), 1u);
}

// Destroying a persistent object forgets it and the file stops offering it.
TEST_F(PersistentManagerTest, DestroyingAPersistentObjectForgetsIt)
{
    WriteAssets(Path("f"), {{1, 1, 0}});
    int32_t id = m_Manager->InstanceIDForPathAndLocalID(Path("f"), 1);
    TestAsset* one = Deref(id);
    ASSERT_TRUE(one);
    DestroySingleObject(one);
    // The pointer is dangling now, and TearDown would call GetInstanceID on it.
    m_Owned.clear();
    EXPECT_EQ(m_Manager->PathNameOfInstanceID(id), "");
    EXPECT_FALSE(m_Manager->OpenSerializedFile(Path("f"))->ContainsObject(1));
}

TEST_F(PersistentManagerTest, BuiltinResourcesOpenFromTheirReplacementWhateverTheCase)
{
    WriteAssets(Path("builtin"), {{1, 1, 0}});
    // Opening the builtin path leads to the file given here. A second call for the same path is
    // ignored, so the open below must not look for "other", which was never written.
    m_Manager->SetPathRemap(kBuiltinResourcesPath, Path("builtin"));
    m_Manager->SetPathRemap(kBuiltinResourcesPath, Path("other")) /* the first replacement stays */;
    SerializedFile* file = m_Manager->OpenSerializedFile("Library/Vexel Default Resources");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->GetOptions() & kLoadingBuiltinResources);
    TestAsset* asset = Deref(m_Manager->InstanceIDForPathAndLocalID(kBuiltinResourcesPath, 1));
    ASSERT_TRUE(asset);
    // The object's hide flags come from loading through the builtin path, as the writer helper
    // sets none.
    EXPECT_EQ(asset->GetHideFlags(), 15);
}

TEST_F(PersistentManagerTest, ClosingStreamsKeepsMemoryStreamsAndIDs)
{
    WriteAssets(Path("disk"), {{1, 1, 0}});
    SerializedFileWriter writer;
    WriteAssets(Path("memory source"), {{1, 2, 0}}, writer);
    // The image is padded to one full block because the stream is handed over as an array of
    // blocks. The true length is passed separately. The image has to fit into one block, or resize
    // would cut it off.
    std::vector<uint8_t> image = writer.Build();
    image.resize(MemoryCacherReadBlocks::kBlockSize);
    uint8_t* blocks[1] = {image.data()};
    ASSERT_TRUE(m_Manager->LoadMemoryStream("in memory", blocks, 0, writer.Build().size()));
    EXPECT_TRUE(m_Manager->IsFileLoaded("in memory"));
    ASSERT_TRUE(m_Manager->OpenSerializedFile(Path("disk")));
    int32_t id = m_Manager->InstanceIDForPathAndLocalID(Path("disk"), 1);

    char* text = nullptr;
    size_t length = 0;
    // Sends log output to memory. The text is complete only after fclose, and the log must be
    // given its default streams back before that, or it would keep a closed stream. The buffer
    // belongs to the caller and needs free.
    FILE* console = open_memstream(&text, &length);
    SetLogConsoleStreams(console, console);
    m_Manager->CloseFileStreams();
    SetLogConsoleStreams(nullptr, nullptr);
    fclose(console);
    // The disk file is the one unloaded and the memory stream the one left. The "memory source"
    // file was written but never opened, so it is not counted.
    EXPECT_STREQ(text, "Unloading 1 Unused Serialized files (Serialized files now loaded: 1 / Dirty serialized files: 0)\n");
    free(text);

    // Both stream queries run while the manager's lock is held.
    m_Manager->Lock();
    EXPECT_FALSE(m_Manager->IsStreamOpen(Path("disk")));
    EXPECT_TRUE(m_Manager->IsStreamOpen("in memory"));
    m_Manager->Unlock();
    EXPECT_EQ(m_Manager->InstanceIDForPathAndLocalID(Path("disk"), 1), id) << "IDs outlive the stream";
    TestAsset* fromMemory = Deref(m_Manager->InstanceIDForPathAndLocalID("in memory", 1));
    ASSERT_TRUE(fromMemory);
    EXPECT_EQ(fromMemory->m_Value, 2);
    TestAsset* reopened = Deref(id);
    ASSERT_TRUE(reopened) << "reopened on the next request";
    m_Manager->UnloadFile("in memory");
    EXPECT_FALSE(m_Manager->IsFileLoaded("in memory"));
}

// A level-sized load on the loading thread: preallocated IDs, integration on
// the main thread in wake order.
TEST_F(PersistentManagerTest, WholeFileLoadWithPreallocationThenIntegration)
{
    // Objects 1 and 5 refer to each other, so one of the two references points to an object not
    // yet read at that time. Arithmetic IDs make it resolvable anyway.
    WriteAssets(Path("level1"), {{1, 1, 5}, {2, 2, 0}, {5, 5, 1}});
    // Puts the range base at 102, so local IDs 1, 2 and 5 become 104, 106 and 112.
    m_Manager->GetRemapper().SetHighestInstanceID(100);
    int32_t ids[3] = {0, 0, 0};
    int32_t locals[3] = {1, 2, 5};
    // Bulk reading is done off the main thread, as in a real level load. The join comes before the
    // checks because the lambda writes into ids by reference.
    std::thread loader([&] { EXPECT_EQ(m_Manager->LoadWholeFile(Path("level1"), locals, ids, 3, true), 0); });
    loader.join();
    EXPECT_EQ(ids[0], 104);
    EXPECT_EQ(ids[1], 106);
    EXPECT_EQ(ids[2], 112);
    EXPECT_EQ(m_Manager->GetRemapper().GetHighestInstanceID(), 112);
    EXPECT_FALSE(m_Manager->GetRemapper().IsKnown(104)) << "the range is dropped after the load";
    EXPECT_EQ(gLoadThreadWakes.load(), 3);
    EXPECT_TRUE(m_Manager->HasObjectsToIntegrate());
    EXPECT_EQ(FindObjectByInstanceID(104), nullptr) << "invisible until integrated";

    m_Manager->IntegrateLoadedObjects();
    EXPECT_FALSE(m_Manager->HasObjectsToIntegrate());
    ASSERT_EQ(Wakes().size(), 3u);
    EXPECT_EQ(Wakes()[0].instanceID, 104);
    EXPECT_EQ(Wakes()[2].instanceID, 112);
    EXPECT_EQ(Wakes()[0].mode, 3);
    TestAsset* first = static_cast<TestAsset*>(FindObjectByInstanceID(104));
    ASSERT_TRUE(first);
    // Integrated objects were not obtained through Deref, so they have to be added to m_Owned by
    // hand.
    for (int32_t id : ids)
        m_Owned.push_back(FindObjectByInstanceID(id));
    EXPECT_FALSE(first->IsPersistent()) << "scene objects";
    EXPECT_EQ(first->m_Ref.GetInstanceID(), 112) << "references inside the level use the range";
    EXPECT_EQ(static_cast<TestAsset*>(FindObjectByInstanceID(112))->m_Ref.GetInstanceID(), 104);
}

// A level read on the loading thread is integrated a few objects per frame:
// each wake-up here costs 4 ms of a scripted clock, so a 10 ms budget takes
// three objects per call, in read order.
TEST_F(PersistentManagerTest, BudgetedIntegrationStopsWhenTheBudgetIsSpent)
{
    struct WakeClock : TimeSource
    {
        // Time advances only when an object wakes up, which makes the number of objects per call
        // independent of the machine's speed. After the second wake-up 8 ms have passed, below 10,
        // and after the third 12 ms, so the call stops. Seven objects therefore take calls of 3, 3
        // and 1.
        double Now() override { return 0.004 * double(Wakes().size()); }
        // Really sleeps, since sleeping does not move the scripted clock.
        void Sleep(double seconds) override { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
    } clock;
    SetTimeSource(&clock);
    WriteAssets(Path("level2"), {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}, {5, 5, 0}, {6, 6, 0}, {7, 7, 0}});
    std::thread reader([&] { EXPECT_EQ(m_Manager->LoadWholeFile(Path("level2"), nullptr, nullptr, -1, true), 0); });
    reader.join();

    std::atomic<bool> done{false};
    // The call blocks until the queue has been emptied by the main thread, so done becomes true
    // only after all the objects are integrated.
    std::thread loader([&] {
        m_Manager->AllowBudgetedIntegrationAndWait();
        done = true;
    });
    size_t most = 0;
    // Calls made before the loader gives its permission integrate nothing. That is why the largest
    // step is recorded and not the number of calls.
    while (!done)
    {
        size_t before = Wakes().size();
        m_Manager->IntegrateObjectsWithinBudget(0.010f);
        most = std::max(most, Wakes().size() - before);
        std::this_thread::yield();
    }
    loader.join();
    // The clock is a local variable, so the global pointer to it must be reset before the test
    // ends.
    SetTimeSource(nullptr);
    EXPECT_EQ(most, 3u) << "a call ends once its budget is spent";
    ASSERT_EQ(Wakes().size(), 7u);
    for (size_t i = 0; i < Wakes().size(); ++i)
    {
        EXPECT_EQ(Wakes()[i].mode, 3);
        if (i > 0)
        {
            EXPECT_GT(Wakes()[i].instanceID, Wakes()[i - 1].instanceID) << "in read order";
        }
        m_Owned.push_back(FindObjectByInstanceID(Wakes()[i].instanceID));
    }
}

// Local IDs that a preallocated range cannot hold refuse the level load
// instead of handing out IDs that overflow or belong to other objects.
TEST_F(PersistentManagerTest, PreallocatedLoadRefusesLocalIDsOutsideTheRange)
{
    // The negative one falls below the range base. The large one, doubled to form an ID, is
    // 4294967264 and does not fit into 32 bits.
    const int64_t badIDs[] = {-4, 0x7FFFFFF0};
    for (int64_t bad : badIDs)
    {
        SCOPED_TRACE(bad);
        // Each case gets its own file name, because the manager keeps streams and IDs by path.
        const std::string path = Path(bad < 0 ? "negative" : "huge");
        SerializedFileWriter writer;
        writer.AddObjectData(bad, kTestAssetClassID, "\0\0\0\0\0\0\0\0\0\0\0\0", 12);
        // Adds a valid object beside the bad one. The load is refused as a whole, so this object
        // must not be queued either.
        WriteAssets(path, {{1, 1, 0}}, writer);
        const int32_t highest = m_Manager->GetRemapper().GetHighestInstanceID();
        LogCapture log;
        EXPECT_EQ(m_Manager->LoadWholeFile(path, nullptr, nullptr, -1, true), 1);
        EXPECT_EQ(log.CountContaining("Local identifiers of '" + path + "' are out of range"), 1u);
        EXPECT_FALSE(m_Manager->HasObjectsToIntegrate());
        // A refused load must not use up any IDs.
        EXPECT_EQ(m_Manager->GetRemapper().GetHighestInstanceID(), highest);
    }
}

// A level object that refers to a local ID of its own file that the range
// does not cover (a damaged reference, or an object left out of the level's
// list) must not get an ID from arithmetic: below the range it would name an
// older object, past it an object made later.
TEST_F(PersistentManagerTest, ReferencesOutsideThePreallocatedRangeGetIDsOfTheirOwn)
{
    const std::string other = Path("other");
    m_Manager->GetRemapper().SetHighestInstanceID(100);
    const int32_t older = m_Manager->InstanceIDForPathAndLocalID(other, 1);
    ASSERT_EQ(older, 102);
    // The range starts at 104, because 102 is taken. Arithmetic would turn -1 into 102, which is
    // exactly the older object, and 50 into 204, past the three listed objects. 0x40000000 doubled
    // no longer fits into a signed 32-bit integer.
    const int32_t pathIDs[] = {-1, 50, 0x40000000};
    SerializedFileWriter writer;
    for (int i = 0; i < 3; ++i)
    {
        // The bytes are laid out by hand, because WriteAssets can store only references to objects
        // that exist. File ID 0 keeps the reference inside this file.
        const int32_t stored[3] = {i, 0, pathIDs[i]}; // m_Value, m_Ref (file ID, path ID)
        writer.AddObjectData(i + 1, kTestAssetClassID, stored, sizeof(stored));
    }
    ASSERT_TRUE(writer.WriteToFile(Path("level")));
    const int32_t levelFile = m_Manager->PathNameToFileIndex(Path("level"), true);
    ASSERT_EQ(m_Manager->LoadWholeFile(Path("level"), nullptr, nullptr, -1, true), 0);
    m_Manager->IntegrateLoadedObjects();
    const int32_t later = m_Manager->InstanceIDForPathAndLocalID(other, 2);

    ASSERT_EQ(Wakes().size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(pathIDs[i]);
        TestAsset* asset = static_cast<TestAsset*>(FindObjectByInstanceID(Wakes()[i].instanceID));
        ASSERT_TRUE(asset);
        m_Owned.push_back(asset);
        const int32_t ref = asset->m_Ref.GetInstanceID();
        EXPECT_NE(ref, older);
        EXPECT_NE(ref, later);
        EXPECT_GT(ref, 0);
        int32_t file = -1, local = 0;
        // The reference has to lead back to the level file and to the unchanged local ID, so it
        // was entered in the maps and outlived the range.
        ASSERT_TRUE(m_Manager->GetRemapper().InstanceIDToSerializedObjectIdentifier(ref, file, local));
        EXPECT_EQ(file, levelFile);
        EXPECT_EQ(local, pathIDs[i]);
    }
}

TEST_F(PersistentManagerTest, AssetReferencesAmongAFilesObjectsAreTheRemappersIDs)
{
    // Dense local IDs, of which a part is loaded (references to the others
    // get IDs of their own), and sparse ones.
    struct Case
    {
        const char* name;
        std::vector<AssetEntry> assets;
        std::vector<int32_t> load;
    };
    // In the dense case objects 3 and 5 refer to 4 and 6, which are not loaded, while 1 and 2
    // refer to loaded ones. In the sparse case the two local IDs are far apart, so a table indexed
    // by local ID would be mostly empty.
    const Case cases[] = {
        {"dense", {{1, 1, 2}, {2, 2, 3}, {3, 3, 4}, {4, 4, 5}, {5, 5, 6}, {6, 6, 1}}, {1, 2, 3, 5}},
        {"sparse", {{1, 1, 1000000}, {1000000, 2, 1}}, {1, 1000000}},
    };
    for (const Case& c : cases)
    {
        WriteAssets(Path(c.name), c.assets);
        std::vector<int32_t> ids(c.load.size());
        // Without preallocation the IDs come from the remapper's maps and remain valid after the
        // load, so the expected ones can be asked for afterwards.
        ASSERT_EQ(m_Manager->LoadWholeFile(Path(c.name), c.load.data(), ids.data(), int(ids.size()), false), 0) << c.name;
        m_Manager->IntegrateLoadedObjects();
        for (size_t j = 0; j < c.load.size(); ++j)
        {
            TestAsset* asset = static_cast<TestAsset*>(FindObjectByInstanceID(ids[j]));
            ASSERT_NE(asset, nullptr) << c.name;
            m_Owned.push_back(asset);
            int32_t refLocal = 0;
            for (const AssetEntry& entry : c.assets)
                if (entry.localID == c.load[j])
                    refLocal = entry.refLocalID;
            EXPECT_EQ(asset->m_Ref.GetInstanceID(), m_Manager->InstanceIDForPathAndLocalID(Path(c.name), refLocal))
                << c.name << " " << c.load[j];
        }
    }
}

TEST_F(PersistentManagerTest, BudgetedIntegrationTakesOneObjectPerCallAtBudgetZero)
{
    WriteAssets(Path("shared"), {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}});
    ASSERT_EQ(m_Manager->LoadWholeFile(Path("shared"), nullptr, nullptr, -1, false), 0);
    ASSERT_TRUE(m_Manager->HasObjectsToIntegrate());
    // The generous budget rules out lack of time as the reason for the empty result.
    m_Manager->IntegrateObjectsWithinBudget(1.0f);
    EXPECT_TRUE(Wakes().empty()) << "without the loader's permission nothing is integrated";

    std::atomic<bool> done{false};
    std::thread loader([&] {
        m_Manager->AllowBudgetedIntegrationAndWait();
        done = true;
    });
    std::vector<size_t> wokenAfterCall;
    while (!done)
    {
        size_t before = Wakes().size();
        // A budget of zero still takes one object once permission is given. Otherwise the waiting
        // loader would never be released.
        m_Manager->IntegrateObjectsWithinBudget(0.0f);
        EXPECT_LE(Wakes().size(), before + 1);
        std::this_thread::yield();
    }
    loader.join();
    ASSERT_EQ(Wakes().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Wakes()[i].mode, 3);
        EXPECT_EQ(Wakes()[i].instanceID, m_Manager->InstanceIDForPathAndLocalID(Path("shared"), int32_t(i + 1))) << "in read order";
        m_Owned.push_back(FindObjectByInstanceID(Wakes()[i].instanceID));
    }
}

TEST_F(PersistentManagerTest, QueuedObjectsResolveThroughTheQueue)
{
    WriteAssets(Path("f"), {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}});
    int32_t one = m_Manager->InstanceIDForPathAndLocalID(Path("f"), 1);
    int32_t two = m_Manager->InstanceIDForPathAndLocalID(Path("f"), 2);
    int32_t three = m_Manager->InstanceIDForPathAndLocalID(Path("f"), 3);
    // Brings object 3 into memory beforehand, so the list load below has one entry to skip.
    ASSERT_TRUE(Deref(three));
    Wakes().clear();

    int32_t list[3] = {one, two, three};
    m_Manager->LoadObjectList(list, 3);
    // Returns the object without integrating it, so no wake-up is recorded yet.
    Object* queued = m_Manager->LoadObject(two);
    ASSERT_TRUE(queued);
    EXPECT_EQ(m_Manager->LoadObject(two), queued) << "the queued object, not a second read";
    EXPECT_EQ(gLoadThreadWakes.load(), 2) << "the object in memory was skipped";

    // The main thread's dereference integrates just that object.
    EXPECT_EQ(Deref(two), queued);
    ASSERT_EQ(Wakes().size(), 1u);
    EXPECT_EQ(Wakes()[0].instanceID, two);
    EXPECT_EQ(Wakes()[0].mode, 3);
    // Object 1 is still waiting. Taking one object out must not drain the queue or lose the rest.
    EXPECT_TRUE(m_Manager->HasObjectsToIntegrate());
    m_Manager->IntegrateLoadedObjects();
    m_Owned.push_back(FindObjectByInstanceID(one));
    EXPECT_TRUE(FindObjectByInstanceID(one));
}

// An ID named twice in one bulk load (a list that repeats it, or a damaged
// object table that lists a local ID twice) is read once: a second object
// under the same instance ID would be lost from the map when integrated.
TEST_F(PersistentManagerTest, BulkLoadsReadAnIDNamedTwiceOnce)
{
    WriteAssets(Path("f"), {{1, 1, 0}, {2, 2, 0}});
    const int32_t one = m_Manager->InstanceIDForPathAndLocalID(Path("f"), 1);
    const int32_t listed[2] = {one, one};
    m_Manager->LoadObjectList(listed, 2);
    EXPECT_EQ(gLoadThreadWakes.load(), 1);

    SerializedFileWriter writer;
    writer.AddObjectData(1, kTestAssetClassID, "\0\0\0\0\0\0\0\0\0\0\0\0", 12);
    writer.AddObjectData(2, kTestAssetClassID, "\0\0\0\0\0\0\0\0\0\0\0\0", 12);
    std::vector<uint8_t> bytes = writer.Build();
    // Version 9 with 20-byte entries: the second entry's local ID follows the
    // first entry; it is made 1 too.
    const size_t table = 20 + sizeof("3.4.0f5") + 4 + 4 + 4 + 4;
    // Confirms that the computed offset really hits the second entry's local ID. If the layout
    // changes, the test stops here instead of altering some other byte.
    ASSERT_EQ(bytes[table + 20], 2);
    bytes[table + 20] = 1;
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), int(bytes.size()), Path("twice")));
    const bool preallocate[] = {false, true};
    // Both ways of assigning IDs are tried on the damaged file. Nothing is integrated in between,
    // so the objects of all loads gather in the queue.
    for (bool pre : preallocate)
    {
        SCOPED_TRACE(pre);
        gLoadThreadWakes = 0;
        ASSERT_EQ(m_Manager->LoadWholeFile(Path("twice"), nullptr, nullptr, -1, pre), 0);
        EXPECT_EQ(gLoadThreadWakes.load(), 1);
    }

    m_Manager->IntegrateLoadedObjects();
    std::set<int32_t> woken;
    for (const WakeRecord& wake : Wakes())
    {
        EXPECT_TRUE(woken.insert(wake.instanceID).second) << "woken once: " << wake.instanceID;
        m_Owned.push_back(FindObjectByInstanceID(wake.instanceID));
    }
    // One object comes from "f", one from the load with mapped IDs and one from the preallocated
    // load, which uses an ID of its own for the same local ID.
    EXPECT_EQ(woken.size(), 3u);
}

TEST_F(PersistentManagerTest, OtherThreadsResolveThroughTheQueue)
{
    WriteAssets(Path("f"), {{1, 1, 0}});
    int32_t id = m_Manager->InstanceIDForPathAndLocalID(Path("f"), 1);
    Object* fromThread = nullptr;
    // Off the main thread the object is read but only queued, so the thread gets a usable pointer
    // while the global map stays unchanged.
    std::thread other([&] { fromThread = ResolveInstanceIDAnyThread(id); });
    other.join();
    ASSERT_TRUE(fromThread);
    EXPECT_EQ(FindObjectByInstanceID(id), nullptr) << "read on another thread: queued, not yet in the map";
    EXPECT_EQ(ResolveInstanceIDAnyThread(id), fromThread) << "the main thread integrates it";
    m_Owned.push_back(fromThread);
    EXPECT_EQ(FindObjectByInstanceID(id), fromThread);
}

// Clearing references to objects stored in no file keeps persistent ones.
TEST_F(PersistentManagerTest, RemapClearsOnlyNonPersistentUnmappedReferences)
{
    // The table is empty, so both IDs count as unmapped and only the persistence check separates
    // them. The file "somewhere" does not exist: being registered for a path and local ID is
    // enough.
    RemapFunctorVectorMap::RemapTable table;
    RemapFunctorVectorMap functor(&table, RemapFunctorVectorMap::kClearNonPersistentReferences);
    int32_t persistent = m_Manager->InstanceIDForPathAndLocalID("somewhere", 3);
    EXPECT_EQ(functor.GenerateInstanceID(persistent, 0), persistent);
    EXPECT_EQ(functor.GenerateInstanceID(-20, 0), 0);
}

// Files of every layout our writer makes open and load the same way.
TEST_F(PersistentManagerTest, EveryWrittenLayoutLoads)
{
    struct Layout
    {
        const char* name;
        UInt32 version;
        bool bigEndian;
        bool wideIDs;
    };
    const Layout layouts[] = {{"v9", 9, false, false}, {"v8", 8, false, false}, {"v9 wide", 9, false, true}, {"v8 wide", 8, false, true}};
    for (const Layout& layout : layouts)
    {
        SCOPED_TRACE(layout.name);
        SerializedFileWriterSettings settings;
        settings.version = layout.version;
        settings.bigEndian = layout.bigEndian;
        settings.wideLocalIDs = layout.wideIDs;
        SerializedFileWriter writer(settings);
        // The two objects refer to each other, so in each layout both a forward and a backward
        // reference are followed.
        WriteAssets(Path(layout.name), {{3, 30, 8}, {8, 80, 3}}, writer);
        TestAsset* three = Deref(m_Manager->InstanceIDForPathAndLocalID(Path(layout.name), 3));
        ASSERT_TRUE(three);
        EXPECT_EQ(three->m_Value, 30);
        TestAsset* eight = Deref(three->m_Ref.GetInstanceID());
        ASSERT_TRUE(eight);
        EXPECT_EQ(eight->m_Value, 80);
        EXPECT_EQ(eight->m_Ref.GetInstanceID(), three->GetInstanceID()) << "a cycle through the file";
    }

    // The other byte order opens, but no class reads its objects: they keep
    // their constructed values and the size check says so.
    SerializedFileWriterSettings swapped;
    swapped.bigEndian = true;
    SerializedFileWriter writer(swapped);
    WriteAssets(Path("swapped"), {{1, 10, 0}}, writer);
    ASSERT_TRUE(m_Manager->OpenSerializedFile(Path("swapped")));
    LogCapture log;
    TestAsset* asset = Deref(m_Manager->InstanceIDForPathAndLocalID(Path("swapped"), 1));
    ASSERT_TRUE(asset);
    // The stored value is 10, so 0 shows that the constructed value was kept. The object is still
    // returned, and the message is the only sign of the mismatch.
    EXPECT_EQ(asset->m_Value, 0);
    EXPECT_EQ(log.CountContaining("Mismatched serialization in the builtin class 'TestAsset'. (Read 0 bytes but expected 12 bytes)"), 1u);
}

// The loading thread asks what an instance ID names (a script component's
// read checks its script reference so) while the main thread makes objects,
// which enter the instance-ID map under the object lock: the loading
// thread's lookups take that lock too. The answers are checked here; the
// race itself shows under ThreadSanitizer.
TEST_F(PersistentManagerTest, LoadingThreadLookupsTakeTheObjectLock)
{
    Object* known = Object::CreateObjectFromClassID(kTestAssetClassID, 0, nullptr, kCreateLocked);
    const SInt32 knownID = known->GetInstanceID();
    const int kMade = 20000;
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    // Failures are counted on the loading thread and checked once after the join.
    std::atomic<int> wrong{0};
    std::thread loader([&] {
        started = true;
        while (!stop)
        {
            if (ClassIDOfAvailableObject(knownID) != kTestAssetClassID || !IsObjectAvailable(knownID))
                ++wrong;
            // The IDs the main thread is handing out right now.
            for (SInt32 k = 1; k <= 64; ++k)
                if (int classID = ClassIDOfAvailableObject(knownID - 2 * k); classID != -1 && classID != kTestAssetClassID)
                    ++wrong;
        }
    });
    // Waits until the loading thread runs, so that its lookups overlap with the creation below.
    while (!started)
        std::this_thread::yield();
    std::vector<Object*> made;
    for (int i = 0; i < kMade; ++i)
        made.push_back(Object::CreateObjectFromClassID(kTestAssetClassID, 0, nullptr, kCreateLocked));
    stop = true;
    loader.join();
    EXPECT_EQ(0, wrong.load());
    // The objects are destroyed only after the loading thread has ended, because its checks expect
    // the known object to exist throughout.
    for (Object* object : made)
        DestroySingleObject(object);
    DestroySingleObject(known);
}
