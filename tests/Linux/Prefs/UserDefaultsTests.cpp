/*
 * Exercises the file-backed preferences store on real files in a temporary folder: saving and
 * reloading, a crash or failed write, an unreadable or damaged file, and the choice of folder. The
 * fixture makes the folder and catches logged errors in gErrors, so a test can check both what is
 * on disk and what was reported. Faults come from swapping the durable-file read and write
 * functions, which are process-wide and are put back in TearDown. Separate processes are played by
 * forked children, whose memory, gErrors and swapped functions included, never reaches the parent.
 * A value set on a store reaches the disk only through a save, so most checks reopen the path with
 * a second store.
 */
#include "PlatformDependent/Linux/Prefs/UserDefaults.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/DurableFaults.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

inline namespace user_defaults_tests
{
    std::vector<std::string> gErrors;
    void Record(const std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
    {
        // mode is a set of flags; messages without the error flag are dropped, so the exact counts
        // the tests expect are counts of errors alone.
        if (mode & kError)
            gErrors.push_back(message);
    }

    class UserDefaultsTest : public ::testing::Test
    {
    protected:
        std::string folder;
        std::string path;
        void SetUp() override
        {
            // mkdtemp writes the chosen name over the X's, so this has to be a writable array and
            // not a pointer to a literal.
            char templ[] = "/tmp/vexel-prefs-XXXXXX";
            folder = mkdtemp(templ);
            path = folder + "/prefs";
            // The list outlives each test, so errors from an earlier one would upset the counts
            // here.
            gErrors.clear();
            SetLogPreprocessCallback(Record);
            SetDurableFileWriteFunction(nullptr);
        }
        void TearDown() override
        {
            SetLogPreprocessCallback(nullptr);
            SetDurableFileWriteFunction(nullptr);
            SetDurableFileReadFunction(nullptr);
            // Removal is recursive because tests leave folders inside this one, some of them with
            // files.
            std::string cmd = "rm -rf '" + folder + "'";
            (void)system(cmd.c_str());
        }
        std::string ReadFile(const std::string& p)
        {
            std::ifstream in(p, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            return s.str();
        }
        void WriteFile(const std::string& p, const std::string& bytes)
        {
            std::ofstream out(p, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        // Hidden names are listed too, so a leftover temporary file shows up. The names are sorted
        // because readdir promises no order.
        std::vector<std::string> FolderEntries()
        {
            std::vector<std::string> names;
            DIR* dir = opendir(folder.c_str());
            while (dirent* e = readdir(dir))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            closedir(dir);
            std::sort(names.begin(), names.end());
            return names;
        }
        // Runs body in a child process and returns its exit status.
        template<class F> int InChild(F body)
        {
            // Output still buffered at the fork would exist in both processes and could be printed
            // twice.
            fflush(nullptr);
            pid_t pid = fork();
            if (pid == 0)
            {
                body();
                // Leaves without running the test runner's exit handlers in the child. A body that
                // merely returns counts as success, even if an EXPECT in it failed, so it must
                // call _exit itself to report a failure.
                _exit(0);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            // A child killed by a signal gives -1, which equals no status a test expects.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    };

    // Non-ASCII keys and values, given as UTF-8 bytes with two-, three- and four-byte sequences,
    // must come back byte for byte. The escape before "he" ends there because h is not a hex
    // digit.
    const std::string kUmlautKey = "H\xC3\xB6he \xE2\x9C\x93";
    const std::string kKanaValue = "\xE3\x81\x82\xE3\x81\x84 \xF0\x9F\x98\x80";

    // Covers the four kinds of value plus a negative number and an empty string. Nothing is
    // written until the caller synchronizes.
    void FillSample(UserDefaults& d)
    {
        d.SetInteger("level", 42);
        d.SetInteger("negative", -7);
        d.SetFloat("volume", 0.25f);
        d.SetBool("muted", true);
        d.SetString(kUmlautKey, kKanaValue);
        d.SetString("empty", "");
    }

    // A failed ASSERT returns from this helper only; the calling test carries on with its next
    // line.
    void ExpectSample(UserDefaults& d)
    {
        const UserDefaultsValue* v = d.ObjectForKey("level");
        ASSERT_NE(nullptr, v);
        EXPECT_EQ(UserDefaultsValue::kInteger, v->kind);
        EXPECT_EQ(42, v->integer);
        // The assignment inside the ASSERT moves v to the next entry and checks it for null before
        // it is used.
        ASSERT_NE(nullptr, v = d.ObjectForKey("negative"));
        EXPECT_EQ(-7, v->integer);
        ASSERT_NE(nullptr, v = d.ObjectForKey("volume"));
        EXPECT_EQ(UserDefaultsValue::kFloat, v->kind);
        // 0.25 has an exact binary form, so plain equality holds if the stored bits survive.
        EXPECT_EQ(0.25f, v->number);
        ASSERT_NE(nullptr, v = d.ObjectForKey("muted"));
        EXPECT_EQ(UserDefaultsValue::kBoolean, v->kind);
        // A boolean is held in the integer field as 0 or 1; only kind tells it from a number.
        EXPECT_EQ(1, v->integer);
        ASSERT_NE(nullptr, v = d.ObjectForKey(kUmlautKey));
        EXPECT_EQ(UserDefaultsValue::kString, v->kind);
        EXPECT_EQ(kKanaValue, v->text);
        ASSERT_NE(nullptr, v = d.ObjectForKey("empty"));
        EXPECT_EQ("", v->text);
        // The exact count catches stray entries, such as the "extra" key of the interrupted save
        // below.
        EXPECT_EQ(6u, d.GetKeys().size());
    }
}

TEST_F(UserDefaultsTest, ValuesWrittenByOneProcessAreReadByTheNext)
{
    EXPECT_EQ(0, InChild([&] {
        UserDefaults d(path);
        FillSample(d);
        // _exit skips the destructor of d, so what the parent reads was put on disk by Synchronize
        // and not by any clean-up.
        _exit(d.Synchronize() ? 0 : 1);
    }));
    UserDefaults later(path);
    ExpectSample(later);
    EXPECT_TRUE(gErrors.empty());
    EXPECT_EQ(std::vector<std::string>{"prefs"}, FolderEntries());
}

TEST_F(UserDefaultsTest, ACrashWhileWritingKeepsThePreviousStore)
{
    {
        UserDefaults d(path);
        FillSample(d);
        ASSERT_TRUE(d.Synchronize());
    }
    std::string before = ReadFile(path);

    // The child dies half-way through writing its new store.
    EXPECT_EQ(9, InChild([&] {
        UserDefaults d(path);
        // The store must differ from the file, since a save with no changes writes nothing and the
        // fault below would never be reached.
        d.SetInteger("level", 43);
        d.SetString("extra", std::string(10000, 'x'));
        SetDurableFileWriteFunction([](int fd, const void* data, size_t size) -> ssize_t {
            (void)!write(fd, data, size / 2);
            // Status 9 proves the child died inside the write; had Synchronize returned, InChild
            // would have given 0.
            _exit(9);
        });
        d.Synchronize();
    }));

    // Identical bytes mean the half-written data never went into the file under its real name. The
    // folder listing is not compared, as a process that dies cannot tidy up after itself.
    EXPECT_EQ(before, ReadFile(path));
    UserDefaults after(path);
    ExpectSample(after);
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(UserDefaultsTest, AFailedWriteIsReportedKeepsTheFileAndIsRetried)
{
    UserDefaults d(path);
    FillSample(d);
    ASSERT_TRUE(d.Synchronize());
    std::string before = ReadFile(path);

    d.SetInteger("level", 43);
    // The C library's text for ENOSPC is the "No space left on device" looked for below.
    SetDurableFileWriteFunction([](int, const void*, size_t) -> ssize_t { errno = ENOSPC; return -1; });
    EXPECT_FALSE(d.Synchronize());
    // The writer's report (once, as for every stored file) and the caller's.
    ASSERT_EQ(2u, gErrors.size());
    EXPECT_NE(std::string::npos, gErrors[0].find("Could not save " + path + ": No space left on device")) << gErrors[0];
    EXPECT_NE(std::string::npos, gErrors[1].find("Could not write the player preferences")) << gErrors[1];
    EXPECT_EQ(before, ReadFile(path));
    EXPECT_EQ(std::vector<std::string>{"prefs"}, FolderEntries()) << "temporary file left behind";
    EXPECT_EQ(43, d.ObjectForKey("level")->integer);

    SetDurableFileWriteFunction(nullptr);
    // No value is set between the two saves, so the failed one must have left the store marked as
    // changed. Otherwise this call would return true without writing and the reread would still
    // find 42.
    EXPECT_TRUE(d.Synchronize());
    UserDefaults reread(path);
    EXPECT_EQ(43, reread.ObjectForKey("level")->integer);
}

TEST_F(UserDefaultsTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    {
        UserDefaults d(path);
        FillSample(d);
        ASSERT_TRUE(d.Synchronize());
    }
    std::string before = ReadFile(path);

    // The failing read has to be in place before the store is made, and stays until its keys have
    // been asked for.
    SetDurableFileReadFunction([](int, void*, size_t) -> ssize_t { errno = EIO; return -1; });
    UserDefaults d(path);
    EXPECT_TRUE(d.GetKeys().empty());
    SetDurableFileReadFunction(nullptr);
    ASSERT_EQ(1u, gErrors.size());
    EXPECT_NE(std::string::npos, gErrors[0].find("Could not read the player preferences")) << gErrors[0];

    d.SetInteger("level", 1);
    // Reads work again by now, yet the report still carries the earlier input/output error: the
    // refusal is remembered from the load.
    EXPECT_FALSE(d.Synchronize());
    // The player is told as of a save that failed (the writer's report,
    // which says the file could not be read and is kept: it is never tried
    // again), and the save is refused.
    ASSERT_EQ(3u, gErrors.size());
    EXPECT_NE(std::string::npos, gErrors[1].find("Could not read " + path + ": Input/output error; it is kept as it is")) << gErrors[1];
    EXPECT_NE(std::string::npos, gErrors[2].find("not replaced")) << gErrors[2];
    EXPECT_EQ(1, d.ObjectForKey("level")->integer);
    EXPECT_EQ(before, ReadFile(path));
    // No ".corrupt" copy appears: a file that could not be read is left where it is, unlike one
    // that was read and found damaged.
    EXPECT_EQ(std::vector<std::string>{"prefs"}, FolderEntries());
}

TEST_F(UserDefaultsTest, ADamagedFileGivesAnErrorAndAnEmptyStore)
{
    std::string good;
    {
        UserDefaults d(path);
        FillSample(d);
        ASSERT_TRUE(d.Synchronize());
        good = ReadFile(path);
    }
    std::string flipped = good;
    // Changes a single bit in the middle and keeps the length, so the size gives no hint of the
    // damage.
    flipped[good.size() / 2] ^= 0x20;
    std::string wrongCount = good;
    // Six entries are stored, so 7 claims one more than there is. With the checksum made right
    // again, the damage has to be noticed from the count itself.
    wrongCount[8] = 7; // entry count, checksum fixed below
    struct Case { const char* name; std::string bytes; bool fixChecksum; };
    Case cases[] = {
        {"empty", "", false},
        {"truncated", good.substr(0, good.size() - 5), false},
        {"bit flip", flipped, false},
        {"garbage", "hello, preferences", false},
        {"wrong count", wrongCount, true},
    };
    // Each damaged file in turn is kept under a name of its own: an earlier
    // copy may hold the player's real progress.
    int kept = 0;
    for (Case& c : cases)
    {
        // kept goes up while the condition is tested, before the name is built: the first case
        // expects ".corrupt", the second sees kept at 2 and expects ".corrupt-2", and the fifth
        // ".corrupt-5".
        const std::string keptAs = path + (kept++ == 0 ? std::string(".corrupt") : ".corrupt-" + std::to_string(kept));
        if (c.fixChecksum)
        {
            // 32-bit FNV-1a over all but the last four bytes, which hold the checksum. It must
            // match the store's own sum, or this case would be turned down for its checksum and
            // not its count.
            uint32_t hash = 2166136261u;
            for (size_t i = 0; i + 4 < c.bytes.size(); ++i)
                hash = (hash ^ static_cast<unsigned char>(c.bytes[i])) * 16777619u;
            // The lowest byte goes first: a hash of 0x11223344 is stored as 44 33 22 11.
            for (int i = 0; i < 4; ++i)
                c.bytes[c.bytes.size() - 4 + i] = static_cast<char>(hash >> (8 * i));
        }
        WriteFile(path, c.bytes);
        gErrors.clear();
        UserDefaults d(path);
        EXPECT_TRUE(d.GetKeys().empty()) << c.name;
        ASSERT_EQ(1u, gErrors.size()) << c.name;
        EXPECT_NE(std::string::npos, gErrors[0].find("damaged")) << c.name;
        // The damaged bytes are kept aside, never silently overwritten.
        EXPECT_EQ(c.bytes, ReadFile(keptAs)) << c.name;
        // The closing quote matters: without it, ".corrupt" would also match a message naming
        // ".corrupt-2".
        EXPECT_NE(std::string::npos, gErrors[0].find("kept as '" + keptAs + "'")) << gErrors[0];

        // Gives the save something to write; the single key found on rereading shows that nothing
        // from the damaged bytes was carried over.
        d.SetInteger("fresh", 1);
        EXPECT_TRUE(d.Synchronize()) << c.name;
        UserDefaults reread(path);
        EXPECT_EQ(1u, reread.GetKeys().size()) << c.name;
    }
}

TEST_F(UserDefaultsTest, ADamagedFileThatCannotBeKeptAsideIsNeverWrittenOver)
{
    // Something already holds the name the damaged copy would take: the
    // copy takes the next free one.
    ASSERT_EQ(0, mkdir((path + ".corrupt").c_str(), 0700));
    WriteFile(path + ".corrupt/x", "x");
    const std::string damaged = "hello, preferences";
    WriteFile(path, damaged);
    {
        UserDefaults d(path);
        EXPECT_TRUE(d.GetKeys().empty());
        EXPECT_EQ(damaged, ReadFile(path + ".corrupt-2"));
    }
    // "prefs" is gone, so the damaged file was moved and not copied, and the unchanged store wrote
    // no new one.
    EXPECT_EQ((std::vector<std::string>{"prefs.corrupt", "prefs.corrupt-2"}), FolderEntries());

    // A name too long to take the suffix cannot be moved aside at all.
    const std::string longName = std::string(250, 'p');
    // Linux file systems commonly allow 255 bytes in a name: 250 fits, but 250 + 8 for ".corrupt"
    // makes 258.
    const std::string longPath = folder + "/" + longName;
    WriteFile(longPath, damaged);
    gErrors.clear();
    UserDefaults d(longPath);
    EXPECT_TRUE(d.GetKeys().empty());
    ASSERT_EQ(1u, gErrors.size());
    EXPECT_NE(std::string::npos, gErrors[0].find("could not be kept")) << gErrors[0];

    d.SetInteger("fresh", 1);
    // The file in place is the sole copy of the damaged bytes, so the save is refused while the
    // value stays usable in memory.
    EXPECT_FALSE(d.Synchronize());
    EXPECT_EQ(1, d.ObjectForKey("fresh")->integer);
    EXPECT_EQ(damaged, ReadFile(longPath));
    // The long name sorts first, as "pp" comes before "pr".
    EXPECT_EQ((std::vector<std::string>{longName, "prefs.corrupt", "prefs.corrupt-2"}), FolderEntries());
}

TEST_F(UserDefaultsTest, MissingFileIsAnEmptyStoreAndFoldersAreMadeOnSave)
{
    std::string nested = folder + "/a/b/prefs";
    UserDefaults d(nested);
    EXPECT_TRUE(d.GetKeys().empty());
    EXPECT_TRUE(d.Synchronize()); // nothing changed: nothing written
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries());
    // A stored false must stay distinct from a missing key: it reads back as an entry holding 0,
    // not as null.
    d.SetBool("b", false);
    d.RemoveObjectForKey("missing");
    EXPECT_TRUE(d.Synchronize());
    UserDefaults reread(nested);
    ASSERT_NE(nullptr, reread.ObjectForKey("b"));
    EXPECT_EQ(0, reread.ObjectForKey("b")->integer);
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(UserDefaultsTest, FolderFollowsXdgDataHomeThenHome)
{
    // The variables belong to the whole test process, so their values are copied before being
    // changed and put back further down.
    std::string oldXdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ("/data/xdg/vexel/Game", GetUserDefaultsFolder("Game"));
    // A relative XDG_DATA_HOME is passed over in favour of HOME, just as an unset one is.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", "/home/p", 1);
    EXPECT_EQ("/home/p/.local/share/vexel/Game", GetUserDefaultsFolder("Game"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ("/home/p/.local/share/vexel/Game", GetUserDefaultsFolder("Game"));
    // A product name from the content stays one folder below the base.
    struct { const char* product; const char* folder; } names[] = {
        {"../../.config", ".._.._.config"}, {"/etc", "_etc"}, {"..", "player"}, {".", "player"}, {"", "player"}};
    // Slashes become underscores, so "../../.config" turns into the single name ".._.._.config".
    // Names that would mean the base folder itself or its parent are replaced by "player".
    for (auto& n : names)
        EXPECT_EQ(std::string("/home/p/.local/share/vexel/") + n.folder, GetUserDefaultsFolder(n.product)) << n.product;
    // Caches follow XDG_CACHE_HOME the same way.
    std::string oldCache = getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "";
    setenv("XDG_CACHE_HOME", "/cache/xdg", 1);
    EXPECT_EQ("/cache/xdg/vexel/Game", GetUserCachesFolder("Game"));
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ("/home/p/.cache/vexel/_etc", GetUserCachesFolder("/etc"));
    // No home in the environment (or an empty one): the account's, never the
    // folder the game was started from.
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(nullptr, account);
    for (bool empty : {false, true})
    {
        if (empty)
            setenv("HOME", "", 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(std::string(account->pw_dir) + "/.local/share/vexel/Game", GetUserDefaultsFolder("Game")) << empty;
        EXPECT_EQ(std::string(account->pw_dir) + "/.cache/vexel/Game", GetUserCachesFolder("Game")) << empty;
    }
    setenv("HOME", "/home/p", 1);
    if (!oldCache.empty()) setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
    if (oldXdg.empty()) unsetenv("XDG_DATA_HOME"); else setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    setenv("HOME", oldHome.c_str(), 1);

    // The standard store opens in the folder it is pointed at, and moving it
    // saves what the old store held.
    SetUserDefaultsFolder(folder + "/first");
    // Deliberately not synchronized: the value reaches the first file only if changing the folder
    // saves it.
    GetStandardUserDefaults().SetInteger("k", 5);
    EXPECT_EQ(folder + "/first/prefs", GetStandardUserDefaults().GetFilePath());
    SetUserDefaultsFolder(folder + "/second");
    EXPECT_EQ(nullptr, GetStandardUserDefaults().ObjectForKey("k"));
    // A separate store reads the file afresh, so finding 5 proves it is on disk.
    UserDefaults first(folder + "/first/prefs");
    ASSERT_NE(nullptr, first.ObjectForKey("k"));
    EXPECT_EQ(5, first.ObjectForKey("k")->integer);
    // The standard store is shared by the whole process and must not stay tied to a folder that
    // TearDown deletes.
    SetUserDefaultsFolder("");
}
