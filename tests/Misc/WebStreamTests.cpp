/*
 * Tests the web stream from its header to the finished files. The header tests call the parser on
 * plain bytes. Most stream tests feed a built container to a `DrivenWebStream` and run the
 * decompression steps themselves, so that the state between two steps can be checked; the last
 * test uses the real thread instead. The driven tests call `UpdateAllWebStreams` before they look
 * at ready levels or the directory. File contents are mostly noise, which keeps the compressed
 * size close to the data's and so makes it predictable how many chunks a container fills.
 */
#include "Runtime/Misc/CompressedFileStream.h"
#include "Runtime/Misc/VexelWebStream.h"
#include "tests/Misc/DrivenWebStream.h"
#include "tests/Misc/WebContainerWriter.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <cstring>

namespace
{
    const char* const kCantParseHeader = "Invalid Vexel Web File (Can't parse header).";

    int Parse(const Bytes& bytes, WebStreamHeader& header)
    {
        return ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size());
    }

    int Parse(const Bytes& bytes)
    {
        WebStreamHeader header;
        return Parse(bytes, header);
    }

    Bytes Concat(Bytes a, const Bytes& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // Files A and B whose ends make the two levels: 1000 and 300000.
    Bytes TwoLevelData()
    {
        // Built only to measure the directory: 44 bytes less the 20 of the files leaves 24. A then
        // gets 976 bytes and ends at 1000, and B's 299000 end at 300000. The names here must be as
        // long as those in the real data.
        const Bytes head = BuildDecompressedData({{"A", Bytes(10)}, {"B", Bytes(10)}});
        const uint32_t aStart = uint32_t(head.size()) - 20;
        return BuildDecompressedData({{"A", NoiseBytes(1000 - aStart, 1)}, {"B", NoiseBytes(299000, 2)}});
    }

    Bytes TwoLevelContainer(const Bytes& data)
    {
        ContainerHeaderLayout layout;
        layout.levelsNeededFirst = 1;
        // The uncompressed ends are exactly those of A and B and must change with `TwoLevelData`.
        // The compressed ends are round numbers, not measured from the stream.
        layout.levels = {{5000, 1000}, {310000, 300000}};
        return BuildWebContainer(data, layout);
    }

    std::vector<std::string> Names(VexelWebStream& stream)
    {
        std::vector<std::string> names;
        for (const CompressedFileEntry& entry : stream.GetStream().GetDirectory())
            names.push_back(entry.name);
        return names;
    }

    // Hands out a fixed number of blocks, then fails.
    class LimitedAllocator : public BaseAllocator
    {
    public:
        explicit LimitedAllocator(int blocks) : m_Left(blocks) {}
        // With one block, the first call sees 1 and gets memory, the second sees 0 and gets null,
        // and so does each call after it.
        void* Allocate(size_t size) override { return m_Left-- > 0 ? malloc(size) : nullptr; }
        void Deallocate(void* p) override { free(p); }
        bool ShouldUseDefaultAllocator(size_t, int) override { return false; }
        bool Owns(void*, size_t) override { return true; }

    private:
        int m_Left;
    };
}

