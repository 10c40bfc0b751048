#pragma once
// The application host: engine start-up in its fixed order, one engine frame
// per display tick, pause and resume with the application's activity, and
// shutdown.
#include <string>

// Start-up from the application's folder (its data folder is "Data" inside
// it). Each failing step prints its line and returns false; the caller ends
// the process with status 1.
bool InitializeApplication(const std::string& bundlePath);
// The same with the data folder given apart from the application's folder.
bool InitializeApplicationWithDataFolder(const std::string& dataFolder, const std::string& bundlePath);
bool IsApplicationInitialized();

// One engine frame unless paused. False when a script asked to quit: the
// player is then shut down and the process should end with status 0.
bool RunPlayerFrame();
// Starts the frame's clock too: the frame observer hears, right after each
// engine frame, how long input, loop and present took (wall-clock seconds).
void UpdateInputState();
void SetPlayerFrameObserver(void (*observer)(double frameSeconds));
void ShutdownPlayer();
// What the shutdown keeps for the disk, without the shutdown: the
// preferences written and every background save finished (or said lost),
// with no notice box for a failed one. For an end that cannot take the
// engine down (the display went from under a library call): the caller
// ends the process after it.
void KeepSavesWithoutShutdown();
void SetPlayerPaused(bool paused);
void FeedAccelerometerSample(float x, float y, float z, double timestamp);
void SetForceAutorotation(bool force);
bool GetForceAutorotation();

// Lines the host prints on standard output ("-> applicationDidFinishLaunching()").
// The player copies them into its log file too.
void PrintHostLine(const char* line);
void SetHostLineSink(void (*sink)(const char* line));

// Where tilt samples come from (keyboard in a window, nothing headless,
// scripted in tests).
class TiltSource;

// Subsystems the host starts that do not exist yet install these; unset
// entries do nothing.
struct HostStartupHooks
{
    void (*InitializeInput)() = nullptr;
    void (*CreateKeyboardDelegate)() = nullptr;
    // The touch and tilt layer: touches age before each frame, tilt samples
    // become the input's acceleration.
    void (*AgeTouches)() = nullptr;
    void (*SetAcceleration)(float x, float y, float z, double timestamp) = nullptr;
    // Input fed before each display tick's frame (an input script); true
    // asks to quit.
    bool (*FeedInputBeforeFrame)() = nullptr;
};
HostStartupHooks& GetHostStartupHooks();

// The application delegate: launch, frame timer ticks and the application's
// activity events.
class AppController
{
public:
    explicit AppController(TiltSource* tilt);

    // Launch: start-up, extensions, accelerometer, the first two frames.
    // False when start-up failed (its line is printed).
    bool DidFinishLaunching(const std::string& dataFolder, const std::string& bundlePath);
    // One display tick. False once the player has quit.
    bool Repaint();

    void RegisterAccelerometer();
    void DidAccelerate(float x, float y, float z, double timestamp);

    void WillResignActive();
    void DidBecomeActive();
    void DidEnterBackground();
    void WillEnterForeground();
    void DidReceiveMemoryWarning();
    void WillTerminate();
    // The engine's orderly shutdown, run once whichever way the run ends
    // (a quit, a closed window, an error after start-up, a start-up that
    // failed half way): threads stopped and objects destroyed before the
    // process's own exit tears down what they use.
    void Shutdown();
    // Surface buffers, context and window.
    void Dealloc();

    bool HasQuit() const { return m_Quit; }

private:
    TiltSource* m_Tilt;
    bool m_PausedByHost = false;
    bool m_AccelerometerSampleReceived = false;
    bool m_NonFiniteTiltLogged = false;
    int m_AccelerometerWatchdog = 0;
    bool m_Quit = false;
};
