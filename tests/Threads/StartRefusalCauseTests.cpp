// Why a start was refused with EAGAIN, read from machines laid out as
// folders of /proc and /sys: the legacy control groups (v1), the unified
// ones (v2), both at once (hybrid), a cgroup namespace, PID and user
// namespaces, capabilities. Only the user's process limit may be named, and
// only when nothing else can be the cause.
#include "Runtime/Threads/StartRefusalCause.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
    namespace fs = std::filesystem;

    // The namespaces' links as the kernel names them.
    const char* kInitialUser = "user:[4026531837]";
    const char* kInitialPid = "pid:[4026531836]";
    const char* kInitialCgroup = "cgroup:[4026531835]";

    struct Machine
    {
        std::string root;

        Machine()
        {
            std::string templ = ::testing::TempDir() + "vexel-refusal-XXXXXX";
            root = mkdtemp(templ.data()) ? templ : std::string();
            fs::create_directories(root + "/proc/self/ns");
        }
        ~Machine() { fs::remove_all(root); }

        void Write(const std::string& path, const std::string& text) const
        {
            fs::create_directories(fs::path(root + path).parent_path());
            FILE* f = fopen((root + path).c_str(), "w");
            ASSERT_NE(nullptr, f) << path;
            fputs(text.c_str(), f);
            fclose(f);
        }
        void Namespaces(const char* user, const char* pid, const char* cgroup) const
        {
            fs::create_symlink(user, root + "/proc/self/ns/user");
            fs::create_symlink(pid, root + "/proc/self/ns/pid");
            fs::create_symlink(cgroup, root + "/proc/self/ns/cgroup");
        }
        // This process, as user `uid` with effective capabilities `caps`.
        void Self(int uid, const char* caps = "0000000000000000") const
        {
            const std::string id = std::to_string(uid);
            Write("/proc/self/status", "Name:\tvexel-player\nUid:\t" + id + "\t" + id + "\t" + id + "\t" + id + "\nCapEff:\t" + caps + "\n");
        }
        // A process of `uid`'s with `threads` tasks.
        void Process(int pid, int uid, int threads) const
        {
            Write("/proc/" + std::to_string(pid) + "/status",
                  "Uid:\t" + std::to_string(uid) + "\t0\t0\t0\nThreads:\t" + std::to_string(threads) + "\n");
        }
        void Group(const std::string& folder, const std::string& max, int current) const
        {
            Write(folder + "/pids.max", max + "\n");
            Write(folder + "/pids.current", std::to_string(current) + "\n");
        }
    };

    // The layouts of the control groups, each with a group at its limit
    // somewhere above or at the process's own; `full` says whether the
    // process's groups reach a full one.
    struct Layout
    {
        const char* name;
        void (*make)(const Machine&);
        bool full;
    };

    const std::string kV1Mounts = "31 22 0:28 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
                                  "35 31 0:32 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"
                                  "39 31 0:36 / /sys/fs/cgroup/pids rw - cgroup cgroup rw,pids\n";

    const Layout kLayouts[] = {
        {"v1, the own group full",
         [](const Machine& m) {
             m.Write("/proc/self/mountinfo", kV1Mounts);
             m.Write("/proc/self/cgroup", "8:pids:/game\n4:memory:/\n0::/\n");
             m.Group("/sys/fs/cgroup/pids/game", "4", 4);
         },
         true},
        {"v1, an ancestor full",
         [](const Machine& m) {
             m.Write("/proc/self/mountinfo", kV1Mounts);
             m.Write("/proc/self/cgroup", "8:pids:/game/run\n0::/\n");
             m.Group("/sys/fs/cgroup/pids/game", "10", 10);
             m.Group("/sys/fs/cgroup/pids/game/run", "max", 3);
         },
         true},
        {"v1, a limit not reached",
         [](const Machine& m) {
             m.Write("/proc/self/mountinfo", kV1Mounts);
             m.Write("/proc/self/cgroup", "8:pids:/game\n0::/\n");
             m.Group("/sys/fs/cgroup/pids/game", "40", 4);
         },
         false},
        {"v1, a full group of another controller's",
         [](const Machine& m) {
             m.Write("/proc/self/mountinfo", kV1Mounts);
             m.Write("/proc/self/cgroup", "8:pids:/\n4:memory:/game\n0::/\n");
             m.Group("/sys/fs/cgroup/memory/game", "4", 4);
         },
         false},
        {"v1, a container's mount of its own part",
         [](const Machine& m) {
             m.Write("/proc/self/mountinfo", "39 31 0:36 /box /sys/fs/cgroup/pids rw - cgroup cgroup rw,pids\n");
             m.Write("/proc/self/cgroup", "8:pids:/box/game\n");
             m.Group("/sys/fs/cgroup/pids", "6", 6);
         },
         true},
        {"v2, an ancestor full",
         [](const Machine& m) {
             m.Write("/proc/self/mountinfo", "31 22 0:28 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n");
             m.Write("/proc/self/cgroup", "0::/user.slice/game/run\n");
             m.Group("/sys/fs/cgroup/user.slice/game", "5", 5);
             m.Group("/sys/fs/cgroup/user.slice/game/run", "max", 2);
         },
         true},
        {"v2, no limit anywhere",
         [](const Machine& m) {
             m.Write("/proc/self/mountinfo", "31 22 0:28 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n");
             m.Write("/proc/self/cgroup", "0::/user.slice/game\n");
             m.Group("/sys/fs/cgroup/user.slice/game", "max", 5);
         },
         false},
        {"hybrid, the unified hierarchy's group full",
         [](const Machine& m) {
             m.Write("/proc/self/mountinfo", kV1Mounts + "41 31 0:38 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n");
             m.Write("/proc/self/cgroup", "8:pids:/\n0::/game\n");
             m.Group("/sys/fs/cgroup/unified/game", "3", 3);
             // Where a pure v2 machine would have it: not this one's.
             m.Group("/sys/fs/cgroup/game", "100", 3);
         },
         true},
        {"hybrid, the legacy pids group full",
         [](const Machine& m) {
             m.Write("/proc/self/mountinfo", kV1Mounts + "41 31 0:38 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n");
             m.Write("/proc/self/cgroup", "8:pids:/game\n0::/game\n");
             m.Group("/sys/fs/cgroup/pids/game", "3", 3);
         },
         true},
    };
}

