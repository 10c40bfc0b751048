#include "Runtime/Threads/StartThread.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include <dirent.h>
#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace
{
    // The fixed inode numbers of the initial user and PID namespaces
    // (include/linux/proc_ns.h): the kernel's own names for them.
    constexpr ino_t kInitialUserNamespace = 0xEFFFFFFDu;
    constexpr ino_t kInitialPidNamespace = 0xEFFFFFFCu;

    // Whether this process is in the namespace of that kind the kernel
    // started with; a /proc that cannot say is taken for it.
    bool InInitialNamespace(const char* kind, ino_t initial)
    {
        struct stat info = {};
        const std::string path = std::string("/proc/self/ns/") + kind;
        return stat(path.c_str(), &info) != 0 || info.st_ino == initial;
    }

    // The real user as the initial user namespace knows it. Root in a
    // namespace of its own (`unshare -r`, a rootless container) is the
    // ordinary user who made it, outside: /proc/self/uid_map says who. A
    // namespace within another is read as one level deep (its map names
    // the parent's user, and no process can look further up).
    long long RealUserOutside()
    {
        const uid_t inside = getuid();
        if (InInitialNamespace("user", kInitialUserNamespace))
            return inside;
        FILE* map = fopen("/proc/self/uid_map", "re");
        if (map == nullptr)
            return -1;
        long long outside = -1;
        unsigned long long first = 0, outsideFirst = 0, count = 0;
        while (outside < 0 && fscanf(map, "%llu %llu %llu", &first, &outsideFirst, &count) == 3)
            if (inside >= first && inside - first < count)
                outside = (long long)(outsideFirst + (inside - first));
        fclose(map);
        return outside;
    }

    // The kernel does not hold a task of root's real user to the limit, nor
    // one with either capability, both in the initial user namespace: a
    // task in another has no capability there, whatever it has in its own.
    bool BoundByTheProcessLimit()
    {
        if (RealUserOutside() == 0)
            return false;
        if (!InInitialNamespace("user", kInitialUserNamespace))
            return true;
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capget, &header, data) != 0)
            return true;
        const unsigned exempt = (1u << CAP_SYS_RESOURCE) | (1u << CAP_SYS_ADMIN);
        return (data[0].effective & exempt) == 0;
    }

    // The tasks (threads, each process's main one included) of the processes
    // whose real user is this process's, as far as /proc shows them: what
    // the limit counts. Tasks of the same user outside a user namespace
    // show as this process's user too.
    unsigned long long TasksOfTheUser()
    {
        const uid_t user = getuid();
        unsigned long long tasks = 0;
        DIR* proc = opendir("/proc");
        if (proc == nullptr)
            return 0;
        while (const dirent* entry = readdir(proc))
        {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                continue;
            char path[300];
            snprintf(path, sizeof path, "/proc/%s/status", entry->d_name);
            FILE* status = fopen(path, "re");
            if (status == nullptr)
                continue;
            char line[256];
            long long realUser = -1, threads = 0;
            while (fgets(line, sizeof line, status) != nullptr)
            {
                if (strncmp(line, "Uid:", 4) == 0)
                    realUser = strtoll(line + 4, nullptr, 10);
                else if (strncmp(line, "Threads:", 8) == 0)
                    threads = strtoll(line + 8, nullptr, 10);
            }
            fclose(status);
            if (realUser == (long long)user)
                tasks += (unsigned long long)threads;
        }
        closedir(proc);
        return tasks;
    }

    // Whether a thread's stack of the default size can be had now: one that
    // cannot (the memory, an address-space limit) is another cause of the
    // same EAGAIN. Mapped and made writable as the thread library does.
    bool AStackCanBeMapped()
    {
        pthread_attr_t attributes;
        size_t size = 0;
        if (pthread_getattr_default_np(&attributes) != 0)
            return true;
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
        if (size == 0)
            return true;
        void* stack = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (stack == MAP_FAILED)
            return false;
        const bool writable = mprotect(stack, size, PROT_READ | PROT_WRITE) == 0;
        munmap(stack, size);
        return writable;
    }

    // Whether a control group this process is in has as many tasks as its
    // limit (pids.max), at any level up to the root of the hierarchy as
    // this process sees it: the other cause of the same EAGAIN.
    bool AControlGroupIsFull()
    {
        FILE* groups = fopen("/proc/self/cgroup", "re");
        if (groups == nullptr)
            return false;
        char line[1024];
        std::string path;
        while (fgets(line, sizeof line, groups) != nullptr)
            if (strncmp(line, "0::", 3) == 0)
            {
                path = line + 3;
                path.erase(path.find_last_not_of("\n") + 1);
            }
        fclose(groups);
        while (!path.empty() && path[0] == '/')
        {
            const std::string folder = "/sys/fs/cgroup" + (path == "/" ? std::string() : path);
            unsigned long long limit = 0, current = 0;
            FILE* max = fopen((folder + "/pids.max").c_str(), "re");
            FILE* now = fopen((folder + "/pids.current").c_str(), "re");
            const bool limited = max != nullptr && now != nullptr && fscanf(max, "%llu", &limit) == 1 && fscanf(now, "%llu", &current) == 1;
            if (max != nullptr)
                fclose(max);
            if (now != nullptr)
                fclose(now);
            if (limited && current >= limit)
                return true;
            if (path == "/")
                break;
            path.erase(path.find_last_of('/'));
            if (path.empty())
                path = "/";
        }
        return false;
    }

    // Whether the user's tasks have reached the limit, as the kernel counts
    // them: all of the user's, where a /proc of a PID namespace shows only
    // the namespace's. Seen there, the limit is reached when the tasks seen
    // reach it, or, when they do not, when neither other cause of the
    // refusal holds (a stack that cannot be had, a full control group).
    bool TheUserIsAtTheLimit(rlim_t limit)
    {
        if (TasksOfTheUser() >= limit)
            return true;
        if (InInitialNamespace("pid", kInitialPidNamespace))
            return false;
        return AStackCanBeMapped() && !AControlGroupIsFull();
    }

    std::atomic<int> gRefuseForTests{0};

    // The first refusal the run needed: written once, read by the player
    // every frame (the flag spares a frame the lock).
    std::mutex gRecordLock;
    StartRefusal gRecord;
    std::atomic<bool> gRecorded{false};

    StartRefusal Refused(const std::string& what, int error, StartNeed need)
    {
        StartRefusal refusal = ReadStartRefusal(what, error);
        if (need == StartNeed::kTheRunNeedsIt)
        {
            std::lock_guard<std::mutex> lock(gRecordLock);
            if (!gRecorded)
            {
                gRecord = refusal;
                gRecorded = true;
            }
        }
        return refusal;
    }

    void* RunBody(void* held)
    {
        std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(held));
        (*body)();
        return nullptr;
    }
}

