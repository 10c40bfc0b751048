#pragma once
// Files written whole: a file's new content is written under no name of its
// own (or a hidden one where the file system has no unnamed files), forced
// to the disk, and only then put in place of the old file under its name,
// and the folder's change forced to the disk too. The name always holds the
// old content or the whole new one; a write that fails leaves the old file
// as it was and nothing else behind, and a process killed while writing
// leaves nothing (where the system has unnamed files).
//
// What a path names decides how it is written: a link is followed to the
// file it names (the link stays a link); a device, a pipe or a descriptor of
// this process (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is written in
// place, as there is no file to replace; a folder is refused.
#include <cstddef>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// What a path leads to once its links are followed.
struct ResolvedFilePath
{
    enum Kind
    {
        kNew,        // nothing there yet; `path` is where the file goes
        kRegular,    // a regular file
        kFolder,     // a folder
        kDevice,     // a character device
        kBlockDevice,
        kPipe,       // a named pipe
        kSocket,
        kDescriptor, // one of this process's open descriptors, by its path
        kUnusable,   // `error` says why (a link loop, no folder, ...)
    };
    Kind kind = kUnusable;
    // The path of the file itself (links followed), absolute.
    std::string path;
    // kDescriptor: the descriptor's number.
    int descriptor = -1;
    // kUnusable: the errno.
    int error = 0;
    // The file's status for the kinds that exist.
    struct stat status = {};
};
ResolvedFilePath ResolveFilePath(const std::string& path);

// The folder a path's last name stands in ("." for a bare name, "/" at the
// root) and that last name: how the writer splits the file it replaces.
std::string FolderOfPath(const std::string& path);
std::string NameOfPath(const std::string& path);

// 0 when a new file can be made (and written) in FOLDER, else the errno.
// Nothing is left there, whatever happens.
int ProbeNewFileIn(const std::string& folder);

struct DurableFileOptions
{
    // Missing folders on the way are made with this mode; 0: a missing
    // folder is an error.
    mode_t makeFolders = 0;
    // False: a file already at the path is not replaced (EEXIST).
    bool replace = true;
    // Test seam: the function the bytes are written with (write(2) when null).
    ssize_t (*write)(int fd, const void* data, size_t size) = nullptr;
};

// One file written whole. A file begun and never committed leaves nothing.
class DurableFile
{
public:
    DurableFile() = default;
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;
    ~DurableFile();

    // 0 or the errno. A file replaced keeps its mode and, where the system
    // lets us, its owner; its other names (hard links) keep the old content.
    int Begin(const std::string& path, const DurableFileOptions& options = DurableFileOptions());
    // 0 or the first errno of the file's writes.
    int Write(const void* data, size_t size);
    // Forces the content to the disk and puts it in place: 0 or the errno,
    // the old file then as it was and nothing left.
    int Commit();
    void Discard();

    // The file that is written (links followed).
    const std::string& GetTarget() const { return m_Target; }

private:
    int Fail(int error);

    DurableFileOptions m_Options;
    std::string m_Target;
    std::string m_Folder;
    // A named temporary (file systems without unnamed files); empty else.
    std::string m_Temporary;
    int m_File = -1;
    bool m_InPlace = false;
    bool m_Replaces = false;
    int m_Error = 0;
};

// Test seam: the steps of a save that reach the system, in the order a save
// makes them. The hook runs before each one; an errno it returns fails that
// step as the system would, and a hook that ends the process there shows
// what a kill at that step leaves.
enum DurableFileStep
{
    kDurableStepOpen,       // the new content's file
    kDurableStepWrite,      // each write of its bytes
    kDurableStepSync,       // its content to the disk
    kDurableStepLink,       // its name (a hidden one when it replaces a file)
    kDurableStepRename,     // the hidden name over the file it replaces
    kDurableStepSyncFolder, // the folder's new name to the disk
    kDurableStepCount
};
typedef int (*DurableFileFaultHook)(DurableFileStep step, const std::string& target);
void SetDurableFileFaultHook(DurableFileFaultHook hook);
const char* DurableFileStepName(DurableFileStep step);

// A stored file read whole, only if it is a regular file no larger than
// LARGEST: 0, or the errno (ENOENT: not there; EISDIR: a folder; EINVAL:
// not a regular file (a pipe, a device, a socket); EFBIG: larger). Never
// waits for a writer or a device: the game reads its stored files as it
// starts, and a pipe or /dev/zero in their place would hold it there.
// READ stands in for read(2) when given (a test seam).
const size_t kLargestStoredFile = size_t(16) << 20;
int ReadStoredFile(const std::string& path, std::string& bytes, size_t largest = kLargestStoredFile,
                   ssize_t (*read)(int fd, void* data, size_t size) = nullptr);
// The reason a read of a stored file failed, as a line says it.
std::string StoredFileError(int error);

