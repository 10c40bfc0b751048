/*
 * Gathers touch events into a fixed set of slots, one input frame at a time, and turns the result
 * into mouse state and GUI events. UpdateTouches stamps the slots it writes with the current frame
 * number; AgeTouches then stamps the remaining live ones, raises the number and runs the mouse
 * emulation. Readers accept only slots stamped one below the current number, which is how they see
 * just the closed frame. Slots, frame number and last mouse position are shared globals without a
 * lock, and InitializeInput must run before the first event.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
    TouchSlot gSlots[kMaxTouchSlots];
    uint32_t gInputFrame = 1;
    Vector3f gAcceleration(0.0f, 0.0f, 0.0f);
    float gDisplayScale = 1.0f;

    // Mouse emulation.
    unsigned gPreviousLiveCount = 0;
    float gPreviousMouse[2] = {0.0f, 0.0f};
    bool gButtonSent[2] = {false, false};

    bool IsEnded(int phase) { return phase == 3 || phase == 4; }

    float ScreenHeight()
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen ? float(screen->GetHeight()) : 0.0f;
    }

    bool Contains(const uint64_t* all, size_t count, uint64_t id)
    {
        return std::find(all, all + count, id) != all + count;
    }

    // Finds the slot that follows this touch, or claims a free one; -1 when all are taken. Slots
    // whose end is already recorded are passed over, so an ID that comes back in the same frame as
    // a new touch gets a slot of its own and the first touch's end is kept.
    int FindSlot(uint64_t id, uint32_t frame)
    {
        for (int i = 0; i < kMaxTouchSlots; ++i)
        {
            const TouchSlot& slot = gSlots[i];
            if (slot.platformTouch != id)
                continue;
            if (IsEnded(slot.pendingEnd))
                continue;
            if (slot.frameStamp >= frame && IsEnded(slot.touch.phase))
                continue;
            return i;
        }
        for (int i = 0; i < kMaxTouchSlots; ++i)
        {
            if (gSlots[i].platformTouch == 0)
            {
                gSlots[i].platformTouch = id;
                return i;
            }
        }
        return -1;
    }

    void ResetSlot(TouchSlot& slot, int phase)
    {
        slot.touch.tapCount = 0;
        slot.touch.deltaX = slot.touch.deltaY = 0.0f;
        slot.touch.timeDelta = 0.0f;
        slot.touch.phase = phase;
        slot.pendingEnd = 0;
    }

    void PostMouseEvent(int type, int button)
    {
        GUIEventManager* gui = GetGUIEventManager();
        InputManager* input = GetInputManagerPtr();
        if (gui == nullptr || input == nullptr)
            return;
        GUIInputEvent event;
        event.type = type;
        event.button = button;
        const float* mouse = input->GetMousePosition();
        event.mousePositionX = mouse[0];
        // The input manager counts y from the bottom, GUI events from the top.
        event.mousePositionY = ScreenHeight() - mouse[1];
        event.pressure = 1.0f;
        // Starts at 1 so that a click with no touch behind it still counts as a single click.
        int taps = 1;
        const unsigned live = CountLiveTouches();
        TouchRecord touch;
        for (unsigned i = 0; i < live; ++i)
            if (GetActiveTouch(int(i), touch))
                taps = std::max(taps, touch.tapCount);
        event.clickCount = taps;
        gui->QueueEvent(event);
    }

    void SendMouseEvents()
    {
        InputManager* input = GetInputManagerPtr();
        if (input == nullptr)
            return;
        const float* delta = input->GetMouseDelta();
        // The squared length is compared, so movement of up to 0.001 units sends nothing.
        if (delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2] > 1e-6f)
        {
            int type = GUIInputEvent::kMouseMove;
            int button = 0;
            if (input->GetKey(kMouseButtonKeyBase))
                type = GUIInputEvent::kMouseDrag;
            if (input->GetKey(kMouseButtonKeyBase + 1))
            {
                type = GUIInputEvent::kMouseDrag;
                button |= 1;
            }
            PostMouseEvent(type, button);
        }
        for (int b = 0; b < 2; ++b)
        {
            const bool held = input->GetKey(kMouseButtonKeyBase + b);
            // Only a change against the last event sent is posted, so a held button gives one down
            // and later one up. The keys are read back from the input manager, so buttons set by
            // others give events too.
            if (held == gButtonSent[b])
                continue;
            PostMouseEvent(held ? GUIInputEvent::kMouseDown : GUIInputEvent::kMouseUp, b);
            gButtonSent[b] = held;
        }
    }
}

void InitializeInput()
{
    gInputFrame = 1;
    gPreviousLiveCount = 0;
    gPreviousMouse[0] = gPreviousMouse[1] = 0.0f;
    gButtonSent[0] = gButtonSent[1] = false;
    ResetTouches();
    ResetAcceleration();
}

void ShutdownInput()
{
    ResetTouches();
    ResetAcceleration();
}

// The finger ID is the slot's index and is set only here; later resets keep it. Phase 4 makes an
// empty slot count as ended.
void ResetTouches()
{
    for (int i = 0; i < kMaxTouchSlots; ++i)
    {
        TouchSlot& slot = gSlots[i];
        slot = TouchSlot();
        slot.touch.fingerId = i;
        slot.platformTouch = 0;
        slot.frameStamp = 0;
        slot.touch.phase = 4;
        slot.pendingEnd = 0;
    }
}

void ResetAcceleration()
{
    gAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
}

void UpdateTouches(const PlatformTouch* changed, size_t changedCount, const uint64_t* all, size_t allCount)
{
    const uint32_t frame = gInputFrame;
    // A touch that ended in an earlier input frame gives its slot back here.
    for (TouchSlot& slot : gSlots)
        if (slot.frameStamp < frame && (slot.platformTouch == 0 || IsEnded(slot.touch.phase)))
            slot.platformTouch = 0;

    const float scale = gDisplayScale;
    const float height = ScreenHeight();
    for (size_t t = 0; t < changedCount; ++t)
    {
        const PlatformTouch& touch = changed[t];
        if (touch.id == 0)
            continue;
        const int index = FindSlot(touch.id, frame);
        if (index < 0)
            continue; // a seventeenth touch
        TouchSlot& slot = gSlots[index];
        // Several events of one touch in one frame merge into one record. The first resets the
        // slot's deltas; after that "began" outlasts a later move, a move replaces "stationary"
        // but not the reverse, and an end replaces anything except "began", where it has to wait.
        int phase = touch.phase;
        if (phase == 0)
        {
            // Taken first so that a new touch starts with a time delta of 0 instead of the gap
            // since the slot's previous touch.
            slot.lastEventTime = float(touch.timestamp);
            ResetSlot(slot, phase);
        }
        else if (slot.frameStamp < frame)
            ResetSlot(slot, phase);
        else if (IsEnded(phase))
        {
            // A touch that began in this input frame shows its end in the next.
            if (slot.touch.phase == 0)
                slot.pendingEnd = phase;
            else
                slot.touch.phase = phase;
        }
        else if (phase == 1 && slot.touch.phase == 2)
            slot.touch.phase = 1;

        // View points become pixels with y counted from the bottom: at scale 2 and height 960, a
        // move from y 100 to 110 goes from 760 to 740, a delta of -20. Deltas add up over the
        // frame's events.
        const float x = touch.x * scale, y = height - touch.y * scale;
        const float px = touch.previousX * scale, py = height - touch.previousY * scale;
        slot.touch.positionX = x;
        slot.touch.positionY = y;
        slot.touch.deltaX += x - px;
        slot.touch.deltaY += y - py;
        slot.touch.tapCount = touch.tapCount;
        slot.touch.timeDelta += std::max(0.0f, float(touch.timestamp) - slot.lastEventTime);
        slot.frameStamp = frame;
        slot.lastEventTime = float(touch.timestamp);
        slot.touch.timeDelta = std::max(0.0f, slot.touch.timeDelta);
        slot.lastEventTime = std::max(0.0f, slot.lastEventTime);
    }

    for (TouchSlot& slot : gSlots)
    {
        // Touches with a recorded end are left out, since the platform may already have dropped
        // them from its set.
        if (slot.platformTouch == 0 || IsEnded(slot.touch.phase) || IsEnded(slot.pendingEnd))
            continue;
        if (Contains(all, allCount, slot.platformTouch))
            continue;
        slot.touch.phase = 4;
        ErrorString("Stale touch detected!");
    }
}

void AgeTouches()
{
    // A tap that begins and ends in frame 5 keeps phase 0 and stamp 5, and scripts see it begin
    // while the number is 6. The next call finds stamp 5 < 6, turns the pending end into the phase
    // and stamps 6, so scripts see the end at number 7. This loop must come before the next one,
    // which would otherwise stamp the slot as stationary each frame and hide its end.
    const uint32_t frame = gInputFrame;
    for (TouchSlot& slot : gSlots)
    {
        if (slot.frameStamp >= frame || slot.platformTouch == 0 || IsEnded(slot.touch.phase) || !IsEnded(slot.pendingEnd))
            continue;
        slot.touch.phase = slot.pendingEnd;
        slot.pendingEnd = 0;
        slot.touch.deltaX = slot.touch.deltaY = 0.0f;
        slot.frameStamp = frame;
    }
    for (TouchSlot& slot : gSlots)
    {
        if (slot.frameStamp >= frame || slot.platformTouch == 0 || IsEnded(slot.touch.phase))
            continue;
        slot.touch.phase = 2;
        slot.touch.deltaX = slot.touch.deltaY = 0.0f;
        slot.frameStamp = frame;
    }
    gInputFrame = frame + 1;
    EmulateMouseFromTouches();
}

unsigned GetActiveTouchCount()
{
    unsigned count = 0;
    for (const TouchSlot& slot : gSlots)
        if (slot.platformTouch != 0 && slot.frameStamp + 1 == gInputFrame)
            ++count;
    return count;
}

// The index counts visible slots, not fingers: with slots 0 and 2 visible, index 1 gives the touch
// with finger ID 2. On false the output is untouched.
bool GetActiveTouch(int index, TouchRecord& touch)
{
    if (index < 0)
        return false;
    int seen = 0;
    for (const TouchSlot& slot : gSlots)
    {
        if (slot.platformTouch == 0 || slot.frameStamp + 1 != gInputFrame)
            continue;
        if (seen == index)
        {
            touch = slot.touch;
            return true;
        }
        ++seen;
    }
    return false;
}

unsigned CountLiveTouches()
{
    unsigned count = 0;
    for (const TouchSlot& slot : gSlots)
        if (slot.platformTouch != 0 && !IsEnded(slot.touch.phase))
            ++count;
    return count;
}

void SetAcceleration(float x, float y, float z, double)
{
    gAcceleration = Vector3f(x, y, z);
}

Vector3f GetAcceleration()
{
    return gAcceleration;
}

void EmulateMouseFromTouches()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    const unsigned live = CountLiveTouches();
    // Each live touch holds one button, so going from three touches to one releases buttons 1 and
    // 2. Only buttons that touches held last time are released; one pressed by other means stays
    // down.
    for (unsigned b = 0; b < 3; ++b)
    {
        if (b < live)
            input->SetKeyState(kMouseButtonKeyBase + int(b), true);
        else if (b < gPreviousLiveCount)
            input->SetKeyState(kMouseButtonKeyBase + int(b), false);
    }
    gPreviousLiveCount = live;

    const unsigned active = GetActiveTouchCount();
    if (active > 0)
    {
        // The mouse sits at the average of the visible touches: x 100 and 300 give 200. A touch
        // that just ended still counts, so the release happens where the finger left.
        float sum[2] = {0.0f, 0.0f};
        TouchRecord touch;
        for (unsigned i = 0; i < active; ++i)
        {
            if (!GetActiveTouch(int(i), touch))
                continue;
            sum[0] += touch.positionX;
            sum[1] += touch.positionY;
        }
        const float inverse = 1.0f / float(active);
        const float x = sum[0] * inverse, y = sum[1] * inverse;
        input->SetMousePosition(x, y);
        input->SetMouseDelta(x - gPreviousMouse[0], y - gPreviousMouse[1], 0.0f);
        gPreviousMouse[0] = x;
        gPreviousMouse[1] = y;
    }
    SendMouseEvents();
}

void HoverMouse(float x, float y)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || CountLiveTouches() > 0)
        return;
    const float px = x * gDisplayScale, py = ScreenHeight() - y * gDisplayScale;
    // Several moves before one frame add up to that frame's delta.
    const float* delta = input->GetMouseDelta();
    // From a delta of 0 and a previous x of 10, moves to 15 and then 18 give 5 and then 5 + 3 = 8.
    input->SetMouseDelta(delta[0] + px - gPreviousMouse[0], delta[1] + py - gPreviousMouse[1], delta[2]);
    input->SetMousePosition(px, py);
    gPreviousMouse[0] = px;
    gPreviousMouse[1] = py;
}

void SetTouchDisplayScale(float scale)
{
    gDisplayScale = scale;
}

float GetTouchDisplayScale()
{
    return gDisplayScale;
}

uint32_t GetInputFrameCounter()
{
    return gInputFrame;
}

const TouchSlot& GetTouchSlot(int index)
{
    // The index is not checked: it must be 0 to 15.
    return gSlots[index];
}
