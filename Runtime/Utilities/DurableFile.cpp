#include "Runtime/Utilities/DurableFile.h"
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
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace durable_file
{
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

    // Names that no one else picks: the process, a counter and the clock.
    std::string UniqueSuffix()
    {
        static std::atomic<unsigned> counter{0};
        const uint64_t now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        uint64_t x = now ^ (uint64_t(getpid()) << 32) ^ (uint64_t(counter.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::string suffix;
        for (int i = 0; i < 8; ++i)
        {
            x ^= x >> 33;
            x *= 0xff51afd7ed558ccdull;
            suffix += kLetters[x % 62];
        }
        return suffix;
    }

    // An unnamed file has no name to link in without /proc.
    bool CanLinkUnnamedFiles()
    {
        static const bool can = access("/proc/self/fd", X_OK) == 0;
        return can;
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
        if (CanLinkUnnamedFiles())
        {
            const int file = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (file >= 0 || !NoUnnamedFilesHere(errno))
                return file;
        }
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const std::string candidate = folder + "/." + name + "." + UniqueSuffix();
            const int file = open(candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (file >= 0)
            {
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

    int SyncFolder(const std::string& folder)
    {
        const int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (handle < 0)
            return errno;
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
    if (fsync(m_File) != 0)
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
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_Target.c_str(), AT_SYMLINK_FOLLOW) == 0)
                linked = true;
            else if (errno != EEXIST || !m_Options.replace)
                error = errno;
        }
        // A file to replace: linked in under a hidden name, then renamed over
        // it, the one step that swaps the contents.
        for (int attempt = 0; !linked && error == 0 && attempt < 100; ++attempt)
        {
            const std::string hidden = m_Folder + "/." + NameOfPath(m_Target) + "." + UniqueSuffix();
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0)
            {
                if (errno != EEXIST)
                    error = errno;
                continue;
            }
            if (rename(hidden.c_str(), m_Target.c_str()) != 0)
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
        if (rename(m_Temporary.c_str(), m_Target.c_str()) != 0)
            error = errno;
    }
    else if (link(m_Temporary.c_str(), m_Target.c_str()) != 0)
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
    close(m_File);
    m_File = -1;
    // The new name reaches the disk before the save counts as made.
    if (const int folderError = SyncFolder(m_Folder))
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
    };

    struct BackgroundWriter
    {
        pid_t owner = 0;
        std::mutex mutex;
        std::condition_variable work;
        std::condition_variable idle;
        std::deque<SaveJob> queue;
        bool busy = false;
        // The errno of each file's last save that ended (0: written).
        std::map<std::string, int> lastResult;
        // Changes not reported yet: a first failure, or a success after one.
        std::vector<std::pair<std::string, int>> changes;
    };

    std::atomic<BackgroundSaveHandler> gSaveHandler{nullptr};

    void Run(BackgroundWriter* writer)
    {
        std::unique_lock<std::mutex> lock(writer->mutex);
        for (;;)
        {
            writer->work.wait(lock, [writer] { return !writer->queue.empty(); });
            SaveJob job = std::move(writer->queue.front());
            writer->queue.pop_front();
            writer->busy = true;
            lock.unlock();
            const int error = WriteDurableFile(job.path, job.bytes.data(), job.bytes.size(), job.options);
            lock.lock();
            auto last = writer->lastResult.find(job.path);
            const bool wasFailing = last != writer->lastResult.end() && last->second != 0;
            if ((error != 0) != wasFailing)
                writer->changes.emplace_back(job.path, error);
            writer->lastResult[job.path] = error;
            writer->busy = false;
            if (writer->queue.empty())
                writer->idle.notify_all();
        }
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
        std::thread(Run, writer).detach();
        if (!waitsAtExit)
            std::atexit(WaitAtExit);
        waitsAtExit = true;
        return writer;
    }

    void WaitForWriter(BackgroundWriter& writer)
    {
        std::unique_lock<std::mutex> lock(writer.mutex);
        writer.idle.wait(lock, [&writer] { return writer.queue.empty() && !writer.busy; });
    }

    void WaitAtExit()
    {
        // What the program left unsaid goes to standard error: the log may
        // be gone by now.
        BackgroundWriter* writer = FindWriter(false);
        if (writer == nullptr)
            return;
        WaitForWriter(*writer);
        std::lock_guard<std::mutex> lock(writer->mutex);
        for (const auto& change : writer->changes)
            if (change.second != 0)
                fprintf(stderr, "Could not save %s: %s\n", change.first.c_str(), std::strerror(change.second));
        writer->changes.clear();
    }

    void LogSaveChange(const std::string& path, int error)
    {
        if (error != 0)
            ErrorString("Could not save " + path + ": " + std::strerror(error) + "; it is tried again at the next save");
        else
            LogString("Saved " + path + " again");
    }
}

void SaveFileInBackground(const std::string& path, std::string bytes, const DurableFileOptions& options)
{
    BackgroundWriter& writer = *FindWriter(true);
    std::lock_guard<std::mutex> lock(writer.mutex);
    // Only the last waiting save can take the new one's place: one further
    // back would be written after saves of other files that came later.
    if (!writer.queue.empty() && writer.queue.back().path == path)
    {
        writer.queue.back().bytes = std::move(bytes);
        writer.queue.back().options = options;
        return;
    }
    writer.queue.push_back(SaveJob{path, std::move(bytes), options});
    writer.work.notify_one();
}

void WaitForBackgroundSaves()
{
    if (BackgroundWriter* writer = FindWriter(false))
        WaitForWriter(*writer);
    PollBackgroundSaves();
}

bool HasFailedBackgroundSave(const std::string& path)
{
    BackgroundWriter* writer = FindWriter(false);
    if (writer == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(writer->mutex);
    for (const SaveJob& job : writer->queue)
        if (job.path == path)
            return false;
    auto last = writer->lastResult.find(path);
    return last != writer->lastResult.end() && last->second != 0;
}

void SetBackgroundSaveHandler(BackgroundSaveHandler handler)
{
    gSaveHandler.store(handler);
}

void PollBackgroundSaves()
{
    std::vector<std::pair<std::string, int>> changes;
    if (BackgroundWriter* writer = FindWriter(false))
    {
        std::lock_guard<std::mutex> lock(writer->mutex);
        changes.swap(writer->changes);
    }
    BackgroundSaveHandler handler = gSaveHandler.load();
    for (const auto& change : changes)
        (handler ? handler : LogSaveChange)(change.first, change.second);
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
