// N small meshes sharing one lit, textured material: drawn through the render
// loop and the device, against the same fixed-function GL calls issued
// directly. Both wait for the frame to finish, so the ratio is that of whole
// frames on llvmpipe. Run with LP_NATIVE_VECTOR_WIDTH=128.
#include "PlatformDependent/Linux/GLContext.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/MeshImporter/MeshPrimitives.h"
#include "tests/Support/EngineClasses.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
const int kWidth = 480, kHeight = 320;

const char kShaderText[] =
    "Shader \"Bench/Lit Textured\" { Properties { _Color (\"Main Color\", Color) = (1,1,1,1) "
    "_MainTex (\"Base\", 2D) = \"white\" {} } SubShader { Pass { Material { Diffuse [_Color] Ambient [_Color] } "
    "Lighting On SetTexture [_MainTex] { Combine texture * primary Double } } } }";

// A renderer with no game object behind it: the constructor fills in the slot and scene node that
// would otherwise come from a scene. Slot and node point at each other and the node at the
// renderer, so an instance must not be copied or moved.
class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer(Mesh& mesh, Vexel::Material& material, const Matrix4x4f& world)
        : BaseRenderer(kRendererMesh), m_Mesh(mesh)
    {
        // Mesh and material are borrowed, not owned. They belong to the static Scene, which
        // outlives the renderers made in a benchmark run.
        m_Material = &material;
        slot.worldMatrix = world;
        slot.node = &m_SceneNode;
        m_SceneNode.slot = &slot;
        m_SceneNode.renderer = this;
        // The box centre is the translation column of the world matrix.
        m_SceneNode.worldAABB = AABB(Vector3f(world.Get(0, 3), world.Get(1, 3), world.Get(2, 3)), Vector3f(0.5F, 0.5F, 0.5F));
    }
    void Render(int subset, const ChannelAssigns& channels) override { DrawMeshSubMesh(channels, m_Mesh, subset); }
    void GetWorldPositionAndRotation(Vector3f& p, Quaternionf& r) override { p = m_SceneNode.worldAABB.m_Center; r = Quaternionf(0, 0, 0, 1); }
    void GetWorldMatrices(Matrix4x4f& w, Matrix4x4f& i) override { w = slot.worldMatrix; i.SetIdentity(); }
    void GetWorldMatrix(Matrix4x4f& out) override { out = slot.worldMatrix; }
    void GetWorldAABB(AABB& out) override { out = m_SceneNode.worldAABB; }
    void GetLocalAABB(AABB& out) override { out = AABB(Vector3f(0, 0, 0), Vector3f(0.5F, 0.5F, 0.5F)); }
    // Nothing moves after construction, so the matrix stored in the slot stays valid and there is
    // nothing to refresh.
    void UpdateTransformInfo(SceneSlot&, int) override {}
    int GetLayer() override { return 0; }
    // One material for the whole mesh, which is why GetMaterial can ignore its index.
    int GetMaterialCount() const override { return 1; }
    PPtr<Vexel::Material> GetMaterial(int) const override { return PPtr<Vexel::Material>(m_Material); }

    // Public because BM_RenderLoop puts its address straight into the cull results, in place of a
    // culling pass.
    SceneSlot slot;

private:
    Mesh& m_Mesh;
    Vexel::Material* m_Material;
};

// Both benchmarks draw from this one set of mesh, texture, material and matrices, and both start
// their frames with BeginFrame, so they differ only in how the draws are issued.
struct Scene
{
    Mesh* mesh = nullptr;
    Texture2D* texture = nullptr;
    Vexel::Material* material = nullptr;
    Matrix4x4f view, projection;

    static Scene& Get()
    {
        static Scene scene;
        // Constructing the static does no set-up, so this flag makes Make run on the first call
        // only, whichever benchmark comes first.
        static bool made = false;
        if (!made)
        {
            made = true;
            scene.Make();
        }
        return scene;
    }

