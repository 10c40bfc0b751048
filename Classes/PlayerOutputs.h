#pragma once
// The player's output files (--record-input, --screenshot, --frame-times,
// --log and the --screenshot-every folder), owned as one set: every output
// is checked before the run starts, against what its path names, against
// the others and against the input script, and nothing is changed before
// every check has passed. What a path names decides how it is written:
// - a device, a pipe or a descriptor of the player (/dev/null, a FIFO,
//   /dev/stdout, /proc/self/fd/1) is opened at the start, without waiting
//   for a pipe's reader (a pipe no one reads is refused), held for the whole
//   run and written in place; a descriptor that leads to a file or a pipe is
//   that file or pipe when outputs are compared (only a terminal or another
//   device is shared by outputs);
// - a link is followed to the file it names, which is written (the link
//   stays);
// - a file (or a new one) must be in a folder where a new file can be made:
//   the log is written in place from the start; the recording is kept in
//   memory until start-up has gone through, then written whole as a new
//   file in place of the old (DurableFile.h), which it goes on growing; the
//   frame times and the pictures are written whole, so that a failed write
//   leaves the old file and nothing else.
// No output is made or replaced inside the game's stored data, nor is a
// stored file written through another name of it (a hard link).
// Every write and every close is checked: a lost output is said, with its
// file and the system's reason, and never passes for a written one.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

enum PlayerOutput
{
    kRecordingOutput,
    kScreenshotOutput,
    kFrameTimesOutput,
    kLogOutput,
    kScreenshotSeriesOutput, // the folder
    kPlayerOutputCount
};

struct PlayerOutputRequest
{
    // As given on the command line (relative to the current folder); empty:
    // not asked for.
    std::string paths[kPlayerOutputCount];
    // The input script the run replays: no output may be it.
    std::string inputScript;
    // The folders the game keeps its own files in (its data and cache
    // homes): no output may be made or replaced inside them.
    std::vector<std::string> storedFolders;
};

class PlayerOutputs
{
public:
    PlayerOutputs() = default;
    PlayerOutputs(const PlayerOutputs&) = delete;
    PlayerOutputs& operator=(const PlayerOutputs&) = delete;
    ~PlayerOutputs();

    // Checks every output, then makes the series folder, puts the log in
    // place and holds what must be held from now on. Empty, or the line that
    // refuses the run (its status is 2); then nothing was changed.
    std::string Open(const PlayerOutputRequest& request);

    bool Has(PlayerOutput output) const { return !m_Outputs[output].given.empty(); }
    // The path as given, and made absolute.
    const std::string& GetGivenPath(PlayerOutput output) const { return m_Outputs[output].given; }
    const std::string& GetPath(PlayerOutput output) const { return m_Outputs[output].absolute; }

    // Line-buffered; null without --log.
    FILE* GetLogStream() const { return m_Outputs[kLogOutput].stream; }
    // Null without --record-input. Kept in memory until CommitRecording.
    FILE* GetRecordingStream() const { return m_Outputs[kRecordingOutput].stream; }
    // Start-up went through: the recording replaces its file.
    void CommitRecording();

    // The frame times, written whole: "" or the line that says why not.
    std::string WriteFrameTimes(const std::string& text);
    // The pictures' writer (the screenshot service's): 0 or the errno.
    int WritePicture(const std::string& path, const void* data, size_t size);
    // Ends the recording: "" or the line that says it was lost (never for a
    // run that did not start: its file was not touched). `recorderError` is
    // the first failure the recorder saw.
    std::string CloseRecording(int recorderError);
    // Ends the log, last: "" or the line that says it lost lines.
    std::string CloseLog();

private:
    struct Stream;
    struct Output
    {
        std::string given;
        std::string absolute;
        // What the path leads to, links followed.
        std::string target;
        int kind = 0;
        // A device, pipe or descriptor held from the start; -1: none.
        int held = -1;
        FILE* stream = nullptr;
        Stream* cookie = nullptr;
    };
    std::string Check(PlayerOutput output, std::string& identity, std::string& location);
    void CloseHeld();

    Output m_Outputs[kPlayerOutputCount];
    bool m_RecordingCommitted = false;
};
