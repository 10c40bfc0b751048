/*
 * Turns a camera's transform and lens settings into cached view, projection and clip matrices,
 * collects what it sees, and draws that into a texture or the screen. Cull fills m_CullResults and
 * Render passes the list on as it stands, so Cull has to come first. Dirty flags mark stale
 * matrices, and the getters rebuild them on demand. Scene drawing, shader replacement, flares and
 * GUI layers go through hooks set by other code. During Render, m_CurrentTarget names the surface
 * in use, null meaning the screen. Scripts called on the way may disable or destroy the camera, so
 * its state is tested again after callbacks.
 */
#include "Runtime/Camera/Camera.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
// The hooks are null until their setters run, and the code that calls them tests for that, so a
// hook that was not set simply skips its step.
CameraRenderLoopHook gRenderLoopHook = nullptr;
CameraReplacementHook gReplacementHook = nullptr;
CameraHasSkyboxHook gHasSkyboxHook = nullptr;
CameraGUILayerHook gGUILayerHook = nullptr;
CameraFlareHook gFlareHook = nullptr;

// Writes x, y, width and height in that order. On false, out is left untouched.
bool ScreenViewport(int out[4])
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return false;
    PixelRect r = manager->GetCurrentViewport();
    AdjustRectForScreenOrigin(r);
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.width;
    out[3] = r.height;
    return true;
}

Camera* CurrentCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager ? manager->GetCurrentCamera() : nullptr;
}

// Grab passes copy the current camera's rectangle into a temporary texture.
Texture* GrabCameraRect(Texture* reuse)
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return nullptr;
    const PixelRect r = RoundRectToPixels(camera->GetPixelRect());
    // A render texture passed in is used again at whatever size it has. Otherwise a temporary
    // buffer is requested, but only for a rectangle with some area, so an empty one gives null.
    RenderTexture* texture = dynamic_vexel_cast<RenderTexture>(reuse);
    if (texture == nullptr && r.width > 0 && r.height > 0)
        texture = GetRenderBufferManager().GetTempBuffer(r.width, r.height, 0, kRTFormatARGB32, false, false);
    if (texture == nullptr)
        return nullptr;
    texture->GrabPixels(r.x, r.y, r.width, r.height);
    return texture;
}

// Counterpart of GrabCameraRect: gives the buffer back to the pool it came from. A texture of
// another class is ignored.
void ReleaseGrab(Texture* texture)
{
    if (RenderTexture* rt = dynamic_vexel_cast<RenderTexture>(texture))
        GetRenderBufferManager().ReleaseTempBuffer(rt);
}

// Clip space to texture space ([-1, 1] to [0, 1]) after the camera's projection.
bool GrabTextureMatrix(float out[16])
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return false;
    Matrix4x4f toTexture;
    toTexture.SetIdentity();
    // Scale and offset of one half on x and y only; the depth row stays as projected. With w = 1,
    // x = -1 gives -0.5 + 0.5 = 0 and x = 1 gives 1. The offset sits in column 3, so it is
    // multiplied by w and survives the later divide.
    toTexture.Get(0, 0) = toTexture.Get(1, 1) = 0.5F;
    toTexture.Get(0, 3) = toTexture.Get(1, 3) = 0.5F;
    const Matrix4x4f m = toTexture * camera->GetProjectionMatrix();
    std::copy(m.GetPtr(), m.GetPtr() + 16, out);
    return true;
}

// InitializeClass hands out the address of this table, not a copy, so it needs static lifetime.
const Shading::GrabPassHooks kGrabPassHooks = { &GrabCameraRect, &ReleaseGrab, &GrabTextureMatrix };

bool CurrentCameraPixelSize(float& width, float& height)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    const Rectf r = camera->GetPixelRect();
    width = r.width;
    height = r.height;
    return true;
}

// The area that the normalized viewport is a fraction of: the target texture, else the window,
// else a fixed 128 by 128 when there is no render manager.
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
    // Only the ID goes through the transfer; Camera::Transfer copies it from m_TargetTexture
    // before and back into it afterwards.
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

