#include "Runtime/Utilities/DurableFile.h"
#include "Runtime/Utilities/DurableFileSystem.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

namespace durable_file
{

    bool ReadNumber(const std::string& text, int& number)
    {
        if (text.empty() || text.size() > 9)
            return false;
        number = 0;
        for (char c : text)
        {
            if (c < '0' || c > '9')
                return false;
            number = number * 10 + (c - '0');
        }
        return true;
    }

    // The paths that name one of this process's descriptors: opening them
    // would open the descriptor's file anew (truncating a regular file
    // behind it at offset 0), and their folders are the kernel's.
    bool NamesOwnDescriptor(const std::string& absolute, int& descriptor)
    {
        const std::string path = std::filesystem::path(absolute).lexically_normal().string();
        if (path == "/dev/stdin" || path == "/dev/stdout" || path == "/dev/stderr")
        {
            descriptor = path == "/dev/stdin" ? 0 : path == "/dev/stdout" ? 1 : 2;
            return true;
        }
        const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
        for (const std::string& folder : {std::string("/dev/fd/"), std::string("/proc/self/fd/"), std::string("/proc/thread-self/fd/"), own})
            if (path.compare(0, folder.size(), folder) == 0)
                return ReadNumber(path.substr(folder.size()), descriptor);
        return false;
    }

    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

