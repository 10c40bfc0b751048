/*
 * Checks the file, path-name and string utilities against real files and fixed expected values.
 * Tests built on the fixture each run inside their own temporary folder, mostly through relative
 * paths, so the process-wide current directory is shared state that is set before a test body and
 * put back after it. Log output is checked too, either through captured text or through a callback
 * that records the file and line given for a message. The folder source and the log callback are
 * also global, and the tests that install them reset them to null.
 */
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

// The namespace is inline so that the tests below, which sit outside it, can name its members
// without qualification.
inline namespace file_tests
{
    // A fresh folder per test; the current directory points into it so
    // relative paths are exercised too.
    class FileTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // mkdtemp overwrites the six X characters in place, so this must be a writable array
            // and not a pointer to a literal.
            char tmpl[] = "/tmp/vexel-file-XXXXXX";
            m_Root = mkdtemp(tmpl);
            // Saved before the switch, because TearDown needs the directory that was current
            // before the test.
            m_SavedCwd = GetCurrentDirectory();
            SetCurrentDirectory(m_Root);
        }
        void TearDown() override
        {
            // Leave the temporary folder before deleting it, otherwise the process would be left
            // with a current directory that no longer exists.
            SetCurrentDirectory(m_SavedCwd);
            DeleteFileOrDirectory(m_Root);
        }
        std::string m_Root, m_SavedCwd;
    };
}

TEST_F(FileTest, WriteThenReadBackThroughRelativePaths)
{
    const std::string text = "hello vexel";
    ASSERT_TRUE(WriteBytesToFile(text.data(), (int)text.size(), "a.bin"));
    // The file was written by relative name and is looked up by absolute path, which proves both
    // resolve to the same folder.
    EXPECT_TRUE(IsFileCreated(m_Root + "/a.bin"));
    EXPECT_FALSE(IsDirectoryCreated("a.bin"));
    EXPECT_EQ((int)text.size(), GetFileLength("a.bin"));

    std::string back;
    ASSERT_TRUE(ReadStringFromFile(&back, "a.bin"));
    EXPECT_EQ(text, back);

    // No room for a terminator: the string below is built with an explicit length of 5.
    char buf[5];
    EXPECT_TRUE(ReadFromFile("a.bin", buf, 5));
    EXPECT_EQ(std::string("hello"), std::string(buf, 5));
    char big[64];
    EXPECT_FALSE(ReadFromFile("a.bin", big, 64)); // file shorter than asked
    EXPECT_FALSE(ReadStringFromFile(&back, "missing.bin"));
    // A missing file has length 0, so a zero length alone does not tell a caller that the file
    // exists.
    EXPECT_EQ(0, GetFileLength("missing.bin"));

    // A folder opens for reading but is no file: refused, nothing allocated.
    ASSERT_TRUE(CreateDirectory("folder"));
    EXPECT_FALSE(ReadStringFromFile(&back, "folder"));
}

TEST_F(FileTest, ReadPastEndGivesWhatExistsAndSeeksOnPositionChange)
{
    ASSERT_TRUE(WriteBytesToFile("0123456789", 10, "d.bin"));
    File f;
    ASSERT_TRUE(f.Open("d.bin", File::kReadPermission));
    char buf[16] = {};
    // Asks for 16 bytes from offset 6 of a 10-byte file: 10 - 6 = 4 bytes come back, and the
    // position ends at 10. The short count is not an error here, whereas ReadFromFile fails when
    // it can't fill the request.
    EXPECT_EQ(4, f.Read(6, buf, 16));
    EXPECT_EQ(std::string("6789"), std::string(buf, 4));
    EXPECT_EQ(10, f.GetPosition());
    // Goes backwards from position 10, so the read has to seek first; it then ends at 1 + 3 = 4.
    EXPECT_EQ(3, f.Read(1, buf, 3));
    EXPECT_EQ(std::string("123"), std::string(buf, 3));
    EXPECT_EQ(4, f.GetPosition());
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(f.GetPath().empty());
}