void SetCameraReplacementHook(CameraReplacementHook hook)
{
    gReplacementHook = hook;
}

void SetCameraHasSkyboxHook(CameraHasSkyboxHook hook)
{
    gHasSkyboxHook = hook;
}

void SetCameraGUILayerHook(CameraGUILayerHook hook)
{
    gGUILayerHook = hook;
}

void SetCameraFlareHook(CameraFlareHook hook)
{
    gFlareHook = hook;
}

// All three matrix flags start dirty, so the first getter call builds its matrix. The culler is
// created by the first Cull that needs it, and the viewport rectangle and background colour get
// their defaults in ResetToDefaults.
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
    , m_Culler(nullptr)
{
    m_CullResults.reserve(200);
    // Zero means the layer has no distance of its own and is culled at the far plane; see the
    // deltas in Cull.
    std::fill(m_LayerCullDistances, m_LayerCullDistances + 32, 0.0F);
}

Camera::~Camera()
{
    // The manager refers to cameras by pointer, so this one has to be taken out before its memory
    // goes. The manager itself may not exist.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
    // The culler was built on m_CullResults, so it is deleted here, while that member still
    // exists.
    delete m_Culler;
}

void Camera::InitializeClass()
{
    // The scene's one-frame renderers go once every camera has drawn.
    GetPlayerLoopHooks().ClearIntermediateRenderers = [] { GetScene().GetIntermediateRenderers().Clear(0); };
    // Moving the transform changes the view and the combined matrix but not the projection, which
    // depends on lens settings alone.
    MessageHandler::RegisterMessageCallback(ClassID_Camera, kOnTransformChanged,
        [](void* receiver, int, MessageData&) {
            // The void pointer is taken back to Object first and only then to Camera, so that the
            // second cast can apply any offset between the two classes.
            Camera& self = *static_cast<Camera*>(static_cast<Object*>(receiver));
            self.m_ViewDirty = self.m_WorldToClipDirty = true;
        },
        kMessageParamInt);
    RenderTextureCameraHooks hooks;
    hooks.getScreenViewport = &ScreenViewport;
    hooks.getCurrentCameraPixelSize = &CurrentCameraPixelSize;
    SetRenderTextureCameraHooks(hooks);
    Shading::SetGrabPassHooks(&kGrabPassHooks);
    InstallCullingHooks();
}

// Sets the constructor's lens and clear values again, plus the viewport and background. The
// culling mask, layer distances and target texture keep what they hold.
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

// Brings stored clear flags to the current values. 1 to 4 pass through, 0x100 becomes depth,
// 0x4000 and 0x4100 become colour, 0 becomes none, and anything else, such as 7, falls back to
// sky.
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
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 2);
    // A perspective projection needs a positive near plane and a far plane beyond it: near 0 and
    // far 0 become 0.01 and 0.02. Orthographic cameras are exempt and may have a near plane at or
    // behind the camera.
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
    // A camera that is already registered is taken out and added again, so that AddCamera runs on
    // its present values. This is skipped when bit 0 of mode is set.
    if ((mode & 1) == 0 && IsAddedToManager())
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            manager->RemoveCamera(this);
            manager->AddCamera(this);
        }
    // Loading may have replaced any input of the matrices. The aspect is not stored by Transfer,
    // so it has to be worked out again as well.
    m_ViewDirty = m_ProjectionDirty = m_WorldToClipDirty = true;
    RecomputeAspect();
    m_ClearFlags = UInt32(UpgradeClearFlags(m_ClearFlags));
}

void Camera::RegisterWithUpdateManagers()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    RecomputeAspect();
    // Starting from the present position keeps the first Render from reporting the distance to an
    // old position as velocity.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0, 0, 0);
}

