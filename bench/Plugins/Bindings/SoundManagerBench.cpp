// Named one-shots through the plug-ins' sound manager against PlayOneShot
// on a ready source (target: within 2x), 64 a frame, each side followed by
// its player frame (the sound manager's update, the one-shots' coroutines
// and removal, the mixing). With the managed bytes allocated per 64.
#include "Classes/AppController.h"
#include "Classes/iPhone_GlesSupport.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "bench/Support/SideBySide.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Misc/TestPrefsFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
    // Set by StartPlayer before its first Call, which looks methods up in this class.
    MonoClass* gBench = nullptr;
    // Game time moves only when Frame adds to it, so a slow or fast machine still simulates the
    // same steps.
    ManualClock gClock;

    // Runs a static method of the bench class, found by name and parameter count. A missing method
    // or a managed exception aborts the process, so callers need not check for either.
    MonoObject* Call(const char* name, void** arguments = nullptr, int count = 0)
    {
        MonoMethod* method = mono_class_get_method_from_name(gBench, name, count);
        MonoObject* exception = nullptr;
        MonoObject* result = method ? mono_runtime_invoke(method, nullptr, arguments, &exception) : nullptr;
        if (method == nullptr || exception != nullptr)
        {
            fprintf(stderr, "bench_SoundManager: %s failed\n", name);
            abort();
        }
        return result;
    }

    // The clock moves before the player runs, so the frame sees a step of 1/60 s.
    void Frame()
    {
        gClock.now += 1.0 / 60.0;
        RunPlayerFrame();
    }

    // Has the managed method of the same name measure the method named by path over 32 calls. Mono
    // takes the string as an object pointer but the int by its address, and the long comes back
    // boxed.
    long long BytesPerCall(const char* path)
    {
        int calls = 32;
        void* arguments[2] = {mono_string_new(mono_domain_get(), path), &calls};
        return *static_cast<long long*>(mono_object_unbox(Call("BytesPerCall", arguments, 2)));
    }

    void BM_NamedOneShots64(benchmark::State& state)
    {
        // Both methods are looked up before the timed runs, so neither side pays for the search.
        MonoMethod* named = mono_class_get_method_from_name(gBench, "NamedOneShots", 0);
        MonoMethod* raw = mono_class_get_method_from_name(gBench, "RawOneShots", 0);
        RunSideBySide(state, 64,
            [&] {
                mono_runtime_invoke(named, nullptr, nullptr, nullptr);
                Frame();
            },
            [&] {
                mono_runtime_invoke(raw, nullptr, nullptr, nullptr);
                Frame();
            });
        // Measured after the timed runs, so these extra calls stay out of the times.
        state.counters["named_bytes_per_64"] = double(BytesPerCall("NamedOneShots"));
        state.counters["raw_bytes_per_64"] = double(BytesPerCall("RawOneShots"));
        // Let the last one-shots end before the next run.
        for (int i = 0; i < 30; ++i)
            Frame();
    }

    // The clock and screen size are set before the player initializes, and the class is looked up
    // once its assemblies can be loaded. One frame runs before Prepare and one after it, so
    // neither falls in a timed run.
    bool StartPlayer()
    {
        // Static, so it outlives this function and is still there while the benchmarks run.
        static TestPrefsFolder prefs;
        SetTimeSource(&gClock);
        SetMainScreenRequest(480, 320, true);
        if (!InitializeApplicationWithDataFolder(VEXEL_BINDINGS_BENCH_DATA, std::string(VEXEL_BINDINGS_BENCH_DATA) + "/.."))
            return false;
        gBench = FindClassInLoadedAssemblies("BindingsBench", "SoundBench");
        if (gBench == nullptr)
            return false;
        Frame();
        Call("Prepare");
        Frame();
        return true;
    }
}

BENCHMARK(BM_NamedOneShots64)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Started ahead of the benchmark library, so a failed start exits with 1 and no results.
    if (!StartPlayer())
    {
        fprintf(stderr, "bench_SoundManager: the bench level did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownPlayer();
    return 0;
}
