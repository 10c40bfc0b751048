// A script evaluating an animation curve 100,000 times against the engine's
// Evaluate called from C++ on the same curve, over the same times. Each
// script call crosses into the engine once; the aim is at most twice the
// native time.
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "bench/Support/BenchScriptRuntime.h"
#include "bench/Support/SideBySide.h"

#include <benchmark/benchmark.h>

namespace
{
    const int kEvaluations = 100000;
    MonoMethod* gEvaluate = nullptr;
    MonoMethod* gSumTimes = nullptr;
    MonoObject* gCurve = nullptr;
    uint32_t gCurveHandle = 0;

    bool StartRuntime()
    {
        if (!StartBenchScriptRuntime())
            return false;
        MonoClass* klass = FindClassInLoadedAssemblies("VexelBench", "CurveEvaluation");
        MonoMethod* make = klass ? mono_class_get_method_from_name(klass, "Make", 0) : nullptr;
        gEvaluate = klass ? mono_class_get_method_from_name(klass, "Evaluate", 2) : nullptr;
        gSumTimes = klass ? mono_class_get_method_from_name(klass, "SumTimes", 1) : nullptr;
        if (make == nullptr || gEvaluate == nullptr || gSumTimes == nullptr)
            return false;
        gCurve = mono_runtime_invoke(make, nullptr, nullptr, nullptr);
        if (gCurve == nullptr)
            return false;
        gCurveHandle = mono_gchandle_new(gCurve, true);
        return true;
    }

    // The engine curve the managed curve owns (its first field).
    AnimationCurve& NativeCurve()
    {
        return **reinterpret_cast<AnimationCurve**>(reinterpret_cast<char*>(gCurve) + sizeof(MonoObject));
    }

    float NativeEvaluations(AnimationCurve& curve)
    {
        float sum = 0.0f;
        const float step = 2.5f / kEvaluations;
        float t = 0.0f;
        for (int i = 0; i < kEvaluations; i++)
        {
            sum += curve.Evaluate(t);
            t += step;
        }
        benchmark::DoNotOptimize(sum);
        return sum;
    }

    void BM_ScriptCurveEvaluate(benchmark::State& state)
    {
        AnimationCurve& curve = NativeCurve();
        int times = kEvaluations;
        void* arguments[2] = {gCurve, &times};
        float scriptSum = 0.0f, nativeSum = 0.0f;
        RunSideBySide(state, kEvaluations,
            [&] {
                MonoObject* boxed = mono_runtime_invoke(gEvaluate, nullptr, arguments, nullptr);
                scriptSum = *static_cast<float*>(mono_object_unbox(boxed));
            },
            [&] { nativeSum = NativeEvaluations(curve); });
        // Both sides must have done the same work.
        if (scriptSum != nativeSum)
            state.SkipWithError("the script and the engine summed different values");
    }

    // The script's loop alone, with no curve, against the same engine
    // evaluations: the least the script side can cost. The runtime computes
    // script floats in double and rounds every stored float through one
    // scratch register, so each store of the loop waits for the one before
    // it and the whole evaluation lies on the loop's chain.
    void BM_ScriptLoopWithoutCurve(benchmark::State& state)
    {
        AnimationCurve& curve = NativeCurve();
        int times = kEvaluations;
        void* arguments[1] = {&times};
        RunSideBySide(state, kEvaluations,
            [&] { mono_runtime_invoke(gSumTimes, nullptr, arguments, nullptr); },
            [&] { NativeEvaluations(curve); });
    }
}

BENCHMARK(BM_ScriptCurveEvaluate)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptLoopWithoutCurve)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunScriptBenchmarks(argc, argv, "bench_CurveEvaluate", &StartRuntime);
}