    // Names that no one else picks: the process, a counter and the clock.
    std::string UniqueSuffix()
    {
        static std::atomic<unsigned> counter{0};
        const uint64_t now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        uint64_t x = now ^ (uint64_t(getpid()) << 32) ^ (uint64_t(counter.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
        std::string suffix;
        for (int i = 0; i < 8; ++i)
        {
            x ^= x >> 33;
            x *= 0xff51afd7ed558ccdull;
            suffix += kLetters[x % 62];
        }
        return suffix;
    }

    // The hidden names a save uses beside the file NAME are "." + stem +
    // ".vexel-" + 8 letters drawn for the save + 8 letters that check them
    // against the stem, the stem the name cut so that the whole fits the
    // folder's longest name (a file whose name is near that long is
    // replaced too). The check makes a name the writer made tell itself
    // apart from one a person gave: a dot-file, an editor's swap file or a
    // name of the same shape with other letters is never taken for ours.
    const char kHiddenMarker[] = ".vexel-";
    const size_t kHiddenExtra = 1 + (sizeof kHiddenMarker - 1) + 16;

    std::string HiddenStem(const std::string& folder, const std::string& name)
    {
        long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
        if (longest <= 0 || longest > NAME_MAX)
            longest = NAME_MAX;
        const size_t room = size_t(longest) > kHiddenExtra ? size_t(longest) - kHiddenExtra : 1;
        return name.substr(0, room);
    }

    std::string HiddenCheck(const std::string& stem, const std::string& drawn)
    {
        uint64_t hash = 14695981039346656037ull;
        for (const char c : stem + "/" + drawn + "/durable")
        {
            hash ^= uint8_t(c);
            hash *= 1099511628211ull;
        }
        std::string check;
        for (int i = 0; i < 8; ++i)
        {
            hash ^= hash >> 29;
            hash *= 0xbf58476d1ce4e5b9ull;
            check += kLetters[(hash >> 7) % 62];
        }
        return check;
    }

    // The one function that makes the writer's hidden names, and the one
    // predicate that knows them again (FOUND: a name in FOLDER).
    std::string HiddenName(const std::string& folder, const std::string& name)
    {
        const std::string stem = HiddenStem(folder, name);
        const std::string drawn = UniqueSuffix();
        return folder + "/." + stem + kHiddenMarker + drawn + HiddenCheck(stem, drawn);
    }

    // FOUND is a name HiddenName made (for the stem it gives back).
    bool IsHiddenName(const std::string& found, std::string& stem)
    {
        const size_t marker = sizeof kHiddenMarker - 1;
        if (found.size() < kHiddenExtra + 1 || found[0] != '.' ||
            found.compare(found.size() - 16 - marker, marker, kHiddenMarker) != 0)
            return false;
        stem = found.substr(1, found.size() - kHiddenExtra);
        const std::string drawn = found.substr(found.size() - 16, 8);
        return found.compare(found.size() - 8, 8, HiddenCheck(stem, drawn)) == 0;
    }

    // A save holds its new file locked while it lives (a lock goes with the
    // process that held it), so that a hidden name still in use is never
    // taken for one left by a save that was killed.
    void HoldWhileWriting(int file)
    {
        (void)flock(file, LOCK_EX | LOCK_NB);
    }

    // The hidden names of saves of NAME (of any file when NAME is empty)
    // that were killed between making them and putting them in place: names
    // the writer made, a regular file, and no live save holding it. A
    // folder that cannot be listed keeps them (nothing else is lost by it).
    void RemoveStaleHiddenNames(const std::string& folder, const std::string& name)
    {
        DIR* listing = opendir(folder.c_str());
        if (listing == nullptr)
            return;
        const int handle = dirfd(listing);
        const std::string wanted = name.empty() ? std::string() : HiddenStem(folder, name);
        while (const dirent* entry = readdir(listing))
        {
            std::string stem;
            if (!IsHiddenName(entry->d_name, stem) || (!name.empty() && stem != wanted))
                continue;
            const int file = openat(handle, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (file < 0)
                continue;
            struct stat status;
            if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && flock(file, LOCK_EX | LOCK_NB) == 0)
                unlinkat(handle, entry->d_name, 0);
            close(file);
        }
        closedir(listing);
    }

    // An unnamed file has no name to link in without /proc.
    bool CanLinkUnnamedFiles()
    {
        static const bool can = access("/proc/self/fd", X_OK) == 0;
        return can && GetDurableFileSystem().UnnamedFiles();
    }

    bool NoUnnamedFilesHere(int error)
    {
        return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
    }

    // A new file in FOLDER open for writing: unnamed where the system has
    // them (`name` stays empty), else under a hidden name beside NAME. -1
    // with errno.
    int OpenTemporaryIn(const std::string& folder, const std::string& name, std::string& temporary)
    {
        temporary.clear();
        DurableFileSystem& system = GetDurableFileSystem();
        const std::string target = folder + "/" + name;
        if (CanLinkUnnamedFiles())
        {
            const int file = system.OpenUnnamed(target, folder);
            if (file >= 0)
                HoldWhileWriting(file);
            if (file >= 0 || !NoUnnamedFilesHere(errno))
                return file;
        }
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const std::string candidate = HiddenName(folder, name);
            const int file = system.OpenNew(target, candidate);
            if (file >= 0)
            {
                HoldWhileWriting(file);
                temporary = candidate;
                return file;
            }
            if (errno != EEXIST)
                return -1;
        }
        errno = EEXIST;
        return -1;
    }

    int MakeFolders(const std::string& target, const std::string& folder, mode_t mode)
    {
        DurableFileSystem& system = GetDurableFileSystem();
        for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
        {
            const std::string part = folder.substr(0, slash);
            if (!part.empty() && system.MakeFolder(target, part, mode) != 0 && errno != EEXIST)
                return errno;
            if (slash == std::string::npos)
                return 0;
        }
    }

    // Whether PATH names FILE now: a link or a rename that answered an error
    // may have been made all the same (a file system that makes the change
    // and then fails to say so), and only the file's identity tells, not
    // its bytes (the same bytes may be there already).
    bool NamesFile(const std::string& path, int file)
    {
        struct stat named, own;
        return lstat(path.c_str(), &named) == 0 && fstat(file, &own) == 0 && named.st_dev == own.st_dev &&
               named.st_ino == own.st_ino;
    }

    // RESULT of a link or a rename that was to put FILE under PATH: 0 when
    // it is there, whatever the call answered; else -1 with the call's errno.
    int PutUnder(int result, const std::string& path, int file)
    {
        if (result == 0)
            return 0;
        const int error = errno;
        if (NamesFile(path, file))
            return 0;
        errno = error;
        return -1;
    }

    // FILE: the file just put in the folder, still open.
    int SyncFolder(const std::string& target, const std::string& folder, int file)
    {
        DurableFileSystem& system = GetDurableFileSystem();
        const int handle = system.OpenFolder(target, folder);
        if (handle < 0)
        {
            // A folder that takes new files but cannot be read (a drop box),
            // or a process out of descriptors for it: its file system is
            // synced whole, through the file just put in it.
            if ((errno == EACCES || errno == EPERM || errno == EMFILE || errno == ENFILE) && file >= 0)
                return system.SyncFileSystem(target, file) == 0 ? 0 : errno;
            return errno;
        }
        int error = 0;
        // Some file systems cannot sync a folder at all: nothing to wait for.
        if (system.SyncFolder(target, handle) != 0 && errno != EINVAL)
            error = errno;
        system.Close(target, handle);
        return error;
    }
}

using namespace durable_file;

std::string AbsolutePathFromWorkingFolder(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == nullptr)
        return path;
    return std::string(buffer) + "/" + path;
}

