#include "Runtime/Utilities/StoredFiles.h"
#include "Runtime/Utilities/DurableFileSystem.h"
#include "Runtime/Threads/StartThread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stored_files
{
    struct SaveJob
    {
        std::string path;
        std::string bytes;
        DurableFileOptions options;
        // Work of its own instead of a save (no path, no retry).
        std::function<void()> work;
        // Told what the save comes to: its own caller's, and those of the
        // saves whose place it took. Shared: an answer told that a try
        // failed is the same one told later how it ended.
        std::vector<std::shared_ptr<StoredFileAnswer>> answers;
    };
    typedef std::vector<std::shared_ptr<StoredFileAnswer>> Answers;

    void Tell(const Answers& answers, StoredFileOutcome outcome, int error)
    {
        for (const std::shared_ptr<StoredFileAnswer>& answer : answers)
            (*answer)(outcome, error);
    }

    void Join(Answers& into, Answers& from)
    {
        for (std::shared_ptr<StoredFileAnswer>& answer : from)
            into.push_back(std::move(answer));
        from.clear();
    }

    // A stored file as the background writer knows it. This record is the
    // one owner of a stored file's state in a run: whether its saves go
    // through, fail, or are not made (it could not be read, or another
    // program's file is there), and what is under its name as far as the
    // game knows. Every question about a stored file (HasFailedBackgroundSave,
    // IsReplacedStoredFile, GetStoredFileState) is answered from here, under
    // the writer's lock; the outcome of each save is decided in one place
    // (MakeSave), which makes its report and tells its answers; a file is
    // known by one name: StoredFileKey.
    //
    // Another program changed a watched file only when the bytes under its
    // name are not the ones last read or written there: a hard link made by
    // a snapshot, a mode or an attribute set, times set or the same bytes
    // written again leave it the game's own (its ctime says nothing of
    // whose it is), and the file is read at each save to tell.
    struct StoredFile
    {
        enum State
        {
            kSaved,      // its last save was made (or none was made)
            kUnsynced,   // its last save is in place, its folder not synced: made again later
            kFailing,    // its last save was not made: made again later
            kUnreadable, // there but could not be read: its owner saves nothing over it
            kKept,       // another program's bytes are there: kept, no more saves in this run
        };
        State state = kSaved;
        // The errno of the last save that was not made whole (or of the
        // read that found the file unreadable).
        int error = 0;
        // Watched (its owner read it, or found none): a save is made only
        // over what was last read or written, `bytes` or none.
        bool watched = false;
        bool existed = false;
        std::string bytes;
        // kFailing or kUnsynced with no newer save waiting: its last save,
        // made again at the next save of any file and at the quit.
        bool retries = false;
        SaveJob retry;
    };

    typedef StoredFileReport Report;

    struct BackgroundWriter
    {
        pid_t owner = 0;
        // No thread could be had: saves are written by the thread that makes
        // them (late, rather than never or ending the process).
        bool threadless = false;
        std::mutex mutex;
        std::condition_variable work;
        std::condition_variable idle;
        std::deque<SaveJob> queue;
        bool busy = false;
        // The stored file whose save is being written now (empty: none).
        std::string writing;
        std::map<std::string, StoredFile> files;
        // What is still to be told to the handler, in the order it happened.
        std::vector<Report> unsaid;
    };

    std::atomic<BackgroundSaveHandler> gSaveHandler{nullptr};

    // The last waiting save of PATH, or null.
    SaveJob* Waiting(BackgroundWriter& writer, const std::string& path)
    {
        for (auto job = writer.queue.rbegin(); job != writer.queue.rend(); ++job)
            if (!job->work && job->path == path)
                return &*job;
        return nullptr;
    }

    bool Waits(const BackgroundWriter& writer, const std::string& path)
    {
        for (const SaveJob& job : writer.queue)
            if (!job.work && job.path == path)
                return true;
        return false;
    }

    const StoredFile* FindStoredFile(const BackgroundWriter& writer, const std::string& key)
    {
        auto found = writer.files.find(key);
        return found == writer.files.end() ? nullptr : &found->second;
    }

    // 0 when what is under PATH now is what was last read or written there
    // (or nothing is there now: a save takes nothing of anyone's); EEXIST
    // when another program's bytes are there, or something that is not a
    // stored file at all; else the errno that kept it from being read, which
    // the save then fails with (and is made again later).
    int CompareWithLastKnown(const std::string& path, bool existed, const std::string& bytes)
    {
        std::string now;
        const int error = ReadStoredFile(path, now);
        if (error == ENOENT)
            return 0;
        if (error == EINVAL || error == EISDIR || error == EFBIG)
            return EEXIST;
        if (error != 0)
            return error;
        return existed && now == bytes ? 0 : EEXIST;
    }

    // A report is made when a file's saves change between going through,
    // going through without their folder synced, and failing.
    StoredFile::State ReportedState(StoredFile::State state)
    {
        return state == StoredFile::kUnreadable || state == StoredFile::kKept ? StoredFile::kSaved : state;
    }

    // A save of a stored file, made on the writer's thread without the
    // lock; its outcome goes into the file's record.
    void MakeSave(BackgroundWriter& writer, SaveJob& job)
    {
        bool watched = false, existed = false;
        std::string known;
        {
            std::unique_lock<std::mutex> lock(writer.mutex);
            StoredFile& file = writer.files[job.path];
            // A save made before another program's file was found (saves of
            // other files came between) is not made either.
            if (file.state == StoredFile::kKept)
            {
                lock.unlock();
                Tell(job.answers, kStoredFileKept, EEXIST);
                return;
            }
            watched = file.watched;
            existed = file.existed;
            if (watched)
                known = file.bytes;
        }
        // Looked at before the write (no write over another program's file
        // at all) and again just before the swap: what another program
        // writes there meanwhile, however long the disk takes, is kept.
        DurableResult result;
        const int before = watched ? CompareWithLastKnown(job.path, existed, known) : 0;
        if (before == EEXIST)
        {
            result.outcome = kDurableKept;
            result.error = EEXIST;
        }
        else if (before != 0)
            result.error = before;
        else
        {
            DurableFileOptions options = job.options;
            if (watched)
                options.beforeSwap = [&job, existed, &known] { return CompareWithLastKnown(job.path, existed, known); };
            result = SaveDurableFile(job.path, job.bytes.data(), job.bytes.size(), options);
        }

        std::unique_lock<std::mutex> lock(writer.mutex);
        StoredFile& file = writer.files[job.path];
        if (result.outcome == kDurableKept)
        {
            // Another program's file: kept, and this run saves no more of
            // its own over it.
            file.state = StoredFile::kKept;
            file.error = EEXIST;
            file.watched = false;
            if (file.retries)
                Join(job.answers, file.retry.answers);
            file.retries = false;
            writer.unsaid.push_back({job.path, EEXIST, kStoredFileKept});
            lock.unlock();
            Tell(job.answers, kStoredFileKept, EEXIST);
            return;
        }
        const StoredFile::State was = ReportedState(file.state);
        const StoredFile::State now = result.outcome == kDurableMade      ? StoredFile::kSaved
                                      : result.outcome == kDurableInPlace ? StoredFile::kUnsynced
                                                                          : StoredFile::kFailing;
        const StoredFileOutcome outcome = now == StoredFile::kSaved      ? kStoredFileSaved
                                          : now == StoredFile::kUnsynced ? kStoredFileInPlace
                                                                         : kStoredFileFailed;
        const int error = now == StoredFile::kSaved ? 0 : result.error != 0 ? result.error : EIO;
        if (now != was)
            writer.unsaid.push_back({job.path, error, outcome});
        file.state = now;
        file.error = error;
        // The last known bytes follow the name: stored, the new ones.
        if (IsStoredOutcome(outcome) && file.watched)
        {
            file.existed = true;
            file.bytes = job.bytes;
        }
        if (now == StoredFile::kSaved)
        {
            file.retries = false;
            lock.unlock();
            Tell(job.answers, outcome, 0);
            return;
        }
        // Told now what this try came to, and later what the save that
        // makes it again (this one, or a newer one waiting) comes to.
        const Answers answers = job.answers;
        if (SaveJob* newer = Waiting(writer, job.path))
            Join(newer->answers, job.answers);
        else
        {
            file.retries = true;
            file.retry = std::move(job);
        }
        lock.unlock();
        Tell(answers, outcome, error);
    }

    // Writes the first waiting save, or runs the first work; the lock is
    // let go meanwhile.
    void WriteNext(BackgroundWriter& writer, std::unique_lock<std::mutex>& lock)
    {
        SaveJob job = std::move(writer.queue.front());
        writer.queue.pop_front();
        writer.busy = true;
        writer.writing = job.work ? std::string() : job.path;
        lock.unlock();
        if (job.work)
            job.work();
        else
            MakeSave(writer, job);
        lock.lock();
        writer.busy = false;
        writer.writing.clear();
        if (writer.queue.empty())
            writer.idle.notify_all();
    }

    // The saves to be made again go back in the queue, before what comes
    // next; one of EXCEPT is dropped (a newer save of it is being made),
    // its answers handed on to that one in HANDED.
    void RetryFailed(BackgroundWriter& writer, const std::string& except, Answers* handed = nullptr)
    {
        for (auto& entry : writer.files)
        {
            StoredFile& file = entry.second;
            if (!file.retries)
                continue;
            file.retries = false;
            if (entry.first == except)
            {
                if (handed != nullptr)
                    Join(*handed, file.retry.answers);
            }
            else if (SaveJob* newer = Waiting(writer, entry.first))
                Join(newer->answers, file.retry.answers);
            else
                writer.queue.push_back(std::move(file.retry));
        }
    }

    void* Run(void* argument)
    {
        BackgroundWriter* writer = static_cast<BackgroundWriter*>(argument);
        std::unique_lock<std::mutex> lock(writer->mutex);
        for (;;)
        {
            writer->work.wait(lock, [writer] { return !writer->queue.empty(); });
            WriteNext(*writer, lock);
        }
        return nullptr;
    }

    void WaitAtExit();

    // The writer of this process, made on the first save (a child made by
    // fork makes its own: the parent's thread did not come along); null
    // before.
    BackgroundWriter* FindWriter(bool create)
    {
        static std::mutex creation;
        static BackgroundWriter* writer = nullptr;
        static bool waitsAtExit = false;
        std::lock_guard<std::mutex> lock(creation);
        if (writer != nullptr && writer->owner == getpid())
            return writer;
        if (!create)
            return nullptr;
        // Never destroyed: saves may still be made while statics go.
        writer = new BackgroundWriter();
        writer->owner = getpid();
        if (const StartRefusal refused = StartThread("the thread that writes them", [made = writer] { Run(made); }, StartNeed::kItFailsAlone))
        {
            writer->threadless = true;
            WarningString("The saves are written as they are made: " + refused.Text());
        }
        if (!waitsAtExit)
            std::atexit(WaitAtExit);
        waitsAtExit = true;
        return writer;
    }

    void WaitForWriter(BackgroundWriter& writer, bool retry)
    {
        std::unique_lock<std::mutex> lock(writer.mutex);
        if (retry)
            RetryFailed(writer, std::string());
        if (writer.threadless)
        {
            while (!writer.queue.empty())
                WriteNext(writer, lock);
            return;
        }
        writer.work.notify_one();
        writer.idle.wait(lock, [&writer] { return writer.queue.empty() && !writer.busy; });
    }

    // The one way each report of a stored file is said (in the log, or at
    // the exit on standard error, when there is no next save to try again).
    std::string SaveLine(const Report& report, bool atExit)
    {
        const std::string& path = report.path;
        switch (report.outcome)
        {
        case kStoredFileSaved: return "Saved " + path + " again";
        case kStoredFileKept:
            return "Did not save " + path + ": another program changed it while the game ran; it is kept as it is";
        case kStoredFileInPlace:
            return "Saved " + path + " but could not force its folder to the disk: " + StoredFileSaveError(report.error) +
                   (atExit ? "" : "; it is saved again at the next save");
        case kStoredFileUnreadable:
            return "Could not read " + path + ": " + StoredFileError(report.error) + "; it is kept as it is";
        case kStoredFileFailed: break;
        }
        return "Could not save " + path + ": " + StoredFileSaveError(report.error) + (atExit ? "" : "; it is tried again at the next save");
    }

    bool IsKept(const BackgroundWriter& writer, const std::string& key)
    {
        const StoredFile* file = FindStoredFile(writer, key);
        return file != nullptr && file->state == StoredFile::kKept;
    }

    void WaitAtExit()
    {
        // What the program left unsaid goes to standard error: the log may
        // be gone by now.
        BackgroundWriter* writer = FindWriter(false);
        if (writer == nullptr)
            return;
        WaitForWriter(*writer, true);
        std::lock_guard<std::mutex> lock(writer->mutex);
        for (const Report& report : writer->unsaid)
            if (report.outcome != kStoredFileSaved)
                fprintf(stderr, "%s\n", SaveLine(report, true).c_str());
        writer->unsaid.clear();
    }

    void LogSaveChange(const Report& report)
    {
        const std::string line = BackgroundSaveLine(report);
        if (report.outcome != kStoredFileSaved)
            ErrorString(line);
        else
            LogString(line);
    }

    // The record of the stored file PATH names (null for one the writer has
    // no record of), read under the lock into STATE.
    StoredFileState StateOf(const std::string& path)
    {
        StoredFileState state;
        BackgroundWriter* writer = FindWriter(false);
        if (writer == nullptr)
            return state;
        const std::string key = StoredFileKey(path);
        std::lock_guard<std::mutex> lock(writer->mutex);
        state.waiting = Waits(*writer, key) || writer->writing == key;
        const StoredFile* file = FindStoredFile(*writer, key);
        if (file == nullptr)
            return state;
        static const StoredFileOutcome kOutcomes[] = {kStoredFileSaved, kStoredFileInPlace, kStoredFileFailed, kStoredFileUnreadable,
                                                      kStoredFileKept};
        state.outcome = kOutcomes[file->state];
        state.error = file->state == StoredFile::kSaved ? 0 : file->error;
        return state;
    }
}

