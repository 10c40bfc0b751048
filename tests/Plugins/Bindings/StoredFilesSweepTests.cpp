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
#include "PlatformDependent/Linux/Prefs/UserDefaults.h"
#include "PlatformDependent/Plugins/GameServiceStore.h"
#include "PlatformDependent/Plugins/NativePluginFunctions.h"
#include "PlatformDependent/Plugins/PluginSupport.h"
#include "PlatformDependent/Plugins/SundryPlugin.h"
#include "Runtime/Utilities/DurableFile.h"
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
#include <random>
#include <sstream>
#include <string>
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

    void Told(const std::string& path, int error)
    {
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
