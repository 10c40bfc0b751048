#include "PlatformDependent/Linux/Prefs/UserDefaults.h"
#include "Runtime/Utilities/StoredFiles.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const kUserDefaultsFileName = "prefs";

namespace
{
    // File layout, little-endian:
    //   "VXPF", u32 format version, u32 entry count,
    //   entries { u8 kind, u32 key length, key bytes, payload },
    //   u32 FNV-1a checksum of every byte before it.
    // Payloads: integer i64, boolean u8, float u32 bits, string u32 length + bytes.
    const char kMagic[4] = {'V', 'X', 'P', 'F'};
    const uint32_t kFormatVersion = 1;

    uint32_t Checksum(const std::string& bytes, size_t length)
    {
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < length; ++i)
        {
            hash ^= static_cast<unsigned char>(bytes[i]);
            hash *= 16777619u;
        }
        return hash;
    }

    void PutU32(std::string& out, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }

    void PutU64(std::string& out, uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }

    void PutBytes(std::string& out, const std::string& s)
    {
        PutU32(out, static_cast<uint32_t>(s.size()));
        out += s;
    }

    struct Reader
    {
        const std::string& data;
        size_t end;
        size_t pos = 0;
        bool ok = true;

        bool Need(size_t n)
        {
            if (!ok || end - pos < n)
                ok = false;
            return ok;
        }
        uint64_t Get(int bytes)
        {
            if (!Need(bytes))
                return 0;
            uint64_t v = 0;
            for (int i = 0; i < bytes; ++i)
                v |= static_cast<uint64_t>(static_cast<unsigned char>(data[pos + i])) << (8 * i);
            pos += bytes;
            return v;
        }
        std::string GetBytes()
        {
            uint32_t length = static_cast<uint32_t>(Get(4));
            if (!Need(length))
                return std::string();
            std::string s = data.substr(pos, length);
            pos += length;
            return s;
        }
    };

    std::string Serialize(const std::map<std::string, UserDefaultsValue>& values)
    {
        std::string out(kMagic, 4);
        PutU32(out, kFormatVersion);
        PutU32(out, static_cast<uint32_t>(values.size()));
        for (const auto& [key, value] : values)
        {
            out.push_back(static_cast<char>(value.kind));
            PutBytes(out, key);
            switch (value.kind)
            {
            case UserDefaultsValue::kInteger: PutU64(out, static_cast<uint64_t>(value.integer)); break;
            case UserDefaultsValue::kBoolean: out.push_back(value.integer ? 1 : 0); break;
            case UserDefaultsValue::kFloat:
            {
                uint32_t bits;
                std::memcpy(&bits, &value.number, 4);
                PutU32(out, bits);
                break;
            }
            case UserDefaultsValue::kString: PutBytes(out, value.text); break;
            }
        }
        PutU32(out, Checksum(out, out.size()));
        return out;
    }

    // Returns false (and leaves values empty) when the bytes are not a whole,
    // intact store.
    bool Deserialize(const std::string& data, std::map<std::string, UserDefaultsValue>& values, std::string& why)
    {
        values.clear();
        if (data.size() < 16 || std::memcmp(data.data(), kMagic, 4) != 0)
        {
            why = "not a preferences file";
            return false;
        }
        size_t body = data.size() - 4;
        Reader trailer{data, data.size(), body};
        if (static_cast<uint32_t>(trailer.Get(4)) != Checksum(data, body))
        {
            why = "checksum mismatch";
            return false;
        }
        Reader r{data, body, 4};
        uint32_t version = static_cast<uint32_t>(r.Get(4));
        if (version != kFormatVersion)
        {
            why = "unknown format version " + std::to_string(version);
            return false;
        }
        uint32_t count = static_cast<uint32_t>(r.Get(4));
        for (uint32_t i = 0; i < count && r.ok; ++i)
        {
            UserDefaultsValue value;
            uint8_t kind = static_cast<uint8_t>(r.Get(1));
            std::string key = r.GetBytes();
            switch (kind)
            {
            case UserDefaultsValue::kInteger: value.integer = static_cast<int64_t>(r.Get(8)); break;
            case UserDefaultsValue::kBoolean: value.integer = r.Get(1) ? 1 : 0; break;
            case UserDefaultsValue::kFloat:
            {
                uint32_t bits = static_cast<uint32_t>(r.Get(4));
                std::memcpy(&value.number, &bits, 4);
                break;
            }
            case UserDefaultsValue::kString: value.text = r.GetBytes(); break;
            default:
                why = "unknown value kind " + std::to_string(kind);
                values.clear();
                return false;
            }
            value.kind = static_cast<UserDefaultsValue::Kind>(kind);
            if (r.ok)
                values[key] = std::move(value);
        }
        if (!r.ok || r.pos != body)
        {
            why = "entry count does not match the file length";
            values.clear();
            return false;
        }
        return true;
    }

}

