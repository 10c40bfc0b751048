/*
 * Plays one clip for one state: steps its time, wraps that into the clip range, fires the clip's
 * events passed on the way and fades the weight. The per-frame values live in the record behind
 * m_Data, which is the state's own or a slot lent by the owner. Setters prepare a step window and
 * flags in that record, so the inline Step in the header can finish a plain frame alone and send
 * the others through AdvanceTime and UpdateFadingFully. A change of wrap mode, clip range or event
 * presence must therefore refresh the window. Event handlers run in the middle of AdvanceTime and
 * may change the state, so the code after them checks what they left behind.
 */
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ImmediateDestruction.h"
#include <cmath>
#include <limits>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Both hooks are shared by all states and stay null until set. Without this one FireEvents still
// moves its cursor past the events.
AnimationState::FireAnimationEventFunction s_FireAnimationEvent = nullptr;
AnimationState::ReleaseScriptingWrapperFunction s_ReleaseScriptingWrapper = nullptr;

const float kInfinity = std::numeric_limits<float>::infinity();

// Rounding down keeps negative times in range too: Repeat(-0.25, 1) is -0.25 + 1 = 0.75. The
// length divides, so callers rule out zero first.
inline float Repeat(float t, float length) { return t - length * std::floor(t / length); }
inline double RepeatDouble(double t, double length) { return t - length * std::floor(t / length); }
inline float PingPong(float t, float length)
{
    // Folds a period of twice the length: with length 2, t = 3 gives 2 - |3 - 2| = 1, on the way
    // back down.
    float r = Repeat(t, length * 2.0F);
    return length - std::fabs(r - length);
}

double CurrentGlobalTime()
{
    TimeManager* time = GetTimeManagerPtr();
    // Falls back to zero without a time manager, as AnimationManager::Update does, so both read
    // the same clock.
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// Cycle index of a ping-pong time: rounded down, negative values too.
int PingPongCycle(float t, float start, float length)
{
    float cycles = (t - start) / length;
    // The cast below cuts toward zero, so a negative value is first pushed down by almost one:
    // -0.25 becomes about -1.25 and then cycle -1, not 0.
    if (cycles < 0.0F)
        cycles -= 0.9999999F;
    return int(cycles);
}
} // namespace

float WrapAnimationTime(float time, float start, float end, int wrapMode)
{
    const float length = end - start;
    switch (wrapMode)
    {
    case 1:
    case 8:
        if (time < start)
            return start;
        if (time >= end)
            return end;
        return time;
    case 2:
        // The end is exclusive: in a range of 1 to 3, time 3 wraps to 1 and time 0 to 2.
        if (time >= start && time < end)
            return time;
        // A range of no length cannot repeat.
        return length > 0.0F ? start + Repeat(time - start, length) : start;
    case 4:
        if (time >= start && time < end)
            return time;
        // For a range of 1 to 3, time 4 is one past the turn and gives 1 + PingPong(3, 2) = 2.
        return length > 0.0F ? start + PingPong(time - start, length) : start;
    default:
        return time;
    }
}

void AnimationState::SetFireAnimationEventFunction(FireAnimationEventFunction function) { s_FireAnimationEvent = function; }
void AnimationState::SetReleaseScriptingWrapperFunction(ReleaseScriptingWrapperFunction function) { s_ReleaseScriptingWrapper = function; }

// m_Data is never null: it starts at the own record and SetDataSlot only swaps it for another.
AnimationState::AnimationState() : m_Data(&m_OwnData), m_ClipNode(this) {}

AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    // The record is still written here and read by ClearCurves, so a slot lent by the owner must
    // outlive the state or be given back first.
    m_Data->flags &= uint16_t(~kHasClip);
    m_Name.clear();
    ClearCurves();
    m_ClipNode.RemoveFromList();
    ReleaseScriptingWrapper();
}

