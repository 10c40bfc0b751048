// The player runs a level the data builder made (one Animation with three
// clips, a physics-rate one, a bounds-culled one and two renderer-culled ones
// in one hierarchy) on a manual clock; the states are read frame by frame.
#include "Classes/AppController.h"
#include "Classes/iPhone_GlesSupport.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Misc/TestPrefsFolder.h"
#include "tests/Support/FreshProcess.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <string>

namespace
{
    Animation* AnimationOf(const char* name)
    {
        std::vector<Object*> all;
        Object::FindAllDerivedObjectPointers(ClassID_GameObject, &all);
        for (Object* object : all)
            if (std::string(object->GetName()) == name)
                return static_cast<Vexel::GameObject*>(object)->QueryComponent<Animation>();
        return nullptr;
    }

    // Counts the samples of each component, then samples for real.
    std::map<Animation*, int> gSamples;
    void CountingSample(Animation& animation)
    {
        ++gSamples[&animation];
        AnimationSamplingFunctions saved = GetAnimationSamplingFunctions();
        GetAnimationSamplingFunctions() = AnimationSamplingFunctions();
        animation.Sample();
        GetAnimationSamplingFunctions() = saved;
    }

    struct Snapshot
    {
        bool enabled;
        float weight;
        double time;
    };
    Snapshot Of(AnimationState* state) { return {state->GetEnabled(), state->GetWeight(), state->GetTime()}; }
}

