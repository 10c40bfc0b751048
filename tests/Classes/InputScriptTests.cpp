// Input scripts: the parser's answers line by line, and feeding a frame's
// events through the player's input in file order.
#include "Classes/InputScript.h"
#include "Classes/PlayerInput.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    // Writes down every call, in the script's own words.
    struct RecordingSink : HostInputSink
    {
        // One list for all kinds of call, so a test can compare the order between them and not
        // just within one kind.
        std::vector<std::string> calls;
        // Only the low 16 bits of the id are written, so an id with marks in its higher bits still
        // reads as the script's small number.
        void Finger(uint64_t id, int phase, float x, float y) override
        {
            calls.push_back("finger " + std::to_string(id & 0xffff) + " " + std::to_string(phase) + " " + Num(x) + " " + Num(y));
        }
        // The click count is written for a press alone, as in "down 0 5 6 x1" against "up 0 5 6".
        void MouseButton(int button, bool down, float x, float y, int clicks) override
        {
            calls.push_back(std::string(down ? "down " : "up ") + std::to_string(button) + " " + Num(x) + " " + Num(y) +
                            (down ? " x" + std::to_string(clicks) : std::string()));
        }
        void MouseMove(float x, float y, int held) override { calls.push_back("move " + Num(x) + " " + Num(y) + " " + std::to_string(held)); }
        // The third argument is left out of the record, so these tests say nothing about it.
        void Key(int code, bool down, bool) override { calls.push_back(std::string(down ? "key+ " : "key- ") + std::to_string(code)); }
        // The brackets make empty text and trailing blanks or newlines visible in a failed
        // comparison.
        void Text(const std::string& text) override { calls.push_back("text [" + text + "]"); }
        void LetGoOfHeld() override { calls.push_back("let go"); }
        // %g drops trailing zeros, so 10.0 reads "10" as in a script line; it keeps six
        // significant digits, enough for the values used here. Static so that the tilt recorder
        // can share it.
        static std::string Num(float v)
        {
            char b[32];
            snprintf(b, sizeof b, "%g", v);
            return b;
        }
    };

    struct Tilts
    {
        std::vector<std::string> samples;
        // Static to fit the tilt source's delegate, a function with a plain pointer; that pointer
        // must be the Tilts object given to SetDelegate.
        static void Record(const TiltSample& s, void* self)
        {
            static_cast<Tilts*>(self)->samples.push_back(RecordingSink::Num(s.x) + " " + RecordingSink::Num(s.y) + " " +
                                                         RecordingSink::Num(s.z));
        }
    };
}

