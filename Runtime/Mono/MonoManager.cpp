#include "Runtime/Mono/MonoManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptAssemblyLoading.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <set>

namespace
{
    MonoManagerReloadHooks gReloadHooks = {nullptr, nullptr, nullptr};

}

void SetMonoManagerReloadHooks(const MonoManagerReloadHooks& hooks)
{
    gReloadHooks = hooks;
}

MonoManagerReloadHooks GetMonoManagerReloadHooks()
{
    return gReloadHooks;
}

MonoManager::MonoManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
    ClearCommonScriptingClasses(m_CommonClasses);
    RebuildScriptingClassTable(nullptr);
    SetManagerInContext(ManagerContext::kMonoManager, this);
}

MonoManager::~MonoManager()
{
    if (GetCommonScriptingClassesPtr() == &m_CommonClasses)
    {
        SetCommonScriptingClassesPtr(nullptr);
        SetLoadedScriptImages(nullptr);
        SetEngineScriptingImage(nullptr);
    }
    ClearScriptingClassTable();
    SetLogPreprocessCallback(nullptr);
    SetLogScriptTraceCallback(nullptr);
}

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Scripts, "m_Scripts");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

IMPLEMENT_CLASS(MonoManager)
IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

void MonoManager::WakeUp(int mode)
{
    Super::WakeUp(mode);
    LoadAssembliesPresent(ScriptAssemblyRecord::kChecked);
}

int MonoManager::LoadAssembliesPresent(ScriptAssemblyRecord record)
{
    AssemblyMask requested(m_AssemblyNames.size(), false);
    for (size_t i = 0; i < m_AssemblyNames.size(); i++)
    {
        if (i == kEngineAssembly)
            requested[i] = true;
        else if (i >= kFirstScriptAssembly)
            requested[i] = IsFileCreated(GetAssemblyPath((int)i));
    }
    return ReloadAssemblies(requested, record);
}

std::string MonoManager::GetAssemblyPath(int index) const
{
    if (index < 0 || index >= (int)m_AssemblyNames.size())
        return std::string();
    return AppendPathName("Managed", m_AssemblyNames[index]);
}

MonoImage* MonoManager::GetImage(int index) const
{
    if (index < 0 || index >= (int)m_ScriptImages.size())
        return nullptr;
    return m_ScriptImages[index];
}

void MonoManager::LoadAssemblies(const AssemblyMask& requested, ScriptAssemblyRecord record)
{
    m_LeftOutSaid.clear();
    for (size_t i = 0; i < m_AssemblyNames.size(); i++)
    {
        if (i >= requested.size() || !requested[i])
        {
            if (i < m_ScriptImages.size())
                m_ScriptImages[i] = nullptr;
            continue;
        }
        if (m_ScriptImages.size() < i + 1)
            m_ScriptImages.resize(i + 1, nullptr);
        m_ScriptImages[i] = nullptr;
        m_ScriptImages[i] = LoadScriptAssemblyImage(GetAssemblyPath((int)i), record);
    }
}

void MonoManager::RefuseMismatchedEngineAssembly()
{
    MonoImage* engineImage = GetImage(kEngineAssembly);
    if (engineImage == nullptr)
        return;
    // The engine writes wrapper fields and value types through their native
    // layouts: with an engine assembly built otherwise it would write past
    // managed objects. Such an assembly counts as not loaded. Without an
    // Object class there are no wrappers to write into.
    MonoClass* objectClass = mono_class_from_name(engineImage, "VexelEngine", "Object");
    const bool wrappersMatch = objectClass == nullptr || CheckScriptingWrapperLayout(objectClass);
    const bool valuesMatch = CheckScriptingValueLayouts(engineImage, "VexelEngine");
    // Nor is one without a class or method the engine calls by name (one
    // renamed): each would be said apart, naming no file, and the engine
    // would run on without it.
    const std::string missing = wrappersMatch && valuesMatch ? FirstEngineEntryMissing(engineImage) : std::string();
    if (wrappersMatch && valuesMatch && missing.empty())
        return;
    if (!missing.empty())
        ErrorString("The engine assembly \"" + GetAssemblyPath(kEngineAssembly) + "\" lacks " + missing +
                    ", which the engine uses by name; scripting stays disabled");
    else
        ErrorString("The engine assembly \"" + GetAssemblyPath(kEngineAssembly) + "\" does not match the engine's memory layouts; scripting stays disabled");
    m_ScriptImages[kEngineAssembly] = nullptr;
}

void MonoManager::PublishTables()
{
    SetLoadedScriptImages(&m_ScriptImages);
    SetCommonScriptingClassesPtr(&m_CommonClasses);
    SetEngineScriptingImage(GetImage(kEngineAssembly));
    InstallScriptStackInErrorLogs();
}

