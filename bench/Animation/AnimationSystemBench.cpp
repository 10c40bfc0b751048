// The animation manager's update over 500 components of three playing
// states each (sampling counted, not performed) against a raw loop of the
// same time, wrap and fade arithmetic; and the sample of two states over 40
// bound transform curves against a raw loop evaluating the same cubics and
// writing the same transforms.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "bench/Support/EngineCore.h"
#include "bench/Support/SideBySide.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A clock that moves only when told to, which makes frame times independent of how long the
// measured code really takes. Sleep advances it instead of waiting.
struct BenchClock : TimeSource
{
    double now = 0.0;
    double Now() override { return now; }
    void Sleep(double seconds) override { now += seconds; }
};

// The engine state both benchmarks run on: the clock, the time and animation managers, and helpers
// that build nodes and animations in it.
struct World
{
    BenchClock clock;
    TimeManager* time = nullptr;
    AnimationManager* manager = nullptr;

    World()
    {
        StartEngineCoreOnce();
        // Installed before the time manager exists, so its updates read this clock. The pointer
        // refers to a member, so the World has to outlive its use; GetWorld keeps it in a static.
        SetTimeSource(&clock);
        time = CreateObjectFromCode<TimeManager>();
        SetManagerInContext(ManagerContext::kTimeManager, time);
        // Far above the 0.016 steps used below, so the limit does not cut a frame's delta.
        time->SetMaximumTimestep(1000.0F);
        // Both updates happen with the clock still at 0, so no time has passed when the first
        // benchmark begins.
        time->Update();
        time->Update();
        manager = CreateObjectFromCode<AnimationManager>();
        SetManagerInContext(ManagerContext::kAnimationManager, manager);
    }

    // Creates a game object with a transform and activates it last, once the transform and its
    // parent are in place. A null parent makes a root.
    Transform* Node(const std::string& name, Transform* parent)
    {
        Vexel::GameObject* go = CreateObjectFromCode<Vexel::GameObject>();
        go->ResetToDefaults();
        go->SetName(name.c_str());
        Transform* t = CreateObjectFromCode<Transform>();
        go->AddComponentInternal(t);
        if (parent != nullptr)
            t->SetParent(parent);
        go->Activate();
        return t;
    }

    Animation* AnimationWith(Transform& root, const std::vector<AnimationClip*>& clips)
    {
        Animation* a = CreateObjectFromCode<Animation>();
        std::vector<PPtr<AnimationClip>> refs;
        for (AnimationClip* c : clips)
            refs.push_back(PPtr<AnimationClip>(c));
        a->SetClips(refs);
        // Set before the component is attached, so that the Blend calls in the benchmarks decide
        // which states play.
        a->SetPlayAutomatically(false);
        root.GetGameObject().AddComponentInternal(a);
        return a;
    }
};

// Built on the first call and shared from then on, so the clock carries on from one benchmark to
// the next rather than restarting at 0.
World& GetWorld()
{
    static World world;
    return world;
}

// Makes a clip with one float curve running from 0 to length, so it has keys over its full length
// even without position curves. paths must hold at least positionCurves entries; an empty list
// works only with a count of 0.
AnimationClip* LoopClip(const std::string& name, float length, int positionCurves, const std::vector<std::string>& paths)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->SetName(name.c_str());
    clip->SetWrapMode(2);
    Keyframe f[] = {Keyframe(0.0F, 0.0F), Keyframe(length, 1.0F)};
    clip->GetFloatCurves().resize(1);
    clip->GetFloatCurves()[0].curve.Assign(f, f + 2);
    for (int i = 0; i < positionCurves; ++i)
    {
        Vector3Curve c;
        c.path = paths[size_t(i)];
        // Each curve goes out to (1, 2, 3) at half the length and back to zero, so the loop closes
        // without a jump. For a length of 0.8 the middle key lies at 0.4.
        KeyframeTpl<Vector3f> keys[] = {KeyframeTpl<Vector3f>(0.0F, Vector3f(0, 0, 0)), KeyframeTpl<Vector3f>(length * 0.5F, Vector3f(1, 2, 3)),
                                        KeyframeTpl<Vector3f>(length, Vector3f(0, 0, 0))};
        c.curve.Assign(keys, keys + 3);
        clip->GetPositionCurves().push_back(c);
    }
    // Comes after the name, wrap mode and curves are set, so the clip wakes up complete.
    clip->WakeUp(0);
    return clip;
}

// Does nothing, so with it installed the manager's update is timed without any curve evaluation.
void CountSample(Animation&) {}