// Each row is a whole script of one line. The error text is compared in full, because it is what
// the writer of a script gets to see.
TEST(InputScriptParser, EachLineParsesOrSaysWhyNot)
{
    struct Row
    {
        const char* line;
        const char* error; // "" when it parses
    };
    // Some rows sit on an edge. 1e39 is past the largest float, about 3.4e38, and would become
    // infinite, while 1e-39 is tiny but finite and is taken. A # inside quotes belongs to the
    // text; outside it starts a comment. Key names may hold a space, with or without quotes. The
    // largest seed is the largest unsigned 32-bit number.
    const Row rows[] = {
        {"3 touch-began 0 10 20", ""},
        {"3 touch-moved 15 10.5 -2", ""},
        {"3 touch-ended 2 0 0   # trailing comment", ""},
        {"4 mouse-down 1 2 0", ""},
        {"4 mouse-down 1 2 0 2", ""},
        {"4 mouse-down 1 2 0 0", "mouse-down's click count is 1 or more (got \"0\")"},
        {"4 mouse-up 1 2 0 2", "unexpected \"2\" after the event"},
        {"4 mouse-up 1 2 2", ""},
        {"4 mouse-move 1 2 -1", ""},
        {"5 key-down left shift", ""},
        {"5 key-up \"page down\"", ""},
        {"5 key-down a # the letter", ""},
        {"6 text \"h\\\"i\\\\ # \\n\"", ""},
        {"6 tilt 0.5 -0.25 -1", ""},
        {"7 quit", ""},
        {"7 focus-lost", ""},
        {"7 focus-gained # back", ""},
        {"7 focus-lost 1", "unexpected \"1\" after the event"},
        {"   # only a comment", ""},
        {"", ""},
        {"0 quit", "\"0\" is not a frame number (1 or more)"},
        {"x quit", "\"x\" is not a frame number (1 or more)"},
        {"3", "no event after the frame number"},
        {"3 poke 1 2", "unknown event \"poke\""},
        {"3 touch-began 0 10", "touch-began takes a touch id (0 or more) and finite x y in points"},
        {"3 touch-began -1 10 10", "touch-began takes a touch id (0 or more) and finite x y in points"},
        {"3 mouse-down 1 2 3", "mouse-down takes finite x y in points and a button 0-2"},
        {"3 mouse-move 1 2", "mouse-move takes finite x y in points and a button 0-2 (-1 for none held)"},
        {"3 key-down shiftlock", "unknown key name \"shiftlock\""},
        {"3 text \"open", "unterminated string"},
        {"3 text bare", "text needs a quoted string"},
        {"3 text \"a\\q\"", "unknown escape \\q"},
        {"3 tilt 1 2", "tilt takes finite x y z in g"},
        // Numbers that never become finite again are refused where they enter.
        {"3 tilt nan 0 -1", "tilt takes finite x y z in g"},
        {"3 tilt 0 -inf -1", "tilt takes finite x y z in g"},
        {"3 tilt 0 0 INFINITY", "tilt takes finite x y z in g"},
        {"3 tilt 1e39 0 -1", "tilt takes finite x y z in g"},
        {"3 tilt 1e-39 0 -1", ""},
        {"3 touch-moved 0 nan 10", "touch-moved takes a touch id (0 or more) and finite x y in points"},
        {"3 mouse-move 1 inf -1", "mouse-move takes finite x y in points and a button 0-2 (-1 for none held)"},
        {"3 quit now", "unexpected \"now\" after the event"},
        // The clock's steps and the random seed a recording keeps.
        {"2 step 0.016666666666666666", ""},
        {"2 step 0", ""},
        {"2 step 1e-3 # a millisecond", ""},
        {"2 step -0.5", "step takes a finite number of seconds, 0 or more"},
        {"2 step nan", "step takes a finite number of seconds, 0 or more"},
        {"2 step inf", "step takes a finite number of seconds, 0 or more"},
        {"2 step", "step takes a finite number of seconds, 0 or more"},
        {"2 step 0.1 0.2", "unexpected \"0.2\" after the event"},
        {"seed 0", ""},
        {"seed 4294967295", ""},
        {"seed 4294967296", "seed takes a whole number from 0 to 4294967295 (got \"4294967296\")"},
        {"seed -1", "seed takes a whole number from 0 to 4294967295 (got \"-1\")"},
        {"seed", "seed takes a whole number from 0 to 4294967295 (got \"\")"},
        {"seed 7 8", "unexpected \"8\" after the seed"},
        // The window size the positions are in.
        {"size 512x768", ""},
        {"size 1x16384 # the largest side", ""},
        {"size 512x768 2", "unexpected \"2\" after the size"},
        {"size 512", "size takes the window's WxH in points, each from 1 to 16384 (got \"512\")"},
        {"size 0x768", "size takes the window's WxH in points, each from 1 to 16384 (got \"0x768\")"},
        {"size 512x16385", "size takes the window's WxH in points, each from 1 to 16384 (got \"512x16385\")"},
        {"size -512x768", "size takes the window's WxH in points, each from 1 to 16384 (got \"-512x768\")"},
        {"size 512X768", "size takes the window's WxH in points, each from 1 to 16384 (got \"512X768\")"},
        {"size 512x768x2", "size takes the window's WxH in points, each from 1 to 16384 (got \"512x768x2\")"},
        {"size", "size takes the window's WxH in points, each from 1 to 16384 (got \"\")"},
    };
    for (const Row& row : rows)
    {
        // A new script for each row, so nothing a previous row left behind can decide the result.
        InputScript script;
        std::string error;
        int line = 0;
        const bool ok = script.Parse(row.line, error, line);
        // An empty error text in the row means that the line must parse.
        EXPECT_EQ(row.error[0] == '\0', ok) << row.line << " -> " << error;
        // The message and the line number are checked on failure only.
        if (!ok)
        {
            EXPECT_EQ(row.error, error) << row.line;
            EXPECT_EQ(1, line);
        }
    }
}

