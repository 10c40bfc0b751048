// The tween engine in the player loop against one behaviour doing the same
// work by hand, in one run (targets within 1.5x): 500 running value tweens
// (each delivering its eased value to a receiver script) against one
// behaviour computing the same 500 eased values; 500 move-to tweens over
// 1,000 frames against one behaviour setting the same positions by the same
// curve; 200 colour tweens on three-material renderers against one behaviour
// setting the same colours. Each iteration times one player frame with the
// tweens running and one with the baseline running; an empty frame is timed
// too, so the cost of each way can be read apart from the frame's own
// (net_ratio), and a frame of 500 components with empty Update and
// LateUpdate (floor_frame_ns, floor_ratio): what one component per tween
// costs the engine before a tween does anything. The managed bytes allocated
// per frame are reported. Last, the first frame of 1,000 to 4,000 value
// tweens launched on one object against as many on as many objects: the
// per-object conflict check must keep the two alike (linear), not make the
// one object's frame grow with the square of its tweens. And rows that
// double N, each cost per element checked to stay flat (PerElement.h): N
// value tweens launched on one object in one script call (each launch reads
// the object's components and lists its table; the call's wrappers settle
// only after it, so the collector's cost is in the figure), and N move tweens over N objects ending
// in one frame (each end takes its table out of the running list).
#include "Classes/AppController.h"
#include "Classes/iPhone_GlesSupport.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "bench/Support/PerElement.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Misc/TestPrefsFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
    MonoClass* gBench = nullptr;
    ManualClock gClock;

    MonoObject* Call(const char* name, void** arguments = nullptr, int count = 0)
    {
        MonoMethod* method = mono_class_get_method_from_name(gBench, name, count);
        if (method == nullptr)
        {
            fprintf(stderr, "bench_Tween: no method %s\n", name);
            abort();
        }
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        if (exception != nullptr)
        {
            fprintf(stderr, "bench_Tween: %s threw\n", name);
            abort();
        }
        return result;
    }

    void SetMode(int mode)
    {
        void* arguments[1] = {&mode};
        Call("SetMode", arguments, 1);
    }

    long long Allocated()
    {
        return *static_cast<long long*>(mono_object_unbox(Call("AllocatedBytes")));
    }

    double TimedFrame()
    {
        gClock.now += 1.0 / 60.0;
        const auto t0 = std::chrono::steady_clock::now();
        if (!RunPlayerFrame())
            abort();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    long long BytesPerFrame(int mode)
    {
        SetMode(mode);
        TimedFrame();
        const int frames = 20;
        long long before = Allocated();
        for (int i = 0; i < frames; ++i)
            TimedFrame();
        return (Allocated() - before) / frames;
    }

    // One iteration: a frame with the group's tweens running (timed), then
    // a frame with its baseline and an empty frame (both timed apart).
    void SideBySideFrames(benchmark::State& state, int group)
    {
        const int tweens = group * 2 + 1, hand = group * 2 + 2;
        double tweenSeconds = 0.0, handSeconds = 0.0, emptySeconds = 0.0, floorSeconds = 0.0;
        for (auto _ : state)
        {
            SetMode(7);
            floorSeconds += TimedFrame();
            SetMode(tweens);
            const double t = TimedFrame();
            SetMode(hand);
            const double h = TimedFrame();
            SetMode(0);
            const double e = TimedFrame();
            tweenSeconds += t;
            handSeconds += h;
            emptySeconds += e;
            state.SetIterationTime(t);
        }
        const double n = double(state.iterations());
        state.counters["tween_frame_ns"] = tweenSeconds * 1e9 / n;
        state.counters["hand_frame_ns"] = handSeconds * 1e9 / n;
        state.counters["empty_frame_ns"] = emptySeconds * 1e9 / n;
        state.counters["ratio"] = handSeconds > 0 ? tweenSeconds / handSeconds : 0.0;
        const double net = handSeconds - emptySeconds;
        state.counters["net_ratio"] = net > 0 ? (tweenSeconds - emptySeconds) / net : 0.0;
        // 500 components with empty Update and LateUpdate: the engine's cost
        // of one component per tween, against the baseline's one behaviour.
        state.counters["floor_frame_ns"] = floorSeconds * 1e9 / n;
        state.counters["floor_ratio"] = handSeconds > 0 ? floorSeconds / handSeconds : 0.0;
        state.counters["tween_bytes_per_frame"] = double(BytesPerFrame(tweens));
        state.counters["hand_bytes_per_frame"] = double(BytesPerFrame(hand));
        state.counters["empty_bytes_per_frame"] = double(BytesPerFrame(0));
    }

    // The first frame of N value tweens launched on one object (range(1)
    // 1) or on N objects (0): the frame they begin in, where each tween
    // checks its object's other tweens for conflicts. Per iteration the
    // tweens are launched untimed, the first frame is timed, and they are
    // stopped and their objects destroyed untimed.
    void BM_FirstFrameManyTweens(benchmark::State& state)
    {
        int count = int(state.range(0));
        bool oneObject = state.range(1) != 0;
        for (auto _ : state)
        {
            void* arguments[2] = {&count, &oneObject};
            Call("LaunchMany", arguments, 2);
            state.SetIterationTime(TimedFrame());
            Call("EndMany");
            TimedFrame();
        }
        state.counters["tweens"] = double(count);
    }

    double Seconds(std::chrono::steady_clock::time_point since)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }

    // N launches on one object, timed together; stopped untimed.
    void BM_LaunchOnOneObject(benchmark::State& state)
    {
        int count = int(state.range(0));
        double seconds = 0.0;
        for (auto _ : state)
        {
            void* arguments[1] = {&count};
            const auto t0 = std::chrono::steady_clock::now();
            Call("LaunchOnOne", arguments, 1);
            const double t = Seconds(t0);
            seconds += t;
            state.SetIterationTime(t);
            Call("EndOne");
            TimedFrame();
            TimedFrame();
            // The count takes the destroyed object's tables out of the list.
            Call("Running");
        }
        // The launches are one script call, and the wrappers it binds settle
        // only at the next frame's start (never within a call, where an
        // engine frame may hold addresses inside them): until it returns
        // they stay young and pinned, the young generation fills and the
        // collector's passes grow with the live tweens. The row measures
        // that too: 4.8 times per element from 1,000 to 32,000 was measured
        // with wrappers settling at the frame's start alone; eight times
        // still tells it from the 32 times of launches that cost the square
        // of their number.
        PerElement::Report(state, "launch on one object", seconds, count, 8.0);
        // The last iteration's managed bytes per launch (the caller's table
        // apart): garbage here is what makes the collector's passes, which
        // grow with the live tweens, come often.
        state.counters["launch_bytes"] = *static_cast<double*>(mono_object_unbox(Call("LaunchBytesPerLaunch")));
        state.counters["table_bytes"] = *static_cast<double*>(mono_object_unbox(Call("TableBytesPerLaunch")));
    }

    // N plain behaviours added to one object: the engine's part of each
    // launch (its add and wake-up), which must be flat as well.
    void BM_AddComponentsOnOneObject(benchmark::State& state)
    {
        int count = int(state.range(0));
        double seconds = 0.0;
        for (auto _ : state)
        {
            void* arguments[1] = {&count};
            const auto t0 = std::chrono::steady_clock::now();
            Call("AddPlain", arguments, 1);
            const double t = Seconds(t0);
            seconds += t;
            state.SetIterationTime(t);
            Call("EndPlain");
            TimedFrame();
        }
        PerElement::Report(state, "add components on one object", seconds, count);
    }

    // N tweens of one duration over N objects: the frame they all end in
    // is timed (the frame at whose end N fewer are running).
    void BM_EndTogether(benchmark::State& state)
    {
        int count = int(state.range(0));
        float duration = 3.0f / 60.0f;
        double seconds = 0.0;
        for (auto _ : state)
        {
            void* arguments[2] = {&count, &duration};
            Call("LaunchEnding", arguments, 2);
            double ending = 0.0;
            for (int frame = 0; frame < 20; ++frame)
            {
                const int before = *static_cast<int*>(mono_object_unbox(Call("Running")));
                const double t = TimedFrame();
                const int after = *static_cast<int*>(mono_object_unbox(Call("Running")));
                // The bench's other groups (paused) stay counted.
                if (before - after == count)
                {
                    ending = t;
                    break;
                }
            }
            if (ending == 0.0)
            {
                state.SkipWithError("the tweens did not end in one frame");
                break;
            }
            seconds += ending;
            state.SetIterationTime(ending);
            Call("EndEnding");
            TimedFrame();
        }
        PerElement::Report(state, "end together", seconds, count);
    }

    // N tweens on one object stopped by one call: the call and the frame
    // at whose end their components go, timed together. all: TweenEngine.Stop()
    // of every tween, else Stop of the one object.
    void StopOnOneObject(benchmark::State& state, bool all, const char* family)
    {
        int count = int(state.range(0));
        double seconds = 0.0;
        for (auto _ : state)
        {
            void* arguments[1] = {&count};
            Call("LaunchOnOne", arguments, 1);
            TimedFrame();
            const auto t0 = std::chrono::steady_clock::now();
            Call(all ? "StopEverything" : "StopOne");
            const double call = Seconds(t0);
            const double t = call + TimedFrame();
            seconds += t;
            state.SetIterationTime(t);
            if (*static_cast<int*>(mono_object_unbox(Call("RunningOnOne"))) != 0)
            {
                state.SkipWithError("tweens are still counted after the stop");
                break;
            }
            Call("EndOne");
            TimedFrame();
        }
        PerElement::Report(state, family, seconds, count);
    }

    void BM_StopOnOneObject(benchmark::State& state) { StopOnOneObject(state, false, "stop on one object"); }
    void BM_StopEverythingOnOneObject(benchmark::State& state) { StopOnOneObject(state, true, "stop every tween"); }

    // N tweens of one duration on one object: the frame they all end in.
    void BM_EndTogetherOnOneObject(benchmark::State& state)
    {
        int count = int(state.range(0));
        float duration = 3.0f / 60.0f;
        double seconds = 0.0;
        for (auto _ : state)
        {
            void* arguments[2] = {&count, &duration};
            Call("LaunchEndingOnOne", arguments, 2);
            double ending = 0.0;
            for (int frame = 0; frame < 20; ++frame)
            {
                const int before = *static_cast<int*>(mono_object_unbox(Call("Running")));
                const double t = TimedFrame();
                const int after = *static_cast<int*>(mono_object_unbox(Call("Running")));
                if (before - after == count)
                {
                    ending = t + TimedFrame();
                    break;
                }
            }
            if (ending == 0.0)
            {
                state.SkipWithError("the tweens did not end in one frame");
                break;
            }
            seconds += ending;
            state.SetIterationTime(ending);
            Call("EndOne");
            TimedFrame();
        }
        PerElement::Report(state, "end together on one object", seconds, count);
    }

    void BM_ValueTweens500(benchmark::State& state) { SideBySideFrames(state, 0); }
    void BM_MoveTweens500(benchmark::State& state) { SideBySideFrames(state, 1); }
    void BM_ColorTweens200x3(benchmark::State& state) { SideBySideFrames(state, 2); }

    bool StartPlayer()
    {
        static TestPrefsFolder prefs;
        SetTimeSource(&gClock);
        SetMainScreenRequest(480, 320, true);
        if (!InitializeApplicationWithDataFolder(VEXEL_TWEEN_BENCH_DATA, std::string(VEXEL_TWEEN_BENCH_DATA) + "/.."))
            return false;
        gBench = FindClassInLoadedAssemblies("TweenBench", "Bench");
        if (gBench == nullptr)
            return false;
        Call("Prepare");
        // The tweens begin in the next frame.
        for (int frame = 0; frame < 2; ++frame)
            TimedFrame();
        return true;
    }
}