std::string StoredFileKey(const std::string& path)
{
    return std::filesystem::path(AbsolutePathFromWorkingFolder(path)).lexically_normal().string();
}

std::string BackgroundSaveLine(const StoredFileReport& report)
{
    return stored_files::SaveLine(report, false);
}

const char* StoredFileOutcomeWord(StoredFileOutcome outcome)
{
    switch (outcome)
    {
    case kStoredFileSaved: return "made";
    case kStoredFileInPlace: return "in place";
    case kStoredFileFailed: return "failed";
    case kStoredFileUnreadable: return "unreadable";
    case kStoredFileKept: return "kept";
    }
    return "failed";
}

void SaveFileInBackground(const std::string& given, std::string bytes, const DurableFileOptions& options, StoredFileAnswer answer)
{
    using namespace stored_files;
    const std::string path = StoredFileKey(given);
    BackgroundWriter& writer = *FindWriter(true);
    std::unique_lock<std::mutex> lock(writer.mutex);
    // Another program's file in its place is kept: said once already.
    if (IsKept(writer, path))
    {
        lock.unlock();
        if (answer)
            answer(kStoredFileKept, EEXIST);
        return;
    }
    Answers answers;
    // Every save to be made again is made first, the file's own only by
    // this newer one.
    RetryFailed(writer, path, &answers);
    if (answer)
        answers.push_back(std::make_shared<StoredFileAnswer>(std::move(answer)));
    // Only the last waiting save can take the new one's place: one further
    // back would be written after saves of other files that came later.
    if (!writer.queue.empty() && !writer.queue.back().work && writer.queue.back().path == path)
    {
        writer.queue.back().bytes = std::move(bytes);
        writer.queue.back().options = options;
        Join(writer.queue.back().answers, answers);
    }
    else
        writer.queue.push_back(SaveJob{path, std::move(bytes), options, nullptr, std::move(answers)});
    if (writer.threadless)
    {
        while (!writer.queue.empty())
            WriteNext(writer, lock);
        return;
    }
    writer.work.notify_one();
}

