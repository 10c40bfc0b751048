#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"

inline namespace animation_component_tests
{
struct TestClock : TimeSource
{
    double now = 0.0;
    double Now() override { return now; }
    void Sleep(double seconds) override { now += seconds; }
};

// Each sample's enabled states: name, weight, wrapped time.
struct SampleRecord
{
    Animation* animation;
    std::vector<std::string> names;
    std::vector<float> weights;
    std::vector<float> times;
};
std::vector<SampleRecord> g_Samples;
std::function<void(Animation&)> g_OnSample;

void CountingSample(Animation& animation)
{
    SampleRecord r{&animation, {}, {}, {}};
    for (AnimationState* s : animation.GetAnimationStates())
    {
        if (!s->GetEnabled())
            continue;
        r.names.push_back(s->GetName());
        r.weights.push_back(s->GetWeight());
        r.times.push_back(s->GetWrappedTime());
    }
    g_Samples.push_back(r);
    if (g_OnSample)
        g_OnSample(animation);
}

struct AnimationFixture : testing::Test
{
    TestClock clock;
    TimeManager* time = nullptr;
    AnimationManager* manager = nullptr;
    std::vector<SInt32> made;

    void SetUp() override
    {
        RegisterEngineClassesOnce();
        SetTimeSource(&clock);
        time = CreateObjectFromCode<TimeManager>();
        SetManagerInContext(ManagerContext::kTimeManager, time);
        // Whole frames of any length, and the start-up frames (the first
        // does not advance, the next advances a fixed step) behind us.
        time->SetMaximumTimestep(1000.0F);
        time->Update();
        time->Update();
        manager = CreateObjectFromCode<AnimationManager>();
        SetManagerInContext(ManagerContext::kAnimationManager, manager);
        GetAnimationSamplingFunctions().Sample = &CountingSample;
        g_Samples.clear();
        g_OnSample = nullptr;
    }

    void TearDown() override
    {
        // Components before their game objects, newest first.
        for (size_t i = made.size(); i-- > 0;)
        {
            if (Vexel::GameObject* go = dynamic_vexel_cast<Vexel::GameObject>(FindObjectByInstanceID(made[i])))
            {
                while (go->GetComponentCount() > 0)
                {
                    Object* component = go->GetComponentPtrAtIndex(0);
                    go->RemoveComponentAtIndex(0);
                    DestroySingleObject(component);
                }
            }
        }
        for (size_t i = made.size(); i-- > 0;)
            if (Object* o = FindObjectByInstanceID(made[i]))
                DestroySingleObject(o);
        SetManagerInContext(ManagerContext::kAnimationManager, nullptr);
        DestroySingleObject(manager);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(time);
        SetTimeSource(nullptr);
        GetAnimationSamplingFunctions() = AnimationSamplingFunctions();
        g_OnSample = nullptr;
    }

    template<class T>
    T* Keep(T* o)
    {
        made.push_back(o->GetInstanceID());
        return o;
    }

    // A clip over [0, end] (a float curve), woken.
    AnimationClip* Clip(const char* name, float end, int wrapMode = 0)
    {
        AnimationClip* clip = Keep(CreateObjectFromCode<AnimationClip>());
        clip->SetName(name);
        clip->SetWrapMode(wrapMode);
        clip->GetFloatCurves().resize(1);
        Keyframe keys[] = {Keyframe(0.0F, 0.0F), Keyframe(end, 1.0F)};
        clip->GetFloatCurves()[0].curve.Assign(keys, keys + 2);
        clip->WakeUp(0);
        return clip;
    }

    Vexel::GameObject* MakeObject(const char* name, Transform* parent = nullptr)
    {
        Vexel::GameObject* go = Keep(CreateObjectFromCode<Vexel::GameObject>());
        go->ResetToDefaults();
        go->SetName(name);
        Transform* t = CreateObjectFromCode<Transform>();
        go->AddComponentInternal(t);
        Keep(t);
        if (parent != nullptr)
            t->SetParent(parent);
        go->Activate();
        return go;
    }

    Animation* AddAnimation(Vexel::GameObject& go, std::vector<AnimationClip*> clips, AnimationClip* defaultClip = nullptr,
                            bool playAutomatically = false)
    {
        Animation* a = CreateObjectFromCode<Animation>();
        std::vector<PPtr<AnimationClip>> refs;
        for (AnimationClip* c : clips)
            refs.push_back(PPtr<AnimationClip>(c));
        a->SetClips(refs);
        a->SetClip(defaultClip);
        a->SetPlayAutomatically(playAutomatically);
        go.AddComponentInternal(a);
        Keep(a);
        return a;
    }

    void Frame(double dt)
    {
        clock.now += dt;
        time->Update();
        manager->Update();
    }
};

} // namespace