ResolvedFilePath ResolveFilePath(const std::string& given)
{
    ResolvedFilePath result;
    std::string path = AbsolutePathFromWorkingFolder(given);
    for (int links = 0; links <= 40; ++links)
    {
        result.path = path;
        int descriptor = -1;
        if (NamesOwnDescriptor(path, descriptor))
        {
            result.descriptor = descriptor;
            if (fstat(descriptor, &result.status) != 0)
            {
                result.kind = ResolvedFilePath::kUnusable;
                result.error = errno;
                return result;
            }
            result.kind = ResolvedFilePath::kDescriptor;
            return result;
        }
        if (lstat(path.c_str(), &result.status) != 0)
        {
            result.error = errno;
            result.kind = ResolvedFilePath::kUnusable;
            if (errno != ENOENT)
                return result;
            // Nothing there: a new file, in a folder that must be there.
            struct stat folder;
            if (stat(FolderOfPath(path).c_str(), &folder) != 0)
                return result;
            if (!S_ISDIR(folder.st_mode))
            {
                result.error = ENOTDIR;
                return result;
            }
            result.error = 0;
            result.kind = ResolvedFilePath::kNew;
            return result;
        }
        const mode_t mode = result.status.st_mode;
        if (S_ISLNK(mode))
        {
            std::vector<char> target(size_t(result.status.st_size > 0 ? result.status.st_size : 255) + 2);
            const ssize_t length = readlink(path.c_str(), target.data(), target.size() - 1);
            if (length < 0)
            {
                result.kind = ResolvedFilePath::kUnusable;
                result.error = errno;
                return result;
            }
            const std::string next(target.data(), size_t(length));
            path = !next.empty() && next[0] == '/' ? next : FolderOfPath(path) + "/" + next;
            continue;
        }
        if (S_ISREG(mode))
            result.kind = ResolvedFilePath::kRegular;
        else if (S_ISDIR(mode))
            result.kind = ResolvedFilePath::kFolder;
        else if (S_ISCHR(mode))
            result.kind = ResolvedFilePath::kDevice;
        else if (S_ISBLK(mode))
            result.kind = ResolvedFilePath::kBlockDevice;
        else if (S_ISFIFO(mode))
            result.kind = ResolvedFilePath::kPipe;
        else
            result.kind = ResolvedFilePath::kSocket;
        return result;
    }
    result.kind = ResolvedFilePath::kUnusable;
    result.error = ELOOP;
    return result;
}

int ProbeNewFileIn(const std::string& folder)
{
    std::string temporary;
    const int file = OpenTemporaryIn(folder, "probe", temporary);
    if (file < 0)
        return errno;
    // A file system that is full (or whose files take no writing) refuses
    // the first byte, not the open.
    DurableFileSystem& system = GetDurableFileSystem();
    const std::string target = folder + "/probe";
    int error = 0;
    errno = 0;
    if (system.Write(target, file, "", 1) != 1)
        error = errno != 0 ? errno : EIO;
    if (!temporary.empty())
        system.Remove(target, temporary);
    if (system.Close(target, file) != 0 && error == 0)
        error = errno;
    return error;
}

DurableFile::~DurableFile()
{
    Discard();
}

