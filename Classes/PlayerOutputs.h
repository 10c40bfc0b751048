#pragma once
// The player's output files (--log, --record-input, --frame-times,
// --screenshot and the --screenshot-every folder). Each is checked before
// the run starts; an existing one is replaced only once the run has begun;
// every write and the close are checked, so that a lost output is said and
// never passes for a written one.
#include <cstdio>
#include <string>

// Whether PATH can be written, found out without changing it: "" when it can,
// else the reason in the system's words. A regular file, or a new one, must
// be in a folder that takes a new file (one byte is written to a temporary
// beside it and flushed: files of the kernel's own folders take an open for
// writing but no such file); a device or a pipe only needs to be writable.
std::string CheckOutputWritable(const std::string& path);

class OutputFile
{
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A file never put in place is removed; the one it would replace stays.
    ~OutputFile();

    // Opens PATH for writing: 0 or the errno. A regular file (or a new one)
    // is written under a temporary name beside it until Commit puts it in
    // place; a device or a pipe is written at once.
    int Open(const std::string& path);
    FILE* Stream() const { return m_File; }
    const std::string& GetPath() const { return m_Path; }

    // Puts the file in place of PATH (once; nothing to do for a device).
    void Commit();
    // Writes and flushes, noting a failure.
    void Write(const char* data, size_t size);
    // Checks the stream after writes made to it directly.
    void CheckStream();
    // Flushes and closes it, puts it in place when `commit` says so (else the
    // temporary is removed), and gives the first failure of its life: 0 or
    // the errno.
    int Close(bool commit);
    int GetError() const { return m_Error; }

private:
    void Fail(int error);

    std::string m_Path;
    std::string m_Temporary;
    FILE* m_File = nullptr;
    bool m_Committed = false;
    int m_Error = 0;
};
