/*
 * Exercises the download cache from a stream's first bytes on disk to the indexing, expiry and
 * eviction of finished entries. Fixture tests run on their own documents folder under a fixed
 * clock; containers are built in memory and fed either straight to a driven stream or through
 * CreateWWW with a fake platform download. Files unpack into a locked folder under Temp and move
 * to Shared once the container has been read to its end, so the tests compare folder listings and
 * "__info" texts after each stage. Clock and cache manager are shared by the whole process, so the
 * fixture sets the clock and restarts the cache for each test.
 */
#include "Runtime/Export/WWW.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/CompressedFileStreamDiskCache.h"
#include "Runtime/Misc/VexelWebStream.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/SHA1.h"
#include "tests/Misc/DrivenWebStream.h"
#include "tests/Misc/TempDocumentsFolder.h"
#include "tests/Misc/WebContainerWriter.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <ftw.h>
#include <unistd.h>

inline namespace caching_tests
{
    // Ages are measured from this moment: an entry written at kNow - 149 * kDay is 149 days old
    // however long the test takes.
    const SInt32 kNow = 1800000000;
    const SInt32 kDay = 86400;
    SInt32 FixedNow() { return kNow; }

    // nftw gives its callback no user pointer, so the list being filled is reached through this
    // global. FilesBelow sets it at the start of a walk, and two walks must not run at the same
    // time.
    std::vector<std::string>* gFound = nullptr;
    int CollectFile(const char* path, const struct stat*, int type, struct FTW*)
    {
        // Folders are left out, so an empty folder does not show up in a listing. Symbolic links
        // count as files.
        if (type == FTW_F || type == FTW_SL)
            gFound->push_back(path);
        // A non-zero result would stop the walk.
        return 0;
    }

    // Every file below the folder, with paths relative to it.
    std::vector<std::string> FilesBelow(const std::string& folder)
    {
        std::vector<std::string> found;
        gFound = &found;
        // FTW_PHYS reports links instead of following them. If the folder does not exist, nftw
        // fails at once and the list stays empty, the same result as for a folder without files.
        nftw(folder.c_str(), &CollectFile, 16, FTW_PHYS);
        // Cuts the folder and the slash after it: "/tmp/c/x/A" below "/tmp/c" becomes "x/A". The
        // folder must therefore be passed without a trailing slash.
        for (std::string& path : found)
            path = path.substr(folder.size() + 1);
        // The order of the walk depends on the file system. Sorted by bytes, capital letters come
        // before the underscore, so "__info" and "__lock" follow "A", "B" and "C" in the expected
        // lists.
        std::sort(found.begin(), found.end());
        return found;
    }

    std::string ReadText(const std::string& path)
    {
        std::string text;
        ReadStringFromFile(&text, path);
        return text;
    }

    Bytes ReadBytes(const std::string& path)
    {
        const std::string text = ReadText(path);
        return Bytes(text.begin(), text.end());
    }

    // A documents folder of its own, a fixed clock, and the cache started
    // afresh on it.
    class CacheTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The clock goes first, because the scan that ResetCache starts judges the age of
            // entries by it.
            SetCachingClock(&FixedNow);
            ResetCache();
        }
        void TearDown() override
        {
            // A scan may still be using the clock and the folder, so it has to end before the
            // clock is taken away and the folder member is destroyed.
            GetCachingManager().GetCurrentCache().WaitForScan();
            SetCachingClock(nullptr);
        }

        void ResetCache()
        {
            // The index is filled by a scan at start; the wait makes sure a test sees it finished
            // and not still growing. A test that puts entries on disk by hand calls this again to
            // have them found.
            GetCachingManager().Reset();
            Cache().WaitForScan();
        }
        DownloadCache& Cache() { return GetCachingManager().GetCurrentCache(); }
        std::string CacheRoot() { return m_Folder.Documents() + "/VexelCache"; }
        // Finished entries, one folder each, named by DownloadCache::GetEntryName.
        std::string Shared() { return CacheRoot() + "/Shared"; }
        // Folders of streams that are still unpacking, each with a "__lock" file held by its
        // stream.
        std::string Temp() { return CacheRoot() + "/Temp"; }

        // An entry folder whose "__info" says when it was written.
        std::string MakeEntry(const std::string& name, SInt32 time, int size)
        {
            const std::string folder = Shared() + "/" + name;
            CreateDirectoryRecursive(folder);
            const std::string info = "-1\n" + std::to_string(time) + "\n1\ndata\n";
            WriteBytesToFile(info.data(), int(info.size()), folder + "/__info");
            // The data file fills the entry up to `size` bytes in all. With time 30 the info text
            // takes 13 bytes, so a size of 30 leaves 17 for the data. `size` must not be smaller
            // than the info text, or the negative difference becomes a huge size_t.
            const std::string data(size_t(size - int(info.size())), 'x');
            WriteBytesToFile(data.data(), int(data.size()), folder + "/data");
            return folder;
        }

        // Built before SetUp runs, so the cache starts on this folder, and destroyed after
        // TearDown.
        TempDocumentsFolder m_Folder{"cache"};
        LogCapture m_Log;
    };

    // A, B and a file C that spans more than one decompression step.
    std::vector<ContainedFile> ThreeFiles(uint32_t seed)
    {
        // The same seed gives the same bytes, so a test can call this once for the container and
        // again for the expected content. The three files use up three seeds in a row, which is
        // why the seeds in the tests lie 10 or more apart.
        return {{"A", NoiseBytes(100, seed)}, {"B", NoiseBytes(100, seed + 1)}, {"C", NoiseBytes(300000, seed + 2)}};
    }

    // The download the platform would make: its bytes arrive as the test
    // hands them over.
    class FakeDownload : public WWW
    {
    public:
        // The count starts at 0: nobody holds the download until Retain is called, and the Release
        // that brings the count back to 0 deletes it.
        FakeDownload(const char* url, bool cached, int version) : WWW(cached, version), m_Count(0) { SetUrl(url); }
        void Receive(const UInt8* bytes, size_t size, bool final)
        {
            // Growing the vector can move its bytes, so a pointer from GetData or GetPartialData
            // is good only until the next call. The last call of a transfer passes null with size
            // 0, which inserts nothing.
            m_Data.insert(m_Data.end(), bytes, bytes + size);
            // Set before feeding, so that IsDownloadFinished already answers true while the stream
            // takes the final piece.
            m_Finished = final;
            FeedWebStream(final);
        }

        void Retain() override { ++m_Count; }
        void Release() override
        {
            if (--m_Count <= 0)
                delete this;
        }
        const UInt8* GetData() override { return m_Data.data(); }
        const UInt8* GetPartialData() override { return m_Data.data(); }
        int GetSize() override { return int(m_Data.size()); }
        int GetPartialSize() override { return int(m_Data.size()); }
        double GetETA() override { return 0.0; }
        void LockPartialData() override {}
        void UnlockPartialData() override {}
        void Cancel() override {}
        // With a stream attached, the end of the transfer is not enough: the stream has to say
        // that it is finished. Without one, the transfer flag decides.
        bool IsDone() override { return GetWebStream() ? GetWebStream()->IsFinished() : m_Finished; }
        float GetProgress() override { return 0.0f; }
        float GetUploadProgress() override { return 1.0f; }
        const char* GetError() override { return nullptr; }
        std::string GetCacheKey() override { return GetUrl(); }
        bool IsDownloadFinished() override { return m_Finished; }
        void StopStream() override {}
        int GetDataAccessKind() override { return 2; }

    private:
        int m_Count;
        bool m_Finished = false;
        Bytes m_Data;
    };

    WWW* CreateFakeDownload(const char* url, const void*, int, const std::map<std::string, std::string>&, bool cached, int version)
    {
        // Post data and headers are dropped. The new download has no reference yet; Download takes
        // the first.
        return new FakeDownload(url, cached, version);
    }

    // Downloads the container through the engine's download path, in pieces;
    // `cut` ends the transfer early.
    FakeDownload* Download(const std::string& url, int version, const Bytes& container, size_t cut = 0)
    {
        FakeDownload* download = static_cast<FakeDownload*>(CreateWWW(url, nullptr, 0, {}, true, version));
        // This reference belongs to the caller, who must Release it when done with the download
        // and its stream.
        download->Retain();
        const size_t total = cut ? cut : container.size();
        // A container of 120000 bytes goes in as 50000, 50000 and 20000. None of these pieces is
        // marked final; the end is reported by an empty piece of its own.
        for (size_t at = 0; at < total; at += 50000)
            download->Receive(container.data() + at, std::min<size_t>(50000, total - at), false);
        download->Receive(nullptr, 0, true);
        // Unpacking may still be going on when the last bytes are in. The wait lets the caller
        // look at the stream's result at once.
        if (VexelWebStream* stream = static_cast<VexelWebStream*>(download->GetWebStream()))
            stream->WaitForDecompression();
        return download;
    }
}

