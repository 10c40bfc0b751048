// The player's outputs, every option against every kind of target, as root
// and as an ordinary user: each case runs in a process of its own (which
// prepares the target, runs the outputs as a run would, and looks at what
// is left on disk), with its expected status (0 written, 1 said lost at the
// end, 2 refused at the start), its message and what the disk holds after.
#include "Classes/PlayerOutputs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Walks a table of option and target pairs and holds PlayerOutputs to it. RunTable asks Expect
// whether a pair applies, then RunCase forks a child in which a Case prepares the target, plays
// the option's writes and compares status, message and disk with the table. Findings travel as
// lines of text through a pipe to the parent, where an empty string means the case held. In the
// child the order matters: the small disk is mounted while still root, then the user is changed,
// and only then is the case's folder made.
inline namespace player_outputs_tests
{
    // The values index kKindNames and drive RunTable's loop, so kKindCount stays last. A new kind
    // needs a name at the same position, a row in Expect, a target in Prepare and, if it leaves
    // something on disk, a check in CheckDisk.
    enum Kind
    {
        kNewFile,
        kExistingFile,
        kSymlink,
        kDanglingSymlink,
        kHardLinked,
        kFolder,
        kMissingFolder,
        kReadOnlyFile,
        kReadOnlyFolder,
        kDevNull,
        kDevFull,
        kDevStdout,
        kOwnDescriptor,
        kFifoWithReader,
        kFifoWithoutReader,
        kProcFile,
        kFillingDisk,
        kSameAsAnother,
        kDescriptorSameAsAnother,
        kPipeSameAsAnother,
        kStoredFile,
        kStoredFileByHardLink,
        kKindCount
    };
    // Matched to Kind by position alone. A name too few still compiles and leaves a null pointer
    // at the end of the array.
    const char* const kKindNames[kKindCount] = {
        "new file", "existing file", "symlink", "dangling symlink", "hard-linked file", "folder", "missing folder",
        "read-only file", "read-only folder", "/dev/null", "/dev/full", "/dev/stdout", "/proc/self/fd/N",
        "FIFO with a reader", "FIFO without a reader", "/proc file", "filling file system", "same file as another output",
        "descriptor of a file another output names", "descriptor of a pipe another output's descriptor leads to",
        "stored file of the game", "hard link of a stored file outside the stored data"};
    // In the order of PlayerOutput's values. Run also searches refusal messages for these strings,
    // so they must be spelled as PlayerOutputs prints them.
    const char* const kOptionNames[kPlayerOutputCount] = {"--record-input", "--screenshot", "--frame-times", "--log",
                                                           "--screenshot-every"};

    // Serves as both user id and group id in DropToNobody.
    const uid_t kNobody = 65534;
    // Play writes it before the recording is committed, so Run expects it in front of the payload
    // on disk.
    const char* const kHeader = "# recorded\n";
    // What an existing file holds: longer than what a run writes, so an
    // output written over it in place must also be cut to its new length.
    const std::string kLongOld(20000, 'o');

    // One cell of the table. With applies false the pair is skipped; otherwise status must match
    // exactly while message need only occur somewhere in the actual text, so an empty message
    // matches anything.
    struct Expected
    {
        bool applies = true;
        int status = 0;
        std::string message;
    };

    // The series takes a folder and puts numbered pictures in it, where the other options take a
    // file. Nearly every kind therefore needs a second form of target and of check for it.
    bool Series(PlayerOutput option) { return option == kScreenshotSeriesOutput; }
    // Written in place: the log from the start; the recording is replaced
    // whole at the commit, then grows; the others are written whole.
    bool InPlace(PlayerOutput option) { return option == kLogOutput; }
    // Written past the commit (and so over the old file on a full disk).
    bool GrowsAfterCommit(PlayerOutput option) { return option == kLogOutput || option == kRecordingOutput; }

    // Chooses by option first and kind second: the series has a switch of its own that returns for
    // every kind, so the second switch deals with single-file options only. Both have a default,
    // so a new kind silently gets "Not a directory" for the series and a successful write for the
    // rest until it has a row.
    Expected Expect(Kind kind, PlayerOutput option, bool root)
    {
        const Expected written{true, 0, ""};
        // Permission bits do not stop root, so the same read-only target is written as root and
        // refused with status 2 for an ordinary user.
        const Expected refusedByPermission = root ? written : Expected{true, 2, "Permission denied"};
        if (Series(option))
        {
            switch (kind)
            {
            case kNewFile:
            case kExistingFile:
            case kSymlink:
            case kDanglingSymlink:
            // A series is expected to have its missing folders made, while a single file in a
            // missing folder is refused further down.
            case kMissingFolder: return written;
            case kReadOnlyFolder: return refusedByPermission;
            case kHardLinked:
            // Neither kind has a form of its own for a folder, so the pair is left out of the
            // table.
            case kReadOnlyFile: return Expected{false, 0, ""};
            // Status 1 and not 2: the folder itself is usable at the start, and the loss shows
            // only when a picture is written.
            case kFillingDisk: return Expected{true, 1, "No space left on device"};
            case kSameAsAnother: return Expected{true, 2, "are the same file"};
            case kDescriptorSameAsAnother:
            case kPipeSameAsAnother: return Expected{false, 0, ""};
            case kStoredFile: return Expected{true, 2, "inside the game's stored data"};
            case kStoredFileByHardLink: return Expected{false, 0, ""};
            // Devices, descriptors, pipes and the /proc file end here, and so does kFolder, for
            // which Prepare gives the series a regular file instead of a folder.
            default: return Expected{true, 2, "Not a directory"};
            }
        }
        switch (kind)
        {
        case kFolder: return Expected{true, 2, "Is a directory"};
        case kMissingFolder: return Expected{true, 2, "there is no folder"};
        case kReadOnlyFile:
        case kReadOnlyFolder: return refusedByPermission;
        // /dev/full opens like any device and fails each write with ENOSPC, so the failure can
        // only be told at the end.
        case kDevFull:
        case kFillingDisk: return Expected{true, 1, "No space left on device"};
        case kFifoWithoutReader: return Expected{true, 2, "no process reads the pipe"};
        // Stops at the parenthesis because the reason that follows is not compared.
        case kProcFile: return Expected{true, 2, "no file can be made beside it ("};
        case kSameAsAnother:
        case kDescriptorSameAsAnother:
        case kPipeSameAsAnother: return Expected{true, 2, "are the same file"};
        case kStoredFile: return Expected{true, 2, "inside the game's stored data"};
        case kStoredFileByHardLink: return Expected{true, 2, "it is the game's stored file"};
        // Covers the new and existing files, both symlinks, the hard-linked file, /dev/null, the
        // two descriptor kinds and the FIFO with a reader.
        default: return written;
        }
    }

    // A file that cannot be opened reads as an empty string, so a missing file fails any
    // comparison with non-empty content.
    std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void Write(const std::string& path, const std::string& text, mode_t mode = 0644)
    {
        // A mode without write permission, such as 0444, does not hinder this descriptor when the
        // call creates the file; it applies to later opens.
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        if (file >= 0)
        {
            (void)!write(file, text.data(), text.size());
            // open cuts the mode by the umask and ignores it for a file that already exists;
            // fchmod sets exactly what was asked.
            fchmod(file, mode);
            close(file);
        }
    }

    // A folder that cannot be opened gives the same empty set as an empty one. The set also makes
    // readdir's order irrelevant.
    std::set<std::string> Entries(const std::string& folder)
    {
        std::set<std::string> names;
        if (DIR* dir = opendir(folder.c_str()))
        {
            while (dirent* entry = readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.insert(entry->d_name);
            closedir(dir);
        }
        return names;
    }

    // lstat looks at the name itself, where stat would follow the link and report its target.
    bool IsLink(const std::string& path)
    {
        struct stat status;
        return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    }

    // The mask drops the file type and keeps permission, set-id and sticky bits; a path that
    // cannot be examined gives 0. Failure messages print the value in decimal, so 0640 appears as
    // 416.
    mode_t ModeOf(const std::string& path)
    {
        struct stat status;
        return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }

    // What a run writes: more than the filling file system's last free page.
    std::string Payload()
    {
        std::string text;
        for (int i = 0; text.size() < 12000; ++i)
            text += "line " + std::to_string(i) + " of what the run wrote\n";
        return text;
    }

    // The case's own process: what it found wrong goes to `report`, one
    // line each.
    class Case
    {
    public:
        Case(Kind kind, PlayerOutput option, bool root, const std::string& folder)
            : m_Kind(kind), m_Option(option), m_Root(root), m_Folder(folder)
        {
        }

        // Prepares, plays, then compares. The target must exist before Open sees it, and the
        // pipe's reader can be waited for only after Play has closed the probe that keeps the pipe
        // open.
        void Run(FILE* report)
        {
            m_Report = report;
            const std::string path = Prepare();
            const std::string payload = Payload();
            // For a recording Play writes the header separately, so the payload it receives lacks
            // it and the expected content adds it.
            const std::string content = m_Option == kRecordingOutput ? kHeader + payload : payload;
            int status = 0;
            std::string message;
            Play(path, payload, status, message);
            const Expected expected = Expect(m_Kind, m_Option, m_Root);
            if (status != expected.status || message.find(expected.message) == std::string::npos)
                Fail("status " + std::to_string(status) + " \"" + message + "\", expected " + std::to_string(expected.status) +
                     " \"" + expected.message + "\"");
            // A refusal over a shared target must name both options, or the player could not tell
            // which two collide.
            if ((m_Kind == kSameAsAnother || m_Kind == kDescriptorSameAsAnother || m_Kind == kPipeSameAsAnother) && status == 2 &&
                (message.find(kOptionNames[m_Option]) == std::string::npos || message.find(kOptionNames[Partner()]) == std::string::npos))
                Fail("the message names not both options: " + message);
            // The disk checks assume the expected outcome, so after a wrong status they would only
            // add misleading lines to the report.
            if (status == expected.status)
                CheckDisk(path, content, status);
            // The reader ends when the last write end of the FIFO is closed, so the capture is
            // complete only once it has been waited for. The series is refused a FIFO, so its
            // capture is not compared.
            if (m_Reader > 0)
            {
                int ignored = 0;
                waitpid(m_Reader, &ignored, 0);
                if (m_Kind == kFifoWithReader && !Series(m_Option) && Read(m_Folder + "/capture") != content)
                    Fail("the pipe's reader got " + std::to_string(Read(m_Folder + "/capture").size()) + " bytes, not the " +
                         std::to_string(content.size()) + " written");
            }
        }

    private:
        void Fail(const std::string& what) { fprintf(m_Report, "%s\n", what.c_str()); }

        // The second option in the collision kinds, never the same as the first: the series pairs
        // with the screenshot, the log with the recording, and the remaining three with the log.
        PlayerOutput Partner() const
        {
            return Series(m_Option) ? kScreenshotOutput : m_Option == kLogOutput ? kRecordingOutput : kLogOutput;
        }

        // Makes the target inside the case's folder and returns the path to hand to the option. It
        // runs after the change of user, so an ordinary user owns the files made here.
        std::string Prepare()
        {
            const std::string f = m_Folder;
            const bool series = Series(m_Option);
            switch (m_Kind)
            {
            case kNewFile: return f + "/new";
            case kExistingFile:
                if (series)
                {
                    mkdir((f + "/old").c_str(), 0755);
                    return f + "/old";
                }
                // 0640 differs from the 0644 a newly made file would usually get under the umask
                // of 022, so CheckDisk can tell whether the old mode was kept.
                Write(f + "/old", kLongOld, 0640);
                return f + "/old";
            case kSymlink:
                if (series)
                    mkdir((f + "/linked").c_str(), 0755);
                else
                    Write(f + "/linked", "old");
                (void)!symlink("linked", (f + "/link").c_str());
                // The link's text is relative, so it resolves from the link's own folder and not
                // from the working directory.
                return f + "/link";
            case kDanglingSymlink:
                (void)!symlink("named", (f + "/link").c_str());
                // Nothing called "named" exists yet; the write is expected to create it through
                // the link.
                return f + "/link";
            case kHardLinked:
                Write(f + "/one", kLongOld);
                (void)!link((f + "/one").c_str(), (f + "/two").c_str());
                return f + "/one";
            case kFolder:
                if (series)
                {
                    // The reverse of the other options: a series wants a folder, so the wrong type
                    // of target is a regular file.
                    Write(f + "/file", "old");
                    return f + "/file";
                }
                mkdir((f + "/folder").c_str(), 0755);
                return f + "/folder";
            case kMissingFolder: return f + "/no/such/out";
            case kReadOnlyFile: Write(f + "/old", "old", 0444); return f + "/old";
            case kReadOnlyFolder:
                // Without write permission on the folder an ordinary user cannot create entries in
                // it, though it can still be listed by CheckDisk.
                mkdir((f + "/locked").c_str(), 0555);
                return series ? f + "/locked" : f + "/locked/new";
            case kDevNull: return "/dev/null";
            case kDevFull: return "/dev/full";
            case kDevStdout:
            case kOwnDescriptor:
            {
                // The descriptor leads to a regular file that already holds
                // what the run printed before.
                const int file = open((f + "/descriptor").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                (void)!write(file, "before\n", 7);
                // Redirecting descriptor 1 touches only this child, and the findings are not mixed
                // in because they go through the report's own pipe.
                const int number = m_Kind == kDevStdout ? 1 : 7;
                // The duplicate shares the file offset, which stands at 7 after "before\n".
                // CheckDisk expects the output to follow those bytes, so one written from offset 0
                // would overwrite them and fail the case.
                dup2(file, number);
                close(file);
                return m_Kind == kDevStdout ? "/dev/stdout" : "/proc/self/fd/7";
            }
            case kFifoWithReader:
            case kFifoWithoutReader:
                mkfifo((f + "/fifo").c_str(), 0644);
                if (m_Kind == kFifoWithReader)
                {
                    // Copies the FIFO into a capture file until its end, so that Run can compare
                    // what came through. The case's process keeps the child's id to wait for it.
                    m_Reader = fork();
                    if (m_Reader == 0)
                    {
                        const int in = open((f + "/fifo").c_str(), O_RDONLY);
                        const int out = open((f + "/capture").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                        char buffer[4096];
                        ssize_t n;
                        while ((n = read(in, buffer, sizeof buffer)) > 0)
                            (void)!write(out, buffer, size_t(n));
                        // _exit leaves the stdio buffers copied by fork unflushed and skips the
                        // exit handlers inherited from the test program.
                        _exit(0);
                    }
                    // The reader has the pipe open before the run looks.
                    for (int i = 0; i < 500; ++i)
                    {
                        // Opening a FIFO for writing without blocking fails until some process has
                        // it open for reading, so success shows that the reader is there. 500
                        // tries 10 ms apart give it about five seconds, well inside the case's
                        // alarm of 20.
                        const int probe = open((f + "/fifo").c_str(), O_WRONLY | O_NONBLOCK);
                        if (probe >= 0)
                        {
                            // Held until the run has opened it too: the
                            // reader would see its end.
                            m_ReaderProbe = probe;
                            break;
                        }
                        usleep(10000);
                    }
                }
                return f + "/fifo";
            // The file exists and its owner may write it, but procfs lets no process create a file
            // next to it.
            case kProcFile: return "/proc/self/oom_score_adj";
            case kFillingDisk:
            {
                // The last free page: a new file can be made there, the run's
                // writes do not fit.
                const std::string disk = f + "/disk";
                // The disk was mounted by RunCase before the change of user, and its root has mode
                // 0777 so that an ordinary user can prepare it too.
                if (series)
                    mkdir((disk + "/shots").c_str(), 0755);
                else
                    Write(disk + "/old", "old");
                const int filler = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                const std::string block(4096, 'x');
                off_t size = 0;
                // size counts whole blocks only, so the cut to size - 4096 gives back one full
                // block as well as any partial write. With 4096-byte pages, even that page plus
                // the one held by "old" makes 8192 bytes, too few for the 12011 of the payload.
                while (write(filler, block.data(), block.size()) == ssize_t(block.size()))
                    size += off_t(block.size());
                (void)!ftruncate(filler, size - 4096);
                close(filler);
                return series ? disk + "/shots" : disk + "/old";
            }
            case kSameAsAnother:
                if (series)
                {
                    mkdir((f + "/shots").c_str(), 0755);
                    return f + "/shots";
                }
                // The file is not made, so the two options name something that does not exist yet
                // and their collision must still be noticed.
                return f + "/both";
            case kDescriptorSameAsAnother:
            {
                // The option names a descriptor of the file the other names
                // by its path (--log /dev/stdout --frame-times f > f).
                Write(f + "/both", kLongOld);
                // Opened without O_TRUNC, so the old content is still there and CheckDisk can tell
                // whether the refusal left it untouched.
                const int file = open((f + "/both").c_str(), O_WRONLY | O_APPEND);
                dup2(file, 7);
                close(file);
                return "/proc/self/fd/7";
            }
            case kPipeSameAsAnother:
            {
                // Two descriptors of one pipe: its reader would get the two
                // outputs mixed.
                int ends[2];
                if (pipe(ends) != 0)
                    return std::string();
                dup2(ends[1], 7);
                dup2(ends[1], 8);
                // Descriptors 7 and 8 are now the write ends, one for this option and the other
                // for its partner, which Play names as /dev/fd/8.
                close(ends[1]);
                m_PipeReader = ends[0];
                return "/proc/self/fd/7";
            }
            case kStoredFile:
            {
                // The game's own preferences, under the stored data's folder.
                const std::string product = f + "/home/vexel/Game";
                // mkdir makes only the last part of a path, so each level needs its own call. Play
                // passes the folder home/vexel as stored data.
                mkdir((f + "/home").c_str(), 0755);
                mkdir((f + "/home/vexel").c_str(), 0755);
                mkdir(product.c_str(), 0755);
                if (series)
                {
                    mkdir((product + "/Album").c_str(), 0755);
                    return product + "/Album";
                }
                Write(product + "/prefs", kLongOld);
                return product + "/prefs";
            }
            case kStoredFileByHardLink:
            {
                // The preferences' other name, outside the stored data.
                const std::string product = f + "/home/vexel/Game";
                mkdir((f + "/home").c_str(), 0755);
                mkdir((f + "/home/vexel").c_str(), 0755);
                mkdir(product.c_str(), 0755);
                Write(product + "/prefs", kLongOld);
                (void)!link((product + "/prefs").c_str(), (f + "/progress").c_str());
                // This path lies outside the stored folders and only the inode is shared with the
                // preferences, so comparing paths would not find the connection.
                return f + "/progress";
            }
            // Listed in place of a default, so a compiler that warns of unhandled enumerators can
            // point out a kind added without a target.
            case kKindCount: break;
            }
            return std::string();
        }

        // Goes through the outputs as a run does: Open, the option's writes, then its close. The
        // outcome comes back in status and message, with message empty when all was written.
        void Play(const std::string& path, const std::string& payload, int& status, std::string& message)
        {
            PlayerOutputs outputs;
            PlayerOutputRequest request;
            request.paths[m_Option] = path;
            if (m_Kind == kSameAsAnother)
            {
                // The collision is with the first picture the series would store, not with the
                // folder's own path.
                if (Series(m_Option))
                    request.paths[kScreenshotOutput] = path + "/frame00001.png";
                else
                    request.paths[Partner()] = path;
            }
            if (m_Kind == kDescriptorSameAsAnother)
                request.paths[Partner()] = m_Folder + "/both";
            if (m_Kind == kPipeSameAsAnother)
                request.paths[Partner()] = "/dev/fd/8";
            // The second folder is not made by Prepare, so the list also contains a path that does
            // not exist.
            request.storedFolders = {m_Folder + "/home/vexel", m_Folder + "/cache/vexel"};
            message = outputs.Open(request);
            // Closed only after Open has had its chance to open the FIFO, and before Run waits for
            // the reader, which would otherwise never see the end of the pipe.
            if (m_ReaderProbe >= 0)
                close(m_ReaderProbe);
            if (!message.empty())
            {
                // No writes follow a refusal, so whatever CheckDisk then finds was left by Prepare
                // or by Open.
                status = 2;
                return;
            }
            std::string lost;
            switch (m_Option)
            {
            case kLogOutput:
                fputs(payload.c_str(), outputs.GetLogStream());
                // The result of fputs is not examined, so a lost write has to be reported by the
                // close.
                lost = outputs.CloseLog();
                break;
            case kRecordingOutput:
                fputs(kHeader, outputs.GetRecordingStream());
                // The commit falls between header and payload so that the payload is written in
                // the phase where the recording grows. On the filling disk the old file may
                // already be replaced by then.
                outputs.CommitRecording();
                fputs(payload.c_str(), outputs.GetRecordingStream());
                lost = outputs.CloseRecording(0);
                break;
            case kFrameTimesOutput: lost = outputs.WriteFrameTimes(payload); break;
            case kScreenshotOutput:
                // WritePicture returns 0 or an errno value; strerror turns the latter into the
                // text Expect looks for, such as "No space left on device".
                if (const int error = outputs.WritePicture(outputs.GetPath(kScreenshotOutput), payload.data(), payload.size()))
                    lost = "Failed to store screen shot " + path + ": " + std::strerror(error);
                break;
            case kScreenshotSeriesOutput:
                // The first picture that cannot be stored ends the series.
                for (const char* name : {"/frame00001.png", "/frame00002.png"})
                {
                    const std::string picture = outputs.GetPath(kScreenshotSeriesOutput) + name;
                    if (const int error = outputs.WritePicture(picture, payload.data(), payload.size()))
                    {
                        lost = "Failed to store screen shot " + picture + ": " + std::strerror(error);
                        // Leaves the loop only; the break after the loop leaves the switch.
                        break;
                    }
                }
                break;
            case kPlayerOutputCount: break;
            }
            status = lost.empty() ? 0 : 1;
            message = lost;
        }

        // Reports the size and the first 20 characters, enough to tell old content from new
        // without putting up to 20000 bytes in the report.
        void ExpectContent(const std::string& path, const std::string& content, const char* what)
        {
            const std::string actual = Read(path);
            if (actual != content)
                Fail(std::string(what) + " " + path + " holds " + std::to_string(actual.size()) + " bytes (\"" +
                     actual.substr(0, 20) + "\"), not the " + std::to_string(content.size()) + " expected");
        }

        // Demands exactly these names, so a temporary file left behind fails the case as surely as
        // a missing output.
        void ExpectEntries(const std::string& folder, const std::set<std::string>& names)
        {
            const std::set<std::string> actual = Entries(folder);
            if (actual != names)
            {
                std::string list;
                for (const std::string& name : actual)
                    list += " " + name;
                Fail("left in " + folder + ":" + list);
            }
        }

        void CheckSeries(const std::string& folder, const std::string& content)
        {
            ExpectContent(folder + "/frame00001.png", content, "the picture");
            ExpectContent(folder + "/frame00002.png", content, "the picture");
        }

        // Called only when the status was the expected one, so written separates the root and
        // ordinary-user outcomes of the read-only kinds without looking at m_Root.
        void CheckDisk(const std::string& path, const std::string& content, int status)
        {
            const std::string f = m_Folder;
            const bool series = Series(m_Option);
            const bool written = status == 0;
            switch (m_Kind)
            {
            case kNewFile:
                if (series)
                    CheckSeries(f + "/new", content);
                else
                    ExpectContent(f + "/new", content, "the file");
                ExpectEntries(f, {"new"});
                break;
            case kExistingFile:
                if (series)
                    CheckSeries(f + "/old", content);
                else
                {
                    ExpectContent(f + "/old", content, "the file");
                    if (ModeOf(f + "/old") != 0640)
                        Fail("the file's mode is now " + std::to_string(ModeOf(f + "/old")));
                }
                ExpectEntries(f, {"old"});
                break;
            case kSymlink:
            case kDanglingSymlink:
            {
                const std::string target = f + (m_Kind == kSymlink ? "/linked" : "/named");
                // Replacing the path itself would leave a regular file here and the target
                // unchanged, so the link and its target are checked separately.
                if (!IsLink(f + "/link"))
                    Fail("the link is no longer a link");
                if (series)
                    CheckSeries(target, content);
                else
                    ExpectContent(target, content, "the file the link names");
                ExpectEntries(f, {"link", m_Kind == kSymlink ? "linked" : "named"});
                break;
            }
            case kHardLinked:
                ExpectContent(f + "/one", content, "the file");
                // In place, every name sees it; written whole, the other
                // name keeps the old file.
                ExpectContent(f + "/two", InPlace(m_Option) ? content : kLongOld, "the file's other name");
                ExpectEntries(f, {"one", "two"});
                break;
            case kMissingFolder:
                if (series)
                    CheckSeries(f + "/no/such/out", content);
                else
                    ExpectEntries(f, {});
                // For a single file the empty folder also shows that no part of the missing path
                // was made before the refusal.
                break;
            case kReadOnlyFile:
                ExpectContent(f + "/old", written ? content : "old", "the file");
                // Holds for both users: root's write must keep 0444 on the file, and a refused one
                // must not have changed it.
                if (ModeOf(f + "/old") != 0444)
                    Fail("the file's mode is now " + std::to_string(ModeOf(f + "/old")));
                ExpectEntries(f, {"old"});
                break;
            case kReadOnlyFolder:
                if (written && series)
                    CheckSeries(f + "/locked", content);
                else if (written)
                    ExpectContent(f + "/locked/new", content, "the file");
                ExpectEntries(f + "/locked", written ? (series ? std::set<std::string>{"frame00001.png", "frame00002.png"}
                                                               : std::set<std::string>{"new"})
                                                     : std::set<std::string>{});
                break;
            case kFolder:
                ExpectEntries(f, {series ? "file" : "folder"});
                if (series)
                    ExpectContent(f + "/file", "old", "the file");
                break;
            case kDevStdout:
            case kOwnDescriptor:
                // A new file renamed over the path would take the place of the link instead of
                // reaching what the descriptor leads to.
                if (!IsLink(path))
                    Fail(path + " is no longer a link");
                ExpectContent(f + "/descriptor", series ? "before\n" : "before\n" + content, "what the descriptor leads to");
                break;
            case kFifoWithoutReader: ExpectEntries(f, {"fifo"}); break;
            case kFillingDisk:
                if (series)
                {
                    ExpectEntries(f + "/disk", {"filler", "shots"});
                    // A picture that did not fit must not remain as a partial file.
                    ExpectEntries(f + "/disk/shots", {});
                }
                else
                {
                    ExpectEntries(f + "/disk", {"filler", "old"});
                    // Written whole: the old file stays as it was.
                    if (!GrowsAfterCommit(m_Option))
                        ExpectContent(f + "/disk/old", "old", "the file");
                }
                break;
            case kSameAsAnother:
                ExpectEntries(f, series ? std::set<std::string>{"shots"} : std::set<std::string>{});
                if (series)
                    ExpectEntries(f + "/shots", {});
                break;
            case kDescriptorSameAsAnother:
                // Shows that the collision was found before either option cut the file to zero
                // length.
                ExpectContent(f + "/both", kLongOld, "the file both name");
                ExpectEntries(f, {"both"});
                break;
            case kStoredFile:
                if (series)
                    ExpectEntries(f + "/home/vexel/Game/Album", {});
                else
                    ExpectContent(f + "/home/vexel/Game/prefs", kLongOld, "the game's preferences");
                ExpectEntries(f + "/home/vexel/Game", {series ? "Album" : "prefs"});
                break;
            case kStoredFileByHardLink:
                ExpectContent(f + "/home/vexel/Game/prefs", kLongOld, "the game's preferences");
                // Both names are read because a write in place would change both, while a
                // replacement would change only one.
                ExpectContent(f + "/progress", kLongOld, "the preferences' other name");
                ExpectEntries(f + "/home/vexel/Game", {"prefs"});
                break;
            // The FIFO with a reader is checked in Run through its capture; /dev/null, /dev/full,
            // the /proc file and the shared pipe are judged by status and message alone.
            default: break;
            }
        }

        Kind m_Kind;
        PlayerOutput m_Option;
        // The child's effective user after any change, which selects the permission rows in
        // Expect.
        bool m_Root;
        std::string m_Folder;
        // Borrowed from RunCase and set first in Run, since Fail writes to it.
        FILE* m_Report = nullptr;
        // Stays -1 unless a FIFO reader was forked; Run waits only for a positive id.
        pid_t m_Reader = -1;
        // A write end of the FIFO held from Prepare until Play has called Open; -1 when there is
        // none.
        int m_ReaderProbe = -1;
        // The read end of kPipeSameAsAnother's pipe, kept open so that its
        // writes would not fail.
        int m_PipeReader = -1;
    };

    // The process's own /proc files stay its own (a process that changes
    // its user is made undumpable, and they become root's).
    bool DropToNobody()
    {
        // The order is needed: once the user id is given up the process may no longer change its
        // groups, and the change of ids resets the dumpable flag, so prctl comes last. Setting
        // real, effective and saved ids together leaves no root id to return to.
        return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
               setresuid(kNobody, kNobody, kNobody) == 0 && prctl(PR_SET_DUMPABLE, 1) == 0;
    }

    // A small file system of the case's own, in a mount namespace of its own
    // (off the host's).
    bool MountSmallDisk(const std::string& disk)
    {
        // Making the whole tree private first keeps the tmpfs from spreading to the parent
        // namespace where mounts are shared. The mount goes away with the namespace when the
        // case's processes end, so the final cleanup meets only its empty mount point.
        return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mkdir(disk.c_str(), 0777) == 0 && mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
    }

    // Runs one case in a child: "" when it held, else what went wrong.
    std::string RunCase(Kind kind, PlayerOutput option, bool asRoot, const std::string& base, int number)
    {
        // A folder per case number, so nothing left by one case can affect the next.
        const std::string folder = base + "/" + std::to_string(number);
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return "no pipe";
        // Text still buffered at the fork would exist in both processes, and a flush in the child
        // could print it again or put it in the file that descriptor 1 leads to.
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0)
        {
            close(pipeEnds[0]);
            FILE* report = fdopen(pipeEnds[1], "w");
            // Unbuffered because the child leaves by _exit or by a signal, and neither flushes
            // stdio; each finding must be in the pipe as soon as it is written.
            setvbuf(report, nullptr, _IONBF, 0);
            // A case that hangs is ended, and said so by its status.
            alarm(20);
            signal(SIGPIPE, SIG_DFL);
            // Fixes the modes of new files whatever umask the tests were started with.
            umask(022);
            if (kind == kFillingDisk)
            {
                mkdir(folder.c_str(), 0755);
                // The umask reduces mkdir's mode, so chmod opens the folder to the ordinary user,
                // who does not own it because it had to be made before the mount. The later mkdir
                // then finds it already there.
                chmod(folder.c_str(), 0777);
                if (!MountSmallDisk(folder + "/disk"))
                {
                    fprintf(report, "cannot mount a small file system: %s\n", std::strerror(errno));
                    // The line in the report is what fails the case; the parent examines the exit
                    // only for a signal.
                    _exit(0);
                }
            }
            // Comes after the mount, which needs root, and before the folder is made, so that the
            // folder belongs to the user who runs the case.
            if (!asRoot && geteuid() == 0 && !DropToNobody())
            {
                fprintf(report, "cannot become an ordinary user: %s\n", std::strerror(errno));
                _exit(0);
            }
            mkdir(folder.c_str(), 0755);
            Case(kind, option, geteuid() == 0, folder).Run(report);
            _exit(0);
        }
        // The parent's own write end must be closed, or the read loop would never see the end of
        // the pipe.
        close(pipeEnds[1]);
        std::string found;
        char buffer[1024];
        ssize_t n;
        // Emptied before waitpid: a child with more to report than the pipe holds would otherwise
        // block on writing while the parent waits for it.
        while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            found.append(buffer, size_t(n));
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // A killed child may have reported nothing, so the signal becomes a finding of its own;
        // SIGALRM means that the 20 seconds ran out.
        if (WIFSIGNALED(status))
            found += std::string("ended by ") + strsignal(WTERMSIG(status)) + (WTERMSIG(status) == SIGALRM ? " (it hung)" : "") + "\n";
        return found;
    }

    void RunTable(bool asRoot)
    {
        // A writable array, because mkdtemp puts the generated name in place of the X characters.
        char templ[] = "/tmp/vexel-outputs-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(templ));
        const std::string base = templ;
        // mkdtemp makes the folder with mode 0700, which would keep the cases that run as nobody
        // from making their own folders in it.
        chmod(base.c_str(), 0777);
        int number = 0;
        int cases = 0;
        for (int option = 0; option < kPlayerOutputCount; ++option)
        {
            for (int kind = 0; kind < kKindCount; ++kind)
            {
                // Pairs that do not apply are passed over silently and are not in the count
                // printed at the end.
                if (!Expect(Kind(kind), PlayerOutput(option), asRoot).applies)
                    continue;
                if (kind == kFillingDisk && geteuid() != 0)
                {
                    printf("%s to a %s: left out, a file system can be mounted by root only\n", kOptionNames[option], kKindNames[kind]);
                    continue;
                }
                // The run's own folder, made as the user who runs it.
                const std::string found = RunCase(Kind(kind), PlayerOutput(option), asRoot, base, ++number);
                ++cases;
                // EXPECT and not ASSERT, so one failing pair does not hide the rest and the
                // cleanup below still runs.
                EXPECT_EQ("", found) << kOptionNames[option] << " to a " << kKindNames[kind] << (asRoot ? " as root" : " as a user");
            }
        }
        const std::string remove = "rm -rf '" + base + "'";
        (void)!system(remove.c_str());
        printf("%d cases %s\n", cases, asRoot ? "as root" : "as an ordinary user");
    }
}

TEST(PlayerOutputsTable, EveryOptionToEveryKindOfTargetAsRoot)
{
    // Without root the expectations for root, such as writing a read-only file, would not hold.
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: the root half of the table is left out";
    RunTable(true);
}

TEST(PlayerOutputsTable, EveryOptionToEveryKindOfTargetAsAnOrdinaryUser)
{
    // Root plays the ordinary user by becoming nobody in each case's process
    // (after mounting the small file system); anyone else is one already,
    // and leaves out the small file system, which only root can mount.
    RunTable(false);
}
