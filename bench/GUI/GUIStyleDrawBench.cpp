// A repaint of 100 styled, labelled buttons through GUIStyle::Draw against
// the same quads and the same cached text meshes drawn directly: one pass of
// the styles is recorded first (what each draw was given), and the baseline
// replays exactly that with DrawGUITexture and TextMeshGenerator2::Render,
// its text matrices worked out beforehand. Both draw for real on the
// headless GL; the GL work queued by each pass is finished outside the
// timings. The driver's work per draw is most of both sides, so the ratio
// is near 1 unless the styles' own work grows. Aim: within 1.3x.
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/GUI/IMGUITestSupport.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"
#include "tests/Support/HeadlessDevice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{
const int kWidth = 480, kHeight = 320, kButtons = 100;

// The arguments of one texture hook call, kept so the baseline can repeat it. Texture and material
// are borrowed pointers.
struct QuadDraw
{
    Rectf rect;
    Texture* texture;
    int left, right, top, bottom;
    ColorRGBA32 color;
    Vexel::Material* material;
};

// One text hook call. The mesh is the style's cached one and is not copied, so it must stay alive
// for as long as the baseline replays it.
struct TextDraw
{
    Rectf rect;
    TextMeshGenerator2* mesh;
    Font* font;
    ColorRGBAf color;
};

// Global because the draw hooks are plain function pointers and can't carry a context. Entry i of
// both lists belongs to button i once the check after the recording pass has succeeded.
std::vector<QuadDraw> gQuads;
std::vector<TextDraw> gTexts;

void RecordQuad(const Rectf& rect, Texture* texture, int left, int right, int top, int bottom, const ColorRGBA32& color, Vexel::Material* material)
{
    gQuads.push_back(QuadDraw{rect, texture, left, right, top, bottom, color, material});
}

void RecordText(const Rectf& rect, TextMeshGenerator2& mesh, Font& font, const ColorRGBAf& color)
{
    gTexts.push_back(TextDraw{rect, &mesh, &font, color});
}

// Sets up what GUI drawing needs and returns null when there is no headless GL. The device comes
// first, since the steps after it create graphics resources, and the path remap is set before the
// built-in resources are initialized from that path.
GfxDevice* StartDevice()
{
    StartEngineForComponentTests();
    GfxDevice* device = StartHeadlessDevice(kWidth, kHeight);
    if (device == nullptr)
        return nullptr;
    Shading::InitShading();
    BuildBuiltinTextures();
    InitPersistentManager();
    GetPersistentManager()->SetPathRemap(kBuiltinResourcesPath, VEXEL_DATA_DIR "/vexel default resources");
    GetBuiltinResourceManager().InitializeResources();
    if (GetScreenManagerPtr() == nullptr)
        CreateScreenManager();
    GetScreenManager().SetScreenSize(kWidth, kHeight);
    CreateGUIClipStack();
    return device;
}

Texture2D* FrameTexture()
{
    const int size = 16, border = 4;
    Texture2D* texture = MakeTestTexture(size, size);
    std::vector<ColorRGBAf> colors;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // With 16 pixels and a border of 4, x and y from 4 to 11 are the light face and the
            // rest is the dark frame.
            const bool edge = x < border || y < border || x >= size - border || y >= size - border;
            colors.push_back(edge ? ColorRGBAf(0.1F, 0.1F, 0.15F, 1) : ColorRGBAf(0.75F, 0.78F, 0.82F, 1));
        }
    texture->SetPixels(0, 0, size, size, size * size, colors.data());
    texture->Apply(false, false);
    return texture;
}