TEST_F(FileTest, WriteModesAndPositions)
{
    File f;
    ASSERT_TRUE(f.Open("w.bin", File::kWritePermission));
    EXPECT_TRUE(f.Write("abcd", 4));
    EXPECT_EQ(4, f.GetPosition());
    // Overwrites in place without truncating: "abcd" becomes "aXYd", and the position is 1 + 2 =
    // 3, not the file's end.
    EXPECT_TRUE(f.Write(1, "XY", 2));
    EXPECT_EQ(3, f.GetPosition());
    f.Close();
    // Append keeps the contents and starts at the end, position 4, so "ef" lands after "aXYd".
    ASSERT_TRUE(f.Open("w.bin", File::kAppendPermission));
    EXPECT_EQ(4, f.GetPosition());
    EXPECT_TRUE(f.Write("ef", 2));
    f.Close();
    std::string back;
    ReadStringFromFile(&back, "w.bin");
    EXPECT_EQ("aXYdef", back);
}

TEST_F(FileTest, FailuresAreReportedOnceAndSilentOpenSaysNothing)
{
    LogCapture log;
    File f;
    EXPECT_FALSE(f.Open("nope/x.bin", File::kReadPermission, File::kSilentReturnOnOpenFail));
    EXPECT_EQ(0u, log.Count());
    EXPECT_FALSE(f.Open("nope/x.bin", File::kReadPermission));
    // The path and the system's reason.
    EXPECT_EQ(1u, log.CountContaining("Failed to open file at path: nope/x.bin: No such file or directory"));

    char buf[4];
    // The failed Open leaves the object unopened, so the read returns 0 bytes. Both Write
    // overloads log the same message, hence the count of 2 below.
    EXPECT_EQ(0, f.Read(0, buf, 4));
    EXPECT_EQ(1u, log.CountContaining("Reading failed because the file was not opened"));
    EXPECT_FALSE(f.Write(buf, 4));
    EXPECT_FALSE(f.Write(0, buf, 4));
    EXPECT_EQ(2u, log.CountContaining("Writing failed because the file was not opened"));
}

TEST_F(FileTest, DirectoriesListDeleteAndIgnoredNames)
{
    EXPECT_TRUE(CreateDirectory("dir"));
    EXPECT_TRUE(CreateDirectory("dir")); // already there
    WriteBytesToFile("x", 1, "file");
    EXPECT_FALSE(CreateDirectory("file")); // a regular file is in the way
    ASSERT_TRUE(CreateDirectory("dir/sub"));
    // Only keep.txt and a.tmp2 should be listed. The temporary extension matches regardless of
    // case, as junk.TMP shows, but must match whole, so .tmp2 stays.
    for (const char* name : {"keep.txt", ".hidden", "CVS", "backup~", "junk.TMP", "a.tmp2"})
        WriteBytesToFile("x", 1, std::string("dir/") + name);
    WriteBytesToFile("y", 1, "dir/sub/deep");

    std::set<std::string> contents;
    ASSERT_TRUE(GetFolderContentsAtPath("dir", contents));
    // Entries carry the folder prefix that was passed in, and the listing does not descend:
    // dir/sub appears but dir/sub/deep does not.
    EXPECT_EQ((std::set<std::string>{"dir/a.tmp2", "dir/keep.txt", "dir/sub"}), contents);
    EXPECT_FALSE(GetFolderContentsAtPath("absent", contents));

    // Removes the whole tree, including the names the listing leaves out.
    EXPECT_TRUE(DeleteFileOrDirectory("dir"));
    EXPECT_FALSE(IsDirectoryCreated("dir"));
    EXPECT_FALSE(DeleteFileOrDirectory("dir"));
}

