/*
 * Stores and reads typed preferences by passing each call to the platform's store, with no cache
 * here. Setters first consult an optional process-wide accept function, while reads, deletion and
 * synchronising bypass it. Getters compare the stored kind with the requested one and never
 * convert.
 */
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PlatformPrefs.h"

namespace
{
    PlayerPrefsAcceptFunction gAccept = nullptr;

    bool Accepts(const std::string& key)
    {
        // With no function installed, each key is accepted.
        return gAccept == nullptr || gAccept(key);
    }
}

void SetPlayerPrefsAcceptFunction(PlayerPrefsAcceptFunction function)
{
    gAccept = function;
}

bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    if (!Accepts(key))
        return false;
    SetPlatformPrefsInteger(key, value);
    return true;
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    if (!Accepts(key))
        return false;
    SetPlatformPrefsFloat(key, value);
    return true;
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    if (!Accepts(key))
        return false;
    SetPlatformPrefsString(key, value);
    return true;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    PlatformPrefsValue value;
    // Both a missing key and another kind end in the default: after SetFloat("a", 2.0f),
    // GetInt("a", 7) gives 7.
    if (GetPlatformPrefsValue(key, value) && value.kind == PlatformPrefsValue::kInteger)
        return static_cast<int>(value.integer);
    return defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    PlatformPrefsValue value;
    if (GetPlatformPrefsValue(key, value) && value.kind == PlatformPrefsValue::kFloat)
        return value.number;
    return defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    PlatformPrefsValue value;
    if (GetPlatformPrefsValue(key, value) && value.kind == PlatformPrefsValue::kString)
        return value.text;
    return defaultValue;
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    PlatformPrefsValue value;
    // The kind is ignored, so a key can exist while a getter of another type still returns its
    // default.
    return GetPlatformPrefsValue(key, value);
}

void PlayerPrefs::DeleteAll()
{
    // Removes the keys one by one and does not synchronise; that stays a separate call.
    for (const std::string& key : GetPlatformPrefsKeys())
        DeletePlatformPrefsKey(key);
}

void PlayerPrefs::Synchronize()
{
    SynchronizePlatformPrefs();
}