int DurableFile::Fail(int error)
{
    if (m_Error == 0)
        m_Error = error != 0 ? error : EIO;
    return m_Error;
}

int DurableFile::LinkHidden(const std::string& self, std::string& hidden)
{
    DurableFileSystem& system = GetDurableFileSystem();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string name = HiddenName(m_Folder, NameOfPath(m_Target));
        if (PutUnder(system.Link(m_Target, self, name), name, m_File) == 0)
        {
            hidden = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

DurableResult DurableFile::NotMade(int error)
{
    DurableResult result;
    result.outcome = kDurableNotMade;
    result.error = Fail(error);
    Discard();
    return result;
}

int DurableFile::Begin(const std::string& path, const DurableFileOptions& options)
{
    Discard();
    m_Options = options;
    m_Error = 0;
    m_InPlace = false;
    m_Replaces = false;
    // A name that is taken is not written, whatever it is: a link, a pipe
    // or a device there is someone's too. What a killed save of it left is
    // removed all the same, or a name taken since would keep it for good.
    struct stat taken;
    if (!options.replace && lstat(path.c_str(), &taken) == 0)
    {
        const std::string absolute = AbsolutePathFromWorkingFolder(path);
        RemoveStaleHiddenNames(FolderOfPath(absolute), NameOfPath(absolute));
        return Fail(EEXIST);
    }
    ResolvedFilePath resolved = ResolveFilePath(path);
    if (resolved.kind == ResolvedFilePath::kUnusable && resolved.error == ENOENT && options.makeFolders != 0)
    {
        if (const int error = MakeFolders(resolved.path, FolderOfPath(resolved.path), options.makeFolders))
            return Fail(error);
        resolved = ResolveFilePath(resolved.path);
    }
    m_Target = resolved.path;
    switch (resolved.kind)
    {
    case ResolvedFilePath::kUnusable: return Fail(resolved.error);
    case ResolvedFilePath::kFolder: return Fail(EISDIR);
    // Written in place, this would be a disk's content; a socket takes no
    // open at all.
    case ResolvedFilePath::kBlockDevice: return Fail(ENOTSUP);
    case ResolvedFilePath::kSocket: return Fail(ENXIO);
    case ResolvedFilePath::kDescriptor:
    {
        const int flags = fcntl(resolved.descriptor, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
            return Fail(EBADF);
        m_File = fcntl(resolved.descriptor, F_DUPFD_CLOEXEC, 3);
        if (m_File < 0)
            return Fail(errno);
        m_InPlace = true;
        return 0;
    }
    case ResolvedFilePath::kDevice:
    case ResolvedFilePath::kPipe:
    {
        // A pipe no process reads would hold the open until one comes.
        m_File = open(resolved.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (m_File < 0)
            return Fail(errno);
        fcntl(m_File, F_SETFL, fcntl(m_File, F_GETFL) & ~O_NONBLOCK);
        m_InPlace = true;
        return 0;
    }
    case ResolvedFilePath::kRegular:
    case ResolvedFilePath::kNew: break;
    }
    m_Replaces = resolved.kind == ResolvedFilePath::kRegular;
    if (m_Replaces && !options.replace)
        return Fail(EEXIST);
    m_Folder = FolderOfPath(m_Target);
    RemoveStaleHiddenNames(m_Folder, NameOfPath(m_Target));
    m_File = OpenTemporaryIn(m_Folder, NameOfPath(m_Target), m_Temporary);
    if (m_File < 0)
        return Fail(errno);
    if (m_Replaces)
    {
        // The new content takes the old file's place: its mode and owner too.
        fchmod(m_File, resolved.status.st_mode & 07777);
        if (resolved.status.st_uid != geteuid() || resolved.status.st_gid != getegid())
            (void)!fchown(m_File, resolved.status.st_uid, resolved.status.st_gid);
    }
    return 0;
}

int DurableFile::Write(const void* data, size_t size)
{
    if (m_File < 0)
        return Fail(EBADF);
    if (m_Error != 0)
        return m_Error;
    DurableFileSystem& system = GetDurableFileSystem();
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size)
    {
        errno = 0;
        const ssize_t n = system.Write(m_Target, m_File, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(errno);
        done += size_t(n);
    }
    return 0;
}

DurableResult DurableFile::Complete()
{
    DurableResult result;
    if (m_File < 0)
        return NotMade(EBADF);
    if (m_Error != 0)
        return NotMade(m_Error);
    if (m_InPlace)
    {
        const int file = m_File;
        m_File = -1;
        if (GetDurableFileSystem().Close(m_Target, file) != 0 && errno != EINTR)
            return NotMade(errno);
        result.outcome = kDurableMade;
        return result;
    }
    DurableFileSystem& system = GetDurableFileSystem();
    // The content reaches the disk before the name does.
    if (system.Sync(m_Target, m_File) != 0)
        return NotMade(errno);
    const std::string self = "/proc/self/fd/" + std::to_string(m_File);
    // An unnamed file that replaces one is linked in under a hidden name
    // first (then it is a named temporary as any other), so that only the
    // rename is left after the look below.
    if (m_Temporary.empty() && m_Replaces && m_Options.replace)
    {
        if (const int error = LinkHidden(self, m_Temporary))
            return NotMade(error);
    }
    // What the caller knows of the name is checked now, after the long
    // steps: only the swap below is left between this look and the change.
    if (m_Options.beforeSwap)
    {
        if (const int error = m_Options.beforeSwap())
        {
            if (error != EEXIST)
                return NotMade(error);
            Discard();
            result.outcome = kDurableKept;
            result.error = EEXIST;
            return result;
        }
    }
    int error = 0;
    if (m_Temporary.empty())
    {
        // A new file: linked in under its name, unless one came there
        // since (then replaced by way of a hidden name, when it may be).
        if (PutUnder(system.Link(m_Target, self, m_Target), m_Target, m_File) != 0)
        {
            error = errno;
            if (error == EEXIST && m_Options.replace)
                error = LinkHidden(self, m_Temporary);
        }
    }
    if (error == 0 && !m_Temporary.empty())
    {
        // The one step that swaps the contents (or, where none may be
        // replaced, puts the new file under a name no file has).
        if (m_Options.replace ? PutUnder(system.Rename(m_Target, m_Temporary, m_Target), m_Target, m_File) != 0
                              : PutUnder(system.Link(m_Target, m_Temporary, m_Target), m_Target, m_File) != 0)
            error = errno;
    }
    if (error != 0)
        return NotMade(error);
    if (!m_Temporary.empty() && !m_Options.replace)
        system.Remove(m_Target, m_Temporary);
    m_Temporary.clear();
    // The new name reaches the disk before the save counts as made; a
    // folder that could not be synced leaves the new file in place all
    // the same, and says so.
    const int folderError = SyncFolder(m_Target, m_Folder, m_File);
    // The content is on the disk already: what the close says changes
    // nothing of it.
    system.Close(m_Target, m_File);
    m_File = -1;
    if (folderError != 0)
    {
        result.outcome = kDurableInPlace;
        result.error = folderError;
        return result;
    }
    result.outcome = kDurableMade;
    return result;
}

void DurableFile::Discard()
{
    DurableFileSystem& system = GetDurableFileSystem();
    if (m_File >= 0)
        system.Close(m_Target, m_File);
    m_File = -1;
    if (!m_Temporary.empty())
        system.Remove(m_Target, m_Temporary);
    m_Temporary.clear();
}

DurableResult SaveDurableFile(const std::string& path, const void* data, size_t size, const DurableFileOptions& options)
{
    DurableFile file;
    DurableResult result;
    if (const int error = file.Begin(path, options))
    {
        result.error = error;
        return result;
    }
    if (const int error = file.Write(data, size))
    {
        result.error = error;
        return result;
    }
    return file.Complete();
}

int WriteDurableFile(const std::string& path, const void* data, size_t size, const DurableFileOptions& options)
{
    return SaveDurableFile(path, data, size, options).Error();
}

void RemoveStaleHiddenFiles(const std::string& folder)
{
    RemoveStaleHiddenNames(folder, std::string());
}

std::string FolderOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
