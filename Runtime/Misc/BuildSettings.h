#pragma once
#include "Runtime/BaseClasses/GameManager.h"

#include <string>
#include <vector>

// One comparable number for an engine version string such as "3.4.0f5":
// major (two digits), minor, patch, release kind (d < a < b < final) and
// build number, four bits per digit.
SInt32 GetNumericVersion(const std::string& version);

// How the content was built: the levels in build order, dynamic batching and
// the version of the engine that built it.
class BuildSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(BuildSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(BuildSettings)
public:
    BuildSettings(BaseAllocator* allocator, ObjectCreationMode mode);
    ~BuildSettings() override;

    void WakeUp(int mode) override;

    std::string GetLevelPathName(int index) const;
    std::string GetLevelName(int index) const;
    int GetLevelIndex(const std::string& name) const;
    int GetLevelCount() const { return static_cast<int>(levels.size()); }
    SInt32 GetIntVersion() const { return m_IntVersion; }

    std::vector<std::string> levels;
    bool enableDynamicBatching = true;
    std::string m_Version = "1.6.0";

private:
    std::vector<std::string> m_LevelPaths;
    SInt32 m_IntVersion;
    // Stored by the builder for other platforms; read to stay in step, unused.
    bool m_UnusedFlags[7] = {};
    std::string m_UnusedString;
};

BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();