TEST_F(AnimationFixture, WrapTableFadesAndStops)
{
    Animation* owner = Keep(CreateObjectFromCode<Animation>());
    struct Step
    {
        int wrap;
        float end;
        std::vector<double> times;
        double time;
        float wrapped;
        bool enabled;
    };
    for (const Step& s : std::vector<Step>{
             {2, 2.0F, {1.9, 2.1}, 2.1, 0.1F, true},
             {4, 1.0F, {1.25}, 1.25, 0.75F, true},
             {4, 1.0F, {2.25}, 2.25, 0.25F, true},
             {8, 1.0F, {0.5, 1.5, 30.0}, 30.0, 1.0F, true},
             {1, 1.0F, {0.5, 1.02}, 0.0, 0.0F, false},
             {0, 1.0F, {0.5, 1.02}, 0.0, 0.0F, false},
         })
    {
        AnimationState state;
        state.Init("s", Clip("c", s.end), 0.0, s.wrap, false);
        state.SetFlag(AnimationState::kEnabled, true); // from global time 0
        state.SetWeightImmediate(1.0F, false);
        bool stopped = false;
        for (double t : s.times)
            stopped = state.UpdateAnimation(t, *owner);
        EXPECT_NEAR(state.GetTime(), s.time, 1e-6) << s.wrap;
        EXPECT_NEAR(state.GetWrappedTime(), s.wrapped, 1e-6F) << s.wrap;
        EXPECT_EQ(state.GetEnabled(), s.enabled) << s.wrap;
        EXPECT_EQ(stopped, !s.enabled) << s.wrap;
        if (!s.enabled)
        {
            EXPECT_EQ(state.GetWeight(), 0.0F);
            EXPECT_NEAR(state.GetSavedWrappedTime(), s.wrap == 1 ? 1.0F : 1.02F, 1e-6F);
        }
    }

    // An unknown wrap mode logs in every update and does not wrap.
    LogCapture log;
    AnimationState odd;
    odd.Init("o", Clip("c", 1.0F), 0.0, 3, false);
    odd.SetFlag(AnimationState::kEnabled, true);
    odd.UpdateAnimation(0.7, *owner);
    odd.UpdateAnimation(1.4, *owner);
    EXPECT_EQ(log.CountOf("Unknown wrapMode"), 2);
    EXPECT_FLOAT_EQ(odd.GetWrappedTime(), 1.4F);

    // A clip whose keys all lie at one time: loop and ping-pong stay at the start.
    AnimationClip* flat = Clip("flat", 0.0F);
    for (int wrap : {2, 4})
    {
        AnimationState s;
        s.Init("f", flat, 0.0, wrap, false);
        s.SetFlag(AnimationState::kEnabled, true);
        s.UpdateAnimation(0.5, *owner);
        EXPECT_EQ(s.GetWrappedTime(), 0.0F) << wrap;
        EXPECT_EQ(WrapAnimationTime(3.0F, 0.0F, 0.0F, wrap), 0.0F);
    }
}

