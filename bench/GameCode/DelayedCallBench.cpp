// One delayed-call pass over N repeating calls that are all due (N scripts'
// InvokeRepeating at the frame rate), against calling the same callbacks
// from a plain array of records that the caller advances itself. Both run
// one frame per iteration.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "bench/Support/SideBySide.h"
#include "tests/Input/TimeManagerTestSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    const double kFrame = 1.0 / 60.0;
    int gRuns = 0;

    void Tick(Object*, void*)
    {
        ++gRuns;
    }

    struct RawCall
    {
        float time;
        float repeatRate;
        DelayedCallManager::DelayedCall* call;
        Object* target;
        void* userData;
    };

    __attribute__((noinline)) void EngineFrame(TimeFixture& time, DelayedCallManager& calls)
    {
        time.Frame(kFrame);
        calls.Update(DelayedCallManager::kRunDynamicFrameRate);
    }

    __attribute__((noinline)) void RawFrame(double& now, std::vector<RawCall>& raw)
    {
        now += kFrame;
        const float current = float(now);
        for (RawCall& c : raw)
        {
            if (c.time > current)
                continue;
            c.time += c.repeatRate;
            c.call(c.target, c.userData);
        }
    }

    void BM_DelayedCallPass(benchmark::State& state)
    {
        const int count = int(state.range(0));
        TimeFixture time;
        DelayedCallManager* calls = static_cast<DelayedCallManager*>(
            Object::CreateObjectFromClassID(ClassID_DelayedCallManager, 0, nullptr, kCreateLocked));
        SetManagerInContext(ManagerContext::kDelayedCallManager, calls);
        Object* target = Object::CreateObjectFromClassID(ClassID_GameObject, 0, nullptr, kCreateLocked);
        time.SkipStartFrames();
        time.Frame(kFrame);

        std::vector<RawCall> raw;
        for (int i = 0; i < count; ++i)
        {
            // Spread over one period, so the queue's order changes every pass.
            const float delay = float(kFrame * i / count) + 0.001F;
            calls->ScheduleCall(&Tick, target->GetInstanceID(), delay, nullptr, float(kFrame), nullptr,
                                DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
            raw.push_back(RawCall{float(time.time->GetCurTime() + delay), float(kFrame), &Tick, target, nullptr});
        }
        double rawNow = time.time->GetCurTime();
        // Settle: after a few frames every call runs once per pass.
        for (int i = 0; i < 3; ++i)
        {
            EngineFrame(time, *calls);
            RawFrame(rawNow, raw);
        }
        gRuns = 0;
        EngineFrame(time, *calls);
        const int engineRuns = gRuns;
        gRuns = 0;
        RawFrame(rawNow, raw);
        const int rawRuns = gRuns;

        RunSideBySide(state, count, [&] { EngineFrame(time, *calls); }, [&] { RawFrame(rawNow, raw); });
        state.counters["engine_runs_per_pass"] = engineRuns;
        state.counters["raw_runs_per_pass"] = rawRuns;

        SetManagerInContext(ManagerContext::kDelayedCallManager, nullptr);
        DestroySingleObject(calls);
        DestroySingleObject(target);
    }
}

BENCHMARK(BM_DelayedCallPass)->Arg(100)->Arg(1000)->UseManualTime();

BENCHMARK_MAIN();
