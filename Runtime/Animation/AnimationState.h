#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include "Runtime/Utilities/IntrusiveList.h"

class Animation;
class AnimationClip;
class AnimationState;
struct AnimationEvent;

// Maps a time into the clip range [start, end] by wrap mode: 1 once and 8
// clamp forever clamp, 2 loop repeats, 4 ping-pong turns, anything else is
// left unwrapped. A range of no length wraps to its start.
float WrapAnimationTime(float time, float start, float end, int wrapMode);

// What a frame's update of a state reads and writes. An Animation keeps
// the records of its states side by side, so the manager's walk steps
// them in one run of memory instead of chasing each state; a state made
// alone keeps its own. Forty bytes: three states' records fill two
// cache lines.
struct AnimationStateData
{
    double time = 0.0;
    double lastGlobalTime = 0.0;
    float wrappedTime = 0.0F;
    float syncedSpeed = 1.0F;
    // A step whose wrapped time lands in [stepLow, stepHigh) needs no
    // wrapping and fires no events; an empty window sends every step the
    // full way.
    float stepLow = 0.0F;
    float stepHigh = 0.0F;
    float weight = 0.0F;
    // AnimationState::Flags, and the dirty mask above them.
    uint16_t flags = 0;
};
static_assert(sizeof(AnimationStateData) == 40, "a state's record is forty bytes");

// Hands out arrays that start on a cache line, so a component's records
// take as few lines as their size allows.
template<class T>
struct CacheLineAllocator
{
    typedef T value_type;
    CacheLineAllocator() = default;
    template<class U>
    CacheLineAllocator(const CacheLineAllocator<U>&) {}
    T* allocate(size_t count) { return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(64))); }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    template<class U>
    bool operator==(const CacheLineAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const CacheLineAllocator<U>&) const { return false; }
};

// The playing state of one clip inside an Animation component: time,
// speed, weight (which can fade), layer, wrap mode, enabled flag.
class AnimationState
{
public:
    enum Flags
    {
        kFading = 1,
        kEnabled = 2,
        kStopWhenFaded = 4,
        kIsQueuedClone = 8,
        kOwnsCurves = 16,
        kAutoFadeOutStarted = 32,
        kMarkedForRemoval = 64,
        kHasEvents = 128,
        // Kept by the state itself: it has a clip; an automatic fade-out
        // may still start (its wrap mode, once or unwrapped, lets one
        // start and none has); a step that leaves its window repeats
        // into the clip range and fires no events (loop mode, no events).
        kHasClip = 256,
        kAutoFadeOutPending = 512,
        // The dirty mask's two bits.
        kDirtyBits = 3 << 10,
        kRepeatsPastWindow = 1 << 12,
    };
    enum
    {
        kDirtyShift = 10
    };
    enum DirtyMask
    {
        kRebindDirtyMask = 1,
        kLayersDirtyMask = 2,
    };
    enum CursorState
    {
        kEventCursorNormal = 0,
        kEventCursorSearch = 2,
        kEventCursorEnd = 4,
    };