// The manager steps a component's playing states without a fade on a
// shorter way than a state's own update; both must give the same bits,
// across the range's ends, for ranges of no length and for every wrap mode.
TEST_F(AnimationFixture, ManagerStepsMatchTheStatesOwnUpdate)
{
    Animation* owner = Keep(CreateObjectFromCode<Animation>());
    struct Case
    {
        int wrap;
        float end;
    };
    const std::vector<Case> cases = {{2, 1.0F}, {2, 0.37F}, {2, 0.0F}, {4, 0.45F}, {8, 0.8F}, {0, 0.6F}};
    std::vector<Animation*> components;
    std::vector<std::unique_ptr<AnimationState>> lone;
    for (const Case& c : cases)
    {
        AnimationClip* clip = Clip("c", c.end, c.wrap);
        Animation* a = AddAnimation(*MakeObject("M"), {clip});
        a->WakeUp(0);
        a->Blend("c", 1.0F, 0.0F);
        components.push_back(a);
        lone.push_back(std::make_unique<AnimationState>());
        lone.back()->Init("c", clip, time->GetCurTime(), c.wrap, false);
        lone.back()->SetEnabled(true);
        lone.back()->SetWeightImmediate(1.0F, false);
    }
    Frame(0.0);
    for (size_t i = 0; i < cases.size(); ++i)
        lone[i]->UpdateAnimation(time->GetCurTime(), *owner);
    const double steps[] = {0.016, 0.016, 0.3, 0.016, 1.7, 0.05, 0.016, 2.35, 0.016, 0.2};
    for (int round = 0; round < 3; ++round)
    {
        for (double dt : steps)
        {
            Frame(dt);
            for (size_t i = 0; i < cases.size(); ++i)
            {
                // The manager steps playing states only.
                if (lone[i]->GetEnabled())
                    lone[i]->UpdateAnimation(time->GetCurTime(), *owner);
                const AnimationState& stepped = *components[i]->GetState("c");
                EXPECT_EQ(stepped.GetTime(), lone[i]->GetTime()) << cases[i].wrap << " " << cases[i].end;
                EXPECT_EQ(stepped.GetWrappedTime(), lone[i]->GetWrappedTime()) << cases[i].wrap << " " << cases[i].end;
                EXPECT_EQ(stepped.GetWeight(), lone[i]->GetWeight()) << cases[i].wrap << " " << cases[i].end;
                EXPECT_EQ(stepped.GetEnabled(), lone[i]->GetEnabled()) << cases[i].wrap << " " << cases[i].end;
            }
        }
    }
}

TEST_F(AnimationFixture, FadeSpeedsAndResumingAfterBeingOff)
{
    AnimationState state;
    state.Init("s", Clip("c", 5.0F, 2), 0.0, 2, false);
    state.FadeTo(1.0F, 0.3F, false);
    EXPECT_NEAR(state.GetFadeSpeed(), 3.3333F, 1e-3F);
    state.FadeTo(1.0F, 0.6F, false);
    EXPECT_NEAR(state.GetFadeSpeed(), 3.3333F, 1e-3F);
    state.FadeTo(1.0F, 0.0005F, false);
    EXPECT_NEAR(state.GetFadeSpeed(), 1000.0F, 1e-3F);

    Animation* owner = Keep(CreateObjectFromCode<Animation>());
    AnimationState resumed;
    resumed.Init("r", Clip("c", 20.0F, 2), 0.0, 2, false);
    resumed.SetEnabled(true);
    Frame(1.0);
    resumed.UpdateAnimation(time->GetCurTime(), *owner);
    resumed.SetEnabled(false);
    Frame(10.0);
    resumed.SetEnabled(true);
    Frame(0.5);
    resumed.UpdateAnimation(time->GetCurTime(), *owner);
    EXPECT_NEAR(resumed.GetTime(), 1.5, 1e-6);
}

