// A movie's own thread without the player (no managed runtime, no drawing),
// so the sanitizer runs take its hand-over: the newest ask answered and its
// picture taken, a handle given up at any point, and the same pictures and
// sound as the decoder driven on the caller's thread.
#include "PlatformDependent/Linux/Movie/MovieThread.h"
#include "tests/Classes/HeldMovieModule.h"
#include "Runtime/Threads/StartThread.h"
#include "Runtime/Threads/Thread.h"
#include "tests/Support/UnderProcessLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

TEST(MovieThread, OnlyTheNewestAskIsDecodedAndItsPictureIsTheOneTaken)
{
    HeldMovieModule::InPlace held(true);
    MovieThread movie("held.mkv", false, nullptr);
    movie.WaitForOpening(5.0);
    std::string error;
    ASSERT_TRUE(movie.Opened(error)) << error;
    EXPECT_EQ(8, movie.Width());
    EXPECT_FALSE(movie.HasAudio());
    std::vector<uint8_t> picture;
    int number = 0;
    ASSERT_TRUE(movie.TakePicture(picture, number, true));
    EXPECT_EQ(1, number) << "the opening hands over the first picture";
    ASSERT_EQ(8u * 8u * 4u, picture.size());
    EXPECT_FALSE(movie.TakePicture(picture, number, true)) << "nothing newer yet";

    // Three asks while the first is held up: the second is never decoded.
    HeldMovieModule::Hold(true);
    movie.Ask(0.1);
    ASSERT_TRUE(HeldMovieModule::Await([] { return HeldMovieModule::s_Inside > 0; }));
    movie.Ask(0.2);
    movie.Ask(0.3);
    EXPECT_FALSE(movie.TakePicture(picture, number, false));
    EXPECT_EQ(0.0, movie.LatestAnswer().time) << "no answer while held";
    HeldMovieModule::Hold(false);
    movie.WaitForAnswer(5.0);
    const MovieThread::Answer answer = movie.LatestAnswer();
    EXPECT_EQ(0.3, answer.time);
    EXPECT_TRUE(answer.reached);
    EXPECT_FALSE(answer.ended);
    EXPECT_EQ((std::vector<double>{0.1, 0.3}), HeldMovieModule::Get(HeldMovieModule::s_Asked));
    ASSERT_TRUE(movie.TakePicture(picture, number, true));
    EXPECT_EQ(HeldMovieModule::NumberAt(0.3), number);
    EXPECT_EQ(HeldMovieModule::LevelOf(number), picture[0]);

    movie.Ask(1.6);
    movie.WaitForAnswer(5.0);
    EXPECT_TRUE(movie.LatestAnswer().ended);
    EXPECT_EQ(0, HeldMovieModule::Get(HeldMovieModule::s_MainThreadCalls));
}

// A handle given up while its movie opens, while a step is held up, or
// while the thread waits for an ask: the thread's wait ends (the decoder
// hears the give-up) and it closes the movie itself. Over many movies,
// every one opened is closed.
TEST(MovieThread, AHandleGivenUpAtAnyPointEndsItsThreadsWaitAndTheThreadClosesTheMovie)
{
    HeldMovieModule::InPlace held(true);
    const char* points[] = {"opening", "decoding", "waiting for an ask"};
    for (int round = 0; round < 30; ++round)
    {
        const int point = round % 3;
        SCOPED_TRACE(points[point]);
        const int opened = HeldMovieModule::Get(HeldMovieModule::s_Opened);
        HeldMovieModule::HoldOpening(point == 0);
        HeldMovieModule::Hold(point == 1);
        auto movie = std::make_unique<MovieThread>("held.mkv", false, nullptr);
        if (point == 0)
            ASSERT_TRUE(HeldMovieModule::Await([] { return HeldMovieModule::s_Inside > 0; }));
        else
        {
            movie->WaitForOpening(5.0);
            movie->Ask(0.5);
            if (point == 1)
                ASSERT_TRUE(HeldMovieModule::Await([] { return HeldMovieModule::s_Inside > 0; }));
            else
                movie->WaitForAnswer(5.0);
        }
        movie.reset();
        // Still held: only the give-up ends the wait.
        EXPECT_TRUE(HeldMovieModule::Await([opened] { return HeldMovieModule::s_Closed == opened + 1; }))
            << "the movie was not closed";
    }
    HeldMovieModule::Hold(false);
    HeldMovieModule::HoldOpening(false);
    EXPECT_EQ(30, HeldMovieModule::Get(HeldMovieModule::s_Opened));
    EXPECT_EQ(30, HeldMovieModule::Get(HeldMovieModule::s_Closed));
    EXPECT_EQ(0, HeldMovieModule::Get(HeldMovieModule::s_ClosedOnMain)) << "a movie was closed on the test's thread";
}

