// The overlay views on this system: there are no native view controllers to
// show, so activating one shows nothing.
#include "PlatformDependent/Plugins/NativePluginFunctions.h"
#include "PlatformDependent/Plugins/PluginSupport.h"

#include "Runtime/Utilities/LogAssert.h"

extern "C" {

void _viewdeckInit()
{
    PluginCall("_viewdeckInit");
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
