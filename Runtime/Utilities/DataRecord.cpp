/*
 * Keeps a text list of a data folder's files with their sizes and SHA-256 digests, and checks
 * bytes against it. Reading parses the whole text into a map and takes all of it or nothing.
 * Matching reads the record anew on each call, then compares the size and the digest. Updating
 * locks the folder, hashes the named files, merges them over the entries already there and hands
 * the whole text to the durable writer.
 */
#include "Runtime/Utilities/DataRecord.h"
#include "Runtime/Utilities/DurableFile.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// A const at this level is private to its file unless declared extern before, so the header has to
// be included above.
const char kDataRecordFileName[] = "dataRecord";

namespace
{
    std::string RecordPath(const std::string& dataFolder)
    {
        // Without the "." an empty folder name would give a path at the root.
        return (dataFolder.empty() ? std::string(".") : dataFolder) + "/" + kDataRecordFileName;
    }

    // Digests are compared as text with what ComputeSHA256Hex makes, so upper-case digits are
    // refused: "AB" and "ab" would not match.
    bool IsHexDigest(const std::string& text)
    {
        if (text.size() != 64)
            return false;
        for (char c : text)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                return false;
        return true;
    }

    // Every line of the text, each "<SHA-256> <size> <name>" or a comment,
    // each ended by a line feed alone: a line that is not is named, and the
    // record is not taken (a name read up to a carriage return, or a cut
    // last line, would vouch for a file the build never wrote).
    bool ParseRecord(const std::string& text, DataRecord& record, std::string& why)
    {
        if (text.empty())
        {
            why = "it is empty (a record has at least its heading)";
            return false;
        }
        // Counts blank and comment lines too, so the number in a message is the line's place in
        // the file.
        int number = 0;
        for (size_t start = 0; start < text.size();)
        {
            ++number;
            const size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            start = end == std::string::npos ? text.size() : end + 1;
            if (end == std::string::npos)
            {
                why = "line " + std::to_string(number) + " is cut off (it has no line end)";
                return false;
            }
            if (!line.empty() && line.back() == '\r')
            {
                why = "line " + std::to_string(number) + " ends in a carriage return (the record's lines end in a line feed alone)";
                return false;
            }
            if (line.empty() || line[0] == '#')
                continue;
            const size_t first = line.find(' ');
            // Without a first space this stays npos, so one test below covers either missing
            // space. The name is all that follows the second space and may hold spaces: "<digest>
            // 12 My Game.dll" gives size 12 and the name "My Game.dll".
            const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
            if (second == std::string::npos || second + 1 >= line.size())
            {
                why = "line " + std::to_string(number) + " is not \"<SHA-256> <size> <name>\"";
                return false;
            }
            DataRecordEntry entry;
            entry.sha256 = line.substr(0, first);
            const std::string size = line.substr(first + 1, second - first - 1);
            char* sizeEnd = nullptr;
            // strtoull tells overflow through errno and does not clear it on success, so an older
            // ERANGE would refuse a good size.
            errno = 0;
            entry.size = strtoull(size.c_str(), &sizeEnd, 10);
            // strtoull alone takes leading blanks and a sign, and would read "-1" as a huge
            // number; the digit test refuses both.
            if (!IsHexDigest(entry.sha256) || size.empty() || size.find_first_not_of("0123456789") != std::string::npos || *sizeEnd != '\0' ||
                errno == ERANGE)
            {
                why = "line " + std::to_string(number) + " is not \"<SHA-256> <size> <name>\"";
                return false;
            }
            // A name listed twice keeps its last entry.
            record[line.substr(second + 1)] = entry;
        }
        return true;
    }

    bool ReadWhole(const std::string& path, std::string& bytes)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        std::ostringstream text;
        // For an empty file this sets the fail bit of `text`, not of `in`, so the result is true
        // with no bytes, and ParseRecord is the one to refuse it.
        text << in.rdbuf();
        bytes = text.str();
        return !in.bad();
    }
}

// Gives an empty string when OpenSSL fails. In MatchDataRecord that equals no parsed digest, so
// the file counts as differing.
std::string ComputeSHA256Hex(const void* bytes, size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes, size, digest, &length, EVP_sha256(), nullptr) != 1)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i)
    {
        // The high half goes first: byte 0xA7 gives "a7".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

DataRecordState ReadDataRecord(const std::string& dataFolder, DataRecord& record, std::string& why)
{
    record.clear();
    const std::string path = RecordPath(dataFolder);
    struct stat status;
    // lstat looks at the name itself, so a link whose target is gone does not pass for an absent
    // record; the stat below fails on it and makes the record unusable.
    if (lstat(path.c_str(), &status) != 0 && errno == ENOENT)
        return DataRecordState::kAbsent;
    std::string text;
    // The kind is tested before the read, which could wait on a pipe for a writer or never end on
    // a device.
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || !ReadWhole(path, text))
    {
        why = std::string("the data folder's record ") + kDataRecordFileName + " cannot be read";
        return DataRecordState::kUnusable;
    }
    std::string parseError;
    if (!ParseRecord(text, record, parseError))
    {
        record.clear();
        why = std::string("the data folder's record ") + kDataRecordFileName + " is damaged: " + parseError;
        return DataRecordState::kUnusable;
    }
    return DataRecordState::kRead;
}