TEST(InputScriptParser, FramesNeverGoBackAndErrorsNameTheirLine)
{
    InputScript script;
    std::string error;
    int line = 0;
    EXPECT_FALSE(script.Parse("# a drag\n5 touch-began 0 1 1\n\n6 touch-ended 0 1 1\n4 quit\n", error, line));
    EXPECT_EQ(5, line);
    EXPECT_EQ("frame 4 comes after frame 6 (line 4): frames never go back", error);
    // A failed parse keeps nothing, not even the two good events in front of the error.
    EXPECT_EQ(0u, script.RemainingCount());

    const ScratchFolder folder("input-script");
    // An empty path means the folder could not be made; without this stop the file would be
    // written somewhere else.
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder / "bad-input-script.txt";
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("1 quit\n2 text \"unfinished\n", f);
    fclose(f);
    // Load reports through one string, so it puts the path and the line in front of the parser's
    // own message.
    EXPECT_FALSE(script.Load(path, error));
    EXPECT_EQ(path + ":2: unterminated string", error);
    // Opening with "w" empties the file, so the second script replaces the first at the same path.
    f = fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("1 tilt 0 0 -1\n2 tilt nan 0 -1\n", f);
    fclose(f);
    EXPECT_FALSE(script.Load(path, error));
    EXPECT_EQ(path + ":2: tilt takes finite x y z in g", error);
    // A file that cannot be opened has no line to name; the system's reason follows the path
    // instead.
    EXPECT_FALSE(script.Load(path + ".missing", error));
    EXPECT_EQ(path + ".missing: cannot be read: No such file or directory", error);
}

TEST(InputScriptFeed, ARecordedSizeIsKeptAndAReplayAtAnotherSizeOfItsShapeScalesThePositions)
{
    InputScript script;
    std::string error;
    int line = 0;
    EXPECT_FALSE(script.Parse("size 640x960\n1 quit\nsize 320x480\n", error, line));
    EXPECT_EQ("a second size (the first is on line 1)", error);
    EXPECT_EQ(3, line);
    int width = 0, height = 0;
    // The size may come after the events it applies to. This parse also starts afresh on the same
    // object, so the size line of the failed script above is not counted as a first one.
    ASSERT_TRUE(script.Parse("1 touch-began 0 100 200\n1 mouse-down 50 60 0\n1 tilt 1 2 -1\nsize 640x960\n", error, line)) << error;
    ASSERT_TRUE(script.GetSize(width, height));
    EXPECT_EQ(640, width);
    EXPECT_EQ(960, height);
    // The window shrunk to 512x768 to fit the screen: the positions follow;
    // a tilt is no position.
    script.SetPositionScale(512.0f / 640.0f, 768.0f / 960.0f);
    RecordingSink sink;
    ScriptedTiltSource tilt;
    Tilts tilts;
    // The delegate must be in place before the poll below, which is when the fed tilt sample is
    // delivered.
    tilt.SetDelegate(Tilts::Record, &tilts);
    script.FeedFrame(1, sink, tilt);
    tilt.Poll(0.0);
    // Both scales are 0.8: 100,200 becomes 80,160 and 50,60 becomes 40,48. The tilt below keeps 1
    // 2 -1.
    EXPECT_EQ((std::vector<std::string>{"finger 0 0 80 160", "down 0 40 48 x1"}), sink.calls);
    EXPECT_EQ((std::vector<std::string>{"1 2 -1"}), tilts.samples);
    // A new parse forgets the old size; a script without a size line answers false.
    ASSERT_TRUE(script.Parse("1 quit\n", error, line));
    EXPECT_FALSE(script.GetSize(width, height));

    // Shapes: a side rounded to a whole point keeps it, anything more does not.
    struct Shape
    {
        // The recorded size first, then the size of the window it is replayed in.
        int w1, h1, w2, h2;
        bool same;
    };
    // 960x640 at a width of 640 has an exact height of 426.67, so 427 and 426 both count as the
    // same shape and 424 does not. Turning the window swaps the sides and is another shape, and a
    // window of no size matches nothing.
    const Shape shapes[] = {{640, 960, 512, 768, true}, {960, 640, 640, 427, true}, {960, 640, 640, 426, true},
                            {960, 640, 640, 424, false}, {320, 480, 480, 320, false}, {480, 320, 480, 320, true},
                            {640, 960, 0, 0, false}};
    for (const Shape& s : shapes)
        EXPECT_EQ(s.same, IsSameWindowShape(s.w1, s.h1, s.w2, s.h2)) << s.w1 << "x" << s.h1 << " " << s.w2 << "x" << s.h2;
}

