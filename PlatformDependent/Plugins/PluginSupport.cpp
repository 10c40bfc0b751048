/*
 * Copies text between managed callers and native code, passes plug-in answers to the script
 * message queue, shows modal boxes with the player paused, and holds the state with which tests
 * record calls and script outcomes. A native function builds a PluginCall, which reads the
 * recording switch at its start and adds its line to the shared list when destroyed.
 * RunPluginTestControl changes that same state under one mutex. Commands that wait for another
 * thread return before taking it, because a box shown by a failing save needs it too.
 */
#include "PlatformDependent/Plugins/PluginSupport.h"
#include "Runtime/Utilities/DurableFileSystem.h"
#include "Runtime/Utilities/StoredFiles.h"
#include "PlatformDependent/Linux/MessageBox.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/NativeMessageQueue.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/StartThread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <condition_variable>
#include <mutex>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <thread>

namespace
{
    void DefaultPause(bool paused)
    {
        SetPlayerPauseState(paused ? kPlayerPaused : kPlayerRunning);
    }

    // The mutex guards every field, since calls, boxes and control commands may come from
    // different threads.
    struct TestControls
    {
        Mutex mutex;
        bool recording = false;
        std::vector<std::string> calls;
        std::set<std::string> failures;
        std::deque<std::string> buttons;
        bool loopback = false;
    };

    TestControls& Controls()
    {
        // Never deleted, so a thread still running while the process exits cannot reach a
        // destroyed object.
        static TestControls* controls = new TestControls();
        return *controls;
    }

    // "hold saves": the writer thread waits here, as on a disk that does not
    // answer, until "release saves" (or "saves", or "reset").
    struct WriterHold
    {
        std::mutex mutex;
        std::condition_variable released;
        // Read and written only under the mutex, so a release cannot slip in between the writer's
        // test and its wait.
        bool held = false;
    };
    WriterHold& Hold()
    {
        static WriterHold* hold = new WriterHold();
        return *hold;
    }
    void ReleaseWriter()
    {
        WriterHold& h = Hold();
        std::lock_guard<std::mutex> lock(h.mutex);
        h.held = false;
        h.released.notify_all();
    }

    // "disk full": the saves' writes fail as on a full disk, the system's
    // own layer standing in for the rest.
    class FullDisk : public DurableFileSystem
    {
    public:
        ssize_t Write(const std::string&, int, const void*, size_t) override
        {
            errno = ENOSPC;
            return -1;
        }
    };
    void SetDiskFull(bool full)
    {
        // The layer is handed over as a raw pointer, so the object is kept for the whole run.
        static FullDisk* full_disk = new FullDisk();
        SetDurableFileSystem(full ? full_disk : nullptr);
    }

    void (*gPause)(bool) = DefaultPause;
    std::atomic<PluginAnswerObserver> gAnswerObserver{nullptr};

    std::string Quoted(const char* text)
    {
        return text ? "\"" + std::string(text) + "\"" : std::string("null");
    }
}

