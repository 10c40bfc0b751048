// Every file the game keeps (the preferences, the game service's store, the
// photo album) under every failure, alone and in sequences: a file that is
// there but cannot be read (no permission, a folder in its place), a full
// disk during a save that is freed later, a kill at each system call of a
// save. Each run of the game is a process of its own; what it must come to:
// - a file that cannot be read is kept as it is, said in the log and to the
//   player, and never saved over in that run;
// - a save that failed is made again at the next save (of any file) and at
//   the quit, said to the player, and once one goes through the log says so;
// - no save runs on the caller's (main) thread, the album's copy included:
//   the album answers a frame or more later through the device services'
//   manager, once for each picture handed to it (saved, or not and why);
// - a kill leaves each file whole (old or new) and, after the next save,
//   nothing else beside it.
//
// The suite runs a sample: of the table of single failures every read and
// disk failure, the kills in a write and before a rename, and a few seeded
// sequences. The whole sweep:
// VEXEL_STORED_SWEEP_FULL=1 (the whole table), VEXEL_STORED_SWEEP_RUNS=N
// (sequences, default 3) and VEXEL_STORED_SWEEP_SEED=S (the first seed; a
// failure names its seed, and RUNS=1 SEED=S replays it);
// VEXEL_STORED_SWEEP_ONLY=TEXT runs the table's cases whose names hold TEXT.
#include "Classes/PlayerOutputs.h"
#include "PlatformDependent/Linux/Prefs/UserDefaults.h"
#include "PlatformDependent/Plugins/GameServiceStore.h"
#include "PlatformDependent/Plugins/NativePluginFunctions.h"
#include "PlatformDependent/Plugins/PluginSupport.h"
#include "PlatformDependent/Plugins/SundryPlugin.h"
#include "Runtime/Utilities/StoredFiles.h"
#include "tests/Support/DurableFaults.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline namespace stored_files_sweep
{
    namespace fs = std::filesystem;

    enum FileKind
    {
        kPrefs,
        kStore,
        kAlbum,
        kFileKinds
    };
    const char* const kKindNames[] = {"prefs", "store", "album"};

    // What a run finds at its start in place of a stored file.
    enum StartState
    {
        kReadable,
        kNoPermission,
        kFolderInPlace,
        kStartStates
    };
    const char* const kStartNames[] = {"readable", "no permission", "a folder in its place"};

    enum ActionKind
    {
        kSave,
        kDiskFull,
        kDiskFreed,
        // Time passes: every save made so far has reached the disk or failed.
        kSettle,
    };

    struct Action
    {
        ActionKind kind;
        FileKind file;
    };

    // One run of the game: how it finds one file, what it does, how it ends.
    struct RunPlan
    {
        FileKind startFile = kPrefs;
        StartState start = kReadable;
        std::vector<Action> actions;
        // Ends killed at this step of this file's save (its nth occurrence),
        // else by a quit.
        bool killed = false;
        FileKind killFile = kPrefs;
        DurableFileStep killStep = kDurableStepOpen;
        int killOccurrence = 1;
        // As on a file system without unnamed files: every save has a
        // hidden name from its start, which a kill leaves behind.
        bool unnamedFiles = true;

        std::string Describe() const
        {
            std::string text = std::string(kKindNames[startFile]) + " " + kStartNames[start] + ";";
            for (const Action& a : actions)
                text += a.kind == kSave       ? std::string(" save ") + kKindNames[a.file]
                        : a.kind == kDiskFull ? " disk full"
                        : a.kind == kSettle   ? " settle"
                                              : " disk freed";
            if (killed)
                text += std::string("; killed at ") + DurableFileStepName(killStep) + " #" + std::to_string(killOccurrence) +
                        " of " + kKindNames[killFile];
            else
                text += "; quit";
            if (!unnamedFiles)
                text += " (no unnamed files)";
            return text;
        }
    };

    // The sweep's own data home, one per sequence.
    struct Home
    {
        std::string root;
        std::string prefs, store, album, cache;
    };

    Home MakeHome()
    {
        // In memory where there is such a folder: the sweep makes thousands of
        // saves, each forced to the disk.
        std::string templ = access("/dev/shm", W_OK) == 0 ? "/dev/shm/vexel-stored-sweep-XXXXXX" : "/tmp/vexel-stored-sweep-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr)
            abort();
        Home home;
        home.root = templ;
        chmod(templ.c_str(), 0755);
        setenv("XDG_DATA_HOME", (home.root + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home.root + "/cache").c_str(), 1);
        home.prefs = home.root + "/data/vexel/player/prefs";
        home.store = home.root + "/data/vexel/player/Documents/game-service.json";
        home.album = GetPhotoAlbumFolder();
        home.cache = home.root + "/cache";
        fs::create_directories(home.root + "/data/vexel/player/Documents");
        fs::create_directories(home.cache);
        return home;
    }

    std::string PathOf(const Home& home, FileKind kind)
    {
        return kind == kPrefs ? home.prefs : kind == kStore ? home.store : home.album;
    }

    std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A picture's bytes: the album must hold it whole or not at all.
    std::string Picture(int value)
    {
        std::string bytes = "picture " + std::to_string(value) + "\n";
        bytes.resize(20000, char('a' + value % 26));
        return bytes;
    }

    // ---- inside a run (the child process) ----

    struct Child
    {
        Home home;
        RunPlan plan;
        int value = 0;
        std::atomic<bool> diskFull{false};
        std::atomic<int> mainThreadSteps{0};
        std::atomic<int> occurrences{0};
        std::atomic<bool> albumCalling{false};
        std::vector<std::pair<std::string, int>> told;
        std::vector<std::string> log;
        std::mutex mutex;
        std::unique_ptr<UserDefaults> prefs;
        std::unique_ptr<GameServiceStore> store;
        FILE* report = nullptr;
    };
    Child* gChild = nullptr;

    bool IsOfKind(const std::string& target, FileKind kind)
    {
        const std::string path = PathOf(gChild->home, kind);
        return target.compare(0, path.size(), path) == 0;
    }

    int Fault(DurableFileStep step, const std::string& target)
    {
        Child& c = *gChild;
        // A step on the main thread is a frame that waits for the disk.
        if (syscall(SYS_gettid) == getpid())
            c.mainThreadSteps++;
        if (c.plan.killed && step == c.plan.killStep && IsOfKind(target, c.plan.killFile) &&
            ++c.occurrences == c.plan.killOccurrence)
        {
            fflush(c.report);
            kill(getpid(), SIGKILL);
        }
        if (step == kDurableStepWrite && c.diskFull)
            return ENOSPC;
        return 0;
    }

    void Told(const StoredFileReport& report)
    {
        const std::string& path = report.path;
        const int error = report.error;
        std::lock_guard<std::mutex> lock(gChild->mutex);
        gChild->told.emplace_back(path, error);
        fprintf(gChild->report, "told %d %s\n", error, path.c_str());
    }

    // The album's answers, as the manager gets them.
    void Answered(const char*, const char* method, const std::string& text)
    {
        // An answer made by the main thread inside the call came in the frame
        // that waited for it.
        const bool inCall = gChild->albumCalling && syscall(SYS_gettid) == getpid();
        const std::string name = method;
        if (name.find("PhotoAlbum") == std::string::npos)
            return;
        std::lock_guard<std::mutex> lock(gChild->mutex);
        fprintf(gChild->report, "answer %s %s %s\n", name.c_str(), inCall ? "in-call" : "later", text.c_str());
    }

    void Logged(const std::string& message, const std::string&, LogType)
    {
        std::lock_guard<std::mutex> lock(gChild->mutex);
        gChild->log.push_back(message);
        std::string line = message;
        for (char& ch : line)
            if (ch == '\n')
                ch = ' ';
        fprintf(gChild->report, "log %s\n", line.c_str());
    }

    void Save(Child& c, FileKind kind, int value)
    {
        fprintf(c.report, "made %s %d\n", kKindNames[kind], value);
        fflush(c.report);
        if (kind == kPrefs)
        {
            c.prefs->SetInteger("best", value);
            c.prefs->SynchronizeInBackground();
        }
        else if (kind == kStore)
        {
            GameServiceScoreEntry score;
            score.category = "race";
            score.playerId = "me";
            score.alias = "me";
            score.value = value;
            c.store->ReportScore(score);
            c.store->Save();
        }
        else
        {
            const std::string source = c.home.cache + "/wallpaper-" + std::to_string(value) + ".png";
            {
                std::ofstream out(source, std::ios::binary);
                out << Picture(value);
            }
            c.albumCalling = true;
            _sundrySaveImageToPhotoAlbum(source.c_str());
            c.albumCalling = false;
        }
    }

    [[noreturn]] void RunChild(Child& c, int firstValue)
    {
        gChild = &c;
        if (geteuid() == 0)
        {
            // A file without permission is unreadable to its owner only when
            // the owner is not the superuser.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
        }
        const std::string path = PathOf(c.home, c.plan.startFile);
        if (c.plan.start == kNoPermission && c.plan.startFile != kAlbum)
            chmod(path.c_str(), 0);
        SetLogConsoleStreams(fopen("/dev/null", "w"), fopen("/dev/null", "w"));
        SetLogCallback(&Logged, true);
        SetBackgroundSaveHandler(&Told);
        SetPluginAnswerObserver(&Answered);
        SetDurableFileFaultHook(&Fault);
        SetDurableFileUnnamedFiles(c.plan.unnamedFiles);
        c.prefs.reset(new UserDefaults(c.home.prefs));
        c.prefs->ObjectForKey("best");
        c.store.reset(new GameServiceStore(c.home.store));
        c.store->Load();
        PollBackgroundSaves();
        c.value = firstValue;
        for (const Action& a : c.plan.actions)
        {
            // The disk fills (or frees) once what was saved before has been
            // written, and stays so a while: every save made meanwhile is
            // tried on it.
            if (a.kind == kDiskFull || a.kind == kDiskFreed)
            {
                WaitForBackgroundSaves();
                c.diskFull = a.kind == kDiskFull;
            }
            else if (a.kind == kSettle)
                WaitForBackgroundSaves();
            else
                Save(c, a.file, ++c.value);
            // Between frames, as the player does.
            PollBackgroundSaves();
        }
        // The quit: what the player does when it closes.
        WaitForBackgroundSaves();
        fprintf(c.report, "main-thread-steps %d\n", c.mainThreadSteps.load());
        fprintf(c.report, "quit\n");
        fflush(c.report);
        SetDurableFileFaultHook(nullptr);
        _exit(0);
    }

    // ---- the judge (the parent) ----

    struct Report
    {
        bool quit = false;
        int mainThreadSteps = 0;
        int albumSaved = 0, albumRefused = 0, albumInCall = 0;
        std::vector<std::pair<FileKind, int>> made;
        std::vector<std::pair<std::string, int>> told;
        std::vector<std::string> log;

        bool Logged(const std::string& a, const std::string& b = "") const
        {
            for (const std::string& line : log)
                if (line.find(a) != std::string::npos && line.find(b) != std::string::npos)
                    return true;
            return false;
        }
        // A success reported after a failure: the player logs "Saved ... again".
        bool ToldAgain(const std::string& path) const
        {
            bool failed = false;
            for (const auto& t : told)
                if (t.first == path)
                {
                    if (failed && t.second == 0)
                        return true;
                    failed = failed || t.second != 0;
                }
            return false;
        }
        bool ToldFailure(const std::string& path) const
        {
            for (const auto& t : told)
                if (t.first == path && t.second != 0)
                    return true;
            return false;
        }
    };

    Report ReadReport(const std::string& file)
    {
        Report r;
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
        {
            std::istringstream words(line);
            std::string what;
            words >> what;
            if (what == "quit")
                r.quit = true;
            else if (what == "main-thread-steps")
                words >> r.mainThreadSteps;
            else if (what == "made")
            {
                std::string kind;
                int value = 0;
                words >> kind >> value;
                for (int k = 0; k < kFileKinds; ++k)
                    if (kind == kKindNames[k])
                        r.made.emplace_back(FileKind(k), value);
            }
            else if (what == "told")
            {
                int error = 0;
                words >> error;
                std::string path;
                std::getline(words, path);
                r.told.emplace_back(path.substr(path.empty() ? 0 : 1), error);
            }
            else if (what == "log")
                r.log.push_back(line.substr(4));
            else if (what == "answer")
            {
                std::string method, when;
                words >> method >> when;
                (method == "imageSavedToPhotoAlbum" ? r.albumSaved : r.albumRefused)++;
                r.albumInCall += when == "in-call";
            }
        }
        return r;
    }

    // The value a stored file holds: -1 when there is none, -2 when it is
    // not whole (or not a store).
    int StoredValue(const Home& home, FileKind kind)
    {
        const std::string path = PathOf(home, kind);
        if (!fs::exists(path))
            return -1;
        if (kind == kPrefs)
        {
            UserDefaults prefs(path + ".check");
            const std::string bytes = ReadBytes(path);
            std::ofstream(path + ".check", std::ios::binary) << bytes;
            LogCallback none = [](const std::string&, const std::string&, LogType) {};
            SetLogCallback(none, false);
            const UserDefaultsValue* v = prefs.ObjectForKey("best");
            SetLogCallback(nullptr, false);
            const bool damaged = fs::exists(path + ".check.corrupt");
            fs::remove(path + ".check");
            fs::remove(path + ".check.corrupt");
            if (damaged)
                return -2;
            return v ? int(v->integer) : -1;
        }
        const std::string bytes = ReadBytes(path);
        const size_t at = bytes.find("\"value\":");
        if (bytes.empty() || bytes.back() != '\n' || bytes.find("\"version\"") == std::string::npos)
            return -2;
        return at == std::string::npos ? -1 : atoi(bytes.c_str() + at + 8);
    }

    // Names in the file's folder that are not the file, its kept copies or
    // another stored file: what a save left behind.
    std::vector<std::string> Traces(const Home& home)
    {
        std::vector<std::string> traces;
        std::error_code error;
        for (const std::string& folder : {FolderOfPath(home.prefs), FolderOfPath(home.store), home.album})
        {
            if (!fs::is_directory(folder, error))
                continue;
            for (const auto& entry : fs::directory_iterator(folder, error))
            {
                const std::string name = entry.path().filename().string();
                if (name == "prefs" || name == "Documents" || name == "game-service.json" || name == "Photo Album")
                    continue;
                if (folder == home.album)
                {
                    // A picture is whole, or it is a trace.
                    const std::string bytes = ReadBytes(entry.path().string());
                    const int value = atoi(bytes.c_str() + (bytes.size() > 8 ? 8 : 0));
                    if (name[0] != '.' && bytes == Picture(value))
                        continue;
                }
                traces.push_back(entry.path().string());
            }
        }
        return traces;
    }

    int CountPictures(const Home& home)
    {
        int n = 0;
        std::error_code error;
        if (fs::is_directory(home.album, error))
            for (const auto& entry : fs::directory_iterator(home.album, error))
                n += entry.path().filename().string()[0] != '.';
        return n;
    }

    // One sequence of runs on one data home; the problems found, each
    // naming the run.
    class Sequence
    {
    public:
        explicit Sequence(std::string label)
            : m_Label(std::move(label))
            , m_Home(MakeHome())
        {
        }
        ~Sequence()
        {
            std::error_code error;
            fs::remove_all(m_Home.root, error);
        }

        const std::vector<std::string>& Problems() const { return m_Problems; }

        void Run(const RunPlan& plan)
        {
            const std::string where = m_Label + " run " + std::to_string(++m_Runs) + " (" + plan.Describe() + "): ";
            const std::string startPath = PathOf(m_Home, plan.startFile);
            int before[kFileKinds];
            for (int k = 0; k < kFileKinds; ++k)
                before[k] = k == kAlbum ? CountPictures(m_Home) : StoredValue(m_Home, FileKind(k));
            const std::string keptBytes = ReadBytes(startPath);
            const bool startsBroken = plan.start != kReadable && plan.startFile != kAlbum && fs::exists(startPath);
            if (plan.start == kFolderInPlace && startsBroken)
            {
                fs::rename(startPath, startPath + ".sweep-aside");
                fs::create_directory(startPath);
                std::ofstream(startPath + "/kept") << "kept";
            }
            if (geteuid() == 0)
            {
                std::error_code error;
                lchown(m_Home.root.c_str(), 65534, 65534);
                for (const auto& entry : fs::recursive_directory_iterator(m_Home.root, error))
                    (void)!lchown(entry.path().c_str(), 65534, 65534);
            }
            const std::string reportFile = m_Home.root + "/report.txt";
            fflush(nullptr);
            const pid_t child = fork();
            if (child == 0)
            {
                Child c;
                c.home = m_Home;
                c.plan = plan;
                c.report = fopen(reportFile.c_str(), "w");
                if (c.report == nullptr)
                    _exit(4);
                RunChild(c, m_Value);
            }
            int status = 0;
            waitpid(child, &status, 0);
            const Report report = ReadReport(reportFile);
            fs::remove(reportFile);
            const bool wasKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            if (getenv("VEXEL_STORED_SWEEP_VERBOSE"))
                printf("%s%s\n", where.c_str(), wasKilled ? "killed" : "quit");
            if (plan.killed ? !wasKilled && !report.quit : !(WIFEXITED(status) && WEXITSTATUS(status) == 0 && report.quit))
                Problem(where + "the run ended with status " + std::to_string(status));
            int last[kFileKinds] = {before[0], before[1], before[2]};
            for (const auto& m : report.made)
            {
                last[m.first] = m.second;
                m_Value = std::max(m_Value, m.second);
            }

            if (report.quit && report.mainThreadSteps != 0)
                Problem(where + std::to_string(report.mainThreadSteps) + " steps of saves ran on the main thread");
            // Every picture handed to the album is answered, after the call,
            // by the quit; a refused one says why.
            int albumSaves = 0, albumWhileFull = 0;
            {
                bool full = false;
                for (const Action& a : plan.actions)
                {
                    full = a.kind == kDiskFull ? true : a.kind == kDiskFreed ? false : full;
                    albumSaves += a.kind == kSave && a.file == kAlbum;
                    albumWhileFull += a.kind == kSave && a.file == kAlbum && full;
                }
            }
            if (report.quit)
            {
                if (report.albumSaved + report.albumRefused != albumSaves)
                    Problem(where + std::to_string(albumSaves) + " pictures handed to the album, " +
                            std::to_string(report.albumSaved + report.albumRefused) + " answered");
                else if (report.albumRefused != albumWhileFull)
                    Problem(where + std::to_string(report.albumRefused) + " pictures said not saved, " + std::to_string(albumWhileFull) +
                            " copied on a full disk");
                if (report.albumInCall != 0)
                    Problem(where + std::to_string(report.albumInCall) + " album answers came within the call");
            }

            // The file that could not be read: kept, said, never saved over.
            if (startsBroken)
            {
                if (plan.start == kFolderInPlace ? !fs::is_regular_file(startPath + "/kept") : ReadBytes(startPath) != keptBytes)
                    Problem(where + "the file that could not be read was not kept as it was");
                else if (plan.start == kNoPermission && !(fs::status(startPath).permissions() == fs::perms::none))
                    Problem(where + "the unreadable file's mode was changed");
                if (!report.ToldFailure(startPath))
                    Problem(where + "the player was not told that " + startPath + " could not be read");
                if (!report.Logged(startPath))
                    Problem(where + "the log does not name " + startPath);
                if (plan.start == kFolderInPlace)
                {
                    fs::remove_all(startPath);
                    fs::rename(startPath + ".sweep-aside", startPath);
                }
                else
                    chmod(startPath.c_str(), 0644);
            }

            bool failedSomewhere[kFileKinds] = {false, false, false};
            bool full = false;
            for (const Action& a : plan.actions)
            {
                if (a.kind == kDiskFull)
                    full = true;
                else if (a.kind == kDiskFreed)
                    full = false;
                else if (a.kind == kSave && full)
                    failedSomewhere[a.file] = true;
            }
            for (int k = 0; k < kFileKinds; ++k)
            {
                const FileKind kind = FileKind(k);
                const std::string path = PathOf(m_Home, kind);
                const bool kept = startsBroken && plan.startFile == kind;
                if (kind == kAlbum)
                    continue;
                const int now = StoredValue(m_Home, kind);
                if (now == -2)
                    Problem(where + kKindNames[k] + " is not whole after the run");
                else if (kept)
                    continue;
                else if (report.quit && !full && now != last[k])
                    Problem(where + kKindNames[k] + " holds " + std::to_string(now) + " after the quit, not the last value made, " +
                            std::to_string(last[k]));
                else if (!report.quit && (now < before[k] || now > last[k]))
                    Problem(where + kKindNames[k] + " holds " + std::to_string(now) + " after the kill, neither old (" +
                            std::to_string(before[k]) + ") nor made since (up to " + std::to_string(last[k]) + ")");
                if (failedSomewhere[k] && !kept)
                {
                    if (report.quit && !report.ToldFailure(path))
                        Problem(where + "the player was not told that a save of " + kKindNames[k] + " failed");
                    if (report.quit && !full && !report.ToldAgain(path))
                        Problem(where + "the player's log was not told that " + kKindNames[k] + " was saved again");
                }
            }
            // The album holds whole pictures only; a quit with a free disk
            // has every one it took.
            if (report.quit && !full)
            {
                int pictures = 0;
                bool albumFull = false;
                for (const Action& a : plan.actions)
                {
                    albumFull = a.kind == kDiskFull ? true : a.kind == kDiskFreed ? false : albumFull;
                    pictures += a.kind == kSave && a.file == kAlbum && !albumFull;
                }
                if (CountPictures(m_Home) < before[kAlbum] + pictures)
                    Problem(where + "the album has " + std::to_string(CountPictures(m_Home)) + " pictures, not " +
                            std::to_string(before[kAlbum] + pictures));
            }
            m_KilledSince = m_KilledSince || !report.quit;
            // A run that saved every file after a kill leaves nothing of it.
            if (report.quit && !full)
            {
                bool savedAll = true;
                for (int k = 0; k < kFileKinds; ++k)
                {
                    bool saved = false;
                    for (const Action& a : plan.actions)
                        saved = saved || (a.kind == kSave && a.file == k);
                    savedAll = savedAll && saved;
                }
                if (savedAll || !m_KilledSince)
                {
                    for (const std::string& trace : Traces(m_Home))
                        Problem(where + "left beside the stored files: " + trace);
                    m_KilledSince = false;
                }
            }
        }

        // A run that saves every file: the end of every sequence.
        void Settle()
        {
            RunPlan plan;
            for (int k = 0; k < kFileKinds; ++k)
                plan.actions.push_back({kSave, FileKind(k)});
            Run(plan);
        }

    private:
        void Problem(const std::string& text)
        {
            m_Problems.push_back(text);
        }

        std::string m_Label;
        Home m_Home;
        std::vector<std::string> m_Problems;
        int m_Runs = 0;
        int m_Value = 0;
        bool m_KilledSince = false;
    };

    std::vector<Action> SaveEach()
    {
        return {{kSave, kPrefs}, {kSave, kStore}, {kSave, kAlbum}};
    }

    // The table: every file, alone, under every failure.
    std::vector<std::pair<std::string, std::vector<RunPlan>>> Table()
    {
        std::vector<std::pair<std::string, std::vector<RunPlan>>> table;
        for (int k = 0; k < kFileKinds; ++k)
        {
            const FileKind kind = FileKind(k);
            const std::string name = kKindNames[k];
            RunPlan first;
            first.actions = SaveEach();
            for (int s = kReadable + 1; s < kStartStates; ++s)
            {
                if (kind == kAlbum)
                    continue;
                RunPlan broken;
                broken.startFile = kind;
                broken.start = StartState(s);
                broken.actions = {{kSave, kind}, {kSave, kind == kPrefs ? kStore : kPrefs}};
                table.push_back({name + " " + kStartNames[s], {first, broken}});
            }
            // A full disk during a race, freed before the next save of
            // another file; and freed only before the quit.
            RunPlan freedThenOther;
            freedThenOther.actions = {{kDiskFull, kind}, {kSave, kind}, {kDiskFreed, kind}, {kSave, kind == kPrefs ? kStore : kPrefs}};
            table.push_back({name + " full disk, then another save", {first, freedThenOther}});
            RunPlan freedAtQuit;
            freedAtQuit.actions = {{kDiskFull, kind}, {kSave, kind}, {kSave, kind}, {kDiskFreed, kind}};
            table.push_back({name + " full disk, freed before the quit", {first, freedAtQuit}});
            // A kill at every step of a save that makes the file and of one
            // that replaces it.
            for (int step = 0; step < kDurableStepCount; ++step)
                for (int occurrence : {1, 2})
                {
                    RunPlan dying;
                    dying.actions = {{kSave, kind}, {kSettle, kind}, {kSave, kind}};
                    dying.killed = true;
                    dying.killFile = kind;
                    dying.killStep = DurableFileStep(step);
                    dying.killOccurrence = occurrence;
                    table.push_back({name + " killed at " + DurableFileStepName(DurableFileStep(step)) + " #" +
                                         std::to_string(occurrence),
                                     {occurrence == 1 ? RunPlan() : first, dying}});
                }
            // Where every save has a hidden name from its start, a kill in
            // its write or before its link leaves that name: the next run's
            // saves remove it, whichever file (or picture) they save.
            for (DurableFileStep step : {kDurableStepWrite, kDurableStepLink})
            {
                RunPlan dying;
                dying.actions = {{kSave, kind}};
                dying.killed = true;
                dying.killFile = kind;
                dying.killStep = step;
                dying.unnamedFiles = false;
                RunPlan after = first;
                after.unnamedFiles = false;
                table.push_back({name + " killed at " + DurableFileStepName(step) + " #1, no unnamed files", {first, dying, after}});
            }
        }
        return table;
    }

    // A seeded sequence of runs: each finds one file in some state, makes
    // saves of any file with the disk filling and freeing, and quits or is
    // killed at a step of a save.
    std::vector<RunPlan> Generated(unsigned seed)
    {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        std::vector<RunPlan> runs;
        const int count = 2 + pick(3);
        for (int r = 0; r < count; ++r)
        {
            RunPlan plan;
            plan.startFile = FileKind(pick(2));
            plan.start = pick(3) == 0 ? StartState(1 + pick(2)) : kReadable;
            bool full = false;
            const int actions = 1 + pick(6);
            for (int a = 0; a < actions; ++a)
            {
                const int what = pick(6);
                if (what == 1)
                    plan.actions.push_back({kSettle, kPrefs});
                else if (what == 0)
                {
                    plan.actions.push_back({full ? kDiskFreed : kDiskFull, kPrefs});
                    full = !full;
                }
                else
                    plan.actions.push_back({kSave, FileKind(pick(kFileKinds))});
            }
            if (full && pick(2) == 0)
                plan.actions.push_back({kDiskFreed, kPrefs});
            if (pick(3) == 0)
            {
                plan.killed = true;
                plan.killFile = FileKind(pick(kFileKinds));
                plan.killStep = DurableFileStep(pick(kDurableStepCount));
                plan.killOccurrence = 1 + pick(2);
            }
            runs.push_back(plan);
        }
        return runs;
    }

    unsigned EnvironmentNumber(const char* name, unsigned fallback)
    {
        const char* text = getenv(name);
        return text && *text ? unsigned(strtoul(text, nullptr, 10)) : fallback;
    }

    class StoredFilesSweep : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_Data = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
            m_Cache = getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "";
        }
        void TearDown() override
        {
            setenv("XDG_DATA_HOME", m_Data.c_str(), 1);
            setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
        }
        std::string m_Data, m_Cache;
    };
}

