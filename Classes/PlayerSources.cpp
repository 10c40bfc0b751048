/*
 * Turns a path into either its whole content or a one-line reason for refusing it, and looks over
 * a data folder for entries that could not be read whole. ReadPlayerSource opens the path once and
 * picks a reader by the kind of the open file: ReadFile for a regular file, ReadStream for what is
 * neither a file nor a folder. Both append to the caller's string and keep it within the byte
 * limit. CheckDataFolderSources reads no file content; it judges entries by stat and access and
 * stops at the first problem.
 */
#include "Classes/PlayerSources.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Only a whole number of MiB is shortened, so the printed bound is exact: 33554432 gives "32
    // MiB", while 1572864 (one and a half) gives "1572864 bytes".
    std::string SizeText(unsigned long long bytes)
    {
        if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0)
            return std::to_string(bytes >> 20) + " MiB";
        return std::to_string(bytes) + " bytes";
    }

    std::string TooLarge(const std::string& path, const char* what, size_t maxBytes)
    {
        return path + ": more than " + SizeText(maxBytes) + ", which is more than " + what + " may be";
    }

    // The steady clock does not follow changes of the system time, so ReadStream's deadline cannot
    // be moved by them. Only the difference between two readings has a meaning.
    double Seconds()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // Tests the characters from `from` up to but not including `to`. An empty range is false, so
    // "level" with no number after it is not a level file, while "level12" is.
    bool Digits(const std::string& text, size_t from, size_t to)
    {
        if (from >= to)
            return false;
        for (size_t i = from; i < to; ++i)
            if (text[i] < '0' || text[i] > '9')
                return false;
        return true;
    }

    // Names the engine reads as files: mainData, levelN, sharedassetsN.assets,
    // the built-in resources and any name with an extension.
    bool IsDataFileName(const std::string& name)
    {
        static const std::string kShared = "sharedassets", kAssets = ".assets";
        if (name == "mainData" || name == "vexel default resources" || name.find('.') != std::string::npos)
            return true;
        if (name.compare(0, 5, "level") == 0 && Digits(name, 5, name.size()))
            return true;
        return name.size() > kShared.size() + kAssets.size() && name.compare(0, kShared.size(), kShared) == 0 &&
               name.compare(name.size() - kAssets.size(), kAssets.size(), kAssets) == 0 &&
               Digits(name, kShared.size(), name.size() - kAssets.size());
    }

    const char* KindOf(mode_t mode)
    {
        if (S_ISDIR(mode))
            return "a folder";
        if (S_ISFIFO(mode))
            return "a pipe";
        if (S_ISCHR(mode))
            return "a device";
        if (S_ISBLK(mode))
            return "a disk (a block device)";
        if (S_ISSOCK(mode))
            return "a socket";
        return "not a file";
    }

    // A file: read to its end, never past the bound (it may grow while it
    // is read, or be cut: what is there at the end is what is read).
    PlayerSourceResult ReadFile(int file, const std::string& path, const char* what, size_t maxBytes, std::string& content,
                                std::string& error)
    {
        char buffer[65536];
        for (;;)
        {
            const ssize_t n = read(file, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                error = path + ": cannot be read: " + std::strerror(errno);
                return kPlayerSourceRefused;
            }
            if (n == 0)
                return kPlayerSourceRead;
            // Tested before appending, so the content never grows past the bound; exactly maxBytes
            // is still accepted.
            if (content.size() + size_t(n) > maxBytes)
            {
                error = TooLarge(path, what, maxBytes);
                return kPlayerSourceRefused;
            }
            content.append(buffer, size_t(n));
        }
    }

    // A pipe or a device: read only when it has something (a FIFO that no
    // writer has opened yet has nothing and no end), in short waits so that
    // the caller's flag is seen, until its end, the size bound or the time
    // bound.
    PlayerSourceResult ReadStream(int file, const std::string& path, const char* what, const PlayerSourceLimits& limits,
                                  const volatile sig_atomic_t* stop, std::string& content, std::string& error)
    {
        // One deadline covers the whole source, not each wait: a writer that sends a byte now and
        // then without ending is still refused when the time is up.
        const double deadline = Seconds() + limits.maxSeconds;
        char buffer[65536];
        for (;;)
        {
            if (stop != nullptr && *stop)
                return kPlayerSourceInterrupted;
            const double left = deadline - Seconds();
            if (left <= 0.0)
            {
                char seconds[32];
                snprintf(seconds, sizeof seconds, "%g", limits.maxSeconds);
                error = path + ": " + (content.empty() ? "nothing came" : "it did not end") + " within " + seconds +
                        " s (a pipe or a device is read only while something writes it)";
                return kPlayerSourceRefused;
            }
            pollfd wait = {file, POLLIN, 0};
            // Waits about a tenth of a second at most: 10 s left gives 0.1 * 1000 + 1 = 101 ms.
            // The added 1 keeps the timeout above zero near the deadline (0.0004 s left gives 1
            // ms), where poll would otherwise return at once and the loop would spin.
            const int slice = int(std::min(left, 0.1) * 1000.0) + 1;
            const int ready = poll(&wait, 1, slice);
            if (ready < 0 && errno != EINTR)
            {
                error = path + ": cannot be read: " + std::strerror(errno);
                return kPlayerSourceRefused;
            }
            if (ready <= 0)
                continue;
            const ssize_t n = read(file, buffer, sizeof buffer);
            // Readiness is no promise: another reader may have taken the bytes first, and the
            // non-blocking read then gives EAGAIN.
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n < 0)
            {
                error = path + ": cannot be read: " + std::strerror(errno);
                return kPlayerSourceRefused;
            }
            if (n == 0)
                return kPlayerSourceRead;
            if (content.size() + size_t(n) > limits.maxBytes)
            {
                error = TooLarge(path, what, limits.maxBytes);
                return kPlayerSourceRefused;
            }
            content.append(buffer, size_t(n));
        }
    }
}

