#include "Runtime/Misc/PlayerPrefs.h"
#include "PlatformDependent/Linux/Prefs/UserDefaults.h"

namespace
{
    PlayerPrefsAcceptFunction gAccept = nullptr;

    bool Accepts(const std::string& key)
    {
        return gAccept == nullptr || gAccept(key);
    }
}

void SetPlayerPrefsAcceptFunction(PlayerPrefsAcceptFunction function)
{
    gAccept = function;
}

// Every call asks for the standard store anew: the store may have been
// replaced (another product or folder) between two calls.

bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    if (!Accepts(key))
        return false;
    GetStandardUserDefaults().SetInteger(key, value);
    return true;
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    if (!Accepts(key))
        return false;
    GetStandardUserDefaults().SetFloat(key, value);
    return true;
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    if (!Accepts(key))
        return false;
    GetStandardUserDefaults().SetString(key, value);
    return true;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    const UserDefaultsValue* value = GetStandardUserDefaults().ObjectForKey(key);
    if (value == nullptr)
        return defaultValue;
    if (value->kind == UserDefaultsValue::kInteger || value->kind == UserDefaultsValue::kBoolean)
        return static_cast<int>(value->integer);
    return defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    const UserDefaultsValue* value = GetStandardUserDefaults().ObjectForKey(key);
    if (value != nullptr && value->kind == UserDefaultsValue::kFloat)
        return value->number;
    return defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    const UserDefaultsValue* value = GetStandardUserDefaults().ObjectForKey(key);
    if (value != nullptr && value->kind == UserDefaultsValue::kString)
        return value->text;
    return defaultValue;
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    return GetStandardUserDefaults().ObjectForKey(key) != nullptr;
}

void PlayerPrefs::DeleteAll()
{
    UserDefaults& defaults = GetStandardUserDefaults();
    std::vector<std::string> keys = defaults.GetKeys();
    for (const std::string& key : keys)
        defaults.RemoveObjectForKey(key);
}

void PlayerPrefs::Synchronize()
{
    GetStandardUserDefaults().Synchronize();
}
