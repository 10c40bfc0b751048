#include "Runtime/Threads/StartRefusalCause.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <dirent.h>
#include <linux/capability.h>
#include <unistd.h>

namespace
{
    // The fixed inode numbers of the namespaces the kernel starts with
    // (include/linux/proc_ns.h), as /proc/self/ns's links name them.
    constexpr unsigned long long kInitialUserNamespace = 0xEFFFFFFDull;
    constexpr unsigned long long kInitialPidNamespace = 0xEFFFFFFCull;
    constexpr unsigned long long kInitialCgroupNamespace = 0xEFFFFFFBull;

    // Whether this process is in the namespace of that kind the kernel
    // started with; a /proc that cannot say is taken for it.
    bool InInitialNamespace(const std::string& root, const char* kind, unsigned long long initial)
    {
        char target[128] = {};
        const std::string link = root + "/proc/self/ns/" + kind;
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0)
            return true;
        const char* open = strchr(target, '[');
        return open == nullptr || strtoull(open + 1, nullptr, 10) == initial;
    }

    std::vector<std::string> Lines(const std::string& path)
    {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // A field of /proc/<pid>/status ("Uid:", "CapEff:"), the rest of its
    // line; empty when there is none.
    std::string StatusField(const std::string& statusPath, const char* field)
    {
        for (const std::string& line : Lines(statusPath))
            if (line.compare(0, strlen(field), field) == 0)
                return line.substr(strlen(field));
        return std::string();
    }

    long long RealUser(const std::string& root)
    {
        const std::string uid = StatusField(root + "/proc/self/status", "Uid:");
        if (uid.empty())
            return root.empty() ? (long long)getuid() : -1;
        return strtoll(uid.c_str(), nullptr, 10);
    }

    // The real user as the initial user namespace knows it. Root in a
    // namespace of its own (`unshare -r`, a rootless container) is the
    // ordinary user who made it, outside: uid_map says who. A namespace
    // within another is read as one level deep (its map names the parent's
    // user, and no process can look further up).
    long long RealUserOutside(const std::string& root)
    {
        const long long inside = RealUser(root);
        if (inside < 0 || InInitialNamespace(root, "user", kInitialUserNamespace))
            return inside;
        for (const std::string& line : Lines(root + "/proc/self/uid_map"))
        {
            unsigned long long first = 0, outsideFirst = 0, count = 0;
            if (sscanf(line.c_str(), "%llu %llu %llu", &first, &outsideFirst, &count) == 3 && (unsigned long long)inside >= first &&
                (unsigned long long)inside - first < count)
                return (long long)(outsideFirst + ((unsigned long long)inside - first));
        }
        return -1;
    }

    // The kernel does not hold a task of root's real user to the limit, nor
    // one with either capability, both in the initial user namespace: a
    // task in another has no capability there, whatever it has in its own.
    bool BoundByTheProcessLimit(const std::string& root)
    {
        if (RealUserOutside(root) == 0)
            return false;
        if (!InInitialNamespace(root, "user", kInitialUserNamespace))
            return true;
        const std::string effective = StatusField(root + "/proc/self/status", "CapEff:");
        if (effective.empty())
            return true;
        const unsigned long long capabilities = strtoull(effective.c_str(), nullptr, 16);
        const unsigned long long exempt = (1ull << CAP_SYS_RESOURCE) | (1ull << CAP_SYS_ADMIN);
        return (capabilities & exempt) == 0;
    }

    struct Mount
    {
        std::string root;  // the part of the hierarchy it shows
        std::string point; // where
    };

    // The mounts of the unified hierarchy ("") and of the legacy one's pids
    // controller ("pids"), from mountinfo: the hierarchy's own path of a
    // group (as /proc/self/cgroup says it) is the mount's point plus the
    // part below the mount's root.
    std::vector<std::pair<std::string, Mount>> GroupMounts(const std::string& root)
    {
        std::vector<std::pair<std::string, Mount>> mounts;
        for (const std::string& line : Lines(root + "/proc/self/mountinfo"))
        {
            std::istringstream fields(line);
            std::string id, parent, device, mountRoot, point, word;
            if (!(fields >> id >> parent >> device >> mountRoot >> point))
                continue;
            while (fields >> word && word != "-")
            {
            }
            std::string type, source, options;
            if (!(fields >> type >> source >> options))
                continue;
            if (type == "cgroup2")
                mounts.push_back({"", {mountRoot, point}});
            else if (type == "cgroup" && ("," + options + ",").find(",pids,") != std::string::npos)
                mounts.push_back({"pids", {mountRoot, point}});
        }
        return mounts;
    }

    bool Under(const std::string& path, const std::string& top)
    {
        return top == "/" || path == top || (path.compare(0, top.size(), top) == 0 && path.size() > top.size() && path[top.size()] == '/');
    }

    bool ReadNumber(const std::string& path, unsigned long long& value)
    {
        FILE* file = fopen(path.c_str(), "re");
        if (file == nullptr)
            return false;
        const bool read = fscanf(file, "%llu", &value) == 1;
        fclose(file);
        return read;
    }

    // Whether the group `path` of a hierarchy, or one above it as far as the
    // mount shows, has its tasks at its limit.
    bool FullUpTo(const std::string& root, const Mount& mount, std::string path)
    {
        while (Under(path, mount.root))
        {
            const std::string below = mount.root == "/" ? path : path.substr(mount.root.size());
            const std::string folder = root + mount.point + (below == "/" ? std::string() : below);
            unsigned long long limit = 0, current = 0;
            // "max" reads as no number: no limit.
            if (ReadNumber(folder + "/pids.max", limit) && ReadNumber(folder + "/pids.current", current) && current >= limit)
                return true;
            if (path == mount.root || path == "/")
                break;
            path.erase(path.find_last_of('/'));
            if (path.empty())
                path = "/";
        }
        return false;
    }
}

