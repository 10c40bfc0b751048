#include "Runtime/Utilities/DurableFile.h"
#include "Runtime/Threads/StartThread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

namespace durable_file
{
    std::atomic<DurableFileFaultHook> gFaultHook{nullptr};

    // 0 to go on with the step, else the errno it fails with.
    int Step(DurableFileStep step, const std::string& target)
    {
        DurableFileFaultHook hook = gFaultHook.load();
        if (hook == nullptr)
            return 0;
        const int error = hook(step, target);
        errno = error;
        return error;
    }

    std::string AbsolutePath(const std::string& path)
    {
        if (!path.empty() && path[0] == '/')
            return path;
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer) == nullptr)
            return path;
        return std::string(buffer) + "/" + path;
    }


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

    std::atomic<bool> gUnnamedFiles{true};

    // An unnamed file has no name to link in without /proc.
    bool CanLinkUnnamedFiles()
    {
        static const bool can = access("/proc/self/fd", X_OK) == 0;
        return can && gUnnamedFiles.load();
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
        if (Step(kDurableStepOpen, folder + "/" + name) != 0)
            return -1;
        if (CanLinkUnnamedFiles())
        {
            const int file = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (file >= 0)
                HoldWhileWriting(file);
            if (file >= 0 || !NoUnnamedFilesHere(errno))
                return file;
        }
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const std::string candidate = HiddenName(folder, name);
            const int file = open(candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666);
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

    int MakeFolders(const std::string& folder, mode_t mode)
    {
        for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
        {
            const std::string part = folder.substr(0, slash);
            if (!part.empty() && mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
                return errno;
            if (slash == std::string::npos)
                return 0;
        }
    }

    // FILE: the file just put in the folder, still open.
    int SyncFolder(const std::string& folder, int file)
    {
        const int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (handle < 0)
        {
            // A folder that takes new files but cannot be read (a drop box)
            // cannot be opened to be synced: its file system is, whole,
            // through the file just put in it.
            if ((errno == EACCES || errno == EPERM) && file >= 0)
                return syncfs(file) == 0 ? 0 : errno;
            return errno;
        }
        int error = 0;
        // Some file systems cannot sync a folder at all: nothing to wait for.
        if (fsync(handle) != 0 && errno != EINVAL)
            error = errno;
        close(handle);
        return error;
    }
}

using namespace durable_file;

ResolvedFilePath ResolveFilePath(const std::string& given)
{
    ResolvedFilePath result;
    std::string path = AbsolutePath(given);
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
    int error = 0;
    if (write(file, "", 1) != 1)
        error = errno != 0 ? errno : EIO;
    if (!temporary.empty())
        unlink(temporary.c_str());
    if (close(file) != 0 && error == 0)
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
        const std::string absolute = AbsolutePath(path);
        RemoveStaleHiddenNames(FolderOfPath(absolute), NameOfPath(absolute));
        return Fail(EEXIST);
    }
    ResolvedFilePath resolved = ResolveFilePath(path);
    if (resolved.kind == ResolvedFilePath::kUnusable && resolved.error == ENOENT && options.makeFolders != 0)
    {
        if (const int error = MakeFolders(FolderOfPath(resolved.path), options.makeFolders))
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
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size)
    {
        if (const int error = Step(kDurableStepWrite, m_Target))
            return Fail(error);
        errno = 0;
        const ssize_t n = m_Options.write ? m_Options.write(m_File, bytes + done, size - done)
                                          : ::write(m_File, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(errno);
        done += size_t(n);
    }
    return 0;
}

int DurableFile::Commit()
{
    if (m_File < 0)
        return Fail(EBADF);
    if (m_Error != 0)
    {
        const int error = m_Error;
        Discard();
        return error;
    }
    if (m_InPlace)
    {
        const int file = m_File;
        m_File = -1;
        return close(file) == 0 || errno == EINTR ? 0 : Fail(errno);
    }
    // The content reaches the disk before the name does.
    if (Step(kDurableStepSync, m_Target) != 0 || fsync(m_File) != 0)
    {
        const int error = Fail(errno);
        Discard();
        return error;
    }
    int error = 0;
    if (m_Temporary.empty())
    {
        const std::string self = "/proc/self/fd/" + std::to_string(m_File);
        bool linked = false;
        if (!m_Replaces || !m_Options.replace)
        {
            if (Step(kDurableStepLink, m_Target) == 0 &&
                linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_Target.c_str(), AT_SYMLINK_FOLLOW) == 0)
                linked = true;
            else if (errno != EEXIST || !m_Options.replace)
                error = errno;
        }
        // A file to replace: linked in under a hidden name, then renamed over
        // it, the one step that swaps the contents.
        for (int attempt = 0; !linked && error == 0 && attempt < 100; ++attempt)
        {
            const std::string hidden = HiddenName(m_Folder, NameOfPath(m_Target));
            if (Step(kDurableStepLink, m_Target) != 0 ||
                linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0)
            {
                if (errno != EEXIST)
                    error = errno;
                continue;
            }
            if (Step(kDurableStepRename, m_Target) != 0 || rename(hidden.c_str(), m_Target.c_str()) != 0)
            {
                error = errno;
                unlink(hidden.c_str());
            }
            else
                linked = true;
        }
        if (!linked && error == 0)
            error = EEXIST;
    }
    else if (m_Options.replace)
    {
        if (Step(kDurableStepRename, m_Target) != 0 || rename(m_Temporary.c_str(), m_Target.c_str()) != 0)
            error = errno;
    }
    else if (Step(kDurableStepLink, m_Target) != 0 || link(m_Temporary.c_str(), m_Target.c_str()) != 0)
        error = errno;
    if (error != 0)
    {
        Fail(error);
        Discard();
        return error;
    }
    if (!m_Temporary.empty() && !m_Options.replace)
        unlink(m_Temporary.c_str());
    m_Temporary.clear();
    // The new name reaches the disk before the save counts as made.
    const int folderError = Step(kDurableStepSyncFolder, m_Target) ? errno : SyncFolder(m_Folder, m_File);
    close(m_File);
    m_File = -1;
    if (folderError != 0)
        return Fail(folderError);
    return 0;
}

