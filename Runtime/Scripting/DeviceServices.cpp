/*
 * Keeps the current device services behind a pointer that starts at a built-in default, and makes
 * sure keyboards are deleted on the main thread.
 */
#include "Runtime/Scripting/DeviceServices.h"
#include "Runtime/Scripting/ScriptingReleaseQueue.h"
#include "Runtime/Threads/Thread.h"

namespace
{
    DeviceServices gDefaultDeviceServices;
    DeviceServices* gDeviceServices = &gDefaultDeviceServices;
}

DeviceServices& GetDeviceServices()
{
    return *gDeviceServices;
}

void SetDeviceServices(DeviceServices* services)
{
    gDeviceServices = services ? services : &gDefaultDeviceServices;
}

namespace
{
    // Matches the queue's callback form; the cast back to the keyboard type lets delete reach the
    // virtual destructor.
    void DeleteKeyboard(void* keyboard)
    {
        delete static_cast<OnScreenKeyboard*>(keyboard);
    }
}

void DeleteOnScreenKeyboardOnMainThread(OnScreenKeyboard* keyboard)
{
    if (keyboard == nullptr)
        return;
    if (Thread::CurrentThreadIsMainThread())
        delete keyboard;
    else
        QueueMainThreadRelease(&DeleteKeyboard, keyboard);
}