void AnimationState::ReleaseScriptingWrapper()
{
    if (m_ScriptingHandle == 0)
        return;
    uint32_t handle = m_ScriptingHandle;
    // Zeroed before the hook runs, so a call that comes back here finds no handle and the wrapper
    // is released once.
    m_ScriptingHandle = 0;
    if (s_ReleaseScriptingWrapper != nullptr)
        s_ReleaseScriptingWrapper(*this, handle);
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone)
{
    // Bit 0 marks a clone; the bits above it hold the cursor state, which is set below.
    m_CursorFlags = isClone ? 1 : 0;
    m_Clip = clip;
    m_Data->flags &= uint16_t(~kHasEvents);
    if (clip != nullptr)
    {
        std::pair<float, float> range = clip->GetRange();
        m_ClipStart = range.first;
        m_ClipEnd = range.second;
        // Joining the clip's list is what lets OnClipChanged reach this state later.
        clip->GetStateList().PushBack(m_ClipNode);
        m_Name = name;
        if (clip->HasEvents())
            m_Data->flags |= kHasEvents;
    }
    m_EventIndex = -1;
    SetCursorState(kEventCursorSearch);
    m_Data->time = 0.0;
    m_Data->lastGlobalTime = globalTime;
    m_BlendMode = 0;
    m_Layer = 0;
    m_Speed = 1.0F;
    m_Data->syncedSpeed = 1.0F;
    // Drops the playing, fading and dirty bits of earlier use. Curve ownership must survive, or
    // ClearCurves would not free an array allocated before.
    m_Data->flags &= uint16_t(kOwnsCurves | kHasEvents);
    if (clip != nullptr)
        m_Data->flags |= kHasClip;
    m_Data->weight = 0.0F;
    m_FadeOutLength = 0.0F;
    m_Data->wrappedTime = 0.0F;
    // Comes after the flags, speed and clip range are set, because the window, the pending
    // fade-out and the stop time are derived from them.
    SetWrapMode(wrapMode);
    SetTime(0.0F);
    SetDirtyMask(kRebindDirtyMask | kLayersDirtyMask);
}

void AnimationState::SetTime(float time)
{
    m_Data->time = time;
    m_Data->wrappedTime = WrapAnimationTime(time, m_ClipStart, m_ClipEnd, m_WrapMode);
    // Makes the next FireEvents look up its event from the new time. It is also how FireEvents
    // notices that a handler moved the time.
    SetCursorState(kEventCursorSearch);
}

void AnimationState::SetWrapMode(int wrapMode)
{
    m_WrapMode = wrapMode;
    // Passing the present value keeps a started fade-out and works out anew whether one may be
    // pending in the new mode.
    SetAutoFadeOutStarted((m_Data->flags & kAutoFadeOutStarted) != 0);
    UpdateStepWindow();
    m_Data->wrappedTime = WrapAnimationTime(float(m_Data->time), m_ClipStart, m_ClipEnd, m_WrapMode);
    UpdateStopTime();
}

void AnimationState::SetAutoFadeOutStarted(bool started)
{
    // Started and pending exclude each other, so an automatic fade-out that has begun is not begun
    // again.
    uint16_t flags = uint16_t(m_Data->flags & ~(kAutoFadeOutStarted | kAutoFadeOutPending));
    if (started)
        flags |= kAutoFadeOutStarted;
    else if (m_WrapMode == 0 || m_WrapMode == 1)
        flags |= kAutoFadeOutPending;
    m_Data->flags = flags;
}

void AnimationState::UpdateStepWindow()
{
    AnimationStateData& data = *m_Data;
    if ((data.flags & kHasEvents) == 0 && m_WrapMode == 2)
        data.flags |= kRepeatsPastWindow;
    else
        data.flags &= uint16_t(~kRepeatsPastWindow);
    if ((data.flags & kHasEvents) != 0 || (m_WrapMode != 0 && m_WrapMode != 2))
    {
        // No number is both at least plus infinity and below minus infinity, so every nonzero step
        // goes through AdvanceTime, which clamps, turns or fires events.
        data.stepLow = kInfinity;
        data.stepHigh = -kInfinity;
    }
    else if (m_WrapMode == 0)
    {
        // Unwrapped: any step goes, infinite or not-a-number ones included
        // (the full way ends the same for them).
        data.stepLow = -kInfinity;
        data.stepHigh = kInfinity;
    }
    else
    {
        data.stepLow = m_ClipStart;
        data.stepHigh = m_ClipEnd;
    }
}

