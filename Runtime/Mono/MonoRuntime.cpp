#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptAssemblyLoading.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/LogTerminal.h"

#include <mono/metadata/profiler.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <mutex>
#include <unordered_set>

namespace
{
    bool gObjectClassReadDirectly = false;

    enum RuntimeState
    {
        kNotStarted,
        kRunning,
        kCleanedUp,
    };

    RuntimeState gRuntimeState = kNotStarted;
    MonoDomain* gRootDomain = nullptr;
    std::vector<std::string> gPlatformAssemblyDirectories;

    // Methods the engine calls through an unmanaged thunk. The JIT inlines a
    // small method into the thunk's wrapper, and an exception thrown there is
    // traced to the wrapper (no file, no line, the method's own frame gone),
    // where the runtime's invoke would show the method. The JIT never inlines
    // a method whose calls a profiler instruments; asking only for exceptional
    // exits, with no handler for them, adds nothing to the normal path.
    std::mutex gKeptFramesMutex;
    std::unordered_set<MonoMethod*> gKeptFrames;

    MonoProfilerCallInstrumentationFlags KeepFrameOfThunkTargets(MonoProfiler*, MonoMethod* method)
    {
        // Asked by the JIT for every method it compiles or considers inlining.
        std::lock_guard<std::mutex> lock(gKeptFramesMutex);
        return gKeptFrames.count(method) != 0 ? MONO_PROFILER_CALL_INSTRUMENTATION_EXCEPTION_LEAVE : MONO_PROFILER_CALL_INSTRUMENTATION_NONE;
    }

    // With VEXEL_PERF_MAP set, each compiled method's code range is written
    // to /tmp/perf-<pid>.map, where perf looks for names of code it finds
    // no symbols for: profiles then show script methods, not bare addresses.
    void WritePerfMapEntry(MonoProfiler*, MonoMethod* method, MonoJitInfo* info)
    {
        static FILE* map = std::fopen(("/tmp/perf-" + std::to_string(getpid()) + ".map").c_str(), "w");
        if (map == nullptr)
            return;
        char* name = mono_method_full_name(method, 1);
        std::fprintf(map, "%lx %x %s\n", (unsigned long)(uintptr_t)mono_jit_info_get_code_start(info),
            (unsigned)mono_jit_info_get_code_size(info), name ? name : "?");
        std::fflush(map);
        mono_free(name);
    }

    int IsPlatformAssemblyCallback(const char* imageName)
    {
        std::string path = imageName ? imageName : "";
        bool platform = IsPlatformAssemblyPath(path);
        // Start-up detail, like the search path: the log file keeps it.
        if (platform)
            PrintConsoleDetail("Platform assembly: %s (this message is harmless)\n", path.c_str());
        else
            PrintConsoleDetail("Non platform assembly: %s (this message is harmless)\n", path.c_str());
        return platform ? 1 : 0;
    }
}

std::string JoinAssemblySearchPath(const std::vector<std::string>& directories)
{
    std::string joined;
    for (size_t i = 0; i < directories.size(); i++)
    {
        if (i != 0)
            joined += ":";
        joined += directories[i];
    }
    return joined;
}

const std::vector<std::string>& GetPlatformAssemblyDirectories()
{
    return gPlatformAssemblyDirectories;
}

bool IsPlatformAssemblyPath(const std::string& path)
{
    std::string normalized = path;
    for (char& c : normalized)
    {
        if (c == '\\')
            c = '/';
    }
    std::string::size_type slash = normalized.rfind('/');
    std::string directory = slash == std::string::npos ? std::string() : normalized.substr(0, slash);
    for (const std::string& platformDirectory : gPlatformAssemblyDirectories)
    {
        if (directory == platformDirectory)
            return true;
    }
    return false;
}

void ApplyScriptSecuritySettings()
{
    // This runtime has no code-access security any more, so there are no
    // switches to turn off; the platform-assembly query is still installed
    // for the runtime's sandboxing mode, which stays disabled.
    mono_security_set_core_clr_platform_callback(IsPlatformAssemblyCallback);
}

namespace
{
// An exception that escapes a thread a script started must end that thread
// only: the runtime's own policy ends the whole process. The runtime takes
// the policy from its configuration.
const char kRuntimeConfiguration[] =
    "<configuration>"
    "<runtime><legacyUnhandledExceptionPolicy enabled=\"1\"/></runtime>"
    "</configuration>";
} // namespace

