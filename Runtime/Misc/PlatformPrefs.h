#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The platform's store of the player's preferences: typed values by key,
// kept by the platform in its own way and written out on Synchronize. The
// engine reaches it only through these functions; the platform layer
// defines them (PlatformDependent/Linux/Prefs on this one) and is linked in
// with the engine, as it is for the graphics window.
struct PlatformPrefsValue
{
    // A stored flag reads as an integer.
    enum Kind : uint8_t
    {
        kInteger = 1,
        kFloat = 2,
        kString = 3,
    };

    Kind kind = kInteger;
    int64_t integer = 0; // kInteger
    float number = 0.0f; // kFloat
    std::string text;    // kString, UTF-8 bytes
};

// False when the key has no value. Every call reaches the store in use at
// that moment (another product's, or a folder a test set, may have taken
// its place since the last one).
bool GetPlatformPrefsValue(const std::string& key, PlatformPrefsValue& out);
void SetPlatformPrefsInteger(const std::string& key, int64_t value);
void SetPlatformPrefsFloat(const std::string& key, float value);
void SetPlatformPrefsString(const std::string& key, const std::string& utf8);
void DeletePlatformPrefsKey(const std::string& key);
// A snapshot of the keys, in the store's order.
std::vector<std::string> GetPlatformPrefsKeys();
void SynchronizePlatformPrefs();
// The product whose store the calls reach from now on (the store of the
// previous one is written out first).
void SetPlatformPrefsProductName(const std::string& product);
// The platform's folder for what can be made again, for one product or one
// kind of cache (a verdict kept so that it need not be asked again).
std::string GetPlatformCachesFolder(const std::string& name);
