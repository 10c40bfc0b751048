// The movie module's decoder on its own (no player, no managed runtime), so
// the sanitizer runs take it too: what a late call converts and passes
// over, and where sound a file leaves out is placed.
#include "PlatformDependent/Linux/Movie/MovieFileDecoder.h"
#include "Runtime/Threads/StartRefusal.h"
#include "tests/Support/LoopbackHttpServer.h"
#include "tests/Support/LoopbackTlsServer.h"
#include "tests/Support/UnderProcessLimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

TEST(MovieFileDecoding, OnlyThePictureShownIsConvertedAndAFarLateCallPassesOverToTheLastKeyPicture)
{
    MovieFileDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(VEXEL_TEST_MOVIE, error)) << error;
    EXPECT_EQ(1, decoder.ConvertedPictures());
    // 24 pictures a second: by 0.49 s pictures 0 to 11 are due, one shown.
    decoder.DecodeUntil(0.49);
    EXPECT_EQ(12, decoder.PictureNumber());
    EXPECT_EQ(2, decoder.ConvertedPictures()) << "the pictures passed by were converted too";
    EXPECT_EQ(0, decoder.SkippedPictures());

    // A call 0.8 s late (a frame that took that long): the key pictures
    // come every half second (0, 12, 24), so the decoder goes to picture 24
    // without decoding 13 to 23, and shows picture 31, the one due at 1.3 s.
    decoder.DecodeUntil(1.3);
    EXPECT_EQ(32, decoder.PictureNumber());
    EXPECT_EQ(3, decoder.ConvertedPictures());
    EXPECT_EQ(12, decoder.SkippedPictures());

    // The same picture as a decoder that was never late.
    MovieFileDecoder steady;
    ASSERT_TRUE(steady.Open(VEXEL_TEST_MOVIE, error)) << error;
    for (double t = 0.0; t < 1.3; t += 0.04)
        steady.DecodeUntil(t);
    steady.DecodeUntil(1.3);
    EXPECT_EQ(32, steady.PictureNumber());
    EXPECT_EQ(0, steady.SkippedPictures());
    EXPECT_TRUE(steady.Picture() == decoder.Picture()) << "passing over changed the picture shown";
    EXPECT_EQ(0, decoder.DamagedPackets());

    decoder.DecodeUntil(10.0);
    EXPECT_EQ(36, decoder.PictureNumber());
    EXPECT_TRUE(decoder.Ended(1.5));
}

// The sound a file leaves out, before its start or in a hole, is placed as
// silence as the pictures reach it: the stream always has sound ahead of
// the clock, however long the gap.
TEST(MovieFileDecoding, SoundALateStartOrAHoleLeavesOutIsSilenceAheadOfTheClock)
{
    for (const char* gap : {"late=0.6", "late=2.0", "hole=1.6-2.9", "hole=1.4-3.4"})
    {
        SCOPED_TRACE(gap);
        MovieFileDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.Open(std::string(VEXEL_MOVIES_FOLDER) + "/beeps-" + gap + ".mkv", error)) << error;
        std::vector<int16_t> taken(size_t(kMovieAudioRate) * kMovieAudioChannels);
        double worst = 1e9;
        size_t takenSoFar = 0;
        for (double t = 0.0; t < 3.6; t += 0.02)
        {
            decoder.DecodeUntil(t);
            worst = std::min(worst, decoder.SoundLength() - t);
            // The audio kit takes what the clock has played.
            const size_t due = size_t(t * kMovieAudioRate);
            if (due > takenSoFar)
                takenSoFar += decoder.TakeAudio(taken.data(), due - takenSoFar);
        }
        EXPECT_GE(worst, 0.2) << "the clock came within " << worst << " s of the end of the sound placed";
    }
}

namespace
{
    std::string ReadWholeFile(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string TempFolder()
    {
        char folder[] = "/tmp/vexel-movie-decoder-XXXXXX";
        return mkdtemp(folder) ? folder : "/tmp";
    }
}

// A local movie whose data stops short of the length its container
// declares (a file written short, or cut while it plays) says so at its
// end, as a lost connection does; a whole one ends with nothing to say.
TEST(MovieFileDecoding, AFileShortOfItsDeclaredLengthOrCutWhileItPlaysSaysSoAtItsEnd)
{
    const std::string whole = ReadWholeFile(VEXEL_SWEEP_MOVIE);
    ASSERT_GT(whole.size(), 100000u);
    const std::string folder = TempFolder();
    const std::string path = folder + "/m.mkv";
    struct Case
    {
        const char* name;
        size_t written; // bytes in the file when it opens
        long cutTo;     // the file cut to this many bytes after its first picture; -1: never
        const char* says; // a regular expression; empty: whole
    };
    const Case cases[] = {
        {"whole", whole.size(), -1, ""},
        {"written to half", whole.size() / 2, -1, "its data ends at 2\\.[0-9] s of the 6\\.0 s it declares"},
        {"written to nine tenths", whole.size() * 9 / 10, -1, "its data ends at 5\\.[0-9] s of the 6\\.0 s it declares"},
        {"cut to half", whole.size(), long(whole.size() / 2), "the file was cut to [0-9]+ of its [0-9]+ bytes while it played"},
        {"cut to nothing", whole.size(), 0, "the file was cut to 0 of its [0-9]+ bytes while it played"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, c.written);
        MovieFileDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.Open(path, error)) << error;
        if (c.cutTo >= 0)
        {
            ASSERT_EQ(0, truncate(path.c_str(), off_t(c.cutTo)));
        }
        for (double t = 0.0; t < 8.0 && !decoder.Ended(t); t += 0.1)
            decoder.DecodeUntil(t);
        EXPECT_TRUE(std::regex_match(decoder.ReadError(), std::regex(c.says))) << decoder.ReadError();
    }
    std::filesystem::remove_all(folder);
}

