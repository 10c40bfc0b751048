/*
 * Draws lens flares and fades them as their sources come into or go out of sight. LensFlare
 * components, and lights through the hooks set in FlareLayer::InitializeClass, own a handle to a
 * record in the manager and push their state into it. A FlareLayer registers its camera, which
 * gives that camera its own fade value per record. During a camera's render the flare hook calls
 * RenderFlares, which first updates the fades by ray casts and then has each visible Flare draw
 * its elements as quads. Handles index both the records and the fade lists, so the two must keep
 * the same length.
 */
#include "Runtime/Camera/Flare.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>

namespace
{
int FlareTextureProperty()
{
    static const int id = FastPropertyName("_FlareTexture").index;
    return id;
}

struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
// Flare::Render writes these straight into the vertex chunk, so padding between the 12, 4 and 8
// bytes would shift the later vertices.
static_assert(sizeof(FlareVertex) == 24, "position, colour, uv");
} // namespace

// ---------------------------------------------------------------------------
// Flare

Flare::Flare(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_TextureLayout(0), m_UseFog(true), m_HalfTexelX(-1.0F), m_HalfTexelY(-1.0F)
{
    m_Elements.resize(1);
}

void Flare::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_TextureLayout = 0;
    m_Elements.assign(1, FlareElement());
    m_UseFog = true;
}

void Flare::WakeUp(int mode)
{
    Super::WakeUp(mode);
    // The texture may differ after a load, so the cached half texels go back to -1, the mark for
    // not yet computed.
    m_HalfTexelX = m_HalfTexelY = -1.0F;
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture.Dereference();
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = texture;
    m_HalfTexelX = m_HalfTexelY = -1.0F;
}

// Finds an image's cell in the flare texture, with t counted from the top. The half texels hx and
// hy pull the edges inward so that filtering does not pick up a neighbouring cell.
FlareCell Flare::GetCell(int layout, UInt32 image, float hx, float hy)
{
    // A negative layout has no cells of its own: it is read as the default.
    if (layout < 0)
        layout = 0;
    if (layout == 0)
    {
        if (image == 0)
            return {hx, 1.0F - hx, hy, 0.5F - hy};
        // Below the large top image lie two columns of quarter-height cells. Image 3 gives k = 2,
        // column 0, row 1: u from 0 to 0.5 and t from 0.75 to 1, before the inset.
        const UInt32 k = image - 1;
        const float col = float(k % 2), row = float(k / 2);
        return {col / 2 + hx, (col + 1) / 2 - hx, 0.5F + row / 4 + hy, 0.5F + (row + 1) / 4 - hy};
    }
    if (layout == 1)
    {
        if (image == 0)
            return {0.0F, 1.0F - hx, 0.0F, 0.5F - hy};
        if (image == 1)
            return {0.0F, 0.5F - hx, 0.5F, 0.75F - hy};
        if (image == 2)
            return {0.0F, 0.5F - hx, 0.75F, 1.0F - hy};
        // From image 3 on, the small cells fill the lower right quarter. Image 6 gives k = 3,
        // column 1, row 1: u from 0.75 to 1 and t from 0.625 to 0.75, before the inset.
        const UInt32 k = image - 3;
        const float col = float(k % 2), row = float(k / 2);
        return {0.5F + col / 4 + hx, 0.5F + (col + 1) / 4 - hx, 0.5F + row / 8 + hy, 0.5F + (row + 1) / 8 - hy};
    }
    // Layouts from 2 up are square grids of layout - 1 cells a side, so n is at least 1 and the
    // divisions hold. Layout 5 is 4 by 4, where image 6 is column 2, row 1.
    const UInt32 n = UInt32(layout - 1);
    const float fn = float(n);
    const float col = float(image % n), row = float(image / n);
    return {col / fn + hx, (col + 1) / fn - hx, row / fn + hy, (row + 1) / fn - hy};
}