TEST_F(StoredFilesSweep, EveryStoredFileUnderEveryFailure)
{
    int cases = 0, failed = 0;
    const char* only = getenv("VEXEL_STORED_SWEEP_ONLY");
    const bool whole = EnvironmentNumber("VEXEL_STORED_SWEEP_FULL", 0) != 0 || (only && *only);
    for (const auto& entry : Table())
    {
        if (only && *only && entry.first.find(only) == std::string::npos)
            continue;
        // The sample: every read and disk failure; of the kills, those in a
        // write and before the rename (the hidden name left behind).
        const bool killed = entry.first.find("killed") != std::string::npos;
        if (!whole && killed && entry.first.find("rename") == std::string::npos && entry.first.find("write #1") == std::string::npos)
            continue;
        Sequence sequence(entry.first);
        for (const RunPlan& run : entry.second)
            sequence.Run(run);
        sequence.Settle();
        ++cases;
        failed += !sequence.Problems().empty();
        for (const std::string& problem : sequence.Problems())
            ADD_FAILURE() << problem;
    }
    printf("stored files table: %d cases, %d failed\n", cases, failed);
    EXPECT_GT(cases, 0);
}

TEST_F(StoredFilesSweep, SeededSequencesOfFailures)
{
    const unsigned first = EnvironmentNumber("VEXEL_STORED_SWEEP_SEED", 1);
    const unsigned runs = EnvironmentNumber("VEXEL_STORED_SWEEP_RUNS", 3);
    unsigned failed = 0;
    for (unsigned seed = first; seed < first + runs; ++seed)
    {
        Sequence sequence("seed " + std::to_string(seed));
        for (const RunPlan& run : Generated(seed))
            sequence.Run(run);
        sequence.Settle();
        failed += !sequence.Problems().empty();
        for (const std::string& problem : sequence.Problems())
            ADD_FAILURE() << problem << " (replay: VEXEL_STORED_SWEEP_RUNS=1 VEXEL_STORED_SWEEP_SEED=" << seed << ")";
    }
    printf("stored files sequences: %u from seed %u, %u failed\n", runs, first, failed);
    EXPECT_GT(runs, 0u);
}

