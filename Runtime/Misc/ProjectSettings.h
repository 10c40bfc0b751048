/*
 * Declares the player build's settings as one manager object whose fields are mostly public and
 * carry their defaults in place. Serialization fills the fields, CheckConsistency corrects them,
 * and other code then reads them directly or through the accessors. Two strings, the absolute URL
 * and the src value, stay outside the stored data and are reached through their getters and
 * setters.
 */
#pragma once
#include "Runtime/BaseClasses/GameManager.h"

#include <string>

// Which display aspect ratios a desktop build offered; stored, not used here.
struct AspectRatios
{
    bool m_Others = true;
    bool m_4_3 = true;
    bool m_5_4 = true;
    bool m_16_10 = true;
    bool m_16_9 = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    // Holds because the struct has nothing but bools; adding an object reference would make this
    // answer wrong.
    static constexpr bool MightContainPPtr() { return false; }
    // The body is in ProjectSettings.cpp, so code that instantiates it has to be there too.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Project-wide settings of the player build.
class PlayerSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PlayerSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(PlayerSettings)
public:
    PlayerSettings(BaseAllocator* allocator, ObjectCreationMode mode);
    ~PlayerSettings() override;

    // Empty on purpose of the override: waking applies nothing, and the base version is not
    // called.
    void WakeUp(int mode) override {}
    void CheckConsistency() override;

    // Orientation index 0 portrait, 1 portrait upside down, 2 landscape
    // right, 3 landscape left.
    bool GetAutorotationAllowed(int orientation) const;

    bool GetRunInBackground() const { return runInBackground; }
    // Changes the same member that Transfer stores, so the loaded value is overwritten in memory.
    void SetRunInBackground(bool run) { runInBackground = run; }
    const std::string& GetAbsoluteURL() const { return m_AbsoluteURL; }
    void SetAbsoluteURL(const std::string& url) { m_AbsoluteURL = url; }
    const std::string& GetSrcValue() const { return m_SrcValue; }
    void SetSrcValue(const std::string& value) { m_SrcValue = value; }

    std::string companyName;
    std::string productName;
    bool AndroidProfiler = false;
    int defaultScreenOrientation = 0;
    int targetDevice = 2;
    int targetPlatform = 1;
    int targetResolution = 0;
    int defaultScreenWidth = 1024;
    int defaultScreenHeight = 768;
    int defaultScreenWidthWeb = 600;
    int defaultScreenHeightWeb = 450;
    int displayResolutionDialog = 1;
    AspectRatios m_SupportedAspectRatios;
    // CheckConsistency keeps this within 0..2.
    int m_RenderingPath = 1;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = false;
    bool defaultIsFullScreen = false;
    bool useAlphaInDashboard = false;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool overrideIPodMusic = false;
    bool usePlayerLog = true;
    bool reservedFlag = false;
    bool xboxSkinOnGPU = true;

private:
    std::string m_AbsoluteURL;
    std::string m_SrcValue;

public:
    // Stored between productName and defaultScreenWidth, despite being declared last.
    std::string reservedString;
};

PlayerSettings& GetPlayerSettings();
PlayerSettings* GetPlayerSettingsPtr();
