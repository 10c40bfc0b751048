/*
 * Turns the attached clips into states, steps their playback records on each update, starts queued
 * fades and samples when a state has weight. States are built on the first lookup; record i in
 * m_StateData belongs to state i, so adding or removing a state lays the records out again and
 * leaves old record pointers stale. Immediate and queued starts both go through CrossFadeState, a
 * queued one with a clone that waits in m_Queued until little enough play time is left. Culling
 * type and visibility decide, through RegisterWithUpdateManagers, whether the manager updates the
 * component during play.
 */
#include "Runtime/Animation/Animation.h"
#include <algorithm>
#include <limits>
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kAnimationUnit[] = "Runtime/Animation/Animation";

// Reads 0 while there is no time manager, so states can be built without one.
double CurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}
} // namespace

AnimationSamplingFunctions g_AnimationSamplingFunctions;

Animation::Animation(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_UserAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), m_ManagerNode(this),
      m_ClipBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
{
}

Animation::~Animation()
{
    // Contained renderers point back at this component and must lose that pointer before it dies.
    // DeleteAllStates also frees the queued clones, which sit in the same array; m_Queued only
    // borrows them. The last call unlinks the manager node, which would otherwise stay in a list
    // after its memory is gone.
    ClearContainedRenderers();
    DeleteAllStates();
    ClearBoundCurves();
    m_SceneRecord.link.RemoveFromList();
    m_Queued.clear();
    AnimationManager::RemoveAnimation(m_ManagerNode);
}

void Animation::InitializeClass()
{
    AnimationState::InstallClipChangedCallback();
}

void Animation::CleanupClass() {}

AnimationClip* Animation::GetClip() const
{
    return m_Animation.Dereference();
}

void Animation::LogNotFound(const std::string& name)
{
    LOG_AT_UNIT("The animation state " + name + " could not be played because it couldn't be found!\nPlease attach an animation clip with the name '" + name +
                    "' or call this function only for existing animations.",
                kError, kAnimationUnit, __LINE__, GetInstanceID());
}

void Animation::LogNotAttached(const std::string& name)
{
    LOG_AT_UNIT("The animation state " + name +
                    " could not be played because it is not attached to the animation component!\nYou have to provide an animation state that is attached to the same animation component.",
                kError, kAnimationUnit, __LINE__, GetInstanceID());
}

// ---------------------------------------------------------------------------
// States

void Animation::BuildAnimationStates()
{
    // Does its work once: the lookups call it each time, and it returns as soon as states exist.
    // If every clip reference is null no state is made, and the next lookup tries again.
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    m_AnimationStates.reserve(m_Animations.size());
    const double now = CurrentTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference.Dereference();
        if (clip == nullptr)
            continue;
        AnimationState* state = new AnimationState();
        m_AnimationStates.push_back(state);
        // A clip's own nonzero wrap mode wins over the component's: clip 0 with component 2 gives
        // 2, clip 1 with component 2 gives 1.
        state->Init(clip->GetName(), clip, now, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false);
    }
    RebuildStateData();
    if (m_CullingType == kCulling_BasedOnRenderers)
        RecomputeContainedRenderers();
    m_DirtyMask |= AnimationState::kRebindDirtyMask;
    // Has to follow the loop: in play, registration turns away a component that has no states.
    RegisterWithUpdateManagers();
}

AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::GetStateByClip(AnimationClip* clip)
{
    // A queued clone plays the same clip as its source, so several states can match; the first in
    // the array's current order is returned.
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

bool Animation::HasState(const AnimationState& state) const
{
    // Compares addresses, so a state of another component fails even when its name and clip are
    // the same.
    return std::find(m_AnimationStates.begin(), m_AnimationStates.end(), &state) != m_AnimationStates.end();
}

AnimationState* Animation::CreateQueuedClone(AnimationState& source)
{
    // The clone goes into the state array like any other state, but under a suffixed name, so
    // looking up "walk" finds the source and not "walk - Queued Clone". The parent name keeps the
    // link that IsPlaying uses. Null means the source does not belong to this component.
    if (!HasState(source))
        return nullptr;
    AnimationState* clone = new AnimationState();
    clone->Init(source.GetName() + " - Queued Clone", source.GetClip(), CurrentTime(), source.GetWrapMode(), true);
    clone->SetParentName(source.GetName());
    clone->SetLayer(source.GetLayer());
    clone->ShareCurvesOf(source);
    clone->SetDirtyMask(0);
    m_AnimationStates.push_back(clone);
    // The new state needs a record at its own index. This replaces the whole array, so a caller
    // holding a record pointer must fetch it again.
    RebuildStateData();
    m_DirtyMask |= AnimationState::kLayersDirtyMask;
    return clone;
}

// Call after each change to the number of states, to keep record i with state i. Pointers into
// m_StateData are invalid afterwards, because the old array is freed on return.
void Animation::RebuildStateData()
{
    // Each state copies its record from where it is now; the old array
    // stays alive until all have moved.
    std::vector<AnimationStateData, CacheLineAllocator<AnimationStateData>> records(m_AnimationStates.size());
    for (size_t i = 0; i < m_AnimationStates.size(); ++i)
        m_AnimationStates[i]->SetDataSlot(&records[i]);
    m_StateData.swap(records);
}

void Animation::RemoveStateAt(size_t index, AnimationState* state)
{
    // An event function that sorted the states moved this one.
    if (index >= m_AnimationStates.size() || m_AnimationStates[index] != state)
        index = size_t(std::find(m_AnimationStates.begin(), m_AnimationStates.end(), state) - m_AnimationStates.begin());
    if (index < m_AnimationStates.size())
        m_AnimationStates.erase(m_AnimationStates.begin() + std::ptrdiff_t(index));
    // Queue entries hold plain pointers to states; one left behind would be read by the next queue
    // update after the state is deleted.
    for (size_t q = 0; q < m_Queued.size();)
    {
        if (m_Queued[q].state == state)
            m_Queued.erase(m_Queued.begin() + std::ptrdiff_t(q));
        else
            ++q;
    }
    // Deleted before the rebuild, while the state's record still exists in the old array; the
    // rebuild then makes one record for each state that remains.
    delete state;
    RebuildStateData();
    m_DirtyMask |= AnimationState::kLayersDirtyMask;
}

void Animation::DeleteAllStates()
{
    // The states' records stay in place until every state is gone.
    for (AnimationState* state : m_AnimationStates)
        delete state;
    m_AnimationStates.clear();
    m_StateData.clear();
}

void Animation::StopAll()
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    m_Queued.clear();
}

// ---------------------------------------------------------------------------
// Playback

bool Animation::Play(const std::string& name, int playMode)
{
    // Play is a crossfade of length 0, which cuts instead of blending. The queued form waits only
    // for states in the clip's own layer.
    if (playMode == kQueued)
        QueueCrossFade(name, 0.0F, 0, kStopSameLayer);
    else
        CrossFade(name, 0.0F, playMode);
    return true;
}

void Animation::CrossFade(const std::string& name, float fadeLength, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogNotFound(name);
        return;
    }
    CrossFadeState(*state, fadeLength, playMode, true);
}

AnimationState* Animation::QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogNotFound(name);
        return nullptr;
    }
    return QueueCrossFadeState(*state, fadeLength, queueMode, playMode);
}

void Animation::Blend(const std::string& name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogNotFound(name);
        return;
    }
    BlendState(*state, targetWeight, fadeLength);
}

bool Animation::IsPlaying(const std::string& name)
{
    // A queued clone counts as its source: after "walk" is queued and its clone has been enabled,
    // the answer for "walk" is true even if the original state is stopped. GetState also builds
    // the states the loop walks.
    AnimationState* state = GetState(name);
    if (state != nullptr && state->GetEnabled())
        return true;
    for (AnimationState* s : m_AnimationStates)
        if (s->IsClone() && s->GetParentName() == name && s->GetEnabled())
            return true;
    return false;
}

