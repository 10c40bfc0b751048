// The plug-ins' JSON codec decoding a 100-score answer of the game service
// against nlohmann-json parsing the same text in C++ (target: within 5x),
// with the managed bytes allocated per decode.
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "bench/Support/BenchScriptRuntime.h"
#include "bench/Support/SideBySide.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace
{
    MonoClass* gBench = nullptr;
    std::string gAnswer;

    // Runs a static method of the bench class, found by its name and number of parameters. A
    // missing method or a managed exception ends the process, so callers use the result without
    // checking it.
    MonoObject* Call(const char* name, void** arguments = nullptr, int count = 0)
    {
        MonoMethod* method = mono_class_get_method_from_name(gBench, name, count);
        MonoObject* exception = nullptr;
        MonoObject* result = method ? mono_runtime_invoke(method, nullptr, arguments, &exception) : nullptr;
        if (method == nullptr || exception != nullptr)
        {
            fprintf(stderr, "bench_JsonCodec: %s failed\n", name);
            abort();
        }
        return result;
    }

    bool StartRuntime()
    {
        // A writable array, not a string constant, because mkdtemp puts the folder's final name
        // over the X characters.
        char folder[] = "/tmp/vexel-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return false;
        const std::string managed = AppendPathName(folder, "Managed");
        // The runtime is started on this folder, so the assemblies must be copied in first.
        if (!CreateDirectory(managed) || !CopyFileIntoFolder(VEXEL_ENGINE_DLL, managed) ||
            !CopyFileIntoFolder(VEXEL_PLUGINS_DLL, managed) || !CopyFileIntoFolder(VEXEL_BENCH_SCRIPTS_DLL, managed))
            return false;
        SetCurrentDirectory(folder);
        if (!InitializeScriptingRuntime({managed}, managed))
            return false;
        StartEngineCoreOnce();
        MonoManager* manager = CreateObjectFromCode<MonoManager>();
        manager->GetAssemblyNames() = {"VexelEngine.dll", "", "Assembly-Plugins.dll", "Assembly-BindingsBench.dll"};
        manager->WakeUp(0);
        gBench = FindClassInLoadedAssemblies("BindingsBench", "JsonBench");
        if (gBench == nullptr)
            return false;
        // The conversion allocates a new buffer. The text is copied into gAnswer before mono_free
        // releases it, and the raw side parses that copy.
        char* text = mono_string_to_utf8(reinterpret_cast<MonoString*>(Call("Prepare")));
        gAnswer = text;
        mono_free(text);
        return true;
    }

    void BM_DecodeScoreAnswer100(benchmark::State& state)
    {
        // Looked up once, outside the timed part, so that the figures hold the call and the
        // decoding but not the search by name.
        MonoMethod* decode = mono_class_get_method_from_name(gBench, "Decode", 0);
        size_t parsed = 0;
        int decoded = 0;
        RunSideBySide(state, 1,
            [&] { decoded = *static_cast<int*>(mono_object_unbox(mono_runtime_invoke(decode, nullptr, nullptr, nullptr))); },
            [&] {
                // The document is built and destroyed within the timed call, so the C++ side pays
                // for its allocations too.
                nlohmann::json scores = nlohmann::json::parse(gAnswer);
                parsed = scores.size();
                benchmark::DoNotOptimize(scores);
            });
        // Guards against a fast but empty result: a side that read nothing would otherwise look
        // quick. The counts are those of the last run of each side.
        if (decoded != 100 || parsed != 100)
            state.SkipWithError("both sides must read 100 scores");
        int calls = 200;
        // Mono takes a value-type argument as a pointer to the value, hence the address of the
        // int.
        void* arguments[1] = {&calls};
        // Measured by a separate call after the timing, so counting bytes does not disturb it. The
        // boxed result is read as 64 bits, so the managed method has to return a long.
        state.counters["managed_bytes_per_decode"] = double(*static_cast<long long*>(mono_object_unbox(Call("BytesPerCall", arguments, 1))));
        state.counters["answer_bytes"] = double(gAnswer.size());
    }
}

BENCHMARK(BM_DecodeScoreAnswer100)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunScriptBenchmarks(argc, argv, "bench_JsonCodec", &StartRuntime);
}
