#include "Runtime/Camera/Camera.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
CameraRenderLoopHook gRenderLoopHook = nullptr;
CameraHasSkyboxHook gHasSkyboxHook = nullptr;
CameraGUILayerHook gGUILayerHook = nullptr;

Rectf TargetSize(const Camera& camera)
{
    if (Texture* target = camera.GetResolvedTargetTexture())
        return Rectf(0, 0, float(target->GetDataWidth()), float(target->GetDataHeight()));
    RenderManager* manager = GetRenderManagerPtr();
    return manager ? manager->GetWindowRect() : Rectf(0, 0, 128, 128);
}

// The target texture as stored: the type names the render-texture class.
struct StoredRenderTextureReference
{
    SInt32 instanceID = 0;
    static const char* GetTypeString() { return "PPtr<RenderTexture>"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr int GetMinimumSerializedSize() { return 8; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID, &instanceID); }
};
} // namespace

void SetCameraRenderLoopHook(CameraRenderLoopHook hook)
{
    gRenderLoopHook = hook;
}

void SetCameraHasSkyboxHook(CameraHasSkyboxHook hook)
{
    gHasSkyboxHook = hook;
}

void SetCameraGUILayerHook(CameraGUILayerHook hook)
{
    gGUILayerHook = hook;
}

Camera::Camera(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode)
    , m_ClearFlags(kCameraClearSky)
    , m_CullingMask(0xFFFFFFFFu)
    , m_Depth(0)
    , m_Velocity(0, 0, 0)
    , m_LastPosition(0, 0, 0)
    , m_OrthographicSize(100)
    , m_FieldOfView(60)
    , m_NearClip(0.3F)
    , m_FarClip(1000)
    , m_RenderingPath(kRenderingPathPlayerSettings)
    , m_Aspect(1)
    , m_ViewDirty(true)
    , m_ProjectionDirty(true)
    , m_WorldToClipDirty(true)
    , m_Orthographic(false)
    , m_CurrentTarget(nullptr)
    , m_IsCulling(false)
{
    m_CullResults.reserve(200);
    std::fill(m_LayerCullDistances, m_LayerCullDistances + 32, 0.0F);
}

Camera::~Camera()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

void Camera::InitializeClass()
{
    MessageHandler::RegisterMessageCallback(ClassID_Camera, kOnTransformChanged,
        [](void* receiver, int, MessageData&) {
            Camera& self = *static_cast<Camera*>(static_cast<Object*>(receiver));
            self.m_ViewDirty = self.m_WorldToClipDirty = true;
        },
        kMessageParamInt);
}

void Camera::ResetToDefaults()
{
    m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    m_BackGroundColor = ColorRGBAf(49 / 255.0F, 77 / 255.0F, 121 / 255.0F, 5 / 255.0F);
    m_Depth = 0;
    m_Aspect = 1;
    m_NearClip = 0.3F;
    m_FarClip = 1000;
    m_RenderingPath = kRenderingPathPlayerSettings;
    m_Orthographic = false;
    m_OrthographicSize = 100;
    m_FieldOfView = 60;
    m_ClearFlags = kCameraClearSky;
    m_ViewDirty = m_ProjectionDirty = m_WorldToClipDirty = true;
}

int Camera::UpgradeClearFlags(UInt32 flags)
{
    if (flags >= 1 && flags <= 4)
        return int(flags);
    if (flags == 0x100)
        return kCameraClearDepth;
    if (flags == 0x4000 || flags == 0x4100)
        return kCameraClearColor;
    if (flags == 0)
        return kCameraClearNone;
    return kCameraClearSky;
}

void Camera::CheckConsistency()
{
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 2);
    if (!m_Orthographic)
    {
        if (m_NearClip < 0.01F)
            m_NearClip = 0.01F;
        if (m_FarClip < m_NearClip + 0.01F)
            m_FarClip = m_NearClip + 0.01F;
    }
}

void Camera::WakeUp(int mode)
{
    Behaviour::WakeUp(mode);
    if ((mode & 1) == 0 && IsAddedToManager())
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            manager->RemoveCamera(this);
            manager->AddCamera(this);
        }
    m_ViewDirty = m_ProjectionDirty = m_WorldToClipDirty = true;
    RecomputeAspect();
    m_ClearFlags = UInt32(UpgradeClearFlags(m_ClearFlags));
}

void Camera::RegisterWithUpdateManagers()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    RecomputeAspect();
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0, 0, 0);
}

