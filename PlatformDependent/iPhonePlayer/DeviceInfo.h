#pragma once
#include "PlatformDependent/Linux/WebView/WebPageView.h"
// The device's answers for the engine and the scripts (language, folders,
// reachability, generation, model, identifier), the system browser, the
// GUI's copy buffer, the in-app web view and the ad network's glue.
#include <memory>
#include <string>
#include <vector>

// Language numbers: the first preferred language when it is a two-letter code
// of the table, compared without case; 40 otherwise (none, longer, unknown).
int SystemLanguageFromPreferredLanguages(const std::vector<std::string>& languages);
// Generation of a machine string ("iPod4,1" 9); 0 for one not in the table.
int DeviceGenerationFromMachine(const std::string& machine);
// 40 lower-case hex digits: SHA-1 of the machine secret and the product name,
// so that the secret itself never leaves the process.
std::string DeviceIdentifierFromSecret(const std::string& secret, const std::string& product);

// Each computed on first use and kept for the process.
int GetSystemLanguage();
int GetDeviceGeneration();
// The firmware's product name, else the machine name.
std::string GetDeviceModel();
// From the machine ID, else from a random value stored once for every
// process of this user.
std::string GetDeviceUniqueIdentifier();

// 0 not reachable (or unknown), 1 through a mobile data network, 2 through a
// local network. Asked afresh each time.
int GetInternetReachability();

// The folder holding the data folder; set once by the host at start-up.
void SetBundlePath(const std::string& path);
std::string GetBundlePath();
// $XDG_DATA_HOME/vexel/<product>/Documents and $XDG_CACHE_HOME/vexel/<product>,
// the product being the player settings' product name.
std::string GetDocumentsPath();
std::string GetCachesPath();
// Makes the three folders above the engine's (SetPlayerFolderSource).
void InstallPlayerFolders(const std::string& bundlePath);

void OpenURL(const std::string& url);

// Process-wide and not shared with other programs; empty at start.
std::string GetSystemCopyBuffer();
void SetSystemCopyBuffer(const std::string& text);

// Where the answers above come from. The defaults read the system
// (PlatformDependent/Linux/DeviceQueries); tests install their own.
struct DeviceInfoSource
{
    std::vector<std::string> (*preferredLanguages)();
    std::string (*machine)();
    std::string (*hardwareProduct)();
    // The machine ID's text; empty when there is none.
    std::string (*machineID)();
    // The file that keeps the random value when there is no machine ID.
    std::string (*storedIdentifierPath)();
    int (*reachability)();
};
// Null restores the defaults; either way the kept answers are forgotten.
void SetDeviceInfoSource(const DeviceInfoSource* source);

// An in-app page with a Close button. WebKitGTK draws the page in a window of
// its own (PlatformDependent/Linux/WebView): the page's frame (0, 16, 320,
// 432) and the button's (0, 448, 320, 32), in points of a 320 x 480 screen,
// are scaled to the game's window; headless the window is offscreen. The
// host pumps its events from the player's loop. Where no window can be made
// (no X server to start) the error is logged and the page goes to the
// system browser instead, as OpenURL does.
class WebViewController : private WebPageViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;
    WebViewController(const WebViewController&) = delete;
    WebViewController& operator=(const WebViewController&) = delete;
    void Load(const std::string& url);
    // The Close button: the views go and the player runs again.
    void Action();
    void DidStartLoad() {}
    void DidFinishLoad() {}
    // The error page takes the place of the page that failed.
    void DidFailLoadWithError(const std::string& localizedDescription);

    bool IsShown() const { return m_Shown; }
    // The error page last shown; empty before any failure.
    const std::string& GetShownPage() const { return m_Page; }
    // The page's view while there is one (tests read what it shows).
    WebPageView* GetView() const { return m_View.get(); }

private:
    void WebPageDidStartLoad() override { DidStartLoad(); }
    void WebPageDidFinishLoad() override { DidFinishLoad(); }
    void WebPageDidFailLoad(const std::string& description) override { DidFailLoadWithError(description); }
    void WebPageClose() override { Action(); }

    std::unique_ptr<WebPageView> m_View;
    bool m_Shown = false;
    std::string m_URL;
    std::string m_Page;
};

// Where the native plug-ins reach their remote services ("http://host:port",
// without a trailing slash): the address set here (tests), else
// $VEXEL_SERVICE_ADDRESS; empty when neither is set. Any thread.
void SetPluginServiceAddress(const std::string& address);
std::string GetPluginServiceAddress();

// The glue between the scripts' two ad functions and the ad network's client.
// With a service address the connect and display requests are posted to it
// (as JSON to "/ads/connect" and "/ads/display"); without one they are only
// logged.
class AdslyManager
{
public:
    static AdslyManager& sharedManager();
    void ConnectWithKeyAndSecret(const std::string& key, const std::string& secret);
    void DisplayAds(bool landscape);
};
// The scripts reach it through _adslyConnect and _adslyDisplayAds
// (PlatformDependent/Plugins/NativePluginFunctions.h).
