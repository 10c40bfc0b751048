// A script builds a textured, tinted quad with the rendering bindings; the
// player draws it headless and the frame shows the four texels tinted.
#include "Classes/AppController.h"
#include "Classes/iPhone_GlesSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Misc/TestPrefsFolder.h"
#include "tests/Support/FreshProcess.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

// The managed runtime starts once per process and cannot start again after
// its shutdown: the whole player runs in a fresh copy of the program, so a
// repeated run starts it afresh too.
static void StartAndDrawTheQuad()
{
    TestPrefsFolder prefs;
    ManualClock clock;
    SetTimeSource(&clock);
    SetMainScreenRequest(64, 64, true);
    ASSERT_TRUE(InitializeApplicationWithDataFolder(VEXEL_RENDER_DATA, std::string(VEXEL_RENDER_DATA) + "/.."));

    std::vector<Object*> shaders;
    Object::FindAllDerivedObjectPointers(ClassID_Shader, &shaders);
    Object* shader = nullptr;
    for (Object* o : shaders)
        if (static_cast<Shader*>(o)->GetParsedName() == "Test/Tinted Unlit")
            shader = o;
    ASSERT_NE(nullptr, shader);

    MonoClass* painter = FindClassInLoadedAssemblies("RenderTests", "QuadPainter");
    ASSERT_NE(nullptr, painter);
    MonoMethod* paint = mono_class_get_method_from_name(painter, "Paint", 1);
    ASSERT_NE(nullptr, paint);
    void* arguments[1] = {GetOrCreateScriptingObject(shader)};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(paint, nullptr, arguments, &exception);
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ("RGBA(1.000, 0.500, 1.000, 1.000) 2x2", MonoStringToStdString(reinterpret_cast<MonoString*>(result)));

    for (int frame = 0; frame < 2; ++frame)
    {
        clock.now += 1.0 / 30.0;
        ASSERT_TRUE(RunPlayerFrame());
    }
    std::vector<uint8_t> pixels(64 * 64 * 4);
    ASSERT_TRUE(GetGfxDevice().ReadPixels(0, 0, 64, 64, pixels.data()));

    // The middle of each quarter: red, green, blue and white texels by the
    // tint (1, 0.5, 1).
    struct Probe
    {
        int x, y;
        int r, g, b;
    } probes[] = {{16, 16, 255, 0, 0}, {48, 16, 0, 128, 0}, {16, 48, 0, 0, 255}, {48, 48, 255, 128, 255}};
    for (const Probe& p : probes)
    {
        const uint8_t* px = &pixels[size_t(p.y * 64 + p.x) * 4];
        EXPECT_NEAR(px[0], p.r, 10) << p.x << "," << p.y;
        EXPECT_NEAR(px[1], p.g, 10) << p.x << "," << p.y;
        EXPECT_NEAR(px[2], p.b, 10) << p.x << "," << p.y;
    }

    ShutdownPlayer();
    SetTimeSource(nullptr);
}

TEST(ScriptQuadRender, TheFrameShowsTheFourTexelsTinted)
{
    EXPECT_IN_FRESH_PROCESS(StartAndDrawTheQuad());
}