TEST_F(CacheTest, FilesAreWrittenAsTheirBytesArriveThenMovedIntoPlace)
{
    const Bytes data = BuildDecompressedData(ThreeFiles(10), 1000);
    DrivenWebStream s("http://example.test/bundles/three.vx?session=5", 2);
    const std::string temp = s.Disk().GetTempFolder();
    ASSERT_EQ(Temp(), DeleteLastPathNameComponent(temp));
    // Held locked while it is written: the clean-up leaves it alone.
    EXPECT_TRUE(IsFileOrFolderLocked(temp));

    const Bytes container = BuildWebContainer(data);
    s.Feed(container, false);
    // A single step while the transfer is still open, which catches the temp folder with some
    // files complete and one not.
    EXPECT_EQ(VexelWebStream::kStepAgain, s->DecompressionStep());
    // A (1000-1099) and B (1100-1199) came in one piece and are complete;
    // C is open, part-written.
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "__lock"}), FilesBelow(temp));
    EXPECT_TRUE(ReadBytes(temp + "/A") == ThreeFiles(10)[0].data);
    EXPECT_TRUE(ReadBytes(temp + "/B") == ThreeFiles(10)[1].data);
    // The bytes are all in already; this reports only that the transfer has ended.
    s->FeedDownloadedData(nullptr, 0, true);
    ASSERT_EQ(VexelWebStream::kStepEnded, s.Run());
    ASSERT_EQ(nullptr, s->GetError());
    EXPECT_TRUE(s->IsDone());
    UpdateAllWebStreams();
    EXPECT_EQ(1, s->GetReadyLevels());

    // The whole address (without its query) and the version name the entry.
    const std::string name = ComputeSHA1Hex("http://example.test/bundles/three.vx@2", 38);
    const std::string entry = Shared() + "/" + name;
    EXPECT_FALSE(IsDirectoryCreated(temp));
    // The finished entry has an "__info" and no "__lock": the lock belongs to the time of writing.
    ASSERT_EQ((std::vector<std::string>{"A", "B", "C", "__info"}), FilesBelow(entry));
    EXPECT_TRUE(ReadBytes(entry + "/C") == ThreeFiles(10)[2].data);
    // The second line is the time of writing, the third the number of files, and their names
    // follow one to a line.
    EXPECT_EQ("-1\n1800000000\n3\nA\nB\nC\n", ReadText(entry + "/__info"));
    const std::vector<CacheEntry> index = Cache().GetEntries();
    ASSERT_EQ(1u, index.size());
    EXPECT_EQ(entry, index[0].path);
    EXPECT_EQ(kNow, index[0].time);
    // "__info" is counted too: its text takes 3 + 11 + 2 + 6 = 22 bytes, on top of 100 + 100 +
    // 300000 for the files.
    EXPECT_EQ(300200 + 22, index[0].size);
}

