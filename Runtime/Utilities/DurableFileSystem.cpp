/*
 * Hands each step of a durable write straight to one POSIX or Linux call, so results and errno
 * reach the caller unchanged. The target name goes unused here; it serves layers that override
 * these methods. GetDurableFileSystem picks the layer for a call: the one last set, or the
 * built-in gSystem while the pointer is null.
 */
#include "Runtime/Utilities/DurableFileSystem.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int DurableFileSystem::OpenUnnamed(const std::string&, const std::string& folder)
{
    // O_TMPFILE without O_EXCL leaves the file linkable, which a later Link relies on to give it a
    // name.
    return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

int DurableFileSystem::OpenNew(const std::string&, const std::string& path)
{
    return open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666);
}

ssize_t DurableFileSystem::Write(const std::string&, int file, const void* data, size_t size)
{
    // May write fewer bytes than asked, so the caller must go on from the returned count.
    return write(file, data, size);
}

ssize_t DurableFileSystem::Read(const std::string&, int file, void* data, size_t size)
{
    return read(file, data, size);
}

int DurableFileSystem::Sync(const std::string&, int file)
{
    return fsync(file);
}

int DurableFileSystem::Link(const std::string&, const std::string& from, const std::string& to)
{
    // AT_SYMLINK_FOLLOW makes a /proc/self/fd path lead to the open file instead of linking the
    // symlink itself. An existing name fails with EEXIST.
    return linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW);
}

int DurableFileSystem::Rename(const std::string&, const std::string& from, const std::string& to)
{
    return rename(from.c_str(), to.c_str());
}

int DurableFileSystem::OpenFolder(const std::string&, const std::string& folder)
{
    return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int DurableFileSystem::SyncFolder(const std::string&, int folder)
{
    return fsync(folder);
}

int DurableFileSystem::SyncFileSystem(const std::string&, int file)
{
    return syncfs(file);
}

int DurableFileSystem::MakeFolder(const std::string&, const std::string& folder, mode_t mode)
{
    return mkdir(folder.c_str(), mode);
}

int DurableFileSystem::Remove(const std::string&, const std::string& path)
{
    return unlink(path.c_str());
}

int DurableFileSystem::Close(const std::string&, int file)
{
    return close(file);
}

namespace durable_file_system
{
    DurableFileSystem gSystem;
    std::atomic<DurableFileSystem*> gLayer{nullptr};
}

DurableFileSystem& GetDurableFileSystem()
{
    // Loaded once, so the null test and the dereference see the same pointer.
    DurableFileSystem* layer = durable_file_system::gLayer.load();
    return layer != nullptr ? *layer : durable_file_system::gSystem;
}

void SetDurableFileSystem(DurableFileSystem* layer)
{
    durable_file_system::gLayer.store(layer);
}

const char* DurableFileStepName(DurableFileStep step)
{
    // Must stay in the order of DurableFileStep: step 4, kDurableStepRename, gives "rename".
    static const char* const kNames[] = {"open",        "write",       "sync",   "link",  "rename",
                                         "folder open", "folder sync", "folder make", "remove", "close"};
    return step >= 0 && step < kDurableStepCount ? kNames[step] : "?";
}
