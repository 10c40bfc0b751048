#pragma once
// Files written whole: a file's new content is written under no name of its
// own (or a hidden one where the file system has no unnamed files), forced
// to the disk, and only then put in place of the old file under its name,
// and the folder's change forced to the disk too. The name always holds the
// old content or the whole new one; a write that fails leaves the old file
// as it was and nothing else behind, and a process killed while writing
// leaves nothing (where the system has unnamed files).
//
// The write says what it did (DurableResult): made, in place with only the
// folder's change not forced to the disk, not made, or not made because the
// check its caller asked for found another program's file under the name.
// It reaches the file system only through the layer of DurableFileSystem.h,
// which tests swap whole.
//
// What a path names decides how it is written: a link is followed to the
// file it names (the link stays a link); a device, a pipe or a descriptor of
// this process (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is written in
// place, as there is no file to replace; a folder is refused.
#include <cerrno>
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

// PATH made absolute from the process's working folder (not the engine's
// current directory): the name a stored file is known and written by.
std::string AbsolutePathFromWorkingFolder(const std::string& path);

// The folder a path's last name stands in ("." for a bare name, "/" at the
// root) and that last name: how the writer splits the file it replaces.
std::string FolderOfPath(const std::string& path);
std::string NameOfPath(const std::string& path);

// 0 when a new file can be made (and written) in FOLDER, else the errno.
// Nothing is left there, whatever happens.
int ProbeNewFileIn(const std::string& folder);

// What a durable write did. A caller reads the value it needs: a stored
// file's last known bytes follow the name (made or in place), a save is
// tried again when it is not made, and nothing is said "saved" that was not.
enum DurableOutcome
{
    kDurableMade,    // in place, and it and the folder's new name on the disk
    kDurableInPlace, // in place, but the folder's change could not be forced to
                     // the disk (`error` says why): a crash now may bring
                     // the old file back
    kDurableNotMade, // not in place (`error` says why): the old file as it
                     // was, and nothing of the new one left
    kDurableKept,    // not made: the check before the swap found another
                     // program's file under the name (EEXIST)
};

struct DurableResult
{
    DurableOutcome outcome = kDurableNotMade;
    int error = 0;

    bool InPlace() const { return outcome == kDurableMade || outcome == kDurableInPlace; }
    // 0 when made, else the errno: how the callers that want all or
    // nothing read it.
    int Error() const { return outcome == kDurableMade ? 0 : error != 0 ? error : EIO; }
};

struct DurableFileOptions
{
    // Missing folders on the way are made with this mode; 0: a missing
    // folder is an error.
    mode_t makeFolders = 0;
    // False: a file already at the path is not replaced (EEXIST).
    bool replace = true;
    // Asked once the new content is on the disk, just before it is put
    // under the name (the last step but the swap itself): 0 to go on,
    // EEXIST when another program's file is there now (nothing is put in
    // place: kDurableKept), another errno to fail the write. What the
    // caller knows of the name is checked as late as it can be.
    std::function<int()> beforeSwap;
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
    // Forces the content to the disk and puts it in place, then forces the
    // folder's change to the disk: what it did. Not made, the old file is
    // as it was and nothing is left.
    DurableResult Complete();
    // The same for the callers that want all or nothing: 0 only when made,
    // else the errno (a file in place whose folder was not synced included).
    int Commit() { return Complete().Error(); }
    void Discard();

    // The file that is written (links followed).
    const std::string& GetTarget() const { return m_Target; }

private:
    int Fail(int error);
    DurableResult NotMade(int error);
    // The open unnamed file (SELF: its /proc path) under a new hidden name
    // beside the target: 0 or the errno.
    int LinkHidden(const std::string& self, std::string& hidden);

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

// Removes what killed saves of any file left in FOLDER: hidden names the
// writer made (their last letters check the rest, so no name a person gave
// is taken) that no live save holds.
void RemoveStaleHiddenFiles(const std::string& folder);

// The whole file in one call, and what the write did.
DurableResult SaveDurableFile(const std::string& path, const void* data, size_t size,
                              const DurableFileOptions& options = DurableFileOptions());
// The whole file in one call: 0 only when made, else the errno (a file in
// place whose folder could not be synced included): for the callers that
// want the new file on the disk or an error.
int WriteDurableFile(const std::string& path, const void* data, size_t size,
                     const DurableFileOptions& options = DurableFileOptions());