// A pipe nobody writes opens at once and its first read waits, asking the
// give-up question, so that the movie's thread ends when it is given up.
TEST(MovieFileDecoding, APipeNobodyWritesWaitsAskingWhetherToGiveUp)
{
    const std::string folder = TempFolder();
    const std::string path = folder + "/pipe.mkv";
    ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
    struct Asked
    {
        int times = 0;
        int64_t received = -1;
    } asked;
    MovieFileDecoder decoder;
    std::string error;
    auto giveUpOnTheFifth = [](void* data) { return ++static_cast<Asked*>(data)->times >= 5 ? 1 : 0; };
    auto received = [](void* data, int64_t bytes) { static_cast<Asked*>(data)->received = bytes; };
    EXPECT_FALSE(decoder.Open(path, error, giveUpOnTheFifth, received, &asked));
    EXPECT_EQ(5, asked.times);
    EXPECT_EQ(0, asked.received);
    EXPECT_NE(std::string::npos, error.find("could not be opened")) << error;
    std::filesystem::remove_all(folder);
}

// A network movie's server must show a certificate the system's
// authorities (here: the test's own) vouch for; one signed by itself is
// refused with the reason, before a request is sent.
TEST(MovieFileDecoding, AServersCertificateMustBeVouchedForByATrustedAuthority)
{
    const std::string whole = ReadWholeFile(VEXEL_TEST_MOVIE);
    const std::string folder = TempFolder();
    for (bool vouched : {true, false})
    {
        SCOPED_TRACE(vouched ? "signed by a trusted authority" : "signed by itself");
        const std::string authority = folder + "/authority.pem";
        LoopbackTlsServer server(whole, vouched ? authority : std::string());
        SetMovieCertificateAuthorities(vouched ? authority : std::string());
        MovieFileDecoder decoder;
        std::string error;
        const bool opened = decoder.Open(server.Url("/m.mkv"), error);
        SetMovieCertificateAuthorities(std::string());
        EXPECT_EQ(vouched, opened) << error;
        if (vouched)
        {
            EXPECT_EQ(1, server.Requests());
            EXPECT_EQ(64, decoder.Width());
        }
        else
        {
            EXPECT_EQ(0, server.Requests());
            EXPECT_TRUE(std::regex_match(error, std::regex("The movie https://127\\.0\\.0\\.1:[0-9]+/m\\.mkv could not be opened: "
                                                           "the server's certificate was refused \\(.+\\)")))
                << error;
        }
    }
    std::filesystem::remove_all(folder);
}

// Redirects out of HTTP are refused, and said as what they are.
TEST(MovieFileDecoding, ARedirectToAFileOrAnotherProtocolIsRefusedAndSaidSo)
{
    for (const char* to : {"file:///etc/passwd", "ftp://127.0.0.1/m.mkv", "data:video/x-matroska;base64,AAAA"})
    {
        SCOPED_TRACE(to);
        LoopbackHttpServer server([to](const HttpTestRequest&) {
            HttpTestResponse response;
            response.status = 302;
            response.headers = {{"Location", to}};
            return response;
        });
        MovieFileDecoder decoder;
        std::string error;
        EXPECT_FALSE(decoder.Open(server.Url("/m.mkv"), error));
        const std::string protocol = std::string(to).substr(0, std::string(to).find(':'));
        EXPECT_EQ("The movie " + server.Url("/m.mkv") + " could not be opened: the server sent it on to a " + protocol +
                      ": address, which a network movie may not follow",
                  error);
    }
}

// A network movie whose reading thread is refused for the limit on
// processes and threads is not played, and its line names the limit (it
// said only "no thread"): the decoder lives in a module the player loads,
// which links none of the engine. It hands back the system's code and what
// it was starting; the player's side reads them (MovieDecoder::Open).
TEST(MovieFileDecoding, ANetworkMovieWithoutItsReadingThreadNamesTheLimit)
{
    const std::string movie = ReadWholeFile(VEXEL_TEST_MOVIE);
    ASSERT_FALSE(movie.empty());
    LoopbackHttpServer server([&movie](const HttpTestRequest&) {
        HttpTestResponse response;
        response.body = movie;
        return response;
    });
    const std::string url = server.Url("/m.mkv");
    EXPECT_EQ(0, CheckUnderAProcessLimitOfOne([&url] {
        MovieFileDecoder decoder;
        std::string error;
        if (decoder.Open(url, error))
            return 1;
        if (decoder.StartError() != EAGAIN || error != "the thread that reads the movie")
            return 3;
        if ("The movie cannot be played: " + ReadStartRefusal(error, decoder.StartError()).Text() !=
            "The movie cannot be played: cannot start the thread that reads the movie: the limit on a user's processes and "
                     "threads (RLIMIT_NPROC, ulimit -u) is 1, and the user's processes and threads have reached it")
        {
            fprintf(stderr, "said: %s\n", error.c_str());
            return 2;
        }
        return 0;
    })) << "1: opened, 2: what was said, 3: what was handed back, 253: threw";
}

// Pictures larger than a movie may have are refused as too large, not as
// damage: the file is whole.
TEST(MovieFileDecoding, PicturesLargerThanAMovieMayHaveAreRefusedAsTooLarge)
{
    MovieFileDecoder decoder;
    std::string error;
    EXPECT_FALSE(decoder.Open(VEXEL_WIDE_MOVIE, error));
    EXPECT_EQ(std::string("The movie ") + VEXEL_WIDE_MOVIE +
                  " cannot be played: its pictures are 4112 x 16, larger than the 4096 x 4096 a movie may have",
              error);
}