bool InitializeScriptingRuntime(const std::vector<std::string>& directories, const std::string& configDirectory)
{
    if (gRuntimeState != kNotStarted)
    {
        ErrorString("The managed runtime can be started only once per process");
        return gRuntimeState == kRunning;
    }

    // Start-up detail: a player that keeps its terminal brief leaves it to
    // its log.
    for (size_t i = 0; i < directories.size(); i++)
        PrintConsoleDetail("Mono path[%d] = '%s'\n", (int)i, directories[i].c_str());

    // The class library lives with the installed runtime, so its root stays
    // where the runtime was built to look. The data folder's assemblies are
    // not on the runtime's search path: asked for by name, they come
    // through the gate (ScriptAssemblyLoading.h), which reads and checks
    // them; the runtime would read them unchecked.
    mono_config_parse(nullptr);
    mono_config_parse_memory(kRuntimeConfiguration);
    gPlatformAssemblyDirectories = directories;
    (void)configDirectory;
    // Nothing is compiled ahead of time: the runtime would otherwise look
    // beside each assembly for a native library of its code and load it.
    mono_jit_set_aot_mode(MONO_AOT_MODE_NONE);

    // Suspending threads cooperatively makes invokes slower and aborts in
    // some object-to-text conversions.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 1);
    // Managed float arithmetic is evaluated in double precision and rounded
    // only where a value is stored; the JIT would otherwise compute floats in
    // single precision.
    char floatOption[] = "--optimize=-float32";
    char* options[] = {floatOption};
    mono_jit_parse_options(1, options);
    // Line numbers in exception traces.
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);

    MonoProfilerHandle profiler = mono_profiler_create(nullptr);
    mono_profiler_set_call_instrumentation_filter_callback(profiler, &KeepFrameOfThunkTargets);
    if (std::getenv("VEXEL_PERF_MAP") != nullptr)
        mono_profiler_set_jit_done_callback(profiler, &WritePerfMapEntry);

    gRootDomain = mono_jit_init_version("Vexel Root Domain", "v4.0.30319");
    if (gRootDomain == nullptr)
        return false;
    gRuntimeState = kRunning;
    InstallScriptAssemblyGate(directories);

    MonoObject* probe = reinterpret_cast<MonoObject*>(mono_string_new(gRootDomain, "layout"));
    gObjectClassReadDirectly = ClassOfScriptingObject(probe) == mono_object_get_class(probe);
    gObjectClassReadDirectly = gObjectClassReadDirectly && ClassOfScriptingObject(probe) == mono_get_string_class();
    if (!gObjectClassReadDirectly)
        PrintConsoleMessage("The managed runtime's object layout is not the expected one: classes are asked of the runtime\n");

    mono_thread_set_main(mono_thread_current());
    InstallScriptingObjectBindings();
    RegisterInternalCallList();
    return true;
}

void AttachCurrentThreadToScriptingRuntime()
{
    if (gRuntimeState == kRunning)
        mono_thread_attach(gRootDomain);
}

void DetachCurrentThreadFromScriptingRuntime()
{
    if (gRuntimeState != kRunning)
        return;
    if (MonoThread* thread = mono_thread_current())
        mono_thread_detach(thread);
}

bool IsScriptingRuntimeInitialized()
{
    return gRuntimeState == kRunning;
}

void CleanupScriptingRuntime()
{
    if (gRuntimeState != kRunning)
        return;
    SetLogPreprocessCallback(nullptr);
    SetLogScriptTraceCallback(nullptr);
    // Engine objects outlive the runtime (the persistent manager goes after
    // it): they let go of their wrappers while the runtime can still free the
    // handles, and later objects have none.
    UnbindAllScriptingWrappers();
    RemoveScriptingObjectBindings();
    // Marks the runtime and its threads as shutting down, ends the thread
    // pool and the other managed threads, then frees the root domain.
    mono_jit_cleanup(gRootDomain);
    gRootDomain = nullptr;
    gRuntimeState = kCleanedUp;
}

void* GetUnmanagedThunkKeepingFrames(MonoMethod* method)
{
    if (method == nullptr)
        return nullptr;
    {
        // Before the wrapper is compiled: it is what the method must stay out of.
        std::lock_guard<std::mutex> lock(gKeptFramesMutex);
        gKeptFrames.insert(method);
    }
    return mono_method_get_unmanaged_thunk(method);
}

MonoClass* ClassOfScriptingObject(MonoObject* object)
{
    if (gObjectClassReadDirectly)
        return **reinterpret_cast<MonoClass***>(object);
    return mono_object_get_class(object);
}