TEST(InputScriptParser, ANulByteIsRefusedWithItsLineAndColumn)
{
    struct Row
    {
        // A string with its own length, since a plain C string would end at the very byte under
        // test; the s suffix on the rows keeps that length.
        std::string text;
        int line;
        const char* error;
    };
    using namespace std::string_literals;
    // Columns count from 1: "1 quit" fills six, so the byte after it is in column 7. Being inside
    // quotes is no excuse, as the last row shows.
    const Row rows[] = {
        {"1 quit\0 and more\n"s, 1, "a NUL byte (column 7): an input script is text"},
        // Read as frame 2 by a parser that stops at the NUL.
        {"1 step 0.02\n2\0junk quit\n"s, 2, "a NUL byte (column 2): an input script is text"},
        {"\0"s, 1, "a NUL byte (column 1): an input script is text"},
        {"# c\n\n3 text \"a\0b\"\n"s, 3, "a NUL byte (column 10): an input script is text"},
    };
    for (const Row& row : rows)
    {
        InputScript script;
        std::string error;
        int line = 0;
        EXPECT_FALSE(script.Parse(row.text, error, line)) << row.error;
        EXPECT_EQ(row.line, line) << row.error;
        EXPECT_EQ(row.error, error);
        // The good lines in front of the byte are thrown away too.
        EXPECT_EQ(0u, script.RemainingCount());
    }
}

TEST(InputScriptFeed, EventsOfAFrameGoInFileOrderAndLaterOnesWait)
{
    InputScript script;
    std::string error;
    int line = 0;
    // Frame 2 mixes every kind of device so that its order can be checked, frame 3 ends in a quit,
    // and frame 9 lies beyond it.
    ASSERT_TRUE(script.Parse("2 touch-began 3 10 20\n2 key-down return\n2 text \"ab\"\n2 tilt 0 1 -1\n"
                             "2 mouse-down 5 6 0\n2 mouse-move 7 8 0\n3 touch-ended 3 11 21\n3 quit\n9 key-up return\n",
                             error, line))
        << error;
    RecordingSink sink;
    ScriptedTiltSource tilt;
    Tilts tilts;
    tilt.SetDelegate(Tilts::Record, &tilts);
    // False means that no quit was fed. Frame 1 has no events, and those of frame 2 stay where
    // they are.
    EXPECT_FALSE(script.FeedFrame(1, sink, tilt));
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_FALSE(script.FeedFrame(2, sink, tilt));
    // The return key arrives as code 13, a press without a count as one click, and the script's
    // held button 0 as 1 in the move.
    EXPECT_EQ((std::vector<std::string>{"finger 3 0 10 20", "key+ 13", "text [ab]", "down 0 5 6 x1", "move 7 8 1"}), sink.calls);
    EXPECT_TRUE(tilts.samples.empty()); // delivered at the tilt source's poll
    tilt.Poll(0.0);
    EXPECT_EQ((std::vector<std::string>{"0 1 -1"}), tilts.samples);
    sink.calls.clear();
    // True tells the caller that the script asked to quit; the quit itself makes no call on the
    // sink.
    EXPECT_TRUE(script.FeedFrame(3, sink, tilt));
    EXPECT_EQ((std::vector<std::string>{"finger 3 3 11 21"}), sink.calls);
    // Events after the quit are kept and can be counted, so a caller can tell that a script was
    // cut short.
    EXPECT_EQ(1u, script.RemainingCount());
    EXPECT_EQ(9, script.FirstRemainingFrame());
}

