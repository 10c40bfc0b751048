/*
 * Runs the managed runtime over one assembly in a child process and turns the way that child ended
 * into a verdict. RunAssemblyProbe is the child's side: it prints a marked line before each stage
 * and each item, then does the work that may end the process. ProbeAssemblyFile is the parent's
 * side: it spawns the child, keeps the tail of its output and reads the exit status, with the last
 * marked lines as the explanation. ProbeAssemblyRemembered puts a cache of verdicts in front of
 * that, and AssemblyReadWholeIfUnvouched lets a process ask through it once
 * SetProbingUnvouchedAssemblies has switched it on. The marks and the exit statuses are the whole
 * protocol between the two sides, so both must change together.
 */
#include "Runtime/Mono/AssemblyProbe.h"
#include "Runtime/Mono/GenericInstantiator.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptAssemblyLoading.h"
#include "Runtime/Utilities/DataRecord.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Misc/PlatformPrefs.h"

#include <mono/metadata/row-indexes.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

extern char** environ;

// A const at namespace scope would be private to this source file; the extern declaration in the
// included header is what gives it external linkage.
const char kAssemblyProbeProgram[] = "vexel-assembly-probe";

namespace
{
    // The line the probe writes before each stage, and what it is at.
    const char kStageMark[] = "vexel-assembly-probe: stage: ";
    // The parent cuts the text right after the mark, so the trailing space belongs to it. The
    // child must print the item on the same line.
    const char kAtMark[] = "vexel-assembly-probe: at: ";
    const char kRefusedMark[] = "vexel-assembly-probe: refused: ";

    // The common ends of a crashed runtime by name, the rest by number: 15 gives "signal 15".
    std::string SignalName(int number)
    {
        switch (number)
        {
            case SIGABRT: return "SIGABRT";
            case SIGSEGV: return "SIGSEGV";
            case SIGBUS: return "SIGBUS";
            case SIGILL: return "SIGILL";
            case SIGFPE: return "SIGFPE";
            case SIGKILL: return "SIGKILL";
            default: return "signal " + std::to_string(number);
        }
    }

    // Text a refusal can carry: the probe's lines are the runtime's and may
    // hold any byte.
    std::string Printable(const std::string& text)
    {
        std::string out;
        for (unsigned char c : text)
            out += c >= 0x20 && c < 0x7f ? char(c) : '?';
        return out;
    }

    // Searches from the end, since the child prints a mark many times and only the latest tells
    // where it was. With "stage: loading it" followed by "stage: done" the result is "done". If
    // the process died before the newline, find gives npos and substr takes all that is left.
    // Empty when the mark was never printed.
    std::string LastLineAfter(const std::string& output, const char* mark)
    {
        const size_t at = output.rfind(mark);
        if (at == std::string::npos)
            return std::string();
        const size_t from = at + strlen(mark);
        return Printable(output.substr(from, output.find('\n', from) - from));
    }
}

