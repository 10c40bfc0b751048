#pragma once
// The game's stored files (the preferences, the game service's store, the
// album's pictures): read without waiting on anything, saved on a writer
// thread of their own so that no frame waits for the disk, and answered as
// what each save came to. Each save is one durable write (DurableFile.h);
// this layer above it keeps each stored file's record (what was last read or
// written under its name, whether its saves go through), compares the name's
// bytes with it before a save and again just before the swap, makes a save
// that was not made again later, and says what happened: to the save's
// caller (an answer), and to the log and the player (a report).
#include "Runtime/Utilities/DurableFile.h"

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

// A stored file read whole, only if it is a regular file no larger than
// LARGEST: 0, or the errno (ENOENT: not there; EISDIR: a folder; EINVAL:
// not a regular file (a pipe, a device, a socket); EFBIG: larger). Never
// waits for a writer or a device: the game reads its stored files as it
// starts, and a pipe or /dev/zero in their place would hold it there. Read
// through the file-system layer (DurableFileSystem.h).
const size_t kLargestStoredFile = size_t(16) << 20;
int ReadStoredFile(const std::string& path, std::string& bytes, size_t largest = kLargestStoredFile);
// The reason a read of a stored file failed, as a line says it.
std::string StoredFileError(int error);
// The reason a save of one failed: the system's own words (a write refused
// as too large is the file system's limit, not a file the game did not write).
std::string StoredFileSaveError(int error);

// What a save of a stored file came to, as its caller, the log and the
// player are told: one value for each thing the files can hold. A caller
// reads the one it needs: a note of what the store is still to get is
// cleared only when its save is in place (saved or in place); a change
// not made is undone where it was kept (kept); nothing is said "saved"
// that was not in place.
enum StoredFileOutcome
{
    kStoredFileSaved,      // in place and on the disk (in a report: again, after
                           // failures or a folder not synced)
    kStoredFileInPlace,    // in place, but its folder could not be forced to the
                           // disk (`error`): made again at the next save
    kStoredFileFailed,     // not in place (`error` says why): the file as it
                           // was; made again later
    kStoredFileUnreadable, // there but could not be read: its owner saves nothing over it
    kStoredFileKept,       // another program's bytes are there: kept, no save made over them
};
// The one reading of "stored" for every caller: the save is in place under
// the file's name (on the disk, or with only its folder's change not yet).
// A note of what the other file is still to get goes only on it; a save is
// said "not saved" only without it.
inline bool IsStoredOutcome(StoredFileOutcome outcome)
{
    return outcome == kStoredFileSaved || outcome == kStoredFileInPlace;
}
// The word a script reads for each ("made", "in place", "failed",
// "unreadable", "kept"), which the game reads back as one value
// (SaveAnswers.Parse).
const char* StoredFileOutcomeWord(StoredFileOutcome outcome);

// Saves of stored data, written on a writer thread of their own so that the
// caller never waits for the disk. Saves are written in the order they were
// made; a save of a file whose previous save still waits (nothing else came
// between) takes its place, so saves that come close together are written
// once. The bytes are the whole file. Where no thread can be had for the
// writer, saves are written on the caller's thread.
//
// ANSWER, when given, is told what the save came to, on the writer's thread
// (the caller's where there is none), each time a try of it ends: saved, in
// place (made again later, and told again then), failed (made again later,
// and told again then), or kept (another program's file is there: not
// made, and told no more). A save whose place a newer one of the same file
// takes is told what the newer one comes to: the bytes are the whole file,
// so the newer one stores what it held too.
typedef std::function<void(StoredFileOutcome outcome, int error)> StoredFileAnswer;
void SaveFileInBackground(const std::string& path, std::string bytes,
                          const DurableFileOptions& options = DurableFileOptions(), StoredFileAnswer answer = nullptr);
// Other work on the disk that the caller must not wait for (a picture
// copied into the album): run on the same writer thread, in turn with the
// saves; WaitForBackgroundSaves and the exit wait for it as for a save. It
// runs on the caller's thread only where no thread could be had.
void RunOnBackgroundWriter(std::function<void()> work);
// Makes again every save that was not made, or was made without its
// folder synced (a file's last such save is kept in memory until one goes
// through or a newer save of it is made), waits until every save made
// before has been written or has failed, then reports what changed
// (PollBackgroundSaves). Also run at exit. A save of any file makes the
// failed saves of the others again too.
void WaitForBackgroundSaves();
// Whether the last save of PATH that ended was not made, with no later one
// waiting: a store then saves again at its next chance even without a
// change. (A save in place whose folder was not synced is made again by the
// writer itself.)
bool HasFailedBackgroundSave(const std::string& path);

// What the saves of a stored file have come to: whether one is still to be
// written (handed and not yet ended), and what the last one that ended did
// (kStoredFileSaved for a file no save of which has ended). What a script
// reads to say what its save came to.
struct StoredFileState
{
    bool waiting = false;
    StoredFileOutcome outcome = kStoredFileSaved;
    int error = 0;
};
StoredFileState GetStoredFileState(const std::string& path);

// The one name a stored file is known by in the calls below, whatever way
// its path is spelt: the path made absolute, its "." and ".." parts and
// doubled slashes taken out. Reports and lines name the file by it.
std::string StoredFileKey(const std::string& path);

// A stored file as its owner has just read it: BYTES, or none there (null).
// A save of it is made only while the bytes under its name are the ones last
// read or written there (or none is there), looked at before the save and
// again just before its swap, so that what another program writes there
// while a save is written is never replaced: only a change made within the
// swap itself can be. What else another program does to the file (a hard
// link, a mode, an attribute, its times, the same bytes written again)
// leaves it the game's. A file whose bytes another program changed, or
// another file put in its place, is kept: the save is not made, it is
// reported to the handler (the report says so), and no later save of that
// path is made in this run unless its owner reads it again. A file that is
// there but could not be read is not watched: its owner reports it
// (ReportUnreadableStoredFile) instead. The last known bytes follow what is
// under the name: a save in place whose folder could not be synced counts,
// a save not made does not.
void WatchStoredFile(const std::string& path, const std::string* bytes);
// Whether another program's file under PATH is kept now: a store makes no
// new save of it.
bool IsReplacedStoredFile(const std::string& path);

// A stored file that is there but could not be read: its owner keeps it
// and never saves over it in this run. Reported to the handler like a
// failed save (the player is told that the progress is not saved).
void ReportUnreadableStoredFile(const std::string& path, int error);

// What the saves of a file came to since the last report: a first failure,
// a first save in place whose folder was not synced, the first success
// after either, a file found unreadable or kept as another program's. A
// report holds what was so when it was made: it is said as that, whatever
// the file has come to by the time it is read.
struct StoredFileReport
{
    std::string path;       // StoredFileKey
    int error = 0;          // the errno (0 when saved; EEXIST when kept)
    StoredFileOutcome outcome = kStoredFileSaved;
};
// The handler runs in the thread that polls; the default logs the report's
// line (BackgroundSaveLine), all but a success as errors.
typedef void (*BackgroundSaveHandler)(const StoredFileReport& report);
// The one line that says a report: "Saved PATH again", "Saved PATH but
// could not force its folder to the disk: why; ...", "Could not save PATH:
// why; ...", or, for a file kept as another program's, "Did not save PATH:
// another program changed it ...".
std::string BackgroundSaveLine(const StoredFileReport& report);
void SetBackgroundSaveHandler(BackgroundSaveHandler handler);
void PollBackgroundSaves();