TEST_F(CacheTest, ACachedDownloadLandsInTheCacheAndASecondReplacesIt)
{
    InstallWebStreams();
    WWWServices services = GetWWWServices();
    // The platform's factory is swapped in a copy of the services, so the others stay as
    // InstallWebStreams left them.
    services.createPlatformWWW = &CreateFakeDownload;
    SetWWWServices(services);
    const std::string url = "http://127.0.0.1/level.vx";
    const std::string entry = Shared() + "/" + DownloadCache::GetEntryName(url, 7);
    // A SHA-1 digest has 20 bytes, written as 40 hex digits.
    ASSERT_EQ(40u, DownloadCache::GetEntryName(url, 7).size());

    FakeDownload* first = Download(url, 7, BuildWebContainer(BuildDecompressedData(ThreeFiles(20))));
    EXPECT_TRUE(first->IsDone());
    first->Release();
    ASSERT_TRUE(IsFileCreated(entry + "/__info"));
    EXPECT_TRUE(ReadBytes(entry + "/C") == ThreeFiles(20)[2].data);

    // The same address and version give the same entry name. The listing below must show D without
    // A, B and C: the old folder is replaced as a whole, not merged with the new one.
    FakeDownload* second = Download(url, 7, BuildWebContainer(BuildDecompressedData({{"D", NoiseBytes(5000, 40)}})));
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(nullptr, static_cast<VexelWebStream*>(second->GetWebStream())->GetError());
    second->Release();
    EXPECT_EQ((std::vector<std::string>{DownloadCache::GetEntryName(url, 7) + "/D", DownloadCache::GetEntryName(url, 7) + "/__info"}),
              FilesBelow(Shared()));
    EXPECT_TRUE(FilesBelow(Temp()).empty());

    // A transfer that fails half-way still ends its stream: the download is
    // done, with the stream's error, and nothing reaches the cache.
    const Bytes other = BuildWebContainer(BuildDecompressedData(ThreeFiles(30)));
    FakeDownload* failed = Download("http://127.0.0.1/other.vx", 1, other, other.size() / 2);
    EXPECT_TRUE(failed->IsDone());
    // Read before Release, which deletes the download.
    EXPECT_STREQ("Bad file length.", static_cast<VexelWebStream*>(failed->GetWebStream())->GetError());
    failed->Release();
    EXPECT_FALSE(IsDirectoryCreated(Shared() + "/" + DownloadCache::GetEntryName("http://127.0.0.1/other.vx", 1)));
    EXPECT_TRUE(FilesBelow(Temp()).empty());
    SetWWWServices(WWWServices{});
}

