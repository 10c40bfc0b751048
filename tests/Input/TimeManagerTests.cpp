/*
 * Tests the TimeManager over a manual clock, so that each frame's real length is chosen by the
 * test. TimeFixture puts a fresh manager in its slot; Frame moves the clock and calls Update, and
 * StepFixedTime is then repeated until it returns false, which is when the frame has caught up.
 * Two frames after a reset do not measure the clock, so tests of measured time call
 * SkipStartFrames first. The later tests cover range checks, damaged settings, frame pacing and
 * the stored form.
 */
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Support/TransferTestUtility.h"
#include "tests/Support/LogCapture.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>
#include <cstring>
#include <limits>

// Follows the manager from reset over three frames: the first leaves time at 0, the second adds
// the fixed 0.02, and only the third takes its length from the clock.
TEST(TimeManager, StartsFromResetWithoutMeasuringTwoFrames)
{
    TimeFixture f;
    TimeManager& t = *f.time;
    EXPECT_EQ(0.0, t.GetCurTime());
    EXPECT_EQ(0.02f, t.GetDeltaTime());
    EXPECT_EQ(50.0f, t.GetInvDeltaTime());
    EXPECT_EQ(0.02f, t.GetFixedDeltaTime());
    EXPECT_EQ(1.0f / 3.0f, t.GetMaximumTimestep());
    EXPECT_EQ(1.0f, t.GetTimeScale());

    f.Frame(5.0); // the frame after a reset: time stands
    EXPECT_EQ(0.0, t.GetCurTime());
    EXPECT_EQ(1, t.GetFrameCount());
    EXPECT_EQ(1, t.GetRenderFrameCount());

    EXPECT_TRUE(t.StepFixedTime()); // the first step, at time 0
    EXPECT_TRUE(t.IsUsingFixedTimeStep());
    EXPECT_EQ(0.0, t.GetCurTime());
    // The next fixed step is due at 0.02, which the frame time of 0 has not reached.
    EXPECT_FALSE(t.StepFixedTime());
    EXPECT_FALSE(t.IsUsingFixedTimeStep());

    f.Frame(5.0); // 0.02 x scale, whatever time has passed
    EXPECT_EQ(double(0.02f), t.GetCurTime());
    EXPECT_EQ(0.02f, t.GetSmoothDeltaTime()); // starts at the first delta

    f.Frame(0.03); // the third frame measures the clock
    EXPECT_NEAR(0.05, t.GetCurTime(), 1e-9);
    EXPECT_NEAR(0.03f, t.GetDeltaTime(), 1e-6);
    // The smoothed delta keeps 80 percent of its old value and takes 20 percent of the new one:
    // 0.016 + 0.006 = 0.022.
    EXPECT_NEAR(0.02f * 0.8f + 0.03f * 0.2f, t.GetSmoothDeltaTime(), 1e-6);
    EXPECT_EQ(3, t.GetFrameCount());
}

TEST(TimeManager, FrameClampsAndMinimumStep)
{
    // In the second row 2 s is cut to 1/3 and then halved to 1/6; scaling first would give 1 s and
    // a result of 1/3. The inverse is 1 both for a delta of 0 and for the minimum step of 1e-5,
    // not 100000.
    struct { float scale; double realDelta; double expectAdvance; float expectDelta; float expectInverse; } cases[] = {
        {1.0f, 2.0, double(1.0f / 3.0f), 1.0f / 3.0f, 3.0f},          // long frame clamped
        {0.5f, 2.0, double((1.0f / 3.0f) * 0.5f), 1.0f / 6.0f, 6.0f}, // clamp before the scale
        {0.5f, 0.1, double(0.5f * 0.1f), 0.05f, 20.0f},
        {1.0f, 0.000005, double(1e-5f), 1e-5f, 1.0f},                 // minimum step
        {0.0f, 0.000005, double(1e-5f), 1e-5f, 1.0f},                 // ... with any scale
        {0.0f, 0.1, 0.0, 0.0f, 1.0f},                                 // scale 0 stands still
    };
    for (auto& c : cases)
    {
        TimeFixture f;
        // Without these two frames the delta under test would not come from the clock.
        f.SkipStartFrames();
        f.time->SetTimeScale(c.scale);
        double before = f.time->GetCurTime();
        f.Frame(c.realDelta);
        // The products are single precision, widened once: exact, not near.
        EXPECT_DOUBLE_EQ(before + c.expectAdvance, f.time->GetCurTime()) << c.scale << " " << c.realDelta;
        EXPECT_NEAR(c.expectDelta, f.time->GetDeltaTime(), 1e-6) << c.scale << " " << c.realDelta;
        EXPECT_NEAR(c.expectInverse, f.time->GetInvDeltaTime(), 1e-3) << c.scale << " " << c.realDelta;
    }
}

