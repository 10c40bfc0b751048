/*
 * Fills the manager context from the main data file and explains in words why a file or a manager
 * could not be had. PreloadGlobalManagers loads the few managers needed early and stops at the
 * first failure; PlayerLoadGlobalManagers goes through all global slots, substitutes defaults for
 * absent managers and then has ValidateManagerContext rebuild the context from the objects in
 * memory. Both take a slot's object from local ID slot + 1. Errors travel as strings, and an empty
 * string means success.
 */
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlatformPrefs.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace
{
    // Loaded in this order. The player settings must stay ahead of the quality settings, whose
    // waking reads preferences stored under the product name.
    const int kPreloadSlots[] = {
        ManagerContext::kPlayerSettings, ManagerContext::kInputManager, ManagerContext::kBuildSettings,
        ManagerContext::kRenderManager, ManagerContext::kQualitySettings,
    };

    // Takes a format with exactly one %i. Results over 95 characters are cut, so callers append
    // paths and class names afterwards instead of passing them through here.
    std::string Format(const char* format, int slot)
    {
        char buffer[96];
        snprintf(buffer, sizeof(buffer), format, slot);
        return buffer;
    }

    // Local IDs start at 1, so slot 0 is object 1 and slot 13 is object 14. The class of the
    // result is not checked here; callers must do that.
    Object* LoadManagerObject(const std::string& path, int slot)
    {
        PersistentManager* pm = GetPersistentManager();
        if (pm == nullptr)
            return nullptr;
        return ResolveReferenceInstanceID(pm->InstanceIDForPathAndLocalID(path, slot + 1));
    }
}

namespace
{
    // Names the file and why its manager could not be had, so a damaged or
    // wrong data folder can be told from a missing manager.
    std::string PreloadFailureCause(const std::string& path, int slot, int expectedClassID)
    {
        std::string cause = " from \"" + path + "\": ";
        PersistentManager* pm = GetPersistentManager();
        const int localID = slot + 1;
        // Read before the null test below, so it needs its own guard; -1 stands for no stored
        // object.
        const int stored = pm ? pm->ClassIDOfStoredObject(path, localID) : -1;
        const char* expected = Object::ClassIDToString(expectedClassID);
        if (pm == nullptr)
            return cause + "no data files are open";
        // A file that cannot be used at all explains every later symptom, so it is ruled out
        // before the single object is examined.
        if (const std::string unreadable = DataFileFailureCause(path); !unreadable.empty())
            return cause + unreadable;
        if (stored == -1)
            return cause + Format("it holds no object at local ID %i", localID) + " (the " + (expected ? expected : "manager") + ")";
        if (!Object::IsDerivedFromClassID(stored, expectedClassID))
        {
            const char* found = Object::ClassIDToString(stored);
            return cause + Format("the object at local ID %i is of class ", localID) + (found ? found : std::to_string(stored)) +
                   ", not " + (expected ? expected : "a manager");
        }
        // What remains: the file opens and lists an object of a fitting class, yet loading it
        // failed.
        return cause + Format("the object at local ID %i could not be read (damaged)", localID);
    }
}

// Existence is tested first, so that a missing file gets its own message and not the system's
// refusal text.
std::string DataFileFailureCause(const std::string& path)
{
    PersistentManager* pm = GetPersistentManager();
    if (pm == nullptr)
        return "no data files are open";
    if (!IsFileCreated(path))
        return "the file does not exist";
    pm->Lock();
    const bool opens = pm->OpenSerializedFile(path) != nullptr;
    pm->Unlock();
    if (!opens)
    {
        // Asked only after the data file failed to open: if the system refuses too, the content is
        // not to blame.
        if (const std::string refused = FileOpenRefusal(path); !refused.empty())
            return "the file could not be opened: " + refused;
        return "the file could not be read (truncated, damaged or not a data file)";
    }
    return std::string();
}

// Tries a plain open and closes it at once, independent of the data file format. A missing file
// also counts as a refusal, so callers test for existence beforehand.
std::string FileOpenRefusal(const std::string& path)
{
    PersistentManager* pm = GetPersistentManager();
    const std::string absolute = pm != nullptr ? pm->AbsolutePathOf(path) : PathToAbsolutePath(path);
    const int fd = open(absolute.c_str(), O_RDONLY | O_CLOEXEC);
    // errno is read straight after the failed open, before another call can change it.
    if (fd < 0)
        return std::strerror(errno);
    close(fd);
    return std::string();
}

