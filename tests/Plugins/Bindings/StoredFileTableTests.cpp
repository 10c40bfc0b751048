// What another program may do to a stored file while a race runs, and what
// the game must make of it: a file whose bytes are still the ones the game
// last read or wrote is its own whatever else changed (a hard link made by a
// snapshot, a mode set, an extended attribute, times set), and the run's
// later saves are made; a file whose bytes another program changed (or put
// another file in its place) is kept as it is, said in one true line, and
// the run saves no more over it. Each stored file (the preferences, the game
// service's store, a wallpaper in the album) by each thing done to it.
//
// And the names a person may keep in the photo album (shapes near the
// writer's own hidden names, dot-files, editor swap files, a file of the
// picture's own name), by a picture saved and a picture whose save was
// killed: every one of them is kept.
//
// The suite runs a sample of both tables; the whole tables:
// VEXEL_STORED_TABLE_FULL=1 (tools/stored_file_sweep.py runs them too).
// Each case is a process of its own: the writer's record of a stored file
// lasts for the run.
#include "PlatformDependent/Linux/Prefs/UserDefaults.h"
#include "PlatformDependent/Plugins/GameServicePlugin.h"
#include "PlatformDependent/Plugins/GameServiceStore.h"
#include "PlatformDependent/Plugins/NativePluginFunctions.h"
#include "PlatformDependent/Plugins/PluginSupport.h"
#include "PlatformDependent/Plugins/SundryPlugin.h"
#include "Runtime/Utilities/StoredFiles.h"
#include "tests/Support/DurableFaults.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