void RunOnBackgroundWriter(std::function<void()> work)
{
    using namespace stored_files;
    BackgroundWriter& writer = *FindWriter(true);
    std::unique_lock<std::mutex> lock(writer.mutex);
    SaveJob job;
    job.work = std::move(work);
    writer.queue.push_back(std::move(job));
    if (writer.threadless)
    {
        while (!writer.queue.empty())
            WriteNext(writer, lock);
        return;
    }
    writer.work.notify_one();
}

void WaitForBackgroundSaves()
{
    if (stored_files::BackgroundWriter* writer = stored_files::FindWriter(false))
        stored_files::WaitForWriter(*writer, true);
    PollBackgroundSaves();
}

bool HasFailedBackgroundSave(const std::string& path)
{
    const StoredFileState state = stored_files::StateOf(path);
    return !state.waiting && (state.outcome == kStoredFileFailed || state.outcome == kStoredFileKept);
}

StoredFileState GetStoredFileState(const std::string& path)
{
    return stored_files::StateOf(path);
}

void WatchStoredFile(const std::string& path, const std::string* bytes)
{
    using namespace stored_files;
    const std::string key = StoredFileKey(path);
    BackgroundWriter& writer = *FindWriter(true);
    std::lock_guard<std::mutex> lock(writer.mutex);
    StoredFile& file = writer.files[key];
    file.watched = true;
    file.existed = bytes != nullptr;
    file.bytes = bytes != nullptr ? *bytes : std::string();
    if (file.state == StoredFile::kKept)
        file.state = StoredFile::kSaved;
}

