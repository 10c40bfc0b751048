#pragma once
// The system calls a durable write makes, behind one layer: the writer
// (DurableFile.h) reaches the file system only through it, and a test
// swaps the whole layer for one of its own (a disk that fails at a step, a
// process killed there) rather than the writer asking at each step whether
// it is under test. Every call names the file being saved (TARGET, links
// followed) and answers as the system call it stands for: -1 and errno on
// failure.
#include <string>
#include <sys/types.h>

class DurableFileSystem
{
public:
    virtual ~DurableFileSystem() = default;

    // A new file with no name in FOLDER (O_TMPFILE), open for writing.
    virtual int OpenUnnamed(const std::string& target, const std::string& folder);
    // A new file under PATH (a hidden name beside the target), open for
    // writing; never one already there.
    virtual int OpenNew(const std::string& target, const std::string& path);
    virtual ssize_t Write(const std::string& target, int file, const void* data, size_t size);
    // A stored file's bytes read (its owner's read, and the look at the
    // name before a save): not a step of the save itself.
    virtual ssize_t Read(const std::string& target, int file, void* data, size_t size);
    // The file's content to the disk.
    virtual int Sync(const std::string& target, int file);
    // A second name TO for FROM (a path of /proc/self/fd for an unnamed
    // file): the step that puts a new file under a name no file had, or
    // an unnamed one under a hidden name.
    virtual int Link(const std::string& target, const std::string& from, const std::string& to);
    // FROM put in place of TO: the one step that swaps a file's contents.
    virtual int Rename(const std::string& target, const std::string& from, const std::string& to);
    // The folder the target is in, opened to be synced.
    virtual int OpenFolder(const std::string& target, const std::string& folder);
    // The folder's new name to the disk.
    virtual int SyncFolder(const std::string& target, int folder);
    // The whole file system FILE is on to the disk: the folder's sync by the
    // way of the file just put in it, where the folder cannot be opened.
    virtual int SyncFileSystem(const std::string& target, int file);
    // A folder on the way to the target, made with MODE (EEXIST when one is
    // there).
    virtual int MakeFolder(const std::string& target, const std::string& folder, mode_t mode);
    // A name the save made and no longer needs (its hidden name).
    virtual int Remove(const std::string& target, const std::string& path);
    // A file or folder the save opened, closed.
    virtual int Close(const std::string& target, int file);
    // Whether a new file is made unnamed (OpenUnnamed) where the file system
    // has such files; false: under a hidden name from its start, as where it
    // has none.
    virtual bool UnnamedFiles() const { return true; }
};

// The layer the writer uses now (the system's own unless a test set one).
DurableFileSystem& GetDurableFileSystem();
// Test seam: LAYER takes the place of the system's own (null: back to it).
// It must outlive every write made while it is set.
void SetDurableFileSystem(DurableFileSystem* layer);

// The steps of a save that reach the system, in the order a save makes
// them: the names a layer of a test gives its calls.
enum DurableFileStep
{
    kDurableStepOpen,       // the new content's file
    kDurableStepWrite,      // each write of its bytes
    kDurableStepSync,       // its content to the disk
    kDurableStepLink,       // its name (a hidden one when it replaces a file)
    kDurableStepRename,     // the hidden name over the file it replaces
    kDurableStepOpenFolder, // the folder opened to be synced
    kDurableStepSyncFolder, // the folder's new name to the disk
    kDurableStepMakeFolder, // a missing folder on the way made (before the open)
    kDurableStepRemove,     // a hidden name the save no longer needs removed
    kDurableStepClose,      // a file or folder the save opened closed
    kDurableStepCount
};
const char* DurableFileStepName(DurableFileStep step);
