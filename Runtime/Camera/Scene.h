#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/IntrusiveList.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/PVSRuntimeData.h"

class BaseRenderer;
struct SceneNode;

// Slot flags.
enum
{
    kSceneSlotRemoving = 2,
    kSceneSlotTransformChanged = 4,
    kSceneSlotBoundsChanged = 8,
};

// What the render loop draws a visible renderer with; exists while the
// renderer counts as visible.
struct SceneSlot
{
    Matrix4x4f worldMatrix;
    float inverseScale = 1.0F;
    AABB localAABB;
    SceneNode* node = nullptr;
    uint16_t flags = 0;
    int16_t visibilityStamp = 0;
    uint16_t wantsOnWillRenderObject = 0;
    int16_t transformType = 0;
};

// A drawable's entry in the culling scene. The list link is owned by the node
// itself; unlinked means the renderer is not in the scene.
struct SceneNode
{
    AABB worldAABB;
    SceneSlot* slot = nullptr;
    BaseRenderer* renderer = nullptr;
    int layer = 0;
    IntrusiveListNode link;
    int pvsIndex = -1;

    SceneNode() : link(this) {}
};

// A bounds-culled animation's entry in the scene's animation list. The
// animation owns it and unlinks it itself; the scene marks it visible for
// the frame and tells the animation when that changes.
struct SceneAnimationRecord
{
    class Owner
    {
    public:
        virtual ~Owner() {}
        virtual void GetWorldCullingAABB(AABB& out) = 0;
        virtual void SetVisibleBounds(bool visible) = 0;
        virtual uint32_t GetCullingLayer() = 0;
    };

    Owner* animation = nullptr;
    IntrusiveListNode link;
    bool visibleThisFrame = false;

    SceneAnimationRecord() : link(this) {}
};

namespace Vexel
{
// The renderers eligible for drawing.
class Scene
{
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void AddRenderer(BaseRenderer& renderer);
    // Links the record at the end of the animation list, not visible.
    void AddBoundsCulledAnimation(SceneAnimationRecord& record, SceneAnimationRecord::Owner* animation);
    IntrusiveList& GetAnimationList() { return m_AnimationList; }
    void UpdateRendererBounds(SceneNode& node);
    void UpdateRendererLayer(SceneNode& node);
    // The caller reports the renderer invisible itself when it held a slot.
    void RemoveRenderer(SceneNode& node);

    // Gives the node a slot (the renderer became visible, and is told) or
    // stamps and refreshes the one it has. Null when the renderer left the
    // scene from its own visibility callback.
    SceneSlot* EnsureSlot(SceneNode& node, int stamp);
    // Every renderer in the scene whose layer is in the mask and whose bounds
    // touch the frustum, into out (its slot ensured).
    void Cull(const Plane planes[6], uint32_t cullingMask, int stamp, std::vector<SceneSlot*>& out);
    // The same with per-layer far-plane distance terms and, with
    // useOcclusion, the occlusion data of the cell the position lies in.
    // Slots whose renderer handles "OnWillRenderObject" also go to willRender.
    // Renderers that became visible are told once the walk is over; results
    // whose renderer left the scene from those callbacks are dropped.
    void Cull(const Vector3f& position, const Plane planes[6], uint32_t cullingMask, const float layerFarDistances[32],
              bool useOcclusion, int stamp, std::vector<SceneSlot*>& out, std::vector<SceneSlot*>& willRender);
    // Start of a frame: renderers no camera saw in the last frame lose their slot.
    void ResetVisibility(int stamp);
    void ReleaseSlot(SceneNode& node);
    void ReleaseAllSlots();
    // Whether a slot handed out by a cull still belongs to a renderer in
    // the scene. A slot taken from its renderer while cameras are culling
    // or drawing stays readable (its node cleared) until the frame's
    // visibility reset: callbacks of the walk may remove any renderer while
    // results naming its slot are still being walked.
    static bool IsLive(const SceneSlot* slot) { return slot != nullptr && slot->node != nullptr; }

    IntrusiveList& GetDynamicList() { return m_DynamicList; }
    IntrusiveList& GetStaticList() { return m_StaticList; }
    int GetRendererCount() const;

    // Occlusion data: the stored stream and the instance IDs of the
    // renderers it names, in its object order. A stream that does not decode
    // is reported once and the scene culls without occlusion.
    void SetOcclusionData(const std::vector<uint8_t>& data, const std::vector<int>& objectInstanceIDs);
    void ResetPVS();
    const PVSRuntimeData* GetPVS() const { return m_PVS.IsLoaded() ? &m_PVS : nullptr; }
    int FindCell(const Vector3f& position) const { return m_PVS.FindCell(position); }

    // Renderers every camera draws this frame; the player loop clears them.
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }

private:
    void RebuildPVSObjectTable();
    void CullAnimations(const Plane planes[6], uint32_t cullingMask, const float* layerFar, int cell);
    SceneSlot& ClaimSlot(SceneNode& node, int stamp, bool& fresh);
    void RetireSlot(SceneSlot* slot);
    void FreeRetiredSlots();
    void CullNode(SceneNode& node, const Plane planes[6], uint32_t cullingMask, const float* layerFar, int cell,
                  int stamp, std::vector<SceneSlot*>& out, std::vector<SceneSlot*>& willRender);

    IntrusiveList m_DynamicList;
    IntrusiveList m_StaticList;
    IntrusiveList m_AnimationList;
    PVSRuntimeData m_PVS;
    std::vector<int> m_PVSObjects;
    std::vector<SceneNode*> m_PVSNodes;
    bool m_PVSTableDirty = false;
    IntermediateRenderers m_IntermediateRenderers;
    // Slots taken while a walk may still hold them (see IsLive).
    std::vector<SceneSlot*> m_RetiredSlots;
    // Slots given out by the cull under way whose renderers are still to be
    // told they became visible.
    std::vector<SceneSlot*> m_BecameVisible;
};
} // namespace Vexel

Vexel::Scene& GetScene();
