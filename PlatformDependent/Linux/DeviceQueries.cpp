/*
 * Gathers facts about the computer from environment variables, the C library, sysfs and the
 * kernel's route table, and carries out two actions through SDL: opening a web address and
 * rumbling controllers. Parsing is kept apart from fetching: the locale and route-table parsers
 * work on text alone, and thin wrappers hand them the environment or a file's contents. Nothing is
 * kept between calls, so each one asks the system again. The SDL actions first check that the
 * subsystem they rely on is running, and start none themselves.
 */
#include "PlatformDependent/Linux/DeviceQueries.h"
#include "PlatformDependent/Linux/MessageBox.h"
#include "Runtime/Utilities/LogAssert.h"

#include <SDL2/SDL.h>

#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
    // "de_DE.UTF-8@euro" -> "de"; "C" and "POSIX" -> "".
    std::string LanguageOfLocale(std::string entry)
    {
        // Cutting before the comparison lets "C.UTF-8" count as "C". Without a match find_first_of
        // gives npos, and substr keeps the whole entry.
        entry = entry.substr(0, entry.find_first_of(".@"));
        if (entry == "C" || entry == "POSIX")
            return std::string();
        // A Linux locale always names its territory after "_"; a language
        // list may carry it after "-" as well.
        return entry.substr(0, entry.find_first_of("_-"));
    }

    std::string Trim(const std::string& text)
    {
        // The kept text is [begin, end); for text of white space alone the two meet and the result
        // is empty.
        size_t begin = 0, end = text.size();
        // isspace is undefined for negative values, which bytes above 0x7F are where char is
        // signed; hence the cast.
        while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
            ++begin;
        while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
            --end;
        return text.substr(begin, end - begin);
    }

    bool ParseHex(const std::string& text, unsigned long& value)
    {
        // Eight digits are 32 bits, so strtoul cannot overflow. Empty text needs its own refusal:
        // strtoul would leave end on the terminator and it would pass as 0.
        if (text.empty() || text.size() > 8)
            return false;
        char* end = nullptr;
        value = std::strtoul(text.c_str(), &end, 16);
        return end && *end == '\0';
    }

    bool IsSet(const char* value) { return value != nullptr && value[0] != '\0'; }
}

std::vector<std::string> PreferredLanguagesFromLocale(const char* language, const char* lcAll, const char* lcMessages,
                                                      const char* lang)
{
    // A set LANGUAGE hides the other variables even when none of its entries names a language: "C"
    // gives an empty list.
    std::vector<std::string> entries;
    if (IsSet(language))
    {
        std::string list = language;
        size_t start = 0;
        // For "de:en" colon is 2, then 5 (npos brought down to the size), and start becomes 6,
        // which ends the loop. "de:" yields a last empty entry, dropped below.
        while (start <= list.size())
        {
            const size_t colon = std::min(list.find(':', start), list.size());
            entries.push_back(list.substr(start, colon - start));
            start = colon + 1;
        }
    }
    else if (IsSet(lcAll))
        entries.push_back(lcAll);
    else if (IsSet(lcMessages))
        entries.push_back(lcMessages);
    else if (IsSet(lang))
        entries.push_back(lang);

    std::vector<std::string> languages;
    for (const std::string& entry : entries)
    {
        // Order is kept and so are repeats: "de_DE:de_AT" gives "de" twice.
        std::string code = LanguageOfLocale(entry);
        if (!code.empty())
            languages.push_back(code);
    }
    return languages;
}

std::vector<std::string> GetPreferredLanguagesFromEnvironment()
{
    return PreferredLanguagesFromLocale(getenv("LANGUAGE"), getenv("LC_ALL"), getenv("LC_MESSAGES"), getenv("LANG"));
}

std::string GetMachineName()
{
    struct utsname names;
    if (uname(&names) != 0)
        return std::string();
    return names.machine;
}

std::string ReadTrimmedFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::string();
    std::ostringstream text;
    // Read to the end rather than by size, because the size sysfs reports for a file is not the
    // length of its contents.
    text << file.rdbuf();
    return Trim(text.str());
}

std::string GetHardwareProductName()
{
    return ReadTrimmedFile("/sys/class/dmi/id/product_name");
}