void AnimationState::SetDataSlot(AnimationStateData* slot)
{
    AnimationStateData* target = slot != nullptr ? slot : &m_OwnData;
    if (target == m_Data)
        return;
    *target = *m_Data;
    // Switched only after the copy, so the old record must still be readable during this call. An
    // owner that regrows its array has to keep the old one until its states have moved.
    m_Data = target;
}

void AnimationState::UpdateStopTime()
{
    const bool forward = m_Speed >= 0.0F;
    // Modes above 1 have no stopping point. For the others it is the clip edge that the sign of
    // the speed leads to.
    if (m_WrapMode > 1)
        m_StopTime = forward ? kInfinity : -kInfinity;
    else
        m_StopTime = forward ? m_ClipEnd : m_ClipStart;
}

void AnimationState::SetEnabled(bool enabled)
{
    // A state switched on continues from its own time, not by the time it
    // was off.
    if (enabled && !GetEnabled())
        m_Data->lastGlobalTime = CurrentGlobalTime();
    SetFlag(kEnabled, enabled);
}

void AnimationState::FadeTo(float targetWeight, float fadeLength, bool stopWhenFaded)
{
    // Weight 0.2 to 1 over 0.5 gives a speed of 1.6. Lengths up to 0.001 count as 0.001, which
    // avoids a division by zero.
    float speed = double(fadeLength) > 0.001 ? (targetWeight - m_Data->weight) / fadeLength : (targetWeight - m_Data->weight) * 1000.0F;
    // Asking again for the same target must not slow a running fade. At weight 0.5 on the way to
    // 1, a new request over 0.5 would give speed 1, so the 1.6 from before is kept.
    const bool keepFaster = IsFading() && std::fabs(m_TargetWeight - targetWeight) < 0.0001F && std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!keepFaster)
        m_FadeSpeed = speed;
    m_TargetWeight = targetWeight;
    m_Data->flags |= kFading;
    SetFlag(kStopWhenFaded, stopWhenFaded);
    SetAutoFadeOutStarted(false);
    // With the weight already at its target the speed would be zero and the fade would never pass
    // the target, so never end or stop the state. This speed ends it at the next update with a
    // positive delta.
    if (std::fabs(m_FadeSpeed) < 0.0001F)
        m_FadeSpeed = 1000.0F;
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Data->weight = weight;
    SetFlag(kStopWhenFaded, stopWhenFaded);
    m_Data->flags &= uint16_t(~kFading);
    SetAutoFadeOutStarted(false);
}

void AnimationState::Stop()
{
    // Tested before the enabled flag is cleared: only a queued clone that was still playing is
    // marked.
    if (GetEnabled() && IsQueuedClone())
        m_Data->flags |= kMarkedForRemoval;
    m_Data->flags &= uint16_t(~kEnabled);
    SetTime(0.0F);
    m_Data->flags &= uint16_t(~(kFading | kStopWhenFaded));
}