TEST_F(CacheTest, WithoutRoomNothingIsWritten)
{
    // A alone is 100 bytes, as many as the limit, yet not even A is written: the listing at the
    // end shows nothing but the lock file.
    Cache().SetMaximumBytes(100);
    DrivenWebStream s("http://127.0.0.1/big.vx", 0);
    s.Feed(BuildWebContainer(BuildDecompressedData(ThreeFiles(50))), true);
    EXPECT_EQ(VexelWebStream::kStepEnded, s.Run());
    EXPECT_STREQ("Not enough space in cache to write file.", s->GetError());
    EXPECT_EQ((std::vector<std::string>{"__lock"}), FilesBelow(s.Disk().GetTempFolder()));
}

TEST_F(CacheTest, DirectoriesOutOfOrderOrWithUnsafeNamesAreRefused)
{
    auto WithDirectory = [&](const std::vector<RawEntry>& entries) {
        Bytes data = BuildDirectory(entries);
        // Padded to 1200 bytes so that the ranges named below, which end at 1199 at the latest,
        // lie inside the data. That leaves order, overlap and names as the grounds for refusal.
        data.resize(1200, 'z');
        return data;
    };
    // In "overlapping", A covers 1000 to 1149 while B starts at 1100. In "twice the same", the
    // ranges 1000-1049 and 1050-1099 are in order and apart, so only the repeated name is wrong.
    // "__lock" would clash with the stream's own lock file.
    struct Case
    {
        const char* what;
        Bytes data;
    } cases[] = {
        {"unsorted", WithDirectory({{"B", 1100, 100}, {"A", 1000, 100}})},
        {"overlapping", WithDirectory({{"A", 1000, 150}, {"B", 1100, 100}})},
        {"parent folder", WithDirectory({{"../x", 1000, 100}})},
        {"absolute", WithDirectory({{"/x", 1000, 100}})},
        {"empty", WithDirectory({{"", 1000, 100}})},
        {"lock file", WithDirectory({{"__lock", 1000, 100}})},
        {"twice the same", WithDirectory({{"A", 1000, 50}, {"A", 1050, 50}})},
    };
    for (const Case& c : cases)
    {
        {
            // Lives in a block of its own so that it is gone before the folders are listed; a
            // living stream would still show its "__lock".
            DrivenWebStream s("http://127.0.0.1/bad.vx", 0);
            s.Feed(BuildWebContainer(c.data), true);
            EXPECT_EQ(VexelWebStream::kStepEnded, s.Run()) << c.what;
            EXPECT_STREQ("Invalid Vexel Web File (Can't read Directory).", s->GetError()) << c.what;
        }
        // Nothing written anywhere, and the temp folder went with the stream.
        EXPECT_TRUE(FilesBelow(CacheRoot()).empty()) << c.what;
    }
}

