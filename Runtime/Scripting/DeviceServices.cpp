#include "Runtime/Scripting/DeviceServices.h"
#include "Runtime/Threads/Thread.h"

#include <mutex>
#include <vector>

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
    std::mutex gPendingKeyboardsMutex;
    std::vector<OnScreenKeyboard*> gPendingKeyboards;
}

void DeleteOnScreenKeyboardOnMainThread(OnScreenKeyboard* keyboard)
{
    if (keyboard == nullptr)
        return;
    if (Thread::CurrentThreadIsMainThread())
    {
        delete keyboard;
        return;
    }
    std::lock_guard<std::mutex> lock(gPendingKeyboardsMutex);
    gPendingKeyboards.push_back(keyboard);
}

void ReleasePendingOnScreenKeyboards()
{
    std::vector<OnScreenKeyboard*> pending;
    {
        std::lock_guard<std::mutex> lock(gPendingKeyboardsMutex);
        pending.swap(gPendingKeyboards);
    }
    for (OnScreenKeyboard* keyboard : pending)
        delete keyboard;
}