TEST(TimeManager, FixedStepsCatchUpWithTheFrame)
{
    TimeFixture f;
    f.time->Update();
    // Uses up the step due at time 0, so the steps counted later belong to the next frame only.
    EXPECT_TRUE(f.time->StepFixedTime());
    EXPECT_FALSE(f.time->StepFixedTime());

    f.time->SetTimeScale(2.5f);
    f.time->Update(); // the unmeasured frame: 0.02 x 2.5 = 0.05
    ASSERT_NEAR(0.05, f.time->GetCurTime(), 1e-7);

    std::vector<double> steps;
    while (f.time->StepFixedTime())
    {
        // While StepFixedTime returns true, GetCurTime and GetDeltaTime report the fixed clock;
        // the false that ends the loop switches them back.
        steps.push_back(f.time->GetCurTime()); // readers see the fixed clock
        EXPECT_EQ(0.02f, f.time->GetDeltaTime());
    }
    // Steps fall at 0.02 and 0.04. The next, at 0.06, would pass the frame time of 0.05 and is
    // left for a later frame.
    ASSERT_EQ(2u, steps.size());
    EXPECT_DOUBLE_EQ(double(0.02f), steps[0]);
    EXPECT_DOUBLE_EQ(2.0 * double(0.02f), steps[1]);
    EXPECT_NEAR(0.05, f.time->GetCurTime(), 1e-7); // the frame clock again
}

TEST(TimeManager, PauseChangeAdvancesAFixedFrame)
{
    TimeFixture f;
    f.SkipStartFrames();
    f.time->SetTimeScale(0.5f);
    double before = f.time->GetCurTime();
    // Has to come before the frame that covers the pause. That frame then advances by 0.5 * 0.02 =
    // 0.01, where a measured one would be cut to 1/3 s and scaled to 1/6.
    f.time->NotifyPauseChanged();
    f.Frame(60.0); // a minute of pause is not counted
    EXPECT_DOUBLE_EQ(double(0.5f * 0.02f), f.time->GetCurTime() - before);
}

// The upper bound of 100 is itself refused, while 0 is accepted. A refused value logs one error
// and leaves the old scale in force.
TEST(TimeManager, TimeScaleRange)
{
    TimeFixture f;
    LogCapture log;
    f.time->SetTimeScale(100.0f);
    EXPECT_EQ(1.0f, f.time->GetTimeScale());
    EXPECT_EQ(1, log.CountOf("Time.timeScale is out of range. Needs to be between 0.01 and 100."));
    // Zero comes last on purpose: the refusals below are checked against this 0.
    for (float scale : {99.9f, 0.0f})
    {
        f.time->SetTimeScale(scale);
        EXPECT_EQ(scale, f.time->GetTimeScale());
    }
    // Below 0 is outside the range the message names: refused the same way.
    for (float scale : {-1.0f, -0.0001f, std::numeric_limits<float>::quiet_NaN()})
    {
        f.time->SetTimeScale(scale);
        EXPECT_EQ(0.0f, f.time->GetTimeScale());
    }
    EXPECT_EQ(4, log.CountOf("Time.timeScale is out of range. Needs to be between 0.01 and 100."));
    // One refusal above and three here make 4, and nothing else was logged.
    EXPECT_EQ(4u, log.Get().size());
}

// The fixed step is held within 0.0001 to 10, and the maximum is then raised to at least the fixed
// step: 20 with a maximum of 1 becomes 10 and 10.
TEST(TimeManager, ConsistencyClampsSerializedSteps)
{
    struct { float fixed, maximum, expectFixed, expectMaximum; } cases[] = {
        {0.00001f, 1.0f, 0.0001f, 1.0f},
        {20.0f, 1.0f, 10.0f, 10.0f},
        {0.02f, 0.01f, 0.02f, 0.02f},
        {0.02f, 0.5f, 0.02f, 0.5f},
    };
    for (auto& c : cases)
    {
        TimeFixture f;
        f.time->SetFixedDeltaTime(c.fixed);
        f.time->SetMaximumTimestep(c.maximum);
        f.time->CheckConsistency();
        f.time->WakeUp(0);
        EXPECT_EQ(c.expectFixed, f.time->GetFixedDeltaTime());
        EXPECT_EQ(c.expectMaximum, f.time->GetMaximumTimestep());
    }
}