std::string FindAssemblyProbe()
{
    // A set variable decides alone: when it names something that cannot be executed the answer is
    // empty, and the folders are not searched.
    if (const char* given = getenv("VEXEL_ASSEMBLY_PROBE"))
        return access(given, X_OK) == 0 ? std::string(given) : std::string();
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    // Looks in the program's own folder and then three above it: /b/tools/x, /b/tools, /b and /.
    // The count is what ends the walk at the root, whose parent is itself and never empty. An
    // unreadable link sets ec and skips the loop.
    for (int up = 0; !ec && up < 4 && !folder.empty(); ++up, folder = folder.parent_path())
    {
        const std::filesystem::path candidate = folder / kAssemblyProbeProgram;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return std::string();
}

// Every failure before the child exists gives kNotProbed, which says nothing about the assembly.
// Once it runs, the result is one of the other three. Each early return has to undo what was made
// so far: the scratch folder, then the pipe.
AssemblyProbeVerdict ProbeAssemblyFile(const std::string& path, std::string& reason, int seconds)
{
    reason.clear();
    const std::string program = FindAssemblyProbe();
    if (program.empty())
    {
        reason = std::string("no ") + kAssemblyProbeProgram + " beside the program";
        return AssemblyProbeVerdict::kNotProbed;
    }
    // The runtime writes its crash reports into the folder it runs in: one
    // of the probe's own, removed after.
    char scratchTemplate[] = "/tmp/vexel-assembly-probe-XXXXXX";
    // mkdtemp writes the chosen name over the X's, which is why the template is a writable array
    // and is copied to a string only afterwards.
    if (mkdtemp(scratchTemplate) == nullptr)
    {
        reason = "no temporary folder for the probe";
        return AssemblyProbeVerdict::kNotProbed;
    }
    const std::string scratch = scratchTemplate;
    // The child works in another folder, where a relative path would name a different file.
    // Normalising is lexical only, so a symbolic link in the path is kept and the assembly's
    // folder stays the one it was given in.
    const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
    int pipeEnds[2];
    // Close-on-exec keeps both original descriptors out of the started program. The copies made by
    // dup2 below do not inherit the flag, so the child holds the write end as its outputs only.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
    {
        std::filesystem::remove_all(scratch);
        reason = "no pipe for the probe";
        return AssemblyProbeVerdict::kNotProbed;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both outputs go into one pipe, so whatever the runtime prints on the error stream is drained
    // too and cannot block the child on a full pipe.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    // The child gets an empty input of its own and cannot take or wait for the caller's.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The probe runs in its scratch folder (spawn has no chdir before
    // glibc 2.29's non-portable one): the program changes to it itself.
    std::vector<std::string> arguments = {program, absolute, scratch};
    // The pointers lead into the strings of `arguments`, which must stay unchanged and alive until
    // the spawn returns. The list ends with a null, as exec requires.
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    // posix_spawn returns the error number itself, so the message below is made from `spawned` and
    // not from errno.
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go: while it is open, read would never report the
    // end of the output.
    close(pipeEnds[1]);
    if (spawned != 0)
    {
        close(pipeEnds[0]);
        std::filesystem::remove_all(scratch);
        reason = std::string(kAssemblyProbeProgram) + " could not be started: " + strerror(spawned);
        return AssemblyProbeVerdict::kNotProbed;
    }
    // Its whole output, until it ends or its time is up.
    std::string output;
    // The steady clock does not move when the system's time is set, so the limit holds through
    // such a change.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool late = false;
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
        {
            late = true;
            // The child has not been waited for yet, so its number cannot have passed to another
            // process. The waitpid below collects it.
            kill(child, SIGKILL);
            break;
        }
        pollfd wait = {pipeEnds[0], POLLIN, 0};
        // Waits for at most a second at a time, and for less near the end: with 350 ms left it
        // polls for 350. A timeout only leads back to the deadline check.
        const int ready = poll(&wait, 1, int(std::min<long long>(left, 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the stream: no process holds the write end any more.
        if (got <= 0)
            break;
        // Only the end matters: the last stage and what it was at.
        output.append(buffer, size_t(got));
        // Past 1 MiB the text is cut to its last 512 KiB. Cutting to half the limit, not to the
        // limit itself, keeps the erase from running on every later read.
        if (output.size() > (1u << 20))
            output.erase(0, output.size() - (1u << 19));
    }
    close(pipeEnds[0]);
    int status = 0;
    // Waits again when a signal interrupts the call, as status is only filled in once the child
    // has been collected.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // Only now, with the child gone, can nothing more be written into the folder.
    std::filesystem::remove_all(scratch);

    // `late` is tested first, so running out of time is reported as such and not as the SIGKILL
    // sent above.
    if (!late && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return AssemblyProbeVerdict::kIntact;
    // Only status 2 is a refusal. Any other non-zero status falls through to kStopped, such as the
    // 3 returned when the runtime does not start: "the runtime stopped (status 3) while starting
    // the runtime".
    if (!late && WIFEXITED(status) && WEXITSTATUS(status) == 2)
    {
        reason = LastLineAfter(output, kRefusedMark);
        if (reason.empty())
            reason = "the runtime would not load it";
        return AssemblyProbeVerdict::kRefused;
    }
    const std::string stage = LastLineAfter(output, kStageMark);
    const std::string at = LastLineAfter(output, kAtMark);
    std::string how;
    if (late)
        how = "the runtime did not finish within " + std::to_string(seconds) + " s";
    else if (WIFSIGNALED(status))
        how = "the runtime stopped (" + SignalName(WTERMSIG(status)) + ")";
    else
        how = "the runtime stopped (status " + std::to_string(WEXITSTATUS(status)) + ")";
    reason = how + (stage.empty() ? std::string(" as it started") : " while " + stage) + (at.empty() ? std::string() : " (" + at + ")");
    return AssemblyProbeVerdict::kStopped;
}

std::string AssemblyVerdictFolder()
{
    // The cache home's, beside the products' caches: a verdict is of the
    // bytes, whichever product's folder holds them.
    return GetPlatformCachesFolder("assembly-verdicts");
}

// A kept verdict is returned without starting a process. The key is the hash of `bytes` while the
// probe reads `path`, so the two must be the same content. When "intact" comes from the cache,
// reason is left as the caller passed it.
AssemblyProbeVerdict ProbeAssemblyRemembered(const std::string& path, const std::string& bytes, std::string& reason)
{
    // Kept as one line: "intact", or "refused <reason>" / "stopped <reason>".
    const std::string folder = AssemblyVerdictFolder();
    // An empty name switches the cache off for both reading and writing.
    const std::string file = folder.empty() ? std::string() : folder + "/" + ComputeSHA256Hex(bytes.data(), bytes.size());
    std::string kept;
    if (!file.empty() && ReadStringFromFile(&kept, file))
    {
        // The newline is part of the match, so a line cut short is not taken for a verdict.
        if (kept == "intact\n")
            return AssemblyProbeVerdict::kIntact;
        for (const auto& [word, verdict] : {std::make_pair(std::string("refused "), AssemblyProbeVerdict::kRefused),
                                            std::make_pair(std::string("stopped "), AssemblyProbeVerdict::kStopped)})
            if (kept.compare(0, word.size(), word) == 0 && kept.back() == '\n')
            {
                // Drops the word and the final newline: "stopped abc" with its newline is 12
                // characters, the word with its space is 8, and 12 - 8 - 1 leaves the 3 of "abc".
                reason = kept.substr(word.size(), kept.size() - word.size() - 1);
                return verdict;
            }
        // Anything else is no verdict: probed again and written anew.
    }
    const AssemblyProbeVerdict verdict = ProbeAssemblyFile(path, reason);
    if (file.empty() || verdict == AssemblyProbeVerdict::kNotProbed)
        return verdict;
    // A refusal by the gate depends on the folder (what the assembly uses),
    // not on the bytes alone: only the runtime's own verdicts are kept.
    if (verdict == AssemblyProbeVerdict::kRefused)
        return verdict;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The reason fits on one line because its parts taken from the probe's output went through
    // Printable, which leaves no newline in them.
    const std::string line = verdict == AssemblyProbeVerdict::kIntact ? std::string("intact\n") : "stopped " + reason + "\n";
    // Written whole or not at all: a half-written verdict reads as none.
    const std::string temporary = file + ".tmp" + std::to_string(getpid());
    {
        // The inner block closes the stream, and so flushes it, before the rename makes the file
        // visible under its final name. The process number in the temporary name keeps two
        // processes from writing the same one.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << line;
    }
    // Within one folder a rename replaces the old file in one step, so a reader finds either the
    // earlier verdict or the new one.
    std::filesystem::rename(temporary, file, ec);
    // Failing to store is no failure of the probe: the leftover is removed and the verdict still
    // returned. The next call probes again.
    if (ec)
        std::filesystem::remove(temporary, ec);
    return verdict;
}

namespace
{
    // Off until set, and shared by the whole process.
    bool gProbingUnvouched = false;
}

void SetProbingUnvouchedAssemblies(bool probing)
{
    gProbingUnvouched = probing;
}

// Only kStopped makes this false. Intact, refused and not probed all let the caller go on, and
// `why` is written only along with false.
bool AssemblyReadWholeIfUnvouched(const std::string& path, const std::string& bytes, std::string& why)
{
    if (!gProbingUnvouched)
        return true;
    // A refusal of the probe's gate is of what the assembly uses, which
    // this gate judges itself; no probe to run leaves the check's word.
    std::string reason;
    if (ProbeAssemblyRemembered(path, bytes, reason) != AssemblyProbeVerdict::kStopped)
        return true;
    why = reason;
    return false;
}

namespace
{
    // Flushed at once: output to a pipe is buffered, and a process ended by a signal would take
    // the unwritten lines with it, leaving the parent an older stage.
    void Stage(const char* what)
    {
        printf("%s%s\n", kStageMark, what);
        fflush(stdout);
    }

    // Printed before the item is touched, so the last such line names the one being worked on.
    // Type row 18 reads "type 0x02000012".
    void At(const char* kind, uint32_t token)
    {
        printf("%s%s 0x%08x\n", kAtMark, kind, token);
        fflush(stdout);
    }


    // A member's attributes, made as a script's reflection makes them: an
    // exception is the script's to see, not a stop.
    void ReadAttributes(MonoObject* member)
    {
        // Both methods are looked up once, on the first call, which therefore has to come after
        // the runtime has started.
        static MonoMethod* get = mono_class_get_method_from_name(
            mono_class_from_name(mono_get_corlib(), "System.Reflection", "MemberInfo"), "GetCustomAttributes", 1);
        static MonoMethod* data = mono_class_get_method_from_name(
            mono_class_from_name(mono_get_corlib(), "System.Reflection", "CustomAttributeData"), "GetCustomAttributes", 1);
        if (member == nullptr)
            return;
        // A value-type argument is handed to the invoke by address, while an object, such as
        // `member` below, is handed over as the reference itself.
        MonoBoolean inherit = 1;
        void* arguments[] = {&inherit};
        MonoObject* exception = nullptr;
        // mono_runtime_invoke runs exactly the method it is given, so the override of the object's
        // own class is found first.
        if (MonoMethod* virtualGet = get ? mono_object_get_virtual_method(member, get) : nullptr)
            mono_runtime_invoke(virtualGet, member, arguments, &exception);
        void* dataArguments[] = {member};
        // The exception slot must be given even though nobody reads it: without one, a managed
        // exception would not be caught by the invoke.
        exception = nullptr;
        if (data != nullptr)
            mono_runtime_invoke(data, nullptr, dataArguments, &exception);
    }
}

// The stages run in a fixed order, because the later ones work on the classes that the type stage
// collected. A class that could not be made is absent from all of them.
int RunAssemblyProbe(const std::string& path)
{
    Stage("starting the runtime");
    const std::string folder = DeleteLastPathNameComponent(path);
    if (!InitializeScriptingRuntime({folder}, folder))
        return 3;
    Stage("loading it");
    MonoImage* image = LoadScriptAssemblyImage(path, ScriptAssemblyRecord::kIgnored);
    if (image == nullptr)
    {
        const std::string why = ScriptAssemblyRefusal(path);
        printf("%s%s\n", kRefusedMark, why.empty() ? "the runtime would not load it" : why.c_str());
        fflush(stdout);
        return 2;
    }
    MonoDomain* domain = mono_domain_get();
    MonoAssembly* assembly = mono_image_get_assembly(image);

    // The owners of generic parameters: a type's row n as 2n, a method's
    // as 2n + 1, with their counts.
    std::map<uint32_t, int> genericOwners;
    const MonoTableInfo* parameters = mono_image_get_table_info(image, MONO_TABLE_GENERICPARAM);
    // Each row of the table is one parameter and names its owner, so counting rows per owner gives
    // the arity. Type row 5 with two parameters ends as key 10 with 2, and method row 5 would be
    // key 11.
    for (int row = 0; parameters && row < mono_table_info_get_rows(parameters); ++row)
        ++genericOwners[mono_metadata_decode_row_col(parameters, row, MONO_GENERICPARAM_OWNER)];
    // Looks up without inserting; 0 means the type or method is not generic.
    auto count = [&](uint32_t owner) {
        const auto found = genericOwners.find(owner);
        return found == genericOwners.end() ? 0 : found->second;
    };

    Stage("initialising its types");
    std::vector<MonoClass*> classes;
    MonoMethod* getValues = mono_class_get_method_from_name(mono_get_enum_class(), "GetValues", 1);
    const MonoTableInfo* types = mono_image_get_table_info(image, MONO_TABLE_TYPEDEF);
    // Tokens count rows from 1 while the decoding call counts from 0, hence `row - 1` below for
    // the same type.
    for (int row = 1; row <= mono_table_info_get_rows(types); ++row)
    {
        At("type", MONO_TOKEN_TYPE_DEF | uint32_t(row));
        uint32_t columns[MONO_TYPEDEF_SIZE];
        mono_metadata_decode_row(types, row - 1, columns, MONO_TYPEDEF_SIZE);
        // By name first, as the player finds a script's class.
        mono_class_from_name(image, mono_metadata_string_heap(image, columns[MONO_TYPEDEF_NAMESPACE]),
                             mono_metadata_string_heap(image, columns[MONO_TYPEDEF_NAME]));
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row));
        if (klass == nullptr)
            continue;
        mono_class_init(klass);
        void* iterator = nullptr;
        // The iterator starts as null and is advanced by each call until null comes back. Asking
        // for a field's type makes the runtime resolve it.
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
            mono_field_get_type(field);
        if (mono_class_is_enum(klass))
        {
            // Runs Enum.GetValues on the enumeration, so its constants are read and not just its
            // class. An exception from it is dropped.
            void* arguments[] = {mono_type_get_object(domain, mono_class_get_type(klass))};
            MonoObject* exception = nullptr;
            mono_runtime_invoke(getValues, nullptr, arguments, &exception);
        }
        classes.push_back(klass);
    }

    Stage("reading its custom attributes");
    ReadAttributes(reinterpret_cast<MonoObject*>(mono_assembly_get_object(domain, assembly)));
    MonoMethod* getParameters =
        mono_class_get_method_from_name(mono_class_from_name(mono_get_corlib(), "System.Reflection", "MethodBase"), "GetParameters", 0);
    MonoMethod* parameterAttributes =
        mono_class_get_method_from_name(mono_class_from_name(mono_get_corlib(), "System.Reflection", "ParameterInfo"), "GetCustomAttributes", 1);
    for (MonoClass* klass : classes)
    {
        At("type", mono_class_get_type_token(klass));
        ReadAttributes(reinterpret_cast<MonoObject*>(mono_type_get_object(domain, mono_class_get_type(klass))));
        void* iterator = nullptr;
        // Each kind of member needs its walk started from a null iterator, which is why it is
        // reset between the loops.
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
            ReadAttributes(reinterpret_cast<MonoObject*>(mono_field_get_object(domain, klass, field)));
        iterator = nullptr;
        while (MonoProperty* property = mono_class_get_properties(klass, &iterator))
            ReadAttributes(reinterpret_cast<MonoObject*>(mono_property_get_object(domain, klass, property)));
        iterator = nullptr;
        while (MonoEvent* event = mono_class_get_events(klass, &iterator))
            ReadAttributes(reinterpret_cast<MonoObject*>(mono_event_get_object(domain, klass, event)));
        iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            At("method", mono_method_get_token(method));
            MonoObject* object = reinterpret_cast<MonoObject*>(mono_method_get_object(domain, method, klass));
            ReadAttributes(object);
            MonoObject* exception = nullptr;
            MonoArray* list = object && getParameters ? (MonoArray*)mono_runtime_invoke(getParameters, object, nullptr, &exception) : nullptr;
            for (uintptr_t i = 0; list && !exception && parameterAttributes && i < mono_array_length(list); ++i)
            {
                MonoObject* parameter = mono_array_get(list, MonoObject*, i);
                MonoBoolean inherit = 1;
                void* arguments[] = {&inherit};
                MonoObject* thrown = nullptr;
                if (parameter)
                    mono_runtime_invoke(parameterAttributes, parameter, arguments, &thrown);
            }
        }
    }

    Stage("reading its marshalling descriptors");
    for (MonoClass* klass : classes)
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            At("method", mono_method_get_token(method));
            MonoMethodSignature* signature = mono_method_signature(method);
            if (signature == nullptr)
                continue;
            // The return value's descriptor first, then each parameter's.
            std::vector<MonoMarshalSpec*> descriptors(mono_signature_get_param_count(signature) + 1, nullptr);
            // The array has one slot more than there are parameters: a method with two uses three,
            // with the return value in slot 0. The descriptors belong to the caller, so those
            // present are freed below.
            mono_method_get_marshal_info(method, descriptors.data());
            for (MonoMarshalSpec* descriptor : descriptors)
                if (descriptor)
                    mono_metadata_free_marshal_spec(descriptor);
        }
    }

    Stage("compiling its methods");
    GenericInstantiator instances;
    for (MonoClass* klass : classes)
    {
        MonoClass* made = klass;
        // Code is compiled for an instance, not for the open generic type. Masking leaves the row
        // of the token and the shift makes the even key of a type: 0x02000005 gives 5, then 10.
        if (const int generic = count((mono_class_get_type_token(klass) & 0xFFFFFF) << 1))
            made = instances.Type(klass, generic);
        if (made == nullptr)
            continue;
        mono_class_init(made);
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(made, &iterator))
        {
            uint32_t implementation = 0;
            const uint32_t flags = mono_method_get_flags(method, &implementation);
            // Code the runtime compiles: not abstract, native, an internal
            // call or a platform call.
            if ((implementation & 0x1003) != 0 || (flags & 0x2400) != 0)
                continue;
            // Marked before the instance is made, so a stop while making it is put down to this
            // method as well.
            At("method", mono_method_get_token(method));
            // The odd key of a method: token 0x06000012 is row 18, giving 18 * 2 + 1 = 37. `made`
            // may already be an instance, so a generic method of a generic type is given arguments
            // on both levels.
            if (const int generic = count((mono_method_get_token(method) & 0xFFFFFF) << 1 | 1))
                method = instances.Method(method, made, generic);
            if (method == nullptr)
                continue;
            mono_method_signature(method);
            mono_method_get_header(method);
            // Compiles without running the method; the returned code address is not needed.
            mono_compile_method(method);
        }
    }
    // If the process is still brought down on its way out, the stage reported is this one and not
    // the compiling.
    Stage("done");
    return 0;
}
