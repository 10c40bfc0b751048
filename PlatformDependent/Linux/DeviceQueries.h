#pragma once
// What the Linux system tells about the machine the player runs on: the
// user's languages, the machine and product names, the machine ID, the
// default route, plus the system's URL opener and a game controller's
// rumble. Every reader answers empty (or 0) when the system has no answer.
#include <string>
#include <vector>

// The user's preferred languages, most preferred first, as two-letter codes:
// LANGUAGE split at ":", else the first set one of LC_ALL, LC_MESSAGES and
// LANG. Each entry is cut at "." and "@" and its territory dropped
// ("de_DE.UTF-8" is "de"); "C" and "POSIX" name no language. Null stands for
// an unset variable.
std::vector<std::string> PreferredLanguagesFromLocale(const char* language, const char* lcAll, const char* lcMessages,
                                                      const char* lang);
std::vector<std::string> GetPreferredLanguagesFromEnvironment();

// uname(2)'s machine ("x86_64").
std::string GetMachineName();
// The firmware's product name (/sys/class/dmi/id/product_name), trimmed.
std::string GetHardwareProductName();
// The contents of the file, trimmed of white space at both ends; empty when
// it cannot be read.
std::string ReadTrimmedFile(const std::string& path);

// Reachability from the kernel's IPv4 route table in the text form of
// /proc/net/route: 2 when a default route is up, 1 when the preferred one
// (lowest metric) leaves through a mobile-broadband modem, 0 without one or
// for text that is not a route table.
int ReachabilityFromRouteTable(const std::string& text);
// The same for the file; 0 when it cannot be read.
int GetRouteReachability(const std::string& routeTablePath);

// 16 random bytes as 32 lower-case hex digits (getrandom(2)); empty when the
// system gives no randomness.
std::string GenerateRandomIdentifier();

// Hands the URL to the desktop's opener; without a window (headless) there
// is none, and the request is only logged. Without an opener installed the
// error is logged and a notice over the window tells the player.
void OpenURLWithSystem(const std::string& url);
// The program the desktop opens addresses with.
constexpr const char* kDesktopURLOpener = "xdg-open";
// Whether an executable of that name lies in a folder of $PATH.
bool IsProgramOnPath(const std::string& name);

// One short rumble on every game controller the window has open; nothing
// when none is.
void RumbleOpenGameControllers();