    void Make()
    {
        // The order matters from here on: the context comes before the device that uses it,
        // classes are registered before objects are created, and the built-in textures exist
        // before the white one is fetched.
        if (!CreateHeadlessGLContext(kWidth, kHeight))
        {
            std::fprintf(stderr, "no headless GL context\n");
            std::exit(1);
        }
        RegisterEngineClassesOnce();
        GetManagerContext().InitializeClassIDs();
        MessageHandler::InitializeMessageIDs();
        SetGfxDevice(CreateGfxDevice());
        ScriptMapper::InitializeClass();
        Shading::InitShading();
        BuildBuiltinTextures();

        mesh = CreateObjectFromCode<Mesh>();
        MakePrimitiveMesh(kPrimitiveCube, *mesh);
        texture = GetWhiteTexture();
        Shader* shader = CreateObjectFromCode<Shader>();
        shader->SetScript(kShaderText);
        material = Vexel::Material::CreateMaterial(*shader, 0);

        view.SetIdentity();
        // The cubes lie at z = 0, so they end up 30 units in front of the camera, between the near
        // plane at 0.3 and the far plane at 100. BM_RenderLoop passes the matching camera position
        // and has to change with this value.
        view.Get(2, 3) = -30; // camera at z = 30 looking down -z in camera space
        // 0.4142136 is the tangent of half the view angle, so f is about 2.414. At 30 units the
        // view reaches about 12.4 units up and down.
        const float f = 1.0F / 0.4142136F, n = 0.3F, fa = 100.0F; // 45 degrees
        projection.SetIdentity();
        // Height over width corrects for the wide screen: 2.414 * 320 / 480 is about 1.61.
        projection.Get(0, 0) = f * kHeight / kWidth;
        projection.Get(1, 1) = f;
        // Together with the -1 below, which makes w the distance in front of the camera, these two
        // terms send the near plane to depth -1 and the far plane to 1.
        projection.Get(2, 2) = (fa + n) / (n - fa);
        projection.Get(2, 3) = 2 * fa * n / (n - fa);
        projection.Get(3, 2) = -1;
        projection.Get(3, 3) = 0;
    }

    // Share of the frame the objects cover: both paths must draw the same picture.
    static double Covered()
    {
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        gGLES->glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        size_t covered = 0;
        // The first pixel, in the bottom left corner, is taken as the background, so that corner
        // must stay empty. The grid is square and the view is wider than it is tall, which leaves
        // the sides free.
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i + 2] != pixels[2] || pixels[i] != pixels[0])
                ++covered;
        return double(covered) / double(kWidth * kHeight);
    }

    // Places item i in the smallest square grid that holds count items, filled row by row: 100
    // items need 10 columns and 500 need 23, since 22 * 22 is only 484.
    static Matrix4x4f WorldOf(int i, int count)
    {
        int columns = 1;
        while (columns * columns < count)
            ++columns;
        Matrix4x4f m;
        m.SetIdentity();
        m.Get(0, 3) = (float(i % columns) - columns * 0.5F) * 1.5F;
        m.Get(1, 3) = (float(i / columns) - columns * 0.5F) * 1.5F;
        // The scale makes the grid span 24 units whatever the count. With 100 items it is 24 / 15
        // = 1.6 and the columns are 2.4 apart, with x running from -12 to 9.6; with 500 it is
        // about 0.7.
        const float s = 24.0F / (columns * 1.5F);
        m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = s;
        m.Get(0, 3) *= s;
        m.Get(1, 3) *= s;
        return m;
    }

    // Sets the viewport, projection, clear and light through the device for both benchmarks.
    // BM_RawGL relies on this, as it sets none of them itself.
    void BeginFrame()
    {
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, kWidth, kHeight);
        device.SetProjectionMatrix(projection);
        const float color[4] = { 0.1F, 0.1F, 0.2F, 1 };
        device.Clear(1 | 2 | 4, color, 1.0F, 0);
        GfxVertexLight light = {};
        light.position[0] = 0.3F;
        light.position[1] = -0.5F;
        light.position[2] = -0.8F;
        light.color[0] = light.color[1] = light.color[2] = light.color[3] = 1;
        light.spotAngle = -1;
        device.SetLight(0, light);
        // Light 0 is meant to be the only one, so those from index 1 on are switched off.
        device.DisableLights(1);
    }
};

