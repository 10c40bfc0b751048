// Two comparisons, each side by side in one run:
// - a repaint of 100 GUI.Button calls from C# (control IDs, event filtering,
// state flags, the internal call) against 100 GUIStyle::Draw calls made
// natively with the same rectangles, text and style settings. Both draw
// through the same recording hooks, so the ratio is the managed GUI's own
// cost; aim: within twice the native draw.
// - a frame (layout and repaint events) of a window of 50 GUILayout rows,
// each a label and a button in a horizontal group, against the same window
// with the controls at fixed GUI rectangles; aim: within twice.
#include "Runtime/ExportGenerated/GUIBindings.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoGUIEvents.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "bench/Support/BenchScriptRuntime.h"
#include "tests/GUI/IMGUITestSupport.h"
#include "bench/Support/SideBySide.h"
#include "tests/GfxDevice/GLRecorder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    const int kControls = 100;
    IDList gList;
    Font* gFont = nullptr;
    MonoMethod* gButtons = nullptr;
    MonoMethod* gLayoutWindow = nullptr;
    MonoMethod* gFixedWindow = nullptr;
    const int kRows = 50;
    GLRecorder* gGL = nullptr;
    std::unique_ptr<GfxDevice> gDevice;
    int gDraws = 0;

    void CountTexture(const Rectf&, Texture*, int, int, int, int, const ColorRGBA32&, Vexel::Material*) { ++gDraws; }
    void CountText(const Rectf&, TextMeshGenerator2&, Font&, const ColorRGBAf&) { ++gDraws; }

    MonoMethod* Method(const char* name, int count)
    {
        MonoImage* image = GetMonoManager().GetImage(MonoManager::kFirstScriptAssembly);
        MonoClass* klass = image ? mono_class_from_name(image, "VexelBench", "GUIPasses") : nullptr;
        return klass ? mono_class_get_method_from_name(klass, name, count) : nullptr;
    }

    bool Start()
    {
        if (!StartBenchScriptRuntime())
            return false;
        gGL = new GLRecorder();
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.maxTexUnits = 2;
        gDevice.reset(new GfxDevice());
        SetGfxDevice(gDevice.get());
        CreateScreenManager();
        GetScreenManager().SetScreenSize(480, 320);
        CreateGUIEventManager(GetMonoGUIScriptCalls());
        CreateGUIClipStack();
        GetGUIStyleDrawHooks().drawTexture = &CountTexture;
        GetGUIStyleDrawHooks().drawText = &CountText;
        gFont = MakeTestFont();
        MonoImage* engine = GetMonoManager().GetImage(MonoManager::kEngineAssembly);
        if (CreateMonoScriptForClass(mono_class_from_name(engine, "VexelEngine", "GUISkin")) == nullptr)
            return false;
        MonoMethod* prepare = Method("Prepare", 3);
        gButtons = Method("Buttons", 0);
        if (prepare == nullptr || gButtons == nullptr)
            return false;
        void* list = &gList;
        int count = kControls;
        void* arguments[3] = {&list, GetOrCreateScriptingObject(gFont), &count};
        MonoObject* exception = nullptr;
        MonoObject* skin = mono_runtime_invoke(prepare, nullptr, arguments, &exception);
        if (exception != nullptr || skin == nullptr)
            return false;
        SetBuiltinGUISkin(*static_cast<int*>(mono_object_unbox(skin)));
        MonoMethod* prepareWindows = Method("PrepareWindows", 1);
        gLayoutWindow = Method("LayoutWindow", 0);
        gFixedWindow = Method("FixedWindow", 0);
        if (prepareWindows == nullptr || gLayoutWindow == nullptr || gFixedWindow == nullptr)
            return false;
        int rows = kRows;
        void* windowArguments[1] = {&rows};
        mono_runtime_invoke(prepareWindows, nullptr, windowArguments, &exception);
        return exception == nullptr;
    }

    bool Invoke(benchmark::State& state, MonoMethod* method)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, nullptr, &exception);
        if (exception != nullptr)
        {
            state.SkipWithError("the GUI pass threw");
            return false;
        }
        return true;
    }

    // A repaint of 100 GUI.Button calls from C# against the baseline: the
    // clip stack's begin and end around 100 draws of a style like the
    // skin's, with the same flags a button without the pointer over it
    // gets. One run, side by side.
    void BM_ManagedButtonsVsNativeStyleDraws(benchmark::State& state)
    {
        GUIStyle style;
        style.font = gFont->GetInstanceID();
        style.clipContent = 1;
        const uint16_t units[] = {'B', 'u', 't', 't', 'o', 'n'};
        const UTF16String text(units, 6);
        Rectf rects[kControls];
        for (int i = 0; i < kControls; i++)
            rects[i] = Rectf(10 + (i % 5) * 60, 10 + (i / 5) * 22, 56, 20);
        GUIInputEvent event;
        event.type = GUIInputEvent::kRepaint;
        event.mousePositionX = event.mousePositionY = -100;
        int managedDraws = 0, nativeDraws = 0;
        bool ok = true;
        RunSideBySide(
            state, kControls,
            [&] {
                const int before = gDraws;
                ok = ok && Invoke(state, gButtons);
                managedDraws += gDraws - before;
            },
            [&] {
                const int before = gDraws;
                GUIClip::Begin(event, GUIInputEvent::kRepaint);
                for (int i = 0; i < kControls; i++)
                    style.Draw(rects[i], text, nullptr, false, false, false, false);
                GUIClip::End(GUIInputEvent::kRepaint);
                nativeDraws += gDraws - before;
            });
        if (!ok || state.iterations() == 0)
            return;
        state.counters["managed_draws/pass"] = double(managedDraws) / double(state.iterations());
        state.counters["native_draws/pass"] = double(nativeDraws) / double(state.iterations());
    }
    BENCHMARK(BM_ManagedButtonsVsNativeStyleDraws)->UseManualTime();

    // A frame (layout and repaint) of a window of 50 GUILayout rows against
    // the same window with the controls at fixed GUI rectangles.
    void BM_LayoutWindowVsFixedRects(benchmark::State& state)
    {
        int layoutDraws = 0, fixedDraws = 0;
        bool ok = true;
        RunSideBySide(
            state, kRows,
            [&] {
                const int before = gDraws;
                ok = ok && Invoke(state, gLayoutWindow);
                layoutDraws += gDraws - before;
            },
            [&] {
                const int before = gDraws;
                ok = ok && Invoke(state, gFixedWindow);
                fixedDraws += gDraws - before;
            });
        if (!ok || state.iterations() == 0)
            return;
        state.counters["layout_draws/frame"] = double(layoutDraws) / double(state.iterations());
        state.counters["fixed_draws/frame"] = double(fixedDraws) / double(state.iterations());
    }
    BENCHMARK(BM_LayoutWindowVsFixedRects)->UseManualTime();
}

int main(int argc, char** argv)
{
    return RunScriptBenchmarks(argc, argv, "bench_GUIPass", &Start);
}
