// A cached container download end to end: the platform download fetches it
// from a loopback server, the web stream decompresses it on its thread into
// the download cache, and the loop's container stage reports its levels.
#include "PlatformDependent/iPhonePlayer/PlatformWWW.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Misc/VexelWebStream.h"
#include "Runtime/Utilities/File.h"
#include "tests/Misc/TempDocumentsFolder.h"
#include "tests/Misc/WebContainerWriter.h"
#include "tests/Support/HttpPump.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/LoopbackHttpServer.h"

#include <gtest/gtest.h>
#include <cstdlib>

inline namespace cached_download_tests
{
    // The transfers and the loop's container stage, as the host and the
    // player loop turn them each frame, until the condition holds.
    template<class Condition>
    bool RunFramesUntil(Condition condition)
    {
        return PumpHttpUntil(condition, [] { GetPlayerLoopHooks().UpdateContainerStreams(); });
    }

    std::string ReadText(const std::string& path)
    {
        std::string text;
        ReadStringFromFile(&text, path);
        return text;
    }

    class CachedDownload : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            GetCachingManager().Reset();
            GetCachingManager().GetCurrentCache().WaitForScan();
            InstallWebStreams();
            InstallPlatformWWW();
        }
        void TearDown() override
        {
            RunFramesUntil([] { return GetHttpConnectionCount() == 0; });
            SetWWWServices(WWWServices{});
            ResetPlayerLoopHooks();
        }

        // Downloads the URL as a cached download of that version, to the end
        // of its decompression; the ready levels.
        int Fetch(const std::string& url, int version)
        {
            WWW* www = CreateWWW(url, nullptr, -1, {}, true, version);
            www->Retain();
            EXPECT_TRUE(RunFramesUntil([&] { return www->IsDone(); }));
            VexelWebStream* stream = static_cast<VexelWebStream*>(www->GetWebStream());
            int ready = -1;
            if (stream)
            {
                stream->WaitForDecompression();
                EXPECT_EQ(nullptr, stream->GetError());
                ready = stream->GetReadyLevels();
            }
            www->Release();
            return ready;
        }

        TempDocumentsFolder m_Folder{"download"};
        LogCapture m_Log;
    };
}

TEST_F(CachedDownload, AContainerIsCachedUnderItsAddressAndVersionAndReplacedByTheNextDownload)
{
    int served = 0;
    LoopbackHttpServer server([&](const HttpTestRequest&) {
        const std::string tag = ++served == 1 ? "first" : "second";
        ContainerHeaderLayout layout;
        layout.levelsNeededFirst = 1;
        const Bytes data = BuildDecompressedData({{"level0", Bytes(tag.begin(), tag.end())}, {"level1", NoiseBytes(200000, 9)}});
        layout.levels = {{100, 200}, {300000, uint32_t(data.size())}};
        const Bytes container = BuildWebContainer(data, layout);
        HttpTestResponse response;
        response.body.assign(container.begin(), container.end());
        return response;
    });
    const std::string url = server.Url("/bundles/world.vx");
    const std::string entry = m_Folder.Documents() + "/VexelCache/Shared/" + DownloadCache::GetEntryName(url, 4);

    EXPECT_EQ(2, Fetch(url + "?session=1", 4));
    EXPECT_EQ("first", ReadText(entry + "/level0"));
    EXPECT_EQ("-1\n", ReadText(entry + "/__info").substr(0, 3));

    EXPECT_EQ(2, Fetch(url + "?session=2", 4));
    EXPECT_EQ("second", ReadText(entry + "/level0"));
    // Indexed once, at the size of the download that replaced it.
    const std::vector<CacheEntry> index = GetCachingManager().GetCurrentCache().GetEntries();
    ASSERT_EQ(1u, index.size());
    EXPECT_EQ(entry, index[0].path);
    EXPECT_EQ(index[0].size, GetCachingManager().GetCurrentCache().GetBytesUsed());
}