void BM_RenderLoop(benchmark::State& state)
{
    Scene& scene = Scene::Get();
    const int count = int(state.range(0));
    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    Camera::CullResults results;
    for (int i = 0; i < count; ++i)
    {
        // The results keep pointers to the slots, so each renderer is allocated on its own.
        // Growing the vector then moves only the owning pointers, never a slot.
        renderers.emplace_back(new BenchRenderer(*scene.mesh, *scene.material, Scene::WorldOf(i, count)));
        results.push_back(&renderers.back()->slot);
    }
    // There is no camera to take values from, so the view matrix and position are filled in by
    // hand.
    RenderLoop loop(nullptr);
    loop.viewMatrix = scene.view;
    loop.cameraPosition = Vector3f(0, 0, 30);
    // A raw GL run may have come before this one, so the device starts without assumptions about
    // the current state.
    GetGfxDevice().InvalidateState();
    for (auto _ : state)
    {
        scene.BeginFrame();
        // The loop object is reused, so both lists are emptied to hold just this frame's objects.
        // Collecting them is part of the measured work.
        loop.opaqueObjects.clear();
        loop.transparentObjects.clear();
        CollectRenderObjects(loop, results);
        loop.queueStart = 0;
        loop.queueEnd = 2501;
        loop.vertexLit.Perform(loop.opaqueObjects, true);
        gGLES->glFinish();
    }
    // Read after the timed loop, so the slow readback is not measured. For the same count it
    // should match the value from BM_RawGL.
    state.counters["covered"] = Scene::Covered();
    state.SetItemsProcessed(state.iterations() * count);
}

// The low-cost reference: state is set once per frame, and each mesh then needs only a matrix load
// and a draw call.
void BM_RawGL(benchmark::State& state)
{
    Scene& scene = Scene::Get();
    const int count = int(state.range(0));
    GLESFunctions& gl = *gGLES;
    const Mesh& mesh = *scene.mesh;
    const int vertices = mesh.GetVertexCount();
    const int indices = mesh.GetIndexCount();

    // The same arrays in buffer objects, uploaded once.
    GLuint buffers[4];
    gl.glGenBuffers(4, buffers);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl.glBufferData(GL_ARRAY_BUFFER, vertices * sizeof(Vector3f), mesh.GetVertices().data(), GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    gl.glBufferData(GL_ARRAY_BUFFER, vertices * sizeof(Vector3f), mesh.GetNormals().data(), GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
    gl.glBufferData(GL_ARRAY_BUFFER, vertices * sizeof(Vector2f), mesh.GetUv().data(), GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[3]);
    // Two bytes per index, which must agree with GL_UNSIGNED_SHORT in the draw call.
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices * 2, mesh.GetIndexBuffer().data(), GL_STATIC_DRAW);

    // GL takes view and world as one matrix. The products are worked out before timing starts, so
    // the raw loop pays only for loading them.
    std::vector<Matrix4x4f> modelView(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const Matrix4x4f world = Scene::WorldOf(i, count);
        MultiplyMatrices4x4(&scene.view, &world, &modelView[size_t(i)]);
    }
    const int textureID = scene.texture->GetTextureID();

    for (auto _ : state)
    {
        // The previous iteration changed GL without the device knowing, so it must forget its
        // state before BeginFrame goes through it.
        GetGfxDevice().InvalidateState();
        scene.BeginFrame();
        const float white[4] = { 1, 1, 1, 1 };
        gl.glEnable(GL_LIGHTING);
        // White is the default of the shader's _Color, used for diffuse and ambient alike, so both
        // paths light the cubes with the same material.
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glEnable(GL_CULL_FACE);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glEnable(GL_TEXTURE_2D);
        gl.glBindTexture(GL_TEXTURE_2D, GLuint(textureID));
        // The combiner's initial sources are the texture and the previous colour, which on unit 0
        // is the lit primary colour. With those, modulate and a scale of 2 equal the shader's
        // combine line.
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
        gl.glEnableClientState(GL_VERTEX_ARRAY);
        gl.glEnableClientState(GL_NORMAL_ARRAY);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // With a buffer bound, the null pointer means offset 0 in it. Each pointer call records
        // the buffer bound at that moment, so every bind must directly precede its own pointer
        // call.
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        gl.glVertexPointer(3, GL_FLOAT, 0, nullptr);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        gl.glNormalPointer(GL_FLOAT, 0, nullptr);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
        gl.glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[3]);
        // Selected once, after BeginFrame, so that the loads in the loop replace the model-view
        // matrix and leave the projection alone.
        gl.glMatrixMode(GL_MODELVIEW);
        for (int i = 0; i < count; ++i)
        {
            gl.glLoadMatrixf(modelView[size_t(i)].GetPtr());
            gl.glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, nullptr);
        }
        // With a buffer left bound, later code that passes plain memory addresses would have them
        // read as buffer offsets.
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl.glFinish();
    }
    state.counters["covered"] = Scene::Covered();
    gl.glDeleteBuffers(4, buffers);
    GetGfxDevice().InvalidateState();
    state.SetItemsProcessed(state.iterations() * count);
}
} // namespace

// Both benchmarks take the same two counts, so the results can be compared pair by pair.
BENCHMARK(BM_RenderLoop)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawGL)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
