#include "Classes/PlayerOutputs.h"
#include "Runtime/Utilities/DurableFile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace player_outputs
{
    const char* const kOptionNames[kPlayerOutputCount] = {"--record-input", "--screenshot", "--frame-times", "--log",
                                                           "--screenshot-every"};
    // How each is named in a line that says it cannot be written.
    const char* const kWhat[kPlayerOutputCount] = {"the input recording ", "the screenshot ", "the frame times to ",
                                                   "the log file ", "the screenshots to "};

    std::string AbsoluteOutputPath(const std::string& path)
    {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        return error ? path : absolute.lexically_normal().string();
    }


    std::string RealFolder(const std::string& folder)
    {
        char* real = realpath(folder.c_str(), nullptr);
        if (real == nullptr)
            return folder;
        std::string text = real;
        free(real);
        return text;
    }

    std::string InodeIdentity(const struct stat& status)
    {
        return "inode " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    }

    // A picture of the series: frameNNNNN.png.
    bool IsSeriesPictureName(const std::string& name)
    {
        if (name.size() != 14 || name.compare(0, 5, "frame") != 0 || name.compare(10, 4, ".png") != 0)
            return false;
        for (size_t i = 5; i < 10; ++i)
            if (name[i] < '0' || name[i] > '9')
                return false;
        return true;
    }

    int WriteAllTo(int file, const void* data, size_t size)
    {
        const char* bytes = static_cast<const char*>(data);
        size_t done = 0;
        while (done < size)
        {
            const ssize_t n = write(file, bytes + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return errno != 0 ? errno : EIO;
            done += size_t(n);
        }
        return 0;
    }

    // Where a descriptor of this process leads, as the system names it.
    std::string DescriptorPath(int descriptor)
    {
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        return n > 0 && target[0] == '/' ? std::string(target, size_t(n)) : std::string();
    }

    // Whether PATH is FOLDER or inside it (both made real where they exist).
    bool IsInside(const std::string& path, const std::string& folder)
    {
        if (path.empty() || folder.empty())
            return false;
        std::string real = RealFolder(AbsoluteOutputPath(folder));
        while (real.size() > 1 && real.back() == '/')
            real.pop_back();
        return path == real || path.compare(0, real.size() + 1, real + "/") == 0;
    }

    // The stored file (under FOLDERS) that is the file STATUS describes by
    // another name (a hard link), or "". Only a file with more than one
    // name can be one outside them.
    std::string StoredFileNamed(const struct stat& status, const std::vector<std::string>& folders)
    {
        if (!S_ISREG(status.st_mode) || status.st_nlink < 2)
            return std::string();
        for (const std::string& folder : folders)
        {
            std::error_code error;
            std::filesystem::recursive_directory_iterator walk(folder, std::filesystem::directory_options::skip_permission_denied, error);
            for (; !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error))
            {
                struct stat found;
                if (lstat(walk->path().c_str(), &found) == 0 && S_ISREG(found.st_mode) && found.st_dev == status.st_dev &&
                    found.st_ino == status.st_ino)
                    return walk->path().string();
            }
        }
        return std::string();
    }

    int OpenInPlace(const std::string& path)
    {
        return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    }
}

using namespace player_outputs;

// A stream whose writes go to a descriptor (or, until it has one, to
// memory), keeping the reason of the first that failed: stdio keeps only
// that one did.
struct PlayerOutputs::Stream
{
    int file = -1;
    bool ownsFile = false;
    bool holding = false;
    std::string held;
    int error = 0;

    static ssize_t Write(void* cookie, const char* data, size_t size)
    {
        Stream& s = *static_cast<Stream*>(cookie);
        if (s.error == 0)
        {
            if (s.holding)
                s.held.append(data, size);
            else if (s.file >= 0)
                s.error = WriteAllTo(s.file, data, size);
        }
        if (s.error != 0)
        {
            errno = s.error;
            return -1;
        }
        return ssize_t(size);
    }

    static int Close(void* cookie)
    {
        Stream& s = *static_cast<Stream*>(cookie);
        if (s.ownsFile && s.file >= 0 && close(s.file) != 0 && errno != EINTR && s.error == 0)
            s.error = errno;
        s.file = -1;
        return 0;
    }