// Values that are not finite fall back to the defaults of 0.02, 1/3 and 1, while a finite fixed
// step is clamped, so 0 becomes 0.0001 and not 0.02. Only a bad scale logs an error, and it
// becomes 1 instead of being clamped.
TEST(TimeManager, DamagedSettingsFallBackToDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct { float fixed, maximum, scale, expectFixed, expectMaximum, expectScale; int errors; } cases[] = {
        {nan, 0.5f, 1.0f, 0.02f, 0.5f, 1.0f, 0},
        {0.02f, nan, 1.0f, 0.02f, 1.0f / 3.0f, 1.0f, 0},
        {0.02f, 0.5f, nan, 0.02f, 0.5f, 1.0f, 1},
        {0.02f, 0.5f, inf, 0.02f, 0.5f, 1.0f, 1},
        {0.02f, 0.5f, 1e30f, 0.02f, 0.5f, 1.0f, 1},
        // Only the range scripts may set: 0 up to 100, finite.
        {0.02f, 0.5f, -1.0f, 0.02f, 0.5f, 1.0f, 1},
        {0.02f, 0.5f, -inf, 0.02f, 0.5f, 1.0f, 1},
        {0.02f, 0.5f, 0.0f, 0.02f, 0.5f, 0.0f, 0},
        {inf, 0.5f, 1.0f, 0.02f, 0.5f, 1.0f, 0},
        {-inf, 0.5f, 1.0f, 0.02f, 0.5f, 1.0f, 0},
        {0.0f, 0.5f, 1.0f, 0.0001f, 0.5f, 1.0f, 0},
        {0.02f, inf, 1.0f, 0.02f, 1.0f / 3.0f, 1.0f, 0},
        {0.02f, -inf, 1.0f, 0.02f, 1.0f / 3.0f, 1.0f, 0},
    };
    for (auto& c : cases)
    {
        TimeFixture f;
        LogCapture log;
        // The settings are laid out as stored, three floats at 0, 4 and 8, so the damaged values
        // arrive by reading and not through the setters.
        TransferTest::Bytes bytes(12);
        std::memcpy(&bytes[0], &c.fixed, 4);
        std::memcpy(&bytes[4], &c.maximum, 4);
        std::memcpy(&bytes[8], &c.scale, 4);
        ASSERT_TRUE(TransferTest::ReadObject(bytes, *f.time));
        f.time->CheckConsistency();
        f.time->WakeUp(0);
        EXPECT_EQ(c.expectFixed, f.time->GetFixedDeltaTime()) << c.fixed << " " << c.maximum << " " << c.scale;
        EXPECT_EQ(c.expectMaximum, f.time->GetMaximumTimestep()) << c.fixed << " " << c.maximum << " " << c.scale;
        EXPECT_EQ(c.expectScale, f.time->GetTimeScale()) << c.fixed << " " << c.maximum << " " << c.scale;
        EXPECT_EQ(c.errors, log.CountOf("Time.timeScale is out of range. Needs to be between 0.01 and 100."));

        // The fixed-step loop of a long frame still ends (the smallest step
        // takes 5000 steps through the longest frame).
        f.SkipStartFrames();
        f.Frame(5.0);
        int steps = 0;
        // The limit turns a loop that would never end into a failed check.
        while (f.time->StepFixedTime() && steps < 100000)
            ++steps;
        EXPECT_LT(steps, 100000);
    }
}

// A platform clock gone wrong must not keep the fixed-step loop going.
TEST(TimeManager, AClockThatIsNotFiniteCountsAsCaughtUp)
{
    for (double now : {std::numeric_limits<double>::quiet_NaN()})
    {
        TimeFixture f;
        f.SkipStartFrames();
        f.Frame(0.1);
        // Finishes the steps of the good frame, so that any step counted later was caused by the
        // NaN clock.
        while (f.time->StepFixedTime())
            ;
        f.clock.now = now;
        f.time->Update();
        int steps = 0;
        // Comparisons with NaN are false, so a loop that waits for one to come true might not end.
        // The expected result is no step at all.
        while (f.time->StepFixedTime() && steps < 1000)
            ++steps;
        EXPECT_EQ(0, steps) << now;
    }
}