void Camera::UnregisterFromUpdateManagers()
{
    // The culler works on m_CullResults, so it is flushed before the list is cleared.
    if (m_Culler != nullptr)
        m_Culler->Flush();
    m_CullResults.clear();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

// Looks the target up by instance ID and checks its class at run time. An ID that finds nothing,
// or something other than a render texture, gives null, which callers treat as the screen. The
// casts to RenderTexture in SetupRender and Render rely on this check.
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
    // The tests are written as negated comparisons so that a NaN in the rectangle or the planes
    // fails them too.
    if (!(r.width > 1e-5F && r.height > 1e-5F))
        return false;
    // The viewport must meet the unit square; one that only touches its edge, such as x = 1, still
    // passes.
    if (!(r.x <= 1 && r.x + r.width >= 0 && r.y <= 1 && r.y + r.height >= 0))
        return false;
    if (!(m_NearClip < m_FarClip))
        return false;
    // Orthographic size and field of view may be negative but not close to zero, which would
    // collapse the projection. Only perspective also demands a near plane in front of the camera.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6F;
    return m_NearClip > 0 && std::fabs(m_FieldOfView) >= 1e-6F;
}

Rectf Camera::GetPixelRect() const
{
    const Rectf size = TargetSize(*this);
    const float W = size.width, H = size.height;
    const Rectf& n = m_NormalizedViewPortRect;
    // Edges are scaled first and clipped afterwards, so a viewport hanging over the side loses
    // that part. With x = -0.25, width 1 and a target 800 wide, the edges are -200 and 600, giving
    // x = 0 and width 600. A viewport wholly outside ends with size 0.
    const float left = n.x * W, bottom = n.y * H;
    const float right = left + n.width * W, top = bottom + n.height * H;
    const float x = std::max(left, 0.0F), y = std::max(bottom, 0.0F);
    return Rectf(x, y, std::max(0.0F, std::min(right, W) - x), std::max(0.0F, std::min(top, H) - y));
}

Rectf Camera::GetRenderRectangle() const
{
    // A surface that is not the camera's own target, such as the image filters' source, is drawn
    // over its whole area; otherwise the camera's viewport applies.
    if (m_CurrentTarget != nullptr && m_CurrentTarget != GetResolvedTargetTexture())
        return Rectf(0, 0, float(m_CurrentTarget->GetDataWidth()), float(m_CurrentTarget->GetDataHeight()));
    return GetPixelRect();
}

void Camera::RecomputeAspect()
{
    const Rectf r = GetPixelRect();
    // An empty rectangle gives an aspect of 1 in place of a division by zero.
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
        // The transform looks along +z but view space looks along -z, so the z row is negated: a
        // point 5 units ahead gets view z = -5. The transform's scale is left out so that a scaled
        // object does not stretch the picture.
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
    // The orthographic size is half the height: size 5 with aspect 2 spans -10 to 10 across and -5
    // to 5 up. The near plane is a parameter, so a caller can ask for a projection with a plane
    // other than m_NearClip.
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
    // GetWorldToCameraMatrix and GetProjectionMatrix clear their own flags without updating this
    // product. The separate flag records that it is still stale after one of them was called
    // alone.
    if (m_WorldToClipDirty || m_ViewDirty || m_ProjectionDirty)
    {
        MultiplyMatrices4x4(&GetProjectionMatrix(), &GetWorldToCameraMatrix(), &m_WorldToClipMatrix);
        m_WorldToClipDirty = false;
    }
    return m_WorldToClipMatrix;
}

// Inverted afresh on each call. Because the view matrix flips z, column 2 of the result points
// backwards from the camera and column 3 holds its position.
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
// Multiplies by rows with translation in column 3, then divides by w. A w within 1e-7 of zero has
// no finite image, as for a point in the plane of a perspective camera; out is then zeroed and the
// result is false.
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
    // x and y map -1..1 onto the viewport: at x = 0 and width 800, clip x 0 lands on 400. z is the
    // distance ahead of the camera in world units, not clip depth, since b points backwards. A
    // point behind the camera still reports ok, with negative z, so callers must check the sign.
    return Vector3f(v.x + (s.x + 1) * v.width * 0.5F, v.y + (s.y + 1) * v.height * 0.5F, -Dot(b, p - c));
}

