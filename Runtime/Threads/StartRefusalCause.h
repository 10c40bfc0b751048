#pragma once
// Why the kernel refused a thread's or a process's start with EAGAIN, read
// from what the machine shows under a root folder: "" is this machine's own
// /proc and /sys; a folder laid out as they are (a fixture) is read the same
// way, so that every way a machine can be set up (namespaces, capabilities,
// the control groups of either hierarchy or both) can be tried without
// making it.
#include <string>

#include <sys/types.h>

namespace start_refusal
{
    // Whether the refusal is the limit on a user's processes and threads
    // (RLIMIT_NPROC) `limit`: the kernel holds this process to it (not root
    // of the initial user namespace, nor a task with CAP_SYS_RESOURCE or
    // CAP_SYS_ADMIN there), and the user's tasks are at it. Where a PID
    // namespace hides some of the user's tasks, the limit is said only when
    // the other causes are seen not to hold: a stack that cannot be had
    // (`stackCanBeMapped`, asked only then), a control group at its task
    // limit. A group that cannot be seen whole (a cgroup namespace hides its
    // ancestors) leaves the cause unknown: the system's words, never a limit
    // that may not be the one.
    bool IsTheProcessLimit(const std::string& root, unsigned long long limit, bool (*stackCanBeMapped)());

    // Whether a control group this process is in, at any level up to its
    // hierarchy's root, has as many tasks as its limit (pids.max): the
    // unified hierarchy's (cgroup v2) and the pids controller's of the
    // legacy one (v1), wherever /proc/self/mountinfo says they are mounted.
    bool AControlGroupIsFull(const std::string& root);

    // The tasks (threads, each process's main one included) of the
    // processes whose real user is `user`, as far as /proc shows them.
    unsigned long long TasksOfTheUser(const std::string& root, long long user);
}
