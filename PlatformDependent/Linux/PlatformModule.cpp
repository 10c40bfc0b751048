/*
 * Turns a bare file name into a full path, opens it with the dynamic loader and hands back one
 * symbol. Open handles are cached by path under one lock, so a later call only repeats the search
 * and the symbol lookup.
 */
#include "PlatformDependent/Linux/PlatformModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

#ifndef VEXEL_MODULE_DIR
#define VEXEL_MODULE_DIR ""
#endif

namespace
{
    std::string ProgramFolder()
    {
        char path[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        if (length <= 0)
            return std::string();
        // readlink writes no terminating zero, so the length bounds the string; "/opt/game/player"
        // then yields "/opt/game".
        const std::string program(path, size_t(length));
        const size_t slash = program.rfind('/');
        return slash == std::string::npos ? std::string() : program.substr(0, slash);
    }
}

std::string PlatformFilePath(const char* fileName)
{
    const char* chosen = getenv("VEXEL_PLAYER_MODULES");
    // Taken without checking that the file exists: a wrong folder here fails rather than falling
    // through.
    if (chosen && *chosen)
        return std::string(chosen) + "/" + fileName;
    const std::string beside = ProgramFolder() + "/" + fileName;
    if (access(beside.c_str(), F_OK) == 0 || *VEXEL_MODULE_DIR == '\0')
        return beside;
    return std::string(VEXEL_MODULE_DIR) + "/" + fileName;
}

void* LoadPlatformModule(const char* fileName, const char* entryName, std::string& error)
{
    static std::mutex lock;
    static std::map<std::string, void*> loaded; // by path: a module is never loaded twice
    std::lock_guard<std::mutex> guard(lock);
    const std::string path = PlatformFilePath(fileName);
    // A reference into the map: a new path starts as null and dlopen fills the slot directly.
    void*& handle = loaded[path];
    if (handle == nullptr)
    {
        // Local: the module's libraries stay out of the way of the player's
        // own symbols.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            const char* reason = dlerror();
            error = std::string("the module ") + fileName + " could not be loaded: " + (reason ? reason : "unknown error");
            // This ends the life of handle, which must not be used afterwards.
            loaded.erase(path);
            return nullptr;
        }
    }
    // Clears any stale error, so the message below belongs to dlsym.
    dlerror();
    void* entry = dlsym(handle, entryName);
    if (entry == nullptr)
    {
        const char* reason = dlerror();
        error = std::string("the module ") + fileName + " has no entry " + entryName + ": " + (reason ? reason : "unknown error");
    }
    return entry;
}