// Takes the source's position p in camera space and draws the elements along the line from it
// through the screen centre. The caller must have set an identity view matrix and the pass that
// channels came from.
void Flare::Render(const Vector3f& p, float brightness, const ColorRGBAf& sourceColor, const ChannelAssigns& channels)
{
    // Worked out on the first draw and kept until the texture changes; without a texture the inset
    // is 0.
    if (m_HalfTexelX == -1.0F && m_HalfTexelY == -1.0F)
    {
        Texture* texture = GetTexture();
        m_HalfTexelX = texture ? 0.5F * texture->GetTexelSizeX() : 0.0F;
        m_HalfTexelY = texture ? 0.5F * texture->GetTexelSizeY() : 0.0F;
    }
    float dx = 1.0F, dy = 0.0F;
    const float len2 = p.x * p.x + p.y * p.y;
    // Close to the screen centre the direction is not well defined, so rotated elements fall back
    // to the x axis there.
    if (len2 > 0.00001F)
    {
        const float len = std::sqrt(len2);
        dx = p.x / len;
        dy = p.y / len;
    }
    float b = brightness;
    if (m_UseFog)
        if (RenderSettings* settings = GetRenderSettingsPtr())
            b *= 1.0F - settings->GetFogFactor(p.z);

    const int count = int(m_Elements.size());
    if (count == 0)
        return;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vb = nullptr;
    void* ib = nullptr;
    const unsigned mask = kVertexChannelMaskVertex | kVertexChannelMaskColor | kVertexChannelMaskTexCoord0;
    if (!vbo.GetChunk(mask, count * 4, 0, kPrimitiveQuads, &vb, &ib))
        return;
    FlareVertex* out = static_cast<FlareVertex*>(vb);
    for (const FlareElement& e : m_Elements)
    {
        const FlareCell cell = GetCell(m_TextureLayout, e.m_ImageIndex, m_HalfTexelX, m_HalfTexelY);
        // Growing with depth cancels the perspective, so an element keeps its size on screen at
        // any distance. In front of the camera p.z is negative and so is h: size 1 at z -10 gives
        // -0.1. Zooming elements also shrink as the flare fades.
        const float h = e.m_Size * p.z * (e.m_Zoom ? 0.01F * b : 0.01F);
        // A rotated quad has a diagonal along the direction to the source. Its half diagonal is
        // 1.4, about the square root of 2, times h, which keeps it as large as the upright square
        // of half side h.
        const float a = e.m_Rotate ? 1.4F * h * dx : h;
        const float c = e.m_Rotate ? 1.4F * h * dy : h;
        // Position 0 sits on the source, 1 on the screen centre and 2 mirrored on the far side:
        // p.x = 4 with position 1.5 gives -2.
        const Vector3f q((1.0F - e.m_Position) * p.x, (1.0F - e.m_Position) * p.y, p.z);
        ColorRGBAf color;
        if (!e.m_UseLightColor)
            color = ColorRGBAf(e.m_Color.r * b, e.m_Color.g * b, e.m_Color.b * b, e.m_Color.a * b);
        else
        {
            color = ColorRGBAf(e.m_Color.r * sourceColor.r, e.m_Color.g * sourceColor.g, e.m_Color.b * sourceColor.b,
                               e.m_Color.a * sourceColor.a);
            // An element in the light's colour that does not fade keeps its full colour whatever
            // the brightness, fog included.
            if (e.m_Fade)
                color = ColorRGBAf(color.r * b, color.g * b, color.b * b, color.a * b);
        }
        const ColorRGBA32 packed = ColorRGBA32::FromColorRGBAf(color);
        // The cells count t from the top while the texture coordinate runs from the bottom, hence
        // 1 - t.
        const FlareVertex corners[4] = {
            {Vector3f(q.x - a, q.y - c, q.z), packed, cell.u1, 1.0F - cell.t0},
            {Vector3f(q.x + c, q.y - a, q.z), packed, cell.u0, 1.0F - cell.t0},
            {Vector3f(q.x + a, q.y + c, q.z), packed, cell.u0, 1.0F - cell.t1},
            {Vector3f(q.x - c, q.y + a, q.z), packed, cell.u1, 1.0F - cell.t1},
        };
        std::copy(corners, corners + 4, out);
        out += 4;
    }
    vbo.ReleaseChunk(count * 4, 0);
    // Two triangles for each quad, against four vertices when the chunk was requested.
    vbo.DrawChunk(channels, count * 2);
}

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", 0x800);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", 0x800);
    transfer.Transfer(m_Elements, "m_Elements", 0x800);
    transfer.Transfer(m_UseFog, "m_UseFog");
}

