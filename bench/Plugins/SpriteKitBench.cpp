// The GUI kit's paths against what a script would do by hand with the engine
// alone, in one run: own-mesh sprites' SetSize and SetColor against the same
// Mesh setters from ready arrays (target within 1.3x), a mesh text's counter
// against its four Mesh setters (2x), one stepper pass against a loop of frame
// counters (1.5x), a kerned line's width against a sum of advances (1.5x),
// the sprite manager's recolour upload against one Mesh.colors (1.2x), 500
// managed sprites moved by their transforms, and the input manager's dispatch
// of five touches over two cameras against the same ten ray casts (1.5x), and
// a kit animation driver pass over 500 position animations against the same
// eased positions written by hand (1.5x), and a press through a state button
// against the same ray casts and texture-coordinate writes by hand (2x), and
// a slider knob's drag step against a plane test and two Mesh writes (2x),
// and one coasting frame of a 200-item scrolling list against a loop setting
// 200 positions (2x), and a mesh text wrapping 10,000 characters, unbroken,
// in words and one a line.
// And N sprites added to one sprite manager, then its upload, in rows that
// double N (1k to 16k), the cost per sprite checked to stay flat
// (PerElement.h); and a frame in which a list of 50 items with texts of 1k
// to 8k characters moves (its window clips the texts again); and a list
// filled with 1k to 8k items, each launching its tween, with the frame
// after, the cost per item checked to stay flat.
// Each also reports the managed bytes allocated per call.
#include "Classes/AppController.h"
#include "Classes/iPhone_GlesSupport.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "bench/Support/PerElement.h"
#include "bench/Support/SideBySide.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Misc/TestPrefsFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace
{
    MonoClass* gBench = nullptr;
    MonoClass* gDispatch = nullptr;
    MonoClass* gAnim = nullptr;
    MonoClass* gControl = nullptr;
    MonoClass* gList = nullptr;
    MonoClass* gScale = nullptr;
    ManualClock gClock;

    MonoObject* Call(const char* name, void** arguments = nullptr, int count = 0)
    {
        MonoMethod* method = mono_class_get_method_from_name(gBench, name, count);
        if (method == nullptr)
        {
            fprintf(stderr, "bench_SpriteKit: no method %s\n", name);
            abort();
        }
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        if (exception != nullptr)
        {
            fprintf(stderr, "bench_SpriteKit: %s threw\n", name);
            abort();
        }
        return result;
    }

    MonoMethod* Method(const char* name)
    {
        return mono_class_get_method_from_name(gBench, name, 0);
    }

    long long BytesPerCall(const char* path)
    {
        MonoString* name = mono_string_new(mono_domain_get(), path);
        int calls = 200;
        void* arguments[2] = {name, &calls};
        MonoObject* result = Call("BytesPerCall", arguments, 2);
        return *static_cast<long long*>(mono_object_unbox(result));
    }

    void SideBySide(benchmark::State& state, const char* kit, const char* raw)
    {
        MonoMethod* engine = Method(kit);
        MonoMethod* plain = Method(raw);
        RunSideBySide(state, 1, [&] { mono_runtime_invoke(engine, nullptr, nullptr, nullptr); },
                      [&] { mono_runtime_invoke(plain, nullptr, nullptr, nullptr); });
        state.counters["kit_bytes_per_call"] = double(BytesPerCall(kit));
        state.counters["raw_bytes_per_call"] = double(BytesPerCall(raw));
    }

    void BM_SpriteSizeAndColor500(benchmark::State& state) { SideBySide(state, "SpritesSizeAndColor", "RawSizeAndColor"); }
    void BM_TextCounter16(benchmark::State& state) { SideBySide(state, "TextCounter", "RawTextMesh"); }
    void BM_StepperPass500(benchmark::State& state) { SideBySide(state, "StepperPass", "RawCounters"); }
    void BM_KernedLineWidth64(benchmark::State& state) { SideBySide(state, "FontWidth", "RawWidth"); }
    void BM_ManagerRecolour500(benchmark::State& state) { SideBySide(state, "ManagerRecolour", "RawManagerColours"); }

    // Five touches over two UI cameras: the input manager's dispatch against
    // the same ten ray casts by hand (target within 1.5x, no allocation).
    void BM_DispatchFrame5x2(benchmark::State& state)
    {
        MonoMethod* kit = mono_class_get_method_from_name(gDispatch, "DispatchFrame", 0);
        MonoMethod* raw = mono_class_get_method_from_name(gDispatch, "RawRaycasts", 0);
        RunSideBySide(state, 1, [&] { mono_runtime_invoke(kit, nullptr, nullptr, nullptr); },
                      [&] { mono_runtime_invoke(raw, nullptr, nullptr, nullptr); });
        MonoMethod* bytes = mono_class_get_method_from_name(gDispatch, "BytesPerCall", 2);
        for (const char* path : {"DispatchFrame", "RawRaycasts"})
        {
            int calls = 200;
            void* arguments[2] = {mono_string_new(mono_domain_get(), path), &calls};
            MonoObject* result = mono_runtime_invoke(bytes, nullptr, arguments, nullptr);
            state.counters[std::string(path) == "DispatchFrame" ? "kit_bytes_per_call" : "raw_bytes_per_call"] =
                double(*static_cast<long long*>(mono_object_unbox(result)));
        }
    }

    // One driver pass over 500 running position animations against the
    // same 500 eased local positions written by hand (target within 1.5x,
    // no allocation).
    void BM_DriverPass500(benchmark::State& state)
    {
        MonoMethod* kit = mono_class_get_method_from_name(gAnim, "DriverPass", 0);
        MonoMethod* raw = mono_class_get_method_from_name(gAnim, "RawEased", 0);
        RunSideBySide(state, 1, [&] { mono_runtime_invoke(kit, nullptr, nullptr, nullptr); },
                      [&] { mono_runtime_invoke(raw, nullptr, nullptr, nullptr); });
        MonoMethod* bytes = mono_class_get_method_from_name(gAnim, "BytesPerCall", 2);
        for (const char* path : {"DriverPass", "RawEased"})
        {
            int calls = 200;
            void* arguments[2] = {mono_string_new(mono_domain_get(), path), &calls};
            MonoObject* result = mono_runtime_invoke(bytes, nullptr, arguments, nullptr);
            state.counters[std::string(path) == "DriverPass" ? "kit_bytes_per_call" : "raw_bytes_per_call"] =
                double(*static_cast<long long*>(mono_object_unbox(result)));
        }
    }

    // A press and release through a state button (state, layer, transition
    // start, each after its ray cast) against the same two ray casts and two
    // texture-coordinate writes by hand (target within 2x, no allocation).
    void BM_ButtonPress(benchmark::State& state)
    {
        MonoMethod* kit = mono_class_get_method_from_name(gControl, "Press", 0);
        MonoMethod* raw = mono_class_get_method_from_name(gControl, "RawPress", 0);
        RunSideBySide(state, 1, [&] { mono_runtime_invoke(kit, nullptr, nullptr, nullptr); },
                      [&] { mono_runtime_invoke(raw, nullptr, nullptr, nullptr); });
        MonoMethod* bytes = mono_class_get_method_from_name(gControl, "BytesPerCall", 2);
        for (const char* path : {"Press", "RawPress"})
        {
            int calls = 200;
            void* arguments[2] = {mono_string_new(mono_domain_get(), path), &calls};
            MonoObject* result = mono_runtime_invoke(bytes, nullptr, arguments, nullptr);
            state.counters[std::string(path) == "Press" ? "kit_bytes_per_call" : "raw_bytes_per_call"] =
                double(*static_cast<long long*>(mono_object_unbox(result)));
        }
        MonoObject* hits = mono_runtime_invoke(mono_class_get_method_from_name(gControl, "Hits", 0), nullptr, nullptr, nullptr);
        state.counters["ray_hits_button"] = *static_cast<bool*>(mono_object_unbox(hits)) ? 1.0 : 0.0;
    }

    // One knob drag step (plane test, clamp, value, fill cut) against the
    // raw plane test and two Mesh writes (target within 2x, no allocation).
    void BM_KnobDrag(benchmark::State& state)
    {
        MonoMethod* kit = mono_class_get_method_from_name(gControl, "KnobDrag", 0);
        MonoMethod* raw = mono_class_get_method_from_name(gControl, "RawDrag", 0);
        RunSideBySide(state, 1, [&] { mono_runtime_invoke(kit, nullptr, nullptr, nullptr); },
                      [&] { mono_runtime_invoke(raw, nullptr, nullptr, nullptr); });
        MonoMethod* bytes = mono_class_get_method_from_name(gControl, "BytesPerCall", 2);
        for (const char* path : {"KnobDrag", "RawDrag"})
        {
            int calls = 200;
            void* arguments[2] = {mono_string_new(mono_domain_get(), path), &calls};
            MonoObject* result = mono_runtime_invoke(bytes, nullptr, arguments, nullptr);
            state.counters[std::string(path) == "KnobDrag" ? "kit_bytes_per_call" : "raw_bytes_per_call"] =
                double(*static_cast<long long*>(mono_object_unbox(result)));
        }
        MonoObject* value = mono_runtime_invoke(mono_class_get_method_from_name(gControl, "SliderValue", 0), nullptr, nullptr, nullptr);
        state.counters["slider_value"] = *static_cast<float*>(mono_object_unbox(value));
    }

    // One coasting frame of a 200-item list (carrier step, visibility pass
    // over the window's items) against a C# loop setting 200 positions
    // (target within 2x, no allocation).
    void BM_ListCoast200(benchmark::State& state)
    {
        MonoMethod* kit = mono_class_get_method_from_name(gList, "CoastFrame", 0);
        MonoMethod* raw = mono_class_get_method_from_name(gList, "RawPositions", 0);
        RunSideBySide(state, 1, [&] { mono_runtime_invoke(kit, nullptr, nullptr, nullptr); },
                      [&] { mono_runtime_invoke(raw, nullptr, nullptr, nullptr); });
        MonoMethod* bytes = mono_class_get_method_from_name(gList, "BytesPerCall", 2);
        for (const char* path : {"CoastFrame", "RawPositions"})
        {
            int calls = 200;
            void* arguments[2] = {mono_string_new(mono_domain_get(), path), &calls};
            MonoObject* result = mono_runtime_invoke(bytes, nullptr, arguments, nullptr);
            state.counters[std::string(path) == "CoastFrame" ? "kit_bytes_per_call" : "raw_bytes_per_call"] =
                double(*static_cast<long long*>(mono_object_unbox(result)));
        }
        MonoString* shown = reinterpret_cast<MonoString*>(
            mono_runtime_invoke(mono_class_get_method_from_name(gList, "Shown", 0), nullptr, nullptr, nullptr));
        char* text = mono_string_to_utf8(shown);
        int count = 0;
        for (const char* c = text; *c != 0; ++c)
            count += *c == ',';
        state.counters["items_shown"] = text[0] != 0 ? count + 1 : 0;
        mono_free(text);
    }
    void BM_ManagerMove500(benchmark::State& state)
    {
        MonoMethod* move = Method("ManagerMove");
        for (auto _ : state)
            mono_runtime_invoke(move, nullptr, nullptr, nullptr);
        state.SetItemsProcessed(state.iterations() * 500);
        state.counters["bytes_per_call"] = double(BytesPerCall("ManagerMove"));
        state.counters["probe_1000_bytes_reads"] = double(BytesPerCall("AllocationProbe"));
    }

    // A mesh text wrapping 10,000 characters at a maximum width: one
    // unbroken word, and words of six characters (time linear in the text).
    void Wrap(benchmark::State& state, const char* path, const char* lines = "WrappedLines")
    {
        MonoMethod* wrap = Method(path);
        for (auto _ : state)
            mono_runtime_invoke(wrap, nullptr, nullptr, nullptr);
        state.SetItemsProcessed(state.iterations() * 10000);
        MonoObject* count = mono_runtime_invoke(Method(lines), nullptr, nullptr, nullptr);
        state.counters["lines"] = *static_cast<int*>(mono_object_unbox(count));
        state.counters["bytes_per_call"] = double(BytesPerCall(path));
    }
    void BM_Wrap10000Unbroken(benchmark::State& state) { Wrap(state, "WrapUnbroken"); }
    void BM_Wrap10000Spaced(benchmark::State& state) { Wrap(state, "WrapSpaced"); }
    // The worst case: a width narrower than any glyph, one character a line.
    void BM_Wrap10000Narrow(benchmark::State& state) { Wrap(state, "WrapNarrow", "NarrowLines"); }

    MonoObject* ScaleCall(const char* name, void** arguments = nullptr, int count = 0)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(mono_class_get_method_from_name(gScale, name, count), nullptr, arguments, &exception);
        if (exception != nullptr)
        {
            fprintf(stderr, "bench_SpriteKit: ScaleBench.%s threw\n", name);
            abort();
        }
        return result;
    }

    // N sprites made and added to a new manager, then its upload (where a
    // draw order left to sort is sorted), timed together; removed untimed.
    void BM_AddSprites(benchmark::State& state)
    {
        int count = int(state.range(0));
        double seconds = 0.0;
        for (auto _ : state)
        {
            void* arguments[1] = {&count};
            const auto t0 = std::chrono::steady_clock::now();
            ScaleCall("AddSprites", arguments, 1);
            ScaleCall("Upload");
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            seconds += t;
            state.SetIterationTime(t);
            if (*static_cast<int*>(mono_object_unbox(ScaleCall("Added"))) != count)
            {
                state.SkipWithError("not every sprite was added");
                break;
            }
            ScaleCall("RemoveSprites");
            for (int frame = 0; frame < 2; ++frame)
            {
                gClock.now += 1.0 / 60.0;
                RunPlayerFrame();
            }
        }
        PerElement::Report(state, "add sprites", seconds, count);
    }

    // A list filled with N items, each launching its scale tween as it
    // goes in, and the frame after (the tweens begin, the list lays out and
    // culls), timed together; removed untimed.
    void BM_FillList(benchmark::State& state)
    {
        int count = int(state.range(0));
        double seconds = 0.0;
        for (auto _ : state)
        {
            void* arguments[1] = {&count};
            const auto t0 = std::chrono::steady_clock::now();
            ScaleCall("FillList", arguments, 1);
            gClock.now += 1.0 / 60.0;
            RunPlayerFrame();
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            seconds += t;
            state.SetIterationTime(t);
            if (*static_cast<int*>(mono_object_unbox(ScaleCall("FilledCount"))) != count)
            {
                state.SkipWithError("not every item went into the list");
                break;
            }
            ScaleCall("RemoveFilledList");
            for (int frame = 0; frame < 2; ++frame)
            {
                gClock.now += 1.0 / 60.0;
                RunPlayerFrame();
            }
        }
        PerElement::Report(state, "fill a list of tweening items", seconds, count);
    }

    // A list of 50 items whose texts are N characters long, carried along
    // (a sliding panel): a frame in which it moved, timed; made, laid out
    // and removed untimed. Its window shows a few items: the frame's cost
    // is theirs, not every item's.
    void BM_MovingLongTextList50(benchmark::State& state)
    {
        int items = 50, chars = int(state.range(0));
        double seconds = 0.0;
        for (auto _ : state)
        {
            void* arguments[2] = {&items, &chars};
            ScaleCall("LongTextList", arguments, 2);
            for (int frame = 0; frame < 2; ++frame)
            {
                gClock.now += 1.0 / 60.0;
                RunPlayerFrame();
            }
            ScaleCall("MoveLongList");
            gClock.now += 1.0 / 60.0;
            const auto t0 = std::chrono::steady_clock::now();
            RunPlayerFrame();
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            seconds += t;
            state.SetIterationTime(t);
            ScaleCall("RemoveLongList");
            gClock.now += 1.0 / 60.0;
            RunPlayerFrame();
        }
        PerElement::Report(state, "moving long text list", seconds, double(items) * chars);
    }

    bool StartPlayer()
    {
        static TestPrefsFolder prefs;
        SetTimeSource(&gClock);
        SetMainScreenRequest(480, 320, true);
        if (!InitializeApplicationWithDataFolder(VEXEL_KIT_BENCH_DATA, std::string(VEXEL_KIT_BENCH_DATA) + "/.."))
            return false;
        gBench = FindClassInLoadedAssemblies("KitBench", "SpriteBench");
        if (gBench == nullptr)
            return false;
        Call("Prepare");
        gDispatch = FindClassInLoadedAssemblies("KitBench", "DispatchBench");
        if (gDispatch == nullptr)
            return false;
        MonoObject* exception = nullptr;
        mono_runtime_invoke(mono_class_get_method_from_name(gDispatch, "Prepare", 0), nullptr, nullptr, &exception);
        if (exception != nullptr)
            return false;
        gAnim = FindClassInLoadedAssemblies("KitBench", "AnimBench");
        if (gAnim == nullptr)
            return false;
        mono_runtime_invoke(mono_class_get_method_from_name(gAnim, "Prepare", 0), nullptr, nullptr, &exception);
        if (exception != nullptr)
            return false;
        gControl = FindClassInLoadedAssemblies("KitBench", "ControlBench");
        if (gControl == nullptr)
            return false;
        mono_runtime_invoke(mono_class_get_method_from_name(gControl, "Prepare", 0), nullptr, nullptr, &exception);
        if (exception != nullptr)
            return false;
        mono_runtime_invoke(mono_class_get_method_from_name(gControl, "PrepareSlider", 0), nullptr, nullptr, &exception);
        if (exception != nullptr)
            return false;
        gList = FindClassInLoadedAssemblies("KitBench", "ListBench");
        if (gList == nullptr)
            return false;
        mono_runtime_invoke(mono_class_get_method_from_name(gList, "Prepare", 0), nullptr, nullptr, &exception);
        if (exception != nullptr)
            return false;
        gScale = FindClassInLoadedAssemblies("KitBench", "ScaleBench");
        if (gScale == nullptr)
            return false;
        // The sprites and texts start in the next frames.
        for (int frame = 0; frame < 2; ++frame)
        {
            gClock.now += 1.0 / 60.0;
            if (!RunPlayerFrame())
                return false;
        }
        mono_runtime_invoke(mono_class_get_method_from_name(gControl, "PressKnob", 0), nullptr, nullptr, &exception);
        return exception == nullptr;
    }
}

