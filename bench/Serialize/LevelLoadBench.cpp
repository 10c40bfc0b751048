// Loading files of game objects with a transform each through the persistent
// manager: read (LoadWholeFile) and integrated (IntegrateLoadedObjects, which
// repairs and wakes everything), both on this thread. Each benchmark times
// its two paths alternately in the same iterations and reports them side by
// side with their ratio:
// - LevelLoadFlat: 20,000 root game objects as a level (preallocated IDs),
//   against the least any loader must do with the same file: one read of it,
//   one allocation of the object's size and one copy of its bytes per object.
// - LevelLoadDeepChain: one chain of 5,000 transforms, against the flat level
//   (both per object): depth should cost nothing.
// - AssetLoad: the flat file loaded as assets (IDs through the remapper),
//   against the same file loaded as a level.
// Counters are nanoseconds per object. For instruction counts, run under
// callgrind and compare the inclusive counts of EngineLoadFlatLevel,
// EngineLoadChainLevel, EngineLoadAssets and RawLoadLevel per call.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/Support/EngineClasses.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const int kFlatGameObjects = 20000;
const int kChainDepth = 5000;

struct LevelFile
{
    std::string path;
    std::vector<int32_t> localIDs;
    // Where each object's bytes are and how large its engine object is (raw path).
    struct Entry
    {
        size_t start, size, objectSize;
    };
    std::vector<Entry> entries;
};

