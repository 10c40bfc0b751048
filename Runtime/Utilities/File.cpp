/*
 * Wraps stdio streams and POSIX file calls in the File class and a set of free path functions.
 * Relative paths are joined to a current directory string held here, which is separate from the
 * one the system keeps for the process. File tracks its own offset so that sequential access needs
 * no seek, and marks it -1 when the real place is unknown. The player folder functions depend on a
 * source installed beforehand and give empty strings without one.
 */
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace
{
    std::string gCurrentDirectory;
    const PlayerFolderSource* gPlayerFolders = nullptr;
    // The data folder the player runs, once it is known.
    std::string gDataFolder;

    // Gives the folder back only if it exists after the attempt to create it, so callers see one
    // empty result for both an unknown folder and one that cannot be made.
    std::string ExistingOrCreated(const std::string& folder)
    {
        if (folder.empty())
            return std::string();
        return CreateDirectoryRecursive(folder) ? folder : std::string();
    }

    // "wb" empties an existing file, while "r+b" needs the file to exist. An unknown permission
    // gives null, which makes Open fail without trying.
    const char* StdioMode(int permission)
    {
        switch (permission)
        {
            case File::kReadPermission: return "rb";
            case File::kWritePermission: return "wb";
            case File::kReadWritePermission: return "r+b";
            case File::kAppendPermission: return "ab";
            default: return nullptr;
        }
    }

    void SleepSeconds(double seconds)
    {
        timespec ts;
        ts.tv_sec = (time_t)seconds;
        // The fraction left after whole seconds becomes nanoseconds: 0.2 gives 0 seconds and about
        // 200000000 ns.
        ts.tv_nsec = (long)((seconds - (double)ts.tv_sec) * 1e9);
        // When a signal interrupts the sleep, nanosleep stores the remaining time in ts, so the
        // next turn sleeps only the rest.
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
    }

    // Entries the engine never lists: hidden files, version-control folders,
    // editor backups and temporary files.
    bool IsIgnoredFileName(const char* name)
    {
        size_t len = strlen(name);
        // The empty name must be caught first, because the check for '~' reads name[len - 1].
        if (len == 0 || name[0] == '.')
            return true;
        if (StrICmp(name, "cvs") == 0)
            return true;
        if (name[len - 1] == '~')
            return true;
        if (len >= 4 && StrICmp(name + len - 4, ".tmp") == 0)
            return true;
        return false;
    }

    // Works depth first, since rmdir accepts only an empty folder. It returns 0 on success and
    // stops at the first failure; whatever was deleted before that stays deleted.
    int DeleteRecursive(const std::string& path)
    {
        struct stat st;
        // lstat does not follow links, so a link to a folder is itself unlinked and the folder it
        // points to keeps its contents.
        if (lstat(path.c_str(), &st) != 0)
            return errno ? errno : -1;
        if (!S_ISDIR(st.st_mode))
            return unlink(path.c_str());
        DIR* dir = opendir(path.c_str());
        if (!dir)
            return -1;
        while (dirent* entry = readdir(dir))
        {
            // Without this skip the recursion would re-enter the same folder or climb into its
            // parent.
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
                continue;
            int err = DeleteRecursive(path + "/" + entry->d_name);
            if (err != 0)
            {
                closedir(dir);
                return err;
            }
        }
        closedir(dir);
        return rmdir(path.c_str());
    }
}

File::File() : m_Position(0), m_File(nullptr) {}

File::~File() {}

bool File::Open(const std::string& path, int permission, int behavior)
{
    Close();
    m_Path = path;
    const char* mode = StdioMode(permission);
    std::string absolute = PathToAbsolutePath(path);
    // Stays the reported reason when the mode is null and the loop never runs.
    int reason = EINVAL;
    for (int attempt = 1; mode; ++attempt)
    {
        m_File = fopen(absolute.c_str(), mode);
        // Saved at once, because later calls may overwrite errno before the failure is logged.
        reason = errno;
        m_Position = 0;
        if (m_File)
        {
            // An append stream may start past 0, so the position is taken from the stream itself.
            if (permission == kAppendPermission)
                m_Position = (int)ftell(m_File);
            return true;
        }
        // With the retry flag, five failed attempts have four sleeps between them, about 0.8 s in
        // all.
        if (!(behavior & kRetryOnOpenFail) || attempt >= 5)
            break;
        SleepSeconds(0.2);
    }
    if (!(behavior & kSilentReturnOnOpenFail))
        LOG_AT_UNIT("Failed to open file at path: " + path + ": " + std::strerror(reason), kError, "Runtime/Utilities/File", 281, 0);
    return false;
}

