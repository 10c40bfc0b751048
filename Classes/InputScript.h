#pragma once
// Scripted input for the player: a small line-based text of events, each
// fed before the frame it names through the same calls the window's events
// and the tilt source make; and the recorder that writes that text from a
// played session.
//
//   # comment
//   <frame> touch-began|touch-moved|touch-ended <id> <x> <y>
//   <frame> mouse-down|mouse-up|mouse-move <x> <y> <button>
//   <frame> mouse-down <x> <y> <button> <clicks>   (a double click: 2)
//   <frame> key-down|key-up <key name>
//   <frame> text "<text>"            (\" \\ \n \t escapes)
//   <frame> tilt <x> <y> <z>
//   <frame> focus-lost|focus-gained
//   <frame> quit
//   <frame> step <seconds>
//   seed <number>
//   size <width>x<height>
//
// Frames count from 1 (the first frame the player runs) and never go back;
// positions are in window points, origin at the top left. mouse-move's
// button is the one held, -1 for none. A step line says how far every clock
// moves on between the frame before it and this one, and between each later
// pair until the next step line (frames before the first step line take its
// step); seed is the scripts' random seed; size is the window's size, in
// points, that the positions are in (the window as it opened, after a
// screen too small for the size asked shrank it). A recording writes all
// three, so a session played in real time replays to the same game: a
// replay opens at the recorded size unless told another, and one of the
// same shape at another size has its positions scaled to it.
#include "PlatformDependent/Linux/InputEvents.h"
#include "PlatformDependent/Linux/TiltSource.h"
#include "PlatformDependent/Linux/WindowEvents.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <map>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct InputScriptEvent
{
    enum Kind
    {
        kTouchBegan,
        kTouchMoved,
        kTouchEnded,
        kMouseDown,
        kMouseUp,
        kMouseMove,
        kKeyDown,
        kKeyUp,
        kText,
        kTilt,
        kQuit,
        kFocusLost,
        kFocusGained,
        // Not fed: the script's clock and seed.
        kStep,
        kSeed,
        kSize,
    };
    int frame = 0;
    int line = 0;
    Kind kind = kQuit;
    int id = 0; // touch id, mouse button, or key code
    int clicks = 1; // of a mouse-down
    float x = 0.0f, y = 0.0f, z = 0.0f;
    double seconds = 0.0; // of a step
    uint32_t seed = 0;
    int width = 0, height = 0; // of a size
    std::string text;
};

// Tilt samples delivered at the next poll, as a device's would be.
class ScriptedTiltSource : public TiltSource
{
public:
    void Push(float x, float y, float z) { m_Pending.push_back({x, y, z}); }
    void Poll(double now) override;

private:
    struct Sample
    {
        float x, y, z;
    };
    std::vector<Sample> m_Pending;
};

class InputScript
{
public:
    // False with the reason (and its line) when a line does not parse; no
    // event is kept then.
    bool Parse(const std::string& text, std::string& error, int& errorLine);
    // Through the player's one reader of its sources (PlayerSources.h): a
    // pipe or a device is read with a bound on size and time, and `stop`
    // (set by a signal) ends the wait, `interrupted` then true.
    bool Load(const std::string& path, std::string& error, const volatile sig_atomic_t* stop = nullptr,
              bool* interrupted = nullptr);

    // Feeds every event of this frame in file order; true when one of them
    // asks to quit. The focus events go to `window`'s calls, as the window's
    // own focus events do (without it they are dropped).
    bool FeedFrame(int frame, HostInputSink& sink, ScriptedTiltSource& tilt, const WindowEventSink* window = nullptr);

    size_t RemainingCount() const { return m_Events.size(); }
    int FirstRemainingFrame() const { return m_Events.empty() ? 0 : m_Events.front().frame; }
    const std::deque<InputScriptEvent>& GetEvents() const { return m_Events; }