// The content is left empty unless the result is kPlayerSourceRead. `error` is written only on a
// refusal, so after an interruption it still holds what the caller had in it.
PlayerSourceResult ReadPlayerSource(const std::string& path, const char* what, const PlayerSourceLimits& limits,
                                    const volatile sig_atomic_t* stop, std::string& content, std::string& error)
{
    content.clear();
    // Not blocking: opening a FIFO for reading would wait for a writer,
    // deaf to signals.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0)
    {
        error = path + ": cannot be read: " + (errno == ENXIO ? std::string("it is a socket") : std::string(std::strerror(errno)));
        return kPlayerSourceRefused;
    }
    struct stat status;
    PlayerSourceResult result = kPlayerSourceRefused;
    // The open descriptor is examined, not the path, so the kind and size belong to the very file
    // that is read even if the name is replaced meanwhile.
    if (fstat(file, &status) != 0)
        error = path + ": cannot be read: " + std::strerror(errno);
    else if (S_ISDIR(status.st_mode))
        error = path + ": is a folder, not " + what;
    else if (S_ISREG(status.st_mode) && (unsigned long long)status.st_size > limits.maxBytes)
        error = TooLarge(path, what, limits.maxBytes);
    else if (S_ISREG(status.st_mode))
    {
        // For a regular file the flag was needed for the open alone. ReadFile repeats only after
        // EINTR, so an EAGAIN would refuse the file.
        fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
        result = ReadFile(file, path, what, limits.maxBytes, content, error);
    }
    else
        result = ReadStream(file, path, what, limits, stop, content, error);
    close(file);
    if (result != kPlayerSourceRead)
        content.clear();
    return result;
}

// Returns the first problem in the order readdir gives, which is not sorted, so with several bad
// entries any one of them may be named.
std::string CheckDataFolderSources(const std::string& folder, size_t maxBytes)
{
    for (const char* sub : {"", "/Managed"})
    {
        const std::string where = folder + sub;
        DIR* dir = opendir(where.c_str());
        if (dir == nullptr)
            continue;
        std::string problem;
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = where + "/" + name;
            struct stat status;
            // stat follows links, so a link to a pipe or a folder is judged as that pipe or
            // folder.
            if (stat(path.c_str(), &status) != 0)
            {
                // A dangling link is a missing file: start-up says so.
                continue;
            }
            // A folder in the place of a data file is refused.
            const bool dataName = *sub != '\0' || IsDataFileName(name);
            // In Managed any folder is refused. In the data folder itself one named "Resources" is
            // passed over, while one named "level0" goes on to the test below and is refused.
            if (S_ISDIR(status.st_mode) && !dataName)
                continue;
            if (!S_ISREG(status.st_mode))
                problem = std::string("it is ") + KindOf(status.st_mode) + ", not a file";
            else if ((unsigned long long)status.st_size > maxBytes)
                problem = "it is larger than " + SizeText(maxBytes) + ", more than the player reads";
            else if (access(path.c_str(), R_OK) != 0)
                problem = std::strerror(errno);
            if (!problem.empty())
            {
                closedir(dir);
                return "vexel-player: the data folder's file " + path + " cannot be read: " + problem;
            }
        }
        closedir(dir);
    }
    return std::string();
}