void DurableFile::Discard()
{
    if (m_File >= 0)
        close(m_File);
    m_File = -1;
    if (!m_Temporary.empty())
        unlink(m_Temporary.c_str());
    m_Temporary.clear();
}

int WriteDurableFile(const std::string& path, const void* data, size_t size, const DurableFileOptions& options)
{
    DurableFile file;
    if (const int error = file.Begin(path, options))
        return error;
    if (const int error = file.Write(data, size))
        return error;
    return file.Commit();
}

namespace durable_file
{
    struct SaveJob
    {
        std::string path;
        std::string bytes;
        DurableFileOptions options;
        // Work of its own instead of a save (no path, no retry).
        std::function<void()> work;
        // Told what the save comes to: its own caller's, and those of the
        // saves whose place it took. Shared: an answer told that a try
        // failed is the same one told later how it ended.
        std::vector<std::shared_ptr<StoredFileAnswer>> answers;
    };
    typedef std::vector<std::shared_ptr<StoredFileAnswer>> Answers;

    void Tell(const Answers& answers, StoredFileOutcome outcome)
    {
        for (const std::shared_ptr<StoredFileAnswer>& answer : answers)
            (*answer)(outcome);
    }

    void Join(Answers& into, Answers& from)
    {
        for (std::shared_ptr<StoredFileAnswer>& answer : from)
            into.push_back(std::move(answer));
        from.clear();
    }

