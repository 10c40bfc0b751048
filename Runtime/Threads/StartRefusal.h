#pragma once
#include <string>

// Why a thread or a process did not start: what was being started and the
// system's code for it, read once where it was refused (ReadStartRefusal).
// An empty value (error 0) is a start that went through.
struct StartRefusal
{
    std::string what;
    int error = 0;
    // EAGAIN read as the limit on a user's processes and threads: its value
    // (0 when the refusal was anything else).
    unsigned long long processLimit = 0;

    explicit operator bool() const { return error != 0; }
    // "cannot start <what>: <why>", naming the limit when it was that.
    std::string Text() const;
};

// The one reading of a refused start. EAGAIN has several causes: the limit
// on a user's processes and threads, a stack or a task the memory has no
// room for, an address-space limit, a control group's limit on tasks. It is
// the process limit only when the user's tasks are at it and this process
// is bound by it, as the kernel reads both: root and a process with
// CAP_SYS_RESOURCE or CAP_SYS_ADMIN are not bound, in the initial user
// namespace only (root of a namespace of its own is the user who made it);
// and all of the user's tasks count, where a PID namespace's /proc shows
// only its own. A person is told to raise it only then. Otherwise the
// system's words are said, with what was being started.
StartRefusal ReadStartRefusal(const std::string& what, int error);
