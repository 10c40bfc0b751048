#pragma once
#include <cerrno>
#include <cstring>
#include <string>

#include <sys/resource.h>

// Why `what` did not start for `error`, naming the limit on a user's
// processes and threads when that was it: the system's own text for it
// ("Resource temporarily unavailable") does not tell a person what to
// raise. Inline and stateless, so that the modules the player loads (which
// link none of the engine) say it alike.
inline std::string StartRefusalText(const char* what, int error, bool* forTheLimit = nullptr)
{
    rlimit limit = {};
    const bool limited = error == EAGAIN && getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    if (forTheLimit != nullptr)
        *forTheLimit = limited;
    if (limited)
        return std::string("cannot start ") + what + ": the limit on a user's processes and threads (RLIMIT_NPROC, ulimit -u) is " +
               std::to_string((unsigned long long)limit.rlim_cur) + ", and the user's processes and threads have reached it";
    return std::string("cannot start ") + what + ": " + std::strerror(error);
}