TEST(TimeManager, TargetFrameRatePacing)
{
    TimeFixture f;
    f.clock.now = 10.0;
    f.time->WaitForTargetFrameRate(30); // long since the last mark: no wait
    EXPECT_EQ(0, f.clock.sleeps);

    // The wait aims 0.0001 s short of the full frame of 1/30 s.
    const double frameTime = 1.0 / 30 - 0.0001;
    double start = f.clock.now;
    for (int i = 0; i < 3; ++i)
    {
        f.clock.now += 0.01; // the frame's own work
        // Work counts towards the frame: after 0.01 s of it the wait sleeps only the remaining
        // 0.0232 s or so, and three rounds take exactly three frame times.
        f.time->WaitForTargetFrameRate(30);
    }
    EXPECT_EQ(3, f.clock.sleeps);
    EXPECT_NEAR(start + 3 * frameTime, f.clock.now, 1e-9);

    // A rate of 0 or below means no limit, so no sleep is made.
    for (int rate : {0, -1})
    {
        f.clock.sleeps = 0;
        f.time->WaitForTargetFrameRate(rate);
        EXPECT_EQ(0, f.clock.sleeps);
    }

    // A clock that does not move ends the wait instead of spinning forever.
    f.clock.frozen = true;
    f.clock.sleeps = 0;
    f.time->WaitForTargetFrameRate(30);
    // One sleep is tried; as the time is the same afterwards, the wait gives up.
    EXPECT_EQ(1, f.clock.sleeps);
}

// No frame is run here, so the real time is read from the clock itself: 4.5 - 4.0 = 0.5 after the
// reset.
TEST(TimeManager, RealtimeCountsFromTheLastReset)
{
    TimeFixture f;
    f.clock.now = 4.0;
    EXPECT_DOUBLE_EQ(4.0, f.time->GetRealtimeSinceStartup());
    f.time->ResetClocks();
    f.clock.now = 4.5;
    EXPECT_DOUBLE_EQ(0.5, f.time->GetRealtimeSinceStartup());
    EXPECT_EQ(0, f.time->GetFrameCount());
}

// Deltas up to and including 1e-5, negative ones too, give 1, which also avoids dividing by zero.
// Above that it is the plain inverse.
TEST(TimeManager, InverseDeltaTable)
{
    EXPECT_EQ(1.0f, CalcInvDeltaTime(0.0f));
    EXPECT_EQ(1.0f, CalcInvDeltaTime(1e-5f));
    EXPECT_EQ(1.0f, CalcInvDeltaTime(-0.5f));
    EXPECT_EQ(50.0f, CalcInvDeltaTime(0.02f));
}

TEST(TimeManager, SerializesItsThreeSettings)
{
    TimeFixture f;
    TypeTree tree;
    BuildObjectTypeTree(*f.time, tree);
    EXPECT_EQ("Base", tree.m_Name);
    EXPECT_EQ("TimeManager", tree.m_Type);
    std::vector<std::string> fields;
    for (const TypeTree& node : tree.m_Children)
    {
        fields.push_back(node.m_Type + " " + node.m_Name);
        EXPECT_EQ(0x800, node.m_MetaFlag & 0x800) << node.m_Name;
    }
    // Both the names and their order belong to the stored form.
    EXPECT_EQ((std::vector<std::string>{"float Fixed Timestep", "float Maximum Allowed Timestep", "float m_TimeScale"}), fields);

    // None of the three values is a default, so a setting that was not read back would show.
    f.time->SetFixedDeltaTime(0.04f);
    f.time->SetMaximumTimestep(0.25f);
    f.time->SetTimeScale(0.5f);
    BlockMemoryCacher memory;
    BinaryWriteTransfer writer;
    writer.SetupWrite(memory, 0);
    f.time->VirtualRedirectTransfer(writer);
    writer.EndWrite();
    EXPECT_EQ(12u, memory.GetFileLength());

    // Made beside the fixture's manager and not placed in the context slot, so the test destroys
    // it itself.
    TimeManager* copy = static_cast<TimeManager*>(Object::CreateObjectFromClassID(ClassID_TimeManager, 0, nullptr, kCreateLocked));
    BinaryReadTransfer reader;
    reader.SetupRead(memory, 0, memory.GetFileLength(), 0);
    copy->VirtualRedirectTransfer(reader);
    // The reader must use up exactly the 12 bytes written for the three floats.
    EXPECT_EQ(12u, reader.EndRead());
    EXPECT_FALSE(reader.HasReadFailed());
    copy->CheckConsistency();
    copy->WakeUp(0);
    EXPECT_EQ(0.04f, copy->GetFixedDeltaTime());
    EXPECT_EQ(0.25f, copy->GetMaximumTimestep());
    EXPECT_EQ(0.5f, copy->GetTimeScale());
    DestroySingleObject(copy);
}