// ---- every stored file by what it is ----
//
// Each stored file (the preferences, the game service's store, a picture of
// the album, the log) as each thing it can be found as: a regular file, a
// FIFO, a device, a symbolic link, a hard link an output names, a second
// player on the same data home, a file put in its place from outside while
// the game runs. Each case is a process of its own, bounded (a start that
// hangs is ended by SIGTERM and counted) and held to a memory limit (a
// device read to its end would take every byte). The outcome: read, or
// refused with one line and the thing kept as it was.
inline namespace stored_files_by_kind
{
    enum StoredFile
    {
        kPrefsFile,
        kStoreFile,
        kAlbumPicture,
        kLogFile,
        kStoredFiles
    };
    const char* const kStoredNames[] = {"prefs", "game-service.json", "an album picture", "the log"};

    enum What
    {
        kRegularFile,
        kFifo,
        kDevice,
        kSymbolicLink,
        kHardLinkNamedByOutput,
        kSecondPlayer,
        kOutsideWriter,
        kWhats
    };
    const char* const kWhatNames[] = {"a regular file",  "a FIFO",          "a device",           "a symbolic link",
                                      "a hard link named by an output", "a second player", "a writer from outside"};

    FILE* gCaseReport = nullptr;
    void CaseLogged(const std::string& message, const std::string&, LogType)
    {
        std::string line = message;
        for (char& ch : line)
            if (ch == '\n')
                ch = ' ';
        fprintf(gCaseReport, "log %s\n", line.c_str());
        fflush(gCaseReport);
    }
    void CaseTold(const StoredFileReport& report)
    {
        fprintf(gCaseReport, "told %d %s%s\n", report.error, report.outcome == kStoredFileKept ? "replaced " : "",
                report.path.c_str());
        fflush(gCaseReport);
    }

    std::string OutputRefusal(const Home& home, const std::string& log)
    {
        PlayerOutputs outputs;
        PlayerOutputRequest request;
        request.paths[kLogOutput] = log;
        request.storedFolders = {home.root + "/data/vexel", home.root + "/cache/vexel"};
        return outputs.Open(request);
    }

    // The file's value as the game reads it in a process of its own
    // (-1: none, -2: not whole).
    int ValueNow(const Home& home, StoredFile file)
    {
        return StoredValue(home, file == kPrefsFile ? kPrefs : kStore);
    }

    // Seeds a stored file with VALUE, as a run of the game saves it.
    void Seed(const std::string& path, StoredFile file, int value)
    {
        if (file == kPrefsFile)
        {
            UserDefaults prefs(path);
            prefs.SetInteger("best", value);
            prefs.Synchronize();
        }
        else
        {
            GameServiceStore store(path);
            store.Load();
            GameServiceScoreEntry score;
            score.category = "race";
            score.playerId = "me";
            score.alias = "me";
            score.value = value;
            store.ReportScore(score);
            store.Save();
        }
        WaitForBackgroundSaves();
    }

    struct CaseResult
    {
        std::vector<std::string> log;
        std::vector<std::string> told;
        std::vector<std::string> said;
        int status = 0;
        bool hung = false;
    };

    // Runs BODY in a process of its own, bounded.
    template <typename Body>
    CaseResult InChild(const Home& home, Body body)
    {
        const std::string reportFile = home.root + "/case-report.txt";
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0)
        {
#ifndef __SANITIZE_ADDRESS__
            // The address sanitizer takes its shadow memory as address
            // space, far past any such limit: there the hang guard alone
            // bounds a case.
            rlimit memory = {size_t(1) << 30, size_t(1) << 30};
            setrlimit(RLIMIT_AS, &memory);
#endif
            gCaseReport = fopen(reportFile.c_str(), "w");
            if (gCaseReport == nullptr)
                _exit(4);
            SetLogConsoleStreams(fopen("/dev/null", "w"), fopen("/dev/null", "w"));
            SetLogCallback(&CaseLogged, true);
            SetBackgroundSaveHandler(&CaseTold);
            // An exception is the case's end, not the test's run going on
            // in the child.
            try
            {
                body();
            }
            catch (...)
            {
                _exit(5);
            }
            WaitForBackgroundSaves();
            fclose(gCaseReport);
            _exit(0);
        }
        CaseResult result;
        // A hang guard, not a measure: a start that waits on a pipe or a
        // device never ends by itself.
        int status = 0;
        for (int tick = 0; waitpid(child, &status, WNOHANG) == 0; ++tick)
        {
            if (tick == 6000)
            {
                result.hung = true;
                kill(child, SIGTERM);
            }
            if (tick == 7000)
                kill(child, SIGKILL);
            poll(nullptr, 0, 10);
        }
        result.status = status;
        std::ifstream in(reportFile);
        std::string line;
        while (std::getline(in, line))
        {
            if (line.compare(0, 4, "log ") == 0)
                result.log.push_back(line.substr(4));
            else if (line.compare(0, 5, "told ") == 0)
                result.told.push_back(line.substr(5));
            else if (line.compare(0, 5, "said ") == 0)
                result.said.push_back(line.substr(5));
        }
        fs::remove(reportFile);
        return result;
    }

    void Say(const std::string& line)
    {
        fprintf(gCaseReport, "said %s\n", line.c_str());
        fflush(gCaseReport);
    }

    size_t Naming(const std::vector<std::string>& lines, const std::string& text)
    {
        size_t n = 0;
        for (const std::string& line : lines)
            n += line.find(text) != std::string::npos;
        return n;
    }

    // One case: "" when it came out as it must, else what went wrong.
    std::string RunStoredCase(StoredFile file, What what)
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
        const std::string path = file == kPrefsFile ? home.prefs : home.store;
        const std::string outside = home.root + "/outside";
        fs::create_directories(outside);
        fs::create_directories(home.album);
        std::vector<std::string> problems;
        auto expect = [&](bool ok, const std::string& text) {
            if (!ok)
                problems.push_back(text);
        };
        auto lstatMode = [](const std::string& p) {
            struct stat status;
            return lstat(p.c_str(), &status) == 0 ? status.st_mode & S_IFMT : mode_t(0);
        };
        auto bounded = [&](const CaseResult& r) {
            expect(!r.hung, "the start did not end by itself (ended by SIGTERM)");
            expect(!r.hung || (WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGTERM), "SIGTERM did not end it");
            expect(r.hung || (WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0),
                   "the run ended with status " + std::to_string(r.status));
        };

        if (file == kPrefsFile || file == kStoreFile)
        {
            // The game starts, reads the file, saves 6.
            auto play = [&] {
                int read = -1;
                if (file == kPrefsFile)
                {
                    UserDefaults prefs(path);
                    const UserDefaultsValue* v = prefs.ObjectForKey("best");
                    read = v ? int(v->integer) : -1;
                    Say("read " + std::to_string(read));
                    if (what == kOutsideWriter)
                        fs::rename(outside + "/theirs", path);
                    prefs.SetInteger("best", 6);
                    prefs.SynchronizeInBackground();
                }
                else
                {
                    GameServiceStore store(path);
                    store.Load();
                    const auto scores = store.GetScores("race");
                    read = scores.empty() ? -1 : int(scores[0].value);
                    Say("read " + std::to_string(read));
                    if (what == kOutsideWriter)
                        fs::rename(outside + "/theirs", path);
                    GameServiceScoreEntry score;
                    score.category = "race";
                    score.playerId = "me";
                    score.alias = "me";
                    score.value = 6;
                    store.ReportScore(score);
                    store.Save();
                }
                WaitForBackgroundSaves();
            };
            switch (what)
            {
            case kRegularFile:
            case kSymbolicLink:
            {
                const std::string real = what == kRegularFile ? path : outside + "/kept-elsewhere";
                Seed(real, file, 5);
                if (what == kSymbolicLink)
                    fs::create_symlink(real, path);
                const CaseResult r = InChild(home, play);
                bounded(r);
                expect(Naming(r.said, "read 5") == 1, "the file was not read");
                expect(ValueNow(home, file) == 6, "the run's save did not reach the file");
                expect(what == kRegularFile || lstatMode(path) == S_IFLNK, "the link is no longer a link");
                expect(r.told.empty(), "the player was told of a failure");
                break;
            }
            case kFifo:
            case kDevice:
            {
                if (what == kFifo)
                    mkfifo(path.c_str(), 0600);
                else
                    fs::create_symlink("/dev/zero", path);
                const CaseResult r = InChild(home, play);
                bounded(r);
                expect(Naming(r.said, "read -1") == 1, "the run did not start empty");
                // One line when it is read; the saves it refuses later say
                // no more than that they are not made.
                expect(Naming(r.log, path) >= 1 && Naming(r.log, "not a regular file") == 1,
                       "not refused with one line naming it and why");
                expect(Naming(r.told, path) == 1, "the player was not told once");
                expect(what == kFifo ? lstatMode(path) == S_IFIFO : lstatMode(path) == S_IFLNK && fs::read_symlink(path) == "/dev/zero",
                       "not kept as it was");
                break;
            }
            case kHardLinkNamedByOutput:
            {
                Seed(path, file, 5);
                const std::string before = ReadBytes(path);
                fs::create_hard_link(path, outside + "/progress.log");
                const CaseResult r = InChild(home, [&] { Say("refused " + OutputRefusal(home, outside + "/progress.log")); });
                bounded(r);
                expect(Naming(r.said, "refused vexel-player: cannot write the log file " + outside + "/progress.log: it is the game's stored file") == 1,
                       "the output was not refused with one line: " + (r.said.empty() ? std::string() : r.said[0]));
                expect(ReadBytes(path) == before, "the stored file was changed");
                break;
            }
            case kSecondPlayer:
            {
                Seed(path, file, 5);
                const std::string before = ReadBytes(path);
                const std::string folder = home.root + "/data/vexel";
                int held[2], release[2];
                if (pipe(held) != 0 || pipe(release) != 0)
                    return "no pipes";
                fflush(nullptr);
                const pid_t first = fork();
                if (first == 0)
                {
                    close(held[0]);
                    close(release[1]);
                    const int claimed = ClaimUserDataFolder(folder);
                    (void)!write(held[1], &claimed, sizeof claimed);
                    char go;
                    (void)!read(release[0], &go, 1);
                    _exit(0);
                }
                close(held[1]);
                close(release[0]);
                int firstClaim = -1;
                (void)!read(held[0], &firstClaim, sizeof firstClaim);
                const CaseResult second = InChild(home, [&] {
                    const int claimed = ClaimUserDataFolder(folder);
                    Say(claimed == EWOULDBLOCK ? "refused" : "claimed " + std::to_string(claimed));
                });
                close(release[1]);
                close(held[0]);
                int status = 0;
                waitpid(first, &status, 0);
                const CaseResult later = InChild(home, [&] { Say(ClaimUserDataFolder(folder) == 0 ? "claimed" : "refused"); });
                expect(firstClaim == 0, "the first player did not claim the data home: " + std::to_string(firstClaim));
                bounded(second);
                expect(Naming(second.said, "refused") == 1, "a second player was not refused");
                expect(Naming(later.said, "claimed") == 1, "the claim did not end with the first player");
                expect(ReadBytes(path) == before, "the stored file was changed");
                break;
            }
            case kOutsideWriter:
            {
                Seed(path, file, 5);
                Seed(outside + "/theirs", file, 9);
                const CaseResult r = InChild(home, play);
                bounded(r);
                expect(Naming(r.said, "read 5") == 1, "the file was not read");
                expect(ValueNow(home, file) == 9, "the outsider's file was not kept: it holds " + std::to_string(ValueNow(home, file)));
                expect(Naming(r.told, "replaced " + path) == 1, "the player was not told once that it was kept");
                break;
            }
            case kWhats: break;
            }
        }
        else if (file == kAlbumPicture)
        {
            const std::string name = home.album + "/wallpaper-1.png";
            const std::string source = home.cache + "/wallpaper-1.png";
            std::ofstream(source, std::ios::binary) << Picture(1);
            auto copy = [&] {
                std::string why;
                Say("copied " + CopyImageToPhotoAlbum(source, why) + why);
            };
            const std::string numbered = home.album + "/wallpaper-1 2.png";
            switch (what)
            {
            case kRegularFile:
            case kFifo:
            case kDevice:
            case kSymbolicLink:
            {
                if (what == kRegularFile)
                    std::ofstream(name) << "theirs";
                else if (what == kFifo)
                    mkfifo(name.c_str(), 0600);
                else
                    fs::create_symlink(what == kDevice ? "/dev/null" : outside + "/not-there.png", name);
                const mode_t kind = lstatMode(name);
                const CaseResult r = InChild(home, copy);
                bounded(r);
                expect(Naming(r.said, "copied " + numbered) == 1, "the picture was not taken under a name of its own: " +
                                                                      (r.said.empty() ? std::string() : r.said[0]));
                expect(ReadBytes(numbered) == Picture(1), "the copy is not whole");
                expect(lstatMode(name) == kind && (what != kRegularFile || ReadBytes(name) == "theirs"), "what had the name was not kept");
                expect(!fs::exists(outside + "/not-there.png"), "a file was made outside through the link");
                break;
            }
            case kHardLinkNamedByOutput:
            {
                std::ofstream(name, std::ios::binary) << Picture(1);
                fs::create_hard_link(name, outside + "/picture.log");
                const CaseResult r = InChild(home, [&] { Say("refused " + OutputRefusal(home, outside + "/picture.log")); });
                bounded(r);
                expect(Naming(r.said, "it is the game's stored file") == 1, "the output was not refused with one line");
                expect(ReadBytes(name) == Picture(1), "the picture was changed");
                break;
            }
            default: return "n/a";
            }
        }
        else
        {
            std::string log;
            std::string reason;
            switch (what)
            {
            case kRegularFile: log = outside + "/player.log"; break;
            case kFifo:
                log = outside + "/pipe";
                mkfifo(log.c_str(), 0600);
                reason = "no process reads the pipe";
                break;
            case kDevice: log = "/dev/null"; break;
            case kSymbolicLink:
                Seed(home.prefs, kPrefsFile, 5);
                log = outside + "/log-link";
                fs::create_symlink(home.prefs, log);
                reason = "inside the game's stored data";
                break;
            default: return "n/a";
            }
            const std::string before = ReadBytes(home.prefs);
            const CaseResult r = InChild(home, [&] { Say("refused " + OutputRefusal(home, log)); });
            bounded(r);
            if (reason.empty())
                expect(Naming(r.said, "refused ") == 1 && r.said[0] == "refused ", "an ordinary log was refused: " + r.said[0]);
            else
                expect(Naming(r.said, reason) == 1, "not refused with one line: " + (r.said.empty() ? std::string() : r.said[0]));
            expect(ReadBytes(home.prefs) == before, "the preferences were changed");
        }
        std::string text;
        for (const std::string& problem : problems)
            text += (text.empty() ? "" : "; ") + problem;
        return text;
    }
}

