#pragma once
// Apart from Thread.h, which much of the engine includes: only the few that
// start a std::thread pay for <functional> and <thread>.
#include "Runtime/Threads/Thread.h"

#include <functional>
#include <string>
#include <thread>

// Runs `body` on a std::thread of its own, kept in `joinable` or, when that
// is null, detached. A refused start is no exception (uncaught, it aborted
// the program with a crash report): false, with `why` from WhyCannotStart,
// and `body` is not run. A refusal of what the run needs is logged as an
// engine thread's is; one that fails alone is left to the caller to say.
bool StartThread(const char* what, std::function<void()> body, std::thread* joinable, StartRefusal refusal, std::string& why);
