#pragma once
#include <string>

// What the Application bindings need of level loading: which level is
// loaded, whether one is loading, the loaded asset-bundle levels and the
// loading thread's priority. The level loader installs its own; until then
// level 0 counts as loaded, nothing loads and the priority stays at normal.
class LevelServices
{
public:
    virtual ~LevelServices() {}
    virtual int GetLoadedLevelIndex() { return 0; }
    virtual bool IsLoadingLevel() { return false; }
    // Whether the persistent manager has "BuildPlayer-" + name loaded.
    virtual bool IsBuildPlayerLevelLoaded(const std::string& /*name*/) { return false; }
    virtual int GetLoadingPriority() { return 2; }
    virtual void SetLoadingPriority(int /*priority*/) {}
};

LevelServices& GetLevelServices();
// Not owned; null restores the defaults.
void SetLevelServices(LevelServices* services);