void Animation::PlayState(AnimationState& state, int playMode)
{
    if (playMode == kQueued)
        QueueCrossFadeState(state, 0.0F, 0, kStopSameLayer);
    else
        CrossFadeState(state, 0.0F, playMode, true);
}

void Animation::CrossFadeState(AnimationState& target, float fadeLength, int playMode, bool clearQueued)
{
    // Fades the target in and the others out. Without the kStopAll bit only states in the target's
    // layer are touched; states in other layers keep playing.
    const bool allLayers = (playMode & kStopAll) != 0;
    bool found = false;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!allLayers && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            state->SetEnabled(true);
            // Fades of 0.001 s or less are treated as cuts: the target gets full weight at once
            // and the others are stopped at weight 0.
            if (fadeLength > 0.001F)
                state->FadeTo(1.0F, fadeLength, false);
            else
                state->SetWeightImmediate(1.0F, false);
            state->SetAutoFadeOutLength(fadeLength);
            found = true;
        }
        else if (fadeLength > 0.001F)
            state->FadeTo(0.0F, fadeLength, true);
        else
        {
            state->Stop();
            state->SetWeight(0.0F);
        }
    }
    // A new start cancels what was waiting in the layers it affects. The queue update passes
    // false, since clearing here would drop the entries behind the one it starts and change the
    // queue it is walking.
    if (clearQueued)
    {
        for (size_t i = 0; i < m_Queued.size();)
        {
            AnimationState* queued = m_Queued[i].state;
            if (allLayers || queued->GetLayer() == target.GetLayer())
            {
                queued->Stop();
                // Only marked, not deleted: an event function can get here while
                // UpdateAnimationFrom is walking the states. That walk deletes the clone when it
                // reaches its record; the queue entry goes now, so the clone can no longer be
                // started.
                queued->SetFlag(AnimationState::kMarkedForRemoval, true);
                m_Queued.erase(m_Queued.begin() + std::ptrdiff_t(i));
            }
            else
                ++i;
        }
    }
    // The target passes its own layer test, so it is missed only when it is not in this
    // component's array.
    if (!found)
        LogNotAttached(target.GetName());
}

AnimationState* Animation::QueueCrossFadeState(AnimationState& state, float fadeLength, int queueMode, int playMode)
{
    // A clone is played instead of the state itself, so a clip can be queued behind its own
    // running state without disturbing that state's time and weight.
    AnimationState* clone = CreateQueuedClone(state);
    if (clone == nullptr)
    {
        LogNotAttached(state.GetName());
        return nullptr;
    }
    clone->SetFlag(AnimationState::kIsQueuedClone, true);
    // Mode 0 waits in the queue for UpdateQueuedAnimations; other modes start the clone now. The
    // clone is not in m_Queued then, so clearing the queue does not mark it for removal.
    if (queueMode == 0)
    {
        QueuedAnimation entry;
        entry.playMode = playMode;
        entry.queueMode = 0;
        entry.fadeLength = fadeLength;
        entry.state = clone;
        m_Queued.push_back(entry);
    }
    else
        CrossFadeState(*clone, fadeLength, playMode, true);
    return clone;
}

void Animation::BlendState(AnimationState& state, float targetWeight, float fadeLength)
{
    // Unlike a crossfade this leaves the other states and the queue alone. Ownership is checked
    // first, so a foreign state is not changed.
    if (!HasState(state))
    {
        LogNotAttached(state.GetName());
        return;
    }
    state.SetEnabled(true);
    state.FadeTo(targetWeight, fadeLength, false);
    state.SetAutoFadeOutLength(fadeLength);
}

