#include "Runtime/Threads/StartThread.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include <dirent.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace
{
    // The kernel does not hold a task of root's real user to the limit, nor
    // one with either capability: the limit refuses no start of theirs.
    bool BoundByTheProcessLimit()
    {
        if (getuid() == 0)
            return false;
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capget, &header, data) != 0)
            return true;
        const unsigned exempt = (1u << CAP_SYS_RESOURCE) | (1u << CAP_SYS_ADMIN);
        return (data[0].effective & exempt) == 0;
    }

    // The tasks (threads, each process's main one included) of the processes
    // whose real user is this process's: what the limit counts.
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
        TasksOfTheUser() >= limit.rlim_cur)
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