TEST(WebStreamHeader, SignatureTruncationsAndVersions)
{
    ContainerHeaderLayout layout;
    layout.version = 1;
    layout.firstText = "first";
    layout.secondText = "second";
    layout.value = 77;
    layout.levelsNeededFirst = 1;
    layout.levels = {{100, 1000}, {200, 3000}};
    const Bytes v1 = BuildContainerHeader(layout, 9999);
    layout.version = 2;
    const Bytes v2 = BuildContainerHeader(layout, 9999);
    // Only version 2 writes the container size, a field of four bytes, though 9999 was passed for
    // both.
    ASSERT_EQ(v1.size() + 4, v2.size());

    WebStreamHeader header;
    ASSERT_EQ(kWebStreamHeaderParsed, Parse(v1, header));
    EXPECT_EQ(1, header.version);
    EXPECT_EQ("first", header.firstText);
    EXPECT_EQ("second", header.secondText);
    EXPECT_EQ(77u, header.value);
    EXPECT_EQ(uint32_t(v1.size()), header.headerSize);
    EXPECT_EQ(0u, header.containerSize);
    ASSERT_EQ(2u, header.levels.size());
    EXPECT_EQ(std::make_pair(200u, 3000u), header.levels[1]);
    ASSERT_EQ(kWebStreamHeaderParsed, Parse(v2, header));
    EXPECT_EQ(9999u, header.containerSize);

    // Every shorter piece needs more bytes.
    for (size_t n = 0; n < v2.size(); ++n)
        EXPECT_EQ(kWebStreamHeaderNeedsMoreData, Parse(Bytes(v2.begin(), v2.begin() + long(n)))) << n << " bytes";

    Bytes other = v2;
    // Only the last letter of the signature changes and its closing zero stays, so a match of the
    // first seven letters must not be enough.
    memcpy(other.data(), "VexelWex", 8);
    EXPECT_EQ(kWebStreamHeaderInvalid, Parse(other));
    // Five bytes of the right signature would ask for more data. Here the text has already ended
    // as another one, so waiting could not help.
    EXPECT_EQ(kWebStreamHeaderInvalid, Parse(Bytes{'a', 0, 1, 2, 3}));

    layout.levelsNeededFirst = 3; // more than the two levels
    EXPECT_EQ(kWebStreamHeaderInvalid, Parse(BuildContainerHeader(layout, 0)));
}

TEST(WebStreamHeader, HugeLevelCountInASmallHeaderAllocatesNothing)
{
    ContainerHeaderLayout layout;
    layout.firstText = "";
    layout.secondText = "";
    layout.version = 1;
    layout.levelsNeededFirst = 0;
    layout.padding = 9;
    Bytes bytes = BuildContainerHeader(layout, 0);
    // The fields take 9 + 4 + 1 + 1 + 4 + 4 + 4 + 4 = 31 bytes and the padding 9. The level count
    // therefore starts at 27, and the header size at 19.
    ASSERT_EQ(40u, bytes.size());
    // The level count: 0x7FFFFFFF pairs would be 16 GB.
    const size_t countAt = 9 + 4 + 1 + 1 + 4 + 4 + 4;
    bytes[countAt] = 0x7F;
    bytes[countAt + 1] = bytes[countAt + 2] = bytes[countAt + 3] = 0xFF;

    WebStreamHeader header;
    EXPECT_EQ(kWebStreamHeaderInvalid, Parse(bytes, header));
    // The capacity is checked, not the size: a vector that was enlarged and then cleared would
    // still show the memory it took.
    EXPECT_EQ(0u, header.levels.capacity());
    EXPECT_FALSE(header.parsed);

    // A header size that says the header is smaller than its own fields.
    bytes[countAt] = bytes[countAt + 1] = bytes[countAt + 2] = 0;
    // One level needs 8 more bytes, so the fields end at 39, inside the real 40. The count is then
    // good, and the header size set next is the only fault left.
    bytes[countAt + 3] = 1;
    // The header size is stored high byte first just before the four-byte `levelsNeededFirst`, so
    // its lowest byte is five before the count.
    bytes[countAt - 5] = 20; // header size 20
    EXPECT_EQ(kWebStreamHeaderInvalid, Parse(bytes, header));
}

