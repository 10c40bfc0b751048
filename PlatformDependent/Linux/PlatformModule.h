#pragma once
// Modules of our own that carry the heavy system libraries (the movie
// decoder over FFmpeg's libraries, the web view over WebKitGTK), loaded on
// first use so that a player that never plays a movie or shows a page never
// maps them: they more than double what the player loads and slow every
// start-up.
//
// A module (and any program of ours the player starts) is looked for in the
// folder named by VEXEL_PLAYER_MODULES when it is set, else beside the
// running program, else in the build folder the modules were built into. A
// module is loaded once and never unloaded.
#include <string>

// Where a file of ours that goes beside the player is (a module, the
// message box program), by the same search.
std::string PlatformFilePath(const char* fileName);

// The entry point `entryName` of the module `fileName` (e.g.
// "libvexel_movie.so"), or null with the reason: the module's name and what
// the dynamic loader said.
void* LoadPlatformModule(const char* fileName, const char* entryName, std::string& error);