bool IsReplacedStoredFile(const std::string& path)
{
    return stored_files::StateOf(path).outcome == kStoredFileKept;
}

int ReadStoredFile(const std::string& path, std::string& bytes, size_t largest)
{
    bytes.clear();
    // Not waiting in the open: a pipe with no writer, a device that
    // answers only later.
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0)
        return errno;
    struct stat status;
    int error = 0;
    if (fstat(file, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode))
        error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    else if (uint64_t(status.st_size) > largest)
        error = EFBIG;
    char buffer[65536];
    while (error == 0)
    {
        const ssize_t n = GetDurableFileSystem().Read(path, file, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, size_t(n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            error = errno;
        // A file that grows while it is read is bounded all the same.
        if (bytes.size() > largest)
            error = EFBIG;
    }
    close(file);
    if (error != 0)
        bytes.clear();
    return error;
}

std::string StoredFileError(int error)
{
    if (error == EINVAL)
        return "it is not a regular file (a pipe, a device or a socket)";
    if (error == EFBIG)
        return "it is larger than any the game writes";
    return std::strerror(error);
}

std::string StoredFileSaveError(int error)
{
    return std::strerror(error);
}

void ReportUnreadableStoredFile(const std::string& path, int error)
{
    using namespace stored_files;
    const std::string key = StoredFileKey(path);
    BackgroundWriter& writer = *FindWriter(true);
    std::lock_guard<std::mutex> lock(writer.mutex);
    writer.unsaid.push_back({key, error != 0 ? error : EIO, kStoredFileUnreadable});
    StoredFile& file = writer.files[key];
    file.state = StoredFile::kUnreadable;
    file.error = error != 0 ? error : EIO;
}

void SetBackgroundSaveHandler(BackgroundSaveHandler handler)
{
    stored_files::gSaveHandler.store(handler);
}

void PollBackgroundSaves()
{
    using namespace stored_files;
    std::vector<Report> reports;
    if (BackgroundWriter* writer = FindWriter(false))
    {
        std::lock_guard<std::mutex> lock(writer->mutex);
        reports.swap(writer->unsaid);
    }
    BackgroundSaveHandler handler = gSaveHandler.load();
    for (const Report& report : reports)
        (handler ? handler : LogSaveChange)(report);
}
