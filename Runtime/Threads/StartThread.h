#pragma once
// The two starters of the engine's threads and processes, and the record of
// the first refusal the run could not do without. Apart from Thread.h, which
// much of the engine includes: only the few that start a thread or a process
// pay for <functional> and <spawn.h>.
#include "Runtime/Threads/StartRefusal.h"

#include <functional>
#include <string>

#include <pthread.h>
#include <spawn.h>

// What a refused start costs.
enum class StartNeed
{
    // The run cannot go on without it: the first such refusal is recorded,
    // and the player ends the run with it in its one line. Nothing is said
    // where it was refused.
    kTheRunNeedsIt,
    // A feature that fails by itself, as it does for other causes (a movie
    // that is not played, a ping that gets no time): its caller says it in
    // the feature's own line, and the game goes on.
    kItFailsAlone,
};

// Runs `body` on a thread of its own, joinable through `joinable` or, when
// that is null, detached; `stackSize` 0 keeps the default. A refusal (no
// exception: uncaught, a std::thread's aborted the program) is returned,
// and `body` is not run.
StartRefusal StartThread(const std::string& what, std::function<void()> body, StartNeed need, pthread_t* joinable = nullptr,
                         size_t stackSize = 0);
// posix_spawn of `program`, its pid in `pid`; a refusal, as StartThread's.
StartRefusal StartProcess(const std::string& what, const char* program, char* const argv[], const posix_spawn_file_actions_t* files,
                          const posix_spawnattr_t* attributes, pid_t& pid, StartNeed need);

// The first refused start that the run needed (empty while there was none):
// the player says it, once, and ends the run.
StartRefusal RefusalTheRunNeeded();

// Test seam: every start through the two starters is refused with `error`
// before the system is asked, read as a real refusal is; 0 ends that and
// forgets the recorded refusal.
void RefuseStartsForTests(int error);