TEST(StartRefusalCause, ControlGroupsOfEachHierarchy)
{
    for (const Layout& layout : kLayouts)
    {
        Machine machine;
        layout.make(machine);
        EXPECT_EQ(layout.full, start_refusal::AControlGroupIsFull(machine.root)) << layout.name;
        // A user in a PID namespace of its own, with a process limit far
        // above its tasks: a full group is the cause, never the limit.
        machine.Namespaces(kInitialUser, "pid:[4026532200]", kInitialCgroup);
        machine.Self(1000);
        machine.Process(1, 1000, 3);
        EXPECT_EQ(!layout.full, start_refusal::IsTheProcessLimit(machine.root, 1000, nullptr)) << layout.name;
    }
}

TEST(StartRefusalCause, WhoIsHeldToTheProcessLimit)
{
    struct Row
    {
        const char* name;
        const char* user;
        const char* pid;
        const char* cgroup;
        int uid;
        const char* caps;
        int tasks;      // the user's, as /proc shows them
        bool stackRoom; // a default stack can be mapped
        bool limit;     // the limit (3) is named
    };
    const char* kOwnUser = "user:[4026532300]";
    const char* kOwnPid = "pid:[4026532301]";
    const char* kOwnCgroup = "cgroup:[4026532302]";
    const Row rows[] = {
        {"a user at the limit", kInitialUser, kInitialPid, kInitialCgroup, 1000, "0000000000000000", 3, true, true},
        {"a user below it, all tasks seen", kInitialUser, kInitialPid, kInitialCgroup, 1000, "0000000000000000", 2, true, false},
        {"root", kInitialUser, kInitialPid, kInitialCgroup, 0, "000001ffffffffff", 3, true, false},
        {"a user with CAP_SYS_RESOURCE", kInitialUser, kInitialPid, kInitialCgroup, 1000, "0000000001000000", 3, true, false},
        {"a user with CAP_SYS_ADMIN", kInitialUser, kInitialPid, kInitialCgroup, 1000, "0000000000200000", 3, true, false},
        // Root of its own namespace is the user outside, capabilities and all.
        {"root of a user namespace", kOwnUser, kInitialPid, kInitialCgroup, 0, "000001ffffffffff", 3, true, true},
        {"a PID namespace hiding tasks", kInitialUser, kOwnPid, kInitialCgroup, 1000, "0000000000000000", 1, true, true},
        {"a PID namespace, no room for a stack", kInitialUser, kOwnPid, kInitialCgroup, 1000, "0000000000000000", 1, false, false},
        // The groups above a cgroup namespace's cannot be seen.
        {"a PID and a cgroup namespace", kInitialUser, kOwnPid, kOwnCgroup, 1000, "0000000000000000", 1, true, false},
        {"a cgroup namespace, the tasks at the limit", kInitialUser, kOwnPid, kOwnCgroup, 1000, "0000000000000000", 3, true, true},
    };
    for (const Row& row : rows)
    {
        Machine machine;
        machine.Namespaces(row.user, row.pid, row.cgroup);
        machine.Self(row.uid, row.caps);
        machine.Write("/proc/self/uid_map", "0 1000 1\n");
        machine.Write("/proc/self/mountinfo", kV1Mounts);
        machine.Write("/proc/self/cgroup", "8:pids:/\n0::/\n");
        machine.Process(1, row.uid, row.tasks);
        machine.Process(2, 4242, 50); // another user's
        static bool room;
        room = row.stackRoom;
        EXPECT_EQ(row.limit, start_refusal::IsTheProcessLimit(machine.root, 3, [] { return room; })) << row.name;
    }
}
