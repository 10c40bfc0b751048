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
// (the name is the rest of the line; lines starting with '#' are comments).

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

// Records the named files of `dataFolder` as they are now, keeping the other
// entries. Writers of one folder may run at once (the build runs one per
// output): each takes the folder's lock for its read and rewrite. A named
// file that is not there leaves the record. False with `error` when the
// record cannot be read or written.
bool UpdateDataRecord(const std::string& dataFolder, const std::vector<std::string>& names, std::string& error);
