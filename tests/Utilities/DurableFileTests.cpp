// Whole files: the old content or the whole new one under the name, nothing
// else left whatever happens; and the background saves: in order, close ones
// written once, failures reported once, none on the caller's thread.
#include "Runtime/Utilities/StoredFiles.h"
#include "tests/Support/DurableFaults.h"
#include "Runtime/Threads/StartThread.h"
#include "Runtime/Threads/Thread.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/UnderProcessLimit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

inline namespace durable_file_tests
{
    class DurableFileTest : public ::testing::Test
    {
    protected:
        std::string folder;
        void SetUp() override
        {
            char templ[] = "/tmp/vexel-durable-XXXXXX";
            folder = mkdtemp(templ);
        }
        void TearDown() override
        {
            WaitForBackgroundSaves();
            SetBackgroundSaveHandler(nullptr);
            const std::string command = "rm -rf '" + folder + "'";
            (void)!system(command.c_str());
        }
        static std::string Read(const std::string& path)
        {
            std::ifstream in(path, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        std::set<std::string> Entries()
        {
            std::set<std::string> names;
            DIR* dir = opendir(folder.c_str());
            while (dirent* entry = readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.insert(entry->d_name);
            closedir(dir);
            return names;
        }
    };

    ssize_t FailHalfWay(int fd, const void* data, size_t size)
    {
        if (size > 4)
            return write(fd, data, size / 2);
        errno = ENOSPC;
        return -1;
    }
}

// A write that fails half-way, a commit that cannot link in: the old file
// stays as it was and nothing else is left; a file never committed leaves
// nothing either.
TEST_F(DurableFileTest, AFailedWriteLeavesTheOldFileAndNothingElse)
{
    const std::string path = folder + "/store";
    ASSERT_EQ(0, WriteDurableFile(path, "old", 3));
    SetDurableFileWriteFunction(FailHalfWay);
    const std::string bytes(10000, 'n');
    EXPECT_EQ(ENOSPC, WriteDurableFile(path, bytes.data(), bytes.size()));
    SetDurableFileWriteFunction(nullptr);
    EXPECT_EQ("old", Read(path));
    EXPECT_EQ(std::set<std::string>{"store"}, Entries());
    {
        DurableFile never;
        ASSERT_EQ(0, never.Begin(folder + "/never"));
        never.Write("x", 1);
    }
    EXPECT_EQ(std::set<std::string>{"store"}, Entries());

    // Not replacing: a file already there is kept and said so.
    DurableFileOptions keep;
    keep.replace = false;
    EXPECT_EQ(EEXIST, WriteDurableFile(path, "new", 3, keep));
    EXPECT_EQ("old", Read(path));
    EXPECT_EQ(0, WriteDurableFile(folder + "/other", "new", 3, keep));
    EXPECT_EQ("new", Read(folder + "/other"));

    // Missing folders: an error, or made when asked for.
    EXPECT_EQ(ENOENT, WriteDurableFile(folder + "/a/b/c", "x", 1));
    DurableFileOptions make;
    make.makeFolders = 0700;
    EXPECT_EQ(0, WriteDurableFile(folder + "/a/b/c", "x", 1, make));
    EXPECT_EQ("x", Read(folder + "/a/b/c"));
}

// A process killed while it writes leaves the old file and no temporary.
TEST_F(DurableFileTest, AKillWhileWritingLeavesNothingBehind)
{
    const std::string path = folder + "/store";
    ASSERT_EQ(0, WriteDurableFile(path, "old", 3));
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        SetDurableFileWriteFunction([](int fd, const void* data, size_t size) -> ssize_t {
            (void)!write(fd, data, size / 2);
            kill(getpid(), SIGKILL);
            return -1;
        });
        const std::string bytes(10000, 'n');
        WriteDurableFile(path, bytes.data(), bytes.size());
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ("old", Read(path));
    EXPECT_EQ(std::set<std::string>{"store"}, Entries());
}

// A replaced file keeps its mode and (where root may give it) its owner.
TEST_F(DurableFileTest, AReplacedFileKeepsItsModeAndOwner)
{
    const std::string path = folder + "/store";
    ASSERT_EQ(0, WriteDurableFile(path, "old", 3));
    chmod(path.c_str(), 0604);
    const bool root = geteuid() == 0;
    if (root)
    {
        ASSERT_EQ(0, chown(path.c_str(), 65534, 65534));
    }
    ASSERT_EQ(0, WriteDurableFile(path, "new", 3));
    struct stat status;
    ASSERT_EQ(0, stat(path.c_str(), &status));
    EXPECT_EQ(0604u, status.st_mode & 07777);
    if (root)
    {
        EXPECT_EQ(65534u, status.st_uid);
    }
    EXPECT_EQ("new", Read(path));
}

inline namespace durable_file_tests
{
    // Holds the writer in its first write until released, and keeps what
    // was written, in order, and on which thread.
    std::mutex gGate;
    std::condition_variable gGateOpened;
    bool gHold = false;
    bool gHeld = false;
    std::vector<std::string> gWritten;
    std::vector<std::thread::id> gThreads;
    std::string gFailing;

    ssize_t Recording(int fd, const void* data, size_t size)
    {
        const std::string text(static_cast<const char*>(data), size);
        std::unique_lock<std::mutex> lock(gGate);
        gWritten.push_back(text);
        gThreads.push_back(std::this_thread::get_id());
        gHeld = true;
        gGateOpened.notify_all();
        gGateOpened.wait(lock, [] { return !gHold; });
        if (!gFailing.empty() && text == gFailing)
        {
            errno = ENOSPC;
            return -1;
        }
        return write(fd, data, size);
    }

    std::vector<std::pair<std::string, int>> gChanges;
    void Record(const StoredFileReport& report)
    {
        gChanges.emplace_back(report.path, report.error);
    }
}

// Saves are written in the order they were made, on the writer's thread; a
// save of the file whose save waits last takes its place, one behind a save
// of another file does not (it would be written before it).
TEST_F(DurableFileTest, BackgroundSavesKeepTheirOrderAndCloseOnesAreWrittenOnce)
{
    SetDurableFileWriteFunction(Recording);
    const DurableFileOptions options;
    const std::string a = folder + "/a", b = folder + "/b";
    {
        std::lock_guard<std::mutex> lock(gGate);
        gHold = true;
        gHeld = false;
        gWritten.clear();
        gThreads.clear();
        gFailing.clear();
    }
    SaveFileInBackground(a, "a1", options);
    {
        std::unique_lock<std::mutex> lock(gGate);
        gGateOpened.wait(lock, [] { return gHeld; });
    }
    SaveFileInBackground(b, "b1", options);
    SaveFileInBackground(a, "a2", options);
    SaveFileInBackground(a, "a3", options);
    {
        std::lock_guard<std::mutex> lock(gGate);
        gHold = false;
        gGateOpened.notify_all();
    }
    WaitForBackgroundSaves();
    EXPECT_EQ((std::vector<std::string>{"a1", "b1", "a3"}), gWritten);
    for (const std::thread::id& id : gThreads)
        EXPECT_NE(std::this_thread::get_id(), id) << "a save was written on the caller's thread";
    SetDurableFileWriteFunction(nullptr);
    EXPECT_EQ("a3", Read(a));
    EXPECT_EQ("b1", Read(b));
}

// A file whose saves fail is reported once, kept as it was, and reported
// again once a save goes through; meanwhile its store is told to save again.
TEST_F(DurableFileTest, AFailingSaveIsReportedOnceAndAgainWhenItRecovers)
{
    SetDurableFileWriteFunction(Recording);
    const DurableFileOptions options;
    const std::string a = folder + "/a";
    {
        std::lock_guard<std::mutex> lock(gGate);
        gHold = false;
        gFailing = "bad";
    }
    gChanges.clear();
    SetBackgroundSaveHandler(Record);
    SaveFileInBackground(a, "good", options);
    WaitForBackgroundSaves();
    EXPECT_FALSE(HasFailedBackgroundSave(a));
    SaveFileInBackground(a, "bad", options);
    WaitForBackgroundSaves();
    SaveFileInBackground(a, "bad", options);
    WaitForBackgroundSaves();
    EXPECT_TRUE(HasFailedBackgroundSave(a));
    EXPECT_EQ("good", Read(a));
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{a, ENOSPC}}), gChanges);
    SaveFileInBackground(a, "better", options);
    WaitForBackgroundSaves();
    EXPECT_FALSE(HasFailedBackgroundSave(a));
    EXPECT_EQ("better", Read(a));
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{a, ENOSPC}, {a, 0}}), gChanges);
    SetDurableFileWriteFunction(nullptr);
    std::lock_guard<std::mutex> lock(gGate);
    gFailing.clear();
}