TEST_F(AnimationFixture, PlayCrossFadeQueueAndBlend)
{
    Vexel::GameObject* go = MakeObject("Hero");
    AnimationClip* walk = Clip("walk", 1.0F, 2);
    AnimationClip* run = Clip("run", 1.0F, 2);
    AnimationClip* jump = Clip("jump", 0.5F, 1);
    AnimationClip* aim = Clip("aim", 1.0F, 2);
    Animation* a = AddAnimation(*go, {walk, run, jump, aim});
    a->WakeUp(0);

    LogCapture log;
    EXPECT_TRUE(a->Play("missing", 0));
    EXPECT_EQ(log.CountContaining("The animation state missing could not be played because it couldn't be found!"), 1u);
    a->Blend("missing", 1.0F, 0.1F);
    EXPECT_EQ(log.CountContaining("The animation state missing could not be played"), 2u);
    EXPECT_TRUE(a->IsInManagerList());

    a->Play("run", 0);
    a->Blend("aim", 0.5F, 0.2F);
    AnimationState* clone = a->QueueCrossFade("jump", 0.0F, 0, 0);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), "jump - Queued Clone");
    a->Play("walk", 0);
    EXPECT_TRUE(a->GetState("walk")->GetEnabled());
    EXPECT_EQ(a->GetState("walk")->GetWeight(), 1.0F);
    for (const char* other : {"run", "aim"})
    {
        EXPECT_FALSE(a->GetState(other)->GetEnabled()) << other;
        EXPECT_EQ(a->GetState(other)->GetWeight(), 0.0F) << other;
    }
    EXPECT_TRUE(a->GetQueue().empty());
    EXPECT_TRUE(clone->IsMarkedForRemoval());
    Frame(0.02);
    EXPECT_EQ(a->GetStateCount(), 4);

    // Cross-fade: run fades in at 1 / 0.3 per second, walk fades out to a stop.
    a->CrossFade("run", 0.3F, 0);
    EXPECT_NEAR(a->GetState("run")->GetFadeSpeed(), 1.0F / 0.3F, 1e-4F);
    EXPECT_TRUE(a->GetState("walk")->IsFading());
    for (int i = 0; i < 20; ++i)
        Frame(0.02);
    EXPECT_FALSE(a->GetState("walk")->GetEnabled());
    EXPECT_EQ(a->GetState("run")->GetWeight(), 1.0F);

    // A queued jump never starts behind a looping run.
    AnimationState* queued = a->QueueCrossFade("jump", 0.0F, 0, 0);
    for (int i = 0; i < 10; ++i)
        Frame(0.1);
    EXPECT_FALSE(queued->GetEnabled());
    EXPECT_FALSE(a->IsPlaying("jump"));

    // Blend touches only aim.
    float runWeight = a->GetState("run")->GetWeight();
    a->Blend("aim", 0.5F, 0.2F);
    EXPECT_TRUE(a->GetState("aim")->GetEnabled());
    EXPECT_EQ(a->GetState("run")->GetWeight(), runWeight);
    Frame(0.1);
    EXPECT_NEAR(a->GetState("aim")->GetWeight(), 0.25F, 1e-4F);
    Frame(0.2);
    EXPECT_NEAR(a->GetState("aim")->GetWeight(), 0.5F, 1e-6F);
}

// The states' per-frame fields live side by side in the component and are
// laid out afresh when a state is added or the states are sorted: each must
// stay with its own state, also when an event function adds a state in the
// middle of a frame's walk.
TEST_F(AnimationFixture, StateFieldsFollowTheirStatesWhenAddedMidWalkOrSorted)
{
    Vexel::GameObject* go = MakeObject("Hero");
    AnimationClip* first = Clip("a", 1.0F, 2);
    AnimationEvent event;
    event.time = 0.05F;
    first->GetEvents().push_back(event);
    first->WakeUp(0);
    Animation* a = AddAnimation(*go, {first, Clip("b", 1.0F, 2), Clip("c", 1.0F, 2)});
    a->WakeUp(0);
    for (const char* name : {"a", "b", "c"})
        a->Blend(name, 0.3F, 0.0F);
    Frame(0.01); // the fades end

    static int fired;
    static AnimationState* queued;
    fired = 0;
    queued = nullptr;
    AnimationState::SetFireAnimationEventFunction([](AnimationEvent&, AnimationState&, Animation& owner) {
        ++fired;
        queued = owner.QueueCrossFade("b", 0.0F, 0, 0);
    });
    Frame(0.1); // a fires first; b and c step from where the clone moved them
    AnimationState::SetFireAnimationEventFunction(nullptr);
    EXPECT_EQ(fired, 1);
    ASSERT_NE(queued, nullptr);
    ASSERT_EQ(a->GetStateCount(), 4);
    for (const char* name : {"a", "b", "c"})
    {
        EXPECT_NEAR(a->GetState(name)->GetTime(), 0.11, 1e-6) << name;
        EXPECT_NEAR(a->GetState(name)->GetWrappedTime(), 0.11F, 1e-6F) << name;
        EXPECT_EQ(a->GetState(name)->GetWeight(), 0.3F) << name;
    }
    EXPECT_FALSE(queued->GetEnabled());
    EXPECT_EQ(queued->GetTime(), 0.0);

    // Sorted by layer (highest first), each state keeps its own time.
    a->GetState("a")->SetTime(0.1F);
    a->GetState("b")->SetTime(0.2F);
    a->GetState("c")->SetTime(0.3F);
    a->GetState("b")->SetLayer(2);
    a->GetState("c")->SetLayer(1);
    a->SortStates();
    ASSERT_EQ(a->GetStateAtIndex(0)->GetName(), "b");
    ASSERT_EQ(a->GetStateAtIndex(1)->GetName(), "c");
    // The walk (events, final samples) goes in the states' order.
    for (int i = 0; i + 1 < a->GetStateCount(); ++i)
        EXPECT_EQ(&a->GetStateAtIndex(i)->GetData() + 1, &a->GetStateAtIndex(i + 1)->GetData()) << i;
    Frame(0.1);
    EXPECT_NEAR(a->GetState("a")->GetWrappedTime(), 0.2F, 1e-6F);
    EXPECT_NEAR(a->GetState("b")->GetWrappedTime(), 0.3F, 1e-6F);
    EXPECT_NEAR(a->GetState("c")->GetWrappedTime(), 0.4F, 1e-6F);
    EXPECT_FALSE(queued->GetEnabled());
}