std::string StartRefusal::Text() const
{
    if (processLimit != 0)
        return "cannot start " + what + ": the limit on a user's processes and threads (RLIMIT_NPROC, ulimit -u) is " +
               std::to_string(processLimit) + ", and the user's processes and threads have reached it";
    return "cannot start " + what + ": " + std::strerror(error);
}

StartRefusal ReadStartRefusal(const std::string& what, int error)
{
    StartRefusal refusal;
    refusal.what = what;
    refusal.error = error;
    rlimit limit = {};
    if (error == EAGAIN && getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && BoundByTheProcessLimit() &&
        TheUserIsAtTheLimit(limit.rlim_cur))
        refusal.processLimit = limit.rlim_cur;
    return refusal;
}

StartRefusal StartThread(const std::string& what, std::function<void()> body, StartNeed need, pthread_t* joinable, size_t stackSize)
{
    int error = gRefuseForTests.load();
    if (error == 0)
    {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        if (stackSize != 0)
            pthread_attr_setstacksize(&attributes, stackSize);
        if (joinable == nullptr)
            pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        auto* held = new std::function<void()>(std::move(body));
        pthread_t thread;
        error = pthread_create(&thread, &attributes, RunBody, held);
        pthread_attr_destroy(&attributes);
        if (error == 0)
        {
            if (joinable != nullptr)
                *joinable = thread;
            return StartRefusal();
        }
        delete held;
    }
    return Refused(what, error, need);
}

StartRefusal StartProcess(const std::string& what, const char* program, char* const argv[], const posix_spawn_file_actions_t* files,
                          const posix_spawnattr_t* attributes, pid_t& pid, StartNeed need)
{
    int error = gRefuseForTests.load();
    if (error == 0)
        error = posix_spawn(&pid, program, files, attributes, argv, environ);
    if (error == 0)
        return StartRefusal();
    return Refused(what, error, need);
}

StartRefusal RefusalTheRunNeeded()
{
    if (!gRecorded)
        return StartRefusal();
    std::lock_guard<std::mutex> lock(gRecordLock);
    return gRecord;
}

void RefuseStartsForTests(int error)
{
    gRefuseForTests = error;
    if (error == 0)
    {
        std::lock_guard<std::mutex> lock(gRecordLock);
        gRecord = StartRefusal();
        gRecorded = false;
    }
}