bool Animation::PlayDefaultClip(int playMode)
{
    AnimationClip* clip = GetClip();
    if (clip == nullptr)
        return false;
    // Looks up by clip and not by name, building the states if needed. It returns false quietly
    // without a default clip, and with a log line when the clip is not among the attached ones.
    AnimationState* state = GetStateByClip(clip);
    if (state == nullptr)
    {
        LOG_AT_UNIT("Default clip could not be found in attached animations list.", kLog, kAnimationUnit, __LINE__, GetInstanceID());
        return false;
    }
    PlayState(*state, playMode);
    return true;
}

// ---------------------------------------------------------------------------
// Per frame

void Animation::UpdateQuietFrom(AnimationStateData* data, double time, bool needsSample)
{
    // Most frames every state is quiet: playing inside its window or
    // stopped, with nothing pending. Those are stepped here; from the first
    // state that is not, the full way takes over. This loop calls nothing
    // but in tail position, so it needs no stack frame of its own.
    AnimationStateData* const end = m_StateData.data() + m_StateData.size();
    for (; data != end; ++data)
    {
        const uint16_t flags = data->flags;
        if (AnimationState::IsQuietPlaying(flags))
        {
            if (!AnimationState::StepQuiet(*data, time))
                return StepPastWindow(data, time, needsSample);
            needsSample |= data->weight > 0.0001F;
        }
        else if (!AnimationState::IsQuietStopped(flags))
            return UpdateAnimationFrom(size_t(data - m_StateData.data()), time, needsSample);
    }
    // Starting at the end index skips the stepping loop, so the states stepped above are not
    // stepped twice; only the queue and the sampling are left to do.
    if (!m_Queued.empty())
        return UpdateAnimationFrom(m_StateData.size(), time, needsSample);
    if (needsSample)
        Sample();
}

void Animation::StepPastWindow(AnimationStateData* data, double time, bool needsSample)
{
    // A loop that repeats into its range stays quiet; any other step that
    // leaves the window goes the full way.
    if (!AnimationState::StepQuietPastWindow(*data, time))
        return UpdateAnimationFrom(size_t(data - m_StateData.data()), time, needsSample);
    needsSample |= data->weight > 0.0001F;
    UpdateQuietFrom(data + 1, time, needsSample);
}

void Animation::UpdateAnimationFrom(size_t index, double time, bool needsSample)
{
    std::vector<AnimationState*> stopped;
    // A step that goes the full way runs event functions, which may add
    // queued clones or sort the states: both lay the records out afresh in
    // a new array, so the walk goes on from the state's new record.
    AnimationStateData* records = m_StateData.data();
    AnimationStateData* data = records + index;
    AnimationStateData* end = records + m_StateData.size();
    while (data != end)
    {
        // Record i belongs to state i.
        AnimationState* const state = m_AnimationStates[size_t(data - records)];
        if ((data->flags & AnimationState::kEnabled) != 0)
        {
            // A marked state is kept out of the list because it is deleted further down in this
            // same pass, and the list would hold a dangling pointer.
            if (AnimationState::Step(*data, *state, time, *this) && !state->IsMarkedForRemoval())
                stopped.push_back(state);
            if (m_StateData.data() != records)
            {
                records = m_StateData.data();
                data = &state->GetData();
                end = records + m_StateData.size();
            }
        }
        // Read after the step, which can change them: a state that has just been disabled no
        // longer asks for sampling here.
        const uint16_t flags = data->flags;
        const uint16_t sampled = AnimationState::kHasClip | AnimationState::kEnabled;
        if ((flags & sampled) == sampled && data->weight > 0.0001F)
            needsSample = true;
        // The state's dirty bits sit above kDirtyShift; shifted down they line up with the
        // component's mask. They are cleared here so that each change is reported once.
        if ((flags & AnimationState::kDirtyBits) != 0)
        {
            m_DirtyMask |= (flags & AnimationState::kDirtyBits) >> AnimationState::kDirtyShift;
            data->flags &= uint16_t(~AnimationState::kDirtyBits);
        }
        if ((flags & AnimationState::kMarkedForRemoval) != 0)
        {
            // The next state moves into this one's place.
            const size_t at = size_t(data - records);
            RemoveStateAt(at, state);
            records = m_StateData.data();
            data = records + at;
            end = records + m_StateData.size();
        }
        else
            ++data;
    }
    // Runs after the states have stepped, so the remaining times it compares are this update's.
    if (!m_Queued.empty() && UpdateQueuedAnimations())
        needsSample = true;
    // A state that ended in this update is enabled for one more sample, so its last pose is
    // applied, and is then put back. That single sample also covers the states still playing,
    // hence the else below.
    if (!stopped.empty())
    {
        for (AnimationState* state : stopped)
            state->EnableForFinalSample();
        Sample();
        for (AnimationState* state : stopped)
            state->RestoreAfterFinalSample();
    }
    else if (needsSample)
        Sample();
}