namespace start_refusal
{
    bool AControlGroupIsFull(const std::string& root)
    {
        const auto mounts = GroupMounts(root);
        for (const std::string& line : Lines(root + "/proc/self/cgroup"))
        {
            // hierarchy:controllers:path; the unified one is 0 with none.
            const size_t first = line.find(':');
            const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
            if (second == std::string::npos)
                continue;
            const std::string controllers = line.substr(first + 1, second - first - 1);
            const std::string path = line.substr(second + 1);
            const bool unified = line.compare(0, first, "0") == 0 && controllers.empty();
            const bool pids = ("," + controllers + ",").find(",pids,") != std::string::npos;
            if ((!unified && !pids) || path.empty() || path[0] != '/')
                continue;
            for (const auto& [kind, mount] : mounts)
                if ((kind.empty() ? unified : pids) && FullUpTo(root, mount, path))
                    return true;
        }
        return false;
    }

    unsigned long long TasksOfTheUser(const std::string& root, long long user)
    {
        unsigned long long tasks = 0;
        DIR* proc = opendir((root + "/proc").c_str());
        if (proc == nullptr)
            return 0;
        while (const dirent* entry = readdir(proc))
        {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                continue;
            char path[300];
            snprintf(path, sizeof path, "%s/proc/%s/status", root.c_str(), entry->d_name);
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
            if (realUser == user)
                tasks += (unsigned long long)threads;
        }
        closedir(proc);
        return tasks;
    }

    bool IsTheProcessLimit(const std::string& root, unsigned long long limit, bool (*stackCanBeMapped)())
    {
        if (!BoundByTheProcessLimit(root))
            return false;
        // Tasks outside a user namespace of the same user show as this
        // process's user too.
        if (TasksOfTheUser(root, RealUser(root)) >= limit)
            return true;
        // All of the user's tasks were seen, and they are below it.
        if (InInitialNamespace(root, "pid", kInitialPidNamespace))
            return false;
        // Some are hidden: the limit only when nothing else can be the cause.
        if (!InInitialNamespace(root, "cgroup", kInitialCgroupNamespace))
            return false;
        return !AControlGroupIsFull(root) && (stackCanBeMapped == nullptr || stackCanBeMapped());
    }
}