    // A stored file as the background writer knows it. This record is the
    // one owner of a stored file's state in a run: whether its saves go
    // through, fail, or are not made (it could not be read, or another
    // program's file is there), and what was last read or written under its
    // name. Every question about a stored file (HasFailedBackgroundSave,
    // IsReplacedStoredFile) is answered from here, under the writer's lock;
    // the outcome of each save is decided in one place (MakeSave), which
    // makes its report and tells its answers; a file is known by one name:
    // StoredFileKey.
    //
    // Another program changed a watched file only when the bytes under its
    // name are not the ones last read or written there: a hard link made by
    // a snapshot, a mode or an attribute set, times set or the same bytes
    // written again leave it the game's own (its ctime says nothing of
    // whose it is), and the file is read at each save to tell.
    struct StoredFile
    {
        enum State
        {
            kSaved,      // its last save went through (or none was made)
            kFailing,    // its last save failed: made again later
            kUnreadable, // there but could not be read: its owner saves nothing over it
            kKept,       // another program's bytes are there: kept, no more saves in this run
        };
        State state = kSaved;
        // Watched (its owner read it, or found none): a save is made only
        // over what was last read or written, `bytes` or none.
        bool watched = false;
        bool existed = false;
        std::string bytes;
        // kFailing with no newer save waiting: its last save, made again at
        // the next save of any file and at the quit.
        bool retries = false;
        SaveJob retry;
    };

    // What is still to be told to the handler, in the order it happened: a
    // first failure, a success after failures, a file kept or unreadable.
    typedef StoredFileReport Report;

    struct BackgroundWriter
    {
        pid_t owner = 0;
        // No thread could be had: saves are written by the thread that makes
        // them (late, rather than never or ending the process).
        bool threadless = false;
        std::mutex mutex;
        std::condition_variable work;
        std::condition_variable idle;
        std::deque<SaveJob> queue;
        bool busy = false;
        std::map<std::string, StoredFile> files;
        std::vector<Report> unsaid;
    };

    std::atomic<BackgroundSaveHandler> gSaveHandler{nullptr};

    // The last waiting save of PATH, or null.
    SaveJob* Waiting(BackgroundWriter& writer, const std::string& path)
    {
        for (auto job = writer.queue.rbegin(); job != writer.queue.rend(); ++job)
            if (!job->work && job->path == path)
                return &*job;
        return nullptr;
    }

    bool Waits(const BackgroundWriter& writer, const std::string& path)
    {
        for (const SaveJob& job : writer.queue)
            if (!job.work && job.path == path)
                return true;
        return false;
    }

    const StoredFile* FindStoredFile(const BackgroundWriter& writer, const std::string& key)
    {
        auto found = writer.files.find(key);
        return found == writer.files.end() ? nullptr : &found->second;
    }

    // 0 when what is under PATH now is what was last read or written there
    // (or nothing is there now: a save takes nothing of anyone's); EEXIST
    // when another program's bytes are there, or something that is not a
    // stored file at all; else the errno that kept it from being read, which
    // the save then fails with (and is made again later).
    int CompareWithLastKnown(const std::string& path, bool existed, const std::string& bytes)
    {
        std::string now;
        const int error = ReadStoredFile(path, now);
        if (error == ENOENT)
            return 0;
        if (error == EINVAL || error == EISDIR || error == EFBIG)
            return EEXIST;
        if (error != 0)
            return error;
        return existed && now == bytes ? 0 : EEXIST;
    }

