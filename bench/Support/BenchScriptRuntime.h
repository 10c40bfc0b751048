#pragma once
// The managed runtime as the script benchmarks need it: the engine's and the
// bench scripts' assemblies copied into a fresh folder's Managed folder (the
// runtime looks for them there), every class registered, and the script
// manager awake with both assemblies loaded. Once per process: the runtime
// cannot start again. The target defines VEXEL_ENGINE_DLL and
// VEXEL_BENCH_SCRIPTS_DLL.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "bench/Support/EngineCore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline bool CopyFileIntoFolder(const std::string& from, const std::string& folder)
{
    std::string bytes;
    return ReadStringFromFile(&bytes, from)
        && WriteBytesToFile(bytes.data(), (int)bytes.size(), AppendPathName(folder, GetLastPathNameComponent(from)));
}

inline bool StartBenchScriptRuntime()
{
    char folder[] = "/tmp/vexel-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return false;
    const std::string managed = AppendPathName(folder, "Managed");
    if (!CreateDirectory(managed) || !CopyFileIntoFolder(VEXEL_ENGINE_DLL, managed)
        || !CopyFileIntoFolder(VEXEL_BENCH_SCRIPTS_DLL, managed))
        return false;
    SetCurrentDirectory(folder);
    if (!InitializeScriptingRuntime({managed}, managed))
        return false;
    StartEngineCoreOnce();

    MonoManager* manager = CreateObjectFromCode<MonoManager>();
    manager->GetAssemblyNames() = {"VexelEngine.dll", "", "Assembly-BenchScripts.dll"};
    manager->WakeUp(0);
    return true;
}

// A script benchmark program's main: `start` brings up the runtime and what
// the program's benchmarks need of it; without it nothing is measured.
inline int RunScriptBenchmarks(int argc, char** argv, const char* program, bool (*start)())
{
    if (!start())
    {
        fprintf(stderr, "%s: the managed runtime or the bench script did not load\n", program);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
