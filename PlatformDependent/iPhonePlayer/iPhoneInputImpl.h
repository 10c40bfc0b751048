#pragma once
// Touches, tilt and the mouse that touches stand in for. The host forwards
// every touch event (with the set of all touches it still knows) between
// frames; once per frame, before the player loop, AgeTouches closes the
// input frame and drives the input manager's mouse from the touches. Scripts
// see the touches of the closed input frame only. Main thread only.
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/DeviceServices.h"

#include <cstddef>
#include <cstdint>

enum { kMaxTouchSlots = 16 };

// One platform touch as an event reports it. Locations are in view points,
// origin at the top left.
struct PlatformTouch
{
    uint64_t id = 0; // the platform's touch object; never 0
    int phase = 0;   // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
    float x = 0.0f, y = 0.0f;
    float previousX = 0.0f, previousY = 0.0f;
    double timestamp = 0.0; // seconds
    int tapCount = 0;
};

struct TouchSlot
{
    TouchRecord touch;         // what scripts receive
    uint64_t platformTouch;    // 0: the slot is free
    uint32_t frameStamp;       // input frame in which the slot was last written
    float lastEventTime;
    int pendingEnd;            // 3 or 4: ended in the input frame it began in
};

void InitializeInput();
void ShutdownInput();
void ResetTouches();
void ResetAcceleration();

// changed: the touches of this event; all: the IDs of every touch the
// platform still knows (a live slot missing from it is stale).
void UpdateTouches(const PlatformTouch* changed, size_t changedCount, const uint64_t* all, size_t allCount);
void AgeTouches();

unsigned GetActiveTouchCount();
bool GetActiveTouch(int index, TouchRecord& touch);
unsigned CountLiveTouches();

void SetAcceleration(float x, float y, float z, double timestamp);
Vector3f GetAcceleration();

void EmulateMouseFromTouches();

// A pointer moving with no touch down (a desktop mouse without a button):
// the mouse follows it, so that scripts see it hover. Position in view
// points, origin at the top left. While a touch is live the touches own the
// mouse and this does nothing.
void HoverMouse(float x, float y);

// The view's content scale factor; positions are multiplied by it.
void SetTouchDisplayScale(float scale);
float GetTouchDisplayScale();

uint32_t GetInputFrameCounter();
const TouchSlot& GetTouchSlot(int index);