char* PluginResultString(const std::string& text)
{
    // One byte more than the text, for the closing zero: "ok" takes 3.
    char* copy = static_cast<char*>(malloc(text.size() + 1));
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::string PluginArgument(const char* text)
{
    return text ? std::string(text) : std::string();
}

void SetPluginAnswerObserver(PluginAnswerObserver observer)
{
    gAnswerObserver.store(observer);
}

void PluginAnswer(const char* objectName, const char* methodName, const std::string& text)
{
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // replaces it meanwhile.
    if (PluginAnswerObserver observer = gAnswerObserver.load())
        observer(objectName, methodName, text);
    QueueScriptMessage(objectName, methodName, text.c_str());
}

void SetPluginPauseFunction(void (*pause)(bool paused))
{
    gPause = pause ? pause : DefaultPause;
}

void PluginPausePlayer(bool paused)
{
    gPause(paused);
}

int PluginShowBox(const char* what, const std::string& title, const std::string& message,
                  const std::vector<std::string>& buttons, int cancelIndex, int headlessIndex)
{
    // The code below reads buttons[pressed], so it needs at least one button.
    if (buttons.empty())
        return -1;
    if (cancelIndex < 0 || cancelIndex >= int(buttons.size()))
        cancelIndex = 0;
    std::string scripted;
    {
        // The lock covers only the queue. Held while a modal box is open, it would block recorded
        // calls and control commands until the user answers.
        TestControls& c = Controls();
        MutexAutoLock lock(c.mutex);
        if (!c.buttons.empty())
        {
            scripted = c.buttons.front();
            c.buttons.pop_front();
        }
    }
    if (scripted.empty() && CanShowMessageBox())
    {
        PluginPausePlayer(true);
        const int pressed = ShowMessageBox(title, message, buttons, cancelIndex);
        PluginPausePlayer(false);
        // A negative result names no button, so the choice falls through to the headless rule
        // below, with the pause already lifted.
        if (pressed >= 0)
            return pressed;
    }
    // For {"Cancel", "Post"} with cancelIndex 0, a headlessIndex of 1 gives 1, while -1 or 2 gives
    // 0.
    int pressed = headlessIndex >= 0 && headlessIndex < int(buttons.size()) ? headlessIndex : cancelIndex;
    // A scripted title overrides that choice when it equals a button exactly. One that matches
    // none leaves the choice as it is, and has still been used up.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (!scripted.empty() && buttons[i] == scripted)
            pressed = int(i);
    std::string list;
    for (size_t i = 0; i < buttons.size(); ++i)
        list += (i ? ", " : "") + buttons[i];
    LogString(std::string(what) + ": " + title + ": " + message + " [" + list + "] -> " + buttons[pressed]);
    return pressed;
}

PluginCall::PluginCall(const char* name)
{
    TestControls& c = Controls();
    MutexAutoLock lock(c.mutex);
    // Read once: a call that began before "record" is not listed, and the Arg methods then build
    // no text.
    m_Recording = c.recording;
    if (m_Recording)
        m_Text = std::string(name) + "(";
}

PluginCall::~PluginCall()
{
    // Listed at destruction, when the chained Arg calls are done. A temporary dies at the end of
    // its statement, so the call is listed before the function's real work begins.
    if (!m_Recording)
        return;
    TestControls& c = Controls();
    MutexAutoLock lock(c.mutex);
    c.calls.push_back(m_Text + ")");
}

void PluginCall::Separator()
{
    if (m_Count++)
        m_Text += ", ";
}

PluginCall& PluginCall::Arg(const char* text)
{
    if (m_Recording)
    {
        Separator();
        m_Text += Quoted(text);
    }
    return *this;
}

PluginCall& PluginCall::Arg(int value)
{
    if (m_Recording)
    {
        Separator();
        m_Text += std::to_string(value);
    }
    return *this;
}

PluginCall& PluginCall::Arg(bool value)
{
    if (m_Recording)
    {
        Separator();
        m_Text += value ? "true" : "false";
    }
    return *this;
}

PluginCall& PluginCall::Arg(int64_t value)
{
    if (m_Recording)
    {
        Separator();
        m_Text += std::to_string(value);
    }
    return *this;
}

PluginCall& PluginCall::Arg(float value)
{
    if (m_Recording)
    {
        Separator();
        char buffer[32];
        // Six significant digits without trailing zeros: 0.1f reads "0.1", hiding the digits that
        // widening to double brings out.
        snprintf(buffer, sizeof buffer, "%g", double(value));
        m_Text += buffer;
    }
    return *this;
}

PluginCall& PluginCall::Bytes(const void* bytes, int length)
{
    if (m_Recording)
    {
        Separator();
        m_Text += bytes ? std::to_string(length) + " bytes" : std::string("null");
    }
    return *this;
}

std::string RunPluginTestControl(const std::string& command)
{
    TestControls& c = Controls();
    // Only the first space splits, so "button Buy now" gives the title "Buy now". Without a space
    // the verb is the whole command.
    const size_t space = command.find(' ');
    const std::string verb = command.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : command.substr(space + 1);
    if (verb == "post")
    {
        // object, method, then the text (which may hold spaces or be empty)
        const size_t second = rest.find(' ');
        const std::string object = rest.substr(0, second);
        std::string method, text;
        // For "Obj Method a b" second is 3 and third is 10, so the method is the 6 characters from
        // 4 and the text is "a b".
        if (second != std::string::npos)
        {
            const size_t third = rest.find(' ', second + 1);
            method = rest.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
            if (third != std::string::npos)
                text = rest.substr(third + 1);
        }
        pthread_t poster;
        // The lambda refers to the locals, so the join below must end the thread before they go
        // away. A refusal leaves no thread to join and returns its text first.
        if (const StartRefusal refused = StartThread("the thread that posts the message",
                                                     [&] { QueueScriptMessage(object.c_str(), method.c_str(), text.c_str()); },
                                                     StartNeed::kTheRunNeedsIt, &poster))
            return refused.Text();
        pthread_join(poster, nullptr);
        return "ok";
    }
    // This half of "reset" runs without c.mutex; the controls themselves are cleared further down,
    // under it.
    if (verb == "reset")
    {
        ResetSocialNetworks();
        ResetOverlayViews();
        ReleaseWriter();
        SetDiskFull(false);
    }
    if (verb == "disk" && (rest == "full" || rest == "freed"))
    {
        SetDiskFull(rest == "full");
        return "ok";
    }
    if (verb == "hold" && rest == "saves")
    {
        WriterHold& h = Hold();
        std::lock_guard<std::mutex> lock(h.mutex);
        if (!h.held)
        {
            h.held = true;
            RunOnBackgroundWriter([] {
                WriterHold& h = Hold();
                std::unique_lock<std::mutex> lock(h.mutex);
                // The wait gives up the mutex, so ReleaseWriter can take it. A job that starts
                // after the release finds held false and passes straight through.
                h.released.wait(lock, [&h] { return !h.held; });
            });
        }
        return "ok";
    }
    if (verb == "release" && rest == "saves")
    {
        ReleaseWriter();
        return "ok";
    }
    if (verb == "saves")
    {
        // Must come first: the wait below could not end while the writer stands in the hold.
        ReleaseWriter();
        // Before the lock: a save that failed is told through a box.
        WaitForBackgroundSaves();
        return "ok";
    }
    MutexAutoLock lock(c.mutex);
    if (verb == "reset")
    {
        c.recording = false;
        c.calls.clear();
        c.failures.clear();
        c.buttons.clear();
        c.loopback = false;
        SetPluginServiceAddress("");
    }
    else if (verb == "record")
    {
        c.recording = true;
        c.calls.clear();
    }
    else if (verb == "calls")
    {
        std::string all;
        for (const std::string& call : c.calls)
            all += call + "\n";
        // Reading empties the list but leaves recording on.
        c.calls.clear();
        return all;
    }
    else if (verb == "fail" && !rest.empty())
        c.failures.insert(rest);
    else if (verb == "button" && !rest.empty())
        c.buttons.push_back(rest);
    else if (verb == "service")
        SetPluginServiceAddress(rest);
    else if (verb == "loopback" && (rest == "on" || rest == "off"))
        c.loopback = rest == "on";
    else
        return "unknown control: " + command;
    return "ok";
}

bool PluginTestFails(const std::string& what)
{
    TestControls& c = Controls();
    MutexAutoLock lock(c.mutex);
    return c.failures.count(what) != 0;
}

bool PluginLoopbackMatch()
{
    TestControls& c = Controls();
    MutexAutoLock lock(c.mutex);
    return c.loopback;
}

extern "C" char* _pluginTestControl(const char* command)
{
    return PluginResultString(RunPluginTestControl(PluginArgument(command)));
}