DataRecordMatch MatchDataRecord(const std::string& dataFolder, const std::string& name, const std::string& bytes, std::string& why)
{
    DataRecord record;
    switch (ReadDataRecord(dataFolder, record, why))
    {
    case DataRecordState::kAbsent:
        return DataRecordMatch::kNoRecord;
    case DataRecordState::kUnusable:
        // A damaged record must not count as none, or damage to it would switch the check off.
        // `why` is already set by ReadDataRecord.
        return DataRecordMatch::kDiffers;
    case DataRecordState::kRead:
        break;
    }
    const auto found = record.find(name);
    if (found == record.end())
    {
        why = "the build recorded no such file";
        return DataRecordMatch::kDiffers;
    }
    // The size goes first: it spares the hash and gives a message with both numbers.
    if (found->second.size != bytes.size())
    {
        why = std::to_string(bytes.size()) + " bytes where the build recorded " + std::to_string(found->second.size);
        return DataRecordMatch::kDiffers;
    }
    if (ComputeSHA256Hex(bytes.data(), bytes.size()) != found->second.sha256)
    {
        why = "its bytes are not the ones the build recorded";
        return DataRecordMatch::kDiffers;
    }
    return DataRecordMatch::kMatches;
}

std::string DataRecordNameError(const std::string& name)
{
    // Only the record's own path is refused; "Managed/dataRecord" is a name like any other.
    if (name == kDataRecordFileName)
        return std::string("the name of the data folder's record ") + kDataRecordFileName + ", which lists the other files";
    if (name.find_first_of("\n\r") != std::string::npos)
        return "the name holds a line break, which a line of the record cannot hold";
    // The loop would refuse this too, for its empty first part; the test here gives the clearer
    // message.
    if (!name.empty() && name[0] == '/')
        return "an absolute path, not a name in the data folder";
    // Takes the parts between slashes one by one. "Managed//Game.dll" gives "Managed" and then an
    // empty part, and is refused; an empty name and a trailing slash fail the same way.
    for (size_t start = 0;;)
    {
        const size_t end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return "not a plain path in the data folder (it has an empty, \".\" or \"..\" part)";
        if (end == std::string::npos)
            return std::string();
        start = end + 1;
    }
}

std::string DataRecordDisplayName(const std::string& name)
{
    std::string shown;
    // As a signed char, a byte from 0x80 up would be negative and fall under the control character
    // test; unsigned, UTF-8 text passes unchanged. A backslash is not escaped, so the result is
    // for reading and cannot be turned back into the name.
    for (unsigned char c : name)
    {
        if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c == '\t')
            shown += "\\t";
        else if (c < 0x20 || c == 0x7f)
        {
            static const char kHex[] = "0123456789abcdef";
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        }
        else
            shown += char(c);
    }
    return shown;
}

namespace
{
    const char* DescribeFileKind(mode_t mode)
    {
        if (S_ISDIR(mode))
            return "a folder";
        if (S_ISFIFO(mode))
            return "a named pipe";
        if (S_ISCHR(mode) || S_ISBLK(mode))
            return "a device";
        if (S_ISSOCK(mode))
            return "a socket";
        // Matches only a mode that came from lstat, as the one of the record's place does; stat
        // follows links.
        if (S_ISLNK(mode))
            return "a symbolic link";
        return "not a regular file";
    }

    std::string FolderInPlaceOfRecord(const std::string& recordPath)
    {
        return DataRecordDisplayName(recordPath) + ": is a folder, where the data folder's record goes: it cannot be written";
    }
}

std::string DataRecordPlaceError(const std::string& dataFolder)
{
    const std::string recordPath = RecordPath(dataFolder);
    struct stat status;
    // Any failure here counts as no obstacle. UpdateDataRecord makes its own lstat and reports
    // errors other than a missing name.
    if (lstat(recordPath.c_str(), &status) != 0)
        return std::string();
    if (S_ISDIR(status.st_mode))
        return FolderInPlaceOfRecord(recordPath);
    // A record of the folder's own that cannot be read holds entries a
    // rewrite would drop: it is left for a person to see to. What is not
    // the folder's own file (a link, a pipe) vouches for nothing here and
    // is replaced.
    if (S_ISREG(status.st_mode))
    {
        std::string text, why;
        DataRecord record;
        if (!ReadWhole(recordPath, text))
            why = "cannot be read";
        else
            ParseRecord(text, record, why);
        // ParseRecord sets `why` on each failing path and leaves it empty otherwise, so its return
        // value is not needed.
        if (!why.empty())
            return DataRecordDisplayName(recordPath) + ": " + why +
                   ": the data folder's record cannot be read, and is left as it is (remove it and build the folder again to record "
                   "all it holds anew)";
    }
    return std::string();
}