TEST_F(CacheTest, WithoutADocumentsFolderNothingIsCached)
{
    // The current folder is the data folder: nothing may land there.
    const std::string savedCwd = GetCurrentDirectory();
    // A relative path would end up in the current folder, so that is pointed at the test's root,
    // where a stray file shows in the listing below.
    SetCurrentDirectory(m_Folder.Root());
    SetPlayerFolderSource(nullptr);
    EXPECT_EQ("", GetCachePath("Shared", true));
    EXPECT_EQ("", GetCachingManager().GetTempFolder());
    {
        DrivenWebStream s("http://127.0.0.1/nowhere.vx", 0);
        s.Feed(BuildWebContainer(BuildDecompressedData(ThreeFiles(70))), true);
        EXPECT_EQ(VexelWebStream::kStepEnded, s.Run());
        EXPECT_STREQ("Couldn't write to cache file!", s->GetError());
    }
    EXPECT_TRUE(FilesBelow(m_Folder.Root()).empty());
    // The current folder belongs to the whole process, so later tests would inherit it.
    SetCurrentDirectory(savedCwd);
}

TEST_F(CacheTest, AFailedWriteIsReported)
{
    // A large write fails at once; a small one only when the file is closed.
    for (const char* file : {"C", "A"})
    {
        DrivenWebStream s("http://127.0.0.1/full.vx", 0);
        // Writes to /dev/full fail for lack of space. The link sits where the stream will create
        // its file, so it has to be in place before the first byte is fed.
        ASSERT_EQ(0, symlink("/dev/full", (s.Disk().GetTempFolder() + "/" + file).c_str()));
        s.Feed(BuildWebContainer(BuildDecompressedData(ThreeFiles(60))), true);
        EXPECT_EQ(VexelWebStream::kStepEnded, s.Run()) << file;
        EXPECT_STREQ("Couldn't write to cache file!", s->GetError()) << file;
        EXPECT_FALSE(IsDirectoryCreated(Shared() + "/" + DownloadCache::GetEntryName("http://127.0.0.1/full.vx", 0))) << file;
    }
}

TEST_F(CacheTest, FreeingSpaceDeletesTheOldestUnlockedEntriesFirst)
{
    // By kNow, entries written at second 10, 20 or 30 would be decades old. At second 100 they are
    // fresh, and their times matter only for the order of deletion.
    SetCachingClock([] { return SInt32(100); });
    Cache().AddEntry(MakeEntry("t30", 30, 30), 30);
    Cache().AddEntry(MakeEntry("t10", 10, 30), 30);
    Cache().AddEntry(MakeEntry("t20", 20, 30), 30);
    Cache().SetMaximumBytes(100);
    ASSERT_EQ(90, Cache().GetBytesUsed());

    // With 90 of 100 bytes used, 50 more do not fit. Without t10 it is 60 + 50 = 110, still too
    // much; without t20 it is 30 + 50 = 80, so t30 can stay.
    EXPECT_TRUE(Cache().FreeSpace(50));
    EXPECT_FALSE(IsDirectoryCreated(Shared() + "/t10"));
    EXPECT_FALSE(IsDirectoryCreated(Shared() + "/t20"));
    EXPECT_TRUE(IsDirectoryCreated(Shared() + "/t30"));
    EXPECT_EQ(30, Cache().GetBytesUsed());

    // A locked entry stays, and without another to delete the request fails.
    File lock;
    ASSERT_TRUE(lock.Open(Shared() + "/t30/data", File::kReadPermission));
    ASSERT_TRUE(lock.Lock(File::kExclusiveLock, false));
    // 30 + 80 = 110 is over the limit, so t30 would have to go.
    EXPECT_FALSE(Cache().FreeSpace(80));
    EXPECT_TRUE(IsDirectoryCreated(Shared() + "/t30"));
    lock.Close();
}

