// The machine's limits a start must fit in: the one line for the first
// that cannot be met, the needs a window's size changes, and what the
// machine refuses later coming back to the code that asked (a write past
// the file size, an allocation under any memory limit) instead of a signal.
// Each limit is set in a child process of its own.
#include "Classes/MachineLimits.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace machine_limits;

namespace
{
    struct Child
    {
        int status = -1;
        std::string said;
    };

    // Runs `body` in a child; what it writes to the pipe it is given, and
    // how it ended.
    Child InChild(const std::function<int(int)>& body)
    {
        int out[2];
        if (pipe(out) != 0)
            return Child();
        const pid_t pid = fork();
        if (pid == 0)
        {
            close(out[0]);
            _exit(body(out[1]));
        }
        close(out[1]);
        Child child;
        char buffer[512];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            child.said.append(buffer, size_t(n));
        close(out[0]);
        waitpid(pid, &child.status, 0);
        return child;
    }

    void Say(int fd, const std::string& text)
    {
        if (write(fd, text.data(), text.size()) < 0)
            _exit(90);
    }

    bool SetLimit(int resource, rlim_t value)
    {
        rlimit limit = {};
        getrlimit(resource, &limit);
        limit.rlim_cur = value;
        return setrlimit(resource, &limit) == 0;
    }

    int gSayTo = -1;
    void EndWithWords()
    {
        ReleaseSpare();
        Say(gSayTo, RefusedAllocationWords());
        _exit(7);
    }

    // Allocates until refused; 0 if it never was (it is).
    int AllocateUntilRefused()
    {
        for (int i = 0; i < 4096; ++i)
        {
            char* block = new char[64 << 20];
            block[0] = 1;
        }
        return 0;
    }
}

