// The overlay views on this system: there are no native view controllers to
// show, so activating one shows nothing. Once initialised, the plug-in tells
// the scripts when the application is about to become inactive.
#include "PlatformDependent/Plugins/NativePluginFunctions.h"
#include "PlatformDependent/Plugins/PluginSupport.h"

#include "Runtime/Utilities/LogAssert.h"

#include <atomic>

namespace
{
    std::atomic<bool> gInitialised{false};
}

void NotifyPluginsWillResignActive()
{
    // No view is ever shown here, so the notice always goes to the scripts.
    if (gInitialised.load())
        PluginAnswer("ViewdeckManager", "applicationWillResignActive", "");
}

void ResetOverlayViews()
{
    gInitialised.store(false);
}

extern "C" {

void _viewdeckInit()
{
    PluginCall("_viewdeckInit");
    gInitialised.store(true);
}

void _viewdeckActivateUIWithController(const char* controllerName)
{
    PluginCall("_viewdeckActivateUIWithController").Arg(controllerName);
    LogString("overlay views: there is no view controller " + PluginArgument(controllerName) + " to show");
}

void _viewdeckDeactivateUI()
{
    PluginCall("_viewdeckDeactivateUI");
}

void _viewdeckSetAnimationTypeAndSubtype(const char* type, const char* subtype)
{
    PluginCall("_viewdeckSetAnimationTypeAndSubtype").Arg(type).Arg(subtype);
}

void _viewdeckSetAnimationDuration(float duration)
{
    PluginCall("_viewdeckSetAnimationDuration").Arg(duration);
}
}
