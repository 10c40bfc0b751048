/*
 * Reads a text script of input events, replays it frame by frame into the host's input sink, and
 * writes live input out in the same line format. ParseLine checks one line with Cursor and the
 * number helpers; Parse queues the events in frame order and keeps steps in a separate list;
 * FeedFrame empties the queue as frames come. InputRecorder stands in front of another sink,
 * writing a line and passing the call on, and RecordingTiltSource does the same for tilt. Reader
 * and recorder must agree: a verb, escape or number format changed in one has to change in the
 * other.
 */
#include "Classes/InputScript.h"
#include "Classes/PlayerSources.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Threads/TimeSinceStartup.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
    // Script touch ids live apart from the window's fingers.
    const uint64_t kScriptFingerBase = 0x4000000000000000ull;

    // A reading position in one line. It holds the line by reference, so the string must outlive
    // it; ParseLine keeps both within one call.
    struct Cursor
    {
        const std::string& s;
        size_t i = 0;

        // A carriage return counts as space, so a script with CR LF line ends parses the same:
        // std::getline takes away only the LF.
        void SkipSpace()
        {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r'))
                ++i;
        }
        // A '#' ends the line only where a word could start. Word does not stop at one, so "5 quit
        // # bye" has a comment while "5 quit#bye" has the unknown verb "quit#bye".
        bool AtEnd()
        {
            SkipSpace();
            return i >= s.size() || s[i] == '#';
        }
        // Gives an empty string when nothing is left. The number helpers refuse an empty word, so
        // a missing argument fails in the same check as a malformed one.
        std::string Word()
        {
            SkipSpace();
            const size_t start = i;
            while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r')
                ++i;
            return s.substr(start, i - start);
        }
    };

    // The whole word must be a decimal number: "12x" leaves end on the 'x' and is refused. The
    // bounds are checked on the long, before the narrowing to int, and value is untouched on
    // failure.
    bool ToInt(const std::string& word, int& value)
    {
        if (word.empty())
            return false;
        char* end = nullptr;
        const long v = strtol(word.c_str(), &end, 10);
        if (*end != '\0' || v < -2147483647L || v > 2147483647L)
            return false;
        value = int(v);
        return true;
    }

    // A finite number only: nan, inf and values past the float range would
    // reach the scripts as a position or a tilt that never becomes finite.
    bool ToFloat(const std::string& word, float& value)
    {
        if (word.empty())
            return false;
        char* end = nullptr;
        // Unlike ToInt, this writes value even when the word is then refused, so a caller must not
        // use it after false. ParseLine's callers drop the whole event.
        value = strtof(word.c_str(), &end);
        return *end == '\0' && std::isfinite(value);
    }

    // A step: a finite number of seconds, 0 or more, read back exactly as
    // the recorder wrote it.
    bool ToSeconds(const std::string& word, double& value)
    {
        if (word.empty())
            return false;
        char* end = nullptr;
        value = strtod(word.c_str(), &end);
        return *end == '\0' && std::isfinite(value) && value >= 0.0;
    }

    // The first character must be a digit because strtoull accepts a minus sign and wraps the
    // result round instead of failing.
    bool ToSeed(const std::string& word, uint32_t& value)
    {
        if (word.empty() || word[0] < '0' || word[0] > '9')
            return false;
        char* end = nullptr;
        // strtoull reports a number too large for its type through errno alone and does not clear
        // it on success, so an old value has to be reset first.
        errno = 0;
        const unsigned long long v = strtoull(word.c_str(), &end, 10);
        if (*end != '\0' || errno != 0 || v > 0xffffffffull)
            return false;
        value = uint32_t(v);
        return true;
    }

    // "..." with \" \\ \n \t; false when the closing quote is missing.
    bool QuotedText(Cursor& c, std::string& text, std::string& error)
    {
        c.SkipSpace();
        if (c.i >= c.s.size() || c.s[c.i] != '"')
        {
            error = "text needs a quoted string";
            return false;
        }
        // Steps past the opening quote. On success the position ends just after the closing one,
        // so ParseLine can still check what follows on the line.
        ++c.i;
        while (c.i < c.s.size())
        {
            const char ch = c.s[c.i++];
            if (ch == '"')
                return true;
            if (ch != '\\')
            {
                text += ch;
                continue;
            }
            // A backslash as the last character has nothing to escape: leaving the loop reports it
            // as an unterminated string.
            if (c.i >= c.s.size())
                break;
            const char escaped = c.s[c.i++];
            switch (escaped)
            {
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            default:
                error = std::string("unknown escape \\") + escaped;
                return false;
            }
        }
        error = "unterminated string";
        return false;
    }

    // Returns true with empty set for a blank or comment line, and false with error set for a bad
    // one. The event's id field serves several kinds: the touch id, the mouse button or the key
    // code. The caller hands in a fresh event, since fields that a line leaves out keep their
    // defaults.
    bool ParseLine(const std::string& line, InputScriptEvent& event, bool& empty, std::string& error)
    {
        static const std::map<std::string, InputScriptEvent::Kind> kinds = {
            {"touch-began", InputScriptEvent::kTouchBegan}, {"touch-moved", InputScriptEvent::kTouchMoved},
            {"touch-ended", InputScriptEvent::kTouchEnded}, {"mouse-down", InputScriptEvent::kMouseDown},
            {"mouse-up", InputScriptEvent::kMouseUp},       {"mouse-move", InputScriptEvent::kMouseMove},
            {"key-down", InputScriptEvent::kKeyDown},       {"key-up", InputScriptEvent::kKeyUp},
            {"text", InputScriptEvent::kText},              {"tilt", InputScriptEvent::kTilt},
            {"quit", InputScriptEvent::kQuit},              {"step", InputScriptEvent::kStep},
            {"focus-lost", InputScriptEvent::kFocusLost},   {"focus-gained", InputScriptEvent::kFocusGained}};
        Cursor c{line};
        empty = c.AtEnd();
        if (empty)
            return true;
        const std::string frame = c.Word();
        // The window's size belongs to the whole run too.
        if (frame == "size")
        {
            const std::string size = c.Word();
            char x = 0, extra = 0;
            // Exactly three conversions must succeed: "1280x720" gives width, 'x' and height,
            // while "1280x720p" fills extra as a fourth and is refused. The character check also
            // turns away signs, which %d would accept, as in "+1280x720".
            if (sscanf(size.c_str(), "%d%c%d%c", &event.width, &x, &event.height, &extra) != 3 || x != 'x' ||
                event.width < 1 || event.height < 1 || event.width > 16384 || event.height > 16384 ||
                size.find_first_not_of("0123456789x") != std::string::npos)
            {
                error = "size takes the window's WxH in points, each from 1 to 16384 (got \"" + size + "\")";
                return false;
            }
            event.kind = InputScriptEvent::kSize;
            if (!c.AtEnd())
            {
                error = "unexpected \"" + c.Word() + "\" after the size";
                return false;
            }
            return true;
        }
        // The seed belongs to the whole run, not to a frame.
        if (frame == "seed")
        {
            const std::string seed = c.Word();
            if (!ToSeed(seed, event.seed))
            {
                error = "seed takes a whole number from 0 to 4294967295 (got \"" + seed + "\")";
                return false;
            }
            event.kind = InputScriptEvent::kSeed;
            if (!c.AtEnd())
            {
                error = "unexpected \"" + c.Word() + "\" after the seed";
                return false;
            }
            return true;
        }
        // Frames count from 1. The recorder relies on this: it uses frame 0 to mean a line without
        // a frame number, such as the seed.
        if (!ToInt(frame, event.frame) || event.frame < 1)
        {
            error = "\"" + frame + "\" is not a frame number (1 or more)";
            return false;
        }
        if (c.AtEnd())
        {
            error = "no event after the frame number";
            return false;
        }
        const std::string verb = c.Word();
        auto kind = kinds.find(verb);
        if (kind == kinds.end())
        {
            error = "unknown event \"" + verb + "\"";
            return false;
        }
        event.kind = kind->second;
        switch (event.kind)
        {
        case InputScriptEvent::kTouchBegan:
        case InputScriptEvent::kTouchMoved:
        case InputScriptEvent::kTouchEnded:
        {
            // Declarators are evaluated from left to right, so the words are taken in the order
            // they stand on the line. Putting these calls in one function's argument list would
            // lose that order.
            const std::string id = c.Word(), x = c.Word(), y = c.Word();
            if (!ToInt(id, event.id) || event.id < 0 || !ToFloat(x, event.x) || !ToFloat(y, event.y))
            {
                error = verb + " takes a touch id (0 or more) and finite x y in points";
                return false;
            }
            break;
        }
        case InputScriptEvent::kMouseDown:
        case InputScriptEvent::kMouseUp:
        case InputScriptEvent::kMouseMove:
        {
            const std::string x = c.Word(), y = c.Word(), button = c.Word();
            // A move may name no button with -1, which FeedFrame turns into an empty button mask.
            // A press or release needs a real one, as FeedFrame uses it as an index.
            const int lowest = event.kind == InputScriptEvent::kMouseMove ? -1 : 0;
            if (!ToFloat(x, event.x) || !ToFloat(y, event.y) || !ToInt(button, event.id) || event.id < lowest || event.id > 2)
            {
                error = verb + " takes finite x y in points and a button 0-2" +
                        (event.kind == InputScriptEvent::kMouseMove ? " (-1 for none held)" : "");
                return false;
            }
            // A mouse-down may say how many clicks it ends (1 when left out).
            if (event.kind == InputScriptEvent::kMouseDown && !c.AtEnd())
            {
                const std::string clicks = c.Word();
                if (!ToInt(clicks, event.clicks) || event.clicks < 1)
                {
                    error = "mouse-down's click count is 1 or more (got \"" + clicks + "\")";
                    return false;
                }
            }
            break;
        }
        case InputScriptEvent::kKeyDown:
        case InputScriptEvent::kKeyUp:
        {
            // Key names may hold spaces ("left shift"): the rest of the line,
            // or a quoted name.
            std::string name;
            c.SkipSpace();
            if (c.i < line.size() && line[c.i] == '"')
            {
                // Quotes let a name hold a '#', which would start a comment in the bare form
                // below.
                if (!QuotedText(c, name, error))
                    return false;
            }
            else
            {
                size_t end = line.find('#', c.i);
                name = line.substr(c.i, end == std::string::npos ? std::string::npos : end - c.i);
                while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r'))
                    name.pop_back();
                // The bare name took the rest of the line, with any comment after it, so the
                // position goes to the end and the check for leftover words passes.
                c.i = line.size();
            }
            event.id = StringToKey(name);
            if (event.id == 0)
            {
                error = "unknown key name \"" + name + "\"";
                return false;
            }
            break;
        }
        case InputScriptEvent::kText:
            if (!QuotedText(c, event.text, error))
                return false;
            break;
        case InputScriptEvent::kTilt:
        {
            const std::string x = c.Word(), y = c.Word(), z = c.Word();
            if (!ToFloat(x, event.x) || !ToFloat(y, event.y) || !ToFloat(z, event.z))
            {
                error = "tilt takes finite x y z in g";
                return false;
            }
            break;
        }
        case InputScriptEvent::kStep:
        {
            const std::string seconds = c.Word();
            if (!ToSeconds(seconds, event.seconds))
            {
                error = "step takes a finite number of seconds, 0 or more";
                return false;
            }
            break;
        }
        case InputScriptEvent::kQuit:
        case InputScriptEvent::kFocusLost:
        case InputScriptEvent::kFocusGained:
        // Seed and size lines returned before the verb lookup and have no entry in kinds, so the
        // switch does not meet them here.
        case InputScriptEvent::kSeed:
        case InputScriptEvent::kSize:
            break;
        }
        // Leftover words are an error rather than ignored, so an extra argument, as in "5 quit
        // now", is reported.
        if (!c.AtEnd())
        {
            error = "unexpected \"" + c.Word() + "\" after the event";
            return false;
        }
        return true;
    }
}