void BM_StyledButtons100(benchmark::State& state)
{
    GfxDevice* device = StartDevice();
    if (device == nullptr)
    {
        state.SkipWithError("no headless GL device");
        return;
    }
    GUIStyle button;
    button.looks[0].background = FrameTexture()->GetInstanceID();
    button.looks[0].textColor = ColorRGBAf(0.05F, 0.05F, 0.1F, 1);
    button.border = EdgeOffsets{5, 5, 5, 5};
    button.contentInset = EdgeOffsets{6, 6, 3, 3};
    button.alignment = 4;
    std::vector<TestText> labels;
    std::vector<Rectf> rects;
    for (int i = 0; i < kButtons; ++i)
    {
        labels.emplace_back("Button " + std::to_string(i));
        // Five columns and twenty rows. The last button, 99, starts at x = 380 and y = 289 and
        // ends at 470 and 303, inside the 480 by 320 screen.
        rects.push_back(Rectf(4 + (i % 5) * 94, 4 + (i / 5) * 15, 90, 14));
    }
    GUIInputEvent event;
    event.type = GUIInputEvent::kRepaint;
    // Outside all the rectangles, so no button lies under the pointer.
    event.mousePositionX = event.mousePositionY = -100;
    // The engine side. It runs once with the recording hooks and then in each timed iteration with
    // the normal ones, so both see the same calls.
    const auto pass = [&] {
        GUIClip::Begin(event, event.type);
        for (int i = 0; i < kButtons; ++i)
            button.Draw(rects[size_t(i)], labels[size_t(i)].View(), nullptr, false, false, false, false);
        GUIClip::End(event.type);
    };

    // What the styles hand to the drawing, once; the meshes stay cached.
    gQuads.clear();
    gTexts.clear();
    GetGUIStyleDrawHooks().drawTexture = &RecordQuad;
    GetGUIStyleDrawHooks().drawText = &RecordText;
    pass();
    // The normal drawing must be back before the timed loop, or the passes there would only append
    // to the lists and draw nothing.
    ResetGUIStyleDrawHooks();
    // The baseline uses one index for both lists and takes font and colour from the first text, so
    // it depends on exactly one quad and one text per button.
    if (gQuads.size() != size_t(kButtons) || gTexts.size() != size_t(kButtons) || gTexts[0].mesh == nullptr)
    {
        state.SkipWithError("the styles drew something else than a quad and a text per button");
        return;
    }
    Vexel::Material* textMaterial = GetGUIClipTextMaterial();
    FastPropertyName colorName, mainTex;
    colorName.Init("_Color");
    mainTex.Init("_MainTex");
    Font& font = *gTexts[0].font;
    // A font without a texture of its own falls back to the main texture of its default material.
    Texture* fontTexture = font.m_Texture;
    if (fontTexture == nullptr)
        if (Vexel::Material* fontMaterial = font.m_DefaultMaterial)
            fontTexture = fontMaterial->GetTexture(mainTex.index);
    std::vector<Matrix4x4f> textMatrices;
    for (const TextDraw& t : gTexts)
    {
        const Vector2f p = t.mesh->GetTextOffset(t.rect);
        // Mesh units are scaled down by the font's cell texel scale: a scale of 2 gives s = 0.5.
        // The offset p goes into the fourth column as the translation.
        const float s = 1.0F / t.font->GetCellTexelScale();
        Matrix4x4f m;
        m.SetIdentity();
        m.Get(0, 0) = s;
        m.Get(1, 1) = s;
        m.Get(0, 3) = p.x;
        m.Get(1, 3) = p.y;
        textMatrices.push_back(m);
    }
    const int passes = textMaterial->GetPassCount();
    const auto raw = [&] {
        GUIClip::Begin(event, event.type);
        float view[16], world[16];
        // Copied by value, since the loop below sets other matrices on the same device and needs
        // these to go back to.
        std::memcpy(view, device->GetViewMatrix(), sizeof(view));
        std::memcpy(world, device->GetWorldMatrix(), sizeof(world));
        // Set once for all the texts, because every button uses the same style and so the same
        // colour and font.
        textMaterial->SetColor(colorName.index, gTexts[0].color);
        textMaterial->SetTexture(mainTex.index, fontTexture);
        for (size_t i = 0; i < gQuads.size(); ++i)
        {
            const QuadDraw& q = gQuads[i];
            DrawGUITexture(q.rect, q.texture, q.left, q.right, q.top, q.bottom, q.color, q.material);
            // The text is placed through the view matrix, so both matrices are put back after it;
            // otherwise the next quad would be drawn with this text's scale and offset.
            device->SetViewMatrix(textMatrices[i]);
            for (int p = 0; p < passes; ++p)
                if (const ChannelAssigns* channels = textMaterial->SetPass(p))
                    gTexts[i].mesh->Render(*channels);
            device->SetViewMatrix(view);
            device->SetWorldMatrix(world);
        }
        GUIClip::End(event.type);
    };

    typedef std::chrono::steady_clock Clock;
    double engineSeconds = 0.0, rawSeconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        pass();
        const Clock::time_point t1 = Clock::now();
        // Finishes the engine side's queued GL work between the two timed spans, so it is not
        // charged to the baseline. The second call does the same for the next iteration's engine
        // pass.
        device->FinishRendering();
        const Clock::time_point t2 = Clock::now();
        raw();
        const Clock::time_point t3 = Clock::now();
        device->FinishRendering();
        const double e = std::chrono::duration<double>(t1 - t0).count();
        engineSeconds += e;
        rawSeconds += std::chrono::duration<double>(t3 - t2).count();
        // Only the engine side is reported as the benchmark's time; the baseline shows up in the
        // counters.
        state.SetIterationTime(e);
    }
    const double items = double(state.iterations()) * kButtons;
    if (items > 0)
    {
        // Time per button: 300 iterations of 100 buttons are 30000 items, so 0.06 seconds in total
        // come to 2000 ns.
        state.counters["engine_ns"] = engineSeconds * 1e9 / items;
        state.counters["raw_ns"] = rawSeconds * 1e9 / items;
    }
    state.counters["ratio"] = rawSeconds > 0.0 ? engineSeconds / rawSeconds : 0.0;
    state.SetItemsProcessed(int64_t(items));
}
// With a fixed count the library need not call the function again to find one, so the engine
// start-up inside it is not repeated for that.
BENCHMARK(BM_StyledButtons100)->UseManualTime()->Iterations(300);
}

BENCHMARK_MAIN();