TEST_F(AnimationFixture, QueuedCloneStartsBehindAOnceClipAndLeavesAfterItEnds)
{
    Vexel::GameObject* go = MakeObject("Hero");
    AnimationClip* walk = Clip("walk", 1.0F, 1);
    AnimationClip* jump = Clip("jump", 0.5F, 1);
    Animation* a = AddAnimation(*go, {walk, jump});
    a->WakeUp(0);
    a->Play("walk", 0);
    a->Play("jump", 1);
    ASSERT_EQ(a->GetStateCount(), 3);
    AnimationState* clone = a->GetStateAtIndex(2);
    Frame(0.5);
    EXPECT_FALSE(clone->GetEnabled());
    g_Samples.clear();
    Frame(0.52); // walk passes its end: it stops, the clone starts
    EXPECT_FALSE(a->GetState("walk")->GetEnabled());
    EXPECT_TRUE(clone->GetEnabled());
    EXPECT_TRUE(a->IsPlaying("jump"));
    EXPECT_FALSE(a->GetState("jump")->GetEnabled());
    // Walk's final sample: its clamped end at the tiny weight.
    ASSERT_EQ(g_Samples.size(), 1u);
    ASSERT_FALSE(g_Samples[0].names.empty());
    EXPECT_EQ(g_Samples[0].names[0], "walk");
    EXPECT_NEAR(g_Samples[0].weights[0], 0.0001001F, 1e-9F);
    EXPECT_EQ(g_Samples[0].times[0], 1.0F);

    // The clone passes its end: stopped while enabled, it is marked and the
    // same walk deletes it.
    Frame(0.6);
    EXPECT_FALSE(a->IsPlaying("jump"));
    EXPECT_EQ(a->GetStateCount(), 2);
}

TEST_F(AnimationFixture, DefaultClipAtWakeUpAndReactivation)
{
    LogCapture log;
    AnimationClip* idle = Clip("idle", 1.0F, 2);
    Vexel::GameObject* lost = MakeObject("Lost");
    AddAnimation(*lost, {Clip("other", 1.0F)}, idle, true); // woken as it is added
    EXPECT_EQ(log.CountOf("Default clip could not be found in attached animations list."), 1);

    Vexel::GameObject* go = MakeObject("Idler");
    Animation* a = AddAnimation(*go, {idle}, idle, true);
    EXPECT_TRUE(a->GetState("idle")->GetEnabled());
    Frame(0.3);
    EXPECT_NEAR(a->GetState("idle")->GetTime(), 0.3, 1e-6);
    go->Deactivate(0);
    EXPECT_FALSE(a->GetState("idle")->GetEnabled());
    EXPECT_FALSE(a->IsInManagerList());
    go->Activate();
    EXPECT_TRUE(a->GetState("idle")->GetEnabled());
    EXPECT_EQ(a->GetState("idle")->GetTime(), 0.0);
}

