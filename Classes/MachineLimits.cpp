#include "Classes/MachineLimits.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include <dirent.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace machine_limits
{
    namespace
    {
        // Descriptors a start holds at once beyond those open when it is
        // checked: the managed runtime's (its files, its pipes and its
        // eventfds), the GL driver's device and caches, the audio, the data
        // folder's files as a level loads them, the log, the saves, a
        // screenshot. A window adds the X connections (the game's, the GL
        // driver's and the input's). A run through a level's load holds 10
        // at most headless and 13 in a window (tools/limit_sweep.py --table
        // machine runs the need said and those around it); about half
        // again to spare.
        constexpr unsigned long long kOpenFilesHeadless = 16;
        constexpr unsigned long long kOpenFilesWindow = 24;

        // The largest file a run writes, a picture of the screen aside: the
        // log of a long run, the saves, a recording's first stretch. A
        // limit below it ends the run at its first write past it.
        constexpr unsigned long long kFileSize = 8ull << 20;

        // What a start needs beyond what the program and its libraries map
        // when it is checked and beyond the threads' stacks: the managed
        // runtime (its heaps and code), the GL driver with its code
        // generator, and the engine's own heap through a race. Measured on
        // the packages tools/setup.sh installs, headless and in a window
        // alike, on one core to eight, with 40 MiB to spare;
        // tools/limit_sweep.py --table address measures it again against
        // what the player says.
        constexpr unsigned long long kRuntimesAndDriver = 352ull << 20;
        // The same for the data segment (the private writable part of it:
        // the heaps, the runtime's and the driver's, without their code),
        // beside the stacks, the data and the window's buffers counted
        // apart: a run through a level's load peaks 30 to 60 MiB below the
        // need this makes, headless and in a window of 320x480 or 3840x2160.
        constexpr unsigned long long kRuntimesAndDriverData = 128ull << 20;
        // What a start maps before the check, where /proc cannot say.
        constexpr unsigned long long kMappedWithoutProc = 64ull << 20;
        // Kept from the check on and let go of when an allocation is
        // refused: the room the run's last line and its log need.
        constexpr size_t kSpare = size_t(16) << 20;
        // The buffers of a frame's size: the GL driver's colour and depth,
        // its back buffer, and the display's image or a picture's copy.
        constexpr unsigned long long kWindowBuffers = 4;
        // A size the data's settings ask for, when it is not known yet:
        // the largest a desktop's window of the game has.
        constexpr int kUnknownWidth = 1920;
        constexpr int kUnknownHeight = 1200;

        struct Kept
        {
            unsigned long long dataNeed = 0;
            unsigned long long addressNeed = 0;
            void* spare = nullptr;
        };
        Kept gKept;

        std::string Mebibytes(unsigned long long bytes, bool roundUp)
        {
            const unsigned long long mib = 1ull << 20;
            return std::to_string(roundUp ? (bytes + mib - 1) / mib : bytes / mib) + " MiB";
        }

        // A limit's value as it was set: whole MiB, whole KiB, or bytes.
        std::string Size(unsigned long long bytes)
        {
            if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0)
                return Mebibytes(bytes, false);
            if (bytes >= 1024 && bytes % 1024 == 0)
                return std::to_string(bytes / 1024) + " KiB";
            return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
        }

        // A line of /proc/self/status in kB, in bytes; `otherwise` when
        // /proc cannot say.
        unsigned long long StatusBytes(const char* field, unsigned long long otherwise)
        {
            FILE* status = fopen("/proc/self/status", "re");
            if (status == nullptr)
                return otherwise;
            char line[256];
            unsigned long long kib = 0;
            bool found = false;
            while (!found && fgets(line, sizeof line, status) != nullptr)
                found = strncmp(line, field, strlen(field)) == 0 && sscanf(line + strlen(field), "%llu", &kib) == 1;
            fclose(status);
            return found ? kib << 10 : otherwise;
        }

        unsigned long long OpenNow()
        {
            DIR* folder = opendir("/proc/self/fd");
            if (folder == nullptr)
                return 3;
            unsigned long long open = 0;
            while (const dirent* entry = readdir(folder))
                if (entry->d_name[0] != '.')
                    ++open;
            closedir(folder);
            // The folder's own.
            return open > 0 ? open - 1 : 0;
        }

        // The data folder's files (and its assemblies') are read whole, and
        // what they hold is made from them: twice their size.
        unsigned long long DataFilesNeed(const std::string& dataFolder)
        {
            unsigned long long bytes = 0;
            for (const std::string& folder : {dataFolder, dataFolder + "/Managed"})
            {
                std::error_code error;
                for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
                {
                    std::error_code sizeError;
                    const auto size = entry->is_regular_file(sizeError) ? entry->file_size(sizeError) : 0;
                    if (!sizeError)
                        bytes += size;
                }
            }
            return 2 * bytes;
        }

        // Each thread of a start has the default stack and its guard page.
        unsigned long long StacksNeed(int threads)
        {
            size_t stack = 8u << 20;
            pthread_attr_t attributes;
            if (pthread_getattr_default_np(&attributes) == 0)
            {
                pthread_attr_getstacksize(&attributes, &stack);
                pthread_attr_destroy(&attributes);
            }
            return (unsigned long long)threads * (stack + (unsigned long long)sysconf(_SC_PAGESIZE));
        }

        unsigned long long Current(int resource)
        {
            rlimit limit = {};
            if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
                return 0;
            return limit.rlim_cur;
        }

        bool AMemoryLimitIsSet()
        {
            return Current(RLIMIT_AS) != 0 || Current(RLIMIT_DATA) != 0;
        }
    }

    void PrepareAtProgramStart(void (*end)())
    {
        signal(SIGXFSZ, SIG_IGN);
        std::set_new_handler(end);
        // An arena of the C library's allocator for each thread that
        // allocates reserves 64 MiB of address space, used or not: under a
        // limit these took the room at random, and what a start needs could
        // not be told. One arena for all, before any thread allocates.
        if (AMemoryLimitIsSet())
            mallopt(M_ARENA_MAX, 1);
    }

    unsigned long long WindowBuffersNeed(const StartShape& shape)
    {
        const bool known = shape.width > 0 && shape.height > 0;
        const unsigned long long pixels = (unsigned long long)(known ? shape.width : kUnknownWidth) * (known ? shape.height : kUnknownHeight);
        return kWindowBuffers * 4 * pixels;
    }

    unsigned long long OpenFilesNeed(const StartShape& shape, unsigned long long openNow)
    {
        return openNow + (shape.headless ? kOpenFilesHeadless : kOpenFilesWindow);
    }

    unsigned long long FileSizeNeed(const StartShape& shape)
    {
        // A picture is written whole: its pixels and the file's header.
        return kFileSize + (shape.screenshots ? WindowBuffersNeed(shape) / kWindowBuffers + 4096 : 0);
    }

    std::vector<Reading> Read(const StartShape& shape, bool memory)
    {
        if (!memory)
            return {
                {Limit::kOpenFiles, Current(RLIMIT_NOFILE), OpenFilesNeed(shape, OpenNow())},
                {Limit::kFileSize, Current(RLIMIT_FSIZE), FileSizeNeed(shape)},
            };
        std::vector<Reading> readings;
        const unsigned long long common =
            StacksNeed(shape.threads) + DataFilesNeed(shape.dataFolder) + kSpare + WindowBuffersNeed(shape);
        // The address space first: the line a person meets under ulimit -v.
        readings.push_back({Limit::kAddressSpace, Current(RLIMIT_AS),
                            StatusBytes("VmSize:", kMappedWithoutProc) + kRuntimesAndDriver + common});
        readings.push_back({Limit::kDataSegment, Current(RLIMIT_DATA),
                            StatusBytes("VmData:", kMappedWithoutProc) + kRuntimesAndDriverData + common});
        return readings;
    }

    std::string Words(const Reading& r)
    {
        switch (r.limit)
        {
        case Limit::kOpenFiles:
            return "the limit on open files (RLIMIT_NOFILE, ulimit -n) is " + std::to_string(r.value) + ", and a start here needs " +
                   std::to_string(r.need);
        case Limit::kFileSize:
            return "the file-size limit (RLIMIT_FSIZE, ulimit -f) is " + Size(r.value) + ", and a start here needs " +
                   Mebibytes(r.need, true);
        // A refusal before the need was measured says the limit alone.
        case Limit::kDataSegment:
            return "the data-segment limit (RLIMIT_DATA, ulimit -d) is " + Size(r.value) +
                   (r.need != 0 ? ", and a start here needs " + Mebibytes(r.need, true) : ", below what a start needs");
        case Limit::kAddressSpace:
            return "the address-space limit (RLIMIT_AS, ulimit -v) is " + Size(r.value) +
                   (r.need != 0 ? ", and a start here needs " + Mebibytes(r.need, true) : ", below what a start needs");
        }
        return std::string();
    }

    std::string FirstUnmet(const std::vector<Reading>& readings)
    {
        for (const Reading& r : readings)
        {
            // The needs in bytes are said rounded up to whole MiB: a limit
            // of the number said is then enough.
            const unsigned long long mib = 1ull << 20;
            const unsigned long long need = r.limit == Limit::kOpenFiles ? r.need : (r.need + mib - 1) / mib * mib;
            if (r.value != 0 && r.value < need)
                return Words({r.limit, r.value, need});
        }
        return std::string();
    }

    void KeepForRefusal(const std::vector<Reading>& readings)
    {
        for (const Reading& r : readings)
        {
            if (r.limit == Limit::kDataSegment)
                gKept.dataNeed = r.need;
            if (r.limit == Limit::kAddressSpace)
                gKept.addressNeed = r.need;
        }
        // Writable, so that it counts against the data segment as well as
        // the address space; never touched, so it costs no memory.
        if (gKept.spare == nullptr)
        {
            void* spare = mmap(nullptr, kSpare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            gKept.spare = spare == MAP_FAILED ? nullptr : spare;
        }
    }

    void ReleaseSpare()
    {
        if (gKept.spare != nullptr)
            munmap(gKept.spare, kSpare);
        gKept.spare = nullptr;
    }

    std::string RefusedAllocationWords()
    {
        // As the limits stand now (one may have been lowered from outside):
        // of two that are set, the one with the less room left.
        const unsigned long long space = Current(RLIMIT_AS), data = Current(RLIMIT_DATA);
        auto room = [](unsigned long long limit, unsigned long long used) { return limit > used ? limit - used : 0; };
        const bool spaceFirst = space != 0 && (data == 0 || room(space, StatusBytes("VmSize:", 0)) <= room(data, StatusBytes("VmData:", 0)));
        if (spaceFirst)
            return Words({Limit::kAddressSpace, space, gKept.addressNeed});
        if (data != 0)
            return Words({Limit::kDataSegment, data, gKept.dataNeed});
        return strerror(ENOMEM);
    }
}