// A program that ends while a save waits writes it before it goes.
TEST_F(DurableFileTest, ASaveWaitingAtExitIsWritten)
{
    const std::string path = folder + "/store";
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        SaveFileInBackground(path, std::string(100000, 's'));
        // Work of its own (a copy into the album) is waited for too, in its
        // turn after the save made before it.
        RunOnBackgroundWriter([path] {
            if (Read(path).size() == 100000)
                WriteDurableFile(path + ".copy", "after the save", 14);
        });
        exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(std::string(100000, 's'), Read(path));
    EXPECT_EQ("after the save", Read(path + ".copy"));
}

inline namespace durable_file_tests
{
    // Runs BODY in a child process as an account that is not the superuser
    // (who may read any folder): its exit status, 0 when every check held.
    template<class Body> int AsAnotherAccount(Body body)
    {
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0)
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(3);
            body();
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
}

// The writer's edges: a folder that takes new files but cannot be listed (a
// drop box), names as long as a name may be, a file made and then replaced
// in each; the old content or the whole new one, and nothing else left.
TEST_F(DurableFileTest, EdgesOfTheFolderAndTheName)
{
    struct Case
    {
        const char* what;
        mode_t folderMode;
        size_t nameLength;
    } cases[] = {
        {"a drop box", 0333, 5},
        {"a name of 246 bytes", 0777, 246},
        {"a name of 250 bytes", 0777, 250},
        {"a name of 255 bytes", 0777, 255},
        {"a long name in a drop box", 0333, 255},
    };
    chmod(folder.c_str(), 0755);
    for (const Case& c : cases)
    {
        const std::string box = folder + "/box-" + std::to_string(c.nameLength) + "-" + std::to_string(c.folderMode);
        ASSERT_EQ(0, mkdir(box.c_str(), 0700));
        ASSERT_EQ(0, chmod(box.c_str(), c.folderMode));
        const std::string path = box + "/" + std::string(c.nameLength, 'n');
        EXPECT_EQ(0, AsAnotherAccount([&] {
                      EXPECT_EQ(0, WriteDurableFile(path, "first", 5)) << c.what;
                      EXPECT_EQ(0, WriteDurableFile(path, "second", 6)) << c.what;
                      EXPECT_EQ("second", Read(path)) << c.what;
                  }))
            << c.what;
        chmod(box.c_str(), 0700);
        EXPECT_EQ("second", Read(path)) << c.what;
        DIR* dir = opendir(box.c_str());
        int entries = 0;
        while (dirent* entry = readdir(dir))
            entries += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
        closedir(dir);
        EXPECT_EQ(1, entries) << c.what;
    }
}

