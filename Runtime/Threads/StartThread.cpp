/*
 * Starts threads with pthread_create and processes with posix_spawn, and turns a failed start into
 * a returned StartRefusal. Both starters look at gRefuseForTests first, then ask the system, and
 * hand an error to Refused, which has the cause read and, for a start the run needs, keeps the
 * first one in gRecord. RefusalTheRunNeeded gives out that record until RefuseStartsForTests(0)
 * clears it.
 */
#include "Runtime/Threads/StartThread.h"

#include "Runtime/Threads/StartRefusalCause.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

extern char** environ;

namespace
{
    // Whether a thread's stack of the default size can be had now: one that
    // cannot (the memory, an address-space limit) is another cause of the
    // same EAGAIN. Mapped and made writable as the thread library does.
    bool AStackCanBeMapped()
    {
        // A default size that cannot be read counts as a stack that can be had, so the stack is
        // not blamed without evidence.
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
        // Asking for write access can fail where the inaccessible mapping alone went through,
        // because writable private memory counts towards the system's commit limit.
        const bool writable = mprotect(stack, size, PROT_READ | PROT_WRITE) == 0;
        munmap(stack, size);
        return writable;
    }

    std::atomic<int> gRefuseForTests{0};

    // The first refusal the run needed: written once, read by the player
    // every frame (the flag spares a frame the lock).
    std::mutex gRecordLock;
    StartRefusal gRecord;
    std::atomic<bool> gRecorded{false};

    StartRefusal Refused(const std::string& what, int error, StartNeed need)
    {
        // The cause is read before the lock is taken, so that the reading does not hold up a
        // thread that wants the record.
        StartRefusal refusal = ReadStartRefusal(what, error);
        if (need == StartNeed::kTheRunNeedsIt)
        {
            std::lock_guard<std::mutex> lock(gRecordLock);
            if (!gRecorded)
            {
                gRecord = refusal;
                // Set only after gRecord is filled: a reader that sees the flag must find a record
                // to copy.
                gRecorded = true;
            }
        }
        return refusal;
    }

    void* RunBody(void* held)
    {
        // Takes over the function that StartThread allocated, so that it is deleted when the body
        // ends.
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
    // Another error, or an unlimited RLIMIT_NPROC, skips the look at the machine, and Text then
    // falls back on the system's words.
    if (error == EAGAIN && getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        start_refusal::IsTheProcessLimit("", limit.rlim_cur, AStackCanBeMapped))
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
        // On the heap because the new thread may need it after this call has returned; RunBody
        // owns it once pthread_create succeeds.
        auto* held = new std::function<void()>(std::move(body));
        pthread_t thread;
        error = pthread_create(&thread, &attributes, RunBody, held);
        pthread_attr_destroy(&attributes);
        if (error == 0)
        {
            // The body may already be running, or done, before the handle is stored here, so it
            // cannot count on finding it there.
            if (joinable != nullptr)
                *joinable = thread;
            return StartRefusal();
        }
        // No thread was made, so RunBody will not free it.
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
    // The copy needs the lock even with the flag seen set, since RefuseStartsForTests may be
    // resetting the record.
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
