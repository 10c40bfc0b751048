// A 480 x 320 camera's three image filters (each a tint through
// ImageFilters::Blit): the chain's Prepare and DoRender, ping-ponging through
// its two temporary textures onto the screen, against the same three
// textured quads drawn by raw GLES 1.1 calls between two ready framebuffers.
// Both wait for the frame to finish. Run with LP_NATIVE_VECTOR_WIDTH=128.
#include "PlatformDependent/Linux/GLContext.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "bench/Support/SideBySide.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace
{
const int kWidth = 480, kHeight = 320;

// One pass with a single texture stage and no blending, depth or culling, which RawPath can
// reproduce call for call. Fallback Off means no other shader takes over if this one is unusable.
const char kTintShader[] = R"(Shader "Bench/Tint" {
  Properties { _Color ("Tint", Color) = (1, 1, 1, 1) _MainTex ("Texture", 2D) = "white" {} }
  SubShader {
    Lighting Off Cull Off ZWrite Off ZTest Always Fog { Mode Off }
    Pass { SetTexture [_MainTex] { constantColor [_Color] Combine texture * constant } }
  }
  Fallback Off
})";

// Shared by the material and the raw texture environment, so both paths multiply by the same
// colour. Blue and alpha are 1 and pass through unchanged; red shrinks by a tenth in each pass.
const float kTint[4] = {0.9F, 0.95F, 1.0F, 1.0F};

// The cast holds only while filters registered with this callback carry a Material as their user
// data, as the Scene constructor does.
void BlitWith(void* userData, RenderTexture* source, RenderTexture* destination)
{
    ImageFilters::Blit(source, destination, *static_cast<Vexel::Material*>(userData), -1);
}
// The three filters are identical, so equal order values are enough: whichever runs first, the
// picture is the same.
int ZeroOrder(void*) { return 0; }

struct Scene
{
    GfxDevice* device = nullptr;
    Camera* camera = nullptr;
    Vexel::Material* tint = nullptr;
    ImageFilters filters;
    GLuint textures[2] = {};
    GLuint framebuffers[2] = {};

    // Built on the first call, GL context included, and reused by later calls, so setup happens
    // once per process.
    static Scene& Get()
    {
        static Scene scene;
        return scene;
    }