// The steps run from checks to change: names, lock, hashes, old record, merge, write. The lock
// spans both the read and the rewrite of the record; if it covered the write alone, two writers
// could read the same old record and the later would drop the entries of the earlier.
bool UpdateDataRecord(const std::string& dataFolder, const std::vector<std::string>& names, std::string& error)
{
    const std::string folder = dataFolder.empty() ? std::string(".") : dataFolder;
    for (const std::string& name : names)
    {
        const std::string why = DataRecordNameError(name);
        if (!why.empty())
        {
            error = DataRecordDisplayName(folder + "/" + name) + ": " + why;
            return false;
        }
    }
    // The folder is locked and not the record, which may not exist yet and gets a new file on each
    // write, so a lock on it would stay with the old file. O_CLOEXEC keeps a program started
    // meanwhile from inheriting the descriptor, and with it the lock.
    const int lock = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0)
    {
        error = DataRecordDisplayName(folder) + ": " + std::strerror(errno);
        return false;
    }
    // The lock ends with the descriptor, on every path out.
    struct Closer
    {
        int fd;
        ~Closer() { close(fd); }
    } closer{lock};
    // Waits while another writer holds the lock; a signal only restarts the wait.
    while (flock(lock, LOCK_EX) != 0)
        if (errno != EINTR)
        {
            error = DataRecordDisplayName(folder) + ": cannot be locked: " + std::strerror(errno);
            return false;
        }
    // Every file is read before the record is touched: a name that cannot
    // be recorded leaves the record as it was.
    DataRecord updates;
    for (const std::string& name : names)
    {
        std::string bytes;
        struct stat status;
        const std::string path = folder + "/" + name;
        if (stat(path.c_str(), &status) != 0)
        {
            error = DataRecordDisplayName(path) + ": " + (errno == ENOENT ? std::string("no such file in the data folder") : std::strerror(errno));
            return false;
        }
        if (!S_ISREG(status.st_mode))
        {
            error = DataRecordDisplayName(path) + ": is " + DescribeFileKind(status.st_mode) + ", not a file";
            return false;
        }
        if (!ReadWhole(path, bytes))
        {
            error = DataRecordDisplayName(path) + ": cannot be read";
            return false;
        }
        // Both values come from the bytes just read and not from `status`, so they agree even if
        // the file changed after the stat. A name given twice makes one entry.
        updates[name] = {bytes.size(), ComputeSHA256Hex(bytes.data(), bytes.size())};
    }
    const std::string recordPath = RecordPath(folder);
    DataRecord record;
    bool replaceEntry = false;
    struct stat recordStatus;
    if (lstat(recordPath.c_str(), &recordStatus) == 0)
    {
        // A folder in its place, or a record of the folder's own that
        // cannot be read (its entries would be lost): nothing is written.
        error = DataRecordPlaceError(folder);
        if (!error.empty())
            return false;
        std::string why;
        // DataRecordPlaceError parsed the record but hands back no entries, so it is read again
        // here to fill `record`.
        if (S_ISREG(recordStatus.st_mode) && ReadDataRecord(folder, record, why) != DataRecordState::kRead)
        {
            error = DataRecordDisplayName(recordPath) + ": " + why;
            return false;
        }
        // The mode is from lstat, so a link counts as foreign even when it leads to a regular
        // file. `record` is then still empty, and no entry of the target is taken over.
        replaceEntry = !S_ISREG(recordStatus.st_mode);
    }
    else if (errno != ENOENT)
    {
        error = DataRecordDisplayName(recordPath) + ": " + std::strerror(errno);
        return false;
    }
    // New entries replace old ones of the same name; the others stay, even where their file is
    // gone.
    for (const auto& [name, entry] : updates)
        record[name] = entry;
    std::string text = "# What vexel-data wrote here: SHA-256, size and name of each file. The player refuses\n"
                       "# an assembly or a symbol file whose bytes are not the ones listed.\n";
    // The map is sorted by name, so the same entries give the same text whatever the order of
    // `names`.
    for (const auto& [name, entry] : record)
    {
        // A name read from an older record that this writer would refuse
        // (it came with the record, or by hand) would make the whole record
        // unreadable; it vouches for nothing the player looks up.
        if (DataRecordNameError(name).empty())
            text += entry.sha256 + " " + std::to_string(entry.size) + " " + name + "\n";
    }
    // What is there is not this folder's record: the writer would follow a
    // link into another folder's record, or write into the pipe or device
    // in place. The folder's own file takes its place.
    if (replaceEntry && unlink(recordPath.c_str()) != 0 && errno != ENOENT)
    {
        error = DataRecordDisplayName(recordPath) + ": is " + DescribeFileKind(recordStatus.st_mode) +
                ", and cannot be replaced by the data folder's record: " + std::strerror(errno);
        return false;
    }
    // The lock is still held here and goes only when `closer` is destroyed on return, so the next
    // writer finds the finished record.
    if (const int written = WriteDurableFile(recordPath, text.data(), text.size()))
    {
        error = DataRecordDisplayName(recordPath) + ": cannot be written: " + std::strerror(written);
        return false;
    }
    return true;
}