TEST(WebStream, ChunksAreTakenWholeWhileTheDownloadRuns)
{
    LogCapture log;
    const Bytes data = BuildDecompressedData({{"noise", NoiseBytes(280000, 3)}});
    Bytes container = BuildWebContainer(data);
    // Keeps the resize below from cutting the real container short.
    ASSERT_LT(container.size(), 300000u);
    // Bytes past the announced size (trailing padding) are ignored.
    const size_t headerSize = container.size() - LzmaCompress(data).size();
    container.resize(300000, 0xAB);

    DrivenWebStream s;
    s.Feed(container, false);
    // 300000 is 2 * 131072 + 37856. The last chunk is not full, and while the download runs more
    // bytes may still be added to it.
    EXPECT_EQ((std::vector<int>{131072, 131072, 37856}), s->GetQueuedChunkSizes());
    EXPECT_EQ(VexelWebStream::kStepAgain, s->DecompressionStep());
    EXPECT_TRUE(s->IsHeaderParsed());
    EXPECT_EQ(VexelWebStream::kStepAgain, s->DecompressionStep());
    // Two full chunks are used up and only the partly filled one is left, so the step waits
    // instead of taking it.
    EXPECT_EQ(VexelWebStream::kStepWait, s->DecompressionStep());
    EXPECT_EQ((std::vector<int>{37856}), s->GetQueuedChunkSizes());
    EXPECT_EQ(int(262144 - headerSize), s->GetPayloadBytesProcessed());

    // An empty piece marked as the last one brings no bytes, but it lets the next step take the
    // partly filled chunk.
    s.stream->FeedDownloadedData(nullptr, 0, true);
    EXPECT_EQ(VexelWebStream::kStepAgain, s->DecompressionStep());
    EXPECT_TRUE(s->GetQueuedChunkSizes().empty());
    EXPECT_EQ(VexelWebStream::kStepEnded, s->DecompressionStep());
    EXPECT_TRUE(s->IsDone());
    EXPECT_EQ(nullptr, s->GetError());
    // The padding counts as processed payload, though it adds nothing to the decompressed size
    // checked below.
    EXPECT_EQ(int(300000 - headerSize), s->GetPayloadBytesProcessed());

    ASSERT_EQ(data.size(), s.Memory().GetDecompressedSoFar());
    Bytes back(data.size());
    ASSERT_TRUE(s.Memory().CopyDecompressedData(0, back.data(), uint32_t(back.size())));
    EXPECT_TRUE(back == data);
}

TEST(WebStream, FeedingInSmallPiecesFillsChunksInOrder)
{
    const Bytes data = BuildDecompressedData({{"f", NoiseBytes(200000, 4)}});
    const Bytes container = BuildWebContainer(data);
    DrivenWebStream s;
    // 777 does not divide the chunk size, so pieces cross chunk borders. The piece at 130536 puts
    // 536 bytes in the first chunk and 241 in the second.
    for (size_t at = 0; at < container.size(); at += 777)
    {
        const size_t n = std::min<size_t>(777, container.size() - at);
        s->FeedDownloadedData(container.data() + at, int(n), false);
    }
    s->FeedDownloadedData(nullptr, 0, true);
    EXPECT_EQ(VexelWebStream::kStepEnded, s.Run());
    EXPECT_EQ(nullptr, s->GetError());
    Bytes back(data.size());
    ASSERT_TRUE(s.Memory().CopyDecompressedData(0, back.data(), uint32_t(back.size())));
    EXPECT_TRUE(back == data);
}

TEST(WebStream, AHugeAnnouncedDictionaryStillDecodes)
{
    // The dictionary is sized by the data, not by the 4 GB the properties ask.
    const Bytes data = BuildDecompressedData({{"f", NoiseBytes(20000, 8)}});
    Bytes container = BuildWebContainer(data);
    const size_t properties = container.size() - LzmaCompress(data).size();
    // The first property byte packs lc, lp and pb and stays as it is. The next four hold the
    // dictionary size, which becomes 0xFFFFFFFF.
    for (size_t i = 1; i <= 4; ++i)
        container[properties + i] = 0xFF;
    DrivenWebStream s;
    s.Feed(container, true);
    EXPECT_EQ(VexelWebStream::kStepEnded, s.Run());
    EXPECT_EQ(nullptr, s->GetError());
    Bytes back(data.size());
    ASSERT_TRUE(s.Memory().CopyDecompressedData(0, back.data(), uint32_t(back.size())));
    EXPECT_TRUE(back == data);
}

