// The CPU side of submitting 1,000 lit draws of one mesh through the device,
// on a GL table whose entry points only count their calls, against the GL
// calls a hand-written renderer needs for the same frame: per draw, load the
// object's modelview matrix and draw the elements. Per frame both set the
// viewport, projection, view, ambient and one light. Argument 1 also sets the
// light up again per object, as the render loop's per-object light set-up
// does. Argument 2 is argument 0 with the host clock the device reads around
// every draw (for its statistics) answering at once: the difference is what
// those two readings cost. The counters give the GL calls per draw of each
// path.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/MatrixGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "bench/Support/SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
    // Also the divisor for the per-draw counters, so the fixed calls of a frame are spread over
    // 1,000 draws.
    const int kDraws = 1000;

    // Shared by all the stubs and never reset by them: a caller zeroes it before a frame and reads
    // it straight after.
    uint64_t gGLCalls = 0;

    // A stub for every entry point: counts the call and answers zero.
    template<class F> struct Stub;
    // Matching on the function pointer type gives each entry point a stub of its exact signature,
    // so it goes into the table without a cast.
    template<class R, class... A> struct Stub<R (*)(A...)>
    {
        static R Call(A...)
        {
            ++gGLCalls;
            // R() is zero for numbers and null for pointers, and returning void() is legal, so the
            // one template also covers entry points without a result.
            return R();
        }
    };

    // With every reading equal, the time between two readings is zero and only the clock's cost
    // drops out.
    uint64_t NoTicks()
    {
        return 0;
    }

    // The names come back through the pointer, which a plain stub would leave unwritten. They
    // start at 1 because GL keeps 0 for "no object"; buffers and textures draw from the same
    // counter.
    void GenNames(GLsizei n, GLuint* names)
    {
        ++gGLCalls;
        static GLuint next = 1;
        for (GLsizei i = 0; i < n; ++i)
            names[i] = next++;
    }

    GLESFunctions MakeCountingTable()
    {
        GLESFunctions table;
#define VX_STUB(name, type) table.name = &Stub<type>::Call;
        // Has to run before the two assignments below, or it would put plain stubs back over
        // GenNames.
        VX_GLES_ALL_FUNCTIONS(VX_STUB)
#undef VX_STUB
        table.glGenBuffers = &GenNames;
        table.glGenTextures = &GenNames;
        return table;
    }

    // A cube: 24 vertices with positions and normals, 36 indices.
    struct Cube
    {
        float positions[24 * 3];
        float normals[24 * 3];
        uint16_t indices[36];

        Cube()
        {
            for (int face = 0; face < 6; ++face)
            {
                // Faces come in pairs per axis, the odd one on the negative side: face 3 gives
                // axis 1 and sign -1, so y = -0.5 and normal (0, -1, 0).
                const int axis = face / 2;
                const float sign = (face & 1) ? -1.0F : 1.0F;
                for (int corner = 0; corner < 4; ++corner)
                {
                    float* p = positions + (face * 4 + corner) * 3;
                    float* n = normals + (face * 4 + corner) * 3;
                    p[axis] = 0.5F * sign;
                    // Bit 0 of the corner picks the side along the next axis, bit 1 along the one
                    // after: face 0, corner 1 is (0.5, 0.5, -0.5).
                    p[(axis + 1) % 3] = (corner & 1) ? 0.5F : -0.5F;
                    p[(axis + 2) % 3] = (corner & 2) ? 0.5F : -0.5F;
                    n[0] = n[1] = n[2] = 0.0F;
                    n[axis] = sign;
                }
                const uint16_t base = uint16_t(face * 4);
                // Two triangles sharing the edge 1-2. Face 5 has base 20, giving 20, 21, 22 and
                // 22, 21, 23.
                const uint16_t quad[6] = { 0, 1, 2, 2, 1, 3 };
                for (int i = 0; i < 6; ++i)
                    indices[face * 6 + i] = uint16_t(base + quad[i]);
            }
        }

        // Hands out pointers into this cube, not copies, so the cube must outlive any use of the
        // result.
        VertexBufferData Data()
        {
            VertexBufferData d;
            d.channel[kVertexChannelVertex] = positions;
            d.channel[kVertexChannelNormal] = normals;
            d.vertexCount = 24;
            d.indices = indices;
            d.indexSize = 2;
            d.indexCount = 36;
            return d;
        }
    };

    // Both paths read the same instance, so they differ in how they submit and not in what.
    struct Frame
    {
        float projection[16], view[16];
        std::vector<float> worlds; // kDraws matrices
        GfxVertexLight light;
        float ambient[4] = { 0.2F, 0.2F, 0.2F, 1.0F };
        float matAmbient[4] = { 0.8F, 0.6F, 0.4F, 1.0F };
        float matDiffuse[4] = { 0.8F, 0.6F, 0.4F, 1.0F };
        float matSpecular[4] = { 0.0F, 0.0F, 0.0F, 1.0F };
        float matEmissive[4] = { 0.0F, 0.0F, 0.0F, 1.0F };

        Frame() : worlds(size_t(kDraws) * 16)
        {
            SetIdentityMatrix(projection);
            projection[0] = 1.5F;
            projection[5] = 2.0F;
            projection[10] = -1.002F;
            projection[11] = -1.0F;
            projection[14] = -0.2F;
            // Identity left a 1 here; with -1 in element 11, w becomes -z, the perspective divide.
            // Elements 10 and 14 put the near plane at about 0.1 and the far one at about 100.
            projection[15] = 0.0F;
            SetIdentityMatrix(view);
            view[14] = -20.0F;
            for (int i = 0; i < kDraws; ++i)
            {
                float* w = &worlds[size_t(i) * 16];
                SetIdentityMatrix(w);
                // A grid of 40 columns and 25 rows: draw 85 is column 5, row 2, so x = -15 and y =
                // -10.
                w[12] = float(i % 40) - 20.0F;
                w[13] = float(i / 40) - 12.0F;
            }
            // The last component, 0, makes this a direction and not a point.
            const float position[4] = { 0.3F, -1.0F, 0.2F, 0.0F };
            const float color[4] = { 1.0F, 0.95F, 0.9F, 1.0F };
            for (int i = 0; i < 4; ++i)
            {
                light.position[i] = position[i];
                light.spotDirection[i] = 0.0F;
                light.color[i] = color[i];
            }
            light.attenuationQuad = 0.0F;
            light.spotAngle = -1.0F;
        }
    };

    // Kept out of line so that the compiler cannot merge the frame into the code that times it.
    __attribute__((noinline)) void EngineFrame(GfxDevice& device, VBO& vbo, const ChannelAssigns& channels, const Frame& f,
                                               bool perObjectLights)
    {
        device.SetViewport(0, 0, 480, 320);
        device.SetProjectionMatrix(f.projection);
        device.SetViewMatrix(f.view);
        device.SetAmbient(f.ambient);
        device.SetLight(0, f.light);
        device.DisableLights(1);
        for (int i = 0; i < kDraws; ++i)
        {
            device.SetWorldMatrix(&f.worlds[size_t(i) * 16]);
            if (perObjectLights)
            {
                device.SetLight(0, f.light);
                device.DisableLights(1);
            }
            // Lighting and material are the same for every draw; any GL calls they still cause
            // show up in the engine's calls per draw.
            device.SetLighting(true, kColorMatDisabled);
            device.SetMaterial(f.matAmbient, f.matDiffuse, f.matSpecular, f.matEmissive, 0.5F);
            // The 36 indices, 12 triangles and 24 vertices must match what Cube::Data describes.
            vbo.DrawVBO(channels, 0, 36, false, 12, 0, 24, 0);
        }
    }

    // Makes 8 calls before the loop and 2 per draw, so 2,008 in a frame, or 2.008 per draw in the
    // counter.
    __attribute__((noinline)) void RawFrame(GLuint buffer, const Cube& cube, const Frame& f)
    {
        GLESFunctions& gl = *gGLES;
        gl.glViewport(0, 0, 480, 320);
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadMatrixf(f.projection);
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, f.ambient);
        // GL transforms a light's position by the modelview matrix current at that call, so the
        // view has to be loaded before glLightfv.
        gl.glLoadMatrixf(f.view);
        const float direction[4] = { -f.light.position[0], -f.light.position[1], -f.light.position[2], 0.0F };
        gl.glLightfv(GL_LIGHT0, GL_POSITION, direction);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        for (int i = 0; i < kDraws; ++i)
        {
            float modelView[16];
            // The product is worked out inside the timed frame, so the raw path pays for its
            // matrix arithmetic too.
            MultiplyMatrices4x4(f.view, &f.worlds[size_t(i) * 16], modelView);
            gl.glLoadMatrixf(modelView);
            gl.glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, cube.indices);
        }
    }

    void BM_DrawSubmission(benchmark::State& state)
    {
        GLESFunctions table = MakeCountingTable();
        GLESFunctions* previous = gGLES;
        gGLES = &table;
        gGraphicsCaps = GraphicsCaps();
        // Set by hand, since a stubbed GL query would answer zero.
        gGraphicsCaps.maxTexUnits = 2;
        gGraphicsCaps.maxLights = 8;
        {
            // The inner scope destroys the device while gGLES still points at the counting table,
            // a local of this function; the old table goes back only afterwards.
            GfxDevice device;
            SetGfxDevice(&device);
            Cube cube;
            Frame frame;
            VBO* vbo = device.CreateVBO();
            vbo->UpdateVertexData(cube.Data());
            vbo->UpdateIndexData(cube.Data());
            ChannelAssigns channels;
            channels.Bind(kVertexChannelVertex, kVertexTargetPosition);
            channels.Bind(kVertexChannelNormal, kVertexTargetNormal);
            const bool perObjectLights = state.range(0) == 1;
            if (state.range(0) == 2)
                SetHostTickFunction(&NoTicks);
            // The cast is unchecked and relies on CreateVBO having made a GLESVBO.
            GLuint buffer = static_cast<GLESVBO*>(vbo)->GetGLBuffer();

            // One frame of each first: the first frame's calls set the state up.
            EngineFrame(device, *vbo, channels, frame, perObjectLights);
            // Drops the calls of buffer creation and of the first frame, leaving those of a
            // repeated frame.
            gGLCalls = 0;
            EngineFrame(device, *vbo, channels, frame, perObjectLights);
            const uint64_t engineCalls = gGLCalls;
            gGLCalls = 0;
            RawFrame(buffer, cube, frame);
            // Read before the timed runs, which go on raising the counter.
            const uint64_t rawCalls = gGLCalls;

            RunSideBySide(state, kDraws, [&] { EngineFrame(device, *vbo, channels, frame, perObjectLights); },
                          [&] { RawFrame(buffer, cube, frame); });
            state.counters["engine_gl_calls_per_draw"] = double(engineCalls) / kDraws;
            state.counters["raw_gl_calls_per_draw"] = double(rawCalls) / kDraws;
            device.DeleteVBO(vbo);
            SetGfxDevice(nullptr);
            // The tick function is global, so argument 2's must not stay installed for a later
            // benchmark run.
            SetHostTickFunction(nullptr);
        }
        gGLES = previous;
    }
}

// With manual time the library reports the time the benchmark hands it, not its own clock around
// the loop.
BENCHMARK(BM_DrawSubmission)->Arg(0)->Arg(1)->Arg(2)->UseManualTime();

BENCHMARK_MAIN();
