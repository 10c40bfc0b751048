// Calling an empty method of a script component through the engine's
// general invoke (InvokeMethodWithOptionalArgument, and InvokeMethodByName
// which finds the method first) against calling an identical empty method
// through the runtime's plain unmanaged thunk, side by side in one run. The
// engine call should stay within twice the raw call. (The engine keeps the
// methods it calls out of line, so the raw method is a twin the engine never
// calls: its thunk may have the empty body inlined, the strictest baseline.)
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "bench/Support/BenchScriptRuntime.h"
#include "bench/Support/SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{
    const int kCallsPerIteration = 256;

    MonoBehaviour* gBehaviour = nullptr;
    MonoMethod* gEmpty = nullptr;
    MonoMethod* gPlain = nullptr;

    bool StartRuntime()
    {
        if (!StartBenchScriptRuntime())
            return false;
        MonoScript* script = CreateObjectFromCode<MonoScript>();
        script->SetClassName("EmptyCalls");
        script->SetNameSpace("VexelBench");
        script->SetAssemblyName("Assembly-BenchScripts.dll");
        script->Rebuild();

        Vexel::GameObject* go = CreateObjectFromCode<Vexel::GameObject>();
        go->ResetToDefaults();
        go->Activate();
        gBehaviour = CreateObjectFromCode<MonoBehaviour>();
        gBehaviour->SetScript(PPtr<MonoScript>(script));
        go->AddComponentInternal(gBehaviour);
        if (gBehaviour->GetInstance() == nullptr)
            return false;
        gEmpty = FindMethodByName(mono_object_get_class(gBehaviour->GetInstance()), "Empty");
        gPlain = FindMethodByName(mono_object_get_class(gBehaviour->GetInstance()), "Plain");
        return gEmpty != nullptr && gPlain != nullptr;
    }

    typedef void (*Thunk)(MonoObject*, MonoException**);

    // Out of line, so an instruction profile (callgrind) shows each path's
    // inclusive cost under its own name.
    __attribute__((noinline)) void RawThunkCalls(Thunk thunk, MonoObject* instance)
    {
        for (int i = 0; i < kCallsPerIteration; i++)
        {
            MonoException* exception = nullptr;
            thunk(instance, &exception);
            benchmark::DoNotOptimize(exception);
        }
    }

    __attribute__((noinline)) void EngineInvokeCalls(MonoClass* klass, MonoObject* instance, int contextID)
    {
        for (int i = 0; i < kCallsPerIteration; i++)
            benchmark::DoNotOptimize(InvokeMethodWithOptionalArgument(klass, instance, gEmpty, nullptr, contextID));
    }

    __attribute__((noinline)) void EngineInvokeByNameCalls(MonoObject* instance, int contextID)
    {
        for (int i = 0; i < kCallsPerIteration; i++)
            benchmark::DoNotOptimize(InvokeMethodByName(instance, "Empty", nullptr, contextID));
    }

    void BM_InvokeMethodWithOptionalArgument(benchmark::State& state)
    {
        MonoObject* instance = gBehaviour->GetInstance();
        MonoClass* klass = mono_object_get_class(instance);
        Thunk thunk = reinterpret_cast<Thunk>(mono_method_get_unmanaged_thunk(gPlain));
        const int id = gBehaviour->GetInstanceID();
        RunSideBySide(state, kCallsPerIteration, [&] { EngineInvokeCalls(klass, instance, id); },
                      [&] { RawThunkCalls(thunk, instance); });
    }

    void BM_InvokeMethodByName(benchmark::State& state)
    {
        MonoObject* instance = gBehaviour->GetInstance();
        Thunk thunk = reinterpret_cast<Thunk>(mono_method_get_unmanaged_thunk(gPlain));
        const int id = gBehaviour->GetInstanceID();
        RunSideBySide(state, kCallsPerIteration, [&] { EngineInvokeByNameCalls(instance, id); },
                      [&] { RawThunkCalls(thunk, instance); });
    }
}

BENCHMARK(BM_InvokeMethodWithOptionalArgument)->UseManualTime();
BENCHMARK(BM_InvokeMethodByName)->UseManualTime();

int main(int argc, char** argv)
{
    return RunScriptBenchmarks(argc, argv, "bench_ScriptInvoke", &StartRuntime);
}
