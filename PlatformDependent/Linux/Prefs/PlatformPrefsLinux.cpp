#include "Runtime/Misc/PlatformPrefs.h"
#include "PlatformDependent/Linux/Prefs/UserDefaults.h"

// The engine's preferences are the standard user defaults, asked for anew
// on every call: the store may have been replaced between two calls.

bool GetPlatformPrefsValue(const std::string& key, PlatformPrefsValue& out)
{
    const UserDefaultsValue* value = GetStandardUserDefaults().ObjectForKey(key);
    if (value == nullptr)
        return false;
    switch (value->kind)
    {
    case UserDefaultsValue::kInteger:
    case UserDefaultsValue::kBoolean:
        out.kind = PlatformPrefsValue::kInteger;
        out.integer = value->integer;
        break;
    case UserDefaultsValue::kFloat:
        out.kind = PlatformPrefsValue::kFloat;
        out.number = value->number;
        break;
    case UserDefaultsValue::kString:
        out.kind = PlatformPrefsValue::kString;
        out.text = value->text;
        break;
    }
    return true;
}

void SetPlatformPrefsInteger(const std::string& key, int64_t value)
{
    GetStandardUserDefaults().SetInteger(key, value);
}

void SetPlatformPrefsFloat(const std::string& key, float value)
{
    GetStandardUserDefaults().SetFloat(key, value);
}

void SetPlatformPrefsString(const std::string& key, const std::string& utf8)
{
    GetStandardUserDefaults().SetString(key, utf8);
}

void DeletePlatformPrefsKey(const std::string& key)
{
    GetStandardUserDefaults().RemoveObjectForKey(key);
}

std::vector<std::string> GetPlatformPrefsKeys()
{
    return GetStandardUserDefaults().GetKeys();
}

// The frame that saves never waits for the disk: the writer thread does.
void SynchronizePlatformPrefs()
{
    GetStandardUserDefaults().SynchronizeInBackground();
}

void SetPlatformPrefsProductName(const std::string& product)
{
    SetUserDefaultsProductName(product);
}

std::string GetPlatformCachesFolder(const std::string& name)
{
    return GetUserCachesFolder(name);
}