int MonoManager::ReloadAssemblies(const AssemblyMask& requested, ScriptAssemblyRecord record)
{
    // A manager read where no managed runtime runs (a tool, or a damaged
    // file's second manager): calling into the runtime would abort.
    if (!IsScriptingRuntimeInitialized())
    {
        ErrorString("The managed runtime is not running: no script assembly is loaded");
        return kEngineAssemblyMissing;
    }
    if (gReloadHooks.finishLoadingAndStopThread)
        gReloadHooks.finishLoadingAndStopThread();
    if (!m_ScriptImages.empty())
        ErrorString("Reload Assembly may not be called multiple times in the player");

    if (gReloadHooks.releaseAllScriptInstances)
        gReloadHooks.releaseAllScriptInstances();
    UnbindAllScriptingWrappers();

    ApplyScriptSecuritySettings();
    LoadAssemblies(requested, record);
    RefuseMismatchedEngineAssembly();

    bool failed = false;
    for (size_t i = 0; i < requested.size() && i < m_AssemblyNames.size(); i++)
    {
        if (!requested[i] || GetImage((int)i) != nullptr)
            continue;
        failed = true;
        // A refusal already said names the file and why: the same failure
        // again, without the why, would be a second line for one cause.
        if (WasScriptAssemblyRefusalSaid(GetAssemblyPath((int)i)))
            continue;
        std::string message = "Loading script assembly \"" + GetAssemblyPath((int)i) + "\" failed!";
        LogStringWithLocation(message, 0, __FILE__, __LINE__, kAssetImportError | kLog, GetInstanceID());
    }

    mono_gc_collect(mono_gc_max_generation());

    PublishTables();
    MonoImage* engineImage = GetImage(kEngineAssembly);
    if (engineImage != nullptr)
    {
        RebuildScriptingClassTable(engineImage);
        FillCommonScriptingClasses(m_CommonClasses, m_ScriptImages, GetScriptingClassForClassID(ClassID_MonoBehaviour));
        SetScriptingProjectFolder(m_ScriptImages);
        if (Object::FindAllDerivedObjects(ClassID_MonoBehaviour, nullptr) != 0)
            ErrorString("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
        if (Object::FindAllDerivedObjects(ClassID_MonoScript, nullptr) != 0)
            ErrorString("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");
        if (gReloadHooks.createGUIStateIDList)
            gReloadHooks.createGUIStateIDList();
        return failed ? kSomeAssemblyFailed : kAssembliesLoaded;
    }

    for (MonoImage*& image : m_ScriptImages)
        image = nullptr;
    RebuildScriptingClassTable(nullptr);
    ClearCommonScriptingClasses(m_CommonClasses);
    SetEngineScriptingImage(nullptr);
    return kEngineAssemblyMissing;
}

int MonoManager::GetAssemblyIndexFromName(const std::string& name) const
{
    for (size_t i = 0; i < m_AssemblyNames.size(); i++)
    {
        if (m_AssemblyNames[i] == name)
            return (int)i;
    }
    return -1;
}

int MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    for (size_t i = 0; i < m_ScriptImages.size(); i++)
    {
        if (m_ScriptImages[i] == image)
            return (int)i;
    }
    return -1;
}

MonoClass* MonoManager::FindClassInAssemblies(const char* nameSpace, const char* className) const
{
    return FindClassInImages(m_ScriptImages, nameSpace, className);
}

MonoClass* MonoManager::GetScriptClass(const std::string& className, const std::string& nameSpace, const std::string& assemblyName)
{
    // Without a managed runtime there are no classes to find, and asking the
    // runtime would abort.
    if (!IsScriptingRuntimeInitialized())
        return nullptr;
    MonoImage* image = nullptr;
    int index = GetAssemblyIndexFromName(assemblyName);
    if (index != -1)
    {
        image = GetImage(index);
        // An assembly left out (its file missing, or refused as damaged) is
        // said once, by name: otherwise each of its scripts only reads as a
        // class that does not match the file that uses it.
        const std::string path = GetAssemblyPath(index);
        if (image == nullptr && index >= kFirstScriptAssembly && m_LeftOutSaid.insert(path).second)
        {
            if (!IsFileCreated(path))
                ErrorString("The script assembly \"" + path + "\" is missing: its scripts (such as '" + className + "') cannot run");
            else
            {
                // Why it was refused, where that was said as it was loaded
                // (a data builder keeps the runtime's start-up quiet): an
                // assembly it needs that is missing is named, not blamed on
                // this one.
                const std::string refusal = ScriptAssemblyRefusal(path);
                ErrorString("The script assembly \"" + path + "\" was not loaded (" + (refusal.empty() ? std::string("it is damaged") : refusal) +
                            "): its scripts (such as '" + className + "') cannot run");
            }
        }
    }
    else
    {
        MonoAssemblyName* name = mono_assembly_name_new(assemblyName.c_str());
        if (name == nullptr)
            return nullptr;
        MonoAssembly* assembly = mono_assembly_loaded(name);
        mono_assembly_name_free(name);
        mono_free(name);
        if (assembly)
            image = mono_assembly_get_image(assembly);
    }
    if (image == nullptr)
        return nullptr;
    return mono_class_from_name(image, nameSpace.c_str(), className.c_str());
}

bool MonoManager::IsScriptAssemblyLeftOut(const std::string& assemblyName) const
{
    const int index = GetAssemblyIndexFromName(assemblyName);
    return index >= kFirstScriptAssembly && GetImage(index) == nullptr;
}

bool MonoManager::IsScriptAssemblyRefused(int index) const
{
    return index >= kFirstScriptAssembly && index < (int)m_AssemblyNames.size() && !m_AssemblyNames[index].empty() &&
           GetImage(index) == nullptr && IsFileCreated(GetAssemblyPath(index));
}

MonoManager& GetMonoManager()
{
    return static_cast<MonoManager&>(GetManagerFromContext(ManagerContext::kMonoManager));
}

MonoManager* GetMonoManagerPtr()
{
    return static_cast<MonoManager*>(GetManagerPtrFromContext(ManagerContext::kMonoManager));
}