TEST(MachineLimits, TheFirstUnmetLimitInOneLine)
{
    const unsigned long long mib = 1ull << 20;
    struct Row
    {
        const char* name;
        std::vector<Reading> readings;
        const char* line; // "" when every one is met
    };
    const Row rows[] = {
        {"none set", {{Limit::kOpenFiles, 0, 40}, {Limit::kFileSize, 0, 8 * mib}, {Limit::kAddressSpace, 0, 500 * mib}}, ""},
        {"each at its need", {{Limit::kOpenFiles, 40, 40}, {Limit::kFileSize, 8 * mib, 8 * mib}, {Limit::kDataSegment, 300 * mib, 300 * mib}}, ""},
        {"descriptors one short", {{Limit::kOpenFiles, 39, 40}},
         "the limit on open files (RLIMIT_NOFILE, ulimit -n) is 39, and a start here needs 40"},
        {"a file size in bytes", {{Limit::kOpenFiles, 1024, 40}, {Limit::kFileSize, 700, 8 * mib}},
         "the file-size limit (RLIMIT_FSIZE, ulimit -f) is 700 bytes, and a start here needs 8 MiB"},
        {"a data segment in MiB", {{Limit::kDataSegment, 128 * mib, 300 * mib + 1}},
         "the data-segment limit (RLIMIT_DATA, ulimit -d) is 128 MiB, and a start here needs 301 MiB"},
        // The need is said rounded up: a limit of what is said is enough,
        // and a limit of the need itself but short of the round number is not.
        {"the address space between the need and its round number", {{Limit::kAddressSpace, 510 * mib + 512 * 1024, 510 * mib + 1}},
         "the address-space limit (RLIMIT_AS, ulimit -v) is 522752 KiB, and a start here needs 511 MiB"},
        {"the address space at the need said", {{Limit::kAddressSpace, 511 * mib, 510 * mib + 1}}, ""},
        {"the first of two unmet", {{Limit::kOpenFiles, 5, 40}, {Limit::kFileSize, 1, 8 * mib}},
         "the limit on open files (RLIMIT_NOFILE, ulimit -n) is 5, and a start here needs 40"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.line, FirstUnmet(row.readings)) << row.name;
}

TEST(MachineLimits, AWindowsSizeIsInTheNeeds)
{
    StartShape small, large;
    small.width = 320, small.height = 480, large.width = 3840, large.height = 2160;
    small.headless = large.headless = false;
    // Four frames' worth of 3840x2160: what the 4K window's peak passed the
    // need said without them by.
    EXPECT_GE(WindowBuffersNeed(large) - WindowBuffersNeed(small), 120ull << 20);
    large.screenshots = true;
    EXPECT_GE(FileSizeNeed(large), FileSizeNeed(small) + 3840ull * 2160 * 4);
    StartShape headless = small;
    headless.headless = true;
    EXPECT_GT(OpenFilesNeed(small, 4), OpenFilesNeed(headless, 4));
    EXPECT_EQ(OpenFilesNeed(headless, 10), OpenFilesNeed(headless, 4) + 6);
}

TEST(MachineLimits, EachLimitSetIsReadWithItsFlag)
{
    struct Row
    {
        int resource;
        rlim_t value;
        const char* words;
    };
    const Row rows[] = {
        {RLIMIT_NOFILE, 5, "(RLIMIT_NOFILE, ulimit -n) is 5, and a start here needs "},
        {RLIMIT_FSIZE, 810, "(RLIMIT_FSIZE, ulimit -f) is 810 bytes, and a start here needs "},
        {RLIMIT_DATA, 128u << 20, "(RLIMIT_DATA, ulimit -d) is 128 MiB, and a start here needs "},
    };
    for (const Row& row : rows)
    {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's own mappings count against the data segment: it
        // cannot start a child under 128 MiB of it.
        if (row.resource == RLIMIT_DATA)
            continue;
#endif
        const Child child = InChild([&](int out) {
            if (!SetLimit(row.resource, row.value))
                return 3;
            PrepareAtProgramStart(nullptr);
            StartShape shape;
            shape.threads = 4;
            Say(out, FirstUnmet(Read(shape, row.resource == RLIMIT_DATA)));
            return 0;
        });
        EXPECT_EQ(0, child.status);
        EXPECT_NE(std::string::npos, child.said.find(row.words)) << child.said;
    }
}

// Killed by SIGXFSZ before: the write now returns what fits, then EFBIG,
// and the file keeps what was written.
TEST(MachineLimits, AWritePastTheFileSizeReturnsEFBIG)
{
    const std::string path = ::testing::TempDir() + "vexel-limits-fsize-" + std::to_string(getpid());
    const Child child = InChild([&](int out) {
        PrepareAtProgramStart(nullptr);
        if (!SetLimit(RLIMIT_FSIZE, 100))
            return 3;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char bytes[200] = {};
        const ssize_t first = write(fd, bytes, sizeof bytes);
        const ssize_t second = write(fd, bytes, sizeof bytes);
        Say(out, std::to_string(first) + " " + std::to_string(second) + " " + strerror(errno));
        close(fd);
        return 0;
    });
    unlink(path.c_str());
    ASSERT_TRUE(WIFEXITED(child.status)) << "ended by signal " << (WIFSIGNALED(child.status) ? WTERMSIG(child.status) : 0);
    EXPECT_EQ("100 -1 " + std::string(strerror(EFBIG)), child.said);
}

// The refused allocation's end, whatever the limit: the data segment's set
// before the check, or lowered from outside after it, named with the need.
TEST(MachineLimits, ARefusedAllocationEndsWithTheLimitsWords)
{
    struct Row
    {
        const char* name;
        bool lowerAfterTheCheck;
    };
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator ends the process itself when refused";
#endif
    for (const Row row : {Row{"set before", false}, Row{"lowered during the run", true}})
    {
        const Child child = InChild([&](int out) {
            gSayTo = out;
            if (!row.lowerAfterTheCheck && !SetLimit(RLIMIT_DATA, 256u << 20))
                return 3;
            PrepareAtProgramStart(EndWithWords);
            StartShape shape;
            shape.threads = 2;
            KeepForRefusal(Read(shape, true));
            if (row.lowerAfterTheCheck && !SetLimit(RLIMIT_DATA, 256u << 20))
                return 3;
            return AllocateUntilRefused();
        });
        ASSERT_TRUE(WIFEXITED(child.status)) << row.name << ": ended by signal " << WTERMSIG(child.status);
        EXPECT_EQ(7, WEXITSTATUS(child.status)) << row.name;
        EXPECT_EQ(0u, child.said.find("the data-segment limit (RLIMIT_DATA, ulimit -d) is 256 MiB, and a start here needs ")) << child.said;
    }
}