// ---------------------------------------------------------------------------
// LensFlare

LensFlare::LensFlare(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Color(1, 1, 1, 0), m_Brightness(1.0F), m_IgnoreLayers(6), m_Directional(false), m_Handle(-1)
{
}

void LensFlare::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Brightness = 1.0F;
    m_Color = ColorRGBAf(1, 1, 1, 0);
    m_IgnoreLayers = 6;
    m_Directional = false;
}

void LensFlare::WakeUp(int mode)
{
    Super::WakeUp(mode);
    // A record exists only while the component is registered, so there is nothing to refresh
    // before that.
    if ((mode & 1) == 0 && m_Handle != -1)
        UpdateFlareData();
}

void LensFlare::RegisterWithUpdateManagers()
{
    // The handle must be in place before the update, which writes to the record it names.
    m_Handle = GetFlareManager().AddFlare();
    UpdateFlareData();
}

void LensFlare::UnregisterFromUpdateManagers()
{
    if (m_Handle != -1)
        GetFlareManager().DeleteFlare(m_Handle);
    // Clearing the handle lets a repeated call, or a later WakeUp, leave alone a record that may
    // have a new owner.
    m_Handle = -1;
}

void LensFlare::UpdateFlareData()
{
    Vexel::GameObject* go = GetGameObjectPtr();
    Transform* transform = go ? go->QueryComponent<Transform>() : nullptr;
    Vector3f position(0, 0, 0);
    // For a directional flare the position field carries the world-space forward direction instead
    // of a place; the manager tells them apart by the directional flag.
    if (transform)
        position = m_Directional ? RotateVectorByQuat(transform->GetWorldRotation(), Vector3f(0, 0, 1)) : transform->GetWorldPosition();
    const UInt32 layer = go ? go->GetLayer() : 0;
    // Shifting by 32 or more is undefined in C++, so such a layer gives an empty mask, and
    // FlareManager::Update then passes over the flare.
    GetFlareManager().UpdateFlare(m_Handle, m_Flare.Dereference(), position, m_Directional, m_Brightness, m_Color,
                                  layer < 32 ? (1U << layer) : 0U, m_IgnoreLayers);
}

template<class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
}

// ---------------------------------------------------------------------------
// FlareLayer

FlareLayer::FlareLayer(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

namespace
{
void RenderCameraFlares(Camera& camera)
{
    Vexel::GameObject* go = camera.GetGameObjectPtr();
    FlareLayer* layer = go ? go->QueryComponent<FlareLayer>() : nullptr;
    // Flares appear only for a camera with an enabled FlareLayer on its own game object.
    // RenderFlares takes the camera from the render manager, not from this argument.
    if (layer != nullptr && layer->GetEnabled())
        GetFlareManager().RenderFlares();
}
} // namespace

void FlareLayer::InitializeClass()
{
    // Looks the property id up now, so that drawing finds it ready.
    FlareTextureProperty();
    SetCameraFlareHook(&RenderCameraFlares);
    // Lights keep their flare records in the manager.
    LightEffectHooks& hooks = GetLightEffectHooks();
    hooks.AddFlare = [] { return GetFlareManager().AddFlare(); };
    hooks.UpdateFlare = [](int handle, Object* flare, const Vector3f& position, bool directional, float brightness,
                           const ColorRGBAf& color, UInt32 layers, UInt32 ignoredLayers) {
        GetFlareManager().UpdateFlare(handle, flare, position, directional, brightness, color, layers, ignoredLayers);
    };
    hooks.DeleteFlare = [](int handle) { GetFlareManager().DeleteFlare(handle); };
}

void FlareLayer::CleanupClass()
{
    SetCameraFlareHook(nullptr);
}

void FlareLayer::RegisterWithUpdateManagers()
{
    Vexel::GameObject* go = GetGameObjectPtr();
    m_RegisteredCamera = go ? go->QueryComponent<Camera>() : nullptr;
    if (m_RegisteredCamera)
        GetFlareManager().AddCamera(*m_RegisteredCamera);
}

void FlareLayer::UnregisterFromUpdateManagers()
{
    // The camera that was registered: the component may be gone by now,
    // but its entry must still go.
    if (m_RegisteredCamera)
        GetFlareManager().RemoveCamera(*m_RegisteredCamera);
    m_RegisteredCamera = nullptr;
}

template<class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// ---------------------------------------------------------------------------
// FlareManager

FlareManager& GetFlareManager()
{
    // Created on first use and never deleted, so components that unregister late during shutdown
    // still find it. Each access also makes sure the material exists.
    static FlareManager* manager = new FlareManager();
    manager->FindMaterial();
    return *manager;
}

void FlareManager::FindMaterial()
{
    // The material is held by instance id, so one that has been destroyed is noticed here and made
    // anew. If the shader is not found the id stays 0 and the next access tries again.
    if (m_MaterialID != 0 && FindObjectByInstanceID(m_MaterialID) != nullptr)
        return;
    m_MaterialID = 0;
    if (Shader* shader = static_cast<Shader*>(GetBuiltinShader("Internal-Flare.shader")))
        m_MaterialID = Vexel::Material::CreateMaterial(*shader, 13)->GetInstanceID();
}

int FlareManager::AddFlare()
{
    // A freed slot is used before the list grows: with slot 1 of three free, the new handle is 1.
    // Its fade is set to 0 for each camera so the new flare does not inherit the old one's
    // visibility. Callers should follow with UpdateFlare, as a reused slot still holds the former
    // data.
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        if (m_Flares[i].used)
            continue;
        m_Flares[i].used = true;
        for (auto& entry : m_Fades)
            entry.second[i] = 0.0F;
        return int(i);
    }
    m_Flares.push_back(FlareRecord());
    for (auto& entry : m_Fades)
        entry.second.push_back(0.0F);
    return int(m_Flares.size()) - 1;
}