TEST(WebStream, FailuresEndTheStreamWithTheirTexts)
{
    LogCapture log;
    const Bytes data = BuildDecompressedData({{"f", NoiseBytes(5000, 5)}});
    const Bytes container = BuildWebContainer(data);
    const size_t headerSize = container.size() - LzmaCompress(data).size();

    // One byte less than the 13 that stand before the compressed data: 5 of properties and 8 of
    // size.
    Bytes twelve(container.begin(), container.begin() + long(headerSize + 12));
    Bytes badProperties = container;
    badProperties[headerSize] = 0xFF; // lc/lp/pb beyond their ranges
    Bytes corrupt = container;
    // Starting at 13 leaves the properties and the size intact, so the failure comes from decoding
    // the data and not from the step before it.
    for (size_t i = headerSize + 13; i < headerSize + 40; ++i)
        corrupt[i] = 0xFF;
    // What is left decodes without an error but ends too early. This is the only case here that is
    // done and still has an error.
    Bytes shortStream(container.begin(), container.end() - 1000);
    ContainerHeaderLayout bigHeader;
    // The padding alone fills a whole chunk, so the first chunk cannot hold the complete header.
    bigHeader.padding = 131072;
    const Bytes hugeHeader = BuildWebContainer(data, bigHeader);
    Bytes otherSignature = container;
    otherSignature[0] = 'X';

    struct Case
    {
        const char* what;
        Bytes bytes;
        const char* error;
        bool done;
    } cases[] = {
        {"12 LZMA bytes", twelve, "Invalid Vexel Web File (Couldn't Decode Properties).", false},
        {"bad properties", badProperties, "Invalid Vexel Web File (Couldn't Decode Properties).", false},
        {"corrupt data", corrupt, "Invalid Vexel Web File (Decompression Failure).", false},
        {"short stream", shortStream, "Bad file length.", true},
        {"header past the first chunk", hugeHeader, kCantParseHeader, false},
        {"another signature", otherSignature, kCantParseHeader, false},
    };
    for (const Case& c : cases)
    {
        DrivenWebStream s;
        s.Feed(c.bytes, true);
        EXPECT_EQ(VexelWebStream::kStepEnded, s.Run()) << c.what;
        ASSERT_NE(nullptr, s->GetError()) << c.what;
        EXPECT_STREQ(c.error, s->GetError()) << c.what;
        EXPECT_EQ(c.done, s->IsDone()) << c.what;
        EXPECT_TRUE(s->IsFinished()) << c.what;
        // The update could raise the ready levels, so the zero below means something only after
        // it.
        UpdateAllWebStreams();
        EXPECT_EQ(0, s->GetReadyLevels()) << c.what;
    }
}

TEST(WebStream, LevelsBecomeReadyAsTheirBytesArrive)
{
    const Bytes data = TwoLevelData();
    ASSERT_EQ(300000u, data.size());
    const Bytes container = TwoLevelContainer(data);

    DrivenWebStream s;
    // Taken while this stream is already being updated, hence the `- 1` once all of its levels are
    // ready.
    const int updatedBefore = CountUpdatedWebStreams();
    s.Feed(container, false);
    EXPECT_EQ(VexelWebStream::kStepAgain, s->DecompressionStep());
    const uint32_t first = s.Memory().GetDecompressedSoFar();
    // One chunk of noise gives far more than A's 1000 bytes but not all of B. The two checks hold
    // the test to that state, on which the expectations below depend.
    ASSERT_GE(first, 1000u);
    ASSERT_LT(first, 300000u);
    UpdateAllWebStreams();
    EXPECT_EQ(1, s->GetReadyLevels());
    EXPECT_TRUE(s->IsFirstLevelsReady());
    // Only the files whose bytes are all there are listed.
    EXPECT_EQ((std::vector<std::string>{"A"}), Names(*s.stream));
    // Blocks are made as the data reaches them.
    const uint32_t blocks = s.Memory().GetBlockCount();
    // The table has its full length from the start: the division rounds down, and the extra block
    // holds the remainder. The last pointer is still null, as the data has not come that far.
    ASSERT_EQ(300000u / CompressedFileStreamMemory::kBlockSize + 1, blocks);
    EXPECT_EQ(nullptr, s.Memory().GetBlocks()[blocks - 1]);

    s->FeedDownloadedData(nullptr, 0, true);
    EXPECT_EQ(VexelWebStream::kStepEnded, s.Run());
    UpdateAllWebStreams();
    EXPECT_EQ(2, s->GetReadyLevels());
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Names(*s.stream));
    EXPECT_EQ(1000u, s->GetStream().GetDirectory()[0].end);
    EXPECT_EQ(300000u, s->GetStream().GetDirectory()[1].end);
    // Every level ready: the stream is no longer updated each frame.
    EXPECT_EQ(updatedBefore - 1, CountUpdatedWebStreams());
    // The container's size here is the one its version 2 header announces, header and LZMA stream
    // together.
    EXPECT_EQ(int(container.size()), s->GetExpectedSize());
}