    static FILE* Open(Stream* stream)
    {
        cookie_io_functions_t functions = {};
        functions.write = Write;
        functions.close = Close;
        return fopencookie(stream, "w", functions);
    }
};

PlayerOutputs::~PlayerOutputs()
{
    for (Output& output : m_Outputs)
    {
        if (output.stream)
            fclose(output.stream);
        delete output.cookie;
    }
    CloseHeld();
}

void PlayerOutputs::CloseHeld()
{
    for (Output& output : m_Outputs)
    {
        if (output.held >= 0)
            close(output.held);
        output.held = -1;
    }
}

std::string PlayerOutputs::Check(PlayerOutput which, std::string& identity, std::string& location)
{
    Output& output = m_Outputs[which];
    if (which == kScreenshotSeriesOutput)
    {
        // The folder (a link followed to the folder it names) is made only
        // once every check has passed: here, the nearest folder that is
        // there must take a new file.
        const ResolvedFilePath resolved = ResolveFilePath(output.absolute);
        output.target = resolved.path;
        std::string existing = resolved.path;
        std::string rest;
        if (resolved.kind == ResolvedFilePath::kUnusable && resolved.error != ENOENT)
            return std::strerror(resolved.error);
        if (resolved.kind != ResolvedFilePath::kFolder && resolved.kind != ResolvedFilePath::kNew &&
            resolved.kind != ResolvedFilePath::kUnusable)
            return std::strerror(ENOTDIR);
        struct stat status;
        while (stat(existing.c_str(), &status) != 0)
        {
            if (errno != ENOENT || existing == "/")
                return std::strerror(errno);
            rest = "/" + NameOfPath(existing) + rest;
            existing = FolderOfPath(existing);
        }
        if (!S_ISDIR(status.st_mode))
            return std::strerror(ENOTDIR);
        if (const int error = ProbeNewFileIn(existing))
            return std::strerror(error);
        identity = RealFolder(existing) + rest;
        location = identity;
        return std::string();
    }

    const ResolvedFilePath resolved = ResolveFilePath(output.absolute);
    output.target = resolved.path;
    output.kind = resolved.kind;
    switch (resolved.kind)
    {
    case ResolvedFilePath::kUnusable:
        if (resolved.error == ENOENT)
            return "there is no folder " + FolderOfPath(resolved.path);
        return std::strerror(resolved.error);
    case ResolvedFilePath::kFolder: return std::strerror(EISDIR);
    case ResolvedFilePath::kBlockDevice: return "it is a disk (a block device), which is never written";
    case ResolvedFilePath::kSocket: return "it is a socket";
    case ResolvedFilePath::kDescriptor:
    {
        const int flags = fcntl(resolved.descriptor, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
            return std::strerror(EBADF);
        output.held = fcntl(resolved.descriptor, F_DUPFD_CLOEXEC, 3);
        if (output.held < 0)
            return std::strerror(errno);
        // A descriptor that leads to a file or a pipe is that file or pipe:
        // another output there (by its path or another descriptor) would be
        // lost to this one. A terminal or another device is shared.
        struct stat status;
        if (fstat(output.held, &status) == 0 && (S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)))
        {
            identity = InodeIdentity(status);
            if (S_ISREG(status.st_mode))
                location = DescriptorPath(resolved.descriptor);
        }
        return std::string();
    }
    case ResolvedFilePath::kDevice:
    case ResolvedFilePath::kPipe:
    {
        // Held from now on: a pipe's reader that sees it closed would stop.
        output.held = open(resolved.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (output.held < 0)
            return errno == ENXIO && resolved.kind == ResolvedFilePath::kPipe ? std::string("no process reads the pipe")
                                                                                : std::string(std::strerror(errno));
        fcntl(output.held, F_SETFL, fcntl(output.held, F_GETFL) & ~O_NONBLOCK);
        if (resolved.kind == ResolvedFilePath::kPipe)
            identity = InodeIdentity(resolved.status);
        return std::string();
    }
    case ResolvedFilePath::kRegular:
    {
        // The file must take writing (it is not truncated here), and its
        // folder a new file: files of the kernel's own folders take an open
        // for writing but no such file.
        const int file = open(resolved.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (file < 0)
            return std::strerror(errno);
        close(file);
        if (const int error = ProbeNewFileIn(FolderOfPath(resolved.path)))
            return std::string("no file can be made beside it (") + std::strerror(error) + ")";
        identity = InodeIdentity(resolved.status);
        location = RealFolder(FolderOfPath(resolved.path)) + "/" + NameOfPath(resolved.path);
        return std::string();
    }
    case ResolvedFilePath::kNew:
        if (const int error = ProbeNewFileIn(FolderOfPath(resolved.path)))
            return std::strerror(error);
        location = RealFolder(FolderOfPath(resolved.path)) + "/" + NameOfPath(resolved.path);
        identity = "path " + location;
        return std::string();
    }
    return std::string();
}

std::string PlayerOutputs::Open(const PlayerOutputRequest& request)
{
    std::string identities[kPlayerOutputCount];
    std::string locations[kPlayerOutputCount];
    for (int i = 0; i < kPlayerOutputCount; ++i)
    {
        m_Outputs[i].given = request.paths[i];
        m_Outputs[i].absolute = request.paths[i].empty() ? std::string() : AbsoluteOutputPath(request.paths[i]);
    }
    auto refuse = [this](const std::string& line) {
        CloseHeld();
        return line;
    };

    // What the run writes would replace the script it replays: the same
    // file under any name is refused.
    struct stat script;
    const bool hasScript = !request.inputScript.empty() && stat(request.inputScript.c_str(), &script) == 0;
    for (int i = 0; i < kPlayerOutputCount; ++i)
    {
        if (!Has(PlayerOutput(i)))
            continue;
        const std::string reason = Check(PlayerOutput(i), identities[i], locations[i]);
        if (!reason.empty())
            return refuse(std::string("vexel-player: cannot write ") + kWhat[i] + m_Outputs[i].given + ": " + reason);
        // The game's preferences, its game-service store, its album...: an
        // output there would replace what the game keeps, or be taken for it.
        for (const std::string& stored : request.storedFolders)
            if (IsInside(locations[i], stored))
                return refuse(std::string("vexel-player: cannot write ") + kWhat[i] + m_Outputs[i].given +
                              ": it is inside the game's stored data (" + stored + "), which no output replaces");
        // A stored file by another name (a hard link outside the stored
        // folders, or a descriptor open on one) is the stored file.
        struct stat status;
        if ((m_Outputs[i].held >= 0 ? fstat(m_Outputs[i].held, &status) : stat(m_Outputs[i].target.c_str(), &status)) == 0)
            if (const std::string stored = StoredFileNamed(status, request.storedFolders); !stored.empty())
                return refuse(std::string("vexel-player: cannot write ") + kWhat[i] + m_Outputs[i].given + ": it is the game's stored file " +
                              stored + " by another name, which no output replaces");
        if (hasScript && identities[i] == InodeIdentity(script))
            return refuse(std::string("vexel-player: ") + kOptionNames[i] + " " + m_Outputs[i].given +
                          " would overwrite the input script " + request.inputScript + " (they are the same file)");
    }
    // Two outputs in one file: one would be lost to the other.
    for (int i = 0; i < kPlayerOutputCount; ++i)
    {
        for (int j = i + 1; j < kPlayerOutputCount; ++j)
        {
            if (identities[i].empty() || identities[j].empty())
                continue;
            bool same = identities[i] == identities[j];
            if (j == kScreenshotSeriesOutput && i != kScreenshotSeriesOutput)
                same = RealFolder(FolderOfPath(m_Outputs[i].target)) == identities[j] && IsSeriesPictureName(NameOfPath(m_Outputs[i].target));
            if (same)
                return refuse(std::string("vexel-player: ") + kOptionNames[i] + " " + m_Outputs[i].given + " and " +
                              kOptionNames[j] + " " + m_Outputs[j].given + " are the same file: each output needs one of its own");
        }
    }

    // Every check passed. The log holds a start-up that fails too: it is in
    // place at once.
    bool pipes = false;
    for (Output& output : m_Outputs)
    {
        struct stat status;
        if (output.held >= 0 && fstat(output.held, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)))
            pipes = true;
    }
    // A pipe whose reader goes away fails the writes (said as such) rather
    // than ending the player.
    if (pipes)
        signal(SIGPIPE, SIG_IGN);
    for (PlayerOutput which : {kLogOutput, kRecordingOutput})
    {
        Output& output = m_Outputs[which];
        if (!Has(which))
            continue;
        output.cookie = new Stream();
        // The recording is kept in memory: the file it names is left as it
        // is until start-up has gone through.
        output.cookie->holding = which == kRecordingOutput;
        if (output.held >= 0)
            output.cookie->file = output.held;
        else if (which == kLogOutput)
            output.cookie->file = OpenInPlace(output.target);
        if (which == kLogOutput && output.cookie->file < 0)
            return refuse(std::string("vexel-player: cannot write ") + kWhat[which] + output.given + ": " + std::strerror(errno));
        output.cookie->ownsFile = true;
        output.held = -1;
        output.stream = Stream::Open(output.cookie);
        if (output.stream == nullptr)
            return refuse(std::string("vexel-player: cannot write ") + kWhat[which] + output.given + ": " + std::strerror(errno));
        // Whole lines reach the file as they are written, so that a crash
        // keeps what came before it.
        setvbuf(output.stream, nullptr, _IOLBF, 0);
    }
    if (Has(kScreenshotSeriesOutput))
    {
        std::error_code error;
        std::filesystem::create_directories(m_Outputs[kScreenshotSeriesOutput].target, error);
        if (error)
            return refuse("vexel-player: cannot make the screenshot folder " + m_Outputs[kScreenshotSeriesOutput].absolute + ": " +
                          error.message());
    }
    return std::string();
}

void PlayerOutputs::CommitRecording()
{
    Output& output = m_Outputs[kRecordingOutput];
    if (output.stream == nullptr || m_RecordingCommitted)
        return;
    m_RecordingCommitted = true;
    fflush(output.stream);
    Stream& s = *output.cookie;
    s.holding = false;
    if (s.error != 0)
        return;
    // A device or a pipe held from the start is written in place. A file
    // is replaced whole by a new one holding what start-up recorded: a kill
    // at any moment leaves the old recording or the new, never a new head
    // on the old one's tail; the rest of the run then grows the new file.
    if (s.file < 0)
    {
        s.error = WriteDurableFile(output.target, s.held.data(), s.held.size());
        if (s.error == 0)
        {
            s.file = open(output.target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
            if (s.file < 0)
                s.error = errno;
        }
    }
    else
        s.error = WriteAllTo(s.file, s.held.data(), s.held.size());
    s.held.clear();
    s.held.shrink_to_fit();
}

std::string PlayerOutputs::WriteFrameTimes(const std::string& text)
{
    Output& output = m_Outputs[kFrameTimesOutput];
    if (!Has(kFrameTimesOutput))
        return std::string();
    int error = 0;
    if (output.held >= 0)
    {
        error = WriteAllTo(output.held, text.data(), text.size());
        if (close(output.held) != 0 && errno != EINTR && error == 0)
            error = errno;
        output.held = -1;
    }
    else
        error = WriteDurableFile(output.absolute, text.data(), text.size());
    if (error == 0)
        return std::string();
    return std::string("vexel-player: cannot write ") + kWhat[kFrameTimesOutput] + output.absolute + ": " + std::strerror(error);
}

int PlayerOutputs::WritePicture(const std::string& path, const void* data, size_t size)
{
    const Output& output = m_Outputs[kScreenshotOutput];
    if (output.held >= 0 && path == output.absolute)
        return WriteAllTo(output.held, data, size);
    return WriteDurableFile(path, data, size);
}

std::string PlayerOutputs::CloseRecording(int recorderError)
{
    Output& output = m_Outputs[kRecordingOutput];
    if (output.stream == nullptr)
        return std::string();
    fclose(output.stream);
    output.stream = nullptr;
    const int error = recorderError != 0 ? recorderError : output.cookie->error;
    if (!m_RecordingCommitted || error == 0)
        return std::string();
    return std::string("vexel-player: cannot write ") + kWhat[kRecordingOutput] + output.given + ": " + std::strerror(error);
}

std::string PlayerOutputs::CloseLog()
{
    Output& output = m_Outputs[kLogOutput];
    if (output.stream == nullptr)
        return std::string();
    fclose(output.stream);
    output.stream = nullptr;
    if (output.cookie->error == 0)
        return std::string();
    return std::string("vexel-player: cannot write ") + kWhat[kLogOutput] + output.given + ": " + std::strerror(output.cookie->error);
}
