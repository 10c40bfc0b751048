// The game's registration with the local game service read from untrusted
// bytes (a damaged or edited file in the data folder): every entry kept has
// a one-line identifier and title, none twice, and each is found again by
// its identifier.
#include "PlatformDependent/Plugins/GameServiceRegistration.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>

namespace
{
    bool OneLine(const std::string& text)
    {
        for (unsigned char c : text)
            if (c < 0x20 || c == 0x7f)
                return false;
        return true;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareFuzzTarget(false);
    const std::string& folder = FuzzScratchFolder("registration");
    if (folder.empty())
        return 0;
    const std::string file = folder + "/registration.json";
    if (!WriteFuzzFile(file, data, size))
        return 0;

    GameServiceRegistration registration;
    registration.Load(file);
    std::set<std::string> categories, titles, identifiers;
    for (const GameServiceLeaderboardInfo& b : registration.GetLeaderboards())
    {
        if (b.category.empty() || b.title.empty() || !OneLine(b.category) || !OneLine(b.title))
            std::abort(); // an entry kept that is not one
        if (!categories.insert(b.category).second || !titles.insert(b.title).second)
            std::abort(); // registered twice
        if (!registration.FindLeaderboardTitle(b.category) || *registration.FindLeaderboardTitle(b.category) != b.title)
            std::abort();
    }
    for (const GameServiceAchievementInfo& a : registration.GetAchievements())
    {
        if (a.identifier.empty() || a.title.empty() || !OneLine(a.title) || !OneLine(a.achievedDescription) ||
            !OneLine(a.unachievedDescription) || a.maximumPoints < 0)
            std::abort(); // an entry kept that is not one
        if (!identifiers.insert(a.identifier).second || registration.FindAchievement(a.identifier) != &a)
            std::abort(); // registered twice
    }
    return 0;
}