TEST_F(FileTest, LockedFileIsReportedInsideFolders)
{
    CreateDirectory("folder");
    WriteBytesToFile("x", 1, "folder/held");
    EXPECT_FALSE(IsFileOrFolderLocked("folder"));

    File holder;
    ASSERT_TRUE(holder.Open("folder/held", File::kReadPermission));
    ASSERT_TRUE(holder.Lock(File::kExclusiveLock, false));
    // The lock is held by this same process, so the check has to notice locks taken through
    // another File object here, not just those of other processes.
    EXPECT_TRUE(IsFileOrFolderLocked("folder/held"));
    EXPECT_TRUE(IsFileOrFolderLocked("folder"));
    holder.Lock(File::kUnlock, false);
    EXPECT_FALSE(IsFileOrFolderLocked("folder"));
    holder.Close();
    EXPECT_FALSE(IsFileOrFolderLocked("not-there"));
}

inline namespace file_tests
{
    // The folder functions take no arguments, so the test hands them its root through this
    // variable; it must be set before they are called.
    std::string gTestRoot;
    std::string TestBundle() { return gTestRoot + "/App"; }
    std::string TestDocuments() { return gTestRoot + "/home/Documents"; }
    std::string NoFolder() { return std::string(); }
}

TEST_F(FileTest, PlayerFoldersComeFromThePlatformAndAreCreated)
{
    SetPlayerFolderSource(nullptr);
    EXPECT_EQ("Data", GetDataFolder());
    EXPECT_EQ("", GetPersistentDataPath());

    gTestRoot = m_Root;
    PlayerFolderSource source = {&TestBundle, &TestDocuments, &NoFolder};
    SetPlayerFolderSource(&source);
    EXPECT_EQ(m_Root + "/App/Data", GetDataFolder());
    EXPECT_EQ(m_Root + "/home/Documents", GetPersistentDataPath());
    // Nothing above made this folder or its parent "home"; asking for the path created both.
    EXPECT_TRUE(IsDirectoryCreated(m_Root + "/home/Documents"));
    EXPECT_EQ("", GetTemporaryCachePath());

    WriteBytesToFile("x", 1, "blocker");
    source.GetCachesPath = [] { return gTestRoot + "/blocker/Caches"; }; // a file is in the way
    EXPECT_EQ("", GetTemporaryCachePath());
    // The source is a local variable, so it is unregistered before it goes out of scope.
    SetPlayerFolderSource(nullptr);
}

TEST(PathNames, Table)
{
    // Exactly one slash joins two non-empty parts, whether neither, one or both bring their own;
    // an empty part adds no slash.
    struct { std::string a, b, joined; } joins[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"}, {"a", "", "a"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"},
    };
    for (auto& c : joins)
        EXPECT_EQ(c.joined, AppendPathName(c.a, c.b)) << c.a << " + " << c.b;

    // An extension is cut at the last dot of the last component, so the dot in "dir.x/file" does
    // not count. A trailing slash means an empty last component, which makes "/root" the parent of
    // "/root/".
    struct { std::string in, noExt, last, parent; } paths[] = {
        {"dir.x/file", "dir.x/file", "file", "dir.x"},
        {"dir/file.tar.gz", "dir/file.tar", "file.tar.gz", "dir"},
        {"plain", "plain", "plain", ""},
        {"name.ext", "name", "name.ext", ""},
        {"/root/", "/root/", "", "/root"},
    };
    for (auto& c : paths)
    {
        EXPECT_EQ(c.noExt, DeletePathNameExtension(c.in)) << c.in;
        EXPECT_EQ(c.last, GetLastPathNameComponent(c.in)) << c.in;
        EXPECT_EQ(c.parent, DeleteLastPathNameComponent(c.in)) << c.in;
    }
    EXPECT_EQ("data.resourceImage", AppendPathNameExtension("data", "resourceImage"));
    EXPECT_EQ("data", AppendPathNameExtension("data", ""));
    std::string win = "a\\b\\c";
    ConvertSeparatorsToSlashes(win);
    EXPECT_EQ("a/b/c", win);
    // Empty pieces between, before and after separators are dropped.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), SplitString(std::string("/a//b/"), '/'));
    EXPECT_TRUE(SplitString(std::string("///"), '/').empty());
    EXPECT_TRUE(IsAbsoluteFilePath("/x"));
    EXPECT_FALSE(IsAbsoluteFilePath(""));
    EXPECT_FALSE(IsAbsoluteFilePath("x/y"));
}