// Each case's data is compressed as it is, so the header and the LZMA stream are good and only the
// directory inside is wrong. In the second case offset and size add up to 16 in 32 bits, which
// lies inside the 214 bytes of data, so a check of the wrapped sum alone would let it pass.
TEST(WebStream, DirectoriesBeyondTheDataAreRefused)
{
    LogCapture log;
    struct Case
    {
        const char* what;
        Bytes data;
    } cases[] = {
        {"entry past the end", Concat(BuildDirectory({{"a", 20, 5000}}), Bytes(200))},
        {"offset past the end", Concat(BuildDirectory({{"a", 0xFFFFFFF0u, 0x20}}), Bytes(200))},
        {"count the bytes cannot hold", Concat(BuildDirectory(std::vector<RawEntry>()), Bytes(20))},
        {"name without its end", Bytes{0, 0, 0, 1, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}},
    };
    cases[2].data[0] = 0x7F; // 0x7F000000 entries in 24 bytes
    for (const Case& c : cases)
    {
        DrivenWebStream s;
        s.Feed(BuildWebContainer(c.data), true);
        s.Run();
        UpdateAllWebStreams();
        EXPECT_STREQ("Invalid Vexel Web File (Can't read Directory).", s->GetError()) << c.what;
        EXPECT_EQ(0, s->GetReadyLevels()) << c.what;
        EXPECT_TRUE(Names(*s.stream).empty()) << c.what;
    }
}

TEST(WebStream, AFailedBlockAllocationStopsTheStream)
{
    testing::internal::CaptureStdout();
    LogCapture log;
    const Bytes data = BuildDecompressedData({{"f", NoiseBytes(250000, 6)}});
    const Bytes lzma = LzmaCompress(data);
    // Declared before the stream that is given its address, so it is destroyed after it.
    LimitedAllocator allocator(1);
    CompressedFileStreamMemory stream(&allocator);
    // The stream is fed the bare LZMA data, property bytes first, with no web header before it.
    stream.Decompress(lzma.data(), uint32_t(lzma.size()));
    EXPECT_STREQ("Could not allocate small decompress buffer block", stream.GetError());
    // What could not be kept is not counted, and nothing more is taken.
    EXPECT_EQ(0u, stream.GetDecompressedSoFar());
    // The same good bytes again: after a failure they must not start the decoding anew.
    stream.Decompress(lzma.data(), uint32_t(lzma.size()));
    EXPECT_EQ(0u, stream.GetDecompressedSoFar());
    char byte;
    EXPECT_FALSE(stream.CopyDecompressedData(0, &byte, 1));
    testing::internal::GetCapturedStdout();
}

TEST(WebStream, TheDecompressionThreadRunsTheSteps)
{
    const Bytes data = TwoLevelData();
    const Bytes container = TwoLevelContainer(data);
    VexelWebStream* stream = new VexelWebStream(nullptr, 0);
    stream->AddRef();
    stream->Start();
    // 100000 bytes do not fill a chunk of 131072, so the data crosses to the thread with a chunk
    // still partly filled.
    stream->FeedDownloadedData(container.data(), 100000, false);
    stream->FeedDownloadedData(container.data() + 100000, int(container.size() - 100000), true);
    stream->WaitForDecompression();
    EXPECT_TRUE(stream->IsDone());
    EXPECT_EQ(nullptr, stream->GetError());
    // Both levels are ready though the test never calls `UpdateAllWebStreams`; waiting for the
    // decompression is enough.
    EXPECT_EQ(2, stream->GetReadyLevels());
    stream->Release();

    // What a download that blocks until it is done calls: the whole data is
    // there afterwards, not cut short.
    stream = new VexelWebStream(nullptr, 0);
    stream->AddRef();
    stream->Start();
    stream->FeedDownloadedData(container.data(), int(container.size()), true);
    // Called straight after the last bytes are fed, with no wait between, so the thread may still
    // have all of its work to do.
    stream->StopAndReleaseData();
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_EQ(nullptr, stream->GetError());
    EXPECT_EQ(2, stream->GetReadyLevels());
    stream->Release();
}
