#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
// Start-up and shutdown of the runtime, the class-ID table and the calls by
// name come with the manager's header.
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptAssemblyLoading.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <string>
#include <set>
#include <vector>

// The project's script assemblies: their names (index 0 the engine's managed
// assembly, index 1 never loaded, 2 and up the script assemblies), the loaded
// images, and the tables built from the engine assembly (class ID to managed
// class, common classes and methods). Read from the global-manager data;
// its wake-up loads the assemblies. Reloading at run time is not supported.
class MonoManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(MonoManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(MonoManager)
public:
    enum
    {
        kEngineAssembly = 0,
        kUnusedAssembly = 1,
        kFirstScriptAssembly = 2,
    };
    enum ReloadResult
    {
        kAssembliesLoaded = 0,
        kSomeAssemblyFailed = 1,
        kEngineAssemblyMissing = 2,
    };
    // One flag per entry of the assembly names.
    typedef std::vector<bool> AssemblyMask;

    MonoManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~MonoManager() override;

    // Loads the engine's assembly and the script assemblies whose files are
    // there, the data folder's record checked.
    void WakeUp(int mode) override;
    // The same, for a tool that reads the assemblies it is about to record.
    int LoadAssembliesPresent(ScriptAssemblyRecord record);

    int ReloadAssemblies(const AssemblyMask& requested, ScriptAssemblyRecord record);

    MonoClass* GetScriptClass(const std::string& className, const std::string& nameSpace, const std::string& assemblyName);
    // Whether the script assembly of that name is one of this manager's that
    // was left out (its file missing, or refused as damaged): its scripts'
    // classes are missing through no fault of the files that use them.
    bool IsScriptAssemblyLeftOut(const std::string& assemblyName) const;
    // Whether the script assembly of that index was there but not loaded:
    // refused as damaged, as not the one the data was built with, or for an
    // assembly it needs.
    bool IsScriptAssemblyRefused(int index) const;
    int GetAssemblyIndexFromName(const std::string& name) const;
    int GetAssemblyIndexFromImage(MonoImage* image) const;
    MonoClass* FindClassInAssemblies(const char* nameSpace, const char* className) const;
    // "Managed/<name>": where the file of an assembly index lies, relative to
    // the engine's current directory.
    std::string GetAssemblyPath(int index) const;

    MonoImage* GetImage(int index) const;
    int GetImageCount() const { return (int)m_ScriptImages.size(); }
    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }

    std::vector<std::string>& GetAssemblyNames() { return m_AssemblyNames; }
    std::vector<PPtr<Object>>& GetScripts() { return m_Scripts; }

private:
    void LoadAssemblies(const AssemblyMask& requested, ScriptAssemblyRecord record);
    void PublishTables();
    void RefuseMismatchedEngineAssembly();

    // References to the project's script assets.
    std::vector<PPtr<Object>> m_Scripts;
    std::vector<std::string> m_AssemblyNames;
    std::vector<MonoImage*> m_ScriptImages;
    CommonScriptingClasses m_CommonClasses;
    // The left-out assemblies already said since the assemblies were last
    // loaded: a reload that leaves one out again says so again.
    std::set<std::string> m_LeftOutSaid;
};

MonoManager& GetMonoManager();
MonoManager* GetMonoManagerPtr();

// What a reload needs of subsystems outside the bridge; each installs its
// part, and a missing part is skipped.
struct MonoManagerReloadHooks
{
    // The preload manager finishes every operation and stops its thread.
    void (*finishLoadingAndStopThread)();
    // Every script component releases its script instance.
    void (*releaseAllScriptInstances)();
    // The GUI state makes its managed control-ID list (with
    // NewScriptingObjectWithNativePointer and the IDList class).
    void (*createGUIStateIDList)();
};
void SetMonoManagerReloadHooks(const MonoManagerReloadHooks& hooks);
MonoManagerReloadHooks GetMonoManagerReloadHooks();