void BM_ManagerUpdateVsRawStateArithmetic(benchmark::State& state)
{
    World& world = GetWorld();
    // The function table is shared by the whole process, so the replacement has to be undone
    // before this benchmark returns.
    GetAnimationSamplingFunctions().Sample = &CountSample;
    const int kComponents = 500;
    std::vector<AnimationClip*> clips = {LoopClip("a", 1.0F, 0, {}), LoopClip("b", 1.5F, 0, {}), LoopClip("c", 2.0F, 0, {})};
    std::vector<Animation*> animations;
    for (int i = 0; i < kComponents; ++i)
    {
        Transform* root = world.Node("N" + std::to_string(i), nullptr);
        Animation* a = world.AnimationWith(*root, clips);
        // The three weights add up to 1.
        a->Blend("a", 0.5F, 0.3F);
        a->Blend("b", 0.3F, 0.3F);
        a->Blend("c", 0.2F, 0.3F);
        animations.push_back(a);
    }
    struct Raw
    {
        double time = 0.0, last = 0.0;
        float wrapped = 0.0F, weight = 0.0F, target = 0.0F, speed = 0.0F, start = 0.0F, end = 1.0F;
    };
    std::vector<Raw> raw(size_t(kComponents) * 3);
    for (size_t i = 0; i < raw.size(); ++i)
    {
        // The remainder cycles through end times 1.0, 1.5 and 2.0, the lengths of clips a, b and
        // c, so the raw states wrap as often as the engine's.
        raw[i].end = 1.0F + 0.5F * float(i % 3);
        raw[i].target = 0.5F;
        raw[i].speed = 1.0F;
    }
    double rawNow = 0.0;
    float sink = 0.0F;
    RunSideBySide(
        state, int64_t(kComponents) * 3,
        [&] {
            world.clock.now += 0.016;
            world.time->Update();
            world.manager->Update();
        },
        [&] {
            rawNow += 0.016;
            for (Raw& r : raw)
            {
                // Subtracted in double and narrowed afterwards, so the small step keeps its
                // precision as rawNow grows.
                float delta = float(rawNow - r.last);
                r.last = rawNow;
                r.time += delta;
                // Most steps stay inside the clip and need one addition; the division and floor
                // below run only when the range is left.
                float candidate = r.wrapped + delta;
                if (candidate >= r.end || candidate < r.start)
                {
                    double length = double(r.end - r.start);
                    // Wrapping starts again from the total time, so rounding errors in wrapped do
                    // not build up over the cycles. With end = 1.5 and time = 1.504, floor gives 1
                    // and wrapped becomes 0.004.
                    r.wrapped = r.start + float((r.time - r.start) - length * std::floor((r.time - r.start) / length));
                }
                else
                    r.wrapped = candidate;
                // At 0.016 a step the weight passes 0.5 on the 32nd step (0.512) and is held at
                // the target from then on.
                r.weight += delta * r.speed;
                if (r.weight > r.target)
                    r.weight = r.target;
                // Summing the results gives DoNotOptimize a value that depends on the wrapping
                // work, so the compiler cannot drop it.
                sink += r.wrapped;
            }
            benchmark::DoNotOptimize(sink);
        });
    for (Animation* a : animations)
    {
        Vexel::GameObject& go = a->GetGameObject();
        // Index 0 is taken until none are left, since each removal shortens the list. A component
        // is detached before it is destroyed, so the game object never lists a dead one.
        while (go.GetComponentCount() > 0)
        {
            Object* c = go.GetComponentPtrAtIndex(0);
            go.RemoveComponentAtIndex(0);
            DestroySingleObject(c);
        }
        DestroySingleObject(&go);
    }
    // The clips go after the animations that refer to them.
    for (AnimationClip* c : clips)
        DestroySingleObject(c);
    // A default-constructed table takes CountSample out again.
    GetAnimationSamplingFunctions() = AnimationSamplingFunctions();
}
BENCHMARK(BM_ManagerUpdateVsRawStateArithmetic)->UseManualTime();

void BM_SampleTwoStatesOverFortyTransformCurves(benchmark::State& state)
{
    World& world = GetWorld();
    Transform* root = world.Node("Root", nullptr);
    std::vector<std::string> paths;
    std::vector<Transform*> targets;
    for (int i = 0; i < 40; ++i)
    {
        // The node's name doubles as the curve's path, which is how each curve finds its transform
        // under the root.
        paths.push_back("B" + std::to_string(i));
        targets.push_back(world.Node(paths.back(), root));
    }
    AnimationClip* walk = LoopClip("walk", 1.0F, 40, paths);
    AnimationClip* run = LoopClip("run", 0.8F, 40, paths);
    Animation* animation = world.AnimationWith(*root, {walk, run});
    // These weights must equal the factors 0.6 and 0.4 in the raw loop, or the two sides would
    // compute different positions.
    animation->Blend("walk", 0.6F, 0.0F);
    animation->Blend("run", 0.4F, 0.0F);
    world.clock.now += 0.016;
    world.time->Update();
    world.manager->Update(); // binds and samples once
    AnimationState* a = animation->GetState("walk");
    AnimationState* b = animation->GetState("run");
    // The raw side: the same curves, evaluated and mixed by hand.
    std::vector<AnimationCurveVector3f*> walkCurves, runCurves;
    for (int i = 0; i < 40; ++i)
    {
        // The pointers lead into the clips' own curve lists, so no curve may be added to either
        // clip while they are in use.
        walkCurves.push_back(&walk->GetPositionCurves()[size_t(i)].curve);
        runCurves.push_back(&run->GetPositionCurves()[size_t(i)].curve);
    }
    std::vector<Vector3f> out(40);
    RunSideBySide(
        state, 80,
        [&] { animation->Sample(); },
        [&] {
            for (int i = 0; i < 40; ++i)
                out[size_t(i)] = walkCurves[size_t(i)]->EvaluateClamp(a->GetWrappedTime()) * 0.6F +
                                 runCurves[size_t(i)]->EvaluateClamp(b->GetWrappedTime()) * 0.4F;
            for (int i = 0; i < 40; ++i)
                targets[size_t(i)]->SetLocalPosition(out[size_t(i)]);
        });
}
BENCHMARK(BM_SampleTwoStatesOverFortyTransformCurves)->UseManualTime();
} // namespace

BENCHMARK_MAIN();