void Animation::ComputeRemainingPlayTime(int layer, float& all, float& inLayer) const
{
    // Longest play time left among enabled states, over all layers and within one. Starting from 0
    // keeps both results from going negative, which lets the caller use -1 for "not computed".
    all = 0.0F;
    inLayer = 0.0F;
    for (const AnimationState* state : m_AnimationStates)
    {
        if (!state->GetEnabled())
            continue;
        // Wrap modes 0 and 1 run out at the clip's end: an end of 2.0 at time 1.5 leaves 0.5. Any
        // other mode gives infinity, so an entry with a finite fade waits until that state is
        // disabled.
        float remaining = (state->GetWrapMode() == 0 || state->GetWrapMode() == 1) ? state->GetClipEnd() - float(state->GetTime())
                                                                                  : std::numeric_limits<float>::infinity();
        all = std::max(all, remaining);
        if (state->GetLayer() == layer)
            inLayer = std::max(inLayer, remaining);
    }
}

bool Animation::UpdateQueuedAnimations()
{
    // Both times are cached across entries. The time over all layers serves every entry, but the
    // layer time holds only for computedLayer and is computed again when an entry has another
    // layer.
    bool started = false;
    float allTime = -1.0F, layerTime = -1.0F;
    int computedLayer = 0;
    bool layerValid = false;
    for (size_t i = 0; i < m_Queued.size();)
    {
        // A copy, because the entry is erased from the queue before its values are used.
        QueuedAnimation entry = m_Queued[i];
        const int layer = entry.state->GetLayer();
        float remaining;
        if (entry.playMode == kStopAll)
        {
            if (allTime < 0.0F)
            {
                ComputeRemainingPlayTime(layer, allTime, layerTime);
                computedLayer = layer;
                layerValid = true;
            }
            remaining = allTime;
        }
        else
        {
            if (!(layerValid && computedLayer == layer && layerTime >= 0.0F))
            {
                ComputeRemainingPlayTime(layer, allTime, layerTime);
                computedLayer = layer;
                layerValid = true;
            }
            remaining = layerTime;
        }
        // Starts once the time left is no longer than the fade, so the two overlap: with a fade of
        // 0.3, 0.5 left waits and 0.25 left starts. With nothing playing, 0 is left and even a
        // fade of 0 starts.
        if (entry.fadeLength >= remaining)
        {
            m_Queued.erase(m_Queued.begin() + std::ptrdiff_t(i));
            CrossFadeState(*entry.state, entry.fadeLength, entry.playMode, false);
            started = true;
            // The clone just started now counts as playing. Without the reset, a second entry in
            // the same layer would compare with the old time and could start in the same update
            // instead of waiting for this clone.
            allTime = layerTime = -1.0F;
            layerValid = false;
        }
        else
            ++i;
    }
    return started;
}

// ---------------------------------------------------------------------------
// Life cycle