// What a save that was killed between its hidden name and the rename left
// is removed by the next save of that file; a hidden name a live save holds,
// and names that only look alike, are not.
TEST_F(DurableFileTest, TheNextSaveRemovesWhatAKilledSaveLeft)
{
    const std::string path = folder + "/store";
    ASSERT_EQ(0, WriteDurableFile(path, "old", 3));
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        SetDurableFileFaultHook([](DurableFileStep step, const std::string&) {
            if (step == kDurableStepRename)
                kill(getpid(), SIGKILL);
            return 0;
        });
        WriteDurableFile(path, "new", 3);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ("old", Read(path));
    ASSERT_EQ(2u, Entries().size()) << "the kill left no hidden name to remove";

    const std::vector<std::string> alike = {".store.abc", ".store.abcdefgh1", ".stores.abcdefgh", ".other.abcdefgh", "store.abcdefgh",
                                            ".store.abcd-fgh"};
    for (const std::string& name : alike)
        std::ofstream(folder + "/" + name) << "x";
    const int live = open((folder + "/.store.LiveSave").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(live, 0);
    ASSERT_EQ(0, flock(live, LOCK_EX));
    ASSERT_EQ(0, WriteDurableFile(path, "newer", 5));
    close(live);
    std::set<std::string> expected(alike.begin(), alike.end());
    expected.insert("store");
    expected.insert(".store.LiveSave");
    EXPECT_EQ(expected, Entries());
    EXPECT_EQ("newer", Read(path));
}

// No thread for the saves (the system refuses one): they are written by the
// caller, not lost and not the end of the process.
TEST_F(DurableFileTest, SavesWithoutAThreadAreWrittenByTheCaller)
{
    const std::string path = folder + "/store";
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        RefuseStartsForTests(EAGAIN);
        SaveFileInBackground(path, "first");
        SaveFileInBackground(path, "second");
        _exit(Read(path) == "second" ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("second", Read(path));
}

// The saves' thread refused is said for its true reason (the warning named
// the limit on processes and threads for any EAGAIN, as root too, whom the
// limit does not bind), and the saves go on on the caller's thread: the
// game is not ended for it. Refused as root (EAGAIN injected, the limit set
// low: it is not the reason) and for the limit itself, as an ordinary user.
TEST_F(DurableFileTest, SavesRefusedAThreadSayWhy)
{
    const std::string path = folder + "/store";
    const auto saveAndSay = [&path](const std::string& said) {
        LogCapture log;
        SaveFileInBackground(path, "first");
        if (log.CountContaining("The saves are written as they are made: cannot start the thread that writes them: " + said) != 1)
        {
            for (const std::string& line : log.Get())
                fprintf(stderr, "logged: %s\n", line.c_str());
            return 3;
        }
        return Read(path) == "first" && !RefusalTheRunNeeded() ? 0 : 1;
    };
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        const rlimit three = {3, 3};
        if (geteuid() != 0 || setrlimit(RLIMIT_NPROC, &three) != 0)
            _exit(2);
        RefuseStartsForTests(EAGAIN);
        _exit(saveAndSay(strerror(EAGAIN)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status)) << "as root: 1: not written, or the run was told to end; 2: not root, or no limit set; 3: what was said";
    // The folder is the ordinary user's to write in.
    ASSERT_EQ(0, chmod(folder.c_str(), 0777));
    EXPECT_EQ(0, CheckUnderAProcessLimit(1, [&] {
        return saveAndSay("the limit on a user's processes and threads (RLIMIT_NPROC, ulimit -u) is 1, and the user's processes and threads "
                          "have reached it");
    }, 54353)) << "as a user at its limit: 1: not written, or the run was told to end; 3: what was said";
}

// A watched stored file is saved over only while it is the one its owner
// read or last wrote: our own saves go on; a file another program put
// there, or changed, is kept and said once (no later save is made); one
// removed is written again (nothing of anyone's is lost by it).
TEST_F(DurableFileTest, AStoredFileChangedByAnotherProgramIsKept)
{
    struct Case
    {
        const char* what;
        bool thereAtFirst;
        void (*outside)(const std::string& path);
        bool kept;
    } cases[] = {
        {"our own saves only", true, [](const std::string&) {}, false},
        {"another file renamed over it", true,
         [](const std::string& path) {
             std::ofstream(path + ".theirs") << "theirs";
             rename((path + ".theirs").c_str(), path.c_str());
         },
         true},
        {"rewritten in place", true, [](const std::string& path) { std::ofstream(path) << "theirs"; }, true},
        {"made where there was none", false, [](const std::string& path) { std::ofstream(path) << "theirs"; }, true},
        {"removed", true, [](const std::string& path) { unlink(path.c_str()); }, false},
    };
    static std::vector<std::pair<std::string, int>> reports;
    SetBackgroundSaveHandler([](const StoredFileReport& report) { reports.emplace_back(report.path, report.error); });
    for (const Case& c : cases)
    {
        const std::string path = folder + "/" + c.what;
        if (c.thereAtFirst)
            std::ofstream(path) << "read";
        reports.clear();
        // As the stores watch it: what they read (none when it is not there).
        std::string read;
        const int error = ReadStoredFile(path, read);
        ASSERT_TRUE(error == 0 || error == ENOENT) << c.what << ": " << strerror(error);
        WatchStoredFile(path, error == 0 ? &read : nullptr);
        SaveFileInBackground(path, "ours 1");
        WaitForBackgroundSaves();
        c.outside(path);
        // Two saves waiting at once, another file's between them: neither
        // is made over another program's file.
        std::mutex mutex;
        std::condition_variable released;
        bool held = true;
        RunOnBackgroundWriter([&] {
            std::unique_lock<std::mutex> lock(mutex);
            released.wait(lock, [&] { return !held; });
        });
        SaveFileInBackground(path, "ours 2");
        SaveFileInBackground(path + " (another)", "another");
        SaveFileInBackground(path, "ours 3");
        {
            std::lock_guard<std::mutex> lock(mutex);
            held = false;
        }
        released.notify_all();
        WaitForBackgroundSaves();
        EXPECT_EQ(c.kept ? "theirs" : "ours 3", Read(path)) << c.what;
        EXPECT_EQ(c.kept, IsReplacedStoredFile(path)) << c.what;
        typedef std::vector<std::pair<std::string, int>> Reports;
        EXPECT_EQ(c.kept ? Reports(1, {path, EEXIST}) : Reports(), reports) << c.what;
        EXPECT_EQ("another", Read(path + " (another)")) << c.what;
    }
    SetBackgroundSaveHandler(nullptr);
}

// A report says what its save came to when it was made, however late it
// is read: a save that failed and then, made again, found another program's
// bytes is said as the failure it was, then as kept, one line each (the
// lines are read only after the last save, as a game busy for a while
// reads them).
namespace
{
    std::atomic<int> gWriteError{0};
    int FailWrites(DurableFileStep step, const std::string&)
    {
        return step == kDurableStepWrite ? gWriteError.load() : 0;
    }
}

TEST_F(DurableFileTest, AReportIsSaidAsWhatItsSaveCameToWhenMade)
{
    // Each try of the file's save, in turn: the errno its writes fail with
    // (0: none), and whether another program rewrote the file before it.
    struct Try
    {
        int error;
        bool theirsBefore;
    };
    struct Case
    {
        const char* what;
        std::vector<Try> tries;
        std::vector<std::string> lines; // %s: the file
    } cases[] = {
        {"failed, then kept",
         {{EIO, false}, {0, true}},
         {"Could not save %s: Input/output error; it is tried again at the next save",
          "Did not save %s: another program changed it while the game ran; it is kept as it is"}},
        {"failed, saved again, then kept",
         {{ENOSPC, false}, {0, false}, {0, true}},
         {"Could not save %s: No space left on device; it is tried again at the next save", "Saved %s again",
          "Did not save %s: another program changed it while the game ran; it is kept as it is"}},
        {"kept at once", {{0, true}}, {"Did not save %s: another program changed it while the game ran; it is kept as it is"}},
    };
    SetDurableFileFaultHook(FailWrites);
    int seen = 0;
    for (const Case& c : cases)
    {
        const std::string path = folder + "/" + std::to_string(seen++);
        std::ofstream(path) << "read";
        const std::string read = "read";
        WatchStoredFile(path, &read);
        LogCapture log;
        int n = 0;
        for (const Try& t : c.tries)
        {
            if (t.theirsBefore)
                std::ofstream(path) << "theirs";
            gWriteError = t.error;
            SaveFileInBackground(path, "ours " + std::to_string(++n));
            // Written, without the reports being read.
            std::promise<void> written;
            RunOnBackgroundWriter([&] { written.set_value(); });
            written.get_future().wait();
        }
        gWriteError = 0;
        PollBackgroundSaves();
        std::vector<std::string> expected;
        for (const std::string& line : c.lines)
        {
            const size_t at = line.find("%s");
            expected.push_back(line.substr(0, at) + StoredFileKey(path) + line.substr(at + 2));
        }
        EXPECT_EQ(expected, log.Get()) << c.what;
        EXPECT_EQ("theirs", Read(path)) << c.what;
    }
    SetDurableFileFaultHook(nullptr);
}

// A file written only if its name is free: a name taken by anything (a
// pipe, a link, a link to nowhere) is not written through, and what a
// killed earlier write of that name left is removed all the same.
TEST_F(DurableFileTest, ANameTakenByAnythingIsNotWrittenAndItsLeftoversGo)
{
    DurableFileOptions once;
    once.replace = false;
    struct Case
    {
        const char* name;
        void (*take)(const std::string& path);
    } cases[] = {
        {"pipe", [](const std::string& path) { mkfifo(path.c_str(), 0600); }},
        {"device", [](const std::string& path) { (void)!symlink("/dev/null", path.c_str()); }},
        {"nowhere", [](const std::string& path) { (void)!symlink("/nonexistent/vexel-picture", path.c_str()); }},
    };
    for (const Case& c : cases)
    {
        const std::string path = folder + "/" + c.name;
        // Left by a write of the name while it was free, killed before its
        // link (a file system without unnamed files): a hidden name beside
        // it, the writer's own.
        const std::set<std::string> before = Entries();
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0)
        {
            SetDurableFileUnnamedFiles(false);
            SetDurableFileFaultHook([](DurableFileStep step, const std::string&) {
                if (step == kDurableStepLink)
                    kill(getpid(), SIGKILL);
                return 0;
            });
            DurableFileOptions free;
            free.replace = false;
            WriteDurableFile(path, "half", 4, free);
            _exit(0);
        }
        int ended = 0;
        waitpid(child, &ended, 0);
        std::string left;
        for (const std::string& name : Entries())
            if (before.count(name) == 0)
                left = folder + "/" + name;
        ASSERT_FALSE(left.empty()) << c.name << ": the killed write left nothing";
        c.take(path);
        EXPECT_EQ(EEXIST, WriteDurableFile(path, "new", 3, once)) << c.name;
        EXPECT_NE(0, access(left.c_str(), F_OK)) << c.name;
        struct stat status;
        ASSERT_EQ(0, lstat(path.c_str(), &status)) << c.name;
        EXPECT_EQ(c.take == cases[0].take ? S_IFIFO : S_IFLNK, status.st_mode & S_IFMT) << c.name;
    }
    EXPECT_NE(0, access("/nonexistent/vexel-picture", F_OK));
}

// What a durable write did, by the step that failed: not made (the old file
// as it was, nothing left) up to and with the swap; in place once the swap
// is made, whatever the folder's sync then does; made through the file
// system's sync when the process has no descriptor left for the folder;
// kept when the check before the swap finds another program's file.
inline namespace durable_file_tests
{
    DurableFileStep gFailingStep = kDurableStepCount;
    int gFailingError = 0;
    int FailOneStep(DurableFileStep step, const std::string&)
    {
        return step == gFailingStep ? gFailingError : 0;
    }
}

TEST_F(DurableFileTest, AWriteSaysWhatItDidByTheStepThatFailed)
{
    struct Case
    {
        DurableFileStep step;
        int error;
        DurableOutcome outcome;
        const char* content; // what the name holds after it
    } cases[] = {
        {kDurableStepOpen, EMFILE, kDurableNotMade, "old"},       {kDurableStepWrite, ENOSPC, kDurableNotMade, "old"},
        {kDurableStepSync, EIO, kDurableNotMade, "old"},          {kDurableStepLink, EIO, kDurableNotMade, "old"},
        {kDurableStepRename, EIO, kDurableNotMade, "old"},        {kDurableStepOpenFolder, EIO, kDurableInPlace, "new"},
        {kDurableStepSyncFolder, EIO, kDurableInPlace, "new"},    {kDurableStepSyncFolder, ENOSPC, kDurableInPlace, "new"},
        {kDurableStepOpenFolder, EMFILE, kDurableMade, "new"},    {kDurableStepCount, 0, kDurableMade, "new"},
        // The content on the disk before the close: what it says changes
        // nothing.
        {kDurableStepClose, EIO, kDurableMade, "new"},
    };
    const std::string path = folder + "/store";
    SetDurableFileFaultHook(FailOneStep);
    for (const Case& c : cases)
    {
        const std::string what = std::string(DurableFileStepName(c.step)) + " failing with " + strerror(c.error);
        gFailingStep = kDurableStepCount;
        ASSERT_EQ(0, WriteDurableFile(path, "old", 3));
        gFailingStep = c.step;
        gFailingError = c.error;
        const DurableResult result = SaveDurableFile(path, "new", 3);
        EXPECT_EQ(c.outcome, result.outcome) << what;
        EXPECT_EQ(c.outcome == kDurableMade ? 0 : c.error, result.error) << what;
        EXPECT_EQ(c.content, Read(path)) << what;
        EXPECT_EQ(std::set<std::string>{"store"}, Entries()) << what;
        // The all-or-nothing form says the error for all but a write made.
        gFailingStep = c.step;
        EXPECT_EQ(c.outcome == kDurableMade ? 0 : c.error, WriteDurableFile(path, "new", 3)) << what;
    }
    SetDurableFileFaultHook(nullptr);

    // A folder on the way that cannot be made: nothing is made, and the
    // save says why.
    DurableFileOptions making;
    making.makeFolders = 0700;
    gFailingStep = kDurableStepMakeFolder;
    gFailingError = EACCES;
    SetDurableFileFaultHook(FailOneStep);
    const DurableResult unmade = SaveDurableFile(folder + "/on/the/way/store", "new", 3, making);
    SetDurableFileFaultHook(nullptr);
    EXPECT_EQ(kDurableNotMade, unmade.outcome);
    EXPECT_EQ(EACCES, unmade.error);
    EXPECT_EQ(std::set<std::string>{"store"}, Entries());
    EXPECT_EQ(kDurableMade, SaveDurableFile(folder + "/on/the/way/store", "new", 3, making).outcome);
    EXPECT_EQ("new", Read(folder + "/on/the/way/store"));
    (void)!system(("rm -rf '" + folder + "/on'").c_str());

    // The check before the swap: another program's file now (not made,
    // nothing left), a failure to look (not made), or go on.
    DurableFileOptions checked;
    for (const int answer : {EEXIST, EIO, 0})
    {
        ASSERT_EQ(0, WriteDurableFile(path, "old", 3));
        checked.beforeSwap = [answer] { return answer; };
        const DurableResult result = SaveDurableFile(path, "new", 3, checked);
        EXPECT_EQ(answer == EEXIST ? kDurableKept : answer ? kDurableNotMade : kDurableMade, result.outcome) << answer;
        EXPECT_EQ(answer ? "old" : "new", Read(path)) << answer;
        EXPECT_EQ(std::set<std::string>{"store"}, Entries()) << answer;
    }
}

// One folder sync that failed after its rename costs no later save: the
// game's own bytes are known as its own (they are under the name), the
// save is said as in place, not as failed and not as another program's,
// and is made again; the later saves are made. The same for a process out
// of descriptors at the folder's open.
TEST_F(DurableFileTest, AFolderSyncThatFailedCostsNoLaterSave)
{
    struct Case
    {
        DurableFileStep step;
        int error;
        const char* said; // the first report's line, "%s" for the file; "" for none
    } cases[] = {
        {kDurableStepSyncFolder, EIO, "Saved %s but could not force its folder to the disk: Input/output error; it is saved again at the next save"},
        {kDurableStepOpenFolder, EMFILE, ""},
    };
    static std::vector<StoredFileReport> reports;
    SetBackgroundSaveHandler([](const StoredFileReport& report) { reports.push_back(report); });
    int n = 0;
    for (const Case& c : cases)
    {
        reports.clear();
        const std::string path = folder + "/prefs-" + std::to_string(++n);
        std::ofstream(path) << "v1";
        const std::string read = "v1";
        WatchStoredFile(path, &read);
        std::vector<StoredFileOutcome> told;
        const StoredFileAnswer answer = [&told](StoredFileOutcome outcome, int) { told.push_back(outcome); };
        gFailingStep = c.step;
        gFailingError = c.error;
        SetDurableFileFaultHook(FailOneStep);
        SaveFileInBackground(path, "v2", DurableFileOptions(), answer);
        // Written, the reports not yet read.
        std::promise<void> written;
        RunOnBackgroundWriter([&] { written.set_value(); });
        written.get_future().wait();
        SetDurableFileFaultHook(nullptr);
        const StoredFileState state = GetStoredFileState(path);
        EXPECT_EQ(*c.said ? kStoredFileInPlace : kStoredFileSaved, state.outcome) << c.error;
        EXPECT_FALSE(HasFailedBackgroundSave(path)) << c.error;
        SaveFileInBackground(path, "v3", DurableFileOptions(), answer);
        SaveFileInBackground(path + "-other", "x");
        SaveFileInBackground(path, "v4", DurableFileOptions(), answer);
        WaitForBackgroundSaves();
        EXPECT_EQ("v4", Read(path)) << c.error;
        EXPECT_FALSE(IsReplacedStoredFile(path)) << c.error;
        EXPECT_EQ(kStoredFileSaved, GetStoredFileState(path).outcome) << c.error;
        std::vector<std::string> lines;
        for (const StoredFileReport& report : reports)
            if (report.path == StoredFileKey(path))
                lines.push_back(BackgroundSaveLine(report));
        std::vector<std::string> expected;
        if (*c.said)
        {
            const std::string line = c.said;
            expected.push_back(line.substr(0, line.find("%s")) + StoredFileKey(path) + line.substr(line.find("%s") + 2));
            expected.push_back("Saved " + StoredFileKey(path) + " again");
        }
        EXPECT_EQ(expected, lines) << c.error;
        const std::vector<StoredFileOutcome> answers =
            *c.said ? std::vector<StoredFileOutcome>{kStoredFileInPlace, kStoredFileSaved, kStoredFileSaved, kStoredFileSaved}
                    : std::vector<StoredFileOutcome>{kStoredFileSaved, kStoredFileSaved, kStoredFileSaved};
        EXPECT_EQ(answers, told) << c.error;
    }
    SetBackgroundSaveHandler(nullptr);
}

// Another program's change made while a save is on its way (between the
// look before the write and the swap, here while the new content is forced
// to the disk, however long that takes) is kept: the save is not made, and
// said as another program's. Only a change within the swap itself is left.
inline namespace durable_file_tests
{
    std::string gChangedDuringSync;
    int ChangeWhileSyncing(DurableFileStep step, const std::string& target)
    {
        if (step == kDurableStepSync && target == gChangedDuringSync)
            std::ofstream(target, std::ios::trunc) << "theirs, written during the save";
        return 0;
    }
}

TEST_F(DurableFileTest, AChangeMadeWhileASaveIsWrittenIsKept)
{
    for (const bool inPlace : {true, false})
    {
        const std::string path = folder + (inPlace ? "/in-place" : "/renamed");
        std::ofstream(path) << "read";
        const std::string read = "read";
        WatchStoredFile(path, &read);
        static std::vector<StoredFileReport> reports;
        reports.clear();
        SetBackgroundSaveHandler([](const StoredFileReport& report) { reports.push_back(report); });
        gChangedDuringSync = StoredFileKey(path);
        if (!inPlace)
            SetDurableFileFaultHook([](DurableFileStep step, const std::string& target) {
                if (step == kDurableStepSync && target == gChangedDuringSync)
                {
                    std::ofstream(target + ".theirs") << "theirs, written during the save";
                    rename((target + ".theirs").c_str(), target.c_str());
                }
                return 0;
            });
        else
            SetDurableFileFaultHook(ChangeWhileSyncing);
        StoredFileOutcome told = kStoredFileSaved;
        SaveFileInBackground(path, "ours", DurableFileOptions(), [&told](StoredFileOutcome outcome, int) { told = outcome; });
        WaitForBackgroundSaves();
        SetDurableFileFaultHook(nullptr);
        SetBackgroundSaveHandler(nullptr);
        EXPECT_EQ("theirs, written during the save", Read(path)) << inPlace;
        EXPECT_EQ(kStoredFileKept, told) << inPlace;
        EXPECT_TRUE(IsReplacedStoredFile(path)) << inPlace;
        ASSERT_EQ(1u, reports.size()) << inPlace;
        EXPECT_EQ(kStoredFileKept, reports[0].outcome) << inPlace;
        for (const std::string& name : Entries())
            EXPECT_NE('.', name[0]) << inPlace << ": left " << name;
    }
}

// A file system that makes a link or a rename and then answers an error for
// it: the new file is under the name, and the save is said as what it is
// (made once its folder is on the disk), never as not saved, however often
// it happens and whether the bytes are new or the same as the last ones.
// Told by the file under the name being the save's own, not by its bytes.
inline namespace durable_file_tests
{
    DurableFileStep gAnsweredAfter = kDurableStepCount;
    int AnswerErrorAfter(DurableFileStep step, const std::string&)
    {
        return step == gAnsweredAfter ? EIO : 0;
    }
}

TEST_F(DurableFileTest, ASwapThatWentThroughIsInPlaceWhateverItAnswered)
{
    for (const bool unnamed : {true, false})
        for (const bool replaces : {true, false})
            for (const DurableFileStep step : {kDurableStepLink, kDurableStepRename})
            {
                const std::string what = std::string(unnamed ? "unnamed" : "named") + " temporary, " +
                                         (replaces ? "replacing" : "new") + ", " + DurableFileStepName(step);
                SetDurableFileUnnamedFiles(unnamed);
                const std::string path = folder + "/file";
                unlink(path.c_str());
                if (replaces)
                {
                    ASSERT_EQ(0, WriteDurableFile(path, "old", 3));
                }
                gAnsweredAfter = step;
                SetDurableFileFaultHook(nullptr, AnswerErrorAfter);
                const DurableResult result = SaveDurableFile(path, "new", 3);
                SetDurableFileFaultHook(nullptr);
                EXPECT_EQ("new", Read(path)) << what;
                // A step the save did not take answers nothing: only those it
                // took count.
                EXPECT_EQ(kDurableMade, result.outcome) << what << ": " << strerror(result.error);
                EXPECT_EQ(std::set<std::string>{"file"}, Entries()) << what;
            }
    SetDurableFileUnnamedFiles(true);

    // A stored file whose every rename answers EIO after it went through:
    // each save, new bytes or the same again, is said saved, and no report
    // says otherwise.
    static std::vector<StoredFileReport> reports;
    reports.clear();
    SetBackgroundSaveHandler([](const StoredFileReport& report) { reports.push_back(report); });
    const std::string path = folder + "/prefs";
    std::ofstream(path) << "v1";
    const std::string read = "v1";
    WatchStoredFile(path, &read);
    std::vector<StoredFileOutcome> told;
    const StoredFileAnswer answer = [&told](StoredFileOutcome outcome, int) { told.push_back(outcome); };
    gAnsweredAfter = kDurableStepRename;
    SetDurableFileFaultHook(nullptr, AnswerErrorAfter);
    for (const char* bytes : {"v2", "v2", "v3"})
    {
        SaveFileInBackground(path, bytes, DurableFileOptions(), answer);
        WaitForBackgroundSaves();
        EXPECT_EQ(bytes, Read(path));
        EXPECT_FALSE(HasFailedBackgroundSave(path)) << bytes;
    }
    SetDurableFileFaultHook(nullptr);
    SetBackgroundSaveHandler(nullptr);
    EXPECT_EQ((std::vector<StoredFileOutcome>{kStoredFileSaved, kStoredFileSaved, kStoredFileSaved}), told);
    std::vector<std::string> lines;
    for (const StoredFileReport& report : reports)
        lines.push_back(BackgroundSaveLine(report));
    EXPECT_EQ(std::vector<std::string>{}, lines);
    EXPECT_FALSE(IsReplacedStoredFile(path));
}

// A write the file system refuses as too large is said in the system's
// words; a file read too large keeps the read's.
TEST_F(DurableFileTest, AWriteTooLargeIsSaidInTheSystemsWords)
{
    const std::string path = folder + "/store";
    gFailingStep = kDurableStepWrite;
    gFailingError = EFBIG;
    static std::vector<StoredFileReport> reports;
    reports.clear();
    SetBackgroundSaveHandler([](const StoredFileReport& report) { reports.push_back(report); });
    SetDurableFileFaultHook(FailOneStep);
    SaveFileInBackground(path, "new");
    WaitForBackgroundSaves();
    SetDurableFileFaultHook(nullptr);
    SetBackgroundSaveHandler(nullptr);
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ("Could not save " + StoredFileKey(path) + ": File too large; it is tried again at the next save",
              BackgroundSaveLine(reports[0]));
    EXPECT_EQ("File too large", StoredFileSaveError(EFBIG));
    EXPECT_EQ("it is larger than any the game writes", StoredFileError(EFBIG));
    WaitForBackgroundSaves();
}

// The last look at the name (the caller's check) comes after every step
// but the swap: a file replaced has only its rename left after it, so a
// change another program makes is replaced only within the rename itself.
inline namespace durable_file_tests
{
    std::vector<std::string> gSteps;
    int RecordStep(DurableFileStep step, const std::string&)
    {
        gSteps.push_back(DurableFileStepName(step));
        return 0;
    }
}

TEST_F(DurableFileTest, OnlyTheSwapComesAfterTheLastLook)
{
    for (const bool unnamed : {true, false})
        for (const bool replaces : {true, false})
        {
            const std::string what = std::string(unnamed ? "unnamed" : "named") + (replaces ? ", replacing" : ", new");
            SetDurableFileUnnamedFiles(unnamed);
            const std::string path = folder + "/file";
            unlink(path.c_str());
            if (replaces)
            {
                ASSERT_EQ(0, WriteDurableFile(path, "old", 3));
            }
            gSteps.clear();
            DurableFileOptions options;
            options.beforeSwap = [] {
                gSteps.push_back("look");
                return 0;
            };
            SetDurableFileFaultHook(RecordStep);
            EXPECT_EQ(kDurableMade, SaveDurableFile(path, "new", 3, options).outcome) << what;
            SetDurableFileFaultHook(nullptr);
            const auto look = std::find(gSteps.begin(), gSteps.end(), "look");
            ASSERT_NE(gSteps.end(), look) << what;
            const std::string swap = !unnamed || replaces ? "rename" : "link";
            // The folder's handle and the file closed last.
            EXPECT_EQ((std::vector<std::string>{swap, "folder open", "folder sync", "close", "close"}),
                      std::vector<std::string>(look + 1, gSteps.end()))
                << what;
        }
    SetDurableFileUnnamedFiles(true);
}