    // Delivers one event to the scripts of the component's game object.
    typedef void (*FireAnimationEventFunction)(AnimationEvent& event, AnimationState& state, Animation& animation);
    static void SetFireAnimationEventFunction(FireAnimationEventFunction function);
    // Clears a live wrapper's native pointer and frees its handle.
    typedef void (*ReleaseScriptingWrapperFunction)(AnimationState& state, uint32_t handle);
    static void SetReleaseScriptingWrapperFunction(ReleaseScriptingWrapperFunction function);

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone);

    void SetTime(float time);
    double GetTime() const { return m_Data->time; }
    float GetWrappedTime() const { return m_Data->wrappedTime; }
    void SetWrapMode(int wrapMode);
    int GetWrapMode() const { return m_WrapMode; }
    void UpdateStopTime();
    float GetStopTime() const { return m_StopTime; }

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_Data->flags & kEnabled) != 0; }
    float GetWeight() const { return m_Data->weight; }
    void SetWeight(float weight) { m_Data->weight = weight; }
    float GetTargetWeight() const { return m_TargetWeight; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    bool IsFading() const { return (m_Data->flags & kFading) != 0; }

    void FadeTo(float targetWeight, float fadeLength, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    void SetAutoFadeOutLength(float length) { m_FadeOutLength = length; }
    float GetAutoFadeOutLength() const { return m_FadeOutLength; }

    void Stop();
    // True when the state stopped because a fade with stop-when-faded ended.
    bool UpdateAnimation(double globalTime, Animation& owner) { return Step(*m_Data, *this, globalTime, owner); }
    // The same on the state's record. The manager runs this for every
    // playing state each frame: the common frame (a loop inside its range
    // or an unwrapped time, no events, no fade) stays inline; everything
    // else goes the full way, where event functions may add states to the
    // owner and so move its records: `data` is not to be used after a call
    // that returned through the full way (the state's record is).
    static bool Step(AnimationStateData& data, AnimationState& state, double globalTime, Animation& owner)
    {
        const float delta = float(globalTime - data.lastGlobalTime);
        data.lastGlobalTime = globalTime;
        const float step = delta * data.syncedSpeed;
        if (step != 0.0F)
        {
            const float candidate = data.wrappedTime + step;
            if (candidate >= data.stepLow && candidate < data.stepHigh)
            {
                data.time += step;
                data.wrappedTime = candidate;
            }
            else
            {
                state.AdvanceTime(step, owner);
                return state.UpdateFading(delta);
            }
        }
        // Nothing fades and no automatic fade-out can start.
        if ((data.flags & (kFading | kAutoFadeOutPending)) == 0)
            return false;
        return state.UpdateFadingFully(delta);
    }
    // A playing state with a clip, not fading, with no automatic fade-out
    // to wait for, clean and not to be removed: its frame is a step in its
    // window and nothing more.
    static bool IsQuietPlaying(uint16_t flags)
    {
        return (flags & (kEnabled | kHasClip | kFading | kAutoFadeOutPending | kMarkedForRemoval | kDirtyBits)) == (kEnabled | kHasClip);
    }
    // A stopped state with nothing to hand to its owner: its frame does
    // nothing.
    static bool IsQuietStopped(uint16_t flags) { return (flags & (kEnabled | kMarkedForRemoval | kDirtyBits)) == 0; }
    // Step's frame for a quiet playing state; false, with nothing changed,
    // when the step leaves the window and must go the full way.
    static bool StepQuiet(AnimationStateData& data, double globalTime)
    {
        const float delta = float(globalTime - data.lastGlobalTime);
        const float step = delta * data.syncedSpeed;
        if (step != 0.0F)
        {
            const float candidate = data.wrappedTime + step;
            if (!(candidate >= data.stepLow && candidate < data.stepHigh))
                return false;
            data.time += step;
            data.wrappedTime = candidate;
        }
        data.lastGlobalTime = globalTime;
        return true;
    }
    // The same for a quiet playing state whose step left its window: a
    // loop step that repeats into the clip range is taken as the full way
    // takes it; false, with nothing changed, for any other state.
    static bool StepQuietPastWindow(AnimationStateData& data, double globalTime);
    bool UpdateFading(float delta)
    {
        if ((m_Data->flags & (kFading | kAutoFadeOutPending)) == 0)
            return false;
        return UpdateFadingFully(delta);
    }
    // A loop step's wrapped time: the candidate inside [start, end),
    // otherwise the stepped time repeated into the range.
    static float WrapLoopStep(float candidate, double time, float start, float end);

    void EnableForFinalSample();
    void RestoreAfterFinalSample();

    // Entry i is the clip curve that drives the component's bound curve i.
    void** GetCurves() { return m_Curves; }
    void ShareCurvesOf(AnimationState& source);
    void AllocateCurves(int count);
    void ClearCurves();
    bool OwnsCurves() const { return (m_Data->flags & kOwnsCurves) != 0; }

    static void OnClipChanged(AnimationClip* clip, IntrusiveList& states, int wakeUpMode);
    static void InstallClipChangedCallback();

    // Fires the clip's events from the cursor up to `to` in one direction;
    // false when an event function set the state's time.
    bool FireEvents(float to, bool forward, Animation& owner);

    const std::string& GetName() const { return m_Name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    bool IsClone() const { return (m_CursorFlags & 1) != 0; }
    AnimationClip* GetClip() const { return m_Clip; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; }
    float GetSpeed() const { return m_Speed; }
    int GetBlendMode() const { return m_BlendMode; }
    float GetClipStart() const { return m_ClipStart; }
    float GetClipEnd() const { return m_ClipEnd; }
    float GetSavedWrappedTime() const { return m_SavedWrappedTime; }

    uint8_t GetFlags() const { return uint8_t(m_Data->flags); }
    void SetFlag(uint16_t flag, bool on)
    {
        m_Data->flags = on ? uint16_t(m_Data->flags | flag) : uint16_t(m_Data->flags & ~flag);
        if ((flag & kHasEvents) != 0)
            UpdateStepWindow();
    }
    bool IsQueuedClone() const { return (m_Data->flags & kIsQueuedClone) != 0; }
    bool IsMarkedForRemoval() const { return (m_Data->flags & kMarkedForRemoval) != 0; }
    bool HasEvents() const { return (m_Data->flags & kHasEvents) != 0; }
    int GetDirtyMask() const { return (m_Data->flags & kDirtyBits) >> kDirtyShift; }
    void SetDirtyMask(int mask) { m_Data->flags = uint16_t((m_Data->flags & ~kDirtyBits) | ((mask << kDirtyShift) & kDirtyBits)); }

    // The record of the frame's fields: the state's own, or its slot in the
    // owner's array (which moves it there, and back on null).
    AnimationStateData& GetData() { return *m_Data; }
    const AnimationStateData& GetData() const { return *m_Data; }
    void SetDataSlot(AnimationStateData* slot);
    int GetEventCursor() const { return m_EventIndex; }
    int GetCursorState() const { return m_CursorFlags & 6; }

    uint32_t GetScriptingHandle() const { return m_ScriptingHandle; }
    void SetScriptingHandle(uint32_t handle) { m_ScriptingHandle = handle; }

private:
    void SetCursorState(int state) { m_CursorFlags = uint8_t((m_CursorFlags & ~6) | state); }
    void FireStepEvents(float oldWrapped, float candidate, float newWrapped, Animation& owner);
    void AdvanceTime(float step, Animation& owner);
    void UpdateStepWindow();
    void SetAutoFadeOutStarted(bool started);
    bool UpdateFadingFully(float delta);
    void ReleaseScriptingWrapper();

    uint32_t m_ScriptingHandle = 0;
    AnimationStateData* m_Data;
    void** m_Curves = nullptr;
    int m_Layer = 0;
    float m_Speed = 1.0F;
    float m_StopTime = 0.0F;
    float m_FadeOutLength = 0.0F;
    float m_TargetWeight = 0.0F;
    uint8_t m_CursorFlags = 0;
    int m_EventIndex = -1;
    int m_WrapMode = 0;
    int m_BlendMode = 0;
    float m_FadeSpeed = 0.0F;
    float m_SavedWrappedTime = 0.0F;
    float m_SavedWeight = 0.0F;
    float m_ClipStart = 0.0F;
    float m_ClipEnd = 0.0F;
    AnimationClip* m_Clip = nullptr;
    IntrusiveListNode m_ClipNode;
    std::string m_Name;
    std::string m_ParentName;
    AnimationStateData m_OwnData;
};
