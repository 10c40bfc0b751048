#pragma once
// A movie module (in place of libvexel_movie.so, through SetMovieModule)
// whose opening and decoding a test holds up: a 1.5 s movie without sound
// of 8 x 8 pictures, 24 a second, each a grey whose level is seven times its
// number. It counts the calls and the movies opened and closed, and which
// of them the test's own thread made. A held call waits until the test lets
// it go, or (when `interruptible`) the movie is given up, or two seconds
// pass: a player that decodes on its main thread fails a test rather than
// hang it.
#include "PlatformDependent/Linux/Movie/MovieDecoder.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct HeldMovieModule
{
    static int NumberAt(double time) { return std::min(36, int(time * 24.0 + 1e-9) + 1); }
    static uint8_t LevelOf(int number) { return uint8_t(number * 7); }

    // From the test's own thread, which is the main thread of the player.
    static void Install(bool interruptible)
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        s_Main = std::this_thread::get_id();
        s_Interruptible = interruptible;
        s_Held = s_OpenHeld = false;
        s_MainThreadCalls = s_Calls = s_Opened = s_Closed = s_ClosedOnMain = s_Inside = 0;
        s_Asked.clear();
        SetMovieModule(&kTable);
    }
    static void Uninstall() { SetMovieModule(nullptr); }
    // Installed for a scope, whose end waits (two seconds at most) for the
    // movies it opened to be closed: their threads close them, and a close
    // coming late would count in the next test's.
    struct InPlace
    {
        explicit InPlace(bool interruptible) { Install(interruptible); }
        ~InPlace()
        {
            Hold(false);
            HoldOpening(false);
            Await([] { return s_Closed == s_Opened; });
            Uninstall();
        }
    };
    static void Hold(bool held) { Set(s_Held, held); }
    static void HoldOpening(bool held) { Set(s_OpenHeld, held); }
    // Waits (in the test) until `what` holds, two seconds at most.
    static bool Await(const std::function<bool()>& what)
    {
        std::unique_lock<std::mutex> lock(s_Lock);
        return s_Changed.wait_for(lock, std::chrono::seconds(2), what);
    }
    template <typename T>
    static T Get(const T& value)
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        return value;
    }

    static inline std::mutex s_Lock;
    static inline std::condition_variable s_Changed;
    static inline std::thread::id s_Main;
    static inline bool s_Interruptible = false;
    static inline bool s_Held = false, s_OpenHeld = false;
    static inline int s_MainThreadCalls = 0, s_Calls = 0, s_Opened = 0, s_Closed = 0, s_ClosedOnMain = 0, s_Inside = 0;
    // The times decodeUntil was asked for, in order.
    static inline std::vector<double> s_Asked;

private:
    struct Movie
    {
        int number = 1;
        int (*interrupt)(void*) = nullptr;
        void* interruptData = nullptr;
        uint8_t picture[8 * 8 * 4];
        void Paint()
        {
            for (int i = 0; i < 8 * 8; ++i)
            {
                picture[i * 4] = picture[i * 4 + 1] = picture[i * 4 + 2] = LevelOf(number);
                picture[i * 4 + 3] = 255;
            }
        }
        bool GivenUp() const { return s_Interruptible && interrupt && interrupt(interruptData) != 0; }
    };

    static void Set(bool& flag, bool value)
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        flag = value;
        s_Changed.notify_all();
    }
    // Inside a call: waits while `held`, in steps so a give-up is seen.
    static void WaitWhile(std::unique_lock<std::mutex>& lock, const bool& held, const Movie& movie)
    {
        s_MainThreadCalls += std::this_thread::get_id() == s_Main;
        ++s_Inside;
        s_Changed.notify_all();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (held && !movie.GivenUp() && std::chrono::steady_clock::now() < until)
            s_Changed.wait_for(lock, std::chrono::milliseconds(5));
        --s_Inside;
        s_Changed.notify_all();
    }
    static const Movie* Of(const VexelMovie* movie) { return reinterpret_cast<const Movie*>(movie); }

    static VexelMovie* Open(const char*, int (*interrupt)(void*), void (*)(void*, int64_t), void* interruptData, char*, size_t, int*)
    {
        Movie* movie = new Movie();
        movie->interrupt = interrupt;
        movie->interruptData = interruptData;
        movie->Paint();
        std::unique_lock<std::mutex> lock(s_Lock);
        ++s_Opened;
        WaitWhile(lock, s_OpenHeld, *movie);
        return reinterpret_cast<VexelMovie*>(movie);
    }
    static void Close(VexelMovie* movie)
    {
        delete reinterpret_cast<Movie*>(movie);
        std::lock_guard<std::mutex> lock(s_Lock);
        ++s_Closed;
        s_ClosedOnMain += std::this_thread::get_id() == s_Main;
        s_Changed.notify_all();
    }
    static int DecodeUntil(VexelMovie* handle, double time)
    {
        Movie* movie = reinterpret_cast<Movie*>(handle);
        {
            std::unique_lock<std::mutex> lock(s_Lock);
            ++s_Calls;
            s_Asked.push_back(time);
            WaitWhile(lock, s_Held, *movie);
        }
        movie->number = NumberAt(time);
        movie->Paint();
        return 1;
    }

    static inline const VexelMovieModuleTable kTable = {
        kMovieModuleVersion,
        &HeldMovieModule::Open,
        [](const uint8_t*, size_t, char*, size_t) -> VexelMovie* { return nullptr; },
        &HeldMovieModule::Close,
        [](const VexelMovie*) { return 8; },
        [](const VexelMovie*) { return 8; },
        [](const VexelMovie*) { return 0; },
        [](const VexelMovie*) { return 1.5; },
        &HeldMovieModule::DecodeUntil,
        [](const VexelMovie* movie) -> const uint8_t* { return Of(movie)->picture; },
        [](const VexelMovie* movie) { return Of(movie)->number; },
        [](const VexelMovie*, double time) { return int(time >= 1.5); },
        [](const VexelMovie*) { return 0; },
        [](VexelMovie*, int16_t*, size_t) -> size_t { return 0; },
        [](const VexelMovie*) -> size_t { return 0; },
        [](const VexelMovie*) { return 1; },
        [](const VexelMovie*) { return 0.0; },
        [](const VexelMovie*) { return ""; },
    };
};
