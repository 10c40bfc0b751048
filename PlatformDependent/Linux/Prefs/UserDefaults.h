#pragma once
#include "Runtime/Utilities/StoredFiles.h"

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// The player's user defaults: a small typed key-value store kept in one file.
// Values live in memory; a synchronisation writes the whole store as one
// durable file (StoredFiles.h, DurableFile.h), so the file on disk is always either the
// previous complete store or the new one.

struct UserDefaultsValue
{
    // The stored kind plays the part of a number's type encoding: readers
    // decide from it whether a value counts as an integer, a float or a string.
    enum Kind : uint8_t
    {
        kInteger = 1,
        kBoolean = 2,
        kFloat = 3,
        kString = 4,
    };

    Kind kind = kInteger;
    int64_t integer = 0;   // kInteger, kBoolean (0 or 1)
    float number = 0.0f;   // kFloat
    std::string text;      // kString, UTF-8 bytes
};

class UserDefaults
{
public:
    explicit UserDefaults(std::string filePath);

    const std::string& GetFilePath() const { return m_FilePath; }

    // nullptr when the key has no value.
    const UserDefaultsValue* ObjectForKey(const std::string& key);

    void SetInteger(const std::string& key, int64_t value);
    void SetBool(const std::string& key, bool value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& utf8);
    void RemoveObjectForKey(const std::string& key);

    // A snapshot of the keys, in the store's order.
    std::vector<std::string> GetKeys();

    // Writes the store when it changed since it was read or last written
    // (or its last save failed), through the background saves' writer, and
    // waits for it. On failure the file keeps
    // its previous content, the error is logged, the values stay in memory
    // and a later call tries again.
    bool Synchronize();
    // The same, written by the background saves' writer: the caller does not
    // wait for the disk. A save that fails is reported by the writer and
    // made again at the next call.
    void SynchronizeInBackground();
    // What the store's saves have come to: whether one is still to be
    // written, and what the last one that ended did (made, in place,
    // failed, kept as another program's; unreadable for a file that could
    // not be read, which is never saved over). What the game reads to say
    // what a save of the preferences came to.
    StoredFileState GetSaveState() const { return GetStoredFileState(m_FilePath); }

private:
    // The file is there but could not be read: kept, said in the log and to
    // the player, never written over.
    void KeepUnreadable(int error);
    bool CanBeWritten();
    void LoadIfNeeded();
    void Load();
    void Store(const std::string& key, UserDefaultsValue value);
    void MarkChanged() { m_Dirty = true; }

    std::string m_FilePath;
    std::map<std::string, UserDefaultsValue> m_Values;
    bool m_Loaded = false;
    bool m_Dirty = false;
    // The file exists but could not be read: it is never written over.
    bool m_Unreadable = false;
};

// The folder the standard store lives in: $XDG_DATA_HOME/vexel/<product>/,
// with $HOME/.local/share standing in for an unset XDG_DATA_HOME (and the
// account's home folder for an unset HOME). A product
// name that is not one plain folder name ("", ".", "..", one with "/") is
// made into one.
std::string GetUserDefaultsFolder(const std::string& product);
// The product's cache folder: $XDG_CACHE_HOME/vexel/<product>, with
// $HOME/.cache standing in; the product made a folder name as above.
std::string GetUserCachesFolder(const std::string& product);

// Makes FOLDER this process's alone for as long as it lives (a lock on the
// folder, which goes with the process however it ends): 0, EWOULDBLOCK
// when another process has it, or the errno that kept the folder from being
// made or locked (then nothing is claimed: the saves say what fails).
int ClaimUserDataFolder(const std::string& folder);

// The file name of the store inside its folder.
extern const char* const kUserDefaultsFileName;

// The process-wide store that the engine's preferences use (synchronised
// in the background). It is created on first use in
// GetUserDefaultsFolder(product name) (product "player" unless set). Changing the product or the folder synchronises and drops the current
// store; the next use opens the store of the new place. An empty folder goes
// back to the product's folder (tests point the store at a folder of their own).
UserDefaults& GetStandardUserDefaults();
void SetUserDefaultsProductName(const std::string& product);
void SetUserDefaultsFolder(const std::string& folder);