UserDefaults::UserDefaults(std::string filePath)
    : m_FilePath(std::move(filePath))
{
}

void UserDefaults::LoadIfNeeded()
{
    if (!m_Loaded)
    {
        m_Loaded = true;
        Load();
    }
}

void UserDefaults::Load()
{
    std::string data;
    if (const int error = ReadStoredFile(m_FilePath, data))
    {
        if (error != ENOENT)
            KeepUnreadable(error);
        else
            WatchStoredFile(m_FilePath, nullptr);
        return;
    }

    std::string why;
    if (!Deserialize(data, m_Values, why))
    {
        // Keep the damaged file beside the new one rather than overwrite it
        // at the next save: it is the only copy of what the player had. A
        // copy kept before may hold it too (the later damage came after a
        // fresh start): every copy keeps its own name.
        std::string keep = m_FilePath + ".corrupt";
        struct stat taken;
        for (int n = 2; lstat(keep.c_str(), &taken) == 0 && n < 100000; ++n)
            keep = m_FilePath + ".corrupt-" + std::to_string(n);
        if (rename(m_FilePath.c_str(), keep.c_str()) != 0)
        {
            // Not moved aside, the damaged file is still the only copy: the
            // next save must not write over it.
            const int error = errno;
            m_Unreadable = true;
            ErrorString("The player preferences '" + m_FilePath + "' are damaged (" + why + ") and could not be kept as '" + keep + "': " + strerror(error) + "; starting with empty preferences that are not saved over it");
            ReportUnreadableStoredFile(m_FilePath, error);
            return;
        }
        ErrorString("The player preferences '" + m_FilePath + "' are damaged (" + why + "); starting with empty preferences, the damaged file is kept as '" + keep + "'");
        WatchStoredFile(m_FilePath, nullptr);
        return;
    }
    // What this run saves replaces what it read, and nothing another
    // program puts there meanwhile.
    WatchStoredFile(m_FilePath, &data);
}

void UserDefaults::KeepUnreadable(int error)
{
    m_Unreadable = true;
    ErrorString("Could not read the player preferences '" + m_FilePath + "': " + StoredFileError(error) +
                "; the file is kept as it is and nothing is saved over it in this run");
    // The player is told as of a save that failed: the progress of this run
    // is not kept.
    ReportUnreadableStoredFile(m_FilePath, error);
}

const UserDefaultsValue* UserDefaults::ObjectForKey(const std::string& key)
{
    LoadIfNeeded();
    auto it = m_Values.find(key);
    return it == m_Values.end() ? nullptr : &it->second;
}

void UserDefaults::Store(const std::string& key, UserDefaultsValue value)
{
    LoadIfNeeded();
    m_Values[key] = std::move(value);
    MarkChanged();
}

void UserDefaults::SetInteger(const std::string& key, int64_t value)
{
    UserDefaultsValue v;
    v.kind = UserDefaultsValue::kInteger;
    v.integer = value;
    Store(key, std::move(v));
}

void UserDefaults::SetBool(const std::string& key, bool value)
{
    UserDefaultsValue v;
    v.kind = UserDefaultsValue::kBoolean;
    v.integer = value ? 1 : 0;
    Store(key, std::move(v));
}

void UserDefaults::SetFloat(const std::string& key, float value)
{
    UserDefaultsValue v;
    v.kind = UserDefaultsValue::kFloat;
    v.number = value;
    Store(key, std::move(v));
}

void UserDefaults::SetString(const std::string& key, const std::string& utf8)
{
    UserDefaultsValue v;
    v.kind = UserDefaultsValue::kString;
    v.text = utf8;
    Store(key, std::move(v));
}

void UserDefaults::RemoveObjectForKey(const std::string& key)
{
    LoadIfNeeded();
    if (m_Values.erase(key) != 0)
        MarkChanged();
}

