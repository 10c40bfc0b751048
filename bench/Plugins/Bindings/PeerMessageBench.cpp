// A byte peer message delivered into the game's static receiver
// Class:Method(byte[]) the way the worker does it (lookup cached, a managed
// byte array made, the call) against calling the same method directly with
// a byte array made alike (target: within 3x).
#include "PlatformDependent/Plugins/RawPeerMessages.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "bench/Support/BenchScriptRuntime.h"
#include "bench/Support/SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
    // Stays null until StartRuntime finds the method. The direct side invokes it without a null
    // check, relying on StartRuntime returning false when the lookup fails.
    MonoMethod* gReceiver = nullptr;

    // Builds a temporary folder holding the two assemblies, starts the scripting runtime on it,
    // then resolves the receiver. The class lookup comes last because it searches assemblies that
    // must already be loaded.
    bool StartRuntime()
    {
        // A writable array, not a pointer to a literal: mkdtemp replaces the six X characters in
        // place, and the result is used as the path below.
        char folder[] = "/tmp/vexel-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return false;
        const std::string managed = AppendPathName(folder, "Managed");
        if (!CreateDirectory(managed) || !CopyFileIntoFolder(VEXEL_ENGINE_DLL, managed) || !CopyFileIntoFolder(VEXEL_GAME_DLL, managed))
            return false;
        SetCurrentDirectory(folder);
        if (!InitializeScriptingRuntime({managed}, managed))
            return false;
        StartEngineCoreOnce();
        MonoManager* manager = CreateObjectFromCode<MonoManager>();
        manager->GetAssemblyNames() = {"VexelEngine.dll", "", "Assembly-Game.dll"};
        manager->WakeUp(0);
        MonoClass* klass = FindClassInLoadedAssemblies("", "BenchPeer");
        gReceiver = klass ? mono_class_get_method_from_name(klass, "OnBytes", 1) : nullptr;
        return gReceiver != nullptr;
    }

    void BM_RawPeerMessage64(benchmark::State& state)
    {
        const int kMessages = 1000;
        uint8_t bytes[64];
        memset(bytes, 7, sizeof bytes);
        bool delivered = true;
        RunSideBySide(state, kMessages,
            [&] {
                // The delivery stands left of &&, so it still runs after an earlier failure. Both
                // sides therefore make 1000 calls, and one failure is enough to leave the flag
                // false.
                for (int i = 0; i < kMessages; ++i)
                    delivered = DeliverRawPeerMessage("BenchPeer", "OnBytes", bytes, sizeof bytes) && delivered;
            },
            [&] {
                for (int i = 0; i < kMessages; ++i)
                {
                    // A new array for each message, since the delivered side makes one each time
                    // too; reusing a single array would leave allocation out of the comparison.
                    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), sizeof bytes);
                    memcpy(mono_array_addr(array, uint8_t, 0), bytes, sizeof bytes);
                    void* arguments[1] = {array};
                    MonoObject* exception = nullptr;
                    mono_runtime_invoke(gReceiver, nullptr, arguments, &exception);
                }
            });
        // Tested once after the timed runs, so reporting a failure adds nothing to either side.
        if (!delivered)
            state.SkipWithError("the receiver was not found");
    }
}

BENCHMARK(BM_RawPeerMessage64)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunScriptBenchmarks(argc, argv, "bench_PeerMessages", &StartRuntime);
}