// Undoes the viewport offset and size, so with x = 100 and width 400 a screen x of 300 gives 0.5.
// Needs a rectangle with some area; z passes through.
Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const
{
    const Rectf r = GetPixelRect();
    return Vector3f((p.x - r.x) / r.width, (p.y - r.y) / r.height, p.z);
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& p) const
{
    const PixelRect v = RoundRectToPixels(GetPixelRect());
    // The depth 0.95 is only a means to find some point on the ray through the pixel; the steps
    // below move that point to the depth the caller asked for in p.z.
    const Vector3f n(2 * (p.x - v.x) / v.width - 1, 2 * (p.y - v.y) / v.height - 1, 0.95F);
    const Matrix4x4f clipToWorld = GetClipToWorldMatrix();
    Vector3f w;
    if (!TransformPointProjective(clipToWorld, n, w))
        return Vector3f(0, 0, 0);
    const Matrix4x4f c2w = GetCameraToWorldMatrix();
    const Vector3f c(c2w.Get(0, 3), c2w.Get(1, 3), c2w.Get(2, 3));
    const Vector3f b(c2w.Get(0, 2), c2w.Get(1, 2), c2w.Get(2, 2));
    // Depth of the found point ahead of the camera. Near zero it cannot be used as a divisor
    // below.
    const float t = -Dot(b, w - c);
    if (std::fabs(t) < 1e-6F)
        return Vector3f(0, 0, 0);
    // The last row of the inverse is 0, 0, 0, 1 for an orthographic camera, and anything else
    // means perspective.
    const bool perspective = clipToWorld.Get(3, 0) != 0 || clipToWorld.Get(3, 1) != 0 || clipToWorld.Get(3, 2) != 0 || clipToWorld.Get(3, 3) != 1;
    // Perspective rays meet at the camera, so the offset from it is scaled: for t = 500 and p.z =
    // 10 by 0.02.
    if (perspective)
        return c + (w - c) * (p.z / t);
    // Orthographic rays are parallel, so the point slides along the view axis instead: for t = 500
    // and p.z = 10 it moves 490 units backwards.
    return w + b * (t - p.z);
}

// ---------------------------------------------------------------------------
// Culling and rendering

void Camera::Cull()
{
    // Cleared before the view is tested, so an invalid view leaves an empty list and not the
    // previous one.
    m_CullResults.clear();
    if (!HasValidView())
        return;
    // A script called from here may destroy this camera: it stays readable
    // until the walk is over, and a destroyed camera culls nothing.
    ObjectWalkScope scope;
    SetRenderingScope(true);
    // Sent before the matrix is read, so that a script moving the camera here affects this cull.
    SendMessage(kOnPreCull);
    const Matrix4x4f worldToClip = GetWorldToClipMatrix();
    // No terrain class exists in this engine, so there are no terrains to cull.
    const Vexel::GameObject* go = GetGameObjectPtr();
    // The callback may have destroyed, deactivated or disabled the camera, so all of this is
    // tested after it.
    if (go != nullptr && !IsDestroyPending() && go->IsActiveInWorld() && GetEnabled())
    {
        float farDeltas[32];
        // The culler takes distances relative to the far plane: a layer distance of 200 with far
        // at 1000 gives -800, and 0 leaves the far plane as it is.
        for (int i = 0; i < 32; ++i)
            farDeltas[i] = m_LayerCullDistances[i] == 0 ? 0.0F : m_LayerCullDistances[i] - m_FarClip;
        if (m_Culler == nullptr)
            m_Culler = new Culler(m_CullResults);
        TimeManager* time = GetTimeManagerPtr();
        m_IsCulling = true;
        m_Culler->Cull(GetPosition(), worldToClip, m_CullingMask.m_Bits, farDeltas, true, time ? time->GetFrameCount() : 0);
        // Takes over the culler's own state, since the flag set above only covers the call itself.
        m_IsCulling = m_Culler->IsCulling();
    }
    SetRenderingScope(false);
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
        // A skybox paints over the background, so bit 1 is dropped and the mask is 6; without one
        // the mask is 7, the same as for a plain colour clear.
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
    // The rectangle depends on m_CurrentTarget, so SetupRender must have run. The scissor then
    // confines the clear to it, leaving the rest of a shared target alone.
    PixelRect r = RoundRectToPixels(GetRenderRectangle());
    AdjustRectForScreenOrigin(r);
    device.SetScissorRect(r.x, r.y, r.width, r.height);
    const float color[4] = { m_BackGroundColor.r, m_BackGroundColor.g, m_BackGroundColor.b, m_BackGroundColor.a };
    device.Clear(mask, color, 1.0F, 0);
    device.DisableScissor();
}

