// The Update pass over N script components with an empty Update, per
// behaviour, against N calls of an identical empty method through the
// runtime's plain unmanaged thunk. The pass should stay within twice the raw
// call.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "bench/Support/BenchScriptRuntime.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    MonoScript* gScript = nullptr;

    bool StartRuntime()
    {
        if (!StartBenchScriptRuntime())
            return false;
        gScript = CreateObjectFromCode<MonoScript>();
        gScript->SetClassName("EmptyUpdate");
        gScript->SetNameSpace("VexelBench");
        gScript->SetAssemblyName("Assembly-BenchScripts.dll");
        gScript->Rebuild();
        return gScript->GetMethodCache()[MonoScript::kUpdate] != nullptr;
    }

    struct Population
    {
        Vexel::GameObject* go;
        std::vector<MonoBehaviour*> behaviours;

        explicit Population(int count)
        {
            go = CreateObjectFromCode<Vexel::GameObject>();
            go->ResetToDefaults();
            go->Activate();
            for (int i = 0; i < count; i++)
            {
                MonoBehaviour* behaviour = CreateObjectFromCode<MonoBehaviour>();
                behaviour->SetScript(PPtr<MonoScript>(gScript));
                go->AddComponentInternal(behaviour);
                behaviours.push_back(behaviour);
            }
        }
        ~Population()
        {
            while (go->GetComponentCount() > 0)
            {
                Object* component = go->GetComponentPtrAtIndex(0);
                go->RemoveComponentAtIndex(0);
                DestroySingleObject(component);
            }
            DestroySingleObject(go);
        }
    };

    void BM_BehaviourManagerUpdate(benchmark::State& state)
    {
        Population population((int)state.range(0));
        // The first pass moves the joined behaviours in and runs Start.
        GetBehaviourManager().Update();
        for (auto _ : state)
            GetBehaviourManager().Update();
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }

    void BM_RawThunkCalls(benchmark::State& state)
    {
        Population population((int)state.range(0));
        typedef void (*Thunk)(MonoObject*, MonoException**);
        // An identical empty method the engine never calls: the runtime's
        // plain thunk (the engine keeps Update out of line).
        Thunk thunk = reinterpret_cast<Thunk>(mono_method_get_unmanaged_thunk(FindMethodByName(gScript->GetClass(), "Plain")));
        std::vector<MonoObject*> instances;
        for (MonoBehaviour* behaviour : population.behaviours)
            instances.push_back(behaviour->GetInstance());
        for (auto _ : state)
        {
            for (MonoObject* instance : instances)
            {
                MonoException* exception = nullptr;
                thunk(instance, &exception);
                benchmark::DoNotOptimize(exception);
            }
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
}

BENCHMARK(BM_BehaviourManagerUpdate)->Arg(16)->Arg(256)->Arg(2048);
BENCHMARK(BM_RawThunkCalls)->Arg(16)->Arg(256)->Arg(2048);

int main(int argc, char** argv)
{
    return RunScriptBenchmarks(argc, argv, "bench_BehaviourUpdate", &StartRuntime);
}