TEST(InputScriptFeed, FocusEventsReachTheWindowsFocusCallsInFileOrder)
{
    InputScript script;
    std::string error;
    int line = 0;
    ASSERT_TRUE(script.Parse("2 key-down return\n2 focus-lost\n2 key-up return\n3 focus-gained\n4 focus-lost\n", error, line))
        << error;
    // Extends the recording sink so that the window's calls and the input calls land in one list,
    // which is what makes their order testable.
    struct Calls : RecordingSink
    {
        // The cast holds because the window's user pointer is set below to this same derived
        // object.
        static void Lost(void* self) { static_cast<Calls*>(self)->calls.push_back("lost"); }
        static void Gained(void* self) { static_cast<Calls*>(self)->calls.push_back("gained"); }
    } sink;
    WindowEventSink window;
    window.WillResignActive = Calls::Lost;
    window.DidBecomeActive = Calls::Gained;
    window.user = &sink;
    ScriptedTiltSource tilt;
    // The window is the optional last argument; frame 4 below is fed without it.
    EXPECT_FALSE(script.FeedFrame(2, sink, tilt, &window));
    EXPECT_FALSE(script.FeedFrame(3, sink, tilt, &window));
    // A loss lets go of what is held first, as the window's own does.
    EXPECT_EQ((std::vector<std::string>{"key+ 13", "let go", "lost", "key- 13", "gained"}), sink.calls);
    // Without the window's calls the focus events are dropped.
    EXPECT_FALSE(script.FeedFrame(4, sink, tilt));
    // No new entry, not even a "let go": without a window the whole focus loss is skipped. The
    // event is still used up, so none remain.
    EXPECT_EQ(5u, sink.calls.size());
    EXPECT_EQ(0u, script.RemainingCount());
}

TEST(InputScriptFeed, TheRecorderWritesWhatReplaysToTheSameCalls)
{
    char* buffer = nullptr;
    size_t size = 0;
    // The buffer and size are good to read only after a flush or close, and the buffer is the
    // caller's to free.
    FILE* out = open_memstream(&buffer, &size);
    RecordingSink live;
    // The recorder writes a line and passes the call on to the live sink, so both sides are
    // checked here.
    InputRecorder recorder(out, live);
    // Window events arrive between frames and reach the next one; a tilt
    // sample is polled inside the frame and reaches that frame.
    recorder.BeginFrame(3);
    // Frame 3 has already begun, so these are stamped 4. The system's finger ids are replaced by
    // small touch ids in order of arrival: 0x1234 becomes 0 and 0x9999 becomes 1.
    recorder.Finger(0x1234, 0, 10, 20);
    recorder.Finger(0x9999, 0, 30, 40);
    recorder.Finger(0x1234, 1, 12, 22);
    recorder.MouseMove(1, 1, 0); // no button held: not written
    recorder.BeginFrame(4);
    // Stamped 4, the current frame, while the finger and key calls that follow are stamped 5.
    recorder.Tilt(0.5f, 0, -1);
    recorder.Tilt(0.5f, 0, -1); // unchanged: not written again
    recorder.Finger(0x1234, 3, 12, 22);
    recorder.Key(StringToKey("left shift"), true, false);
    recorder.Text("say \"hi\"\n");
    recorder.MouseButton(0, true, 7, 8, 1);
    recorder.MouseButton(0, false, 7, 8, 1);
    recorder.MouseButton(0, true, 7, 8, 2); // the second click of a double click
    recorder.Focus(false);
    recorder.Focus(true);
    recorder.Quit();
    // Keys and buttons let go after a window's close: the run ends at the
    // quit, so no frame sees them and the replay has nothing after it.
    recorder.Key(StringToKey("left shift"), false, false);
    recorder.MouseButton(0, false, 7, 8, 1);
    recorder.Quit();
    // Closed before the text is read, as the stream may still hold some of it.
    fclose(out);
    const std::string text(buffer, size);
    free(buffer);
    EXPECT_EQ("4 touch-began 0 10 20\n4 touch-began 1 30 40\n4 touch-moved 0 12 22\n4 tilt 0.5 0 -1\n5 touch-ended 0 12 22\n"
              "5 key-down left shift\n5 text \"say \\\"hi\\\"\\n\"\n5 mouse-down 7 8 0\n5 mouse-up 7 8 0\n5 mouse-down 7 8 0 2\n"
              "5 focus-lost\n5 focus-gained\n5 quit\n",
              text);
    // The live sink got more than was written: four finger calls, one move, two keys, one text and
    // four button calls. The move with no button held and the two releases after the quit are
    // among them. Tilt, focus and quit do not go through this sink.
    EXPECT_EQ(12u, live.calls.size());

    InputScript replay;
    std::string error;
    int line = 0;
    ASSERT_TRUE(replay.Parse(text, error, line)) << error;
    RecordingSink sink;
    ScriptedTiltSource tilt;
    replay.FeedFrame(4, sink, tilt);
    // Fed without a window, so the two focus lines add nothing and the double click's second press
    // stays the last call.
    EXPECT_TRUE(replay.FeedFrame(5, sink, tilt));
    // Guards the indexes below: with fewer than four calls the unsigned subtraction would wrap
    // round.
    ASSERT_GE(sink.calls.size(), 4u);
    EXPECT_EQ("text [say \"hi\"\n]", sink.calls[sink.calls.size() - 4]);
    EXPECT_EQ("down 0 7 8 x1", sink.calls[sink.calls.size() - 3]);
    EXPECT_EQ("down 0 7 8 x2", sink.calls.back());
}

