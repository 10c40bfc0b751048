// The local game service's store read from untrusted bytes (a damaged or
// edited file): what it reads (every valid entry; the invalid ones are
// skipped) is written again and must read back the same; a file that is no
// store at all is set aside and the service starts empty.
#include "PlatformDependent/Plugins/GameServiceStore.h"
#include "Runtime/Utilities/StoredFiles.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

namespace
{
    bool SameScores(const std::vector<GameServiceScoreEntry>& a, const std::vector<GameServiceScoreEntry>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].playerId != b[i].playerId || a[i].value != b[i].value || a[i].alias != b[i].alias)
                return false;
        return true;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareFuzzTarget(false);
    const std::string& folder = FuzzScratchFolder("store");
    if (folder.empty())
        return 0;
    const std::string file = folder + "/store.json";
    std::remove((file + ".damaged").c_str());
    if (!WriteFuzzFile(file, data, size))
        return 0;

    GameServiceStore store(file);
    store.Load();
    std::map<std::string, std::vector<GameServiceScoreEntry>> scores;
    for (const auto& title : store.GetCategoryTitles())
        scores[title.second] = store.GetScores(title.second);
    store.ReportScore({"fuzz", "p", "P", 1, 0.0});
    store.ReportAchievement("fuzz", 50.0, 0.0);
    if (!store.Save())
        return 0;
    // The store is written by the background saves' writer.
    WaitForBackgroundSaves();
    GameServiceStore again(file);
    again.Load();
    for (const auto& category : scores)
        if (category.first != "fuzz" && !SameScores(category.second, again.GetScores(category.first)))
            std::abort(); // what was written does not read back
    if (again.GetScores("fuzz").empty() || again.GetAchievements().size() != store.GetAchievements().size())
        std::abort(); // what was written does not read back
    return 0;
}