void Camera::SetupRender(int flags)
{
    RenderManager* manager = GetRenderManagerPtr();
    const bool prePass = GetRenderingPath() == kRenderingPathPrePass;
    // Prepared first because the choice of target below asks the filters for their source texture.
    if (flags & kRenderFlagPrepareImageFilters)
        m_ImageFilters.Prepare(prePass);
    // Three cases in order: draw on the screen and copy it later for the filters, draw straight
    // into the filters' source, or draw into the camera's own target. GrabForImageFilters repeats
    // the first test, so both must agree.
    if (NeedsScreenGrab(prePass))
        m_CurrentTarget = nullptr;
    else if (m_ImageFilters.GetSourceTexture() != nullptr)
        m_CurrentTarget = m_ImageFilters.GetSourceTexture();
    else
        m_CurrentTarget = GetResolvedTargetTexture();
    const PixelRect pixels = RoundRectToPixels(GetPixelRect());
    if (manager)
        manager->SetCurrentViewport(pixels);
    GfxDevice& device = GetGfxDevice();
    if (flags & kRenderFlagSetTarget)
    {
        RenderTexture* target = static_cast<RenderTexture*>(m_CurrentTarget);
        RenderTexture::SetActive(target);
        // A target that could not be built leaves the screen active.
        if (RenderTexture::GetActive() != target)
            m_CurrentTarget = nullptr;
        // While the filters' texture is active, the viewport covers that texture; on the screen it
        // is the camera's own rectangle. The manager was given the latter in both cases.
        PixelRect v = m_CurrentTarget ? RoundRectToPixels(GetRenderRectangle()) : pixels;
        AdjustRectForScreenOrigin(v);
        device.SetViewport(v.x, v.y, v.width, v.height);
    }
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    PublishCameraValues();
}

bool Camera::NeedsScreenGrab(bool prePass) const
{
    if (prePass || GetResolvedTargetTexture() != nullptr)
        return false;
    // Multisampling applies to the screen, so with it on the camera draws there and the picture is
    // copied afterwards.
    if (gGraphicsCaps.hasMultiSample)
        if (QualitySettings* quality = GetQualitySettingsPtr())
            if (quality->GetCurrent().antiAliasing > 1)
                return true;
    // These modes keep the colours already on the screen, which a separate texture would not
    // contain.
    return m_ClearFlags == kCameraClearDepth || m_ClearFlags == kCameraClearNone;
}

// Copies the finished screen picture into the filters' source, so it has to run after the scene is
// drawn and before DoRender. Does nothing when the scene was already drawn into that texture.
void Camera::GrabForImageFilters(bool prePass)
{
    RenderTexture* texture = m_ImageFilters.GetSourceTexture();
    if (!m_ImageFilters.HasFilters() || !NeedsScreenGrab(prePass) || texture == nullptr)
        return;
    const PixelRect r = RoundRectToPixels(GetPixelRect());
    texture->GrabPixels(r.x, r.y, r.width, r.height);
}

