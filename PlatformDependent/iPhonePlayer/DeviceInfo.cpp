/*
 * Answers questions about the device and its folders, and carries the in-app web page and the ad
 * requests. The device getters take raw values through the function table that gSource points at,
 * turn them into numbers or text, and keep all but reachability in variables that
 * SetDeviceInfoSource clears. Those variables have no lock, while the service address has a mutex
 * of its own. InstallPlayerFolders hands the folder getters to the engine as a table. The web page
 * falls back to the system browser when its view cannot be shown, and an ad request without a
 * service address ends in the log.
 */
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/Linux/DeviceQueries.h"
#include "PlatformDependent/Linux/Http/HttpConnection.h"
#include "PlatformDependent/Linux/Prefs/UserDefaults.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/SHA1.h"
#include "Runtime/Threads/Mutex.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
    struct LanguageCode
    {
        // Must be two lower-case letters: the lookup lowers only the caller's text, so an
        // upper-case entry here could not match.
        const char* code;
        int value;
    };
    // In the order they are compared.
    const LanguageCode kLanguages[] = {
        {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
        {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
        {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
        {"lv", 24}, {"lt", 25}, {"no", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32},
        {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
    };
    // One above the highest number in the table (39), so it cannot be mistaken for a language.
    const int kUnknownLanguage = 40;

    struct MachineGeneration
    {
        const char* machine;
        int generation;
    };
    // Different machines may share a number: "iPad2,1" to "iPad2,3" all give 10. The whole string
    // is compared, so each variant needs a row of its own.
    const MachineGeneration kGenerations[] = {
        {"iPhone1,1", 1}, {"iPhone1,2", 2}, {"iPhone2,1", 3}, {"iPod1,1", 4},  {"iPod2,1", 5},  {"iPod3,1", 6},
        {"iPad1,1", 7},   {"iPhone3,1", 8}, {"iPhone3,2", 8}, {"iPod4,1", 9},  {"iPad2,1", 10}, {"iPad2,2", 10},
        {"iPad2,3", 10},
    };

    std::string ApplicationProductName()
    {
        // Without player settings the name is empty. The device identifier is kept after its first
        // use, so the settings should be loaded before anyone asks for it.
        PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings ? settings->productName : std::string();
    }

    std::string MachineIDFromSystem()
    {
        return ReadTrimmedFile("/etc/machine-id");
    }

    std::string StoredIdentifierPathFromSystem()
    {
        // Beside the products' folders: one value for every product of the user.
        return AppendPathName(DeleteLastPathNameComponent(GetUserDefaultsFolder("player")), "device-identifier");
    }

    // A test run may name a route table of its own (an empty file: no
    // network), so what scripts see of the network does not depend on the
    // machine.
    int ReachabilityFromSystem()
    {
        // A variable that is set but empty counts as unset, and the system's own table is read.
        const char* table = getenv("VEXEL_ROUTE_TABLE");
        return GetRouteReachability(table != nullptr && *table != 0 ? table : "/proc/net/route");
    }

    // A test run may also name the device model (the product name otherwise).
    std::string HardwareProductFromSystem()
    {
        const char* model = getenv("VEXEL_DEVICE_MODEL");
        return model != nullptr && *model != 0 ? std::string(model) : GetHardwareProductName();
    }

    const DeviceInfoSource kSystemSource = {
        GetPreferredLanguagesFromEnvironment, GetMachineName, HardwareProductFromSystem, MachineIDFromSystem,
        StoredIdentifierPathFromSystem,       ReachabilityFromSystem,
    };
    // Not owned and never null, so the getters call through it without a check.
    const DeviceInfoSource* gSource = &kSystemSource;

    // -1 means not asked yet. Both lookups return 0 or more, so a real answer, even "unknown", is
    // kept and not computed again.
    int gSystemLanguage = -1;
    int gDeviceGeneration = -1;
    // For the kept strings, empty means not asked yet; a source that answers with nothing is
    // therefore asked again on the next call.
    std::string gDeviceModel;
    std::string gDeviceIdentifier;
    std::string gBundlePath;
    std::string gCopyBuffer;

    // The stored random value, made by the first process that needs it; a
    // second process racing it reads the value that won.
    std::string StoredRandomIdentifier(const std::string& path)
    {
        // The usual case after the first run: the file has a value and nothing is written.
        std::string stored = ReadTrimmedFile(path);
        if (!stored.empty())
            return stored;
        const std::string fresh = GenerateRandomIdentifier();
        if (fresh.empty())
            return std::string();
        CreateDirectoryRecursive(DeleteLastPathNameComponent(path));
        std::string temporary = path + ".XXXXXX";
        // The temporary file is made beside the final one because link() works only within one
        // file system. mkstemp fills in the X's, so two processes never share a temporary file.
        const int fd = mkstemp(temporary.data());
        if (fd < 0)
            return fresh; // nowhere to keep it: at least this process agrees with itself
        const std::string line = fresh + "\n";
        // Only a completely written line may be linked below; a short write leaves the final name
        // alone, so no other process reads half a value.
        const bool written = write(fd, line.data(), line.size()) == ssize_t(line.size());
        close(fd);
        // link() never replaces: whoever linked first decides.
        if (written && link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST)
            ErrorString("Could not store the device identifier in " + path + ": " + strerror(errno));
        // Removes only the temporary name. After a successful link the same file lives on under
        // the final name.
        unlink(temporary.c_str());
        // Read back instead of trusting our own value: if processes A and B both found no file and
        // A linked first, B's link fails with EEXIST and B reads A's value here. Our own value is
        // the answer only when nothing can be read.
        stored = ReadTrimmedFile(path);
        return stored.empty() ? fresh : stored;
    }

    std::string DocumentsPath()
    {
        return GetDocumentsPath();
    }
    std::string CachesPath()
    {
        return GetCachesPath();
    }
    std::string BundlePath()
    {
        return GetBundlePath();
    }
    // Static, so the pointer given to the engine stays valid for the whole run. The order is
    // bundle, documents, caches.
    const PlayerFolderSource kPlayerFolders = {BundlePath, DocumentsPath, CachesPath};
}

int SystemLanguageFromPreferredLanguages(const std::vector<std::string>& languages)
{
    // Only the first entry counts and it must be exactly two bytes: "FR" gives 14, while "en-US"
    // has five and gives 40, even if "fr" follows it in the list.
    if (languages.empty() || languages[0].size() != 2)
        return kUnknownLanguage;
    const std::string& first = languages[0];
    // The casts matter: tolower is undefined for a negative char, which a byte above 127 would be
    // where char is signed.
    for (const LanguageCode& language : kLanguages)
        if (std::tolower(static_cast<unsigned char>(first[0])) == language.code[0] &&
            std::tolower(static_cast<unsigned char>(first[1])) == language.code[1])
            return language.value;
    return kUnknownLanguage;
}

int DeviceGenerationFromMachine(const std::string& machine)
{
    for (const MachineGeneration& entry : kGenerations)
        if (machine == entry.machine)
            return entry.generation;
    return 0;
}

std::string DeviceIdentifierFromSecret(const std::string& secret, const std::string& product)
{
    // The NUL keeps "ab"+"c" and "a"+"bc" apart.
    std::string input = secret;
    input += '\0';
    input += product;
    // The length is passed along because the input holds a NUL, which would end it early if it
    // were read as a C string.
    return ComputeSHA1Hex(input.data(), input.size());
}

int GetSystemLanguage()
{
    if (gSystemLanguage != -1)
        return gSystemLanguage;
    gSystemLanguage = SystemLanguageFromPreferredLanguages(gSource->preferredLanguages());
    return gSystemLanguage;
}

int GetDeviceGeneration()
{
    if (gDeviceGeneration == -1)
        gDeviceGeneration = DeviceGenerationFromMachine(gSource->machine());
    return gDeviceGeneration;
}

std::string GetDeviceModel()
{
    if (gDeviceModel.empty())
    {
        // The product name is preferred; the machine name steps in only when that is empty.
        gDeviceModel = gSource->hardwareProduct();
        if (gDeviceModel.empty())
            gDeviceModel = gSource->machine();
    }
    return gDeviceModel;
}

std::string GetDeviceUniqueIdentifier()
{
    if (gDeviceIdentifier.empty())
    {
        // The stored file is neither read nor made while the system has a machine ID. The product
        // name goes into the hash too, so two products on one machine get different identifiers.
        std::string secret = gSource->machineID();
        if (secret.empty())
            secret = StoredRandomIdentifier(gSource->storedIdentifierPath());
        gDeviceIdentifier = DeviceIdentifierFromSecret(secret, ApplicationProductName());
    }
    return gDeviceIdentifier;
}

int GetInternetReachability()
{
    return gSource->reachability();
}

void SetBundlePath(const std::string& path)
{
    gBundlePath = path;
}

std::string GetBundlePath()
{
    return gBundlePath;
}

std::string GetDocumentsPath()
{
    // Built afresh on each call, so it follows the product name in the player settings at that
    // moment.
    return AppendPathName(GetUserDefaultsFolder(ApplicationProductName()), "Documents");
}

std::string GetCachesPath()
{
    return GetUserCachesFolder(ApplicationProductName());
}

void InstallPlayerFolders(const std::string& bundlePath)
{
    // The path is set before the table is installed, so the engine cannot ask for the bundle
    // folder and get an old or empty answer.
    SetBundlePath(bundlePath);
    SetPlayerFolderSource(&kPlayerFolders);
}

void OpenURL(const std::string& url)
{
    OpenURLWithSystem(url);
}

std::string GetSystemCopyBuffer()
{
    return gCopyBuffer;
}

void SetSystemCopyBuffer(const std::string& text)
{
    gCopyBuffer = text;
}

void SetDeviceInfoSource(const DeviceInfoSource* source)
{
    // The pointer is kept, not a copy, so a caller's table must live until another one is set.
    gSource = source ? source : &kSystemSource;
    // Forgetting the kept answers makes the next getter ask the new source. Without this a test
    // would still see values from the one before.
    gSystemLanguage = -1;
    gDeviceGeneration = -1;
    gDeviceModel.clear();
    gDeviceIdentifier.clear();
}

WebViewController::WebViewController() = default;

WebViewController::~WebViewController()
{
    m_Shown = false;
}

void WebViewController::Load(const std::string& url)
{
    // In points, the page covers 16 to 448 from the top and the button 448 to 480, so they meet
    // without overlapping and the top 16 points stay free.
    static const WebPageRect kPage = {0.0f, 16.0f, 320.0f, 432.0f};
    static const WebPageRect kButton = {0.0f, 448.0f, 320.0f, 32.0f};
    m_Shown = true;
    m_URL = url;
    // Used when there is no screen manager or it has no size yet; one point is then one pixel. A
    // 640 x 960 window would make each point two pixels.
    int width = 320, height = 480;
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        if (screen->GetWidth() > 0 && screen->GetHeight() > 0)
        {
            width = screen->GetWidth();
            height = screen->GetHeight();
        }
    }
    // Made on the first load and used again by later ones. The cast has to be here: the delegate
    // base is private, so make_unique could not do the conversion itself.
    if (!m_View)
        m_View = std::make_unique<WebPageView>(static_cast<WebPageViewDelegate&>(*this));
    std::string error;
    if (!m_View->Show(kPage, kButton, 320.0f, 480.0f, width, height, error))
    {
        // With the view gone, Action and the error page skip it, and the next Load tries to make a
        // new one.
        m_View.reset();
        ErrorString("The web view cannot be shown (" + error + "): " + url + " goes to the system browser");
        OpenURL(url);
        return;
    }
    m_View->LoadURL(url);
}

void WebViewController::Action()
{
    // Hidden, not destroyed: the view's own close notice leads here, and the next Load can show
    // the same view again.
    if (m_View)
        m_View->Hide();
    m_Shown = false;
    SetPlayerPauseState(kPlayerRunning);
}

void WebViewController::DidFailLoadWithError(const std::string& localizedDescription)
{
    // Kept in the member even when there is no view to draw it, so GetShownPage still returns it.
    m_Page = "<html><center><font size=+5 color='red'>An error occurred:<br>" + localizedDescription +
             "</font></center></html>";
    if (m_View)
        m_View->LoadHTML(m_Page, m_URL);
}

AdslyManager& AdslyManager::sharedManager()
{
    static AdslyManager manager;
    return manager;
}

namespace
{
    // Guards the address below, which may be set and read from any thread.
    Mutex gServiceAddressMutex;
    std::string gServiceAddress;

    // The ad requests expect nothing back but success; a failure is logged.
    class AdRequestDelegate : public HttpConnectionDelegate
    {
    public:
        explicit AdRequestDelegate(std::string url) : m_Url(std::move(url)) {}
        void DidReceiveResponse(HttpConnection&, int status, int64_t) override
        {
            // Any 2xx status is quiet, so 204 logs nothing while 302 or 404 is a warning.
            if (status < 200 || status >= 300)
                WarningString("ads: " + m_Url + " answered status " + std::to_string(status));
        }
        void DidReceiveData(HttpConnection&, const uint8_t*, size_t) override {}
        void DidFinishLoading(HttpConnection&) override {}
        void DidFailWithError(HttpConnection&, const std::string& description) override
        {
            WarningString("ads: " + m_Url + " could not be reached: " + description);
        }

    private:
        std::string m_Url;
    };

    // Members of a request that the log never shows.
    const char* const kSecretMembers[] = {"secretKey"};

    // The log names each request for what it asks of the ad network: the
    // display request's flag is the layout, never whether ads are shown.
    // Secrets are sent, never printed: the log shows that one was given.
    void PostAdRequest(const char* what, const std::string& meaning, const nlohmann::json& body)
    {
        const std::string address = GetPluginServiceAddress();
        // By default dump throws on text that is not valid UTF-8; here the bad bytes are replaced,
        // so an odd key cannot stop the request.
        const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // The masking works on a copy, so the body that is sent keeps its real values.
        nlohmann::json shown = body;
        for (const char* member : kSecretMembers)
        {
            // An empty string stays empty and anything else becomes "(not shown)", which lets the
            // log tell a missing secret from a given one.
            if (shown.contains(member))
                shown[member] = shown[member].is_string() && shown[member].get<std::string>().empty() ? "" : "(not shown)";
        }
        const std::string said = std::string("ads: ") + what + " " + shown.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                                 ": " + meaning;
        if (address.empty())
        {
            LogString(said + " (no service address)");
            return;
        }
        HttpRequest request;
        // The address has no trailing slash, so the parts join with exactly one.
        request.url = address + "/ads/" + what;
        LogString(said + ", sent to " + request.url);
        request.post = true;
        request.body.assign(text.begin(), text.end());
        request.headers.push_back({"Content-Type", "application/json"});
        // The caller gets no result back; how the request went shows only in the delegate's
        // warnings.
        StartHttpConnection(request, std::make_shared<AdRequestDelegate>(request.url));
    }
}

void SetPluginServiceAddress(const std::string& address)
{
    MutexAutoLock lock(gServiceAddressMutex);
    gServiceAddress = address;
}

std::string GetPluginServiceAddress()
{
    std::string address;
    {
        MutexAutoLock lock(gServiceAddressMutex);
        // Copied under the lock and worked on outside it, so the lock is not held while the
        // environment is read.
        address = gServiceAddress;
    }
    // Setting an empty address therefore brings the environment's one back into use.
    if (address.empty())
    {
        const char* fromEnvironment = getenv("VEXEL_SERVICE_ADDRESS");
        address = fromEnvironment ? fromEnvironment : "";
    }
    // Strips every trailing slash, not just one. An address of slashes alone ends up empty and
    // counts as none.
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address;
}

void AdslyManager::ConnectWithKeyAndSecret(const std::string& key, const std::string& secret)
{
    // Each inner pair of braces becomes one member of a JSON object.
    PostAdRequest("connect", "connect to the ad network", {{"integrationKey", key}, {"secretKey", secret}});
}

void AdslyManager::DisplayAds(bool landscape)
{
    PostAdRequest("display", landscape ? "show the ads in landscape layout" : "show the ads in portrait layout",
                  {{"landscape", landscape}});
}
