#include "Runtime/Utilities/DataRecord.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

inline namespace data_record_tests
{
    class DataRecordTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            char pattern[] = "/tmp/vexel-record-XXXXXX";
            m_Root = mkdtemp(pattern);
            m_Folder = m_Root + "/Data";
            fs::create_directories(m_Folder + "/Managed");
            Write("Managed/Game.dll", "assembly");
            std::string error;
            ASSERT_TRUE(UpdateDataRecord(m_Folder, {"Managed/Game.dll"}, error)) << error;
        }
        void TearDown() override
        {
            std::error_code ec;
            fs::remove_all(m_Root, ec);
        }
        void Write(const std::string& name, const std::string& bytes, const std::string& folder = std::string())
        {
            const fs::path path = fs::path(folder.empty() ? m_Folder : folder) / name;
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << bytes;
        }
        std::string Read(const std::string& path)
        {
            std::ifstream in(path, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        std::string RecordPath() const { return m_Folder + "/" + kDataRecordFileName; }
        std::string m_Root, m_Folder;
    };
}

// Every name the record takes reads back as it was written, and the player's
// match finds the file by it; a name the record's lines cannot hold (or that
// the player never looks up) is refused on one line naming the file, and the
// record stays as it was.
TEST_F(DataRecordTest, EveryNameWrittenReadsBackOrIsRefused)
{
    struct Case
    {
        std::string name;
        bool taken;
    };
    const Case cases[] = {
        {"mainData", true},
        {"Managed/Assembly-Hello.dll", true},
        {"Managed/A\tB.dll", true},
        {"Managed/with two  spaces.dll", true},
        {"-leading dash", true},
        {"#not a comment", true},
        {"Managed/A\nB.dll", false},
        {"Managed/A.dll\r", false},
        {"Managed/A\rB.dll", false},
        {"./Managed/Game.dll", false},
        {"Managed//Game.dll", false},
        {"Managed/../Managed/Game.dll", false},
        {"../outside", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.name.find("..") == std::string::npos && c.name.find("//") == std::string::npos && c.name.compare(0, 2, "./") != 0)
            Write(c.name, "bytes of " + c.name);
        const std::string before = Read(RecordPath());
        std::string error;
        EXPECT_EQ(c.taken, UpdateDataRecord(m_Folder, {c.name}, error)) << error;
        DataRecord record;
        std::string why;
        ASSERT_EQ(DataRecordState::kRead, ReadDataRecord(m_Folder, record, why)) << why;
        if (c.taken)
        {
            EXPECT_TRUE(record.count(c.name)) << "the name does not read back";
            EXPECT_EQ(DataRecordMatch::kMatches, MatchDataRecord(m_Folder, c.name, "bytes of " + c.name, why)) << why;
            continue;
        }
        EXPECT_EQ(before, Read(RecordPath())) << "a refused name changed the record";
        EXPECT_EQ(std::string::npos, error.find('\n')) << error;
        EXPECT_EQ(std::string::npos, error.find('\r')) << error;
        std::string shown;
        for (char ch : c.name)
            shown += ch == '\n' ? std::string("\\n") : ch == '\r' ? std::string("\\r") : std::string(1, ch);
        EXPECT_NE(std::string::npos, error.find(shown)) << error << " does not name " << shown;
    }
    // A name never given is absent: ReadDataRecord saw nothing else.
    DataRecord record;
    std::string why;
    ASSERT_EQ(DataRecordState::kRead, ReadDataRecord(m_Folder, record, why));
    EXPECT_EQ(7u, record.size());
}

