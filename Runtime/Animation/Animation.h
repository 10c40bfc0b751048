#pragma once
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Transform;

// What plays the clips of an Animation: sampling the states into their
// targets, and binding the clips' curves to those targets. The curve
// binding installs the real functions; until then nothing is written.
struct AnimationSamplingFunctions
{
    void (*Sample)(Animation& animation) = nullptr;
    void (*RebuildBoundCurves)(Animation& animation) = nullptr;
    void (*ClearBoundCurves)(Animation& animation) = nullptr;
};
// Constant-initialised, so it is in place before any constructor runs.
extern AnimationSamplingFunctions g_AnimationSamplingFunctions;
inline AnimationSamplingFunctions& GetAnimationSamplingFunctions() { return g_AnimationSamplingFunctions; }

// One animated value of a component, shared by all its states. Material
// bindings keep kind, property ID and component apart: built-in property
// IDs carry tag bits that a packed word could not hold.
struct BoundCurve
{
    enum Kind
    {
        kUnbound = 0,
        kBindFloat = 1,
        kBindTransformRotation = 2,
        kBindTransformPosition = 3,
        kBindTransformScale = 4,
        kBindBool = 5,
        kBindMaterialFloat = 6,
        kBindMaterialColor = 7,
        kBindMaterialTextureRotation = 8,
        kBindMaterialScaleOffset = 9,
    };
    // The value's address; for material kinds the index into the bound
    // materials (the material index until BindCurves resolves it).
    void* target = nullptr;
    int kind = kUnbound;
    int propertyID = 0;
    int component = 0;
    UInt32 stateMask = 0;
    Object* targetObject = nullptr;
};

struct BoundMaterial
{
    int materialIndex = 0;
    Renderer* renderer = nullptr;
};

// The component that plays key-frame clips on its game object and the
// hierarchy below it: one state per clip, plus queued clones.
class Animation : public Behaviour, public Renderer::AnimationHook, public SceneAnimationRecord::Owner
{
    REGISTER_DERIVED_CLASS(Animation, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Animation)
public:
    typedef std::vector<AnimationState*> AnimationStateList;

    enum PlayMode
    {
        kStopSameLayer = 0,
        kQueued = 1,
        kStopAll = 4,
    };
    enum CullingType
    {
        kCulling_AlwaysAnimate = 0,
        kCulling_BasedOnRenderers = 1,
        kCulling_BasedOnClipBounds = 2,
        kCulling_BasedOnUserBounds = 3,
    };

    struct QueuedAnimation
    {
        int playMode = 0;
        int queueMode = 0;
        float fadeLength = 0.0F;
        AnimationState* state = nullptr;
    };

    Animation(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Animation() override;

    static void InitializeClass();
    static void CleanupClass();

    void WakeUp(int mode) override;
    void Deactivate(int mode) override;
    void RegisterWithUpdateManagers() override;
    void UnregisterFromUpdateManagers() override;

    // Playback by name. Play is true even when no state has the name.
    bool Play(const std::string& name, int playMode);
    void CrossFade(const std::string& name, float fadeLength, int playMode);
    AnimationState* QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode);
    void Blend(const std::string& name, float targetWeight, float fadeLength);
    bool IsPlaying(const std::string& name);

    // Playback by state.
    void PlayState(AnimationState& state, int playMode);
    void CrossFadeState(AnimationState& state, float fadeLength, int playMode, bool clearQueued);
    AnimationState* QueueCrossFadeState(AnimationState& state, float fadeLength, int queueMode, int playMode);
    void BlendState(AnimationState& state, float targetWeight, float fadeLength);
    bool PlayDefaultClip(int playMode);

    void BuildAnimationStates();
    AnimationState* GetState(const std::string& name);
    AnimationState* GetStateByClip(AnimationClip* clip);
    bool HasState(const AnimationState& state) const;
    AnimationState* CreateQueuedClone(AnimationState& state);
    void DeleteAllStates();
    void StopAll();

    void UpdateAnimation(double time) { UpdateQuietFrom(m_StateData.data(), time, false); }
    // The full way of an update, from the state at index on.
    void UpdateAnimationFrom(size_t index, double time, bool needsSample);
    // The manager's walk asks for the state records of the component ahead
    // while it updates this one.
    void PrefetchStateData() const
    {
        const char* first = reinterpret_cast<const char*>(m_StateData.data());
        const char* last = reinterpret_cast<const char*>(m_StateData.data() + m_StateData.size());
        for (const char* line = first; line < last; line += 64)
            __builtin_prefetch(line);
    }
    // The same for the fields an update reads first (the records' and the
    // queue's bounds).
    void PrefetchUpdateFields() const
    {
        __builtin_prefetch(&m_StateData);
        __builtin_prefetch(reinterpret_cast<const char*>(&m_Queued + 1) - 1);
    }
    bool UpdateQueuedAnimations();
    void ComputeRemainingPlayTime(int layer, float& all, float& inLayer) const;

