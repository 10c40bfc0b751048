#pragma once
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BitField.h"

struct SceneSlot;
class Shader;
class Texture;
class RenderTexture;
class Culler;
namespace Vexel { class Material; }

enum CameraClearFlags
{
    kCameraClearSky = 1,
    kCameraClearColor = 2,
    kCameraClearDepth = 3,
    kCameraClearNone = 4,
};

enum RenderingPath
{
    kRenderingPathPlayerSettings = -1,
    kRenderingPathVertexLit = 0,
    kRenderingPathForward = 1,
    kRenderingPathPrePass = 2,
};

enum
{
    kRenderFlagFinishIfDisabled = 1,
    kRenderFlagSetTarget = 2,
    kRenderFlagPrepareImageFilters = 4,
};


// The component that looks at the scene: projection, the part of the screen
// or texture it draws into, what it clears, which layers it sees and its
// place in the drawing order.
class Camera : public Behaviour
{
    REGISTER_DERIVED_CLASS(Camera, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Camera)
public:
    typedef std::vector<SceneSlot*> CullResults;

    Camera(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Camera() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void WakeUp(int mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void RegisterWithUpdateManagers() override;
    void UnregisterFromUpdateManagers() override;

    void Cull();
    // With a shader the render is explicit: every visible renderer is drawn
    // with the replacement shader's subshader that matches its own shader's
    // value of tag (all with the first subshader when tag is empty), and
    // the scripts' callbacks, sky, flares, image filters and GUI are left out.
    void Render(int flags, Shader* shader = nullptr, const char* tag = "");
    // The per-camera built-in shader values: position, time, projection,
    // screen and depth-buffer parameters.
    void PublishCameraValues();
    // The render settings' sky material; null without one.
    Vexel::Material* GetSkyboxMaterial() const;
    // Called by the render loop between the opaque and transparent groups.
    static void RenderSkybox(Camera& camera);

    bool HasValidView() const;
    Rectf GetPixelRect() const;
    Rectf GetRenderRectangle() const;
    void RecomputeAspect();

    const Matrix4x4f& GetWorldToCameraMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    Matrix4x4f GetClipToWorldMatrix() const;
    void CalculateProjectionMatrix(float nearPlane, Matrix4x4f& out) const;
    Vector3f GetPosition() const;

    Vector3f WorldToScreenPoint(const Vector3f& p, bool* ok = nullptr) const;
    Vector3f ScreenToViewportPoint(const Vector3f& p) const;
    Vector3f WorldToViewportPoint(const Vector3f& p) const { return ScreenToViewportPoint(WorldToScreenPoint(p)); }
    Vector3f ScreenToWorldPoint(const Vector3f& p) const;

    int GetRenderingPath() const;
    // What the clear of flags asks the device for: 1 colour, 2 depth, 4 stencil.
    static unsigned GetClearMask(int clearFlags, bool hasSkybox);
    static int UpgradeClearFlags(UInt32 flags);

    // Data
    int GetClearFlags() const { return int(m_ClearFlags); }
    void SetClearFlags(int flags) { m_ClearFlags = UInt32(flags); }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& c) { m_BackGroundColor = c; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& r) { m_NormalizedViewPortRect = r; SetProjectionDirty(); }
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(UInt32 mask) { m_CullingMask.m_Bits = mask; }
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth) { m_Depth = depth; }
    float GetNear() const { return m_NearClip; }
    void SetNear(float n) { m_NearClip = n; SetProjectionDirty(); }
    float GetFar() const { return m_FarClip; }
    void SetFar(float f) { m_FarClip = f; SetProjectionDirty(); }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float fov) { m_FieldOfView = fov; SetProjectionDirty(); }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool o) { m_Orthographic = o; SetProjectionDirty(); }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float s) { m_OrthographicSize = s; SetProjectionDirty(); }
    float GetAspect() const { return m_Aspect; }
    int GetRenderingPathField() const { return m_RenderingPath; }
    void SetRenderingPathField(int path) { m_RenderingPath = path; }
    PPtr<Texture> GetTargetTexture() const { return m_TargetTexture; }
    void SetTargetTexture(PPtr<Texture> t) { m_TargetTexture = t; }
    // The target texture when it resolves to a render texture, else null.
    Texture* GetResolvedTargetTexture() const;
    const CullResults& GetCullResults() const { return m_CullResults; }
    bool IsCulling() const { return m_IsCulling; }
    const Vector3f& GetVelocity() const { return m_Velocity; }

    ImageFilters& GetImageFilters() { return m_ImageFilters; }
    // Renderers only this camera draws, for one render.
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    // Image filters then copy the screen instead of redirecting the camera:
    // a camera that keeps what is on the screen (clear depth or nothing).
    bool NeedsScreenGrab(bool prePass) const;
    // The texture the camera renders into this frame; null: the screen.
    Texture* GetCurrentTargetTexture() const { return m_CurrentTarget; }

private:
    void SetProjectionDirty() { m_ProjectionDirty = m_WorldToClipDirty = true; }
    void SetupRender(int flags);
    void ClearCamera(bool hasSkybox);
    void GrabForImageFilters(bool prePass);

    ImageFilters m_ImageFilters;
    IntermediateRenderers m_IntermediateRenderers;
    CullResults m_CullResults;
    UInt32 m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    BitField m_CullingMask;
    float m_Depth;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize;
    float m_FieldOfView;
    float m_NearClip;
    float m_FarClip;
    int m_RenderingPath;
    float m_LayerCullDistances[32];
    float m_Aspect;
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable bool m_ViewDirty;
    mutable bool m_ProjectionDirty;
    mutable bool m_WorldToClipDirty;
    bool m_Orthographic;
    PPtr<Texture> m_TargetTexture;
    Texture* m_CurrentTarget;
    bool m_IsCulling;
    Culler* m_Culler;
};

// The scene drawing of a camera render; until the render loop exists, a
// test or the host installs it. Null draws nothing.
typedef void (*CameraRenderLoopHook)(Camera& camera, const Camera::CullResults& results);
void SetCameraRenderLoopHook(CameraRenderLoopHook hook);
// The scene drawing of an explicit render with a replacement shader; null
// draws nothing.
typedef void (*CameraReplacementHook)(const Camera::CullResults& results, Shader* shader, const char* tag);
void SetCameraReplacementHook(CameraReplacementHook hook);
// The sky material of the render settings; null without one.
typedef bool (*CameraHasSkyboxHook)();
void SetCameraHasSkyboxHook(CameraHasSkyboxHook hook);
// The camera's GUI layer, drawn last; until the GUI layer exists, a test or
// the host installs it. Null draws nothing.
typedef void (*CameraGUILayerHook)(Camera& camera);
void SetCameraGUILayerHook(CameraGUILayerHook hook);
// After the scene, before the image filters: the lens flares of a camera
// with an enabled flare layer, and the camera's intermediate renderers'
// clear at the end of its render. Null does nothing.
typedef void (*CameraFlareHook)(Camera& camera);
void SetCameraFlareHook(CameraFlareHook hook);