// Asked the same times, the thread gives the pictures and the sound the
// decoder gives when driven directly: the hand-over changes nothing a run
// that must repeat would see.
TEST(MovieThread, TheTestMovieGivesThePicturesAndSoundOfTheDecoderDrivenDirectly)
{
    MovieDecoder direct;
    std::string error;
    ASSERT_TRUE(direct.Open(VEXEL_TEST_MOVIE, error)) << error;
    MovieThread movie(VEXEL_TEST_MOVIE, false, nullptr);
    movie.WaitForOpening(5.0);
    ASSERT_TRUE(movie.Opened(error)) << error;
    ASSERT_TRUE(movie.HasAudio());
    EXPECT_EQ(direct.Width(), movie.Width());
    EXPECT_EQ(direct.Length(), movie.Length());
    std::vector<uint8_t> picture;
    int number = 0;
    ASSERT_TRUE(movie.TakePicture(picture, number, true));
    std::vector<int16_t> fromThread(4096 * 2), fromDirect(4096 * 2);
    for (double time = 0.0; time < 1.7; time += 0.07)
    {
        SCOPED_TRACE(time);
        movie.Ask(time);
        movie.WaitForAnswer(5.0);
        const MovieThread::Answer answer = movie.LatestAnswer();
        ASSERT_EQ(time, answer.time);
        EXPECT_EQ(direct.DecodeUntil(time), answer.reached);
        EXPECT_EQ(direct.Ended(time), answer.ended);
        EXPECT_EQ(direct.SoundEnded(), answer.soundEnded);
        EXPECT_EQ(direct.SoundLength(), answer.soundLength);
        movie.TakePicture(picture, number, true);
        EXPECT_EQ(direct.PictureNumber(), number);
        EXPECT_TRUE(std::equal(picture.begin(), picture.end(), direct.Picture())) << "another picture";
        const size_t taken = movie.TakeAudio(fromThread.data(), 1000);
        ASSERT_EQ(direct.TakeAudio(fromDirect.data(), 1000), taken);
        EXPECT_TRUE(std::equal(fromThread.begin(), fromThread.begin() + taken * 2, fromDirect.begin())) << "other sound";
    }
    EXPECT_TRUE(movie.LatestAnswer().ended);
}

namespace
{
    size_t CountThreads()
    {
        size_t count = 0;
        std::error_code error;
        for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error))
            ++count;
        return count;
    }

    template <typename Done>
    bool AwaitFor(Done done)
    {
        for (int i = 0; i < 500 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }

    // A resolver that answers nothing until it is let go, counting lookups.
    std::mutex gResolverLock;
    std::condition_variable gResolverChanged;
    bool gResolverLetGo = false;
    int gLookups = 0;
    bool NeverAnswers(const std::string&, std::string& error)
    {
        std::unique_lock<std::mutex> lock(gResolverLock);
        ++gLookups;
        gResolverChanged.wait(lock, [] { return gResolverLetGo; });
        error = "no answer";
        return false;
    }
}

// Movies started and given up against a name that never answers share one
// lookup of it: however many there are, one thread waits for the resolver,
// and each movie's own thread ends as soon as it is given up. A movie that
// waits hears what the lookup found.
TEST(MovieThread, MoviesGivenUpWhileTheirNameIsLookedUpShareOneLookupAndLeaveNoThreadBehind)
{
    // A lookup left from an earlier run of this test would answer at once.
    ASSERT_TRUE(AwaitFor([] { return MovieNameLookupsUnderWay() == 0; }));
    {
        std::lock_guard<std::mutex> lock(gResolverLock);
        gResolverLetGo = false;
        gLookups = 0;
    }
    const size_t threads = CountThreads();
    for (int i = 0; i < 100; ++i)
        MovieThread movie("http://never.example.test:8080/m.mkv", true, &NeverAnswers);
    EXPECT_TRUE(AwaitFor([threads] { return CountThreads() <= threads + 1; }))
        << CountThreads() - threads << " threads after 100 movies given up";
    {
        std::lock_guard<std::mutex> lock(gResolverLock);
        EXPECT_EQ(1, gLookups);
    }
    MovieThread waiting("http://never.example.test:8080/m.mkv", true, &NeverAnswers);
    {
        std::lock_guard<std::mutex> lock(gResolverLock);
        gResolverLetGo = true;
    }
    gResolverChanged.notify_all();
    waiting.WaitForOpening(10.0);
    std::string error;
    EXPECT_FALSE(waiting.Opened(error));
    EXPECT_EQ("The movie http://never.example.test:8080/m.mkv could not be opened: the name never.example.test was not found (no answer)",
              error);
    EXPECT_TRUE(AwaitFor([threads] { return CountThreads() <= threads + 1; }));
}

// A movie whose thread is refused is not played, as one that cannot be
// opened: its line names the limit on processes and threads (it said only
// "no thread"), and the run is not told to end. At 2 the movie's own thread
// starts and its name's lookup is the one refused.
TEST(MovieThread, AMovieWithoutAThreadNamesTheLimitAndTheGameGoesOn)
{
    struct Case
    {
        unsigned limit;
        std::string location;
        bool network;
        std::string said;
    } cases[] = {
        {1, VEXEL_TEST_MOVIE, false, "cannot start the thread that opens the movie: the limit on a user's processes and threads (RLIMIT_NPROC, ulimit -u) is 1,"},
        {2, "http://never.example.test:8080/m.mkv", true,
         "cannot start the thread that looks the movie's host up: the limit on a user's processes and threads (RLIMIT_NPROC, ulimit -u) is 2,"},
    };
    // No other test runs as this user: another's process would take the
    // room the movie's own thread is given.
    const unsigned kUserOfItsOwn = 54337;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(0, CheckUnderAProcessLimit(c.limit, [&c] {
            MovieThread movie(c.location, c.network, &NeverAnswers);
            movie.WaitForOpening(10.0);
            std::string error;
            if (movie.Opened(error))
                return 1;
            if (error != "The movie " + c.location + " cannot be played: " + c.said + " and the user's processes and threads have reached it")
            {
                fprintf(stderr, "said: %s\n", error.c_str());
                return 2;
            }
            return RefusalTheRunNeeded() ? 3 : 0;
        }, kUserOfItsOwn)) << "1: opened, 2: what was said, 3: the run was told to end";
    }
}