// The whole table: VEXEL_STORED_KINDS_FULL=1. The suite runs a sample: the
// preferences and the store by every kind, and the album and the log by
// a pipe and a link.
TEST_F(StoredFilesSweep, EveryStoredFileByWhatItIs)
{
    const bool whole = EnvironmentNumber("VEXEL_STORED_KINDS_FULL", 0) != 0;
    int cases = 0, failed = 0;
    for (int f = 0; f < kStoredFiles; ++f)
        for (int w = 0; w < kWhats; ++w)
        {
            if (!whole && f >= kAlbumPicture && w != kFifo && w != kSymbolicLink && w != kDevice)
                continue;
            if (!whole && f == kStoreFile && (w == kRegularFile || w == kSecondPlayer))
                continue;
            const std::string problem = RunStoredCase(StoredFile(f), What(w));
            if (problem == "n/a")
                continue;
            ++cases;
            failed += !problem.empty();
            if (!problem.empty())
                ADD_FAILURE() << kStoredNames[f] << " as " << kWhatNames[w] << ": " << problem;
            else if (getenv("VEXEL_STORED_SWEEP_VERBOSE"))
                printf("%s as %s: as it must be\n", kStoredNames[f], kWhatNames[w]);
        }
    printf("stored files by what they are: %d cases, %d failed\n", cases, failed);
    EXPECT_GT(cases, 0);
}