void FlareManager::UpdateFlare(int handle, Object* flare, const Vector3f& position, bool directional, float brightness,
                               const ColorRGBAf& color, UInt32 layers, UInt32 ignoredLayers)
{
    if (handle < 0 || size_t(handle) >= m_Flares.size())
        return;
    FlareRecord& r = m_Flares[handle];
    // Keeping the id and not the pointer means a flare destroyed later simply resolves to null
    // when drawing.
    r.flare = flare ? flare->GetInstanceID() : 0;
    r.position = position;
    r.directional = directional;
    r.brightness = brightness;
    r.color = color;
    r.layers = layers;
    r.ignoredLayers = ignoredLayers;
}

void FlareManager::DeleteFlare(int handle)
{
    // The record is only marked free; erasing it would shift the handles of those behind it.
    if (handle >= 0 && size_t(handle) < m_Flares.size())
        m_Flares[handle].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    // Starts with a fade of 0 for each record, free ones included, so that handles index it
    // directly. Adding a camera again restarts its fades.
    m_Fades[&camera].assign(m_Flares.size(), 0.0F);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Fades.erase(&camera);
}

float FlareManager::GetFade(const Camera& camera, int handle) const
{
    auto it = m_Fades.find(&camera);
    // -1 marks an unknown camera or handle, apart from the real fades between 0 and 1.
    if (it == m_Fades.end() || handle < 0 || size_t(handle) >= it->second.size())
        return -1.0F;
    return it->second[handle];
}