    // A save of a stored file, made on the writer's thread without the
    // lock; its outcome goes into the file's record.
    void MakeSave(BackgroundWriter& writer, SaveJob& job)
    {
        bool watched = false, existed = false;
        std::string known;
        {
            std::unique_lock<std::mutex> lock(writer.mutex);
            StoredFile& file = writer.files[job.path];
            // A save made before another program's file was found (saves of
            // other files came between) is not made either.
            if (file.state == StoredFile::kKept)
            {
                lock.unlock();
                Tell(job.answers, kStoredFileKept);
                return;
            }
            watched = file.watched;
            existed = file.existed;
            if (watched)
                known = file.bytes;
        }
        int error = watched ? CompareWithLastKnown(job.path, existed, known) : 0;
        const bool theirs = error == EEXIST;
        if (error == 0)
            error = WriteDurableFile(job.path, job.bytes.data(), job.bytes.size(), job.options);
        std::unique_lock<std::mutex> lock(writer.mutex);
        StoredFile& file = writer.files[job.path];
        if (theirs)
        {
            // Another program's file: kept, and this run saves no more of
            // its own over it.
            file.state = StoredFile::kKept;
            file.watched = false;
            if (file.retries)
                Join(job.answers, file.retry.answers);
            file.retries = false;
            writer.unsaid.push_back({job.path, EEXIST, kStoredFileKept});
            lock.unlock();
            Tell(job.answers, kStoredFileKept);
            return;
        }
        if ((error != 0) != (file.state == StoredFile::kFailing))
            writer.unsaid.push_back({job.path, error, error == 0 ? kStoredFileSaved : kStoredFileFailed});
        if (error == 0)
        {
            file.state = StoredFile::kSaved;
            file.retries = false;
            if (file.watched)
            {
                file.existed = true;
                file.bytes = job.bytes;
            }
            lock.unlock();
            Tell(job.answers, kStoredFileSaved);
            return;
        }
        file.state = StoredFile::kFailing;
        // Told now that it failed, and later what the save that makes it
        // again (this one, or a newer one waiting) comes to.
        const Answers answers = job.answers;
        if (SaveJob* newer = Waiting(writer, job.path))
            Join(newer->answers, job.answers);
        else
        {
            file.retries = true;
            file.retry = std::move(job);
        }
        lock.unlock();
        Tell(answers, kStoredFileFailed);
    }

    // Writes the first waiting save, or runs the first work; the lock is
    // let go meanwhile.
    void WriteNext(BackgroundWriter& writer, std::unique_lock<std::mutex>& lock)
    {
        SaveJob job = std::move(writer.queue.front());
        writer.queue.pop_front();
        writer.busy = true;
        lock.unlock();
        if (job.work)
            job.work();
        else
            MakeSave(writer, job);
        lock.lock();
        writer.busy = false;
        if (writer.queue.empty())
            writer.idle.notify_all();
    }

    // The saves that failed go back in the queue, before what comes next;
    // one of EXCEPT is dropped (a newer save of it is being made), its
    // answers handed on to that one in HANDED.
    void RetryFailed(BackgroundWriter& writer, const std::string& except, Answers* handed = nullptr)
    {
        for (auto& entry : writer.files)
        {
            StoredFile& file = entry.second;
            if (!file.retries)
                continue;
            file.retries = false;
            if (entry.first == except)
            {
                if (handed != nullptr)
                    Join(*handed, file.retry.answers);
            }
            else if (SaveJob* newer = Waiting(writer, entry.first))
                Join(newer->answers, file.retry.answers);
            else
                writer.queue.push_back(std::move(file.retry));
        }
    }

    void* Run(void* argument)
    {
        BackgroundWriter* writer = static_cast<BackgroundWriter*>(argument);
        std::unique_lock<std::mutex> lock(writer->mutex);
        for (;;)
        {
            writer->work.wait(lock, [writer] { return !writer->queue.empty(); });
            WriteNext(*writer, lock);
        }
        return nullptr;
    }

    void WaitAtExit();

    // The writer of this process, made on the first save (a child made by
    // fork makes its own: the parent's thread did not come along); null
    // before.
    BackgroundWriter* FindWriter(bool create)
    {
        static std::mutex creation;
        static BackgroundWriter* writer = nullptr;
        static bool waitsAtExit = false;
        std::lock_guard<std::mutex> lock(creation);
        if (writer != nullptr && writer->owner == getpid())
            return writer;
        if (!create)
            return nullptr;
        // Never destroyed: saves may still be made while statics go.
        writer = new BackgroundWriter();
        writer->owner = getpid();
        if (const StartRefusal refused = StartThread("the thread that writes them", [made = writer] { Run(made); }, StartNeed::kItFailsAlone))
        {
            writer->threadless = true;
            WarningString("The saves are written as they are made: " + refused.Text());
        }
        if (!waitsAtExit)
            std::atexit(WaitAtExit);
        waitsAtExit = true;
        return writer;
    }

