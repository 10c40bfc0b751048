// A level of many small objects (game objects with a transform each) read on
// the loading thread and integrated on the main thread through the preload
// manager; reported as objects per second.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/Support/EngineClasses.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// With a transform for each game object, the file holds 4,000 objects.
const int kGameObjects = 2000;

const std::string& LevelPath()
{
    static std::string path;
    if (path.empty())
    {
        RegisterEngineClassesOnce();
        InitPersistentManager(2);
        path = "/tmp/vexel_bench_level_" + std::to_string(getpid());
        SerializedFileWriter writer;
        std::vector<Object*> made;
        for (int i = 0; i < kGameObjects; ++i)
        {
            Vexel::GameObject* go = CreateObjectFromCode<Vexel::GameObject>();
            go->ResetToDefaults();
            go->SetName("Piece");
            Transform* transform = CreateObjectFromCode<Transform>();
            transform->ResetToDefaults();
            go->AddComponentInternal(transform);
            // Odd ids go to game objects and even ids to their transforms, so no two collide: i =
            // 0 gives 1 and 2, i = 1999 gives 3999 and 4000.
            writer.AddObject(2 * i + 1, *go);
            writer.AddObject(2 * i + 2, *transform);
            // The transform is listed ahead of its game object, so the loop after the write
            // destroys a component before its owner. The objects stay alive until the file has
            // been written.
            made.push_back(transform);
            made.push_back(go);
        }
        if (!writer.WriteToFile(path))
            std::fprintf(stderr, "could not write %s\n", path.c_str());
        for (Object* o : made)
            DestroySingleObject(o);
        std::atexit([] { std::remove(LevelPath().c_str()); });
    }
    return path;
}

void BM_PreloadLevelOfSmallObjects(benchmark::State& state)
{
    const std::string& path = LevelPath();
    // An additive load integrates everything at once and needs no level switch.
    GetPreloadManagerServices().CompleteAdditiveLoad = [](const std::string&, const std::vector<SInt32>&) {};
    size_t objects = 0;
    for (auto _ : state)
    {
        PreloadLevelOperation* operation = GetPreloadManager().LoadLevelAsync(path, "", -1, PreloadLevelOperation::kLoadLevelAdditive, true);
        // The ids are read right after this single call, so the load has to be complete when it
        // returns. The timed part therefore covers queueing, reading and integration.
        GetPreloadManager().UpdatePreloading();
        // The ids are copied out because the operation is released before they are used for
        // counting and cleanup.
        std::vector<SInt32> loaded = operation->GetLoadedIDs();
        operation->Release();
        objects += loaded.size();

        // Cleanup is kept out of the measurement. Destroying the objects and unloading the file
        // makes the next iteration load the level again instead of finding it already in memory.
        state.PauseTiming();
        for (SInt32 id : loaded)
            DestroySingleObject(FindObjectByInstanceID(id));
        GetPersistentManager()->UnloadFile(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(objects));
}
// Real time is used because part of the work happens on the loading thread, which the main
// thread's CPU time would leave out.
BENCHMARK(BM_PreloadLevelOfSmallObjects)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
