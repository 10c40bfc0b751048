#pragma once
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/IntrusiveList.h"

class ChannelAssigns;
class Transform;
namespace Vexel
{
class Material;
}

// Renderer types; dynamic batching takes only mesh renderers.
enum RendererType
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererParticle = 4,
};

// Flags of UpdateTransformInfo.
enum
{
    kUpdateTransformMatrix = 4,
    kUpdateTransformBounds = 8,
};

// Lightmap index meaning "none"; 254 also counts as not lightmapped.
enum { kNoLightmap = 255, kLightmapNotLightmapped = 254 };

// Everything the culling scene and the render loop draw.
class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType type);
    virtual ~BaseRenderer();

    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    virtual bool ApplyCustomProperties(int materialIndex) { return false; }
    virtual void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) = 0;
    virtual void GetWorldMatrices(Matrix4x4f& world, Matrix4x4f& inversePositionRotation) = 0;
    virtual void GetWorldMatrix(Matrix4x4f& out) = 0;
    virtual void GetWorldAABB(AABB& out) = 0;
    virtual void GetLocalAABB(AABB& out) = 0;
    virtual void UpdateTransformInfo(SceneSlot& slot, int flags) = 0;
    virtual void RendererBecameVisible() {}
    virtual void RendererBecameInvisible() {}
    virtual int GetLayer() = 0;
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Vexel::Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int index) const { return index; }
    virtual int GetStaticBatchKey() const { return 0; }

    SceneNode& GetSceneNode() { return m_SceneNode; }
    bool IsInScene() const { return m_SceneNode.link.IsInList(); }
    RendererType GetRendererType() const { return m_RendererType; }

    int GetLightmapIndex() const { return m_LightmapIndex == kNoLightmap ? -1 : m_LightmapIndex; }
    UInt8 GetLightmapIndexByte() const { return m_LightmapIndex; }
    bool IsLightmapped() const { return m_LightmapIndex < kLightmapNotLightmapped; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    void SetLightmapTilingOffset(const Vector4f& v) { m_LightmapTilingOffset = v; }
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool v) { m_CastShadows = v; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool v) { m_ReceiveShadows = v; }

protected:
    // Out of the culling scene; tells the renderer it became invisible when
    // it held a slot.
    void RemoveFromScene();

    SceneNode m_SceneNode;
    Vector4f m_LightmapTilingOffset;
    RendererType m_RendererType;
    UInt8 m_LightmapIndex;
    bool m_CastShadows;
    bool m_ReceiveShadows;
};

// The component behind every game-object renderer: materials, lightmap
// settings, shadow flags and its culling-scene entry, refreshed through a
// queue that runs once per frame so that any number of changes in a frame
// cost one scene update.
class Renderer : public Vexel::Component, public BaseRenderer
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Renderer, Vexel::Component)
    DECLARE_OBJECT_SERIALIZE(Renderer)
public:
    typedef std::vector<PPtr<Vexel::Material>> MaterialArray;

    Renderer(BaseAllocator* allocator, ObjectCreationMode mode, RendererType type = kRendererUnknown);
    ~Renderer() override;

    static void InitializeClass();
    static void CleanupClass() {}

    // Component
    void WakeUp(int mode) override;
    void Deactivate(int mode) override;
    void ResetToDefaults() override;

    // BaseRenderer
    void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) override;
    void GetWorldMatrices(Matrix4x4f& world, Matrix4x4f& inversePositionRotation) override;
    void GetWorldMatrix(Matrix4x4f& out) override;
    void GetWorldAABB(AABB& out) override;
    void UpdateTransformInfo(SceneSlot& slot, int flags) override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    PPtr<Vexel::Material> GetMaterial(int index) const override;
    int GetSubsetIndex(int index) const override;

    virtual void UpdateSceneEntry();

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetVisible() const { return m_IsVisible; }
    void SetVisible(bool visible);
    // Enabled, visible and on an active game object.
    bool ShouldBeInScene() const;

    void SetMaterialCount(int count);
    void SetMaterial(PPtr<Vexel::Material> material, int index);
    const MaterialArray& GetMaterials() const { return m_Materials; }
    // The material in a slot, as GetMaterial(index).Dereference() gives it.
    // The pointer found is kept for the slot while the slot names the same
    // material and no object has entered or left the instance-ID map (a
    // destroyed material leaves it): scripts ask for a renderer's materials
    // every frame, and each lookup by ID is a cache miss in a large table.
    // Main thread.
    Vexel::Material* GetMaterialPointer(int index) const;

    void SetLightmapIndex(int index);

    const std::vector<UInt32>& GetSubsetIndices() const { return m_SubsetIndices; }
    void SetSubsetIndices(const std::vector<UInt32>& indices) { m_SubsetIndices = indices; }
    bool IsStaticBatched() const { return !m_SubsetIndices.empty(); }
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }
    Transform& GetTransformForRendering();

    bool IsSceneUpdateQueued() const { return m_PendingUpdateNode.IsInList(); }
    void SetSceneUpdateQueued(bool queued);
    static void ProcessSceneUpdateQueue();
    static int GetSceneUpdateQueueLength();

    // The renderer-side hook of an animation that culls by this renderer.
    struct AnimationHook
    {
        virtual ~AnimationHook() {}
        virtual void RendererBecameVisible(Renderer& renderer) = 0;
        virtual void CheckRendererVisibleState() = 0;
        virtual void RendererDestroyed(Renderer& renderer) = 0;
    };
    void SetOwningAnimation(AnimationHook* animation) { m_OwningAnimation = animation; }
    AnimationHook* GetOwningAnimation() const { return m_OwningAnimation; }

    bool IsBoundsDirty() const { return m_BoundsDirty; }
    bool IsLayerDirty() const { return m_LayerDirty; }

protected:
    void OnTransformChangedMessage();
    void OnLayersChangedMessage();

    IntrusiveListNode m_PendingUpdateNode;
    MaterialArray m_Materials;
    struct ResolvedMaterial
    {
        int instanceID;
        Vexel::Material* material;
    };
    // GetMaterialPointer's pointers, found while the instance-ID map had
    // counted m_ResolvedMaterialsStamp changes.
    mutable std::vector<ResolvedMaterial> m_ResolvedMaterials;
    mutable uint32_t m_ResolvedMaterialsStamp;
    std::vector<UInt32> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    AnimationHook* m_OwningAnimation;
    bool m_BoundsDirty;
    bool m_LayerDirty;
    bool m_Enabled;
    bool m_IsVisible;
};

// The hidden identity transform statically batched renderers draw with when
// their root is gone; start-up and shutdown.
void CreateStaticBatchIdentityTransform();
void DestroyStaticBatchIdentityTransform();

// Bounds of a game object: its active, visible renderer's, else its mesh
// filter's mesh; false with a zero box when neither exists.
bool CalculateLocalAABB(Vexel::GameObject& gameObject, AABB& out);
bool CalculateWorldAABB(Vexel::GameObject& gameObject, AABB& out);
