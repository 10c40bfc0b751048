// Scripts find the main camera and convert between screen and world through
// it; level loads by an unknown name or index are logged and refused.
#include "tests/Managed/ScriptedEngineObjects.h"
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/GameObjectUtilityScripting.h"
#include "Runtime/Misc/PreloadManager.h"

#include <gtest/gtest.h>

inline namespace camera_bindings_tests
{
    class CameraBindings : public ::testing::Test
    {
    protected:
        void SetUp() override { StartScriptedEngineObjectsOnce(); }
    };
}

TEST_F(CameraBindings, TheMainCameraIsTheFirstEnabledOneTaggedSo)
{
    EXPECT_EQ(CallTestMethodForString("CameraFixtures", "Main", nullptr, 0), "none|On|True|True");
}

TEST_F(CameraBindings, ScreenAndWorldPointsConvertBothWays)
{
    // The screen is 128 pixels square, and the point 1,0,5 maps to 76.8,64,5 and back: 1 / 5 = 0.2
    // of the half width 64 puts x at 64 + 12.8, y stays at the centre and z keeps the depth of 5.
    EXPECT_EQ(CallTestMethodForString("CameraFixtures", "Conversions", nullptr, 0),
              "128x128|1000|1,0,5|76.8,64,5|1,0,5|0,0,0.3|0,0,1");
    EXPECT_EQ(CallTestMethodForString("CameraFixtures", "Destroyed", nullptr, 0), "NullReferenceException");
}

TEST_F(CameraBindings, LevelsTheBuildDoesNotListAreLoggedAndGiveNoOperation)
{
    LogRecorder log;
    EXPECT_EQ(CallTestMethodForString("LevelFixtures", "Unknown", nullptr, 0), "null");
    std::vector<LogEntry> refused = log.Containing("couldn't be loaded because it has not been added to the build settings.");
    // Stops the test when the count is wrong, because the lines below index both entries.
    ASSERT_EQ(refused.size(), 2u);
    // Twenty characters cover just the name and the index: a load by name is reported with index
    // -1, a load by index with an empty name.
    EXPECT_EQ(refused[0].message.substr(0, 20), "Level 'Nowhere' (-1)");
    EXPECT_EQ(refused[1].message.substr(0, 12), "Level '' (7)");
    EXPECT_FALSE(GetPreloadManager().HasPendingOperations());
}