TEST_F(AnimationFixture, ManagerListsAndPhysicsRate)
{
    Vexel::GameObject* go = MakeObject("Box");
    Animation* physics = AddAnimation(*go, {Clip("spin", 10.0F, 2)});
    physics->SetAnimatePhysics(true);
    physics->WakeUp(0);
    physics->Play("spin", 0);
    EXPECT_TRUE(physics->GetManagerNode().IsInList());

    // A frame with two fixed steps: the fixed list twice, the normal list never.
    time->SetFixedDeltaTime(0.02F);
    clock.now += 0.02;
    time->Update();
    while (time->StepFixedTime())
        manager->Update();
    g_Samples.clear();
    clock.now += 0.04;
    time->Update();
    manager->Update();
    EXPECT_TRUE(g_Samples.empty());
    int steps = 0;
    while (time->StepFixedTime())
    {
        manager->Update();
        ++steps;
    }
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(g_Samples.size(), 2u);

    // Type 0 is listed while invisible; other types are not; no clips, never.
    Vexel::GameObject* other = MakeObject("Other");
    Animation* bounds = AddAnimation(*other, {Clip("c", 1.0F)});
    bounds->SetCullingType(Animation::kCulling_BasedOnUserBounds);
    bounds->WakeUp(0);
    bounds->BuildAnimationStates();
    EXPECT_FALSE(bounds->IsInManagerList());
    Vexel::GameObject* empty = MakeObject("Empty");
    Animation* none = AddAnimation(*empty, {});
    none->WakeUp(0);
    none->BuildAnimationStates();
    EXPECT_FALSE(none->IsInManagerList());
}

// Components that leave or join the list while another is updated: one
// destroyed or disabled before its turn is not visited, one enabled joins
// after the components handed back so far and runs from the next update on.
TEST_F(AnimationFixture, ComponentsLeavingOrJoiningDuringTheWalk)
{
    std::vector<Animation*> all;
    for (const char* name : {"A", "B", "C", "D", "E"})
    {
        Animation* a = AddAnimation(*MakeObject(name), {Clip(name, 5.0F, 2)});
        a->WakeUp(0);
        a->Play(name, 0);
        all.push_back(a);
    }
    Animation* first = all[0];
    Animation* third = all[2];
    Animation* last = all[3];
    Animation* joining = all[4];
    joining->SetEnabled(false);
    EXPECT_FALSE(joining->IsInManagerList());
    SInt32 secondID = all[1]->GetInstanceID();
    bool once = true;
    g_OnSample = [&](Animation& sampled) {
        if (&sampled != first || !once)
            return;
        once = false;
        if (Object* o = FindObjectByInstanceID(secondID))
        {
            static_cast<Animation*>(o)->GetGameObject().RemoveComponentAtIndex(1);
            DestroySingleObject(o);
        }
        last->SetEnabled(false);
        joining->SetEnabled(true);
    };
    auto sampledOrder = [&] {
        std::vector<Animation*> order;
        for (const SampleRecord& r : g_Samples)
            order.push_back(r.animation);
        g_Samples.clear();
        return order;
    };
    g_Samples.clear();
    Frame(0.1);
    EXPECT_EQ(sampledOrder(), (std::vector<Animation*>{first, third}));
    EXPECT_TRUE(joining->IsInManagerList());
    EXPECT_FALSE(last->IsInManagerList());
    Frame(0.1);
    EXPECT_EQ(sampledOrder(), (std::vector<Animation*>{first, joining, third}));
    EXPECT_NEAR(third->GetState("C")->GetTime(), 0.2, 1e-6);

    // One that leaves and joins again in its own update keeps its place.
    g_OnSample = [&](Animation& sampled) {
        if (&sampled != joining)
            return;
        joining->SetEnabled(false);
        joining->SetEnabled(true);
    };
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(sampledOrder(), (std::vector<Animation*>{first, joining, third, first, joining, third}));

    // The same in a list that kept its nodes for a whole update.
    g_OnSample = nullptr;
    Frame(0.1);
    EXPECT_EQ(sampledOrder(), (std::vector<Animation*>{first, joining, third}));
    g_OnSample = [&](Animation& sampled) {
        if (&sampled != first)
            return;
        joining->SetEnabled(false);
        last->SetEnabled(true);
        g_OnSample = nullptr;
    };
    Frame(0.1);
    EXPECT_EQ(sampledOrder(), (std::vector<Animation*>{first, third}));
    Frame(0.1);
    EXPECT_EQ(sampledOrder(), (std::vector<Animation*>{first, last, third}));
    Frame(0.1);
    EXPECT_EQ(sampledOrder(), (std::vector<Animation*>{first, last, third}));

    // An update that runs the manager again visits only the components
    // handed back so far; the outer walk then goes on where it was.
    bool nested = false;
    g_OnSample = [&](Animation& sampled) {
        if (&sampled != last || nested)
            return;
        nested = true;
        manager->Update();
    };
    Frame(0.1);
    EXPECT_EQ(sampledOrder(), (std::vector<Animation*>{first, last, first, last, third}));
}