static void PlayTheLevel()
{
    TestPrefsFolder prefs;
    ManualClock clock;
    SetTimeSource(&clock);
    LogCapture log;
    SetMainScreenRequest(64, 64, true);
    ASSERT_TRUE(InitializeApplicationWithDataFolder(VEXEL_ANIMATION_PLAYER_DATA, std::string(VEXEL_ANIMATION_PLAYER_DATA) + "/.."));
    GetAnimationSamplingFunctions().Sample = &CountingSample;
    TimeManager& time = GetTimeManager();
    const double loadTime = time.GetCurTime();
    double frameDelta = 0.0;
    auto frame = [&](double dt) {
        const double before = time.GetCurTime();
        clock.now += dt;
        ASSERT_TRUE(RunPlayerFrame());
        frameDelta = time.GetCurTime() - before;
    };
    frame(0.05);

    Animation* hero = AnimationOf("Hero");
    ASSERT_NE(hero, nullptr);
    AnimationState* walk = hero->GetState("walk");
    AnimationState* run = hero->GetState("run");
    AnimationState* jump = hero->GetState("jump");
    ASSERT_TRUE(walk && run && jump);
    EXPECT_FALSE(walk->GetEnabled());
    EXPECT_EQ(hero->GetStateCount(), 3);

    // Play: on at full weight from its time, stepping by the frame's time.
    EXPECT_TRUE(hero->Play("walk", 0));
    frame(0.05);
    EXPECT_TRUE(walk->GetEnabled());
    EXPECT_FLOAT_EQ(walk->GetWeight(), 1.0F);
    EXPECT_NEAR(walk->GetTime(), frameDelta, 1e-6);
    const double walkBefore = walk->GetTime();

    // Cross-fade over 0.3 s: run fades in at 1/0.3 a second, walk out, then stops.
    hero->CrossFade("run", 0.3F, 0);
    frame(0.1);
    EXPECT_NEAR(run->GetWeight(), 0.1 / 0.3, 1e-4);
    EXPECT_NEAR(walk->GetWeight(), 1.0 - 0.1 / 0.3, 1e-4);
    EXPECT_NEAR(walk->GetTime(), walkBefore + 0.1, 1e-6);
    frame(0.1);
    frame(0.15);
    EXPECT_FLOAT_EQ(run->GetWeight(), 1.0F);
    EXPECT_FALSE(walk->GetEnabled());
    EXPECT_FLOAT_EQ(walk->GetWeight(), 0.0F);
    EXPECT_EQ(walk->GetTime(), 0.0);
    EXPECT_TRUE(hero->IsPlaying("run"));

    // Blend jump towards 0.5 over 0.2 s; run is left as it is.
    hero->Blend("jump", 0.5F, 0.2F);
    frame(0.1);
    EXPECT_TRUE(jump->GetEnabled());
    EXPECT_NEAR(jump->GetWeight(), 0.25, 1e-4);
    EXPECT_NEAR(jump->GetTime(), 0.1, 1e-6);
    EXPECT_FLOAT_EQ(run->GetWeight(), 1.0F);
    EXPECT_TRUE(run->GetEnabled());

    // Jump alone (mode 0 stops run), walk queued behind it: a clone waits in
    // the list and starts in the update in which the once-jump ends.
    hero->Play("jump", 0);
    EXPECT_FALSE(run->GetEnabled());
    EXPECT_TRUE(hero->Play("walk", 1));
    ASSERT_EQ(hero->GetStateCount(), 4);
    AnimationState* clone = hero->GetState("walk - Queued Clone");
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->GetEnabled());
    EXPECT_FALSE(hero->IsPlaying("walk"));
    frame(0.15); // jump at 0.25
    frame(0.15); // 0.40
    EXPECT_TRUE(jump->GetEnabled());
    EXPECT_FALSE(clone->GetEnabled());
    frame(0.15); // 0.55: past its end
    EXPECT_FALSE(jump->GetEnabled());
    EXPECT_EQ(jump->GetTime(), 0.0);
    EXPECT_TRUE(clone->GetEnabled());
    EXPECT_FLOAT_EQ(clone->GetWeight(), 1.0F);
    EXPECT_TRUE(hero->IsPlaying("walk"));
    EXPECT_FALSE(walk->GetEnabled());
    frame(0.1);
    EXPECT_NEAR(clone->GetTime(), 0.1, 1e-6);
    // Playing run stops the clone; the next update deletes it.
    hero->Play("run", 0);
    EXPECT_FALSE(hero->IsPlaying("walk"));
    EXPECT_EQ(hero->GetStateCount(), 4);
    frame(0.1);
    EXPECT_EQ(hero->GetStateCount(), 3);
    EXPECT_EQ(hero->GetState("walk - Queued Clone"), nullptr);

    // The physics-rate component samples once per fixed step, the others once a frame.
    Animation* spinner = AnimationOf("Spinner");
    ASSERT_NE(spinner, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        gSamples.clear();
        const double fixedBefore = time.GetFixedTime();
        frame(0.05);
        const int steps = int(std::lround((time.GetFixedTime() - fixedBefore) / time.GetFixedDeltaTime()));
        EXPECT_GE(steps, 2);
        EXPECT_EQ(gSamples[spinner], steps) << i;
        EXPECT_EQ(gSamples[hero], 1) << i;
    }

    // Bounds culling: behind the camera, out of every list and not stepped.
    Animation* far = AnimationOf("Far");
    ASSERT_NE(far, nullptr);
    AnimationState* farSpin = far->GetState("spin");
    ASSERT_NE(farSpin, nullptr);
    EXPECT_TRUE(farSpin->GetEnabled());
    EXPECT_FALSE(far->IsInManagerList());
    const Snapshot held = Of(farSpin);
    frame(0.1);
    EXPECT_EQ(farSpin->GetTime(), held.time);
    // Moved into view: the camera sees its box and it catches up in that frame.
    far->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, 5));
    frame(0.1);
    EXPECT_TRUE(far->IsInManagerList());
    // Its states were made at load and never stepped since.
    EXPECT_NEAR(farSpin->GetTime(), held.time + time.GetCurTime() - loadTime, 1e-6);
    EXPECT_GT(farSpin->GetTime(), 1.0);
    const double caughtUp = farSpin->GetTime();
    frame(0.1);
    EXPECT_NEAR(farSpin->GetTime(), caughtUp + frameDelta, 1e-6);

    // Two renderer-culled animations in one hierarchy: the one that finds
    // the other's renderers taken gives up its culling with a message and
    // always animates; the other keeps culling by its renderers.
    Animation* group = AnimationOf("Group");
    Animation* member = AnimationOf("Member");
    ASSERT_TRUE(group && member);
    const bool memberGaveUp = log.Contains("animation culling for animation component in Member will be turned off.");
    const bool groupGaveUp = log.Contains("animation culling for animation component in Group will be turned off.");
    EXPECT_NE(memberGaveUp, groupGaveUp);
    EXPECT_EQ(log.CountContaining("Multiple visibility culling animations in the same hierarchy"), 1u);
    Animation* animates = memberGaveUp ? member : group;
    Animation* culls = memberGaveUp ? group : member;
    EXPECT_EQ(animates->GetCullingType(), 0);
    EXPECT_EQ(culls->GetCullingType(), 1);
    EXPECT_FALSE(culls->GetContainedRenderers().empty());
    const double animatesBefore = animates->GetState("spin")->GetTime();
    frame(0.1);
    EXPECT_TRUE(animates->IsInManagerList());
    EXPECT_NEAR(animates->GetState("spin")->GetTime(), animatesBefore + frameDelta, 1e-6);

    GetAnimationSamplingFunctions() = AnimationSamplingFunctions();
    ShutdownPlayer();
    SetTimeSource(nullptr);
}

TEST(AnimationPlayer, StatesStepFrameByFrameInThePlayer)
{
    EXPECT_IN_FRESH_PROCESS(PlayTheLevel());
}
