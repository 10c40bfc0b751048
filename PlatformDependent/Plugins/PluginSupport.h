#pragma once
// What every native plug-in function shares: the result texts the managed
// side frees, the answers through the native message queue, the player's
// pause around native screens, the service address, and the controls that
// tests use to watch and steer the plug-ins.
#include <cstdint>
#include <string>
#include <vector>

// A fresh malloc'd copy of the text: the managed caller copies it and frees
// it. Never null.
char* PluginResultString(const std::string& text);
// The text of a string argument; a null argument reads as "".
std::string PluginArgument(const char* text);

// Posts the answer to the named game object's method (any thread).
void PluginAnswer(const char* objectName, const char* methodName, const std::string& text);
// Tests: sees every answer before it is posted (null: none).
typedef void (*PluginAnswerObserver)(const char* objectName, const char* methodName, const std::string& text);
void SetPluginAnswerObserver(PluginAnswerObserver observer);

// The player's pause around a native screen. The host installs its own
// (which also saves the preferences); the default only pauses the engine.
void SetPluginPauseFunction(void (*pause)(bool paused));
void PluginPausePlayer(bool paused);

// A modal box over the window with the player paused meanwhile. Headless the
// box is logged (as "what: title: message [buttons] -> pressed") and
// headlessIndex is pressed (cancelIndex when it is -1), unless the test
// controls scripted the button's title. Returns the pressed index.
int PluginShowBox(const char* what, const std::string& title, const std::string& message,
                  const std::vector<std::string>& buttons, int cancelIndex, int headlessIndex = -1);

// The host tells the plug-ins that the application is about to become
// inactive (the window lost the focus).
void NotifyPluginsWillResignActive();

// The service address of the remote services: GetPluginServiceAddress()
// (PlatformDependent/iPhonePlayer/DeviceInfo.h).

// One native call, recorded when the test controls record: "name(args)",
// strings quoted as they are, null as null.
class PluginCall
{
public:
    explicit PluginCall(const char* name);
    ~PluginCall();
    PluginCall& Arg(const char* text);
    PluginCall& Arg(int value);
    PluginCall& Arg(bool value);
    PluginCall& Arg(int64_t value);
    PluginCall& Arg(float value);
    PluginCall& Bytes(const void* bytes, int length);

private:
    bool m_Recording;
    std::string m_Text;
    int m_Count = 0;
    void Separator();
};

// The test controls, also reached by scripts through _pluginTestControl:
//   "reset"              everything below off, the recorded calls dropped, the
//                        social networks logged out, the overlay views not
//                        initialised
//   "record"             record native calls from now on (drops earlier ones)
//   "calls"              the recorded calls, one a line; they are dropped
//   "fail service"       the game service is unavailable
//   "fail signin"        signing in fails
//   "fail <answer>"      a request that would answer <answer> answers its failure
//   "button <title>"     the next box headless presses the button of that title
//   "service <address>"  the service address ("service" alone clears it)
//   "post <object> <method> <text>"  posts an answer from another thread
//   "loopback on|off"    the multiplayer part's loopback match
//   "saves"              waits until every save made so far (the
//                        preferences, the game service's store, the album's
//                        copies) is on disk; a hold ends first
//   "hold saves"         the writer thread stops, as on a disk that does not
//                        answer, until "release saves" (or "saves", "reset")
//   "disk full"          every save's writes fail as on a full disk, until
//                        "disk freed" (or "reset")
// Each answers "ok", or a text (the calls), or "unknown control: ...".
std::string RunPluginTestControl(const std::string& command);
// Logs both social networks out ("reset" does it too).
void ResetSocialNetworks();
// Back to before the overlay views were initialised (the test control's
// "reset").
void ResetOverlayViews();
bool PluginTestFails(const std::string& what);
bool PluginLoopbackMatch();