TEST_F(AnimationFixture, BoundsCulledAnimationCatchesUpWhenSeen)
{
    Vexel::GameObject* go = MakeObject("Far");
    Animation* a = AddAnimation(*go, {Clip("c", 100.0F, 2)});
    a->SetCullingType(Animation::kCulling_BasedOnUserBounds);
    a->SetUserAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    a->WakeUp(0);
    a->Play("c", 0);
    EXPECT_TRUE(a->GetSceneRecord().link.IsInList());
    EXPECT_FALSE(a->IsInManagerList());
    Frame(1.0);
    Frame(1.0);
    EXPECT_EQ(a->GetState("c")->GetTime(), 0.0);

    // A camera at z = 5 looking down -z sees the box.
    Matrix4x4f projection, view, viewProjection;
    projection.SetPerspective(60.0F, 1.0F, 0.3F, 100.0F);
    view.SetTranslate(Vector3f(0, 0, 5));
    view.Invert_Full();
    MultiplyMatrices4x4(&projection, &view, &viewProjection);
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    std::vector<SceneSlot*> out;
    GetScene().Cull(planes, 0xFFFFFFFFu, 0, out);
    EXPECT_TRUE(a->IsInManagerList());
    EXPECT_NEAR(a->GetState("c")->GetTime(), 2.0, 1e-6);

    // The next frame's visibility step keeps it (it was seen); after a
    // frame in which no camera saw it, it is taken out.
    GetScene().ResetVisibility(1);
    EXPECT_TRUE(a->IsInManagerList());
    GetScene().ResetVisibility(2);
    EXPECT_FALSE(a->IsInManagerList());
}

// A clip destroyed while it plays: its state keeps stepping without it, and
// the component is asked to bind its curves again.
TEST_F(AnimationFixture, AClipDestroyedWhilePlayingLeavesItsStateSteppingAndAsksForRebinding)
{
    // What the class's post-initialisation installs in the player.
    AnimationState::InstallClipChangedCallback();
    Vexel::GameObject* go = MakeObject("Dancer");
    AnimationClip* walk = Clip("walk", 1.0F, 2);
    Animation* a = AddAnimation(*go, {walk});
    a->WakeUp(0);
    a->Play("walk", 0);
    Frame(0.25);
    AnimationState* state = a->GetState("walk");
    ASSERT_NE(state, nullptr);
    const double before = state->GetTime();
    a->SetDirtyMask(0);

    DestroySingleObject(walk);
    EXPECT_EQ(state->GetClip(), nullptr);
    g_Samples.clear();
    Frame(0.25);
    EXPECT_TRUE(state->GetEnabled());
    EXPECT_NEAR(state->GetTime(), before + 0.25, 1e-9);
    EXPECT_NE(a->GetDirtyMask() & AnimationState::kRebindDirtyMask, 0);
    // Without a clip the state has nothing to sample.
    EXPECT_TRUE(g_Samples.empty());
}