void Camera::UnregisterFromUpdateManagers()
{
    m_CullResults.clear();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

Texture* Camera::GetResolvedTargetTexture() const
{
    Object* o = ResolveReferenceInstanceID(m_TargetTexture.GetInstanceID());
    return (o && Object::IsDerivedFrom(o, ClassID_RenderTexture)) ? static_cast<Texture*>(o) : nullptr;
}

// ---------------------------------------------------------------------------
// Rectangles and matrices

bool Camera::HasValidView() const
{
    const Rectf& r = m_NormalizedViewPortRect;
    if (!(r.width > 1e-5F && r.height > 1e-5F))
        return false;
    if (!(r.x <= 1 && r.x + r.width >= 0 && r.y <= 1 && r.y + r.height >= 0))
        return false;
    if (!(m_NearClip < m_FarClip))
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6F;
    return m_NearClip > 0 && std::fabs(m_FieldOfView) >= 1e-6F;
}

Rectf Camera::GetPixelRect() const
{
    const Rectf size = TargetSize(*this);
    const float W = size.width, H = size.height;
    const Rectf& n = m_NormalizedViewPortRect;
    const float left = n.x * W, bottom = n.y * H;
    const float right = left + n.width * W, top = bottom + n.height * H;
    const float x = std::max(left, 0.0F), y = std::max(bottom, 0.0F);
    return Rectf(x, y, std::max(0.0F, std::min(right, W) - x), std::max(0.0F, std::min(top, H) - y));
}

Rectf Camera::GetRenderRectangle() const
{
    if (m_CurrentTarget != nullptr && m_CurrentTarget != GetResolvedTargetTexture())
        return Rectf(0, 0, float(m_CurrentTarget->GetDataWidth()), float(m_CurrentTarget->GetDataHeight()));
    return GetPixelRect();
}

void Camera::RecomputeAspect()
{
    const Rectf r = GetPixelRect();
    m_Aspect = r.height != 0 ? r.width / r.height : 1.0F;
    SetProjectionDirty();
}

Vector3f Camera::GetPosition() const
{
    const Vexel::GameObject* go = GetGameObjectPtr();
    Transform* t = go ? const_cast<Vexel::GameObject*>(go)->QueryComponent<Transform>() : nullptr;
    return t ? t->GetWorldPosition() : Vector3f(0, 0, 0);
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_ViewDirty)
    {
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        const Vexel::GameObject* go = GetGameObjectPtr();
        Transform* t = go ? const_cast<Vexel::GameObject*>(go)->QueryComponent<Transform>() : nullptr;
        m_WorldToCameraMatrix = t ? flip * t->GetWorldToLocalMatrixNoScale() : flip;
        m_ViewDirty = false;
    }
    return m_WorldToCameraMatrix;
}

void Camera::CalculateProjectionMatrix(float nearPlane, Matrix4x4f& out) const
{
    if (m_Orthographic)
        out.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize, m_OrthographicSize, nearPlane, m_FarClip);
    else
        out.SetPerspective(m_FieldOfView, m_Aspect, nearPlane, m_FarClip);
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_ProjectionDirty)
    {
        CalculateProjectionMatrix(m_NearClip, m_ProjectionMatrix);
        m_ProjectionDirty = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    if (m_WorldToClipDirty || m_ViewDirty || m_ProjectionDirty)
    {
        MultiplyMatrices4x4(&GetProjectionMatrix(), &GetWorldToCameraMatrix(), &m_WorldToClipMatrix);
        m_WorldToClipDirty = false;
    }
    return m_WorldToClipMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f out;
    InvertMatrix4x4Full(GetWorldToCameraMatrix(), out);
    return out;
}

Matrix4x4f Camera::GetClipToWorldMatrix() const
{
    Matrix4x4f out;
    InvertMatrix4x4Full(GetWorldToClipMatrix(), out);
    return out;
}

int Camera::GetRenderingPath() const
{
    // Only the vertex-lit path exists on this device.
    return 0;
}

// ---------------------------------------------------------------------------
// Conversions