void AnimationState::AdvanceTime(float step, Animation& owner)
{
    // Kept to tell, after the events, whether a handler set another time.
    const float oldWrapped = m_Data->wrappedTime;
    // The unwrapped time must step first, since the wrapping below works from the new total.
    m_Data->time += step;
    const float candidate = m_Data->wrappedTime + step;
    const float length = m_ClipEnd - m_ClipStart;
    float wrapped = candidate;
    switch (m_WrapMode)
    {
    case 2:
        wrapped = WrapLoopStep(candidate, m_Data->time, m_ClipStart, m_ClipEnd);
        break;
    case 1:
    case 8:
        if (m_Data->time < m_ClipStart)
            wrapped = m_ClipStart;
        else if (m_Data->time > m_ClipEnd)
            wrapped = m_ClipEnd;
        else
            wrapped = float(m_Data->time);
        break;
    case 0:
        break;
    case 4:
        wrapped = length > 0.0F ? m_ClipStart + PingPong(float(m_Data->time) - m_ClipStart, length) : m_ClipStart;
        break;
    default:
        LOG_AT_UNIT("Unknown wrapMode", kError, "Runtime/Animation/AnimationState", __LINE__, 0);
        break;
    }
    // Fires while wrappedTime still holds the old value, because a cursor search in FireEvents
    // starts from there.
    if (HasEvents() && m_Clip != nullptr)
        FireStepEvents(oldWrapped, candidate, wrapped, owner);
    // A time set by a handler wins over this step's result. m_Data is read anew because handlers
    // can make the owner move its records.
    if (m_Data->wrappedTime == oldWrapped)
        m_Data->wrappedTime = wrapped;
}

float AnimationState::WrapLoopStep(float candidate, double time, float start, float end)
{
    // In a range of 1 to 3, a step from 2.75 by 0.5 with total time 7.25 has candidate 3.25 and
    // wraps to 1 + Repeat(6.25, 2) = 1.25.
    if (!(candidate >= end || candidate < start))
        return candidate;
    const float length = end - start;
    // A range of no length cannot repeat.
    return length > 0.0F ? start + float(RepeatDouble(time - start, double(length))) : start;
}

bool AnimationState::StepQuietPastWindow(AnimationStateData& data, double globalTime)
{
    if ((data.flags & kRepeatsPastWindow) == 0)
        return false;
    // Loop mode without events: the window is the clip range.
    const float step = float(globalTime - data.lastGlobalTime) * data.syncedSpeed;
    // StepQuiet leaves this field alone when it refuses a step, so the same step is taken here
    // once.
    data.lastGlobalTime = globalTime;
    data.time += step;
    data.wrappedTime = WrapLoopStep(data.wrappedTime + step, data.time, data.stepLow, data.stepHigh);
    return true;
}

bool AnimationState::UpdateFadingFully(float delta)
{
    if ((m_Data->flags & kAutoFadeOutPending) != 0)
    {
        // With stop time 2 and fade length 0.3, forward play enters the fade-out above 1.7.
        // Backward play toward a stop time of 0 enters it below 0.3.
        const bool entered = m_Speed >= 0.0F ? m_Data->time > double(m_StopTime - m_FadeOutLength) : m_Data->time < double(m_StopTime + m_FadeOutLength);
        if (entered)
        {
            FadeTo(0.0F, m_FadeOutLength, true);
            // Must follow FadeTo, which clears the started flag and would leave the fade-out
            // pending, to restart on every update.
            SetAutoFadeOutStarted(true);
        }
    }
    if (IsFading())
    {
        m_Data->weight += delta * m_FadeSpeed;
        if ((m_FadeSpeed > 0.0F && m_Data->weight > m_TargetWeight) || (m_FadeSpeed <= 0.0F && m_Data->weight < m_TargetWeight))
        {
            m_Data->weight = m_TargetWeight;
            m_Data->flags &= uint16_t(~kFading);
            SetAutoFadeOutStarted(false);
            if ((m_Data->flags & kStopWhenFaded) != 0)
            {
                // Saved before Stop rewinds the time, so that EnableForFinalSample can bring back
                // the place where the fade ended.
                m_SavedWrappedTime = m_Data->wrappedTime;
                Stop();
                return true;
            }
        }
    }
    return false;
}

void AnimationState::EnableForFinalSample()
{
    // Swaps rather than copies, so the rewound time is kept and RestoreAfterFinalSample can put it
    // back. The two must be called as a pair, in this order.
    std::swap(m_Data->wrappedTime, m_SavedWrappedTime);
    m_SavedWeight = m_Data->weight;
    m_Data->weight = 0.0001001F;
    m_Data->flags |= kEnabled;
}

