#pragma once
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <string>

// What the device bindings need of the platform: device answers, vibration,
// the on-screen keyboard, touches and tilt. The platform layer installs its own; until one
// is installed the defaults answer as a device without these features would
// (no vibration, generation 0, empty model and identifier, not reachable, no
// copy buffer, no keyboard, no touches, no tilt).

struct OnScreenKeyboardOptions
{
    std::string text;
    int keyboardType = 0;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    std::string placeholder;
};

// The public part of one touch, as scripts receive it: 32 bytes.
struct TouchRecord
{
    int32_t fingerId;
    float positionX, positionY;
    float deltaX, deltaY; // zero when the touch did not move this frame
    float timeDelta;
    int32_t tapCount;
    int32_t phase; // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
};
static_assert(sizeof(TouchRecord) == 32, "scripts copy the touch record as it lies in memory");

// One shown keyboard, owned by the managed keyboard object that opened it;
// deleted on the main thread.
class OnScreenKeyboard
{
public:
    virtual ~OnScreenKeyboard() {}
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual bool IsDone() = 0;
    // Shows the keyboard again with its options, or hides it.
    virtual void SetActive(bool active) = 0;
};

class DeviceServices
{
public:
    virtual ~DeviceServices() {}
    virtual void Vibrate() {}
    virtual int GetDeviceGeneration() { return 0; }
    virtual std::string GetDeviceModel() { return std::string(); }
    // 0 not reachable, 1 through the carrier data network, 2 through a local network.
    virtual int GetInternetReachability() { return 0; }
    virtual std::string GetDeviceUniqueIdentifier() { return std::string(); }
    // The GUI's copy buffer.
    virtual std::string GetSystemCopyBuffer() { return std::string(); }
    virtual void SetSystemCopyBuffer(const std::string& /*text*/) {}
    // Creates and shows a keyboard; null when the device has none.
    virtual OnScreenKeyboard* CreateOnScreenKeyboard(const OnScreenKeyboardOptions&) { return nullptr; }
    // Orientation 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape right.
    virtual void SetKeyboardAutorotateTo(int /*orientation*/, bool /*enabled*/) {}

    // The language number of the system; 40 when unknown.
    virtual int GetSystemLanguage() { return 40; }
    // Asks the system to open the URL.
    virtual void OpenURL(const std::string& /*url*/) {}

    // Touches of the current input frame and the last accelerometer vector.
    virtual int GetActiveTouchCount() { return 0; }
    // False when the index is out of range.
    virtual bool GetActiveTouch(int /*index*/, TouchRecord& /*touch*/) { return false; }
    virtual Vector3f GetAcceleration() { return Vector3f(0.0F, 0.0F, 0.0F); }
};

DeviceServices& GetDeviceServices();
// Not owned; null restores the defaults.
void SetDeviceServices(DeviceServices* services);

// Keyboards are deleted on the main thread only: one released elsewhere
// (the runtime's finalizer thread collecting its managed object) goes to the
// main-thread release queue, which the player loop runs each frame.
void DeleteOnScreenKeyboardOnMainThread(OnScreenKeyboard* keyboard);