std::vector<std::string> UserDefaults::GetKeys()
{
    LoadIfNeeded();
    std::vector<std::string> keys;
    keys.reserve(m_Values.size());
    for (const auto& entry : m_Values)
        keys.push_back(entry.first);
    return keys;
}

bool UserDefaults::Synchronize()
{
    LoadIfNeeded();
    // A save still on its way (or one that failed) is written first.
    WaitForBackgroundSaves();
    if (!m_Dirty && !HasFailedBackgroundSave(m_FilePath))
        return true;
    if (!CanBeWritten())
        return false;
    // Through the one writer, so that a failed save kept for its next
    // chance is never written after this newer one.
    SynchronizeInBackground();
    WaitForBackgroundSaves();
    if (HasFailedBackgroundSave(m_FilePath))
    {
        if (IsReplacedStoredFile(m_FilePath))
            return false;
        ErrorString("Could not write the player preferences '" + m_FilePath + "'; it is tried again at the next save");
        return false;
    }
    return true;
}

void UserDefaults::SynchronizeInBackground()
{
    LoadIfNeeded();
    // A save that failed is made again, changed or not.
    if (!m_Dirty && !HasFailedBackgroundSave(m_FilePath))
        return;
    if (!CanBeWritten())
        return;
    DurableFileOptions options;
    options.makeFolders = 0700;
    SaveFileInBackground(m_FilePath, Serialize(m_Values), options);
    m_Dirty = false;
}

bool UserDefaults::CanBeWritten()
{
    if (!m_Unreadable)
        return true;
    // What the file holds was never read: writing the store would replace
    // it with only this session's values.
    ErrorString("Could not write the player preferences '" + m_FilePath + "': the stored preferences could not be read, so they are not replaced");
    return false;
}

namespace
{
    // The product name comes from the content: it names exactly one folder
    // and never leads outside the store's base folder.
    std::string ProductFolderName(const std::string& product)
    {
        std::string name = product;
        for (char& c : name)
            if (c == '/' || c == '\0')
                c = '_';
        if (name.empty() || name == "." || name == "..")
            return "player";
        return name;
    }
}

namespace
{
    std::string UserBaseFolder(const char* variable, const char* underHome)
    {
        const char* xdg = getenv(variable);
        // The XDG base-directory rules treat relative values as invalid.
        if (xdg && xdg[0] == '/')
            return xdg;
        const char* home = getenv("HOME");
        if (home && home[0] == '/')
            return home + std::string(underHome);
        // No home in the environment: the account's own, never the working
        // folder (progress would go wherever the game was started from).
        std::vector<char> buffer(16384);
        passwd entry;
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
            found->pw_dir[0] == '/')
            return found->pw_dir + std::string(underHome);
        return std::string(home && home[0] ? home : ".") + underHome;
    }
}

std::string GetUserDefaultsFolder(const std::string& product)
{
    return UserBaseFolder("XDG_DATA_HOME", "/.local/share") + "/vexel/" + ProductFolderName(product);
}

std::string GetUserCachesFolder(const std::string& product)
{
    return UserBaseFolder("XDG_CACHE_HOME", "/.cache") + "/vexel/" + ProductFolderName(product);
}

int ClaimUserDataFolder(const std::string& folder)
{
    // Made as the first save would make it (only the player reads it).
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1))
    {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            break;
    }
    const int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return errno;
    if (flock(handle, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno == EAGAIN ? EWOULDBLOCK : errno;
        close(handle);
        return error;
    }
    // Held, never closed: the claim ends with the process.
    return 0;
}

namespace
{
    std::string gProductName = "player";
    std::string gFolderOverride;
    std::unique_ptr<UserDefaults> gStandard;

    void DropStandard()
    {
        if (gStandard)
            gStandard->Synchronize();
        gStandard.reset();
    }
}

UserDefaults& GetStandardUserDefaults()
{
    if (!gStandard)
    {
        std::string folder = gFolderOverride.empty() ? GetUserDefaultsFolder(gProductName) : gFolderOverride;
        gStandard.reset(new UserDefaults(folder + "/" + kUserDefaultsFileName));
    }
    return *gStandard;
}

void SetUserDefaultsProductName(const std::string& product)
{
    DropStandard();
    gProductName = product;
}

void SetUserDefaultsFolder(const std::string& folder)
{
    DropStandard();
    gFolderOverride = folder;
}