void Camera::PublishCameraValues()
{
    GfxDevice* devicePtr = GetGfxDevicePtr();
    if (devicePtr == nullptr)
        return;
    BuiltinShaderParamValues& params = devicePtr->GetBuiltinParamValues();
    const Vector3f p = GetPosition();
    params.SetVectorParam(kShaderVecWorldSpaceCameraPos, p.x, p.y, p.z, 0);

    // Unlike GetWorldToCameraMatrix, the matrices given to shaders here have no z flip. Without a
    // transform both stay identity.
    Matrix4x4f worldToCamera, cameraToWorld;
    worldToCamera.SetIdentity();
    cameraToWorld.SetIdentity();
    const Vexel::GameObject* go = GetGameObjectPtr();
    if (Transform* t = go ? const_cast<Vexel::GameObject*>(go)->QueryComponent<Transform>() : nullptr)
    {
        worldToCamera = t->GetWorldToLocalMatrixNoScale();
        cameraToWorld = t->GetLocalToWorldMatrixNoScale();
    }
    params.SetMatrixParam(kShaderMatWorldToCamera, worldToCamera.GetPtr());
    params.SetMatrixParam(kShaderMatCameraToWorld, cameraToWorld.GetPtr());

    TimeManager* time = GetTimeManagerPtr();
    const float t = time ? float(time->GetCurTime()) : 0.0F;
    // The same time at four speeds: t = 20 gives 1, 20, 40 and 60.
    params.SetVectorParam(kShaderVecTime, t / 20.0F, t, t * 2.0F, t * 3.0F);
    params.SetVectorParam(kShaderVecSinTime, std::sin(t / 8.0F), std::sin(t / 4.0F), std::sin(t / 2.0F), std::sin(t));
    params.SetVectorParam(kShaderVecCosTime, std::cos(t / 8.0F), std::cos(t / 4.0F), std::cos(t / 2.0F), std::cos(t));
    const float pi = 3.14159265358979F;
    // The remainder keeps the values below pi however long the game runs.
    params.SetVectorParam(kShaderVecPiTime, std::fmod(t, pi), std::fmod(t * 2.0F, pi), std::fmod(t * 3.0F, pi), std::fmod(t * 4.0F, pi));

    const float n = m_NearClip, f = m_FarClip;
    params.SetVectorParam(kShaderVecProjectionParams, devicePtr->IsProjectionFlipped() ? -1.0F : 1.0F, n, f, 1.0F / f);
    const Rectf r = GetPixelRect();
    params.SetVectorParam(kShaderVecScreenParams, r.width, r.height, 1.0F + 1.0F / r.width, 1.0F + 1.0F / r.height);
    // far/near in single precision; the rest in double, as the stored
    // shaders' depth decoding expects.
    const float ratio = f / n;
    const double x = 1.0 - double(ratio);
    // With x and y, 1 / (x * d + y) turns a depth value d into a fraction of the far distance. For
    // near 0.3 and far 1000, x is about -3332.3 and y about 3333.3, so d = 1 gives 1 and d = 0
    // gives 0.0003. z and w are x and y divided by far.
    params.SetVectorParam(kShaderVecZBufferParams, float(x), ratio, float(x / double(f)), float(double(ratio) / double(f)));

    if (Shading::PropertySheet* globals = Shading::GetGlobalProperties())
    {
        static const FastPropertyName kReflection("_Reflection");
        Matrix4x4f rotation = cameraToWorld;
        // Directions only: the translation is dropped, and the flip on the right mirrors y before
        // the rotation is applied.
        rotation.Get(0, 3) = rotation.Get(1, 3) = rotation.Get(2, 3) = 0;
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, -1, 1));
        globals->SetMatrix(kReflection.index, rotation * flip);
    }
}

// Null when there are no render settings or their reference does not lead to a material.
Vexel::Material* Camera::GetSkyboxMaterial() const
{
    RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    return dynamic_vexel_cast<Vexel::Material>(ResolveReferenceInstanceID(settings->GetSkyboxMaterial().GetInstanceID()));
}

void Camera::RenderSkybox(Camera& camera)
{
    if (camera.m_ClearFlags != kCameraClearSky)
        return;
    if (Vexel::Material* material = camera.GetSkyboxMaterial())
        DrawSkybox(material, camera);
}

