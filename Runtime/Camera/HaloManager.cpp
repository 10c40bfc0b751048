/*
 * Keeps a list of halo records and draws the visible ones as one triangle strip. Lights reach the
 * list through hooks that look up the current manager at each call and name a record by its
 * handle. AddHalo stores a placeholder record and makes the shared material if there is none;
 * UpdateHalo then fills the record in. At draw time RenderRenderable reserves vertex memory,
 * WriteHalos culls, fades and writes the halos in view space, and the strip is drawn with an
 * identity view matrix.
 */
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <cmath>

IMPLEMENT_CLASS_HAS_INIT(HaloManager)

namespace
{
    // By instance ID: the material is gone if anything destroyed it.
    SInt32 gHaloMaterialID = 0;

    Vexel::Material* HaloMaterial()
    {
        return dynamic_vexel_cast<Vexel::Material>(FindObjectByInstanceID(gHaloMaterialID));
    }

    // 12 bytes of position, 4 of colour and 8 of uv. WriteHalos writes this struct straight into
    // the vertex chunk, so padding or another field order would no longer match the channels asked
    // for.
    static_assert(sizeof(HaloVertex) == 24, "position, colour, uv");
}

HaloManager* GetHaloManagerPtr()
{
    return dynamic_vexel_cast<HaloManager>(GetManagerPtrFromContext(ManagerContext::kHaloManager));
}

HaloManager::HaloManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode)
{
}

HaloManager::~HaloManager()
{
    // The render manager must not keep a pointer to a destroyed object.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveRenderable(this);
}

void HaloManager::InitializeClass()
{
    // Lights with a halo keep their records here.
    LightEffectHooks& hooks = GetLightEffectHooks();
    // Handles start at 1, so 0 means that no manager took the halo.
    hooks.AddHalo = [] {
        HaloManager* m = GetHaloManagerPtr();
        return m ? m->AddHalo() : 0;
    };
    hooks.UpdateHalo = [](int handle, const Vector3f& position, const ColorRGBA32& color, float size, UInt32 layers) {
        if (HaloManager* m = GetHaloManagerPtr())
            m->UpdateHalo(handle, position, color, size, layers);
    };
    hooks.DeleteHalo = [](int handle) {
        if (HaloManager* m = GetHaloManagerPtr())
            m->DeleteHalo(handle);
    };
}

void HaloManager::WakeUp(int mode)
{
    Super::WakeUp(mode);
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        // Removing first keeps a repeated wake-up from registering this object twice.
        manager->RemoveRenderable(this);
        manager->AddRenderable(3000, this);
    }
}

int HaloManager::AddHalo()
{
    // The shader is asked for by the first halo: a level without one never
    // needs it (nor misses it when the data folder has no built-in resources).
    if (HaloMaterial() == nullptr)
        if (Shader* shader = static_cast<Shader*>(GetBuiltinShader("Internal-Halo.shader")))
            gHaloMaterialID = Vexel::Material::CreateMaterial(*shader, 13)->GetInstanceID();
    // Records stay in ascending handle order, so this is unique among the live ones. With 1, 2, 3
    // in the list, deleting 3 makes the next handle 3 again, while deleting 2 makes it 4.
    const int handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(HaloRecord{Vector3f(0, 0, 0), ColorRGBA32(0, 0, 0, 255), 1.0F, handle, 1U});
    return handle;
}

// A handle without a record, such as 0, changes nothing.
void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, UInt32 layerMask)
{
    for (HaloRecord& r : m_Halos)
    {
        if (r.handle != handle)
            continue;
        r.position = position;
        r.color = color;
        r.size = size;
        r.layerMask = layerMask;
        return;
    }
}

void HaloManager::DeleteHalo(int handle)
{
    for (size_t i = 0; i < m_Halos.size(); ++i)
    {
        if (m_Halos[i].handle == handle)
        {
            // Erasing in place keeps the ascending order AddHalo relies on; moving the last record
            // into the gap could make it hand out a handle still in use.
            m_Halos.erase(m_Halos.begin() + i);
            return;
        }
    }
}