TEST(Strings, Table)
{
    EXPECT_EQ(0, StrICmp("CVS", "cvs"));
    // The result is the difference of the lower-cased characters, here -1, not just a sign. The
    // end of a string counts as 0, so "a" against "" gives 'a' itself.
    EXPECT_EQ('a' - 'b', StrICmp("A", "b"));
    EXPECT_EQ('a', StrICmp("a", ""));
    EXPECT_LT(StrICmp("abc", "abd"), 0);
    // Bytes outside ASCII compare as signed characters, untouched by case.
    EXPECT_EQ((signed char)0xC4 - (signed char)0xE4, StrICmp("\xC4", "\xE4"));
    EXPECT_EQ("mixed case 1!", ToLower("MiXeD CaSe 1!"));
    EXPECT_EQ("MIXED CASE 1!", ToUpper("MiXeD CaSe 1!"));
    EXPECT_EQ('\xC4', ToLowerChar('\xC4'));
    EXPECT_TRUE(BeginsWith("library/x", "library/"));
    EXPECT_FALSE(BeginsWith("lib", "library"));
    EXPECT_EQ("ab", ConcatCStrings("a", "b"));
    EXPECT_EQ("7-x", Format("%d-%s", 7, "x"));
    // Formatted output is cut, not refused: 20000 characters become 10239 here, and FormatInt
    // below stops at 254 of 300.
    EXPECT_EQ(10239u, Format("%s", std::string(20000, 'q').c_str()).size());
    EXPECT_EQ("0042", FormatInt(42, "%04ld"));
    EXPECT_EQ(254u, FormatInt(1, "%0300ld").size());
    // Leading blanks are skipped and parsing stops at the first non-digit; with no digits at all
    // the result is 0.
    EXPECT_EQ(-12, StringToInt("  -12abc"));
    EXPECT_EQ(0, StringToInt("abc"));
}

inline namespace file_tests
{
    struct Located
    {
        std::string message, file;
        int line;
    };
    // Shared by the callback and the test, and it outlives both, so the test clears it before
    // recording.
    std::vector<Located>& LocatedLines()
    {
        static std::vector<Located> lines;
        return lines;
    }
    void RecordLocation(const std::string& message, std::string&, std::string&, int, std::string& file, int& line, int, int)
    {
        LocatedLines().push_back({message, file, line});
    }
}

// Messages whose unit and line are documented are logged from those,
// whatever our own file layout.
TEST(FileLogLocations, DocumentedMessagesLogAtTheirUnitAndLine)
{
    LogCapture quiet;
    LocatedLines().clear();
    SetLogPreprocessCallback(&RecordLocation);
    File file;
    EXPECT_FALSE(file.Open("/nonexistent-folder/x", File::kReadPermission));
    char byte = 0;
    EXPECT_EQ(0, file.Read(0, &byte, 1));
    EXPECT_FALSE(file.Write(&byte, 1));
    // Removed before the assertions, because a failing ASSERT_EQ returns from the test at once and
    // would leave the callback installed.
    SetLogPreprocessCallback(nullptr);

    ASSERT_EQ(3u, LocatedLines().size());
    // In call order: the failed Open, then Read, then Write. The size check above keeps the
    // indexing within bounds.
    const int lines[] = {281, 376, 449};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ("Runtime/Utilities/File", LocatedLines()[i].file) << LocatedLines()[i].message;
        EXPECT_EQ(lines[i], LocatedLines()[i].line) << LocatedLines()[i].message;
    }
}