    void WaitForWriter(BackgroundWriter& writer, bool retry)
    {
        std::unique_lock<std::mutex> lock(writer.mutex);
        if (retry)
            RetryFailed(writer, std::string());
        if (writer.threadless)
        {
            while (!writer.queue.empty())
                WriteNext(writer, lock);
            return;
        }
        writer.work.notify_one();
        writer.idle.wait(lock, [&writer] { return writer.queue.empty() && !writer.busy; });
    }

    // The one way each report of a stored file is said (in the log, or at
    // the exit on standard error, when there is no next save to try again).
    std::string SaveLine(const Report& report, bool atExit)
    {
        const std::string& path = report.path;
        if (report.outcome == kStoredFileSaved)
            return "Saved " + path + " again";
        if (report.outcome == kStoredFileKept)
            return "Did not save " + path + ": another program changed it while the game ran; it is kept as it is";
        return "Could not save " + path + ": " + StoredFileError(report.error) + (atExit ? "" : "; it is tried again at the next save");
    }

    bool IsKept(const BackgroundWriter& writer, const std::string& key)
    {
        const StoredFile* file = FindStoredFile(writer, key);
        return file != nullptr && file->state == StoredFile::kKept;
    }

    void WaitAtExit()
    {
        // What the program left unsaid goes to standard error: the log may
        // be gone by now.
        BackgroundWriter* writer = FindWriter(false);
        if (writer == nullptr)
            return;
        WaitForWriter(*writer, true);
        std::lock_guard<std::mutex> lock(writer->mutex);
        for (const Report& report : writer->unsaid)
            if (report.outcome != kStoredFileSaved)
                fprintf(stderr, "%s\n", SaveLine(report, true).c_str());
        writer->unsaid.clear();
    }

    void LogSaveChange(const Report& report)
    {
        const std::string line = BackgroundSaveLine(report);
        if (report.outcome != kStoredFileSaved)
            ErrorString(line);
        else
            LogString(line);
    }
}

std::string StoredFileKey(const std::string& path)
{
    return std::filesystem::path(AbsolutePath(path)).lexically_normal().string();
}

std::string BackgroundSaveLine(const StoredFileReport& report)
{
    return SaveLine(report, false);
}

void SaveFileInBackground(const std::string& given, std::string bytes, const DurableFileOptions& options, StoredFileAnswer answer)
{
    const std::string path = StoredFileKey(given);
    BackgroundWriter& writer = *FindWriter(true);
    std::unique_lock<std::mutex> lock(writer.mutex);
    // Another program's file in its place is kept: said once already.
    if (IsKept(writer, path))
    {
        lock.unlock();
        if (answer)
            answer(kStoredFileKept);
        return;
    }
    Answers answers;
    // Every save that failed is made again first, the file's own only by
    // this newer one.
    RetryFailed(writer, path, &answers);
    if (answer)
        answers.push_back(std::make_shared<StoredFileAnswer>(std::move(answer)));
    // Only the last waiting save can take the new one's place: one further
    // back would be written after saves of other files that came later.
    if (!writer.queue.empty() && !writer.queue.back().work && writer.queue.back().path == path)
    {
        writer.queue.back().bytes = std::move(bytes);
        writer.queue.back().options = options;
        Join(writer.queue.back().answers, answers);
    }
    else
        writer.queue.push_back(SaveJob{path, std::move(bytes), options, nullptr, std::move(answers)});
    if (writer.threadless)
    {
        while (!writer.queue.empty())
            WriteNext(writer, lock);
        return;
    }
    writer.work.notify_one();
}

void RunOnBackgroundWriter(std::function<void()> work)
{
    BackgroundWriter& writer = *FindWriter(true);
    std::unique_lock<std::mutex> lock(writer.mutex);
    SaveJob job;
    job.work = std::move(work);
    writer.queue.push_back(std::move(job));
    if (writer.threadless)
    {
        while (!writer.queue.empty())
            WriteNext(writer, lock);
        return;
    }
    writer.work.notify_one();
}

void WaitForBackgroundSaves()
{
    if (BackgroundWriter* writer = FindWriter(false))
        WaitForWriter(*writer, true);
    PollBackgroundSaves();
}