void Animation::WakeUp(int mode)
{
    Super::WakeUp(mode);

    // Drops the culling links of an earlier wake-up first, since the culling type may have
    // changed; the steps below set up only what the current type needs.
    ClearContainedRenderers();
    m_SceneRecord.link.RemoveFromList();
    if (m_CullingType == kCulling_BasedOnClipBounds)
        RecomputeClipBounds();
    if ((m_CullingType == kCulling_BasedOnClipBounds || m_CullingType == kCulling_BasedOnUserBounds) && !m_SceneRecord.link.IsInList())
        GetScene().AddBoundsCulledAnimation(m_SceneRecord, this);
    // With no states yet this is left to BuildAnimationStates, which collects the renderers when
    // it makes them.
    if (m_CullingType == kCulling_BasedOnRenderers && !m_AnimationStates.empty())
        RecomputeContainedRenderers();

    Vexel::GameObject* go = GetGameObjectPtr();
    // 13 is the bits 1, 4 and 8, so a wake-up with mode 2 alone does not start the default clip.
    if (m_PlayAutomatically && (mode & 13) != 0 && go != nullptr && go->IsActiveInWorld() && IsWorldPlaying())
        PlayDefaultClip(kStopAll);
}

void Animation::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // Mode 1 runs only the base class's part: playback, queue and bound curves stay as they are.
    if (mode == 1)
        return;
    StopAll();
    ClearBoundCurves();
}

void Animation::RegisterWithUpdateManagers()
{
    // Leaves the list before deciding whether to join again, so repeated calls never add the node
    // twice, and a call after m_AnimatePhysics changed moves it to the right list. Each early
    // return below leaves the component without updates.
    AnimationManager::RemoveAnimation(m_ManagerNode);
    AnimationManager* manager = GetAnimationManagerPtr();
    if (manager == nullptr)
        return;
    Vexel::GameObject* go = GetGameObjectPtr();
    if (IsWorldPlaying())
    {
        // Visibility matters only while some culling is in use. Outside play, the branch below
        // asks just for an active object and ignores m_AnimatePhysics.
        if (!GetEnabled() || (!m_Visible && m_CullingType != kCulling_AlwaysAnimate) || go == nullptr || !go->IsActiveInWorld() ||
            m_AnimationStates.empty())
            return;
        manager->AddAnimation(m_ManagerNode, m_AnimatePhysics);
    }
    else if (go != nullptr && go->IsActiveInWorld())
        manager->AddAnimation(m_ManagerNode, false);
}

void Animation::UnregisterFromUpdateManagers()
{
    AnimationManager::RemoveAnimation(m_ManagerNode);
}

// ---------------------------------------------------------------------------
// Culling

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    // Has to be read before registering, which always unlinks the node first; afterwards a
    // component that was listed all along would look new.
    const bool wasListed = m_ManagerNode.IsInList();
    RegisterWithUpdateManagers();
    // Catch up in the frame it became visible.
    if (m_ManagerNode.IsInList() && !wasListed)
        UpdateAnimation(CurrentTime());
}

void Animation::CheckRendererVisibleState()
{
    // Without contained renderers the result is false, so renderer culling treats the component as
    // invisible.
    bool anyVisible = false;
    for (Renderer* renderer : m_ContainedRenderers)
        anyVisible = anyVisible || renderer->GetVisible();
    SetVisibleRenderers(anyVisible);
}

