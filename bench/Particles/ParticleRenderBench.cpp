// 10,000 camera-facing particles on llvmpipe: the particle renderer's draw
// (quads built in view space into the device's dynamic buffer, drawn in
// quad mode) against a raw loop that builds the same 36-byte quads and draws
// them with one glDrawElements over a ready index list. Each iteration
// clears, draws and waits for the GPU.
#include "PlatformDependent/Linux/GLContext.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "bench/Support/SideBySide.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"
#include <GLES/gl.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

namespace
{
const int kParticles = 10000;
const int kSize = 256;

// Holds what both sides draw from: one camera, one particle array and one projection. It is built
// once, and the index list and vertex array are sized there so that the raw draw allocates
// nothing.
struct Scene
{
    GfxDevice* device = nullptr;
    Camera* camera = nullptr;
    ParticleEmitter* emitter = nullptr;
    ParticleRenderer* renderer = nullptr;
    ChannelAssigns channels;
    std::vector<UInt16> indices;
    std::vector<ParticleVertex> rawVertices;

    Scene()
    {
        // Sets llvmpipe's vector width to 128 bits unless the environment already names one, as
        // the last argument of 0 keeps an existing value. It has to come before the GL context,
        // since the driver reads it when it starts.
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        StartEngineForComponentTests();
        CreateHeadlessGLContext(kSize, kSize);
        device = CreateGfxDevice();
        SetGfxDevice(device);
        if (GetRenderManagerPtr() == nullptr)
            SetManagerInContext(ManagerContext::kRenderManager, CreateObjectFromCode<RenderManager>());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kSize, kSize));
        Vexel::GameObject* cam = MakeObject("Camera", {"Transform"});
        camera = static_cast<Camera*>(AddComponentByName(*cam, "Camera"));
        GetRenderManager().SetCurrentCamera(camera);

        Vexel::GameObject* go = MakeObject("Particles", {"Transform", "EllipsoidParticleEmitter", "ParticleRenderer"});
        emitter = go->QueryComponent<EllipsoidParticleEmitter>();
        renderer = go->QueryComponent<ParticleRenderer>();
        ParticleArray& particles = emitter->GetParticles();
        for (int i = 0; i < kParticles; ++i)
        {
            Particle p{};
            // A grid of 100 by 100, 0.1 apart: particle 250 lands at x = 50 * 0.1 - 5 = 0 and y =
            // 2 * 0.1 - 5 = -4.8. The size of 0.08 is below the spacing, so neighbours do not
            // overlap.
            p.position = Vector3f(float(i % 100) * 0.1F - 5.0F, float(i / 100) * 0.1F - 5.0F, 10.0F);
            p.size = 0.08F;
            p.energy = p.startEnergy = 1.0F;
            p.color = ColorRGBA32(255, 200, 100, 255);
            particles.push_back(p);
        }
        channels.Bind(kVertexChannelVertex, kVertexTargetPosition);
        channels.Bind(kVertexChannelColor, kVertexTargetColor);
        channels.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0);
        device->SetViewport(0, 0, kSize, kSize);
        Matrix4x4f projection;
        // At 60 degrees the view reaches about 5.77 units to each side at a distance of 10, so a
        // grid from -5.04 to 4.94 fits inside it.
        projection.SetPerspective(60.0F, 1.0F, 0.3F, 1000.0F);
        device->SetProjectionMatrix(projection);
        device->SetViewMatrix(camera->GetWorldToCameraMatrix());

        for (int q = 0; q < kParticles; ++q)
        {
            // Four vertices a quad, drawn as two triangles that share the edge from corner 0 to
            // corner 2. Quad 1 gives 4, 5, 6 and 4, 6, 7. The highest index is 39,999, so the mask
            // changes nothing at this count.
            const UInt16 base = UInt16((q * 4) & 0xFFFF);
            const UInt16 quad[6] = {base, UInt16(base + 1), UInt16(base + 2), base, UInt16(base + 2), UInt16(base + 3)};
            indices.insert(indices.end(), quad, quad + 6);
        }
        // RawDraw writes through a plain pointer and does not grow the array, so it must hold four
        // vertices for each particle.
        rawVertices.resize(size_t(kParticles) * 4);
    }

    // The obvious loop: each particle's centre into view space, four
    // corners at half its size, drawn with the fixed-function arrays.
    void RawDraw()
    {
        const Matrix4x4f view = camera->GetWorldToCameraMatrix();
        const ParticleArray& particles = emitter->GetParticles();
        ParticleVertex* v = rawVertices.data();
        for (const Particle& p : particles)
        {
            // Only the centre is transformed. Adding the corner offsets afterwards, in view space,
            // is what turns each quad to face the camera.
            const Vector3f c = view.MultiplyPoint3(p.position);
            const float h = p.size * 0.5F;
            const Vector3f corners[4] = {{c.x - h, c.y + h, c.z}, {c.x + h, c.y + h, c.z}, {c.x + h, c.y - h, c.z}, {c.x - h, c.y - h, c.z}};
            const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            for (int k = 0; k < 4; ++k, ++v)
            {
                v->position = corners[k];
                v->normal = Vector3f(0, 0, 1);
                v->color = p.color;
                v->u = uv[k][0];
                v->v = uv[k][1];
            }
        }
        // The vertices are already in view space, so the modelview matrix must be the identity;
        // with the view matrix loaded they would be transformed twice. The projection is left as
        // it stands.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // With no buffer bound, the pointers below are addresses in client memory. With one still
        // bound, GL would take them as offsets into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(ParticleVertex), &rawVertices[0].position);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ParticleVertex), &rawVertices[0].color);
        glTexCoordPointer(2, GL_FLOAT, sizeof(ParticleVertex), &rawVertices[0].u);
        // 16-bit indices reach 16,384 quads; 10,000 fit.
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, indices.data());
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
};

Scene& GetScene()
{
    // Built on the first call and kept, because the library may call the benchmark function
    // several times while it settles on an iteration count.
    static Scene scene;
    return scene;
}

void BM_ParticleRender10000(benchmark::State& state)
{
    Scene& s = GetScene();
    const float black[4] = {0, 0, 0, 1};
    RunSideBySide(
        state, kParticles,
        [&] {
            // The raw side changes GL state without going through the device, so the device must
            // drop what it remembers before it draws again.
            s.device->InvalidateState();
            s.device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0F, 0);
            s.device->SetViewMatrix(s.camera->GetWorldToCameraMatrix());
            s.renderer->Render(0, s.channels);
            glFinish();
        },
        [&] {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            s.RawDraw();
            // Both sides wait for the drawing to end; otherwise only the time to queue the
            // commands would be measured.
            glFinish();
        });
}
BENCHMARK(BM_ParticleRender10000)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