TEST_F(CacheTest, StartingIndexesEntriesDropsExpiredOnesAndCleansTemp)
{
    // The limit is 150 days, or 12960000 seconds, the distance between kNow and the expiration
    // time expected in the "__info" text below. 151 days is too old, 149 is not.
    MakeEntry("old", kNow - 151 * kDay, 40);
    MakeEntry("recent", kNow - 149 * kDay, 50);
    CreateDirectoryRecursive(Shared() + "/unknown"); // no "__info": time 0
    WriteBytesToFile("abc", 3, Shared() + "/unknown/x");

    CreateDirectoryRecursive(Temp() + "/nolock");
    WriteBytesToFile("1", 1, Temp() + "/nolock/A");
    CreateDirectoryRecursive(Temp() + "/unlocked");
    WriteBytesToFile("", 0, Temp() + "/unlocked/__lock");
    CreateDirectoryRecursive(Temp() + "/locked");
    File lock;
    // The third temp folder's lock is held through this handle, unlike the first, which has no
    // lock file, and the second, whose lock file nobody holds. It must stay open across
    // ResetCache, since closing it gives up the lock.
    ASSERT_TRUE(lock.Open(Temp() + "/locked/__lock", File::kWritePermission));
    ASSERT_TRUE(lock.Lock(File::kExclusiveLock, false));

    ResetCache();
    EXPECT_FALSE(IsDirectoryCreated(Shared() + "/old"));
    const std::vector<CacheEntry> index = Cache().GetEntries();
    ASSERT_EQ(2u, index.size());
    // Entries come oldest first. "unknown" is kept although its time of 0 would make it expired by
    // age alone.
    EXPECT_EQ(Shared() + "/unknown", index[0].path);
    EXPECT_EQ(0, index[0].time);
    EXPECT_EQ(Shared() + "/recent", index[1].path);
    // 50 bytes for "recent" and 3 for "unknown"; the "__info" directly in Shared is not counted.
    EXPECT_EQ(53, Cache().GetBytesUsed());
    EXPECT_EQ(kNow + DownloadCache::kExpirationDelay, Cache().GetExpirationTime());
    EXPECT_EQ("1812960000\n1\n0\n", ReadText(Shared() + "/__info"));

    EXPECT_FALSE(IsDirectoryCreated(Temp() + "/nolock"));
    EXPECT_FALSE(IsDirectoryCreated(Temp() + "/unlocked"));
    EXPECT_TRUE(IsDirectoryCreated(Temp() + "/locked"));
    lock.Close();

    // The stored expiration time is kept at the next start.
    WriteBytesToFile("12345\n", 6, Shared() + "/__info");
    ResetCache();
    // 12345 is long past by the fixed clock and comes back all the same: a start takes the stored
    // time and does not work out a new one.
    EXPECT_EQ(12345, Cache().GetExpirationTime());
}

// Needs no fixture, since a name is computed from the address and the version without any cache
// folder.
TEST(CacheEntryNames, TheWholeAddressAndTheVersionNameAnEntry)
{
    const std::string url = "http://a.test/x/data.vx";
    // Version 0 adds nothing to the address. Version 3 adds "@3", so the hash below covers 23 + 2
    // = 25 characters.
    EXPECT_EQ(ComputeSHA1Hex(url.data(), url.size()), DownloadCache::GetEntryName(url, 0));
    EXPECT_EQ(ComputeSHA1Hex("http://a.test/x/data.vx@3", 25), DownloadCache::GetEntryName(url, 3));
    EXPECT_NE(DownloadCache::GetEntryName(url, 0), DownloadCache::GetEntryName(url, 3));
    // A query changes no name; another server or folder does.
    EXPECT_EQ(DownloadCache::GetEntryName(url, 3), DownloadCache::GetEntryName(url + "?token=abc/def", 3));
    EXPECT_NE(DownloadCache::GetEntryName(url, 0), DownloadCache::GetEntryName("http://b.test/y/data.vx", 0));
}