void FlareManager::Update(Camera& camera)
{
    auto it = m_Fades.find(&camera);
    if (it == m_Fades.end())
        return;
    std::vector<float>& fades = it->second;
    TimeManager* time = GetTimeManagerPtr();
    // While playing, a flare appears in a third of a second and vanishes in two thirds: a frame of
    // 0.02 s adds 0.06 or takes away 0.03. Otherwise the step of 3, or 1.5 downward, completes
    // either change in one update.
    const float speed = IsWorldPlaying() ? 3.0F * (time ? time->GetDeltaTime() : 0.0F) : 3.0F;
    const Vector3f eye = camera.GetPosition();
    GameManager* physics = dynamic_vexel_cast<GameManager>(GetManagerPtrFromContext(ManagerContext::kPhysicsManager));
    for (size_t i = 0; i < m_Flares.size() && i < fades.size(); ++i)
    {
        const FlareRecord& r = m_Flares[i];
        // A flare whose own layer is among its ignored ones is not tested, and its fade stays as
        // it is. With the default mask 6 that holds for layers 1 and 2.
        if (!r.used || (r.layers & ~r.ignoredLayers) == 0)
            continue;
        float target = 0.0F;
        // A directional source is drawn where its light comes from, behind
        // the test point; both project to the same place on the screen.
        const Vector3f point = r.directional ? eye + r.position : r.position;
        const Vector3f v = camera.WorldToViewportPoint(point);
        // The far distance limits only sources that have a place; a directional one has just a
        // direction.
        if ((r.directional || v.z < camera.GetFar()) && v.x > 0.0F && v.x < 1.0F && v.y > 0.0F && v.y < 1.0F)
        {
            Ray ray;
            float length;
            if (r.directional)
            {
                // Cast back against the light's direction, toward where it comes from, over a
                // fixed length because the source has no distance.
                ray = Ray(eye, -r.position);
                length = 10000.0F;
            }
            else
            {
                const Vector3f to = r.position - eye;
                length = Magnitude(to);
                // With the camera exactly on the source there is no direction to normalize, so a
                // fixed axis avoids dividing by zero.
                ray = Ray(eye, length > 0.0F ? to / length : Vector3f(0, 0, 1));
            }
            // Without a physics manager nothing can block the flare, and it counts as visible.
            const bool hit = physics != nullptr && physics->RaycastAny(ray, length, int(~r.ignoredLayers));
            target = hit ? 0.0F : 1.0F;
        }
        float& fade = fades[i];
        if (target > fade)
            fade = std::min(fade + speed, 1.0F);
        else if (target < fade)
            fade = std::max(fade - speed * 0.5F, 0.0F);
    }
}

void FlareManager::RenderFlares()
{
    Vexel::Material* material = dynamic_vexel_cast<Vexel::Material>(FindObjectByInstanceID(m_MaterialID));
    Shader* shader = material ? material->GetShader() : nullptr;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager ? manager->GetCurrentCamera() : nullptr;
    // Returning before Update means the fades stand still while there is no shader or current
    // camera.
    if (shader == nullptr || camera == nullptr)
        return;
    const float near2 = 2.0F * camera->GetNear();
    Update(*camera);

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView(device.GetViewMatrix());
    const Matrix4x4f savedWorld(device.GetWorldMatrix());
    // Flare::Render emits camera-space vertices, so the camera's view must not be applied a second
    // time.
    device.SetViewMatrix(Matrix4x4f::identity);
    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
    // An unregistered camera gets an empty list here, which ends the loop at once.
    const std::vector<float>& fades = m_Fades[camera];
    bool haveTexture = false;
    Texture* lastTexture = nullptr;
    const ChannelAssigns* channels = nullptr;
    for (size_t i = 0; i < m_Flares.size() && i < fades.size(); ++i)
    {
        const FlareRecord& r = m_Flares[i];
        if (!r.used || fades[i] <= 0.0F)
            continue;
        Flare* flare = dynamic_vexel_cast<Flare>(FindObjectByInstanceID(r.flare));
        if (flare == nullptr)
            continue;
        // A direction must not pick up the view's translation, so it is transformed as a vector.
        // It is placed at twice the near distance from the camera, 0.6 for a near plane of 0.3,
        // toward where the light comes from.
        const Vector3f p = r.directional ? view.MultiplyVector3(r.position * -near2) : view.MultiplyPoint3(r.position);
        Texture* texture = flare->GetTexture();
        // The pass is set again only when the texture changes. The extra flag is needed since a
        // first flare with a null texture would otherwise match the initial lastTexture and get no
        // pass.
        if (!haveTexture || texture != lastTexture)
        {
            // The texture goes into the global properties before the pass is set, so that the pass
            // sees the new one.
            if (Shading::PropertySheet* global = Shading::GetGlobalProperties())
                global->SetTexture(FlareTextureProperty(), texture);
            channels = material->SetPassWithShader(0, shader, 0);
            lastTexture = texture;
            haveTexture = true;
        }
        if (channels)
            flare->Render(p, fades[i] * r.brightness, r.color, *channels);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

IMPLEMENT_CLASS(Flare)
IMPLEMENT_OBJECT_SERIALIZE(Flare)
IMPLEMENT_CLASS(LensFlare)
IMPLEMENT_OBJECT_SERIALIZE(LensFlare)
IMPLEMENT_CLASS_HAS_INIT(FlareLayer)
IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)