void AnimationState::RestoreAfterFinalSample()
{
    std::swap(m_Data->wrappedTime, m_SavedWrappedTime);
    m_Data->weight = m_SavedWeight;
    m_Data->flags &= uint16_t(~kEnabled);
}

void AnimationState::ShareCurvesOf(AnimationState& source)
{
    // Runs before the ownership flag is cleared, or an owned array would leak. The array taken
    // over below still belongs to the source, which must keep it while it is used here.
    ClearCurves();
    m_Data->flags &= uint16_t(~kOwnsCurves);
    m_Curves = source.m_Curves;
}

void AnimationState::AllocateCurves(int count)
{
    ClearCurves();
    m_Data->flags |= kOwnsCurves;
    // Entries start null, and a count of zero or less still gets one entry, so m_Curves is not
    // null afterwards.
    m_Curves = new void*[size_t(count > 0 ? count : 1)]();
}

void AnimationState::ClearCurves()
{
    // The ownership flag stays set, and a repeated call deletes null, which does nothing.
    if (OwnsCurves())
        delete[] m_Curves;
    m_Curves = nullptr;
}

void AnimationState::OnClipChanged(AnimationClip* clip, IntrusiveList& states, int)
{
    for (IntrusiveListNode* node = states.front(); node != nullptr && node != states.end(); node = node->GetNext())
    {
        AnimationState& state = *node->GetData<AnimationState>();
        if (clip != nullptr)
        {
            std::pair<float, float> range = clip->GetRange();
            state.m_ClipStart = range.first;
            state.m_ClipEnd = range.second;
            // SetFlag refreshes the window for this flag, so the new range has to be stored first.
            state.SetFlag(kHasEvents, clip->HasEvents());
        }
        else
        {
            state.m_Clip = nullptr;
            // A null clip detaches the states; the cleared event flag then lets UpdateStepWindow
            // open the window again where the wrap mode allows it.
            state.m_Data->flags &= uint16_t(~(kHasEvents | kHasClip));
        }
        state.UpdateStepWindow();
        state.SetDirtyMask(state.GetDirtyMask() | kRebindDirtyMask);
    }
    // Left until the loop is done, since the loop follows the links that this drops.
    if (clip == nullptr)
        states.Clear();
}

void AnimationState::InstallClipChangedCallback()
{
    AnimationClip::SetClipChangedCallback(&AnimationState::OnClipChanged);
}

bool AnimationState::FireEvents(float to, bool forward, Animation& owner)
{
    AnimationClip::Events& events = m_Clip->GetEvents();
    const int count = int(events.size());
    // A search picks the first event at or after the wrapped time, or going backward the last at
    // or before it. Otherwise the cursor continues where the last call left it. This relies on
    // events sorted by time.
    if (GetCursorState() == kEventCursorSearch)
    {
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count && found < 0; ++i)
                if (events[size_t(i)].time >= m_Data->wrappedTime)
                    found = i;
        }
        else
        {
            for (int i = count - 1; i >= 0 && found < 0; --i)
                if (events[size_t(i)].time <= m_Data->wrappedTime)
                    found = i;
        }
        if (found >= 0)
        {
            m_EventIndex = found;
            SetCursorState(kEventCursorNormal);
        }
        else
        {
            // An index outside the list keeps the loop below from running until the cursor is set
            // again.
            m_EventIndex = forward ? count : -1;
            SetCursorState(kEventCursorEnd);
        }
    }
    while (m_EventIndex >= 0 && m_EventIndex < int(events.size()))
    {
        AnimationEvent& event = events[size_t(m_EventIndex)];
        // With events at 0.2, 0.5 and 0.8 and a search from 0.4, going up to 0.6 fires 0.5 and
        // leaves the cursor on 0.8. An event exactly at the limit still fires.
        if (forward ? event.time > to : event.time < to)
            return true;
        if (s_FireAnimationEvent != nullptr)
            s_FireAnimationEvent(event, *this, owner);
        // The handler set the time, so the index no longer fits and the caller must not go on with
        // a second leg.
        if (GetCursorState() == kEventCursorSearch)
            return false;
        // The handler may have taken the clip away (it cannot free it: the
        // firing disables immediate destruction).
        if (m_Clip == nullptr)
            return false;
        m_EventIndex += forward ? 1 : -1;
    }
    return true;
}