void Camera::Render(int flags, Shader* shader, const char* tag)
{
    if (!HasValidView())
        return;
    // A replacement shader makes this an explicit render, which sends no script messages and skips
    // the skybox test, image filters, flares and GUI layer.
    const bool explicitRender = shader != nullptr;
    // As in Cull: scripts called from here may destroy this camera.
    ObjectWalkScope scope;
    SetRenderingScope(true);
    const Vector3f p = GetPosition();
    TimeManager* time = GetTimeManagerPtr();
    // Units per second: a move of 0.5 at an inverse delta of 60 gives 30. Without a time manager
    // the velocity is zero.
    m_Velocity = (p - m_LastPosition) * (time ? time->GetInvDeltaTime() : 0.0F);
    m_LastPosition = p;
    // Set before the callbacks and hooks run, because the grab and pixel-size functions above ask
    // the manager for the current camera.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    SetupRender(explicitRender ? flags : (flags | kRenderFlagPrepareImageFilters));
    if (!explicitRender)
        SendMessage(kOnPreRender);
    // OnPreRender may have destroyed the camera. This early way out still has to close the
    // rendering scope and drop the one-frame renderers, as the normal end does.
    if (IsDestroyPending())
    {
        SetRenderingScope(false);
        m_IntermediateRenderers.Clear(0);
        return;
    }
    const bool hasSkybox = !explicitRender && (GetSkyboxMaterial() != nullptr || (gHasSkyboxHook != nullptr && gHasSkyboxHook()));
    ClearCamera(hasSkybox);
    if (explicitRender)
    {
        // Without a replacement hook an explicit render only clears; it does not fall back to the
        // normal loop.
        if (gReplacementHook)
            gReplacementHook(m_CullResults, shader, tag);
    }
    else if (gRenderLoopHook)
        gRenderLoopHook(*this, m_CullResults);
    GetGfxDevice().SetNormalizationAndFrontFace(0, false);
    if (!explicitRender)
        SendMessage(kOnPostRender);
    // A camera that a callback disabled keeps the scene it drew but skips
    // what comes after it, unless the caller asked to finish; one destroyed
    // skips it in any case.
    if (IsDestroyPending())
        m_CurrentTarget = nullptr;
    else if ((flags & kRenderFlagFinishIfDisabled) || GetEnabled())
    {
        if (!explicitRender)
        {
            if (gFlareHook)
                gFlareHook(*this);
            if (RenderManager* manager = GetRenderManagerPtr())
                manager->InvokeOnRenderObjectCallbacks();
            const bool prePass = GetRenderingPath() == kRenderingPathPrePass;
            GrabForImageFilters(prePass);
            m_ImageFilters.DoRender(static_cast<RenderTexture*>(GetResolvedTargetTexture()), prePass);
        }
        // The filters are done with their source, so the GUI layer works on the camera's own
        // target.
        m_CurrentTarget = GetResolvedTargetTexture();
        // State is tested again because the flare, render-object and filter steps call out to
        // other code that may have disabled or destroyed the camera.
        if (!explicitRender && !IsDestroyPending() && ((flags & kRenderFlagFinishIfDisabled) || GetEnabled()) && gGUILayerHook)
            gGUILayerHook(*this);
    }
    else
        m_CurrentTarget = GetResolvedTargetTexture();
    SetRenderingScope(false);
    m_IntermediateRenderers.Clear(0);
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
    // The stored names differ from the member names and are part of the data format, as is the
    // order of these calls; changing either breaks reading of existing data.
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 0x800);
    transfer.Transfer(m_Orthographic, "orthographic");
    // Pads after the one-byte flag so that the float after it starts aligned.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    StoredRenderTextureReference target;
    // The same lines serve reading and writing: on writing the ID comes back unchanged, on reading
    // it is replaced by the stored one.
    target.instanceID = m_TargetTexture.GetInstanceID();
    transfer.Transfer(target, "m_TargetTexture");
    m_TargetTexture.SetInstanceID(target.instanceID);
}

IMPLEMENT_CLASS_HAS_INIT(Camera)
IMPLEMENT_OBJECT_SERIALIZE(Camera)