int ReachabilityFromRouteTable(const std::string& text)
{
    const unsigned long kRouteUp = 0x1; // RTF_UP
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line))
        return 0;
    // The header names the columns; a table without the ones needed is not
    // one this reader knows.
    std::istringstream header(line);
    std::vector<std::string> columns;
    for (std::string column; header >> column;)
        columns.push_back(column);
    // Gives a column's position, or -1 when the header lacks it, so the columns may come in any
    // order.
    auto find = [&columns](const char* name) {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == name)
                return int(i);
        return -1;
    };
    const int iface = find("Iface"), destination = find("Destination"), flags = find("Flags"), metric = find("Metric"),
              mask = find("Mask");
    if (iface < 0 || destination < 0 || flags < 0 || metric < 0 || mask < 0)
        return 0;

    int reachability = 0;
    unsigned long bestMetric = ULONG_MAX;
    while (std::getline(lines, line))
    {
        std::istringstream row(line);
        std::vector<std::string> fields;
        for (std::string field; row >> field;)
            fields.push_back(field);
        // The column positions are below columns.size(), so this check keeps the indexing below
        // within the row.
        if (fields.size() < columns.size())
            continue;
        unsigned long destinationValue = 0, maskValue = 0, flagValue = 0;
        if (!ParseHex(fields[destination], destinationValue) || !ParseHex(fields[mask], maskValue) ||
            !ParseHex(fields[flags], flagValue))
            continue;
        char* end = nullptr;
        const unsigned long metricValue = std::strtoul(fields[metric].c_str(), &end, 10);
        if (!end || *end != '\0')
            continue;
        // A default route matches every address, so destination and mask must both be 0; a zero
        // destination with another mask covers only part of them. Flags "0003" have bit 0 set and
        // pass as up.
        if (destinationValue != 0 || maskValue != 0 || !(flagValue & kRouteUp))
            continue;
        // The first default route is taken whatever its metric; later ones must be strictly lower,
        // so a tie keeps the earlier. With wwan0 at 700 and then wlan0 at 600 the answer goes from
        // 1 to 2.
        if (reachability != 0 && metricValue >= bestMetric)
            continue;
        bestMetric = metricValue;
        // Mobile-broadband modems are named "wwan0", or "ww..." by the
        // predictable interface naming.
        reachability = fields[iface].compare(0, 2, "ww") == 0 ? 1 : 2;
    }
    return reachability;
}

int GetRouteReachability(const std::string& routeTablePath)
{
    std::ifstream file(routeTablePath, std::ios::binary);
    if (!file)
        return 0;
    std::ostringstream text;
    text << file.rdbuf();
    return ReachabilityFromRouteTable(text.str());
}

std::string GenerateRandomIdentifier()
{
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof(bytes))
    {
        // getrandom may deliver fewer bytes than asked for, so each round requests only the
        // remainder.
        const ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
        // Bytes already received are dropped on failure: the caller gets 32 digits or nothing, no
        // shorter identifier.
        if (n <= 0)
            return std::string();
        got += size_t(n);
    }
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes)
    {
        // High half first, so 0x3A becomes "3a" and leading zeros stay.
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
    }
    return text;
}

void OpenURLWithSystem(const std::string& url)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
    {
        LogString("OpenURL: no desktop to open " + url + " in (headless)");
        return;
    }
    // SDL hands the address to the desktop's opener from a process of its
    // own and reports success whether or not the opener exists: a missing
    // one would leave the player's click without any answer.
    if (!IsProgramOnPath(kDesktopURLOpener))
    {
        ErrorString("OpenURL: no desktop program to open web addresses is installed (" + std::string(kDesktopURLOpener) +
                    "): " + url + " was not opened");
        ShowMessageBox("Cannot open the page",
                       "No program to open web pages is installed on this computer (" + std::string(kDesktopURLOpener) +
                           ").\n\nThe page is " + url,
                       {"OK"}, 0);
        return;
    }
    if (SDL_OpenURL(url.c_str()) != 0)
        ErrorString(std::string("OpenURL: could not open ") + url + ": " + SDL_GetError());
}

bool IsProgramOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // An empty name would turn each candidate into the folder itself, which passes X_OK when it
    // can be searched.
    if (name.empty() || path == nullptr)
        return false;
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':'))
    {
        // An empty entry is the current folder, as the shell takes it.
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

void RumbleOpenGameControllers()
{
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        return;
    // SDL stops the rumble itself after this time, so nothing here waits or switches it off.
    const Uint32 kMilliseconds = 400;
    // i is a device index, whereas open controllers are found by instance ID, hence the conversion
    // below.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
    {
        if (!SDL_IsGameController(i))
            continue;
        // Only controllers already open: asking must not open one.
        if (SDL_GameController* controller = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i)))
            SDL_GameControllerRumble(controller, 0xFFFF, 0xFFFF, kMilliseconds);
    }
}