TEST(InputScriptFeed, ABeganAndEndedInOneFrameShowBeganThenEndedAndASeventeenthIsIgnored)
{
    TimeFixture time;
    InputManager* input = CreateObjectFromCode<InputManager>();
    SetManagerInContext(ManagerContext::kInputManager, input);
    CreateScreenManager();
    GetScreenManager().SetScreenSize(480, 320);
    // With a scale of 1 the script's points are the slots' positions, so they can be compared
    // directly.
    SetTouchDisplayScale(1.0f);
    InitializeInput();

    // Touch 0 begins and ends within frame 1. Touches 1 to 17 all begin in frame 3, each with its
    // own id as x, so a slot shows which touch it holds.
    std::string text = "1 touch-began 0 10 10\n1 touch-ended 0 10 10\n";
    for (int id = 1; id <= 17; ++id)
        text += "3 touch-began " + std::to_string(id) + " " + std::to_string(id) + " 0\n";
    InputScript script;
    std::string error;
    int line = 0;
    ASSERT_TRUE(script.Parse(text, error, line)) << error;
    ScriptedTiltSource tilt;
    // The real sink this time, because the test is about the touch slots behind it.
    PlayerInput player;
    TouchRecord touch;

    // Fed first and aged second, in each frame. The end arrived in the same frame as the
    // beginning, yet the slot still shows phase 0, so the game does not miss the tap.
    script.FeedFrame(1, player, tilt);
    AgeTouches();
    ASSERT_EQ(1u, GetActiveTouchCount());
    ASSERT_TRUE(GetActiveTouch(0, touch));
    EXPECT_EQ(0, touch.phase);
    // Frame 2 has no events of its own; ageing alone brings out the end that was held back, phase
    // 3.
    script.FeedFrame(2, player, tilt);
    AgeTouches();
    ASSERT_TRUE(GetActiveTouch(0, touch));
    EXPECT_EQ(3, touch.phase);
    script.FeedFrame(3, player, tilt);
    AgeTouches();
    // By now touch 0 has given its slot back, which leaves room for 16 of the 17 new touches.
    EXPECT_EQ(16u, GetActiveTouchCount());
    ASSERT_TRUE(GetActiveTouch(15, touch));
    EXPECT_EQ(16.0f, touch.positionX); // touch 17 found no slot

    // Taken out of the context before it is destroyed, so no later lookup finds a dead manager.
    SetManagerInContext(ManagerContext::kInputManager, nullptr);
    DestroySingleObject(input);
}