std::string& TempDir()
{
    static std::string dir;
    if (dir.empty())
    {
        char name[] = "/tmp/vexel_bench_load_XXXXXX";
        if (mkdtemp(name) == nullptr)
        {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir = name;
        std::atexit([] { std::system(("rm -rf '" + TempDir() + "'").c_str()); });
    }
    return dir;
}

// Game object i has local ID 2i + 1, its transform 2i + 2; in a chain each
// transform is the only child of the one before.
LevelFile WriteLevel(const char* name, int gameObjects, bool chain)
{
    RegisterEngineClassesOnce();
    InitPersistentManager(2);
    LevelFile level;
    level.path = TempDir() + "/" + name;
    SerializedFileWriter writer;
    std::vector<Object*> made;
    Transform* previous = nullptr;
    for (int i = 0; i < gameObjects; ++i)
    {
        Vexel::GameObject* go = CreateObjectFromCode<Vexel::GameObject>();
        go->ResetToDefaults();
        go->SetName("Piece");
        Transform* transform = CreateObjectFromCode<Transform>();
        transform->ResetToDefaults();
        transform->SetLocalPosition(Vector3f(float(i % 7), 1.0F, 0.5F));
        go->AddComponentInternal(transform);
        if (chain && previous != nullptr)
        {
            transform->GetParentPtrInternal() = previous;
            previous->GetChildrenInternal().push_back(Transform::TransformPtr(transform));
        }
        previous = transform;
        made.push_back(go);
        made.push_back(transform);
    }
    for (size_t i = 0; i < made.size(); ++i)
    {
        level.localIDs.push_back(int32_t(i + 1));
        writer.AddObject(int32_t(i + 1), *made[i]);
    }
    if (!writer.WriteToFile(level.path))
    {
        std::fprintf(stderr, "could not write %s\n", level.path.c_str());
        std::exit(1);
    }
    for (Object* o : made)
        DestroySingleObject(o);

    SerializedFile* file = GetPersistentManager()->OpenSerializedFile(level.path);
    for (int32_t localID : level.localIDs)
    {
        const ObjectTableEntry* entry = file->FindEntry(localID);
        size_t objectSize = entry->classID == ClassID_Transform ? sizeof(Transform) : sizeof(Vexel::GameObject);
        level.entries.push_back(LevelFile::Entry{file->GetReadOffset() + entry->byteStart, entry->byteSize, objectSize});
    }
    GetPersistentManager()->UnloadFile(level.path);
    return level;
}

const LevelFile& FlatLevel()
{
    static LevelFile level = WriteLevel("flat", kFlatGameObjects, false);
    return level;
}

const LevelFile& ChainLevel()
{
    static LevelFile level = WriteLevel("chain", kChainDepth, true);
    return level;
}

// One load of the file the way the preload manager does it, then the objects'
// integration. Returns the instance IDs made.
__attribute__((noipa)) void EngineLoadLevel(const LevelFile& level, std::vector<int32_t>& ids, bool asLevel)
{
    PersistentManager& manager = *GetPersistentManager();
    ids.resize(level.localIDs.size());
    manager.LoadWholeFile(level.path, level.localIDs.data(), ids.data(), int(ids.size()), asLevel);
    manager.IntegrateLoadedObjects();
}

__attribute__((noinline)) void EngineLoadUnload(const LevelFile& level, std::vector<int32_t>& ids)
{
    for (int32_t id : ids)
        if (Object* o = FindObjectByInstanceID(id))
            DestroySingleObject(o);
    GetPersistentManager()->UnloadFile(level.path);
}

__attribute__((noipa)) void RawLoadLevel(const LevelFile& level, std::vector<char>& bytes, std::vector<char*>& objects)
{
    int fd = open(level.path.c_str(), O_RDONLY);
    struct stat info;
    fstat(fd, &info);
    bytes.resize(size_t(info.st_size));
    if (pread(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        std::abort();
    close(fd);
    objects.clear();
    for (const LevelFile::Entry& entry : level.entries)
    {
        char* object = static_cast<char*>(::operator new(entry.objectSize));
        std::memcpy(object, bytes.data() + entry.start, std::min(entry.size, entry.objectSize));
        objects.push_back(object);
    }
    benchmark::DoNotOptimize(objects.data());
}

// One name per use, so that an instruction profile tells them apart (noipa:
// identical bodies would otherwise be folded into one function).
__attribute__((noipa)) void EngineLoadChainLevel(const LevelFile& level, std::vector<int32_t>& ids) { EngineLoadLevel(level, ids, true); }
__attribute__((noipa)) void EngineLoadFlatLevel(const LevelFile& level, std::vector<int32_t>& ids) { EngineLoadLevel(level, ids, true); }
__attribute__((noipa)) void EngineLoadAssets(const LevelFile& level, std::vector<int32_t>& ids) { EngineLoadLevel(level, ids, false); }

void RawLoadUnload(std::vector<char*>& objects)
{
    for (char* o : objects)
        ::operator delete(o);
    objects.clear();
}

typedef std::chrono::steady_clock Clock;

double Nanoseconds(Clock::time_point from, Clock::time_point to)
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count());
}

void Report(benchmark::State& state, const char* first, double firstNs, size_t firstObjects, const char* second, double secondNs,
            size_t secondObjects)
{
    const double iterations = double(state.iterations());
    const double a = firstNs / (iterations * double(firstObjects));
    const double b = secondNs / (iterations * double(secondObjects));
    state.counters[std::string(first) + "_ns"] = a;
    state.counters[std::string(second) + "_ns"] = b;
    state.counters["ratio"] = a / b;
}

void BM_LevelLoadFlat(benchmark::State& state)
{
    const LevelFile& level = FlatLevel();
    std::vector<int32_t> ids;
    std::vector<char> bytes;
    std::vector<char*> objects;
    double engineNs = 0, rawNs = 0;
    for (auto _ : state)
    {
        Clock::time_point t0 = Clock::now();
        EngineLoadFlatLevel(level, ids);
        Clock::time_point t1 = Clock::now();
        RawLoadLevel(level, bytes, objects);
        Clock::time_point t2 = Clock::now();
        engineNs += Nanoseconds(t0, t1);
        rawNs += Nanoseconds(t1, t2);
        state.PauseTiming();
        EngineLoadUnload(level, ids);
        RawLoadUnload(objects);
        state.ResumeTiming();
    }
    Report(state, "engine", engineNs, level.entries.size(), "raw", rawNs, level.entries.size());
}

void BM_LevelLoadDeepChain(benchmark::State& state)
{
    const LevelFile& chain = ChainLevel();
    const LevelFile& flat = FlatLevel();
    std::vector<int32_t> ids;
    double chainNs = 0, flatNs = 0;
    for (auto _ : state)
    {
        Clock::time_point t0 = Clock::now();
        EngineLoadChainLevel(chain, ids);
        Clock::time_point t1 = Clock::now();
        state.PauseTiming();
        EngineLoadUnload(chain, ids);
        state.ResumeTiming();
        Clock::time_point t2 = Clock::now();
        EngineLoadFlatLevel(flat, ids);
        Clock::time_point t3 = Clock::now();
        chainNs += Nanoseconds(t0, t1);
        flatNs += Nanoseconds(t2, t3);
        state.PauseTiming();
        EngineLoadUnload(flat, ids);
        state.ResumeTiming();
    }
    Report(state, "chain", chainNs, chain.entries.size(), "flat", flatNs, flat.entries.size());
}

void BM_AssetLoad(benchmark::State& state)
{
    const LevelFile& level = FlatLevel();
    std::vector<int32_t> ids;
    double assetNs = 0, levelNs = 0;
    for (auto _ : state)
    {
        Clock::time_point t0 = Clock::now();
        EngineLoadAssets(level, ids);
        Clock::time_point t1 = Clock::now();
        state.PauseTiming();
        EngineLoadUnload(level, ids);
        state.ResumeTiming();
        Clock::time_point t2 = Clock::now();
        EngineLoadFlatLevel(level, ids);
        Clock::time_point t3 = Clock::now();
        assetNs += Nanoseconds(t0, t1);
        levelNs += Nanoseconds(t2, t3);
        state.PauseTiming();
        EngineLoadUnload(level, ids);
        state.ResumeTiming();
    }
    Report(state, "asset", assetNs, level.entries.size(), "level", levelNs, level.entries.size());
}
} // namespace

BENCHMARK(BM_LevelLoadFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelLoadDeepChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssetLoad)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