void ScriptedTiltSource::Poll(double now)
{
    // The queue is swapped out before delivery, so a sample pushed by the delegate while it runs
    // waits for the next poll and cannot disturb this loop. Samples delivered in one poll share
    // its time.
    std::vector<Sample> pending;
    pending.swap(m_Pending);
    for (const Sample& s : pending)
    {
        TiltSample sample;
        sample.x = s.x;
        sample.y = s.y;
        sample.z = s.z;
        sample.timestamp = now;
        Deliver(sample);
    }
}

bool InputScript::Parse(const std::string& text, std::string& error, int& errorLine)
{
    // The old script is dropped first and the new one is built in locals, which are swapped in at
    // the end. A failed parse therefore leaves no events, no steps, no seed and no size, rather
    // than half a script.
    m_Events.clear();
    m_Steps.clear();
    m_HasSeed = false;
    m_Width = m_Height = 0;
    std::deque<InputScriptEvent> events;
    std::vector<std::pair<int, double>> steps;
    // Line numbers count from 1, so 0 in seedLine or sizeLine means that none was seen yet. A seed
    // of 0 is valid, so the value itself could not tell.
    int seedLine = 0;
    uint32_t seed = 0;
    int sizeLine = 0, width = 0, height = 0;
    // A NUL byte would end a word where the line goes on (a frame number
    // followed by a NUL and anything read as that frame): an input script
    // is text, and one with a NUL is refused.
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
    {
        // The test for 0 keeps nul - 1 from wrapping round. Columns count from 1: with a newline
        // at index 3 and the NUL at index 5, the column is 5 - 3 = 2; on the first line it is the
        // index plus 1.
        const size_t lineStart = nul == 0 ? 0 : text.rfind('\n', nul - 1);
        const size_t column = lineStart == std::string::npos || nul == 0 ? nul + 1 : nul - lineStart;
        errorLine = int(std::count(text.begin(), text.begin() + std::ptrdiff_t(nul), '\n')) + 1;
        error = "a NUL byte (column " + std::to_string(column) + "): an input script is text";
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    int lastFrame = 0, lastFrameLine = 0;
    while (std::getline(lines, line))
    {
        ++number;
        InputScriptEvent event;
        bool empty = false;
        if (!ParseLine(line, event, empty, error))
        {
            errorLine = number;
            return false;
        }
        if (empty)
            continue;
        if (event.kind == InputScriptEvent::kSeed)
        {
            if (seedLine != 0)
            {
                error = "a second seed (the first is on line " + std::to_string(seedLine) + ")";
                errorLine = number;
                return false;
            }
            seedLine = number;
            seed = event.seed;
            // Seed and size lines leave before the frame order check, so they may stand anywhere
            // in the script.
            continue;
        }
        if (event.kind == InputScriptEvent::kSize)
        {
            if (sizeLine != 0)
            {
                error = "a second size (the first is on line " + std::to_string(sizeLine) + ")";
                errorLine = number;
                return false;
            }
            sizeLine = number;
            width = event.width;
            height = event.height;
            continue;
        }
        // Equal frames are fine and keep their order in the file. FeedFrame looks only at the
        // front of the queue and StepAfterFrame stops at the first later entry, so both depend on
        // this order. Step lines count in it too.
        if (event.frame < lastFrame)
        {
            error = "frame " + std::to_string(event.frame) + " comes after frame " + std::to_string(lastFrame) +
                    " (line " + std::to_string(lastFrameLine) + "): frames never go back";
            errorLine = number;
            return false;
        }
        lastFrame = event.frame;
        lastFrameLine = number;
        event.line = number;
        if (event.kind == InputScriptEvent::kStep)
            steps.emplace_back(event.frame, event.seconds);
        else
            events.push_back(event);
    }
    m_Events.swap(events);
    m_Steps.swap(steps);
    m_HasSeed = seedLine != 0;
    m_Seed = seed;
    m_Width = width;
    m_Height = height;
    return true;
}

// Sizes of zero or less match nothing, which also keeps the divisions below from dividing by zero.
bool IsSameWindowShape(int w1, int h1, int w2, int h2)
{
    if (w1 <= 0 || h1 <= 0 || w2 <= 0 || h2 <= 0)
        return false;
    // Within a point of the other's shape, along either side.
    const double wide = double(w1) * double(h2) / double(h1);
    // wide is the first window's width scaled to the second's height, and tall the reverse. For
    // 1366x768 against 1280x720, wide is 1280.625, within a point of 1280, so the shapes count as
    // the same although the ratios differ slightly.
    const double tall = double(h1) * double(w2) / double(w1);
    return std::fabs(wide - double(w2)) <= 1.0 || std::fabs(tall - double(h2)) <= 1.0;
}

double InputScript::StepAfterFrame(int frame) const
{
    // A script without step lines gives 0.0, as would one whose step is 0: the result does not
    // tell the two apart.
    if (m_Steps.empty())
        return 0.0;
    // The last step line at or before the next frame; before the first one,
    // the first one's.
    double step = m_Steps.front().second;
    for (const auto& entry : m_Steps)
    {
        // With steps at frames 1 and 10, asking after frame 8 looks at frame 9 and keeps the
        // first; asking after frame 9 takes the second. Of two steps on one frame, the later line
        // wins.
        if (entry.first > frame + 1)
            break;
        step = entry.second;
    }
    return step;
}

bool InputScript::Load(const std::string& path, std::string& error, const volatile sig_atomic_t* stop, bool* interrupted)
{
    // Cleared at the start, so a caller that passes the pointer can tell a stop by signal from a
    // refused or faulty script; all three return false.
    if (interrupted)
        *interrupted = false;
    std::string content;
    switch (ReadPlayerSource(path, "an input script", PlayerSourceLimits(), stop, content, error))
    {
    case kPlayerSourceRead: break;
    case kPlayerSourceInterrupted:
        if (interrupted)
            *interrupted = true;
        error = path + ": stopped by a signal while waiting for it";
        return false;
    case kPlayerSourceRefused: return false;
    }
    int line = 0;
    std::string reason;
    if (!Parse(content, reason, line))
    {
        error = path + ":" + std::to_string(line) + ": " + reason;
        return false;
    }
    return true;
}

// Delivers every queued event up to and including this frame, so events of a frame number that was
// skipped arrive late rather than being lost. Returns true when a quit was met; events queued
// behind the quit stay undelivered.
bool InputScript::FeedFrame(int frame, HostInputSink& sink, ScriptedTiltSource& tilt, const WindowEventSink* window)
{
    bool quit = false;
    while (!m_Events.empty() && m_Events.front().frame <= frame)
    {
        // Copied, not referenced: pop_front destroys the element while the event is still needed
        // below.
        InputScriptEvent e = m_Events.front();
        m_Events.pop_front();
        // Positions are scaled from the script's points; tilt uses the same x and y fields for
        // values in g, which have nothing to do with the window's size.
        if (e.kind != InputScriptEvent::kTilt)
        {
            e.x *= m_ScaleX;
            e.y *= m_ScaleY;
        }
        switch (e.kind)
        {
        // The second argument is the touch phase, with the numbers that InputRecorder::Finger
        // turns back into verbs: 0 began, 1 moved, 3 ended.
        case InputScriptEvent::kTouchBegan: sink.Finger(kScriptFingerBase + uint64_t(e.id), 0, e.x, e.y); break;
        case InputScriptEvent::kTouchMoved: sink.Finger(kScriptFingerBase + uint64_t(e.id), 1, e.x, e.y); break;
        case InputScriptEvent::kTouchEnded: sink.Finger(kScriptFingerBase + uint64_t(e.id), 3, e.x, e.y); break;
        case InputScriptEvent::kMouseDown:
            m_MouseHeld[e.id] = true;
            sink.MouseButton(e.id, true, e.x, e.y, e.clicks);
            break;
        case InputScriptEvent::kMouseUp:
            m_MouseHeld[e.id] = false;
            sink.MouseButton(e.id, false, e.x, e.y, 1);
            break;
        // The sink takes a mask of held buttons, not an index: button 2 becomes 4, and -1 becomes
        // 0.
        case InputScriptEvent::kMouseMove: sink.MouseMove(e.x, e.y, e.id >= 0 ? 1 << e.id : 0); break;
        case InputScriptEvent::kKeyDown: sink.Key(e.id, true, false); break;
        case InputScriptEvent::kKeyUp: sink.Key(e.id, false, false); break;
        case InputScriptEvent::kText: sink.Text(e.text); break;
        case InputScriptEvent::kTilt: tilt.Push(e.x, e.y, e.z); break;
        case InputScriptEvent::kQuit: quit = true; break;
        case InputScriptEvent::kFocusLost:
            // As the window's own loss does: what is held is let go of first.
            if (window && window->WillResignActive)
            {
                sink.LetGoOfHeld();
                window->WillResignActive(window->user);
            }
            break;
        case InputScriptEvent::kFocusGained:
            if (window && window->DidBecomeActive)
                window->DidBecomeActive(window->user);
            break;
        case InputScriptEvent::kStep:
        case InputScriptEvent::kSeed:
        case InputScriptEvent::kSize: break;
        }
        if (quit)
            break;
    }
    return quit;
}

void InputRecorder::Write(int frame, const char* format, va_list args)
{
    // The run ends at its quit: what the window sends after it (the keys a
    // close by the window manager lets go) reaches no frame, so it is not
    // part of the run either.
    if (m_Out == nullptr || m_WriteError != 0 || m_QuitWritten)
        return;
    // Cleared so that an error left by an earlier, unrelated call is not taken for this write's.
    // If the stream failed without setting errno, EIO stands in, because m_WriteError at 0 means
    // no error. Once set, it stops all further lines.
    errno = 0;
    if (frame > 0)
        fprintf(m_Out, "%d ", frame);
    vfprintf(m_Out, format, args);
    fputc('\n', m_Out);
    // A line at a time: what was recorded before a crash is kept.
    if (fflush(m_Out) != 0 || ferror(m_Out))
        m_WriteError = errno != 0 ? errno : EIO;
}

void InputRecorder::Line(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(m_Frame, format, args);
    va_end(args);
}

void InputRecorder::LineAt(int frame, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(frame, format, args);
    va_end(args);
}

// Window finger ids may be large, but ParseLine reads a touch id as an int, so each live finger
// gets a small number from its first touch until it lifts. A finger whose start was not seen is
// passed on without being recorded.
void InputRecorder::Finger(uint64_t id, int phase, float x, float y)
{
    auto known = m_FingerIDs.find(id);
    int small = 0;
    if (known != m_FingerIDs.end())
        small = known->second;
    else if (phase == 0)
    {
        // The lowest id no live finger has.
        for (bool taken = true; taken; )
        {
            // The scan restarts after each clash, as an entry already passed may hold the next
            // number. With 0 and 2 in use, 0 clashes, 1 is free and is taken.
            taken = false;
            for (const auto& entry : m_FingerIDs)
                if (entry.second == small)
                {
                    taken = true;
                    ++small;
                    break;
                }
        }
        m_FingerIDs[id] = small;
    }
    else
        return m_Forward.Finger(id, phase, x, y);
    static const char* kVerbs[] = {"touch-began", "touch-moved", "touch-moved", "touch-ended", "touch-ended"};
    // Nine significant digits are enough to read back the same float. A phase outside the table is
    // written as a move.
    Line("%s %d %.9g %.9g", kVerbs[phase >= 0 && phase <= 4 ? phase : 1], small, x, y);
    // Phases 3 and 4 both end the touch and free its small id for reuse. Without this a later
    // finger would get ever higher numbers.
    if (phase == 3 || phase == 4)
        m_FingerIDs.erase(id);
    m_Forward.Finger(id, phase, x, y);
}

void InputRecorder::MouseButton(int button, bool down, float x, float y, int clicks)
{
    // The click count is written only above 1, since the parser takes a missing one as 1. A
    // release has no count in the format.
    if (down && clicks > 1)
        Line("mouse-down %.9g %.9g %d %d", x, y, button, clicks);
    else
        Line("%s %.9g %.9g %d", down ? "mouse-down" : "mouse-up", x, y, button);
    m_Forward.MouseButton(button, down, x, y, clicks);
}

void InputRecorder::MouseMove(float x, float y, int heldButtons)
{
    // Only moves with a button held reach the engine.
    const int button = (heldButtons & 1) ? 0 : (heldButtons & 2) ? 1 : (heldButtons & 4) ? 2 : -1;
    if (button >= 0)
        Line("mouse-move %.9g %.9g %d", x, y, button);
    m_Forward.MouseMove(x, y, heldButtons);
}

void InputRecorder::Key(int keyCode, bool down, bool control)
{
    const std::string name = KeyToString(keyCode);
    // A key without a name could not be read back by ParseLine, so it gets no line, but the engine
    // still receives it.
    if (!name.empty())
        Line("%s %s", down ? "key-down" : "key-up", name.c_str());
    m_Forward.Key(keyCode, down, control);
}

// Escapes exactly what QuotedText undoes. A raw newline would split the event over two lines of
// the script, and a raw quote would end the text early. Other bytes, those of UTF-8 characters
// included, go through unchanged.
void InputRecorder::Text(const std::string& utf8)
{
    std::string quoted;
    for (char ch : utf8)
    {
        switch (ch)
        {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\t': quoted += "\\t"; break;
        default: quoted += ch; break;
        }
    }
    Line("text \"%s\"", quoted.c_str());
    m_Forward.Text(utf8);
}

void InputRecorder::Tilt(float x, float y, float z)
{
    // A held key tilts every frame the same way: only changes are written.
    if (m_HaveTilt && x == m_LastTilt[0] && y == m_LastTilt[1] && z == m_LastTilt[2])
        return;
    // The flag makes the first sample count as a change whatever its values, even a level 0 0 0.
    m_HaveTilt = true;
    m_LastTilt[0] = x;
    m_LastTilt[1] = y;
    m_LastTilt[2] = z;
    // Tilt carries its own frame number, m_TiltFrame, apart from the m_Frame that Line uses. Parse
    // refuses frames that go back, so neither may fall behind a line already written.
    LineAt(m_TiltFrame, "tilt %.9g %.9g %.9g", x, y, z);
}

void InputRecorder::Focus(bool gained)
{
    Line(gained ? "focus-gained" : "focus-lost");
}

void InputRecorder::Quit()
{
    if (m_QuitWritten)
        return;
    // The line has to go out before the flag is set, because Write drops everything once
    // m_QuitWritten is true.
    Line("quit");
    m_QuitWritten = true;
}

void InputRecorder::Seed(uint32_t seed)
{
    // Frame 0 leaves out the frame prefix, giving the bare "seed N" form that ParseLine expects;
    // Size does the same.
    LineAt(0, "seed %u", unsigned(seed));
}

void InputRecorder::Size(int width, int height)
{
    LineAt(0, "size %dx%d", width, height);
}

void InputRecorder::Step(int frame, double seconds)
{
    // Only a changed step is written: StepAfterFrame holds the last one until the next line, so
    // repeats would add nothing.
    if (m_HaveStep && seconds == m_LastStep)
        return;
    m_HaveStep = true;
    m_LastStep = seconds;
    // Seventeen digits read back as the very same double.
    LineAt(frame, "step %.17g", seconds);
}

// Both references are kept, not owned: the source and the recorder must outlive this object.
RecordingTiltSource::RecordingTiltSource(TiltSource& source, InputRecorder& recorder)
    : m_Source(source), m_Recorder(recorder)
{
}

void RecordingTiltSource::Poll(double now)
{
    // Set again at every poll, before it, because samples are delivered during the poll. This
    // takes the wrapped source's delegate slot; the listener's own delegate belongs on this
    // object, and its update interval is passed through.
    m_Source.SetDelegate(Forward, this);
    m_Source.SetUpdateInterval(GetUpdateInterval());
    m_Source.Poll(now);
}

void RecordingTiltSource::Forward(const TiltSample& sample, void* self)
{
    RecordingTiltSource* source = static_cast<RecordingTiltSource*>(self);
    // Recorded before it is delivered, so the tilt line precedes any line that the delegate's own
    // work causes.
    source->m_Recorder.Tilt(sample.x, sample.y, sample.z);
    source->Deliver(sample);
}