namespace
{
bool TransformPointProjective(const Matrix4x4f& m, const Vector3f& p, Vector3f& out)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7F)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    out = Vector3f(x / w, y / w, z / w);
    return true;
}
} // namespace

Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* ok) const
{
    Vector3f s;
    if (!TransformPointProjective(GetWorldToClipMatrix(), p, s))
    {
        if (ok)
            *ok = false;
        return Vector3f(0, 0, 0);
    }
    const PixelRect v = RoundRectToPixels(GetPixelRect());
    const Matrix4x4f c2w = GetCameraToWorldMatrix();
    const Vector3f c(c2w.Get(0, 3), c2w.Get(1, 3), c2w.Get(2, 3));
    const Vector3f b(c2w.Get(0, 2), c2w.Get(1, 2), c2w.Get(2, 2));
    if (ok)
        *ok = true;
    return Vector3f(v.x + (s.x + 1) * v.width * 0.5F, v.y + (s.y + 1) * v.height * 0.5F, -Dot(b, p - c));
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const
{
    const Rectf r = GetPixelRect();
    return Vector3f((p.x - r.x) / r.width, (p.y - r.y) / r.height, p.z);
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& p) const
{
    const PixelRect v = RoundRectToPixels(GetPixelRect());
    const Vector3f n(2 * (p.x - v.x) / v.width - 1, 2 * (p.y - v.y) / v.height - 1, 0.95F);
    const Matrix4x4f clipToWorld = GetClipToWorldMatrix();
    Vector3f w;
    if (!TransformPointProjective(clipToWorld, n, w))
        return Vector3f(0, 0, 0);
    const Matrix4x4f c2w = GetCameraToWorldMatrix();
    const Vector3f c(c2w.Get(0, 3), c2w.Get(1, 3), c2w.Get(2, 3));
    const Vector3f b(c2w.Get(0, 2), c2w.Get(1, 2), c2w.Get(2, 2));
    const float t = -Dot(b, w - c);
    if (std::fabs(t) < 1e-6F)
        return Vector3f(0, 0, 0);
    const bool perspective = clipToWorld.Get(3, 0) != 0 || clipToWorld.Get(3, 1) != 0 || clipToWorld.Get(3, 2) != 0 || clipToWorld.Get(3, 3) != 1;
    if (perspective)
        return c + (w - c) * (p.z / t);
    return w + b * (t - p.z);
}

// ---------------------------------------------------------------------------
// Culling and rendering

void Camera::Cull()
{
    m_CullResults.clear();
    if (!HasValidView())
        return;
    SendMessage(kOnPreCull);
    const Matrix4x4f worldToClip = GetWorldToClipMatrix();
    const Vexel::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive() || !GetEnabled())
        return;
    if (m_IsCulling)
    {
        ErrorString("Recursive culling with the same camera is not possible");
        return;
    }
    m_IsCulling = true;
    if (m_CullingMask.m_Bits != 0)
    {
        Plane planes[6];
        ExtractProjectionPlanes(worldToClip, planes);
        TimeManager* time = GetTimeManagerPtr();
        GetScene().Cull(planes, m_CullingMask.m_Bits, time ? time->GetFrameCount() : 0, m_CullResults);
    }
    // Scripts may change the scene from "OnWillRenderObject": send after the walk.
    for (size_t i = 0; i < m_CullResults.size(); ++i)
        if (m_CullResults[i]->wantsOnWillRenderObject)
            if (Renderer* r = dynamic_cast<Renderer*>(m_CullResults[i]->node->renderer))
                r->SendMessage(kOnWillRenderObject);
    m_IsCulling = false;
}

unsigned Camera::GetClearMask(int clearFlags, bool hasSkybox)
{
    switch (clearFlags)
    {
    case kCameraClearNone:
        return 0;
    case kCameraClearDepth:
        return 2 | 4;
    case kCameraClearSky:
        return hasSkybox ? (2 | 4) : (1 | 2 | 4);
    default:
        return 1 | 2 | 4;
    }
}

void Camera::ClearCamera(bool hasSkybox)
{
    const unsigned mask = GetClearMask(int(m_ClearFlags), hasSkybox);
    if (mask == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const PixelRect r = RoundRectToPixels(GetRenderRectangle());
    device.SetScissorRect(r.x, r.y, r.width, r.height);
    const float color[4] = { m_BackGroundColor.r, m_BackGroundColor.g, m_BackGroundColor.b, m_BackGroundColor.a };
    device.Clear(mask, color, 1.0F, 0);
    device.DisableScissor();
}

void Camera::SetupRender(int flags)
{
    RenderManager* manager = GetRenderManagerPtr();
    m_CurrentTarget = GetResolvedTargetTexture();
    const PixelRect pixels = RoundRectToPixels(GetPixelRect());
    if (manager)
        manager->SetCurrentViewport(pixels);
    GfxDevice& device = GetGfxDevice();
    if (flags & kRenderFlagSetTarget)
    {
        const PixelRect v = m_CurrentTarget ? RoundRectToPixels(GetRenderRectangle()) : pixels;
        device.SetViewport(v.x, v.y, v.width, v.height);
    }
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
}

void Camera::Render(int flags)
{
    if (!HasValidView())
        return;
    const Vector3f p = GetPosition();
    m_Velocity = Vector3f(0, 0, 0);
    m_LastPosition = p;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    SetupRender(flags);
    SendMessage(kOnPreRender);
    ClearCamera(gHasSkyboxHook != nullptr && gHasSkyboxHook());
    if (gRenderLoopHook)
        gRenderLoopHook(*this, m_CullResults);
    if (gGUILayerHook)
        gGUILayerHook(*this);
    SendMessage(kOnPostRender);
    m_CurrentTarget = GetResolvedTargetTexture();
}

// ---------------------------------------------------------------------------

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.TransferWithTypeString(m_ClearFlags, "m_ClearFlags", "unsigned int", 0x800);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 0x800);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 0x800);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    StoredRenderTextureReference target;
    target.instanceID = m_TargetTexture.GetInstanceID();
    transfer.Transfer(target, "m_TargetTexture");
    m_TargetTexture.SetInstanceID(target.instanceID);
}

IMPLEMENT_CLASS_HAS_INIT(Camera)
IMPLEMENT_OBJECT_SERIALIZE(Camera)
