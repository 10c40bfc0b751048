#include "Tools/DataBuilder/ContentScripting.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptAssemblyLoading.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tools/DataBuilder/ContentBuilder.h"

bool ContentNeedsScripting(ContentBuilder& builder, const std::vector<std::string>& outputs)
{
    for (const std::string& name : outputs)
    {
        const ContentDocument* document = builder.FindDocument(name);
        if (document == nullptr)
            continue;
        for (const ContentDocument::Entry& entry : document->entries)
        {
            if (Object::IsDerivedFromClassID(entry.classID, ClassID_MonoBehaviour) || Object::IsDerivedFromClassID(entry.classID, ClassID_MonoScript))
                return true;
        }
    }
    return false;
}

bool StartContentScripting(const std::string& dataDir, const std::vector<std::string>& assemblyNames, std::vector<std::string>& dependencies,
                           std::vector<std::string>& errors)
{
    const std::string managed = AppendPathName(dataDir, "Managed");
    if (!IsScriptingRuntimeInitialized() && !InitializeScriptingRuntime({managed}, managed))
    {
        errors.push_back(managed + ": the managed runtime could not be started");
        return false;
    }
    // Assembly paths are "Managed/<name>" from the engine's current directory,
    // as in the player, which runs from its data folder.
    SetCurrentDirectory(dataDir);
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
    {
        // The runtime reports every engine class the managed assembly does
        // not define yet; the player shows those, the build has no use for them.
        FILE* quiet = fopen("/dev/null", "w");
        SetLogConsoleStreams(quiet, quiet);
        manager = static_cast<MonoManager*>(Object::CreateObjectFromClassID(ClassID_MonoManager, 0, &gDefaultAllocator, kCreateLocked));
        if (manager == nullptr)
        {
            errors.push_back("the MonoManager class is not available");
            return false;
        }
        manager->GetAssemblyNames() = assemblyNames;
        SetManagerInContext(ManagerContext::kMonoManager, manager);
        // The assemblies are read to be recorded: an older record of the
        // data folder has no say over them.
        manager->LoadAssembliesPresent(ScriptAssemblyRecord::kIgnored);
        SetLogConsoleStreams(nullptr, nullptr);
        if (quiet)
            fclose(quiet);
    }
    for (size_t i = 0; i < assemblyNames.size(); ++i)
    {
        // Only files that exist: a missing one would make every build rerun
        // the step, and the player skips it as the builder did.
        std::string path = AppendPathName(managed, assemblyNames[i]);
        if (i != MonoManager::kUnusedAssembly && !assemblyNames[i].empty() && IsFileCreated(path))
            dependencies.push_back(path);
    }
    if (manager->GetImage(MonoManager::kEngineAssembly) == nullptr)
    {
        errors.push_back(AppendPathName(managed, assemblyNames.empty() ? std::string("VexelEngine.dll") : assemblyNames[0]) +
                         ": the engine assembly could not be loaded; script objects cannot be built");
        return false;
    }
    return true;
}