    Scene()
    {
        // The final 0 keeps a value already present in the environment. It has to be set before
        // the context is created, because the software rasteriser reads it when it starts.
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        StartEngineForComponentTests();
        if (!CreateHeadlessGLContext(kWidth, kHeight))
        {
            std::fprintf(stderr, "no headless GL context\n");
            std::exit(1);
        }
        device = CreateGfxDevice();
        SetGfxDevice(device);
        // The start-up helper may already have registered a render manager, so one is created only
        // when none is there.
        if (GetRenderManagerPtr() == nullptr)
            SetManagerInContext(ManagerContext::kRenderManager, CreateObjectFromCode<RenderManager>());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        Vexel::GameObject* go = MakeObject("Camera", {"Transform"});
        camera = static_cast<Camera*>(AddComponentByName(*go, "Camera"));
        GetRenderManager().SetCurrentCamera(camera);

        Shader* shader = CreateObjectFromCode<Shader>();
        shader->SetScript(kTintShader);
        tint = Vexel::Material::CreateMaterial(*shader, 0);
        tint->SetColor(FastPropertyName("_Color").index, ColorRGBAf(kTint[0], kTint[1], kTint[2], kTint[3]));
        // Three entries share one material, so the tint is multiplied in three times. The odd
        // number also lets the raw path start and end its swaps on texture 0 before the screen.
        for (int i = 0; i < 3; ++i)
            filters.AddImageFilter(ImageFilter{tint, &BlitWith, &ZeroOrder});

        // The raw path's two colour textures, each behind a framebuffer.
        GLESFunctions& gl = *gGLES;
        gl.glGenTextures(2, textures);
        gl.glGenFramebuffersOES(2, framebuffers);
        for (int i = 0; i < 2; ++i)
        {
            gl.glBindTexture(GL_TEXTURE_2D, textures[i]);
            // A null pointer reserves storage with undefined contents. That is fine here, as
            // texture 0 is cleared and texture 1 is fully drawn over before either is sampled.
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            // Only level 0 exists, and the default minification filter expects mipmaps. Without a
            // plain linear filter the texture would be incomplete and could not be sampled
            // properly.
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffers[i]);
            gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, textures[i], 0);
        }
        // The setup above called GL directly, behind the device's back. The screen is bound again
        // and the device is told not to rely on the state it remembers.
        gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, GLuint(GetScreenFramebuffer()));
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        device->InvalidateState();
    }

    // The scene's picture in the chain's first texture, then the filters.
    void EnginePath()
    {
        // Prepare comes first because the source texture it readies is the target of the clear,
        // and DoRender then reads that texture.
        filters.Prepare(false);
        RenderTexture::SetActive(filters.GetSourceTexture());
        const float grey[4] = {0.5F, 0.5F, 0.5F, 1};
        device->SetViewport(0, 0, kWidth, kHeight);
        device->Clear(1 | 2, grey, 1.0F, 0);
        filters.DoRender(nullptr, false);
        // GL calls may only queue work. Waiting here puts the actual drawing inside the measured
        // time.
        gGLES->glFinish();
    }

    // Does by hand what the tint shader and the blit ask of GL. The engine path may have left
    // other values behind, so the states the quads depend on are set again on each call, not just
    // once at setup.
    void RawPath()
    {
        GLESFunctions& gl = *gGLES;
        device->InvalidateState();
        gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffers[0]);
        gl.glViewport(0, 0, kWidth, kHeight);
        gl.glClearColor(0.5F, 0.5F, 0.5F, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        // From here to the lighting call, this is the shader's ZTest Always, ZWrite Off, Cull Off
        // and Lighting Off, with blending off so that each quad replaces what lies under it.
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDepthMask(GL_FALSE);
        gl.glDisable(GL_CULL_FACE);
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_LIGHTING);
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadIdentity();
        // Ortho over the unit square, near -1 and far 100, as the blit loads.
        static const GLfloat ortho[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2.0F / 101.0F, 0, -1, -1, -99.0F / 101.0F, 1};
        // The matrix is column-major. It takes x and y from 0..1 to -1..1, and the quad's z of 0.1
        // to about -0.98, just inside the clip volume.
        gl.glLoadMatrixf(ortho);
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glEnable(GL_TEXTURE_2D);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        // Colour and alpha are both texture times constant. The operands are not set, as their
        // initial values already take colour for RGB and alpha for alpha.
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_CONSTANT);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_CONSTANT);
        gl.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kTint);
        // The strip order makes two triangles that cover the unit square. The texture coordinates
        // equal the positions, so each pass copies the picture without flipping it.
        static const GLfloat quad[] = {0, 0, 0.1F, 0, 1, 0.1F, 1, 0, 0.1F, 1, 1, 0.1F};
        static const GLfloat uv[] = {0, 0, 0, 1, 1, 0, 1, 1};
        gl.glEnableClientState(GL_VERTEX_ARRAY);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.glDisableClientState(GL_COLOR_ARRAY);
        gl.glDisableClientState(GL_NORMAL_ARRAY);
        gl.glVertexPointer(3, GL_FLOAT, 0, quad);
        gl.glTexCoordPointer(2, GL_FLOAT, 0, uv);
        // A -> B -> A -> screen.
        const GLuint from[3] = {textures[0], textures[1], textures[0]};
        // Each entry pairs with the one at the same index in the source list. No pass samples the
        // texture it is drawing into, which GL leaves undefined.
        const GLuint to[3] = {framebuffers[1], framebuffers[0], GLuint(GetScreenFramebuffer())};
        for (int i = 0; i < 3; ++i)
        {
            gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, to[i]);
            gl.glViewport(0, 0, kWidth, kHeight);
            gl.glBindTexture(GL_TEXTURE_2D, from[i]);
            gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        gl.glFinish();
        // The next engine frame must not skip a state change because the device still believes in
        // values the raw calls have replaced.
        device->InvalidateState();
    }

    // Reads from whichever framebuffer is bound, so it must directly follow a path that ends on
    // the screen. Both timed lambdas call it, so the readback costs each side the same.
    static int CentreRed()
    {
        uint8_t p[4] = {};
        gGLES->glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return p[0];
    }
};

void BM_ImageFilters(benchmark::State& state)
{
    Scene& scene = Scene::Get();
    // Red starts at 0.5 and is multiplied by 0.9 three times: 0.5 * 0.729 = 0.3645, or about 93
    // out of 255, give or take the rounding of each 8-bit pass. Two counters far apart mean the
    // paths no longer draw the same thing.
    int engineRed = 0, rawRed = 0;
    RunSideBySide(
        state, 1,
        [&] {
            scene.EnginePath();
            engineRed = Scene::CentreRed();
        },
        [&] {
            scene.RawPath();
            rawRed = Scene::CentreRed();
        });
    // Both must leave the same picture: 0.5 tinted three times.
    state.counters["engine_red"] = engineRed;
    state.counters["raw_red"] = rawRed;
}
} // namespace

BENCHMARK(BM_ImageFilters)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
