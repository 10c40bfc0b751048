#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the data builder wrote into a data folder, file by file: its name
// (relative to the folder, '/' between folders), its size and its SHA-256.
// The player takes a file the record names only when its bytes are the ones
// recorded: damage is told from what was built, not from what a reader of
// the file's format happens to check.
//
// The record is a text file of the data folder, one file a line:
//   <64 hex digits> <size> <name>
// (the name is the rest of the line; lines starting with '#' are comments;
// every line ends in a line feed alone).

extern const char kDataRecordFileName[];

struct DataRecordEntry
{
    uint64_t size = 0;
    std::string sha256; // 64 lower-case hex digits
};
using DataRecord = std::map<std::string, DataRecordEntry>;

std::string ComputeSHA256Hex(const void* bytes, size_t size);

enum class DataRecordState
{
    kAbsent,   // the folder has no record
    kRead,     // `record` holds it
    kUnusable, // there is one, but it cannot be read or is not a record (`why`)
};
DataRecordState ReadDataRecord(const std::string& dataFolder, DataRecord& record, std::string& why);

enum class DataRecordMatch
{
    kNoRecord, // the folder has no record: other checks decide
    kMatches,
    kDiffers,  // `why` says how (not recorded, another size, other bytes, an unusable record)
};
// Whether `bytes` are what the record of `dataFolder` says of the file `name`.
DataRecordMatch MatchDataRecord(const std::string& dataFolder, const std::string& name, const std::string& bytes, std::string& why);

// Why `name` cannot be an entry of a record (empty when it can): a name is
// read back as the rest of its line, and the player looks files up by their
// plain path in the folder, so a name holds no line break and is a relative
// path with no empty, "." or ".." part ("Managed/Game.dll", not
// "./Managed//Game.dll"); nor is it the record's own name.
std::string DataRecordNameError(const std::string& name);

// A name as a message shows it on one line: a line break, a tab and other
// control characters as C escapes.
std::string DataRecordDisplayName(const std::string& name);

// Why the record of `dataFolder` cannot be written (empty when it can): a
// folder stands where it goes, or the folder's record is there but cannot
// be read (a line that is not an entry, a line cut off or ended by a
// carriage return, no bytes at all): written anew it would drop the entries
// it holds, so it is named with its line and left as it is. Anything else
// there (a link, a pipe) is replaced.
std::string DataRecordPlaceError(const std::string& dataFolder);

// Records the named files of `dataFolder` as they are now, keeping the other
// entries. Writers of one folder may run at once (the build runs one per
// output): each takes the folder's lock for its read and rewrite. Every
// name must be one the record can hold and a regular file of the folder
// (a link to one is read through, as the player reads it); otherwise
// nothing is written and `error` names the first such file and why. So it
// is when the record there cannot be read (DataRecordPlaceError).
//
// The record is the folder's own file: one that is a link (to another
// folder's record, to /dev/zero), a pipe or a device vouches for nothing
// here and is neither read nor written through: a regular file takes its
// place. False with `error` also when the record cannot be written (a
// folder in its place).
bool UpdateDataRecord(const std::string& dataFolder, const std::vector<std::string>& names, std::string& error);