void Animation::GetWorldCullingAABB(AABB& out)
{
    // The culling types without a box of their own keep the zero-size one, which lands at the
    // object's position. Without a transform the local box is returned as it is.
    AABB local(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (m_CullingType == kCulling_BasedOnClipBounds)
        local = m_ClipBounds;
    else if (m_CullingType == kCulling_BasedOnUserBounds)
        local = m_UserAABB;
    Vexel::GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
    {
        out = local;
        return;
    }
    TransformAABB(local, transform->GetLocalToWorldMatrix(), out);
}

UInt32 Animation::GetCullingLayer()
{
    Vexel::GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->GetLayer() : 0;
}

void Animation::RemoveContainedRenderer(Renderer& renderer)
{
    // The last entry fills the gap, as the order of renderers does not matter. The renderer's
    // pointer to its owner is not touched here, unlike in ClearContainedRenderers.
    std::vector<Renderer*>::iterator it = std::find(m_ContainedRenderers.begin(), m_ContainedRenderers.end(), &renderer);
    if (it == m_ContainedRenderers.end())
        return;
    *it = m_ContainedRenderers.back();
    m_ContainedRenderers.pop_back();
}

void Animation::ClearContainedRenderers()
{
    for (Renderer* renderer : m_ContainedRenderers)
        renderer->SetOwningAnimation(nullptr);
    m_ContainedRenderers.clear();
}

void Animation::CollectContainedRenderers(Transform& transform)
{
    Renderer* renderer = static_cast<Renderer*>(transform.GetGameObject().QueryComponentByClassID(ClassID_Renderer));
    if (renderer != nullptr)
    {
        // A renderer has one owning animation. Finding one already taken switches this component
        // to always animate, which is also how RecomputeContainedRenderers learns of the conflict.
        // The return ends only this branch of the hierarchy; siblings may still be collected, and
        // the caller releases them.
        if (renderer->GetOwningAnimation() != nullptr)
        {
            m_CullingType = kCulling_AlwaysAnimate;
            return;
        }
        m_ContainedRenderers.push_back(renderer);
        renderer->SetOwningAnimation(this);
    }
    for (int i = 0; i < transform.GetChildCount(); ++i)
        CollectContainedRenderers(transform.GetChild(i));
}

void Animation::RecomputeContainedRenderers()
{
    // Releases this component's own renderers first; otherwise the walk would find them already
    // owned and report a conflict with itself.
    ClearContainedRenderers();
    Vexel::GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (transform != nullptr)
        CollectContainedRenderers(*transform);
    // The type changes during the walk only on a conflict. Then the renderers collected so far are
    // given back, and registering again lets the component run whatever its visibility.
    if (m_CullingType == kCulling_BasedOnRenderers)
        CheckRendererVisibleState();
    else
    {
        ClearContainedRenderers();
        LOG_AT_UNIT(std::string("Multiple visibility culling animations in the same hierarchy, animation culling for animation component in ") + GetName() +
                        " will be turned off.",
                    kLog, kAnimationUnit, __LINE__, GetInstanceID());
        RegisterWithUpdateManagers();
    }
}

AABB Animation::CalculateClipBounds()
{
    // Starting from inverted infinities, the first corner replaces both limits. Clips spanning -1
    // to 1 and 0 to 3 on one axis give -1 to 3, returned as center 1 and extent 2.
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3f initialMin(inf, inf, inf), initialMax(-inf, -inf, -inf);
    Vector3f minimum = initialMin, maximum = initialMax;
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference.Dereference();
        if (clip == nullptr)
            continue;
        const AABB& b = clip->GetBounds();
        for (const Vector3f& corner : {b.GetMin(), b.GetMax()})
        {
            for (int i = 0; i < 3; ++i)
            {
                minimum[i] = std::min(minimum[i], corner[i]);
                maximum[i] = std::max(maximum[i], corner[i]);
            }
        }
    }
    // If no clip was found the limits are still infinite and their midpoint would not be a number,
    // so a zero box is returned.
    if (minimum != initialMin && maximum != initialMax)
        return AABB((minimum + maximum) * 0.5F, (maximum - minimum) * 0.5F);
    return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

// ---------------------------------------------------------------------------

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the layout of the stored data: moving, adding or removing one
    // changes how existing data is read.
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", 0x800);
    transfer.Transfer(m_Animations, "m_Animations", 0x800);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", 0x800);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    // Pads after the two flags, so the culling type starts on an aligned position.
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    transfer.Transfer(m_UserAABB, "m_UserAABB", kHiddenFieldMask);
}

IMPLEMENT_CLASS_HAS_INIT(Animation)
IMPLEMENT_OBJECT_SERIALIZE(Animation)