// What makes a run repeat: the recorder writes the seed and each step that
// changes, every digit of it, and a window close's quit once; the script
// gives each frame's step back as the very same double.
TEST(InputScriptClock, RecordedStepsAndSeedReplayBitForBit)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    RecordingSink live;
    InputRecorder recorder(out, live);
    // Has no exact binary form, so it comes back equal only if enough digits are written.
    const double third = 1.0 / 3.0;
    // Above 2147483647, so it would not survive a signed 32-bit number on the way.
    recorder.Seed(4000000000u);
    recorder.BeginFrame(1);
    // A step names its own frame, the one after the frame that has begun, so it does not depend on
    // the stamping of input events.
    recorder.Step(2, 0.1);
    recorder.BeginFrame(2);
    recorder.Step(3, 0.1); // unchanged: not written again
    recorder.BeginFrame(3);
    recorder.Step(4, third);
    // A window close arrives as a close and as a quit.
    recorder.Quit();
    // The second quit writes nothing; the text below ends in a single quit line.
    recorder.Quit();
    EXPECT_EQ(0, recorder.GetWriteError());
    fclose(out);
    const std::string text(buffer, size);
    free(buffer);
    // 17 significant digits are enough to bring any double back unchanged, which is why 0.1 is
    // written with its tail.
    EXPECT_EQ("seed 4000000000\n2 step 0.10000000000000001\n4 step 0.33333333333333331\n4 quit\n", text);

    InputScript replay;
    std::string error;
    int line = 0;
    ASSERT_TRUE(replay.Parse(text, error, line)) << error;
    EXPECT_TRUE(replay.HasSeed());
    EXPECT_EQ(4000000000u, replay.GetSeed());
    ASSERT_TRUE(replay.HasSteps());
    // How far the clocks move when frame N ends: frame N + 1's step.
    const struct
    {
        int frame;
        double step;
    } steps[] = {{1, 0.1}, {2, 0.1}, {3, third}, {4, third}, {100, third}};
    // Compared for exact equality on purpose: a step off by one bit would let the clocks drift
    // from the recorded run.
    for (const auto& row : steps)
        EXPECT_EQ(row.step, replay.StepAfterFrame(row.frame)) << "after frame " << row.frame;
    // Steps are not events: only the one quit is fed, and nothing is left.
    RecordingSink sink;
    ScriptedTiltSource tilt;
    for (int frame = 1; frame < 4; ++frame)
        EXPECT_FALSE(replay.FeedFrame(frame, sink, tilt));
    EXPECT_TRUE(replay.FeedFrame(4, sink, tilt));
    EXPECT_EQ(0u, replay.RemainingCount());

    // Frames before the first step line take its step; a script of events
    // alone has neither steps nor a seed, and replays as it always did.
    ASSERT_TRUE(replay.Parse("5 step 0.25\n7 step 0.5\n", error, line)) << error;
    // The first step line is for frame 5, so frame 2 borrows its 0.25.
    EXPECT_EQ(0.25, replay.StepAfterFrame(1));
    EXPECT_EQ(0.25, replay.StepAfterFrame(5));
    // After frame 6 comes frame 7, whose own line says 0.5.
    EXPECT_EQ(0.5, replay.StepAfterFrame(6));
    ASSERT_TRUE(replay.Parse("1 tilt 0 0 -1\n2 quit\n", error, line)) << error;
    // Parsing again also drops the steps and the seed of the previous script.
    EXPECT_FALSE(replay.HasSteps());
    EXPECT_FALSE(replay.HasSeed());
    // One seed only; steps keep to the frame order.
    EXPECT_FALSE(replay.Parse("seed 1\n1 quit\nseed 2\n", error, line));
    EXPECT_EQ("a second seed (the first is on line 1)", error);
    EXPECT_EQ(3, line);
    // Steps are not fed as events, but they share the frame order with them: a quit at frame 4 may
    // not follow a step for frame 5.
    EXPECT_FALSE(replay.Parse("5 step 0.25\n4 quit\n", error, line));
    EXPECT_EQ(2, line);
}

// A recording that cannot be written says why (the first failure), and
// writes nothing more.
TEST(InputScriptClock, ARecordingThatCannotBeWrittenKeepsTheReason)
{
    // On Linux this device opens normally and then refuses each write as if the disk were full.
    FILE* full = fopen("/dev/full", "w");
    ASSERT_NE(nullptr, full);
    RecordingSink live;
    InputRecorder recorder(full, live);
    recorder.Seed(1);
    // Known right after the first line, not at the close, so what is written cannot be left
    // waiting in the stream's buffer.
    EXPECT_EQ(ENOSPC, recorder.GetWriteError());
    recorder.BeginFrame(1);
    recorder.Key(StringToKey("a"), true, false);
    // The first reason stays after further input is recorded.
    EXPECT_EQ(ENOSPC, recorder.GetWriteError());
    // The input still reaches the game.
    EXPECT_EQ(1u, live.calls.size());
    // The stream belongs to the caller, which closes it once the last record has been made.
    fclose(full);
}