BENCHMARK(BM_SpriteSizeAndColor500)->UseManualTime();
BENCHMARK(BM_TextCounter16)->UseManualTime();
BENCHMARK(BM_StepperPass500)->UseManualTime();
BENCHMARK(BM_KernedLineWidth64)->UseManualTime();
BENCHMARK(BM_ManagerRecolour500)->UseManualTime();
BENCHMARK(BM_ManagerMove500);
BENCHMARK(BM_DispatchFrame5x2)->UseManualTime();
BENCHMARK(BM_DriverPass500)->UseManualTime();
BENCHMARK(BM_ButtonPress)->UseManualTime();
BENCHMARK(BM_KnobDrag)->UseManualTime();
BENCHMARK(BM_ListCoast200)->UseManualTime();
BENCHMARK(BM_Wrap10000Unbroken)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wrap10000Spaced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wrap10000Narrow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovingLongTextList50)->UseManualTime()->Iterations(3)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000);
BENCHMARK(BM_AddSprites)->UseManualTime()->Iterations(3)->Apply([](benchmark::internal::Benchmark* b) { PerElement::Doubling(b, 16000); });
BENCHMARK(BM_FillList)->UseManualTime()->Iterations(3)->Apply([](benchmark::internal::Benchmark* b) { PerElement::Doubling(b, 8000); });

int main(int argc, char** argv)
{
    if (!StartPlayer())
    {
        fprintf(stderr, "bench_SpriteKit: the player or the bench scripts did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownPlayer();
    SetTimeSource(nullptr);
    return PerElement::Grew() ? 1 : 0;
}