// Test seam: saves are made as on a file system without unnamed files
// (a hidden name beside the file from the start) when false.
void SetDurableFileUnnamedFiles(bool use);

// Removes what killed saves of any file left in FOLDER: hidden names the
// writer made (their last letters check the rest, so no name a person gave
// is taken) that no live save holds.
void RemoveStaleHiddenFiles(const std::string& folder);

// The whole file in one call: 0 or the errno.
int WriteDurableFile(const std::string& path, const void* data, size_t size,
                     const DurableFileOptions& options = DurableFileOptions());

// Saves of stored data, written by WriteDurableFile on a writer thread of
// their own so that the caller never waits for the disk. Saves are written
// in the order they were made; a save of a file whose previous save still
// waits (nothing else came between) takes its place, so saves that come
// close together are written once. The bytes are the whole file. Where no
// thread can be had for the writer, saves are written on the caller's thread.
//
// ANSWER, when given, is told what the save came to, on the writer's thread
// (the caller's where there is none), each time a try of it ends: saved,
// failed (it is made again later, and told again then), or kept (another
// program's file is there: not made, and told no more). A save whose place
// a newer one of the same file takes is told what the newer one comes to:
// the bytes are the whole file, so the newer one stores what it held too.
enum StoredFileOutcome
{
    kStoredFileSaved,      // written (in a report: again, after failures)
    kStoredFileFailed,     // not written: `error` says why; made again later
    kStoredFileUnreadable, // there but could not be read: its owner saves nothing over it
    kStoredFileKept,       // another program's bytes are there: kept, no save made over them
};
typedef std::function<void(StoredFileOutcome outcome)> StoredFileAnswer;
void SaveFileInBackground(const std::string& path, std::string bytes,
                          const DurableFileOptions& options = DurableFileOptions(), StoredFileAnswer answer = nullptr);
// Other work on the disk that the caller must not wait for (a picture
// copied into the album): run on the same writer thread, in turn with the
// saves; WaitForBackgroundSaves and the exit wait for it as for a save. It
// runs on the caller's thread only where no thread could be had.
void RunOnBackgroundWriter(std::function<void()> work);
// Makes again every save that failed (a file whose last save failed is kept
// in memory until one goes through or a newer save of it is made), waits
// until every save made before has been written or has failed, then
// reports what changed (PollBackgroundSaves). Also run at exit. A save of
// any file makes the failed saves of the others again too.
void WaitForBackgroundSaves();
// Whether the last save of PATH that ended failed, with no later one waiting:
// a store then saves again at its next chance even without a change.
bool HasFailedBackgroundSave(const std::string& path);

// The one name a stored file is known by in the calls below, whatever way
// its path is spelt: the path made absolute, its "." and ".." parts and
// doubled slashes taken out. Reports and lines name the file by it.
std::string StoredFileKey(const std::string& path);

// A stored file as its owner has just read it: BYTES, or none there (null).
// A later save of it is made only while the bytes under its name are the
// ones last read or written there (or none is there): what else another
// program does to the file (a hard link, a mode, an attribute, its times,
// the same bytes written again) leaves it the game's. A file whose bytes
// another program changed, or another file put in its place, is kept: the
// save is not made, it is reported to the handler (the report
// says so), and no later save of that path is made in this run unless its
// owner reads it again. A file that is there but could not be read is not
// watched: its owner reports it (ReportUnreadableStoredFile) instead.
void WatchStoredFile(const std::string& path, const std::string* bytes);
// Whether another program's file under PATH is kept now: a store makes no
// new save of it.
bool IsReplacedStoredFile(const std::string& path);

// A stored file that is there but could not be read: its owner keeps it
// and never saves over it in this run. Reported to the handler like a
// failed save (the player is told that the progress is not saved).
void ReportUnreadableStoredFile(const std::string& path, int error);

// What the saves of a file came to since the last report: a first failure,
// the first success after failures, a file found unreadable or kept as
// another program's. A report holds what was so when it was made: it is
// said as that, whatever the file has come to by the time it is read.
struct StoredFileReport
{
    std::string path;       // StoredFileKey
    int error = 0;          // the errno (0 when saved; EEXIST when kept)
    StoredFileOutcome outcome = kStoredFileSaved;
};
// The handler runs in the thread that polls; the default logs the report's
// line (BackgroundSaveLine), failures as errors.
typedef void (*BackgroundSaveHandler)(const StoredFileReport& report);
// The one line that says a report: "Saved PATH again", "Could not save
// PATH: why; ...", or, for a file kept as another program's, "Did not save
// PATH: another program changed it ...".
std::string BackgroundSaveLine(const StoredFileReport& report);
void SetBackgroundSaveHandler(BackgroundSaveHandler handler);
void PollBackgroundSaves();
