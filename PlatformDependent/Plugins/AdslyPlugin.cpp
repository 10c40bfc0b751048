// The scripts' two ad-network functions, handed to the ad network's glue.
#include "PlatformDependent/Plugins/NativePluginFunctions.h"
#include "PlatformDependent/Plugins/PluginSupport.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"

extern "C" {

// Both strings go through PluginArgument before the manager gets them; the raw pointers reach only
// the PluginCall, a temporary gone before the manager is called.
void _adslyConnect(const char* key, const char* secret)
{
    PluginCall("_adslyConnect").Arg(key).Arg(secret);
    AdslyManager::sharedManager().ConnectWithKeyAndSecret(PluginArgument(key), PluginArgument(secret));
}

// Works on the same shared manager that _adslyConnect gives the key and secret.
void _adslyDisplayAds(bool landscape)
{
    PluginCall("_adslyDisplayAds").Arg(landscape);
    AdslyManager::sharedManager().DisplayAds(landscape);
}
}
