#pragma once
// The files the player reads because the command line names them (the
// input script, the data folder's files), read or checked in one place so
// that no kind of source can hold the player or exhaust it:
// - a file is read up to a bound on its size;
// - a pipe or a device (a FIFO, /dev/zero, a terminal) is read without
//   blocking, up to the same bound and a bound on time, and a signal ends
//   the wait at once;
// - a folder, a socket or anything unreadable is refused with the path and
//   the reason.
#include <csignal>
#include <cstddef>
#include <string>

struct PlayerSourceLimits
{
    // More bytes than this and the source is refused.
    size_t maxBytes = 32u << 20;
    // A pipe or a device that has not ended within this is refused.
    double maxSeconds = 10.0;
};

enum PlayerSourceResult
{
    kPlayerSourceRead,
    // `error` says why; a start-up that needs it fails (status 1).
    kPlayerSourceRefused,
    // The flag the caller passed was set (a signal) while waiting.
    kPlayerSourceInterrupted,
};

// Reads the whole of PATH into `content`. `what` names the source in the
// reason ("an input script"). `stop` (may be null) is polled while a pipe
// or a device is waited for.
PlayerSourceResult ReadPlayerSource(const std::string& path, const char* what, const PlayerSourceLimits& limits,
                                    const volatile sig_atomic_t* stop, std::string& content, std::string& error);

// The data folder's own files (those directly in it and in Managed/) must
// be files the engine can read whole: a pipe, a device or a socket in the
// folder, a folder in the place of a data file, an unreadable data file or
// one larger than `maxBytes` is named with the reason. "" when all is well
// (a folder that is not there is left to the start-up, which says so).
std::string CheckDataFolderSources(const std::string& folder, size_t maxBytes);
