#pragma once
#include <cstdint>
#include <string>
#include "Runtime/Utilities/IntrusiveList.h"

class Animation;
class AnimationClip;
struct AnimationEvent;

// Maps a time into the clip range [start, end] by wrap mode: 1 once and 8
// clamp forever clamp, 2 loop repeats, 4 ping-pong turns, anything else is
// left unwrapped. A range of no length wraps to its start.
float WrapAnimationTime(float time, float start, float end, int wrapMode);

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
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrapMode(int wrapMode);
    int GetWrapMode() const { return m_WrapMode; }
    void UpdateStopTime();
    float GetStopTime() const { return m_StopTime; }

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetTargetWeight() const { return m_TargetWeight; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    bool IsFading() const { return (m_Flags & kFading) != 0; }

    void FadeTo(float targetWeight, float fadeLength, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    void SetAutoFadeOutLength(float length) { m_FadeOutLength = length; }
    float GetAutoFadeOutLength() const { return m_FadeOutLength; }

    void Stop();
    // True when the state stopped because a fade with stop-when-faded ended.
    // The manager runs this for every playing state each frame: the common
    // frame (a loop inside its range or an unwrapped time, no events, no
    // fade) stays inline; everything else goes the full way.
    bool UpdateAnimation(double globalTime, Animation& owner)
    {
        const float delta = float(globalTime - m_LastGlobalTime);
        m_LastGlobalTime = globalTime;
        const float step = delta * m_SyncedSpeed;
        if (step != 0.0F)
        {
            const float candidate = m_WrappedTime + step;
            if ((m_Flags & kHasEvents) == 0 &&
                (m_WrapMode == 0 || (m_WrapMode == 2 && candidate < m_ClipEnd && candidate >= m_ClipStart)))
            {
                m_Time += step;
                m_WrappedTime = candidate;
            }
            else
                AdvanceTime(step, owner);
        }
        return UpdateFading(delta);
    }
    bool UpdateFading(float delta)
    {
        // Nothing fades and no automatic fade-out can start (it waits in
        // play-once and unwrapped modes only).
        if ((m_Flags & kFading) == 0 && ((m_Flags & kAutoFadeOutStarted) != 0 || (m_WrapMode != 0 && m_WrapMode != 1)))
            return false;
        return UpdateFadingFully(delta);
    }

    void EnableForFinalSample();
    void RestoreAfterFinalSample();

    // Entry i is the clip curve that drives the component's bound curve i.
    void** GetCurves() { return m_Curves; }
    void ShareCurvesOf(AnimationState& source);
    void AllocateCurves(int count);
    void ClearCurves();
    bool OwnsCurves() const { return (m_Flags & kOwnsCurves) != 0; }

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

    uint8_t GetFlags() const { return m_Flags; }
    void SetFlag(uint8_t flag, bool on) { m_Flags = on ? uint8_t(m_Flags | flag) : uint8_t(m_Flags & ~flag); }
    bool IsQueuedClone() const { return (m_Flags & kIsQueuedClone) != 0; }
    bool IsMarkedForRemoval() const { return (m_Flags & kMarkedForRemoval) != 0; }
    bool HasEvents() const { return (m_Flags & kHasEvents) != 0; }
    int GetDirtyMask() const { return m_DirtyMask; }
    void SetDirtyMask(int mask) { m_DirtyMask = mask; }
    int GetEventCursor() const { return m_EventIndex; }
    int GetCursorState() const { return m_CursorFlags & 6; }

    uint32_t GetScriptingHandle() const { return m_ScriptingHandle; }
    void SetScriptingHandle(uint32_t handle) { m_ScriptingHandle = handle; }

private:
    void SetCursorState(int state) { m_CursorFlags = uint8_t((m_CursorFlags & ~6) | state); }
    void FireStepEvents(float oldWrapped, float candidate, float newWrapped, Animation& owner);
    void AdvanceTime(float step, Animation& owner);
    bool UpdateFadingFully(float delta);
    void ReleaseScriptingWrapper();

    uint32_t m_ScriptingHandle = 0;
    void** m_Curves = nullptr;
    float m_Weight = 0.0F;
    float m_WrappedTime = 0.0F;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int m_Layer = 0;
    float m_Speed = 1.0F;
    float m_SyncedSpeed = 1.0F;
    float m_StopTime = 0.0F;
    float m_FadeOutLength = 0.0F;
    float m_TargetWeight = 0.0F;
    uint8_t m_Flags = 0;
    uint8_t m_CursorFlags = 0;
    int m_EventIndex = -1;
    int m_DirtyMask = 0;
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
};