void AnimationState::FireStepEvents(float oldWrapped, float candidate, float wrapped, Animation& owner)
{
    // Handlers may destroy this component, its game object or the clip:
    // destruction is deferred until the walk is over.
    const int wasBlocked = GetImmediateDestructionBlock();
    SetImmediateDestructionBlock(kImmediateDestructionDuringAnimationEvents);
    const bool forward = m_Speed >= 0.0F;
    const float start = m_ClipStart;
    const float end = m_ClipEnd;
    switch (m_WrapMode)
    {
    case 2:
        if (candidate >= end)
        {
            // A wrap fires in two legs. In a range of 0 to 1, a step from 0.8 to 1.2 fires what is
            // left up to 1, then starts at the first event and goes up to 0.2.
            if (FireEvents(end, forward, owner) && m_Clip != nullptr)
            {
                m_EventIndex = 0;
                SetCursorState(kEventCursorNormal);
                FireEvents(wrapped, forward, owner);
            }
        }
        else if (candidate < start)
        {
            if (FireEvents(start, forward, owner) && m_Clip != nullptr)
            {
                // Playing backward, the second leg starts at the last event and goes down to the
                // wrapped time.
                m_EventIndex = int(m_Clip->GetEvents().size()) - 1;
                SetCursorState(kEventCursorNormal);
                FireEvents(wrapped, forward, owner);
            }
        }
        else
            FireEvents(candidate, forward, owner);
        break;
    case 1:
    case 8:
        // Uses the unclamped time, so the cursor runs off the list once the last event has fired,
        // and holding at the edge does not repeat it.
        FireEvents(float(m_Data->time), forward, owner);
        break;
    case 0:
        FireEvents(candidate, forward, owner);
        break;
    case 4:
    {
        const float length = end - start;
        // A range of no length has no turns to count.
        if (!(length > 0.0F))
            break;
        // AdvanceTime has already added the step, so it is taken off again to get the time before
        // it.
        const float oldTime = float(m_Data->time) - (candidate - oldWrapped);
        const int k0 = PingPongCycle(oldTime, start, length);
        const int k1 = PingPongCycle(float(m_Data->time), start, length);
        // Even cycles run from start to end and odd ones back; a negative speed reverses both.
        const bool direction = (k1 % 2 == 0) ? forward : !forward;
        if (k0 == k1)
            FireEvents(wrapped, direction, owner);
        else if (direction)
        {
            if (FireEvents(start, false, owner) && m_Clip != nullptr)
            {
                const AnimationClip::Events& events = m_Clip->GetEvents();
                // An event exactly on the turn was fired by the leg that reached it, so the way
                // back begins with the next one.
                m_EventIndex = (!events.empty() && events.front().time == start) ? 1 : 0;
                SetCursorState(kEventCursorNormal);
                FireEvents(wrapped, true, owner);
            }
        }
        else
        {
            // In a range of 0 to 2, going from 1.5 to 2.5 changes cycle 0 to 1: events fire up to
            // 2, then back down to 1.5.
            if (FireEvents(end, true, owner) && m_Clip != nullptr)
            {
                const AnimationClip::Events& events = m_Clip->GetEvents();
                const int last = int(events.size()) - 1;
                m_EventIndex = (!events.empty() && events.back().time == end) ? last - 1 : last;
                SetCursorState(kEventCursorNormal);
                FireEvents(wrapped, false, owner);
            }
        }
        break;
    }
    default:
        break;
    }
    // Puts back the earlier value instead of clearing it, so a step nested in another one's
    // handler does not lift the outer block.
    SetImmediateDestructionBlock(wasBlocked);
}