void HaloManager::RenderRenderable()
{
    Vexel::Material* material = HaloMaterial();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager ? manager->GetCurrentCamera() : nullptr;
    if (m_Halos.empty() || material == nullptr || camera == nullptr)
        return;
    // The chunk is sized before culling, so it has room even if every halo up to the cap is
    // visible.
    const size_t n = std::min<size_t>(m_Halos.size(), kMaxHalos);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vb = nullptr;
    void* ib = nullptr;
    const unsigned mask = kVertexChannelMaskVertex | kVertexChannelMaskColor | kVertexChannelMaskTexCoord0;
    if (!vbo.GetChunk(mask, int(n * kVerticesPerHalo), 0, kPrimitiveTriangleStripDeprecated, &vb, &ib))
        return;
    const int written = WriteHalos(camera->GetWorldToCameraMatrix(), camera->GetCullingMask(), static_cast<HaloVertex*>(vb));
    // Comes before the test for zero, so the chunk is released even when culling left nothing to
    // draw.
    vbo.ReleaseChunk(written * kVerticesPerHalo, 0);
    if (written == 0)
        return;
    const Matrix4x4f savedView(device.GetViewMatrix());
    const Matrix4x4f savedWorld(device.GetWorldMatrix());
    // The vertices are already in view space; the camera's view matrix would transform them a
    // second time.
    device.SetViewMatrix(Matrix4x4f::identity);
    if (const ChannelAssigns* channels = material->SetPassWithShader(0, material->GetShader(), 0))
        vbo.DrawChunk(*channels, written * 19);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

int HaloManager::WriteHalos(const Matrix4x4f& view, UInt32 cullingMask, HaloVertex* out) const
{
    const size_t n = std::min<size_t>(m_Halos.size(), kMaxHalos);
    int written = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const HaloRecord& r = m_Halos[i];
        const Vector3f v = view.MultiplyPoint3(r.position);
        const float s = r.size;
        // The camera looks along negative z, so this drops halos whose centre is behind it or
        // nearer than one radius.
        if (v.z > -s || (r.layerMask & cullingMask) == 0)
            continue;
        // At z = -1.5 s the scale is floor(255 * 0.5 + 0.5) = 128; it is 0 at -s and reaches 255
        // at -2 s. A size of 0 doesn't get to the division, because z is then at most 0.
        ColorRGBA32 color = r.color;
        // Fades in between one and two radii in front of the camera.
        if (v.z > -2.0F * s)
            color = color.Scale(int(std::floor(255.0F * (-v.z / s - 1.0F) + 0.5F)));
        // The centre is pulled a third of a radius towards the camera, making a shallow cone. As z
        // is at most -s here, it stays in front of the camera.
        const Vector3f c(v.x, v.y, v.z + 0.333F * s);
        const struct
        {
            float dx, dy, u, v;
        } rim[8] = {{-s, 0, 0, 0.5F}, {-s, -s, 0, 0}, {0, -s, 0.5F, 0}, {s, -s, 1, 0},
                    {s, 0, 1, 0.5F}, {s, s, 1, 1}, {0, s, 0.5F, 1}, {-s, s, 0, 1}};
        auto put = [&](const Vector3f& p, float u, float t) {
            out->position = p;
            out->color = color;
            out->u = u;
            out->v = t;
            ++out;
        };
        // C, C, L, C, BL, C, B, ..., TL, C, L, C, C: the repeated centres
        // join consecutive halos with degenerate triangles.
        put(c, 0.5F, 0.5F);
        // Nine steps over eight rim points: the last repeats L to close the fan. With one centre
        // before and two after, that makes 1 + 18 + 2 = 21 vertices, which must equal
        // kVerticesPerHalo.
        for (int k = 0; k < 9; ++k)
        {
            put(c, 0.5F, 0.5F);
            const auto& e = rim[k % 8];
            put(Vector3f(v.x + e.dx, v.y + e.dy, v.z), e.u, e.v);
        }
        put(c, 0.5F, 0.5F);
        put(c, 0.5F, 0.5F);
        ++written;
    }
    return written;
}