inline namespace stored_file_table
{
    namespace fs = std::filesystem;

    bool Full()
    {
        const char* full = getenv("VEXEL_STORED_TABLE_FULL");
        return full != nullptr && full[0] == '1';
    }

    std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    struct Home
    {
        std::string root, prefs, store, album, outside, picture;
    };

    // A data home of its own (XDG_DATA_HOME and XDG_CACHE_HOME set in this
    // process, which is the case's own).
    Home MakeHome()
    {
        std::string templ = "/tmp/vexel-stored-table-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr)
            abort();
        Home home;
        home.root = templ;
        setenv("XDG_DATA_HOME", (home.root + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home.root + "/cache").c_str(), 1);
        home.prefs = home.root + "/data/vexel/player/prefs";
        home.store = home.root + "/data/vexel/player/Documents/game-service.json";
        home.album = GetPhotoAlbumFolder();
        home.outside = home.root + "/outside";
        home.picture = home.root + "/cache/wall.png";
        fs::create_directories(home.root + "/data/vexel/player/Documents");
        fs::create_directories(home.outside);
        fs::create_directories(home.root + "/cache");
        return home;
    }

    // Runs BODY in a process of its own: its exit status (0: it ran out).
    int InChild(const std::function<void()>& body)
    {
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0)
        {
            body();
            fflush(nullptr);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    enum StoredKind
    {
        kPrefs,
        kStore,
        kWallpaper,
        kStoredKindCount
    };
    const char* const kStoredNames[] = {"prefs", "game-service.json", "a wallpaper"};

    // A picture's bytes, told apart by its number.
    std::string Picture(int n)
    {
        return "PICTURE " + std::to_string(n) + " " + std::string(2000, char('a' + n % 26));
    }

    // The value the file holds as the game reads it (-1: none, -2: not one
    // the game wrote).
    int ValueIn(StoredKind kind, const std::string& path)
    {
        if (kind == kPrefs)
        {
            UserDefaults prefs(path);
            const UserDefaultsValue* v = prefs.ObjectForKey("best");
            return v ? int(v->integer) : -1;
        }
        const std::string bytes = ReadBytes(path);
        const size_t at = bytes.find("\"value\":");
        if (bytes.find("\"version\"") == std::string::npos)
            return -2;
        return at == std::string::npos ? -1 : atoi(bytes.c_str() + at + 8);
    }

    // The game's side of a run: the file read at the start, then each
    // race's saves. A wallpaper's save is a copy of the picture into the
    // album; the others store VALUE.
    struct Game
    {
        StoredKind kind;
        const Home& home;
        UserDefaults* prefs = nullptr;
        GameServiceStore* store = nullptr;

        void Start()
        {
            if (kind == kPrefs)
            {
                prefs = new UserDefaults(home.prefs);
                prefs->ObjectForKey("best");
            }
            else if (kind == kStore)
            {
                store = new GameServiceStore(home.store);
                store->Load();
            }
        }
        // The album's answer: the copy's path, or "".
        std::string Save(int value)
        {
            if (kind == kPrefs)
            {
                prefs->SetInteger("best", value);
                prefs->SynchronizeInBackground();
            }
            else if (kind == kStore)
            {
                GameServiceScoreEntry score;
                score.category = "race";
                score.playerId = "me";
                score.alias = "me";
                score.value = value;
                store->ReportScore(score);
                store->Save();
            }
            std::string copy;
            if (kind == kWallpaper)
            {
                std::string why;
                copy = CopyImageToPhotoAlbum(home.picture, why);
            }
            WaitForBackgroundSaves();
            return copy;
        }
    };

    // What another program does to the file while a race runs. Each says
    // whether it really happened (the case proves its set-up) and whether
    // it changed the file's bytes.
    struct Action
    {
        const char* name;
        bool changesBytes;
        // "" when done and seen done, else why not.
        std::string (*apply)(const std::string& path, const Home& home);
    };

    struct stat StatusOf(const std::string& path)
    {
        struct stat status = {};
        stat(path.c_str(), &status);
        return status;
    }

    bool Same(const timespec& a, const timespec& b)
    {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }

    // The ctime moves on the next tick of the file system's clock only: a
    // change made in the same tick as the save would not show.
    void NextTick()
    {
        usleep(20000);
    }

    const Action kActions[] = {
        {"nothing", false, [](const std::string&, const Home&) { return std::string(); }},
        {"read", false,
         [](const std::string& path, const Home&) {
             return ReadBytes(path).empty() ? std::string("nothing was read") : std::string();
         }},
        {"a hard link made", false,
         [](const std::string& path, const Home& home) {
             NextTick();
             const std::string snapshot = home.outside + "/snapshot";
             if (link(path.c_str(), snapshot.c_str()) != 0)
                 return std::string("no link: ") + strerror(errno);
             return StatusOf(path).st_nlink == 2 ? std::string() : std::string("the file has not two names");
         }},
        {"a mode set to what it was", false,
         [](const std::string& path, const Home&) {
             NextTick();
             const struct stat before = StatusOf(path);
             chmod(path.c_str(), before.st_mode & 07777);
             const struct stat after = StatusOf(path);
             return Same(before.st_ctim, after.st_ctim) ? std::string("the ctime did not move") : std::string();
         }},
        {"a mode changed", false,
         [](const std::string& path, const Home&) {
             NextTick();
             const struct stat before = StatusOf(path);
             chmod(path.c_str(), (before.st_mode & 07777) ^ 0040);
             return (StatusOf(path).st_mode & 07777) != (before.st_mode & 07777) ? std::string() : std::string("the mode is the same");
         }},
        {"an extended attribute", false,
         [](const std::string& path, const Home&) {
             NextTick();
             if (setxattr(path.c_str(), "user.backup.done", "1", 1, 0) != 0)
                 return std::string("no attribute: ") + strerror(errno);
             char value[4] = {};
             return getxattr(path.c_str(), "user.backup.done", value, sizeof value) == 1 ? std::string() : std::string("not set");
         }},
        {"times set back", false,
         [](const std::string& path, const Home&) {
             NextTick();
             const struct stat before = StatusOf(path);
             timespec times[2] = {before.st_atim, before.st_mtim};
             times[0].tv_sec -= 86400 * 365;
             times[1].tv_sec -= 86400 * 365;
             utimensat(AT_FDCWD, path.c_str(), times, 0);
             return StatusOf(path).st_mtim.tv_sec < before.st_mtim.tv_sec ? std::string() : std::string("the time is the same");
         }},
        {"times changed with the bytes kept", false,
         [](const std::string& path, const Home&) {
             NextTick();
             const struct stat before = StatusOf(path);
             timespec times[2] = {before.st_atim, before.st_mtim};
             times[0].tv_sec += 3600;
             times[1].tv_sec += 3600;
             utimensat(AT_FDCWD, path.c_str(), times, 0);
             return StatusOf(path).st_mtim.tv_sec > before.st_mtim.tv_sec ? std::string() : std::string("the time is the same");
         }},
        {"the bytes rewritten identically", false,
         [](const std::string& path, const Home&) {
             NextTick();
             const std::string bytes = ReadBytes(path);
             const struct stat before = StatusOf(path);
             WriteBytes(path, bytes);
             const struct stat after = StatusOf(path);
             if (after.st_ino != before.st_ino || ReadBytes(path) != bytes)
                 return std::string("not the same file with the same bytes");
             return Same(before.st_mtim, after.st_mtim) ? std::string("the mtime did not move") : std::string();
         }},
        {"the bytes changed", true,
         [](const std::string& path, const Home&) {
             const struct stat before = StatusOf(path);
             WriteBytes(path, "their own bytes\n");
             return StatusOf(path).st_ino == before.st_ino && ReadBytes(path) == "their own bytes\n" ? std::string()
                                                                                                   : std::string("not rewritten in place");
         }},
        {"the file replaced by another", true,
         [](const std::string& path, const Home& home) {
             const struct stat before = StatusOf(path);
             WriteBytes(home.outside + "/theirs", "their own file\n");
             rename((home.outside + "/theirs").c_str(), path.c_str());
             return StatusOf(path).st_ino != before.st_ino && ReadBytes(path) == "their own file\n" ? std::string()
                                                                                                  : std::string("not replaced");
         }},
        {"the file removed", false,
         [](const std::string& path, const Home&) {
             unlink(path.c_str());
             return access(path.c_str(), F_OK) != 0 ? std::string() : std::string("still there");
         }},
    };
    const size_t kActionCount = sizeof kActions / sizeof kActions[0];

    const char* const kKeptLine = "another program changed it";

    // One case: "" when it came out as it must, else what went wrong.
    std::string RunCase(StoredKind kind, const Action& action)
    {
        const Home home = MakeHome();
        struct Cleanup
        {
            const Home& home;
            ~Cleanup()
            {
                std::error_code error;
                fs::remove_all(home.root, error);
            }
        } cleanup{home};
        const std::string report = home.root + "/report";
        // What the home holds from an earlier run: the value 1, or the
        // first wallpaper.
        WriteBytes(home.picture, Picture(1));
        if (InChild([&] {
                Game game{kind, home};
                game.Start();
                game.Save(1);
            }) != 0)
            return "the earlier run did not end";
        const std::string path = kind == kPrefs ? home.prefs : kind == kStore ? home.store : home.album + "/wall.png";
        if (access(path.c_str(), F_OK) != 0)
            return "the earlier run stored nothing";

        // The run: its first race's saves, the action while the second
        // race runs, the second race's saves and a later one.
        std::string theirs;
        const int status = InChild([&] {
            FILE* out = fopen(report.c_str(), "w");
            LogCapture log;
            Game game{kind, home};
            game.Start();
            game.Save(11);
            fprintf(out, "set-up %s\n", action.apply(path, home).c_str());
            fprintf(out, "theirs %zu\n", ReadBytes(path).size());
            WriteBytes(home.root + "/theirs", ReadBytes(path));
            WriteBytes(home.picture, Picture(2));
            const std::string second = game.Save(21);
            WriteBytes(home.picture, Picture(3));
            const std::string third = game.Save(31);
            fprintf(out, "copies %s|%s\n", second.c_str(), third.c_str());
            for (const std::string& line : log.Get())
                fprintf(out, "log %s\n", line.c_str());
            fclose(out);
        });
        if (status != 0)
            return "the run ended with status " + std::to_string(status);
        std::vector<std::string> lines;
        {
            std::ifstream in(report);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
        }
        std::string setUp, copies;
        size_t keptLines = 0, otherLines = 0;
        for (const std::string& line : lines)
        {
            if (line.compare(0, 7, "set-up ") == 0)
                setUp = line.substr(7);
            else if (line.compare(0, 7, "copies ") == 0)
                copies = line.substr(7);
            else if (line.compare(0, 4, "log ") == 0)
                (line.find(kKeptLine) != std::string::npos ? keptLines : otherLines) += line.find(path) != std::string::npos;
        }
        if (!setUp.empty())
            return "the set-up did not happen: " + setUp;
        theirs = ReadBytes(home.root + "/theirs");

        std::vector<std::string> problems;
        auto expect = [&](bool ok, const std::string& text) {
            if (!ok)
                problems.push_back(text);
        };
        if (kind == kWallpaper)
        {
            // The album never saves over a picture: what the other program
            // left is kept, and each later picture is saved whole beside it.
            const bool removed = std::string(action.name) == "the file removed";
            expect(removed ? ReadBytes(path) == Picture(2) : ReadBytes(path) == theirs, "the album's first picture is not as it was left");
            const size_t bar = copies.find('|');
            const std::string second = copies.substr(0, bar), third = bar == std::string::npos ? "" : copies.substr(bar + 1);
            expect(!second.empty() && ReadBytes(second) == Picture(2), "the second picture was not saved whole");
            expect(!third.empty() && ReadBytes(third) == Picture(3), "the third picture was not saved whole");
            expect(keptLines == 0 && otherLines == 0, "a save of the album was said to fail");
        }
        else if (action.changesBytes)
        {
            expect(ReadBytes(path) == theirs, "the other program's bytes were not kept");
            expect(keptLines == 1, "said " + std::to_string(keptLines) + " times that another program changed it, not once");
            expect(otherLines == 0, "another line named the file");
        }
        else
        {
            expect(ValueIn(kind, path) == 31, "the run's later saves were not made (the file holds " +
                                                  std::to_string(ValueIn(kind, path)) + ")");
            expect(keptLines == 0, "said that another program changed it");
            expect(otherLines == 0, "a save was said to fail");
        }
        std::string text;
        for (const std::string& p : problems)
            text += (text.empty() ? "" : "; ") + p;
        return text;
    }

    // The suite's sample: the faults seen from outside (a snapshot's hard
    // link, a mode set as it was, an attribute), and both outcomes of each
    // stored file.
    bool InSample(StoredKind kind, const std::string& action)
    {
        static const std::set<std::pair<int, std::string>> sample = {
            {kPrefs, "a hard link made"},       {kPrefs, "the bytes changed"},
            {kStore, "a mode set to what it was"}, {kStore, "the file replaced by another"},
            {kStore, "an extended attribute"},  {kPrefs, "the bytes rewritten identically"},
            {kWallpaper, "the file replaced by another"},
        };
        return sample.count({kind, action}) != 0;
    }
}

TEST(StoredFileTable, EveryStoredFileByWhatIsDoneToItWhileARaceRuns)
{
    int cases = 0, failed = 0;
    for (int kind = 0; kind < kStoredKindCount; ++kind)
        for (size_t a = 0; a < kActionCount; ++a)
        {
            if (!Full() && !InSample(StoredKind(kind), kActions[a].name))
                continue;
            ++cases;
            const std::string why = RunCase(StoredKind(kind), kActions[a]);
            failed += !why.empty();
            EXPECT_EQ("", why) << kStoredNames[kind] << ", " << kActions[a].name;
        }
    printf("stored file table: %d cases, %d failed\n", cases, failed);
}

inline namespace stored_file_table
{
    // The names a person may keep in the album, near the writer's own
    // hidden names or not: the picture's name is wall.png.
    std::vector<std::string> PeoplesNames(const std::string& ownLeftover)
    {
        std::vector<std::string> names = {
            ".holiday.IMG01234", ".notes.20240101", ".thumbs.DSC00042", ".wall.png.IMG01234", ".wall.png.abcdEFGH",
            ".wall.png.swp", ".wall.png.swo", ".wall.png~", "wall.png~", "#wall.png#", ".wall.png", "..wall.png.abcdEFGH",
            ".wall.png.abcdEFGH1", ".wall.png.abcdEFG", ".Wall.png.abcdEFGH", ".wall 2.png.abcdEFGH", ".directory",
            ".DS_Store", "wall.png", ".wall.png.vexel-", ".wall.png.vexel-abcdEFGH12345678",
        };
        // Shapes near a name the writer really made: one letter changed,
        // one left out, one added, the marker's case changed.
        if (!ownLeftover.empty())
        {
            std::string changed = ownLeftover;
            changed.back() = changed.back() == 'a' ? 'b' : 'a';
            names.push_back(changed);
            names.push_back(ownLeftover.substr(0, ownLeftover.size() - 1));
            names.push_back(ownLeftover + "a");
            std::string marker = ownLeftover;
            const size_t at = marker.find("vexel");
            if (at != std::string::npos)
                marker[at] = 'V';
            names.push_back(marker);
        }
        return names;
    }

    // The name a killed copy of wall.png leaves in the album (where the
    // system has no unnamed files the copy is made under a hidden name),
    // found by making one.
    std::string OwnLeftover()
    {
        const Home home = MakeHome();
        WriteBytes(home.picture, Picture(7));
        fs::create_directories(home.album);
        InChild([&] {
            SetDurableFileUnnamedFiles(false);
            SetDurableFileFaultHook([](DurableFileStep step, const std::string&) {
                if (step == kDurableStepWrite)
                    kill(getpid(), SIGKILL);
                return 0;
            });
            std::string why;
            CopyImageToPhotoAlbum(home.picture, why);
        });
        std::string name;
        for (const auto& entry : fs::directory_iterator(home.album))
            name = entry.path().filename().string();
        std::error_code error;
        fs::remove_all(home.root, error);
        return name;
    }

    // A picture saved (or its save killed, then another saved) in an album
    // holding NAME: "" when NAME is kept as it was and the album holds the
    // pictures whole and nothing of the writer's, else what went wrong.
    std::string RunNameCase(const std::string& name, bool killed, bool unnamedFiles)
    {
        const Home home = MakeHome();
        struct Cleanup
        {
            const Home& home;
            ~Cleanup()
            {
                std::error_code error;
                fs::remove_all(home.root, error);
            }
        } cleanup{home};
        fs::create_directories(home.album);
        const std::string mine = home.album + "/" + name;
        const std::string bytes = "a person's own " + name + "\n";
        WriteBytes(mine, bytes);
        WriteBytes(home.picture, Picture(5));
        if (killed)
            InChild([&] {
                SetDurableFileUnnamedFiles(unnamedFiles);
                SetDurableFileFaultHook([](DurableFileStep step, const std::string&) {
                    if (step == kDurableStepWrite)
                        kill(getpid(), SIGKILL);
                    return 0;
                });
                std::string why;
                CopyImageToPhotoAlbum(home.picture, why);
            });
        const int status = InChild([&] {
            SetDurableFileUnnamedFiles(unnamedFiles);
            std::string why;
            if (CopyImageToPhotoAlbum(home.picture, why).empty())
                _exit(3);
            WaitForBackgroundSaves();
        });
        if (status != 0)
            return "the picture was not saved (status " + std::to_string(status) + ")";
        if (ReadBytes(mine) != bytes)
            return "the person's " + name + " is gone or changed";
        int pictures = 0;
        for (const auto& entry : fs::directory_iterator(home.album))
        {
            const std::string found = entry.path().filename().string();
            if (found == name)
                continue;
            if (ReadBytes(entry.path().string()) != Picture(5))
                return "the album holds " + found + ", neither a picture nor the person's";
            if (found[0] == '.')
                return "the album holds a hidden " + found;
            ++pictures;
        }
        return pictures == 1 ? std::string() : "the album holds " + std::to_string(pictures) + " pictures, not one";
    }
}

TEST(StoredFileTable, ThePeoplesNamesInTheAlbumAreKept)
{
    const std::string own = OwnLeftover();
    ASSERT_FALSE(own.empty()) << "a killed copy left no hidden name to shape the table's names after";
    const std::vector<std::string> names = PeoplesNames(own);
    // The suite's sample: the three of a person's seen removed, a swap
    // file, the picture's own name, and the shapes nearest the writer's.
    const std::set<std::string> sample = {".holiday.IMG01234", ".notes.20240101", ".thumbs.DSC00042", ".wall.png.abcdEFGH",
                                          ".wall.png.swp", "wall.png"};
    int cases = 0, failed = 0;
    for (size_t i = 0; i < names.size(); ++i)
        for (int killed = 0; killed < 2; ++killed)
            for (int unnamed = 0; unnamed < 2; ++unnamed)
            {
                const bool near = i + 4 >= names.size();
                if (!Full() && !(sample.count(names[i]) != 0 && killed == 1 && unnamed == 0) && !(near && killed && !unnamed))
                    continue;
                ++cases;
                const std::string why = RunNameCase(names[i], killed == 1, unnamed == 1);
                failed += !why.empty();
                EXPECT_EQ("", why) << names[i] << (killed ? ", a killed save first" : ", a save")
                                   << (unnamed ? "" : " (no unnamed files)");
            }
    printf("album names table: %d cases, %d failed\n", cases, failed);
}

// ---- what a save came to, each step of it failing ----
//
// Each stored file (the preferences, the game service's store, a wallpaper)
// by each step of a save failing (open, write, file sync, rename, folder
// sync; EIO and ENOSPC), once or until the quit, by what follows (a later
// save in the run, the quit, a next start with the disk back). The game is
// played as its record keeps a race: the best and a note of the race in the
// preferences, saved first, then the race reported to both leaderboards,
// the note cleared (and saved) only once the store has answered that both
// reports are stored, and a next start finishing a noted race. What must
// hold:
// - every save made once the disk is back is made (a folder sync that
//   failed after its rename leaves the file the game's own);
// - a race is in the store, or noted in the preferences, whenever the
//   preferences hold it; a next start with the disk back puts it in both
//   leaderboards;
// - every word is true when said: a report "done" only with the score in
//   the store's file, "failed" only without it; a picture "saved" only
//   whole in the album, "not saved" only when it is not there; a line "Could
//   not save" only for a save not in place, and never "another program
//   changed it" (no other program touches the files here).
inline namespace save_fault_table
{
    enum FaultStep
    {
        kFaultOpen,
        kFaultWrite,
        kFaultFileSync,
        kFaultRename,
        kFaultFolderSync,
        kFaultSteps
    };
    const char* const kFaultStepNames[] = {"open", "write", "file sync", "rename", "folder sync"};

    enum Then
    {
        kThenLaterSave,
        kThenQuit,
        kThenNextStart,
        kThens
    };
    const char* const kThenNames[] = {"a later save in the run", "the quit", "a next start with the disk back"};

    struct FaultCase
    {
        StoredKind kind;
        FaultStep step;
        int error;
        bool once;
        Then then;

        std::string Name() const
        {
            return std::string(kStoredNames[kind]) + ", " + kFaultStepNames[step] + " failing with " +
                   (error == EIO ? "EIO" : "ENOSPC") + (once ? " once" : " until the quit") + ", then " + kThenNames[then];
        }
    };

    // The fault the running case puts on its file: armed until it has
    // failed once (or for good).
    struct ArmedFault
    {
        std::atomic<bool> armed{false};
        FaultCase fault{};
        std::string path; // the file (the album: its folder)
    };
    ArmedFault gFault;

    bool IsFaultedTarget(const std::string& target)
    {
        const std::string& path = gFault.path;
        if (gFault.fault.kind == kWallpaper)
            return target.compare(0, path.size() + 1, path + "/") == 0;
        return target == path;
    }

    // The step of a save as the durable writer names it: a new name (the
    // album's) is put in place by a link, a replaced file by a rename.
    int FaultAtStep(DurableFileStep step, const std::string& target)
    {
        if (!gFault.armed || !IsFaultedTarget(target))
            return 0;
        static const DurableFileStep kSteps[] = {kDurableStepOpen, kDurableStepWrite, kDurableStepSync, kDurableStepRename,
                                                 kDurableStepSyncFolder};
        DurableFileStep wanted = kSteps[gFault.fault.step];
        if (wanted == kDurableStepRename && gFault.fault.kind == kWallpaper)
            wanted = kDurableStepLink;
        if (step != wanted)
            return 0;
        if (gFault.fault.once)
            gFault.armed = false;
        return gFault.fault.error;
    }

    void ArmFault(const FaultCase& fault, const Home& home)
    {
        gFault.fault = fault;
        gFault.path = fault.kind == kPrefs ? home.prefs : fault.kind == kStore ? home.store : home.album;
        SetDurableFileFaultHook(FaultAtStep);
        gFault.armed = true;
    }

    void DisarmFault()
    {
        gFault.armed = false;
        SetDurableFileFaultHook(nullptr);
    }

    // The local player's score on a leaderboard as the store's file holds
    // it: -1 when none (or no store there).
    long long StoreScore(const std::string& path, const std::string& category)
    {
        const std::string bytes = ReadBytes(path);
        const nlohmann::json root = nlohmann::json::parse(bytes, nullptr, false);
        if (root.is_discarded() || !root.is_object() || !root.contains("scores") || !root["scores"].is_array())
            return -1;
        for (const nlohmann::json& score : root["scores"])
            if (score.is_object() && score.value("category", std::string()) == category && score.contains("value"))
                return score["value"].get<long long>();
        return -1;
    }

    // A race's two leaderboards: the vehicle's and the game's, one of each
    // per race so that an answer names its race.
    std::string VehicleBoard(int race)
    {
        return "vehicle-" + std::to_string(race);
    }
    std::string GameBoard(int race)
    {
        return "game-" + std::to_string(race);
    }

    // What a run said and found, written by the run's process for the judge.
    struct Said
    {
        std::mutex mutex;
        FILE* out = nullptr;
        const Home* home = nullptr;

        void Problem(const std::string& text)
        {
            std::lock_guard<std::mutex> lock(mutex);
            fprintf(out, "problem %s\n", text.c_str());
            fflush(out);
        }
        void Line(const std::string& text)
        {
            std::lock_guard<std::mutex> lock(mutex);
            fprintf(out, "line %s\n", text.c_str());
            fflush(out);
        }
    };
    Said gSaid;

    // The picture a wallpaper's save copies: its number from the source's
    // name ("wallpaper-21.png"), 0 when none.
    int PictureNumber(const std::string& text)
    {
        const size_t at = text.find("wallpaper-");
        return at == std::string::npos ? 0 : atoi(text.c_str() + at + 10);
    }

    bool AlbumHolds(const Home& home, int number)
    {
        std::error_code error;
        if (!fs::is_directory(home.album, error))
            return false;
        for (const auto& entry : fs::directory_iterator(home.album, error))
            if (ReadBytes(entry.path().string()) == Picture(number))
                return true;
        return false;
    }

    // Each answer, checked against what the files hold as it is given (on
    // the writer's thread, right after the save it answers).
    std::mutex gAnswersMutex;
    std::vector<std::pair<std::string, std::string>> gAnswers;
    void CheckAnswer(const char*, const char* method, const std::string& text)
    {
        const Home& home = *gSaid.home;
        const std::string name = method;
        if (name == "reportScoreDidFinish" || name == "reportScoreDidFail")
        {
            const int race = atoi(text.c_str() + text.find('-') + 1);
            const bool held = StoreScore(home.store, text) == race;
            if (name == "reportScoreDidFinish" && !held)
                gSaid.Problem("the store answered that the race " + text + " is stored, and its file does not hold it");
            if (name == "reportScoreDidFail" && held)
                gSaid.Problem("the store answered that the race " + text + " is not stored, and its file holds it");
        }
        else if (name == "imageSavedToPhotoAlbum")
        {
            const std::string bytes = ReadBytes(text);
            if (bytes.compare(0, 8, "PICTURE ") != 0 || bytes != Picture(atoi(bytes.c_str() + 8)))
                gSaid.Problem("the album answered that it saved " + text + ", which is not a whole picture");
        }
        else if (name == "imageSaveToPhotoAlbumFailed")
        {
            if (AlbumHolds(home, PictureNumber(text)))
                gSaid.Problem("the album answered that it did not save picture " + std::to_string(PictureNumber(text)) +
                              ", which it holds whole (" + text + ")");
        }
        else
            return;
        std::lock_guard<std::mutex> lock(gAnswersMutex);
        gAnswers.emplace_back(name, text);
    }

    void SayReport(const StoredFileReport& report)
    {
        gSaid.Line(BackgroundSaveLine(report));
    }

    // The game, as its record keeps a race (the preferences' best and note,
    // the two leaderboards) and a wallpaper saved at each race's end.
    struct RecordGame
    {
        const Home& home;
        std::unique_ptr<UserDefaults> prefs;
        // Reports handed to the store that it has not answered as stored.
        int outstanding = 0;

        int Note()
        {
            const UserDefaultsValue* v = prefs->ObjectForKey("note");
            return v ? int(v->integer) : 0;
        }

        void Report(int race)
        {
            outstanding += 2;
            _gameServiceReportScore(race, VehicleBoard(race).c_str());
            _gameServiceReportScore(race, GameBoard(race).c_str());
        }

        void Start()
        {
            prefs.reset(new UserDefaults(home.prefs));
            prefs->ObjectForKey("best");
            SetGameServiceStorePath(home.store);
            _gameServiceAuthenticateLocalPlayer();
            if (const int noted = Note())
                Report(noted);
            prefs->SetInteger("started", prefs->ObjectForKey("started") ? prefs->ObjectForKey("started")->integer + 1 : 1);
            prefs->SynchronizeInBackground();
            Frame();
        }

        void EndRace(int race)
        {
            prefs->SetInteger("best", race);
            prefs->SetInteger("note", race);
            prefs->SynchronizeInBackground();
            Report(race);
            const std::string source = home.root + "/cache/wallpaper-" + std::to_string(race) + ".png";
            WriteBytes(source, Picture(race));
            _sundrySaveImageToPhotoAlbum(source.c_str());
        }

        // Between frames: the saves written, their reports said, the store's
        // answers read (a note cleared once every report is stored).
        void Frame()
        {
            for (int round = 0; round < 4; ++round)
            {
                WaitForBackgroundSaves();
                PollBackgroundSaves();
                std::vector<std::pair<std::string, std::string>> answers;
                {
                    std::lock_guard<std::mutex> lock(gAnswersMutex);
                    answers.swap(gAnswers);
                }
                bool cleared = false;
                for (const auto& answer : answers)
                    if (answer.first == "reportScoreDidFinish" && --outstanding == 0 && Note() != 0)
                    {
                        prefs->RemoveObjectForKey("note");
                        prefs->SynchronizeInBackground();
                        cleared = true;
                    }
                if (!cleared)
                    break;
            }
        }

        void Quit()
        {
            prefs->SynchronizeInBackground();
            Frame();
        }
    };

    // The run's own process: the game set up, then its stages.
    void InRun(const Home& home, const std::string& report, const std::function<void(RecordGame&)>& body)
    {
        gSaid.out = fopen(report.c_str(), "a");
        gSaid.home = &home;
        SetLogConsoleStreams(fopen("/dev/null", "w"), fopen("/dev/null", "w"));
        SetBackgroundSaveHandler(SayReport);
        SetPluginAnswerObserver(CheckAnswer);
        RecordGame game{home, nullptr, 0};
        body(game);
        fclose(gSaid.out);
    }

    // The preferences' best and note as the file holds them (-1: none).
    std::pair<int, int> PrefsRecord(const std::string& path)
    {
        const std::string copy = path + ".judge";
        WriteBytes(copy, ReadBytes(path));
        UserDefaults prefs(copy);
        const UserDefaultsValue* best = prefs.ObjectForKey("best");
        const UserDefaultsValue* note = prefs.ObjectForKey("note");
        std::pair<int, int> record(best ? int(best->integer) : -1, note ? int(note->integer) : 0);
        fs::remove(copy);
        return record;
    }

    std::string RunFaultCase(const FaultCase& c)
    {
        const Home home = MakeHome();
        struct Cleanup
        {
            const Home& home;
            ~Cleanup()
            {
                std::error_code error;
                fs::remove_all(home.root, error);
            }
        } cleanup{home};
        const std::string report = home.root + "/report";
        const bool lasts = !c.once && c.step != kFaultFolderSync;
        const int last = c.then == kThenLaterSave ? 31 : 21;
        std::vector<std::string> problems;
        auto expect = [&](bool ok, const std::string& text) {
            if (!ok)
                problems.push_back(text);
        };

        // The run: a race with the disk well, a race with the fault armed,
        // perhaps a later race, the quit.
        const int status = InChild([&] {
            InRun(home, report, [&](RecordGame& game) {
                game.Start();
                game.EndRace(11);
                game.Frame();
                ArmFault(c, home);
                game.EndRace(21);
                game.Frame();
                if (c.then == kThenLaterSave)
                {
                    game.EndRace(31);
                    game.Frame();
                }
                game.Quit();
                DisarmFault();
            });
        });
        if (status != 0)
            return "the run ended with status " + std::to_string(status);

        // What the files hold after the quit.
        const std::pair<int, int> prefs = PrefsRecord(home.prefs);
        const int inPrefs = c.kind == kPrefs && lasts ? 11 : last;
        expect(prefs.first == inPrefs, "after the quit the preferences hold the race " + std::to_string(prefs.first) + ", not " +
                                           std::to_string(inPrefs));
        const int inStore = c.kind == kStore && lasts ? 11 : last;
        expect(StoreScore(home.store, VehicleBoard(inStore)) == inStore,
               "after the quit the store does not hold the race " + std::to_string(inStore));
        if (c.kind == kStore && lasts)
            expect(prefs.second == last, "the race the store did not take is not noted in the preferences (note " +
                                             std::to_string(prefs.second) + ")");
        // The race the preferences hold is in both leaderboards or noted.
        if (prefs.first > 0 && prefs.second != prefs.first)
            expect(StoreScore(home.store, VehicleBoard(prefs.first)) == prefs.first &&
                       StoreScore(home.store, GameBoard(prefs.first)) == prefs.first,
                   "the preferences hold the race " + std::to_string(prefs.first) + ", with no note, and the store does not");
        // A picture's copy is made once (the player is told when it fails):
        // the one the fault met is in the album only when its link went
        // through, and a later one whenever the disk is back.
        expect(AlbumHolds(home, 11), "the album does not hold picture 11 whole");
        if (c.kind == kWallpaper)
            expect(AlbumHolds(home, 21) == (c.step == kFaultFolderSync),
                   c.step == kFaultFolderSync ? "the album does not hold picture 21, put in place" : "the album holds picture 21");
        else
            expect(AlbumHolds(home, 21), "the album does not hold picture 21 whole");
        if (c.then == kThenLaterSave)
            expect(AlbumHolds(home, 31) == !(c.kind == kWallpaper && lasts), "picture 31 is not in the album as its save went");

        if (c.then == kThenNextStart)
        {
            const int next = InChild([&] {
                InRun(home, report, [&](RecordGame& game) {
                    game.Start();
                    game.Quit();
                });
            });
            if (next != 0)
                return "the next start ended with status " + std::to_string(next);
            const std::pair<int, int> after = PrefsRecord(home.prefs);
            expect(after.second == 0, "after the next start the preferences still note the race " + std::to_string(after.second));
            expect(StoreScore(home.store, VehicleBoard(after.first)) == after.first &&
                       StoreScore(home.store, GameBoard(after.first)) == after.first,
                   "after the next start the race " + std::to_string(after.first) + " is not on both leaderboards");
        }

        // Every word true: read what the run said.
        std::ifstream in(report);
        int couldNot = 0, again = 0;
        const std::string faulted = c.kind == kPrefs ? StoredFileKey(home.prefs) : StoredFileKey(home.store);
        for (std::string line; std::getline(in, line);)
        {
            if (line.compare(0, 8, "problem ") == 0)
                problems.push_back(line.substr(8));
            if (line.compare(0, 5, "line ") != 0)
                continue;
            const std::string text = line.substr(5);
            expect(text.find("another program changed it") == std::string::npos, "said: " + text);
            if (c.kind != kWallpaper && text.find(faulted) != std::string::npos)
            {
                couldNot += text.compare(0, 14, "Could not save") == 0;
                again += text.compare(0, 5, "Saved") == 0 && text.find(" again") != std::string::npos;
            }
            else if (text.compare(0, 14, "Could not save") == 0)
                problems.push_back("said of a file whose saves did not fail: " + text);
        }
        if (c.kind != kWallpaper)
        {
            if (c.step == kFaultFolderSync)
                expect(couldNot == 0, "said " + std::to_string(couldNot) + " times that a save in place was not saved");
            else
                expect(couldNot == 1, "said " + std::to_string(couldNot) + " times that the save failed, not once");
            if (c.once && c.step != kFaultFolderSync)
                expect(again == 1, "said " + std::to_string(again) + " times that the file was saved again, not once");
        }
        std::string text;
        for (const std::string& p : problems)
            text += (text.empty() ? "" : "; ") + p;
        return text;
    }

    std::vector<FaultCase> FaultTable()
    {
        std::vector<FaultCase> table;
        for (int kind = 0; kind < kStoredKindCount; ++kind)
            for (int step = 0; step < kFaultSteps; ++step)
                for (int error : {EIO, ENOSPC})
                    for (bool once : {true, false})
                        for (int then = 0; then < kThens; ++then)
                            table.push_back({StoredKind(kind), FaultStep(step), error, once, Then(then)});
        return table;
    }

    // The suite's sample: each file by each step once, the faults seen
    // from outside among them (a folder sync failing once with EIO, the
    // store's file sync failing with ENOSPC until the quit).
    bool InFaultSample(const FaultCase& c)
    {
        if (c.kind == kPrefs && c.step == kFaultFolderSync)
            return c.error == EIO && c.once && c.then == kThenLaterSave;
        if (c.kind == kStore && c.step == kFaultFileSync)
            return c.error == ENOSPC && !c.once && c.then == kThenNextStart;
        const int index = int(c.kind) * kFaultSteps + int(c.step);
        return c.error == (index % 2 ? EIO : ENOSPC) && c.once == (index % 3 != 0) && c.then == Then(index % kThens);
    }
}

TEST(StoredFileTable, EveryStoredFileByEveryStepOfASaveFailing)
{
    const char* only = getenv("VEXEL_STORED_TABLE_ONLY");
    int cases = 0, failed = 0;
    for (const FaultCase& c : FaultTable())
    {
        if (only != nullptr && *only != '\0' ? c.Name().find(only) == std::string::npos : !Full() && !InFaultSample(c))
            continue;
        ++cases;
        const std::string why = RunFaultCase(c);
        failed += !why.empty();
        EXPECT_EQ("", why) << c.Name();
    }
    printf("save fault table: %d cases, %d failed\n", cases, failed);
}