// Closing with no stream open succeeds. fclose ends the stream even when it reports an error, so
// the pointer is dropped either way and must not be used again.
bool File::Close()
{
    bool closed = true;
    if (m_File)
    {
        if (fclose(m_File) != 0)
        {
            LOG_AT_UNIT("Closing file " + m_Path, kError, "Runtime/Utilities/File", 298, 0);
            closed = false;
        }
    }
    m_File = nullptr;
    m_Path.clear();
    return closed;
}

size_t File::ReadAt(size_t position, void* buffer, size_t count)
{
    if (!m_File)
    {
        LOG_AT_UNIT("Reading failed because the file was not opened", kError, "Runtime/Utilities/File", 376, 0);
        return 0;
    }
    const int descriptor = fileno(m_File);
    size_t done = 0;
    // pread may deliver fewer bytes than asked, so each turn continues at position + done until
    // the count is met.
    while (done < count)
    {
        ssize_t got = pread(descriptor, static_cast<char*>(buffer) + done, count - done, off_t(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file and a negative value an error; both return what was
        // gathered so far.
        if (got <= 0)
            break;
        done += size_t(got);
    }
    return done;
}

// Returns the bytes read, which is fewer than count at the end of the file: asking for 100 with 40
// left returns 40 and moves the position by 40. A failed seek or read returns 0.
int File::Read(int position, void* buffer, int count)
{
    if (!m_File)
    {
        LOG_AT_UNIT("Reading failed because the file was not opened", kError, "Runtime/Utilities/File", 376, 0);
        return 0;
    }
    // The seek is skipped when the stream already stands there. After a failure m_Position is -1,
    // so the next call at a normal offset seeks again.
    if (position != m_Position)
    {
        if (fseek(m_File, position, SEEK_SET) != 0)
        {
            m_Position = -1;
            return 0;
        }
        m_Position = position;
    }
    if (count <= 0)
        return 0;
    size_t got = fread(buffer, 1, (size_t)count, m_File);
    // A short read is a failure only when the stream's error flag is set; otherwise it is simply
    // the end of the file.
    if ((int)got < count && ferror(m_File))
    {
        // The flag would otherwise persist and make a later short read at the end of the file look
        // like an error.
        clearerr(m_File);
        m_Position = -1;
        return 0;
    }
    m_Position += (int)got;
    return (int)got;
}

// Writes where the stream stands, without a seek. Success means the stream accepted the bytes;
// some may still be buffered, and Close reports whether they could be flushed.
bool File::Write(const void* buffer, int count)
{
    if (!m_File)
    {
        LOG_AT_UNIT("Writing failed because the file was not opened", kError, "Runtime/Utilities/File", 449, 0);
        return false;
    }
    if (count < 0)
        return false;
    size_t put = fwrite(buffer, 1, (size_t)count, m_File);
    if ((int)put != count)
        return false;
    m_Position += count;
    return true;
}

bool File::Write(int position, const void* buffer, int count)
{
    if (!m_File)
    {
        LOG_AT_UNIT("Writing failed because the file was not opened", kError, "Runtime/Utilities/File", 449, 0);
        return false;
    }
    if (position != m_Position)
    {
        if (fseek(m_File, position, SEEK_SET) != 0)
        {
            m_Position = -1;
            return false;
        }
        m_Position = position;
    }
    if (count < 0)
        return false;
    size_t put = fwrite(buffer, 1, (size_t)count, m_File);
    if ((int)put != count)
    {
        // A short write leaves the stream at an unknown place, so the next positioned call has to
        // seek.
        m_Position = -1;
        return false;
    }
    m_Position += count;
    return true;
}

bool File::Lock(int lockMode, bool block)
{
    if (!m_File)
        return false;
    // LockMode values equal flock's own constants, so they pass through unconverted. With LOCK_NB,
    // flock fails at once instead of waiting for another holder.
    int op = lockMode;
    if (!block)
        op |= LOCK_NB;
    return flock(fileno(m_File), op) == 0;
}

bool IsAbsoluteFilePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string PathToAbsolutePath(const std::string& path)
{
    if (IsAbsoluteFilePath(path))
        return path;
    return AppendPathName(gCurrentDirectory, path);
}

const std::string& GetCurrentDirectory()
{
    return gCurrentDirectory;
}

void SetCurrentDirectory(const std::string& path)
{
    gCurrentDirectory = path;
}

// stat follows links, so a link to a regular file counts as one, while folders and devices do not.
bool IsFileCreated(const std::string& path)
{
    struct stat st;
    if (stat(PathToAbsolutePath(path).c_str(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode);
}

// Tests by opening, so a folder that exists but may not be read also gives false.
bool IsDirectoryCreated(const std::string& path)
{
    DIR* dir = opendir(PathToAbsolutePath(path).c_str());
    if (!dir)
        return false;
    closedir(dir);
    return true;
}

// Creates one level only; the parent must exist. An existing folder counts as success, a regular
// file at that path as failure.
bool CreateDirectory(const std::string& path)
{
    std::string absolute = PathToAbsolutePath(path);
    if (IsFileCreated(absolute))
        return false;
    if (IsDirectoryCreated(absolute))
        return true;
    return mkdir(absolute.c_str(), 0755) == 0;
}

bool DeleteFileOrDirectory(const std::string& path)
{
    return DeleteRecursive(PathToAbsolutePath(path)) == 0;
}

// Adds to the set without emptying it first. Entries are built on the path as it was given, so a
// relative path yields relative entries.
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& paths)
{
    DIR* dir = opendir(PathToAbsolutePath(path).c_str());
    if (!dir)
        return false;
    while (dirent* entry = readdir(dir))
    {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        if (IsIgnoredFileName(entry->d_name))
            continue;
        paths.insert(AppendPathName(path, entry->d_name));
    }
    closedir(dir);
    return true;
}

// A folder is locked as soon as one listed entry below it is; ignored names are not examined. A
// path that is neither a folder nor a regular file counts as unlocked.
bool IsFileOrFolderLocked(const std::string& path)
{
    if (IsDirectoryCreated(path))
    {
        std::set<std::string> contents;
        GetFolderContentsAtPath(path, contents);
        for (const std::string& entry : contents)
        {
            if (IsFileOrFolderLocked(entry))
                return true;
        }
        return false;
    }
    if (!IsFileCreated(path))
        return false;
    File file;
    // A file that exists but cannot be opened for reading is reported as locked.
    if (!file.Open(path, File::kReadPermission, File::kNormalBehavior))
        return true;
    // An exclusive lock is refused while another holder has either a shared or an exclusive one,
    // so trying for it detects both. It is only a probe and is released at once.
    bool gotLock = file.Lock(File::kExclusiveLock, false);
    file.Lock(File::kUnlock, false);
    file.Close();
    return !gotLock;
}

// Returns 0 both for an empty file and for one that cannot be opened, so callers cannot tell them
// apart by the length.
int GetFileLength(const std::string& path)
{
    struct stat st;
    std::string absolute = PathToAbsolutePath(path);
    FILE* f = fopen(absolute.c_str(), "rb");
    if (!f)
        return 0;
    int length = 0;
    if (fstat(fileno(f), &st) == 0)
        length = (int)st.st_size;
    fclose(f);
    return length;
}

// The output string stays untouched when the file cannot be opened, is not regular or cannot be
// measured; a short read clears it. An empty file succeeds with an empty string.
bool ReadStringFromFile(std::string* outData, const std::string& path)
{
    FILE* f = fopen(PathToAbsolutePath(path).c_str(), "rb");
    if (!f)
        return false;
    // A folder opens for reading too, and its "size" from seeking to the end
    // is a huge number on some file systems: only regular files are read.
    struct stat info;
    if (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode))
    {
        fclose(f);
        return false;
    }
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        size = ftell(f);
    if (size < 0 || fseek(f, 0, SEEK_SET) != 0)
    {
        fclose(f);
        return false;
    }
    outData->resize((size_t)size);
    size_t got = size > 0 ? fread(&(*outData)[0], 1, (size_t)size, f) : 0;
    fclose(f);
    if ((long)got != size)
    {
        outData->clear();
        return false;
    }
    return true;
}

// Succeeds only when exactly length bytes arrive; on a short file the buffer may be partly filled.
// Bytes beyond length are ignored, and a length of 0 only tests that the file opens.
bool ReadFromFile(const std::string& path, void* buffer, int length)
{
    if (length < 0)
        return false;
    FILE* f = fopen(PathToAbsolutePath(path).c_str(), "rb");
    if (!f)
        return false;
    size_t got = length > 0 ? fread(buffer, 1, (size_t)length, f) : 0;
    fclose(f);
    return (int)got == length;
}

bool WriteBytesToFile(const void* data, int length, const std::string& path, int* failure)
{
    File file;
    // Cleared so that an older error is not reported as the reason for this one.
    errno = 0;
    if (!file.Open(path, File::kWritePermission, File::kNormalBehavior))
    {
        if (failure)
            *failure = errno != 0 ? errno : EIO;
        return false;
    }
    // Written bytes wait in the stream's buffer: a full disk or a device
    // that takes nothing is often known only when they are flushed.
    errno = 0;
    bool ok = file.Write(data, length);
    // A negative length is refused without setting errno, so the reason stays 0 and is reported as
    // EIO.
    int reason = ok ? 0 : errno;
    errno = 0;
    // Close runs whether or not the write worked, but its error is recorded only after a good
    // write, so the first reason is kept.
    if (!file.Close() && ok)
    {
        ok = false;
        reason = errno;
    }
    if (!ok && failure)
        *failure = reason != 0 ? reason : EIO;
    return ok;
}

bool CreateDirectoryRecursive(const std::string& path)
{
    std::string absolute = PathToAbsolutePath(path);
    if (IsDirectoryCreated(absolute))
        return true;
    std::string parent = DeleteLastPathNameComponent(absolute);
    // With only /a present, a call for /a/b/c first recurses for /a/b. Comparing parent with
    // absolute ends the recursion at a path that has no shorter parent.
    if (!parent.empty() && parent != absolute && !IsDirectoryCreated(parent))
        CreateDirectoryRecursive(parent);
    CreateDirectory(absolute);
    // The final check decides, not the result of the creation, so a folder that another process
    // made in the meantime still counts.
    return IsDirectoryCreated(absolute);
}

void SetPlayerFolderSource(const PlayerFolderSource* source)
{
    // Only the pointer is kept, so the source must outlive every use of the folder functions.
    gPlayerFolders = source;
}

void SetDataFolder(const std::string& folder)
{
    gDataFolder = folder;
}

std::string GetDataFolder()
{
    if (!gDataFolder.empty())
        return gDataFolder;
    // Either the source or its function may be null; the bundle path is then empty.
    std::string bundle = (gPlayerFolders && gPlayerFolders->GetBundlePath) ? gPlayerFolders->GetBundlePath() : std::string();
    return AppendPathName(bundle, "Data");
}

std::string GetPersistentDataPath()
{
    if (!gPlayerFolders || !gPlayerFolders->GetDocumentsPath)
        return std::string();
    return ExistingOrCreated(gPlayerFolders->GetDocumentsPath());
}

std::string GetTemporaryCachePath()
{
    if (!gPlayerFolders || !gPlayerFolders->GetCachesPath)
        return std::string();
    return ExistingOrCreated(gPlayerFolders->GetCachesPath());
}
