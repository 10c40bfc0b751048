#pragma once
// Runs a check in a child process as an ordinary user whose limit on
// processes and threads (RLIMIT_NPROC) is 1: the child is that one, so
// every thread or process it starts is refused, as under a limit a person
// set too low. Root is not held to the limit, hence the user. The check
// returns 0 when it holds, or its own code for what failed.
#include <functional>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// 0 when the check held; its code; 250: no ordinary user; 251: no limit;
// 252: the set-up's own process was not refused; 253: the check threw (the
// program would have aborted); 256 + N: killed by signal N.
// A limit above 1 leaves room for that many less one, counting every
// process of the user: it is run as a user no other test takes (`user`),
// and the check proves it reached what it meant to by what it hears.
inline int CheckUnderAProcessLimit(unsigned limit, const std::function<int()>& check, unsigned user = 65534)
{
    const pid_t child = fork();
    if (child == 0)
    {
        if (geteuid() == 0 && (setgid(user) != 0 || setuid(user) != 0))
            _exit(250);
        const rlimit wanted = {limit, limit};
        if (setrlimit(RLIMIT_NPROC, &wanted) != 0)
            _exit(251);
        // The set-up proves itself: at 1, a fork must be refused here.
        const pid_t probe = limit == 1 ? fork() : -1;
        if (probe == 0)
            _exit(0);
        if (probe > 0)
        {
            waitpid(probe, nullptr, 0);
            _exit(252);
        }
        // An exception must not reach the test framework's catch in the
        // child (which would go on running tests there): in the program,
        // uncaught, it aborts.
        try
        {
            _exit(check());
        }
        catch (...)
        {
            _exit(253);
        }
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    if (WIFSIGNALED(status))
        return 256 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

inline int CheckUnderAProcessLimitOfOne(const std::function<int()>& check)
{
    return CheckUnderAProcessLimit(1, check);
}
