#include "Classes/PlayerOutputs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    std::string FolderOf(const std::string& path)
    {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(path, error);
        if (error)
            absolute = path;
        return absolute.lexically_normal().parent_path().string();
    }

    // A temporary file beside PATH, made and opened for writing: its
    // descriptor (its name in `name`), or -1 with errno set.
    int MakeTemporaryBeside(const std::string& path, std::string& name)
    {
        std::string pattern = FolderOf(path) + "/." + std::filesystem::path(path).filename().string() + ".XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const int file = mkostemp(buffer.data(), O_CLOEXEC);
        if (file >= 0)
            name = buffer.data();
        return file;
    }

    // 0 when a byte can be written to a new file beside PATH, else the errno.
    int ProbeBeside(const std::string& path)
    {
        std::string name;
        const int file = MakeTemporaryBeside(path, name);
        if (file < 0)
            return errno;
        int error = 0;
        if (write(file, "", 1) != 1)
            error = errno != 0 ? errno : EIO;
        if (close(file) != 0 && error == 0)
            error = errno;
        unlink(name.c_str());
        return error;
    }
}

std::string CheckOutputWritable(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
    {
        if (errno != ENOENT)
            return std::strerror(errno);
        const int error = ProbeBeside(path);
        return error != 0 ? std::strerror(error) : std::string();
    }
    if (S_ISDIR(status.st_mode))
        return std::strerror(EISDIR);
    if (!S_ISREG(status.st_mode))
        return access(path.c_str(), W_OK) == 0 ? std::string() : std::strerror(errno);
    // The file itself must take writing (it is not truncated here)...
    const int file = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return std::strerror(errno);
    close(file);
    // ...and so must its folder, where it is written before it replaces the
    // old one.
    if (const int error = ProbeBeside(path))
        return std::string("no file can be made beside it (") + std::strerror(error) + ")";
    return std::string();
}

OutputFile::~OutputFile()
{
    if (m_File)
        fclose(m_File);
    if (!m_Committed && !m_Temporary.empty())
        unlink(m_Temporary.c_str());
}

int OutputFile::Open(const std::string& path)
{
    m_Path = path;
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    {
        // A device or a pipe has nothing to lose to truncation.
        m_File = fopen(path.c_str(), "w");
        m_Committed = true;
        return m_File ? 0 : errno;
    }
    const int file = MakeTemporaryBeside(path, m_Temporary);
    if (file < 0)
        return errno;
    // The mode a file made by the program would have had.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(file, 0666 & ~mask);
    m_File = fdopen(file, "w");
    if (m_File == nullptr)
    {
        const int error = errno;
        close(file);
        unlink(m_Temporary.c_str());
        m_Temporary.clear();
        return error;
    }
    return 0;
}

void OutputFile::Fail(int error)
{
    if (m_Error == 0)
        m_Error = error != 0 ? error : EIO;
}

void OutputFile::Commit()
{
    if (m_Committed)
        return;
    m_Committed = true;
    if (rename(m_Temporary.c_str(), m_Path.c_str()) != 0)
    {
        Fail(errno);
        // Kept under its temporary name: the run's output is not thrown away.
        return;
    }
    m_Temporary.clear();
}

void OutputFile::Write(const char* data, size_t size)
{
    if (m_File == nullptr || m_Error != 0)
        return;
    errno = 0;
    if (fwrite(data, 1, size, m_File) != size || fflush(m_File) != 0)
        Fail(errno);
}

void OutputFile::CheckStream()
{
    if (m_File && m_Error == 0 && ferror(m_File))
        Fail(errno);
}

int OutputFile::Close(bool commit)
{
    if (m_File)
    {
        errno = 0;
        if (fflush(m_File) != 0 || ferror(m_File))
            Fail(errno);
        errno = 0;
        if (fclose(m_File) != 0)
            Fail(errno);
        m_File = nullptr;
    }
    if (commit && m_Error == 0)
        Commit();
    if (!m_Committed && !m_Temporary.empty())
    {
        unlink(m_Temporary.c_str());
        m_Temporary.clear();
    }
    return m_Error;
}