    // The script's clock: whether it has step lines, and how far the clocks
    // move on when frame `frame` ends (the step of frame + 1).
    bool HasSteps() const { return !m_Steps.empty(); }
    double StepAfterFrame(int frame) const;
    bool HasSeed() const { return m_HasSeed; }
    uint32_t GetSeed() const { return m_Seed; }
    // The window size the positions are in; false when the script names none
    // (it is then played at whatever size the run has, as written).
    bool GetSize(int& width, int& height) const
    {
        width = m_Width;
        height = m_Height;
        return m_Width > 0;
    }
    // Every position fed from now on is multiplied by these: a replay in a
    // window of the recorded shape at another size.
    void SetPositionScale(float x, float y)
    {
        m_ScaleX = x;
        m_ScaleY = y;
    }

private:
    std::deque<InputScriptEvent> m_Events;
    // (frame, seconds), frames rising.
    std::vector<std::pair<int, double>> m_Steps;
    bool m_HasSeed = false;
    uint32_t m_Seed = 0;
    int m_Width = 0, m_Height = 0;
    float m_ScaleX = 1.0f, m_ScaleY = 1.0f;
    std::map<int, bool> m_MouseHeld;
};

// Writes the session's input in the script's form: the player sink's calls
// and the tilt source's samples, each under the frame that sees it first.
class InputRecorder : public HostInputSink
{
public:
    InputRecorder(FILE* out, HostInputSink& forward) : m_Out(out), m_Forward(forward) {}

    // Frame `frame` begins, its scripted input fed. Window events arrive
    // between frames and reach the next one; tilt samples are polled inside
    // this frame and reach this one, as a replayed sample fed before it does.
    void BeginFrame(int frame)
    {
        m_Frame = frame + 1;
        m_TiltFrame = frame;
    }
    void Finger(uint64_t id, int phase, float x, float y) override;
    void MouseButton(int button, bool down, float x, float y, int clicks) override;
    void MouseMove(float x, float y, int heldButtons) override;
    void Key(int keyCode, bool down, bool control) override;
    void Text(const std::string& utf8) override;
    void LetGoOfHeld() override { m_Forward.LetGoOfHeld(); }
    void Tilt(float x, float y, float z);
    // The window's focus, lost or gained, as the game was told of it: a
    // replay pauses and resumes where the session did.
    void Focus(bool gained);
    // Once: a window close can arrive as more than one event.
    void Quit();
    // The run's random seed, first in the file.
    void Seed(uint32_t seed);
    // The size, in points, of the window the positions are in: written once
    // the window has opened.
    void Size(int width, int height);
    // Frame `frame` comes `seconds` after the one before; written when the
    // step changes.
    void Step(int frame, double seconds);

    // The first write that failed: its errno, 0 while every one succeeded.
    // Nothing more is written after it.
    int GetWriteError() const { return m_WriteError; }

private:
    void Line(const char* format, ...);
    void LineAt(int frame, const char* format, ...);
    void Write(int frame, const char* format, va_list args);

    FILE* m_Out;
    HostInputSink& m_Forward;
    int m_Frame = 1;
    int m_TiltFrame = 1;
    std::map<uint64_t, int> m_FingerIDs;
    bool m_HaveTilt = false;
    float m_LastTilt[3] = {0.0f, 0.0f, 0.0f};
    bool m_QuitWritten = false;
    bool m_HaveStep = false;
    double m_LastStep = 0.0;
    int m_WriteError = 0;
};

// Records the samples of another source, then passes them on.
class RecordingTiltSource : public TiltSource
{
public:
    RecordingTiltSource(TiltSource& source, InputRecorder& recorder);
    void Poll(double now) override;

private:
    static void Forward(const TiltSample& sample, void* self);
    TiltSource& m_Source;
    InputRecorder& m_Recorder;
};

// Whether a window of w2 x h2 has the shape of one of w1 x h1, as a window
// shrunk to fit a screen keeps it (each side rounded to a whole point).
bool IsSameWindowShape(int w1, int h1, int w2, int h2);
