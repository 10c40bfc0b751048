#pragma once
#include <cstdio>
#include <set>
#include <string>

// A thin stdio stream with its own idea of the position. Relative paths are
// resolved against the process-wide current directory.
class File
{
public:
    enum Permission
    {
        kReadPermission = 0,      // "rb"
        kWritePermission = 1,     // "wb"
        kReadWritePermission = 2, // "r+b"
        kAppendPermission = 3,    // "ab"
    };

    enum Behavior
    {
        kNormalBehavior = 0,
        kSilentReturnOnOpenFail = 1,
        kRetryOnOpenFail = 2, // up to 5 attempts, 0.2 s apart
    };

    enum LockMode
    {
        kSharedLock = 1,    // LOCK_SH
        kExclusiveLock = 2, // LOCK_EX
        kUnlock = 8,        // LOCK_UN
    };

    File();
    // Releases the path only: owners close the stream themselves first.
    ~File();

    bool Open(const std::string& path, int permission, int behavior = kNormalBehavior);
    // False when buffered data could not be written out.
    bool Close();

    int Read(int position, void* buffer, int count);
    // Reads at an offset without moving the stream's position (pread): the
    // bytes read, fewer only at the end of the file or on an error.
    size_t ReadAt(size_t position, void* buffer, size_t count);
    bool Write(const void* buffer, int count);
    bool Write(int position, const void* buffer, int count);

    // Advisory lock on the stream's descriptor.
    bool Lock(int lockMode, bool block);

    bool IsOpen() const { return m_File != nullptr; }
    int GetPosition() const { return m_Position; }
    const std::string& GetPath() const { return m_Path; }

private:
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int m_Position;
    std::string m_Path;
    FILE* m_File;
};

bool IsAbsoluteFilePath(const std::string& path);
std::string PathToAbsolutePath(const std::string& path);
const std::string& GetCurrentDirectory();
void SetCurrentDirectory(const std::string& path);

bool IsFileCreated(const std::string& path);
bool IsDirectoryCreated(const std::string& path);
bool CreateDirectory(const std::string& path);
bool DeleteFileOrDirectory(const std::string& path);
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& paths);
bool IsFileOrFolderLocked(const std::string& path);
int GetFileLength(const std::string& path);

bool ReadStringFromFile(std::string* outData, const std::string& path);
bool ReadFromFile(const std::string& path, void* buffer, int length);
// False when the file cannot be opened, written or closed; `failure` then
// gets the system's reason (an errno).
bool WriteBytesToFile(const void* data, int length, const std::string& path, int* failure = nullptr);

// Creates a folder and any missing parents; true when the folder exists afterwards.
bool CreateDirectoryRecursive(const std::string& path);

// Where the platform keeps the application and the user's folders. The
// platform layer installs it at start-up; without it every folder is unknown
// (empty).
struct PlayerFolderSource
{
    std::string (*GetBundlePath)();
    std::string (*GetDocumentsPath)();
    std::string (*GetCachesPath)();
};
void SetPlayerFolderSource(const PlayerFolderSource* source);

// The application's data folder: the folder the player runs (whatever it is
// called, as SetDataFolder gave it), or else the bundle path joined with
// "Data".
std::string GetDataFolder();
// The data folder the player runs; empty forgets it.
void SetDataFolder(const std::string& folder);
// The user's documents and caches folders, created when missing; empty when
// the platform has none or it cannot be created.
std::string GetPersistentDataPath();
std::string GetTemporaryCachePath();