BENCHMARK(BM_ValueTweens500)->UseManualTime();
BENCHMARK(BM_MoveTweens500)->UseManualTime()->Iterations(1000);
BENCHMARK(BM_ColorTweens200x3)->UseManualTime();
BENCHMARK(BM_FirstFrameManyTweens)->UseManualTime()->Iterations(3)->ArgsProduct({{1000, 2000, 4000}, {1, 0}});
BENCHMARK(BM_AddComponentsOnOneObject)->UseManualTime()->Iterations(3)->Apply([](benchmark::internal::Benchmark* b) { PerElement::Doubling(b, 32000); });
BENCHMARK(BM_LaunchOnOneObject)->UseManualTime()->Iterations(3)->Apply([](benchmark::internal::Benchmark* b) { PerElement::Doubling(b, 32000); });
BENCHMARK(BM_StopOnOneObject)->UseManualTime()->Iterations(3)->Apply([](benchmark::internal::Benchmark* b) { PerElement::Doubling(b, 8000); });
BENCHMARK(BM_StopEverythingOnOneObject)->UseManualTime()->Iterations(3)->Apply([](benchmark::internal::Benchmark* b) { PerElement::Doubling(b, 8000); });
BENCHMARK(BM_EndTogetherOnOneObject)->UseManualTime()->Iterations(3)->Apply([](benchmark::internal::Benchmark* b) { PerElement::Doubling(b, 8000); });
BENCHMARK(BM_EndTogether)->UseManualTime()->Iterations(3)->Apply([](benchmark::internal::Benchmark* b) { PerElement::Doubling(b, 32000); });

int main(int argc, char** argv)
{
    if (!StartPlayer())
    {
        fprintf(stderr, "bench_Tween: the player or the bench scripts did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownPlayer();
    SetTimeSource(nullptr);
    return PerElement::Grew() ? 1 : 0;
}