// A named file that is not a file of the folder is refused, naming it, and
// nothing is recorded: the record keeps what it vouched for (a misspelt
// name once reported success and left the old assembly's hash in place).
TEST_F(DataRecordTest, NamesThatAreNoFileAreRefused)
{
    Write("Managed/Game.dll", "compiled again");
    ASSERT_EQ(0, mkfifo((m_Folder + "/Managed/Pipe.dll").c_str(), 0600));
    const std::string before = Read(RecordPath());
    const struct
    {
        const char* name;
        const char* said;
    } cases[] = {
        {"Managed/Gmae.dll", "Managed/Gmae.dll: no such file"},
        {"Managed", "Managed: is a folder"},
        {"Managed/Pipe.dll", "Managed/Pipe.dll: is a named pipe"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(UpdateDataRecord(m_Folder, {"Managed/Game.dll", c.name}, error)) << c.name;
        EXPECT_NE(std::string::npos, error.find(c.said)) << error;
        EXPECT_EQ(before, Read(RecordPath())) << c.name << ": the good name was recorded all the same";
    }
}

// The record is the folder's own file. A link to another folder's record
// is neither read nor written through (the levels-alone test once rewrote
// the game's record so); a link to /dev/zero and a pipe are replaced by a
// file of the folder; a folder in its place is refused.
TEST_F(DataRecordTest, TheRecordIsTheFoldersOwnFile)
{
    const std::string other = m_Root + "/Other";
    Write("mainData", "the other folder's", other);
    std::string error;
    ASSERT_TRUE(UpdateDataRecord(other, {"mainData"}, error)) << error;
    const std::string otherRecord = Read(other + "/" + kDataRecordFileName);
    Write("mainData", "this folder's");

    for (const std::string kind : {"another folder's record", "/dev/zero", "a pipe", "a hard link"})
    {
        SCOPED_TRACE(kind);
        fs::remove(RecordPath());
        if (kind == "another folder's record")
            fs::create_symlink(other + "/" + kDataRecordFileName, RecordPath());
        else if (kind == "/dev/zero")
            fs::create_symlink("/dev/zero", RecordPath());
        else if (kind == "a pipe")
            ASSERT_EQ(0, mkfifo(RecordPath().c_str(), 0600));
        else
            fs::create_hard_link(other + "/" + kDataRecordFileName, RecordPath());
        ASSERT_TRUE(UpdateDataRecord(m_Folder, {"mainData", "Managed/Game.dll"}, error)) << error;
        EXPECT_EQ(otherRecord, Read(other + "/" + kDataRecordFileName)) << "written through to the other folder";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(RecordPath())));
        DataRecord record;
        std::string why;
        ASSERT_EQ(DataRecordState::kRead, ReadDataRecord(m_Folder, record, why)) << why;
        EXPECT_EQ(DataRecordMatch::kMatches, MatchDataRecord(m_Folder, "mainData", "this folder's", why)) << why;
        EXPECT_EQ(DataRecordMatch::kMatches, MatchDataRecord(m_Folder, "Managed/Game.dll", "assembly", why)) << why;
    }

    fs::remove(RecordPath());
    fs::create_directory(RecordPath());
    EXPECT_FALSE(UpdateDataRecord(m_Folder, {"mainData"}, error));
    EXPECT_NE(std::string::npos, error.find(std::string(kDataRecordFileName) + ": is a folder")) << error;
    EXPECT_TRUE(fs::is_empty(RecordPath()));
}

// A stored record keeps its entries through a rewrite of others; an entry
// that could never be looked up (written by hand as "./mainData") goes,
// and the rest still read.
TEST_F(DataRecordTest, AStoredRecordKeepsItsEntries)
{
    Write("mainData", "main");
    std::string error;
    ASSERT_TRUE(UpdateDataRecord(m_Folder, {"mainData"}, error)) << error;
    {
        std::ofstream out(RecordPath(), std::ios::app);
        out << std::string(64, 'a') << " 4 ./mainData\n";
    }
    Write("Managed/Game.dll", "compiled again");
    ASSERT_TRUE(UpdateDataRecord(m_Folder, {"Managed/Game.dll"}, error)) << error;
    DataRecord record;
    std::string why;
    ASSERT_EQ(DataRecordState::kRead, ReadDataRecord(m_Folder, record, why)) << why;
    EXPECT_EQ(2u, record.size());
    EXPECT_EQ(DataRecordMatch::kMatches, MatchDataRecord(m_Folder, "mainData", "main", why)) << why;
    EXPECT_EQ(DataRecordMatch::kMatches, MatchDataRecord(m_Folder, "Managed/Game.dll", "compiled again", why)) << why;
}

// A record that cannot be read is never taken for an empty one: a writer
// refuses it naming its line and leaves it as it is (a rewrite would drop
// every entry), and the player's match says the same reason, not that the
// build recorded no such file.
TEST_F(DataRecordTest, ARecordThatCannotBeReadIsRefusedNamingItsLine)
{
    Write("mainData", "main");
    std::string error;
    ASSERT_TRUE(UpdateDataRecord(m_Folder, {"mainData"}, error)) << error;
    const std::string good = Read(RecordPath());
    const size_t last = good.rfind('\n', good.size() - 2) + 1;
    const struct
    {
        const char* what;
        std::string text;
        const char* said;
    } cases[] = {
        {"a size mistyped", good.substr(0, last) + std::string(64, 'a') + " 8x3 mainData\n", "line 4 is not"},
        {"a sign before the size", good.substr(0, last) + std::string(64, 'a') + " +4 mainData\n", "line 4 is not"},
        {"the last line cut", good.substr(0, good.size() - 10), "line 4 is cut off"},
        {"CR LF line ends", std::regex_replace(good, std::regex("\n"), "\r\n"), "line 1 ends in a carriage return"},
        {"no bytes", "", "it is empty"},
    };
    for (const auto& c : cases)
    {
        std::ofstream(RecordPath(), std::ios::binary | std::ios::trunc) << c.text;
        Write("Managed/Game.dll", "compiled again");
        EXPECT_FALSE(UpdateDataRecord(m_Folder, {"Managed/Game.dll"}, error)) << c.what;
        EXPECT_NE(error.find(c.said), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(RecordPath()), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(Read(RecordPath()), c.text) << c.what << ": the record was rewritten";
        EXPECT_NE(DataRecordPlaceError(m_Folder).find(c.said), std::string::npos) << c.what;
        std::string why;
        DataRecord record;
        EXPECT_EQ(DataRecordState::kUnusable, ReadDataRecord(m_Folder, record, why)) << c.what;
        EXPECT_EQ(DataRecordMatch::kDiffers, MatchDataRecord(m_Folder, "mainData", "main", why)) << c.what;
        EXPECT_NE(why.find(c.said), std::string::npos) << c.what << ": " << why;
    }
}