namespace durable_file
{
    // The state of the stored file PATH names (kSaved for one the writer
    // has no record of), and whether a save of it waits.
    StoredFile::State StateOf(const std::string& path, bool* waits = nullptr)
    {
        BackgroundWriter* writer = FindWriter(false);
        if (writer == nullptr)
            return StoredFile::kSaved;
        const std::string key = StoredFileKey(path);
        std::lock_guard<std::mutex> lock(writer->mutex);
        if (waits != nullptr)
            *waits = Waits(*writer, key);
        const StoredFile* file = FindStoredFile(*writer, key);
        return file == nullptr ? StoredFile::kSaved : file->state;
    }
}

bool HasFailedBackgroundSave(const std::string& path)
{
    bool waits = false;
    const StoredFile::State state = StateOf(path, &waits);
    return !waits && (state == StoredFile::kFailing || state == StoredFile::kKept);
}

void WatchStoredFile(const std::string& path, const std::string* bytes)
{
    const std::string key = StoredFileKey(path);
    BackgroundWriter& writer = *FindWriter(true);
    std::lock_guard<std::mutex> lock(writer.mutex);
    StoredFile& file = writer.files[key];
    file.watched = true;
    file.existed = bytes != nullptr;
    file.bytes = bytes != nullptr ? *bytes : std::string();
    if (file.state == StoredFile::kKept)
        file.state = StoredFile::kSaved;
}

bool IsReplacedStoredFile(const std::string& path)
{
    return StateOf(path) == StoredFile::kKept;
}

int ReadStoredFile(const std::string& path, std::string& bytes, size_t largest, ssize_t (*reader)(int, void*, size_t))
{
    bytes.clear();
    // Not waiting in the open: a pipe with no writer, a device that
    // answers only later.
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0)
        return errno;
    struct stat status;
    int error = 0;
    if (fstat(file, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode))
        error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    else if (uint64_t(status.st_size) > largest)
        error = EFBIG;
    char buffer[65536];
    while (error == 0)
    {
        const ssize_t n = reader ? reader(file, buffer, sizeof buffer) : read(file, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, size_t(n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            error = errno;
        // A file that grows while it is read is bounded all the same.
        if (bytes.size() > largest)
            error = EFBIG;
    }
    close(file);
    if (error != 0)
        bytes.clear();
    return error;
}

std::string StoredFileError(int error)
{
    if (error == EINVAL)
        return "it is not a regular file (a pipe, a device or a socket)";
    if (error == EFBIG)
        return "it is larger than any the game writes";
    return std::strerror(error);
}

void SetDurableFileUnnamedFiles(bool use)
{
    gUnnamedFiles.store(use);
}

void RemoveStaleHiddenFiles(const std::string& folder)
{
    RemoveStaleHiddenNames(folder, std::string());
}

void ReportUnreadableStoredFile(const std::string& path, int error)
{
    const std::string key = StoredFileKey(path);
    BackgroundWriter& writer = *FindWriter(true);
    std::lock_guard<std::mutex> lock(writer.mutex);
    writer.unsaid.push_back({key, error != 0 ? error : EIO, kStoredFileUnreadable});
    writer.files[key].state = StoredFile::kUnreadable;
}

void SetBackgroundSaveHandler(BackgroundSaveHandler handler)
{
    gSaveHandler.store(handler);
}

void PollBackgroundSaves()
{
    std::vector<Report> reports;
    if (BackgroundWriter* writer = FindWriter(false))
    {
        std::lock_guard<std::mutex> lock(writer->mutex);
        reports.swap(writer->unsaid);
    }
    BackgroundSaveHandler handler = gSaveHandler.load();
    for (const Report& report : reports)
        (handler ? handler : LogSaveChange)(report);
}

void SetDurableFileFaultHook(DurableFileFaultHook hook)
{
    gFaultHook.store(hook);
}

const char* DurableFileStepName(DurableFileStep step)
{
    static const char* const kNames[] = {"open", "write", "sync", "link", "rename", "folder sync"};
    return step >= 0 && step < kDurableStepCount ? kNames[step] : "?";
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