// Stops at the first manager that fails; those loaded before it stay in the context.
std::string PreloadGlobalManagers(const std::string& path)
{
    ManagerContext& context = GetManagerContext();
    for (int slot : kPreloadSlots)
    {
        Object* manager = LoadManagerObject(path, slot);
        SetManagerInContext(slot, manager);
        // The cast to PlayerSettings below relies on this class test having passed.
        if (manager == nullptr || !manager->IsDerivedFrom(context.m_ManagerClassIDs[slot]))
        {
            // Clears the slot so that an object of the wrong class is not left serving as the
            // manager.
            SetManagerInContext(slot, nullptr);
            return Format("Could not preload global game manager #%i", slot) + PreloadFailureCause(path, slot, context.m_ManagerClassIDs[slot]);
        }
        // The quality settings read "VexelGraphicsQuality" from the
        // preferences when they wake, and the preferences live under the
        // product's name.
        if (slot == ManagerContext::kPlayerSettings)
            SetPlatformPrefsProductName(static_cast<PlayerSettings*>(manager)->productName);
    }
    return std::string();
}

// An absent manager gets defaults, but one that is stored and cannot be loaded, or has the wrong
// class for its slot, is an error. Without a persistent manager every slot with a class gets
// defaults.
std::string PlayerLoadGlobalManagers(const std::string& path)
{
    ManagerContext& context = GetManagerContext();
    PersistentManager* pm = GetPersistentManager();
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int classID = context.m_ManagerClassIDs[slot];
        // A class ID of -1 marks a slot without a manager class; it is emptied.
        if (classID == -1)
        {
            SetManagerInContext(slot, nullptr);
            continue;
        }
        const int stored = pm ? pm->ClassIDOfStoredObject(path, slot + 1) : -1;
        if (stored == -1 || !Object::IsDerivedFromClassID(stored, ClassID_GlobalGameManager))
        {
            SetManagerInContext(slot, CreateDefaultManager(classID));
            continue;
        }
        Object* manager = LoadManagerObject(path, slot);
        if (manager == nullptr || !manager->IsDerivedFrom(classID))
            return Format("Could not load global game manager #%i\n", slot);
        SetManagerInContext(slot, manager);
    }

    // Runs after the loop, since it counts the managers in memory and would report those not yet
    // created as missing.
    std::string error = ValidateManagerContext();
    if (!error.empty())
        return "PlayerLoadGlobalManagers: " + error + "\n";
    if (pm)
        pm->ReserveLowInstanceIDs();
    return std::string();
}

// Empties each slot and refills it only if exactly one loaded object derives from its class.
// Global slots with none or several stay empty and add to the error; level slots never add an
// error.
std::string ValidateManagerContext()
{
    std::vector<Object*> managers;
    Object::FindAllDerivedObjectPointers(ClassID_GameManager, &managers);

    ManagerContext& context = GetManagerContext();
    std::string error;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        // Saved before the slot is cleared, as it is the fallback for a level slot with
        // duplicates.
        Object* previous = context.m_Managers[slot];
        SetManagerInContext(slot, nullptr);
        const int classID = context.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        Object* found = nullptr;
        int count = 0;
        for (Object* manager : managers)
        {
            if (manager->IsDerivedFrom(classID))
            {
                found = manager;
                ++count;
            }
        }
        if (count == 1)
            SetManagerInContext(slot, FindObjectByInstanceID(found->GetInstanceID()));
        else if (slot >= ManagerContext::kGlobalManagerCount)
        {
            // A level's duplicates were reported when the level was read and
            // one was chosen to serve; an empty slot would leave the level
            // without the manager (and the collector would then unload both).
            if (count > 1 && previous != nullptr && previous->IsDerivedFrom(classID))
                SetManagerInContext(slot, previous);
        }
        else
        {
            const char* name = Object::ClassIDToString(classID);
            // Each fragment starts with a space so that several can be joined, as in " Missing A
            // Missing B".
            error += count == 0 ? " Missing " : " Too many instances of ";
            error += name ? name : "";
        }
    }
    return error;
}

// Returns null if the object cannot be created. The caller has to put the result into a slot; this
// function does not.
Object* CreateDefaultManager(int classID)
{
    Object* manager = Object::CreateObjectFromClassID(classID, 0, nullptr, kCreateLocked);
    if (manager == nullptr)
        return nullptr;
    // Defaults come before waking, so that WakeUp sees initialized values and a reset cannot
    // overwrite what waking has read.
    manager->ResetToDefaults();
    manager->WakeUp(0);
    const char* name = Object::ClassIDToString(classID);
    manager->SetName(name ? name : "");
    return manager;
}
