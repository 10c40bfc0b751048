#pragma once
#include <string>

// The player's preferences: a typed layer over the user defaults. A value has
// the type it was stored with; reading it as another type gives the caller's
// default (an integer read as a float, a float read as an integer, a number
// read as a string).
class PlayerPrefs
{
public:
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);

    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());

    static bool HasKey(const std::string& key);
    static void DeleteAll();
    static void Synchronize();
};

// Test seam: a store that may refuse a value. When set, each setter first
// asks it; a refused value is not stored and the setter reports false. The
// platform's user defaults (nullptr) take every value.
typedef bool (*PlayerPrefsAcceptFunction)(const std::string& key);
void SetPlayerPrefsAcceptFunction(PlayerPrefsAcceptFunction function);