    // Sampling and binding. A test may stand in for them through
    // AnimationSamplingFunctions.
    void Sample();
    void RebuildBoundCurves();
    void ClearBoundCurves();
    void SortStates();
    bool RebuildActiveStateList();
    void BlendActiveStates();
    void BlendAllStates();
    void SendTransformChanged();
    static void OnBoundTargetDestroyed(Object* target, Object* receiver);
    std::vector<BoundCurve>& GetBoundCurves() { return m_BoundCurves; }
    std::vector<BoundMaterial>& GetBoundMaterials() { return m_BoundMaterials; }
    const std::vector<Transform*>& GetAffectedTransforms() const { return m_AffectedTransforms; }
    int GetTransformChangedMask() const { return m_TransformChangedMask; }
    int GetActiveStateCount() const { return m_ActiveStateCount; }

    // Culling.
    void SetVisible(bool visible);
    void SetVisibleBounds(bool visible) override { SetVisible(visible); }
    void SetVisibleRenderers(bool visible) { SetVisible(visible); }
    void CheckRendererVisibleState() override;
    void GetWorldCullingAABB(AABB& out) override;
    UInt32 GetCullingLayer() override;
    void RemoveContainedRenderer(Renderer& renderer);
    void RecomputeContainedRenderers();
    void CollectContainedRenderers(Transform& transform);
    void ClearContainedRenderers();
    AABB CalculateClipBounds();
    void RecomputeClipBounds() { m_ClipBounds = CalculateClipBounds(); }

    // Renderer::AnimationHook
    void RendererBecameVisible(Renderer&) override { SetVisibleRenderers(true); }
    void RendererDestroyed(Renderer& renderer) override { RemoveContainedRenderer(renderer); }

    AnimationStateList& GetAnimationStates() { return m_AnimationStates; }
    int GetStateCount() const { return int(m_AnimationStates.size()); }
    AnimationState* GetStateAtIndex(int index) { return m_AnimationStates[size_t(index)]; }
    std::vector<QueuedAnimation>& GetQueue() { return m_Queued; }
    int GetDirtyMask() const { return m_DirtyMask; }
    void SetDirtyMask(int mask) { m_DirtyMask = mask; }
    bool IsVisible() const { return m_Visible; }
    bool IsInManagerList() const { return m_ManagerNode.IsInList(); }
    IntrusiveListNode& GetManagerNode() { return m_ManagerNode; }
    SceneAnimationRecord& GetSceneRecord() { return m_SceneRecord; }
    const std::vector<Renderer*>& GetContainedRenderers() const { return m_ContainedRenderers; }

    AnimationClip* GetClip() const;
    void SetClip(AnimationClip* clip) { m_Animation = clip; }
    const std::vector<PPtr<AnimationClip>>& GetClips() const { return m_Animations; }
    void SetClips(const std::vector<PPtr<AnimationClip>>& clips) { m_Animations = clips; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool physics) { m_AnimatePhysics = physics; }
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type) { m_CullingType = type; }
    const AABB& GetUserAABB() const { return m_UserAABB; }
    void SetUserAABB(const AABB& box) { m_UserAABB = box; }
    const AABB& GetClipBounds() const { return m_ClipBounds; }

private:
    void LogNotFound(const std::string& name);
    void LogNotAttached(const std::string& name);
    // Lays the states' records out in m_StateData in the order of
    // m_AnimationStates, after any change to that list.
    void RebuildStateData();
    // The quiet loop of an update from the given record on, and its way
    // out for a step that leaves its window.
    void UpdateQuietFrom(AnimationStateData* data, double time, bool needsSample);
    __attribute__((noinline)) void StepPastWindow(AnimationStateData* data, double time, bool needsSample);
    void RemoveStateAt(size_t index, AnimationState* state);

    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    int m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int m_CullingType = 0;
    AABB m_UserAABB;

    bool m_Visible = false;
    std::vector<Renderer*> m_ContainedRenderers;
    // What a frame's update reads, together: the manager's link, the state
    // records (entry i belongs to state i), the queue.
    IntrusiveListNode m_ManagerNode;
    std::vector<AnimationStateData, CacheLineAllocator<AnimationStateData>> m_StateData;
    std::vector<QueuedAnimation> m_Queued;
    int m_DirtyMask = 0;
    AnimationStateList m_AnimationStates;
    AABB m_ClipBounds;
    SceneAnimationRecord m_SceneRecord;

    std::vector<BoundCurve> m_BoundCurves;
    std::vector<BoundMaterial> m_BoundMaterials;
    std::vector<Transform*> m_AffectedTransforms;
    int m_TransformChangedMask = 0;
    // Script fields are bound by their address inside the script instance,
    // which moves when wrappers settle (Object::GetScriptingWrapperMoves):
    // such bindings are made again after a move.
    bool m_BindsScriptFields = false;
    UInt32 m_BoundAtWrapperMoves = 0;
    enum { kMaxActiveStates = 32 };
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int m_ActiveStateCount = 0;
};

// Writes the clip's values at the time into the game object's hierarchy,
// without states or weights.
void SampleAnimation(Vexel::GameObject& gameObject, AnimationClip& clip, float time, int wrapMode);
