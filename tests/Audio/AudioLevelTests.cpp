// The player runs a level the data builder made with an imported WAV clip:
// a play-on-awake source and a listener, and a script that logs what it
// sees of the source every frame. No sound card: the loopback device mixes
// by the test's clock.
#include "Classes/AppController.h"
#include "Classes/iPhone_GlesSupport.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Misc/TestPrefsFolder.h"
#include "tests/Support/FreshProcess.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace
{
    // Held both for the append in Record and for the copy in Lines, so a message logged on another
    // thread cannot change the vector while it is being read.
    std::mutex gLock;
    std::vector<std::string> gLines;

    void Record(const std::string& message, const std::string&, LogType)
    {
        std::lock_guard<std::mutex> lock(gLock);
        gLines.push_back(message);
    }

    // Returns a copy made under the lock, so the caller can walk it while further messages are
    // recorded.
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(gLock);
        return gLines;
    }

    // Compares whole lines: a longer line that merely starts with the wanted text does not count.
    bool Has(const std::vector<std::string>& lines, const std::string& line)
    {
        for (const std::string& l : lines)
            if (l == line)
                return true;
        return false;
    }
}

// Needs a process of its own, because it starts and shuts down the whole player and replaces the
// global time source, log streams and log callback.
static void RunTheAudioLevel()
{
    TestPrefsFolder prefs;
    ManualClock clock;
    // Installed before the player starts, so that start-up already reads the test's clock.
    SetTimeSource(&clock);
    FILE* console = std::tmpfile();
    ASSERT_NE(nullptr, console);
    SetLogConsoleStreams(console, console);
    SetLogCallback(&Record, true);

    SetMainScreenRequest(64, 64, true);
    ASSERT_TRUE(InitializeApplicationWithDataFolder(VEXEL_AUDIO_LEVEL_DATA, std::string(VEXEL_AUDIO_LEVEL_DATA) + "/.."));
    AudioKitSystem* kit = GetAudioSystem();
    ASSERT_NE(kit, nullptr);
    EXPECT_TRUE(kit->IsLoopback());
    float peak = 0.0F;
    kit->SetOutputCapture([&peak](const float* samples, int frames, int channels) {
        for (int i = 0; i < frames * channels; ++i)
            peak = std::max(peak, std::fabs(samples[i]));
    });

    const double step = 1.0 / 30.0;
    // Twenty steps of 1/30 s come to about 0.67 s, less than the clip's length of 1 s, so the
    // logged times neither wrap nor stop.
    for (int frame = 0; frame < 20; ++frame)
    {
        clock.now += step;
        ASSERT_TRUE(RunPlayerFrame());
    }
    // The capture writes to the local peak, so it is taken off before that variable can go out of
    // scope.
    kit->SetOutputCapture(nullptr);

    const std::vector<std::string> lines = Lines();
    std::string all;
    std::vector<float> times;
    for (const std::string& line : lines)
    {
        all += line + "\n";
        // rfind with position 0 is a prefix test. The prefix is 12 characters long, so the number
        // starts at offset 12.
        if (line.rfind("Audio: time ", 0) == 0)
            times.push_back(std::strtof(line.c_str() + 12, nullptr));
    }
    EXPECT_TRUE(Has(lines, "Audio: length 1.0000")) << all;
    EXPECT_TRUE(Has(lines, "Audio: volume 1.00")) << all;
    EXPECT_TRUE(Has(lines, "Audio: one-shots played")) << all;
    EXPECT_TRUE(Has(lines, "Audio: null volume raises")) << all;
    EXPECT_TRUE(Has(lines, "Audio: null clip on a destroyed source raises nothing")) << all;
    EXPECT_TRUE(Has(lines, "Audio: destroyed volume raises")) << all;
    EXPECT_EQ(all.find("Audio kit"), std::string::npos) << all;

    // Nothing has played before the first audio update; from then on the
    // clip moves by the frame step (positions in whole milliseconds).
    ASSERT_EQ(times.size(), 20u) << all;
    EXPECT_EQ(times[0], 0.0F);
    // Skips the frames that still report 0, then compares neighbours from the first moving frame
    // on.
    size_t started = 1;
    while (started < times.size() && times[started] == 0.0F)
        ++started;
    EXPECT_LE(started, 3u) << all;
    // A step of 33.33 ms reads as 33 or 34 ms once positions are whole milliseconds, which the
    // tolerance covers.
    for (size_t i = started + 1; i < times.size(); ++i)
        EXPECT_NEAR(times[i] - times[i - 1], float(step), 0.0025F) << "frame " << i << "\n" << all;
    EXPECT_GT(peak, 0.1F) << "the clip was mixed";

    ShutdownPlayer();
    // The callback and streams are reset before the console file is closed, and the time source
    // before the local clock ends.
    SetLogCallback(nullptr, false);
    SetLogConsoleStreams(nullptr, nullptr);
    std::fclose(console);
    SetTimeSource(nullptr);
}

TEST(AudioLevel, PlayOnAwakeSourceAdvancesByTheFrameStepAndScriptsSeeTheSource)
{
    EXPECT_IN_FRESH_PROCESS(RunTheAudioLevel());
}
