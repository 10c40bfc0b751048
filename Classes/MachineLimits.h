#pragma once
// Every limit of the machine a start of the player must fit in, read in one
// place: open files, the size of a file, the data segment, the address
// space (the threads' and processes' limit is the threads' own check). A
// start needs a known amount of each, measured for this machine, this
// window's size and this data folder; the first that cannot be met is said
// in one line naming the limit, its ulimit flag, its value and the need,
// before anything starts. What the machine refuses later (an allocation, a
// write past the file size) comes back to the code that asked, or ends the
// run with the same words, never by a signal.
#include <string>
#include <vector>

namespace machine_limits
{
    // What a start is: its window (headless, it renders offscreen at the
    // same size), its data folder, and how many threads it runs at once.
    struct StartShape
    {
        bool headless = true;
        int width = 0;  // 0: the data's own size, not known yet
        int height = 0;
        std::string dataFolder;
        int threads = 0;
        // A picture of the screen is to be written (--screenshot, -every).
        bool screenshots = false;
    };

    enum class Limit
    {
        kOpenFiles,
        kFileSize,
        kDataSegment,
        kAddressSpace,
    };

    // A limit as read (0: none) and what a start needs of it.
    struct Reading
    {
        Limit limit;
        unsigned long long value;
        unsigned long long need;
    };

    // At the very start of the program, before any library runs: a write
    // past the file-size limit returns EFBIG to its writer (which says it
    // and keeps its file as it was) rather than killing the process with
    // SIGXFSZ; under a memory limit one allocator arena serves every thread,
    // so that what a start maps can be told; and any refused allocation,
    // whatever limit refused it (ulimit -v, -d, a limit lowered from outside
    // during the run, or none at all: the machine's memory), calls `end`
    // rather than throwing where nothing catches.
    void PrepareAtProgramStart(void (*end)());

    // What a start needs of each limit, as measured here and now.
    unsigned long long OpenFilesNeed(const StartShape& shape, unsigned long long openNow);
    unsigned long long FileSizeNeed(const StartShape& shape);
    // The window's buffers: what a frame of this size holds, in the GL
    // driver's surfaces, the display's image and a picture of the screen.
    unsigned long long WindowBuffersNeed(const StartShape& shape);

    // The limits and their needs: open files and a file's size (read before
    // anything opens: their need counts the descriptors open then), or,
    // with `memory`, the address space and the data segment (their needs
    // count what is mapped when they are read: read them last, just before
    // the engine starts).
    std::vector<Reading> Read(const StartShape& shape, bool memory);

    // "the <limit> (RLIMIT_…, ulimit -…) is <value>, and a start here needs
    // <need>" for the first reading whose value is below its need; empty
    // when every one is met.
    std::string FirstUnmet(const std::vector<Reading>& readings);
    std::string Words(const Reading& reading);

    // From the memory check on: the needs just read are kept for a refused
    // allocation's words, with a spare room for them, let go of by
    // ReleaseSpare.
    void KeepForRefusal(const std::vector<Reading>& readings);
    void ReleaseSpare();
    // Why an allocation was refused, as the limits stand now: the memory
    // limit that is set with its need, or the system's words.
    std::string RefusedAllocationWords();
}
