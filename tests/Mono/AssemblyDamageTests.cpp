// A changed or misplaced assembly must never stop the process: either the
// assembly check refuses it, or the runtime loads it and compiles every
// method of it without stopping. Each damaged image is tried in a child
// process of its own (the runtime starts once per process, and a runtime
// assertion ends the process it is in).
//
// The sweeps, each a sample here and whole on request (README):
//   every 251st byte of the small assembly of raw copies, three changes each
//   (VEXEL_ASSEMBLY_DAMAGE_STEP=1: every byte);
//   seeded one-byte changes of every shipped assembly, half of them in
//   method code (VEXEL_ASSEMBLY_SWEEP_CHANGES per assembly,
//   VEXEL_ASSEMBLY_SWEEP_SEED, VEXEL_ASSEMBLY_SWEEP_ONLY=File.dll);
//   every shipped assembly copied over every other, through the player's
//   own loading.
// VEXEL_ASSEMBLY_SWEEP_JOBS children run at once (4). One change is
// replayed in this process, with the runtime's own words, by
// VEXEL_ASSEMBLY_DAMAGE_AT=File.dll:OFFSET:VALUE.
#include "Runtime/Mono/AssemblyImageCheck.h"
#include "Runtime/Mono/AssemblyProbe.h"
#include "Runtime/Mono/GenericInstantiator.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptAssemblyLoading.h"
#include "Runtime/Utilities/DataRecord.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <mono/metadata/mono-debug.h>
#include <mono/metadata/row-indexes.h>

#include <gtest/gtest.h>

// The runtime's symbol reader, whose own header needs glib's.
extern "C" MonoDebugSourceLocation* mono_debug_symfile_lookup_location(MonoDebugMethodInfo* info, uint32_t offset);

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    // The assemblies the build ships.
    const char* const kShipped[] = {"VexelEngine.dll", "VexelRaw.dll", "Assembly-Plugins.dll", "Assembly-Game.dll"};

    std::string ReadWhole(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    uint32_t ReadLE(const std::string& b, size_t at, int width)
    {
        uint32_t v = 0;
        for (int i = width - 1; i >= 0; --i)
            v = (v << 8) | uint8_t(b[at + i]);
        return v;
    }

    // The places in an assembly's tables stream holding the string heap's
    // index of `name`. The game's assembly changes with the game's code, so
    // its cases find their bytes by name for each build instead of by a
    // fixed offset; each case then keeps only the place whose change has the
    // effect it is about.
    std::vector<size_t> PlacesNaming(const std::string& b, const std::string& name)
    {
        std::vector<size_t> places;
        const size_t root = b.find("BSJB");
        if (root == std::string::npos || root + 16 > b.size())
            return places;
        const size_t versionLength = ReadLE(b, root + 12, 4);
        size_t at = root + 16 + versionLength + 2;
        const int streams = int(ReadLE(b, at, 2));
        at += 2;
        size_t strings = 0, tables = 0, tablesSize = 0;
        for (int i = 0; i < streams && at + 8 < b.size(); ++i)
        {
            const size_t offset = ReadLE(b, at, 4), size = ReadLE(b, at + 4, 4);
            const std::string streamName = b.c_str() + at + 8;
            if (streamName == "#Strings")
                strings = root + offset;
            else if (streamName == "#~")
                tables = root + offset, tablesSize = size;
            at += 8 + ((streamName.size() + 4) & ~size_t(3));
        }
        if (strings == 0 || tables == 0)
            return places;
        const size_t found = b.find(std::string(1, '\0') + name + std::string(1, '\0'), strings);
        if (found == std::string::npos)
            return places;
        const uint32_t index = uint32_t(found + 1 - strings);
        const int width = (uint8_t(b[tables + 6]) & 1) ? 4 : 2;
        for (size_t q = tables + 24; q + width <= tables + tablesSize; ++q)
            if (ReadLE(b, q, width) == index)
                places.push_back(q);
        return places;
    }

    // Where the game's assembly names Component.get_transform (the low byte
    // of the member reference's name), found by what a changed byte there does.
    size_t GameNamesGetTransformAt(const std::string& game, const AssemblyIdentity& engine)
    {
        for (size_t q : PlacesNaming(game, "get_transform"))
        {
            std::string changed = game;
            changed[q] = char(changed[q] + 1);
            std::string reason;
            AssemblyIdentity identity;
            if (uint8_t(game[q]) != 0xff && CheckAssemblyImage(changed, reason, &identity) &&
                !CheckAssemblyServes(identity, engine, reason) && reason.find("et_transform") != std::string::npos)
                return q;
        }
        return 0;
    }

    // One byte of a shipped assembly changed, which the check refuses for
    // the reason given. The offsets are those of this build's assemblies:
    // another build's would test nothing.
    struct RefusedChange
    {
        const char* file;
        size_t offset;
        uint8_t intact, changed;
        const char* reason;
    };

    void ExpectRefused(const RefusedChange& c)
    {
        std::string bytes = ReadWhole(AppendPathName(VEXEL_MANAGED_DIR, c.file));
        ASSERT_GT(bytes.size(), c.offset) << c.file;
        ASSERT_EQ(uint8_t(bytes[c.offset]), c.intact) << c.file << " has changed: the offset no longer names the same byte";
        std::string reason;
        ASSERT_TRUE(CheckAssemblyImage(bytes, reason)) << reason;
        bytes[c.offset] = char(c.changed);
        EXPECT_FALSE(CheckAssemblyImage(bytes, reason)) << c.file << ":" << c.offset << ":" << int(c.changed);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }

    size_t EnvironmentCount(const char* name, size_t fallback)
    {
        const char* text = getenv(name);
        return text && atol(text) > 0 ? size_t(atol(text)) : fallback;
    }

    bool Replaying()
    {
        return getenv("VEXEL_ASSEMBLY_DAMAGE_AT") != nullptr;
    }

    // In a child: the runtime started on the folder, quiet unless one change
    // is replayed, in a scratch folder of its own (it writes its crash
    // reports where the process is), with a time limit.
    void StartChildRuntime(const std::string& folder, const std::string& scratch)
    {
        if (!scratch.empty() && chdir(scratch.c_str()) != 0)
            _exit(4);
        if (!Replaying())
        {
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            alarm(120);
        }
        if (!InitializeScriptingRuntime({folder}, folder))
            _exit(3);
    }


    // Every class of the image found by name, as the player finds a
    // script's class, and initialised; every enum's values listed; every
    // method with code compiled, as its first call would, generic ones
    // (and those of generic classes) through an instance.
    void CompileEverything(MonoImage* image)
    {
        // The owners of generic parameters: a type's row n as 2n, a
        // method's as 2n + 1, with their counts.
        std::map<uint32_t, int> genericOwners;
        const MonoTableInfo* parameters = mono_image_get_table_info(image, MONO_TABLE_GENERICPARAM);
        for (int row = 0; parameters && row < mono_table_info_get_rows(parameters); ++row)
            ++genericOwners[mono_metadata_decode_row_col(parameters, row, MONO_GENERICPARAM_OWNER)];
        auto count = [&](uint32_t owner) {
            const auto found = genericOwners.find(owner);
            return found == genericOwners.end() ? 0 : found->second;
        };
        GenericInstantiator instances;
        MonoMethod* getValues = mono_class_get_method_from_name(mono_get_enum_class(), "GetValues", 1);
        auto compile = [&](MonoMethod* method, MonoClass* owner) {
            uint32_t implementation = 0;
            const uint32_t flags = mono_method_get_flags(method, &implementation);
            // Code the runtime compiles: not abstract, native, an internal
            // call or a platform call.
            if ((implementation & 0x1003) != 0 || (flags & 0x2400) != 0)
                return;
            if (const int generic = count((mono_method_get_token(method) & 0xFFFFFF) << 1 | 1))
                method = instances.Method(method, owner, generic);
            if (method == nullptr)
                return;
            mono_method_signature(method);
            mono_method_get_header(method);
            mono_compile_method(method);
        };
        const MonoTableInfo* types = mono_image_get_table_info(image, MONO_TABLE_TYPEDEF);
        for (int row = 1; row <= mono_table_info_get_rows(types); ++row)
        {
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
            while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
                mono_field_get_type(field);
            if (mono_class_is_enum(klass))
            {
                void* arguments[] = {mono_type_get_object(mono_domain_get(), mono_class_get_type(klass))};
                MonoObject* exception = nullptr;
                mono_runtime_invoke(getValues, nullptr, arguments, &exception);
            }
            if (const int generic = count(uint32_t(row) << 1))
                klass = instances.Type(klass, generic);
            if (klass == nullptr)
                continue;
            mono_class_init(klass);
            iterator = nullptr;
            while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
                compile(method, klass);
        }
    }

    // In the child: the damaged image loaded under its file's name in the
    // folder of the assemblies it needs, and all of it compiled.
    [[noreturn]] void LoadAndCompile(const std::string& bytes, const std::string& folder, const std::string& file, const std::string& scratch)
    {
        StartChildRuntime(folder, scratch);
        const std::string path = AppendPathName(folder, file);
        MonoImageOpenStatus status = MONO_IMAGE_OK;
        MonoImage* image =
            mono_image_open_from_data_with_name(const_cast<char*>(bytes.data()), uint32_t(bytes.size()), true, &status, false, path.c_str());
        if (image == nullptr || status != MONO_IMAGE_OK)
            _exit(0);
        if (mono_assembly_load_from_full(image, path.c_str(), &status, false) == nullptr)
            _exit(0);
        CompileEverything(image);
        _exit(0);
    }

    // Children run a few at a time; each ends with status 0, or it stopped
    // the process (a signal, the time limit, an assertion's status).
    class Children
    {
    public:
        explicit Children(size_t most) : m_Most(most) {}
        void Run(const std::string& label, const std::function<void()>& child)
        {
            fflush(nullptr);
            const pid_t pid = fork();
            if (pid < 0)
            {
                stopped.push_back(label + ": no child process");
                return;
            }
            if (pid == 0)
            {
                child();
                _exit(0);
            }
            m_Running.push_back({pid, label});
            if (m_Running.size() >= m_Most)
                Reap();
        }
        void Finish()
        {
            while (!m_Running.empty())
                Reap();
        }
        int ran = 0;
        std::vector<std::string> stopped;

    private:
        void Reap()
        {
            const auto [pid, label] = m_Running.front();
            m_Running.erase(m_Running.begin());
            int status = 0;
            waitpid(pid, &status, 0);
            ++ran;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                stopped.push_back(label + ": " + (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                                      : "status " + std::to_string(WEXITSTATUS(status))));
        }
        size_t m_Most;
        std::vector<std::pair<pid_t, std::string>> m_Running;
    };

    std::string Scratch()
    {
        char scratchTemplate[] = "/tmp/vexel-assembly-damage-XXXXXX";
        return mkdtemp(scratchTemplate) ? std::string(scratchTemplate) : std::string();
    }

    std::string Change(const std::string& file, size_t offset, int value)
    {
        return file + ":" + std::to_string(offset) + ":" + std::to_string(value);
    }

    // The one change of VEXEL_ASSEMBLY_DAMAGE_AT, in this process.
    void ReplayIfAsked()
    {
        const char* at = getenv("VEXEL_ASSEMBLY_DAMAGE_AT");
        if (at == nullptr)
            return;
        const std::string text = at;
        const size_t first = text.find(':'), second = text.rfind(':');
        ASSERT_TRUE(first != std::string::npos && second > first) << "VEXEL_ASSEMBLY_DAMAGE_AT=File.dll:OFFSET:VALUE";
        const std::string file = text.substr(0, first);
        std::string bytes = ReadWhole(AppendPathName(VEXEL_MANAGED_DIR, file));
        const size_t offset = size_t(atol(text.c_str() + first + 1));
        ASSERT_LT(offset, bytes.size());
        bytes[offset] = char(atoi(text.c_str() + second + 1));
        std::string reason;
        if (!CheckAssemblyImage(bytes, reason))
        {
            printf("refused: %s\n", reason.c_str());
            fflush(stdout);
            _exit(0);
        }
        const std::string scratch = Scratch();
        LoadAndCompile(bytes, VEXEL_MANAGED_DIR, file, scratch);
    }
}

TEST(AssemblyDamage, EveryOneByteChangeIsRefusedOrLoadsWithoutStoppingTheProcess)
{
    ReplayIfAsked();
    const std::string whole = ReadWhole(AppendPathName(VEXEL_MANAGED_DIR, "VexelRaw.dll"));
    ASSERT_GT(whole.size(), 512u);
    std::string reason;
    ASSERT_TRUE(CheckAssemblyImage(whole, reason)) << reason;
    const std::string scratch = Scratch();
    ASSERT_FALSE(scratch.empty());
    const size_t step = EnvironmentCount("VEXEL_ASSEMBLY_DAMAGE_STEP", 251);
    Children children(EnvironmentCount("VEXEL_ASSEMBLY_SWEEP_JOBS", 4));
    int refused = 0;
    for (size_t offset = 0; offset < whole.size(); offset += step)
        for (int change : {0x01, 0x80, 0xFF})
        {
            std::string damaged = whole;
            damaged[offset] = char(uint8_t(damaged[offset]) ^ change);
            if (!CheckAssemblyImage(damaged, reason))
            {
                ++refused;
                continue;
            }
            children.Run(Change("VexelRaw.dll", offset, uint8_t(damaged[offset])),
                         [&] { LoadAndCompile(damaged, VEXEL_MANAGED_DIR, "VexelRaw.dll", scratch); });
        }
    children.Finish();
    std::filesystem::remove_all(scratch);
    printf("[ figures  ] %d changes refused by the check, %d loaded, %zu stopped the process\n", refused,
           children.ran - int(children.stopped.size()), children.stopped.size());
    for (const std::string& s : children.stopped)
        ADD_FAILURE() << "a change stopped the process (replay with VEXEL_ASSEMBLY_DAMAGE_AT): " << s;
}

// Changes the check once passed that stop the runtime once the sweep
// compiles generic methods and lists enums: a class's token where the raw
// copies' generic code copies a value type (ldobj, stobj), and a constant
// field without its value. Each is refused, the intact bytes taken.
TEST(AssemblyDamage, AClassCopiedAsAValueAndAConstantWithoutValueAreRefused)
{
    const RefusedChange cases[] = {
        {"VexelRaw.dll", 596, 0x02, 0x01, "copies a class as a value"},
        {"VexelRaw.dll", 596, 0x02, 0x03, "copies a class as a value"},
        {"VexelRaw.dll", 601, 0x02, 0x01, "copies a class as a value"},
    };
    for (const RefusedChange& c : cases)
        ExpectRefused(c);
    // The kit's enums' constants (public static literal, with a value:
    // flags 0x8056), each found by its flags and made to lose its value.
    const std::string kit = ReadWhole(AppendPathName(VEXEL_MANAGED_DIR, "Assembly-Plugins.dll"));
    int constants = 0, refused = 0;
    for (size_t at = kit.find("\x56\x80"); at != std::string::npos; at = kit.find("\x56\x80", at + 1))
    {
        std::string changed = kit;
        changed[at + 1] = 0;
        std::string reason;
        if (!CheckAssemblyImage(changed, reason) && reason.find("a constant without a value") != std::string::npos)
            ++refused;
        constants += 1;
    }
    printf("[ figures  ] %d of %d places with a constant's flags refused as a constant without a value\n", refused, constants);
    EXPECT_GT(refused, 100);
}

// Changes the check once passed, each a class of damage: a constant's
// owner moved to another row (out of the order the runtime searches its
// constants in, or in order but leaving its field without the value its
// flags promise: an enum's values listed stopped the process), the last
// return of a method's code made another instruction (the code runs off its
// end: an exception at every call), and a field made static that the code
// reaches through an object (the data's saved layout no longer the class's).
TEST(AssemblyDamage, ALostConstantCodeRunningOffItsEndAndAFieldReachedAsAnotherKindAreRefused)
{
    RefusedChange cases[] = {
        {"VexelEngine.dll", 132356, 0xfc, 77, "out of order"},
        {"VexelEngine.dll", 132356, 0xfc, 0xfd, "has a default value it does not have"},
        {"VexelEngine.dll", 6254, 0x2a, 0x04, "runs off the end of its code"},
        {"Assembly-Game.dll", 0, 0x06, 0x16, "reaches a static field through an object"}, // a public field named "target", found below
    };
    // The game's field: its flags just before its name's index.
    size_t targetFlags = 0;
    {
        const std::string game = ReadWhole(AppendPathName(VEXEL_MANAGED_DIR, "Assembly-Game.dll"));
        for (size_t q : PlacesNaming(game, "target"))
        {
            if (q < 2 || uint8_t(game[q - 2]) != 0x06 || game[q - 1] != 0)
                continue;
            std::string changed = game, reason;
            changed[q - 2] = 0x16;
            if (!CheckAssemblyImage(changed, reason) && reason.find("reaches a static field through an object") != std::string::npos)
            {
                targetFlags = q - 2;
                break;
            }
        }
        ASSERT_NE(targetFlags, 0u) << "no public instance field named target that the game's code reaches, made static, is refused";
    }
    cases[3].offset = targetFlags;
    for (const RefusedChange& c : cases)
        ExpectRefused(c);
}

// Seeded changes of every shipped assembly, half of them in method code,
// where one changed byte makes code the runtime compiles, not metadata it
// reads: each is refused, or every method compiles without stopping.
TEST(AssemblyDamage, SeededChangesOfTheShippedAssembliesAreRefusedOrCompileWithoutStopping)
{
    const size_t changes = EnvironmentCount("VEXEL_ASSEMBLY_SWEEP_CHANGES", 4);
    const unsigned seed = unsigned(EnvironmentCount("VEXEL_ASSEMBLY_SWEEP_SEED", 1));
    const char* only = getenv("VEXEL_ASSEMBLY_SWEEP_ONLY");
    const std::string scratch = Scratch();
    ASSERT_FALSE(scratch.empty());
    Children children(EnvironmentCount("VEXEL_ASSEMBLY_SWEEP_JOBS", 4));
    int refused = 0, inCode = 0;
    for (const char* file : kShipped)
    {
        if (only && strcmp(only, file) != 0)
            continue;
        const std::string whole = ReadWhole(AppendPathName(VEXEL_MANAGED_DIR, file));
        std::string reason;
        AssemblyIdentity identity;
        ASSERT_TRUE(CheckAssemblyImage(whole, reason, &identity)) << file << ": " << reason;
        ASSERT_FALSE(identity.methodCode.empty()) << file;
        size_t codeBytes = 0;
        for (const auto& code : identity.methodCode)
            codeBytes += code.second;
        // A generator of each assembly's own: a sweep of one assembly makes
        // the same changes as the sweep of all.
        std::mt19937_64 random(uint64_t(seed) * 1000003u + std::hash<std::string>()(file));
        for (size_t n = 0; n < changes; ++n)
        {
            size_t offset = std::uniform_int_distribution<size_t>(0, whole.size() - 1)(random);
            if (n % 2 == 0)
            {
                // The pick-th byte of all the methods' code, counted in order.
                size_t pick = std::uniform_int_distribution<size_t>(0, codeBytes - 1)(random);
                for (const auto& code : identity.methodCode)
                {
                    if (pick < code.second)
                    {
                        offset = code.first + pick;
                        break;
                    }
                    pick -= code.second;
                }
                ++inCode;
            }
            const int value = int(uint8_t(whole[offset]) ^ std::uniform_int_distribution<int>(1, 255)(random));
            std::string damaged = whole;
            damaged[offset] = char(value);
            if (!CheckAssemblyImage(damaged, reason))
            {
                ++refused;
                continue;
            }
            children.Run(Change(file, offset, value), [&] { LoadAndCompile(damaged, VEXEL_MANAGED_DIR, file, scratch); });
        }
    }
    children.Finish();
    std::filesystem::remove_all(scratch);
    printf("[ figures  ] seed %u: %d changes (%d in method code), %d refused by the check, %d compiled, %zu stopped the process\n", seed,
           int(changes) * (only ? 1 : 4), inCode, refused, children.ran - int(children.stopped.size()), children.stopped.size());
    for (const std::string& s : children.stopped)
        ADD_FAILURE() << "a change stopped the process (replay with VEXEL_ASSEMBLY_DAMAGE_AT): " << s;
}

namespace
{
    std::vector<std::string> gRefusals;

    void RecordRefusal(const std::string& message, std::string&, std::string&, int, std::string&, int&, int, int)
    {
        gRefusals.push_back(message);
    }
}

// Every shipped assembly copied over every other, loaded as the player
// loads its script assemblies: the file of the wrong assembly is named as
// damaged, and nothing stops the process. One child tries every pair, each
// in a data folder of its own (the check judges the bytes before the
// runtime has them, so one pair's refusal leaves nothing for the next); the
// pairs it found unnamed come back in a file.
TEST(AssemblyDamage, AnAssemblyCopiedOverAnotherIsRefusedNamingTheFile)
{
    const std::string scratch = Scratch();
    ASSERT_FALSE(scratch.empty());
    struct Pair
    {
        std::string from, over, folder;
    };
    std::vector<Pair> pairs;
    for (const char* from : kShipped)
        for (const char* over : kShipped)
        {
            if (strcmp(from, over) == 0)
                continue;
            const std::string folder = AppendPathName(scratch, std::string(from) + "-over-" + over);
            const std::string managed = AppendPathName(folder, "Managed");
            std::filesystem::create_directories(managed);
            for (const char* file : kShipped)
                std::filesystem::copy_file(AppendPathName(VEXEL_MANAGED_DIR, strcmp(file, over) == 0 ? from : file),
                                           AppendPathName(managed, file));
            pairs.push_back({from, over, folder});
        }
    const std::string unnamed = AppendPathName(scratch, "unnamed.txt");
    Children children(1);
    children.Run("the pairs", [&] {
        StartChildRuntime(AppendPathName(pairs[0].folder, "Managed"), pairs[0].folder);
        SetLogPreprocessCallback(&RecordRefusal);
        FILE* out = fopen(unnamed.c_str(), "w");
        for (const Pair& pair : pairs)
        {
            if (chdir(pair.folder.c_str()) != 0)
                _exit(4);
            // The data folder, as the player sets it.
            SetCurrentDirectory(pair.folder);
            gRefusals.clear();
            // The player's script assemblies (the raw copies' only as the
            // assembly the kit's needs); the misplaced one, should it
            // load, compiled whole.
            for (const char* file : {"VexelEngine.dll", "Assembly-Plugins.dll", "Assembly-Game.dll"})
            {
                MonoImage* image = LoadScriptAssemblyImage(AppendPathName("Managed", file), ScriptAssemblyRecord::kChecked);
                if (image != nullptr && pair.over == file)
                    CompileEverything(image);
            }
            const std::string named = "\"Managed/" + pair.over + "\"";
            bool said = false;
            for (const std::string& message : gRefusals)
                said = said || (message.find(named) != std::string::npos &&
                                (message.find("damaged") != std::string::npos || message.find("is not loaded: it is the assembly") != std::string::npos));
            if (!said && out)
                fprintf(out, "%s over %s\n", pair.from.c_str(), pair.over.c_str());
        }
        // The kit's assembly over the game's, as the player's manager loads
        // them: the game's scripts are said once, naming the refused file,
        // and the manager knows the assembly left out, so the script
        // components of mainData pass over their fields and mainData is not
        // blamed.
        for (const Pair& pair : pairs)
        {
            if (pair.from != "Assembly-Plugins.dll" || pair.over != "Assembly-Game.dll" || chdir(pair.folder.c_str()) != 0)
                continue;
            SetCurrentDirectory(pair.folder);
            RegisterAllClasses();
            Object::InitializeAllClasses();
            MonoManager* manager = CreateObjectFromCode<MonoManager>();
            manager->GetAssemblyNames() = {"VexelEngine.dll", "", "Assembly-Plugins.dll", "Assembly-Game.dll"};
            manager->WakeUp(0);
            gRefusals.clear();
            const bool found = manager->GetScriptClass("WallpaperScreen", "", "Assembly-Game.dll") != nullptr ||
                               manager->GetScriptClass("TitleScreen", "", "Assembly-Game.dll") != nullptr;
            int said = 0;
            for (const std::string& message : gRefusals)
                said += message.find("\"Managed/Assembly-Game.dll\"") != std::string::npos && message.find("cannot run") != std::string::npos;
            if ((found || said != 1 || !manager->IsScriptAssemblyLeftOut("Assembly-Game.dll")) && out)
                fprintf(out, "the game's scripts after the kit's assembly over the game's: %s, said %d times\n",
                        found ? "found" : "not found", said);
        }
        if (out)
            fclose(out);
        _exit(0);
    });
    children.Finish();
    const std::string notNamed = ReadWhole(unnamed);
    std::filesystem::remove_all(scratch);
    printf("[ figures  ] %zu assemblies copied over another\n", pairs.size());
    EXPECT_EQ(pairs.size(), 12u);
    EXPECT_TRUE(children.stopped.empty()) << children.stopped.front();
    EXPECT_EQ(notNamed, "") << "not named as damaged:\n" << notNamed;
}

// The engine's assembly with a class or field the engine uses by name
// renamed (GUIUtility's name moved into another string; GUIStyle's
// m_ImagePosition made B_ImagePosition): whole bytes, which the structural
// check cannot fault, but not the engine's assembly. It is refused as the
// player starts its scripting, one line naming the file and what it lacks,
// and scripting stays disabled (a refused engine assembly ends the player's
// run), where the engine once said each method it missed in a line naming
// no file, or an error at every GUI call, and ran on.
TEST(AssemblyDamage, AnEngineAssemblyWithoutAClassOrFieldTheEngineUsesIsRefusedNamingIt)
{
    struct Case
    {
        size_t offset;
        uint8_t intact, changed;
        const char* said;
    };
    const Case cases[] = {
        {85394, 0x37, 0x1a, "VexelEngine.GUIUtility"},
        {147007, 0x6d, 0x42, "a field of the GUI classes"},
    };
    const std::string scratch = Scratch();
    ASSERT_FALSE(scratch.empty());
    Children children(1);
    for (size_t n = 0; n < sizeof(cases) / sizeof(cases[0]); ++n)
    {
        const Case& c = cases[n];
        const std::string folder = AppendPathName(scratch, std::to_string(n));
        const std::string managed = AppendPathName(folder, "Managed");
        std::filesystem::create_directories(managed);
        for (const char* file : kShipped)
            std::filesystem::copy_file(AppendPathName(VEXEL_MANAGED_DIR, file), AppendPathName(managed, file));
        const std::string engine = AppendPathName(managed, "VexelEngine.dll");
        std::string bytes = ReadWhole(engine);
        ASSERT_GT(bytes.size(), c.offset);
        ASSERT_EQ(uint8_t(bytes[c.offset]), c.intact) << "VexelEngine.dll has changed: offset " << c.offset << " no longer names the same byte";
        bytes[c.offset] = char(c.changed);
        std::ofstream(engine, std::ios::binary | std::ios::trunc) << bytes;
        std::string reason;
        ASSERT_TRUE(CheckAssemblyImage(bytes, reason)) << "the structural check refuses it (" << reason << "): the case shows nothing";
        children.Run(std::to_string(c.offset), [&, folder, managed] {
            StartChildRuntime(managed, folder);
            SetCurrentDirectory(folder);
            SetLogPreprocessCallback(&RecordRefusal);
            RegisterAllClasses();
            Object::InitializeAllClasses();
            MonoManager* manager = CreateObjectFromCode<MonoManager>();
            manager->GetAssemblyNames() = {"VexelEngine.dll", "", "Assembly-Plugins.dll", "Assembly-Game.dll"};
            manager->WakeUp(0);
            int named = 0, unnamed = 0;
            for (const std::string& message : gRefusals)
            {
                named += message.find("\"Managed/VexelEngine.dll\"") != std::string::npos && message.find(c.said) != std::string::npos;
                unnamed += message.find("couldn't be found") != std::string::npos;
            }
            if (FILE* out = fopen(AppendPathName(folder, "report.txt").c_str(), "w"))
            {
                fprintf(out, "%zu: engine %s, named %d, unnamed %d\n", c.offset,
                        manager->GetImage(MonoManager::kEngineAssembly) ? "loaded" : "refused", named, unnamed);
                fclose(out);
            }
            _exit(0);
        });
    }
    children.Finish();
    std::string seen, wanted;
    for (size_t n = 0; n < sizeof(cases) / sizeof(cases[0]); ++n)
    {
        seen += ReadWhole(AppendPathName(AppendPathName(scratch, std::to_string(n)), "report.txt"));
        wanted += std::to_string(cases[n].offset) + ": engine refused, named 1, unnamed 0\n";
    }
    std::filesystem::remove_all(scratch);
    EXPECT_TRUE(children.stopped.empty()) << children.stopped.front();
    EXPECT_EQ(seen, wanted);
}

// An assembly of the right name that lacks a type its user names in it is
// not the one the user was built against.
TEST(AssemblyDamage, AnAssemblyLackingATypeItsUserNamesDoesNotServeIt)
{
    AssemblyIdentity plugins, raw, engine;
    std::string reason;
    ASSERT_TRUE(CheckAssemblyImage(ReadWhole(AppendPathName(VEXEL_MANAGED_DIR, "Assembly-Plugins.dll")), reason, &plugins)) << reason;
    ASSERT_TRUE(CheckAssemblyImage(ReadWhole(AppendPathName(VEXEL_MANAGED_DIR, "VexelRaw.dll")), reason, &raw)) << reason;
    ASSERT_TRUE(CheckAssemblyImage(ReadWhole(AppendPathName(VEXEL_MANAGED_DIR, "VexelEngine.dll")), reason, &engine)) << reason;
    EXPECT_TRUE(CheckAssemblyIsNamed(raw, "vexelraw", reason)) << reason;
    EXPECT_TRUE(CheckAssemblyServes(plugins, raw, reason)) << reason;
    EXPECT_TRUE(CheckAssemblyServes(plugins, engine, reason)) << reason;

    // The engine's assembly under the raw copies' name: named right, but
    // without the types the kit takes from the raw copies.
    AssemblyIdentity impostor = engine;
    impostor.name = raw.name;
    EXPECT_FALSE(CheckAssemblyServes(plugins, impostor, reason));
    EXPECT_NE(reason.find("that Assembly-Plugins uses"), std::string::npos) << reason;
    EXPECT_FALSE(CheckAssemblyIsNamed(engine, "VexelRaw", reason));
    EXPECT_EQ(reason, "it is the assembly VexelEngine, not VexelRaw");

    // A method the game calls in the engine's assembly renamed where the
    // game names it (Component.get_transform's name one byte into its
    // string): whole bytes, but the runtime would throw at every call.
    std::string gameBytes = ReadWhole(AppendPathName(VEXEL_MANAGED_DIR, "Assembly-Game.dll"));
    AssemblyIdentity game;
    ASSERT_TRUE(CheckAssemblyImage(gameBytes, reason, &game)) << reason;
    EXPECT_TRUE(CheckAssemblyServes(game, engine, reason)) << reason;
    const size_t getTransform = GameNamesGetTransformAt(gameBytes, engine);
    ASSERT_NE(getTransform, 0u) << "the game's assembly names no Component.get_transform a changed byte could rename";
    gameBytes[getTransform] = char(gameBytes[getTransform] + 1);
    ASSERT_TRUE(CheckAssemblyImage(gameBytes, reason, &game)) << reason;
    EXPECT_FALSE(CheckAssemblyServes(game, engine, reason));
    EXPECT_EQ(reason, "it has no member VexelEngine.Component::et_transform that Assembly-Game uses");
}

namespace
{
    // Methods of the image the symbols know and place in a source file, as
    // a stack trace through them asks the runtime's symbol reader.
    int MethodsWithLines(MonoImage* image)
    {
        int found = 0;
        const MonoDebugHandle* handle = mono_debug_get_handle(image);
        if (handle == nullptr || handle->symfile == nullptr)
            return 0;
        const MonoTableInfo* methods = mono_image_get_table_info(image, MONO_TABLE_METHOD);
        for (int row = 1; row <= mono_table_info_get_rows(methods); ++row)
        {
            MonoMethod* method = mono_get_method(image, MONO_TOKEN_METHOD_DEF | uint32_t(row), nullptr);
            MonoDebugMethodInfo* info = method ? mono_debug_lookup_method(method) : nullptr;
            if (info == nullptr)
                continue;
            if (MonoDebugSourceLocation* location = mono_debug_symfile_lookup_location(info, 0))
            {
                found += location->source_file != nullptr;
                mono_debug_free_source_location(location);
            }
        }
        return found;
    }
}

// A data folder whose build recorded its files: a changed byte of any
// assembly or symbol file is refused naming the file, wherever the byte is
// (even where the structural check would pass it); an assembly is then not
// loaded, a symbol file not used (the assembly loads, its stack traces
// without lines). Without the record the structural check decides for the
// assemblies, and no symbol file is used, changed or not: one line says
// that the folder keeps no record. The changes in the symbol files are the
// method count's high byte and the line table's line range, which the
// runtime's reader once trusted into a fault at the first stack trace.
// With the record made after the change (it lists the changed bytes), the
// structural checks still decide, and the line says what they found.
TEST(AssemblyDamage, AChangedByteOfARecordedFileIsRefusedNamingIt)
{
    struct Case
    {
        const char* file;    // the file changed, in Managed/
        size_t offset;       // 0: the middle of the file
        bool recorded;       // the folder has a record
        const char* said;    // in the line that names the file
        const char* managed = "Managed"; // the assemblies' folder
        bool recordedAfter = false;      // the record made after the change (it vouches for the changed bytes)
    };
    const Case cases[] = {
        {"VexelEngine.dll", 0, true, "record"},
        {"VexelRaw.dll", 596, true, "record"}, // a value type's token of the raw copies' code
        {"Assembly-Plugins.dll", 0, true, "record"},
        {"Assembly-Game.dll", 0, true, "record"},
        {"VexelEngine.dll.mdb", 71, true, "record"},
        {"Assembly-Plugins.dll.mdb", 71, true, "record"},
        {"Assembly-Game.dll.mdb", 71, true, "record"},
        {"Assembly-Game.dll.mdb", 100, true, "record"},
        {"Assembly-Game.dll.mdb", 63, false, ""},
        {"Assembly-Game.dll.mdb", 71, false, ""},
        {"Assembly-Game.dll.mdb", 100, false, ""},
        {"Assembly-Game.dll", 1, false, "damaged"},
        {"Assembly-Game.dll", size_t(-1), false, "do not fit together"}, // a method's name where the game calls it
        // The record made after the change says only that these are the
        // bytes the build saw: the checks still say what is wrong with them.
        {"Assembly-Game.dll", 1, true, "no executable header", "Managed", true},
        {"Assembly-Game.dll.mdb", 71, true, "its method table", "Managed", true},
        {"VexelEngine.dll.mdb", 100, true, "line range", "Managed", true},
        {nullptr, 0, true, ""},  // nothing changed: every file loads, with its lines
        {nullptr, 0, false, ""}, // every file loads, without lines
        // Not a data folder's Managed: no record to keep, so no folder is
        // told to make one; its symbol files are not used all the same.
        {nullptr, 0, false, "", "Scripts"},
    };
    const std::string scratch = Scratch();
    ASSERT_FALSE(scratch.empty());
    std::vector<std::string> folders;
    for (const Case& c : cases)
    {
        const std::string folder = AppendPathName(scratch, std::to_string(folders.size()));
        const std::string managed = AppendPathName(folder, c.managed);
        std::filesystem::create_directories(managed);
        for (const char* file : kShipped)
            for (const std::string& name : {std::string(file), std::string(file) + ".mdb"})
                if (std::filesystem::exists(AppendPathName(VEXEL_MANAGED_DIR, name)))
                    std::filesystem::copy_file(AppendPathName(VEXEL_MANAGED_DIR, name), AppendPathName(managed, name));
        std::string error;
        if (c.recorded && !c.recordedAfter)
        {
            ASSERT_TRUE(UpdateDataRecord(folder, {"Managed/VexelEngine.dll", "Managed/VexelEngine.dll.mdb", "Managed/VexelRaw.dll",
                                                  "Managed/Assembly-Plugins.dll", "Managed/Assembly-Plugins.dll.mdb",
                                                  "Managed/Assembly-Game.dll", "Managed/Assembly-Game.dll.mdb"},
                                         error))
                << error;
        }
        if (c.file != nullptr)
        {
            const std::string path = AppendPathName(managed, c.file);
            std::string bytes = ReadWhole(path);
            ASSERT_FALSE(bytes.empty()) << path;
            size_t offset = c.offset ? c.offset : bytes.size() / 2;
            if (offset == size_t(-1))
            {
                std::string reason;
                AssemblyIdentity engine;
                ASSERT_TRUE(CheckAssemblyImage(ReadWhole(AppendPathName(VEXEL_MANAGED_DIR, "VexelEngine.dll")), reason, &engine)) << reason;
                offset = GameNamesGetTransformAt(bytes, engine);
                ASSERT_NE(offset, 0u) << "the game's assembly names no Component.get_transform a changed byte could rename";
            }
            bytes[offset] = c.recordedAfter && offset == 100 ? char(0) : char(bytes[offset] ^ 0x40);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        }
        if (c.recordedAfter)
        {
            ASSERT_TRUE(UpdateDataRecord(folder, {"Managed/VexelEngine.dll", "Managed/VexelEngine.dll.mdb", "Managed/VexelRaw.dll",
                                                  "Managed/Assembly-Plugins.dll", "Managed/Assembly-Plugins.dll.mdb",
                                                  "Managed/Assembly-Game.dll", "Managed/Assembly-Game.dll.mdb"},
                                         error))
                << error;
        }
        folders.push_back(folder);
    }
    // A child a folder loads its assemblies as the player does and asks for
    // the lines of every method; what it saw comes back in a file.
    Children children(EnvironmentCount("VEXEL_ASSEMBLY_SWEEP_JOBS", 4));
    for (size_t i = 0; i < folders.size(); ++i)
        children.Run(folders[i], [&, i] {
            const Case& c = cases[i];
            StartChildRuntime(AppendPathName(folders[i], c.managed), folders[i]);
            SetCurrentDirectory(folders[i]);
            SetLogPreprocessCallback(&RecordRefusal);
            std::string problems;
            for (const char* file : {"VexelEngine.dll", "Assembly-Plugins.dll", "Assembly-Game.dll"})
            {
                MonoImage* image = LoadScriptAssemblyImage(AppendPathName(c.managed, file), ScriptAssemblyRecord::kChecked);
                // What needs a refused assembly is left out with it (the kit
                // needs the engine's assemblies, the game the kit's).
                const std::set<std::string> needs[] = {{"VexelEngine.dll"},
                                                       {"Assembly-Plugins.dll", "VexelEngine.dll", "VexelRaw.dll"},
                                                       {"Assembly-Game.dll", "Assembly-Plugins.dll", "VexelEngine.dll", "VexelRaw.dll"}};
                const std::set<std::string>& needed = needs[strcmp(file, "VexelEngine.dll") == 0 ? 0 : strcmp(file, "Assembly-Plugins.dll") == 0 ? 1 : 2];
                const bool refused = c.file != nullptr && needed.count(c.file) != 0;
                const bool linesDropped = !c.recorded || (c.file != nullptr && std::string(c.file) == std::string(file) + ".mdb");
                if ((image == nullptr) != refused)
                    problems += std::string(" ") + file + (refused ? " loaded" : " not loaded");
                if (image != nullptr && (MethodsWithLines(image) == 0) != linesDropped)
                    problems += std::string(" ") + file + (linesDropped ? " kept its lines" : " lost its lines");
            }
            // A changed file is named once; the symbol files of a folder
            // without a record are said once, together, by the folder.
            const bool symbolsUnrecorded = c.file != nullptr && !c.recorded && strstr(c.file, ".mdb") != nullptr;
            int named = 0, noRecord = 0;
            for (const std::string& message : gRefusals)
            {
                named += c.file != nullptr && message.find(std::string("\"Managed/") + c.file + "\"") != std::string::npos &&
                         message.find(c.said) != std::string::npos;
                noRecord += message.find("\"" + folders[i] + "\" keeps no record dataRecord") != std::string::npos;
            }
            if (c.file != nullptr && named != (symbolsUnrecorded ? 0 : 1))
                problems += " named " + std::to_string(named) + " times";
            if (noRecord != (c.recorded || strcmp(c.managed, "Managed") != 0 ? 0 : 1))
                problems += " the folder's lack of a record said " + std::to_string(noRecord) + " times";
            if (c.file == nullptr && int(gRefusals.size()) != noRecord)
                problems += " an intact folder logged: " + gRefusals.front();
            if (FILE* out = fopen(AppendPathName(folders[i], "report.txt").c_str(), "w"))
            {
                if (!problems.empty())
                    fprintf(out, "%s at %zu, %s:%s\n", c.file ? c.file : "nothing", c.offset, c.recorded ? "recorded" : "no record",
                            problems.c_str());
                fclose(out);
            }
            _exit(0);
        });
    children.Finish();
    std::string problems;
    for (const std::string& folder : folders)
        problems += ReadWhole(AppendPathName(folder, "report.txt"));
    std::filesystem::remove_all(scratch);
    EXPECT_EQ(children.ran, int(folders.size()));
    EXPECT_TRUE(children.stopped.empty()) << children.stopped.front();
    EXPECT_EQ(problems, "");
}

namespace
{
    // A column of a row as the layout places it in the file.
    struct Cell
    {
        size_t at = 0, size = 0;
    };
    Cell CellOf(const AssemblyLayout& layout, int table, uint32_t row, size_t column)
    {
        const AssemblyLayout::Table& t = layout.tables[size_t(table)];
        return {t.start + size_t(row) * t.rowSize + t.columns[column].first, t.columns[column].second};
    }
    uint32_t ValueOf(const std::string& b, const Cell& c)
    {
        return ReadLE(b, c.at, int(c.size));
    }
    std::string StringAt(const std::string& b, const AssemblyLayout& layout, uint32_t offset)
    {
        return std::string(b.c_str() + layout.strings + offset);
    }
    // The file offset of a blob's first byte (after its length).
    size_t BlobStart(const std::string& b, const AssemblyLayout& layout, uint32_t offset)
    {
        const uint8_t first = uint8_t(b[layout.blobs + offset]);
        return layout.blobs + offset + ((first & 0x80) == 0 ? 1 : (first & 0xC0) == 0x80 ? 2 : 4);
    }

    // ECMA-335 II.22's numbers of the tables the cases change.
    enum
    {
        kTypeRefTable = 0x01, kMethodDefTable = 0x06, kParamTable = 0x08, kMemberRefTable = 0x0A, kCustomAttributeTable = 0x0C
    };

    // The row of the custom attribute whose constructor is a reference to
    // a member of the type reference named `type`, and that reference's row.
    bool FindAttribute(const std::string& b, const AssemblyLayout& layout, const std::string& type, uint32_t& attribute, uint32_t& member)
    {
        for (uint32_t r = 0; r < layout.tables[kCustomAttributeTable].rows; ++r)
        {
            const uint32_t ctor = ValueOf(b, CellOf(layout, kCustomAttributeTable, r, 1));
            if ((ctor & 7) != 3)
                continue;
            const uint32_t ref = (ctor >> 3) - 1, parent = ValueOf(b, CellOf(layout, kMemberRefTable, ref, 0));
            if ((parent & 7) == 1 && StringAt(b, layout, ValueOf(b, CellOf(layout, kTypeRefTable, (parent >> 3) - 1, 1))) == type)
            {
                attribute = r;
                member = ref;
                return true;
            }
        }
        return false;
    }
}

// The bytes each of which once passed the check and ended the process with
// a runtime assertion, found by what they are in this build's game
// assembly: each now refused, naming the rule of the standard (or the
// runtime's own assumption) it breaks.
TEST(AssemblyDamage, TheRuntimesAssertionsAreRefusedByTheStandardsRules)
{
    const std::string game = ReadWhole(AppendPathName(VEXEL_MANAGED_DIR, "Assembly-Game.dll"));
    std::string reason;
    ASSERT_TRUE(CheckAssemblyImage(game, reason)) << reason;
    AssemblyLayout layout;
    ASSERT_TRUE(ReadAssemblyLayout(game, layout));
    uint32_t debuggable = 0, debuggableCtor = 0;
    ASSERT_TRUE(FindAttribute(game, layout, "DebuggableAttribute", debuggable, debuggableCtor)) << "the game is built with -debug";

    struct Case
    {
        const char* what;
        std::function<bool(std::string&)> change; // false: no such byte in this build
        const char* refusal;
    };
    const Case cases[] = {
        {"a member reference's class made null (metadata.c idx >= 0)",
         [&](std::string& b) {
             for (uint32_t r = 0; r < layout.tables[kMemberRefTable].rows; ++r)
             {
                 const Cell c = CellOf(layout, kMemberRefTable, r, 0);
                 if (ValueOf(b, c) != 0 && ValueOf(b, c) < 256)
                 {
                     b[c.at] = 0;
                     return true;
                 }
             }
             return false;
         },
         "MemberRef table: its class is null"},
        {"the debug attribute's value prolog 01 made 33 (method-to-ir.c read16 (p) == 0x0001)",
         [&](std::string& b) {
             const size_t at = BlobStart(b, layout, ValueOf(b, CellOf(layout, kCustomAttributeTable, debuggable, 2)));
             if (uint8_t(b[at]) != 0x01)
                 return false;
             b[at] = char(0x33);
             return true;
         },
         "prolog 0x0001"},
        {"a custom attribute's constructor made null (custom-attrs.c should not be reached)",
         [&](std::string& b) {
             const Cell c = CellOf(layout, kCustomAttributeTable, debuggable, 1);
             for (size_t i = 0; i < c.size; ++i)
                 b[c.at + i] = 0;
             return true;
         },
         "its constructor is null"},
        {"the parent of the assembly's own attribute's constructor made null (custom-attrs.c should not be reached)",
         [&](std::string& b) {
             const Cell c = CellOf(layout, kMemberRefTable, debuggableCtor, 0);
             for (size_t i = 0; i < c.size; ++i)
                 b[c.at + i] = 0;
             return true;
         },
         "MemberRef table: its class is null"},
        {"a parameter flagged HasFieldMarshal with no FieldMarshal row (loader.c tp)",
         [&](std::string& b) {
             for (uint32_t r = 0; r < layout.tables[kParamTable].rows; ++r)
             {
                 const Cell c = CellOf(layout, kParamTable, r, 0);
                 if ((ValueOf(b, c) & 0x2000) == 0)
                 {
                     b[c.at + 1] = char(uint8_t(b[c.at + 1]) | 0x20);
                     return true;
                 }
             }
             return false;
         },
         "HasFieldMarshal with no FieldMarshal row"},
        {"a method signature's calling convention made one more (marshal.c pinvoke)",
         [&](std::string& b) {
             for (uint32_t r = 0; r < layout.tables[kMethodDefTable].rows; ++r)
             {
                 const size_t at = BlobStart(b, layout, ValueOf(b, CellOf(layout, kMethodDefTable, r, 4)));
                 if (uint8_t(b[at]) == 0x20)
                 {
                     b[at] = char(0x21);
                     return true;
                 }
             }
             return false;
         },
         "damaged signature"},
    };
    for (const Case& c : cases)
    {
        std::string changed = game;
        ASSERT_TRUE(c.change(changed)) << c.what << ": no such byte in this build's game assembly";
        EXPECT_FALSE(CheckAssemblyImage(changed, reason)) << c.what;
        EXPECT_NE(reason.find(c.refusal), std::string::npos) << c.what << ": " << reason;
    }
    // Every shipped assembly, intact, breaks no rule.
    for (const char* file : kShipped)
        EXPECT_TRUE(CheckAssemblyImage(ReadWhole(AppendPathName(VEXEL_MANAGED_DIR, file)), reason)) << file << ": " << reason;
}

// The runtime's own reading in a process of its own: an intact assembly is
// read whole; a probe that stops is a refusal naming its stage, said from
// the cache home for the same bytes after; one that does not end is ended.
TEST(AssemblyProbe, TheRuntimeReadsAnAssemblyWholeInAProcessOfItsOwnAndItsVerdictIsKeptByTheBytes)
{
    setenv("VEXEL_ASSEMBLY_PROBE", VEXEL_ASSEMBLY_PROBE_PROGRAM, 1);
    const std::string raw = AppendPathName(VEXEL_MANAGED_DIR, "VexelRaw.dll");
    std::string reason;
    EXPECT_EQ(ProbeAssemblyFile(raw, reason), AssemblyProbeVerdict::kIntact) << reason;

    const std::string scratch = Scratch();
    ASSERT_FALSE(scratch.empty());
    auto script = [&](const char* name, const char* body) {
        const std::string path = AppendPathName(scratch, name);
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
        return path;
    };
    const std::string stops = script("stops.sh", "echo 'vexel-assembly-probe: stage: compiling its methods'\n"
                                                 "echo 'vexel-assembly-probe: at: method 0x06000002'\nkill -ABRT $$\n");
    const std::string intact = script("intact.sh", "exit 0\n");
    const std::string hangs = script("hangs.sh", "exec sleep 30\n");
    const std::string refuses = script("refuses.sh", "echo 'vexel-assembly-probe: refused: it is damaged (x)'\nexit 2\n");
    setenv("XDG_CACHE_HOME", AppendPathName(scratch, "cache").c_str(), 1);

    const std::string bytes = ReadWhole(raw), other = bytes + std::string(1, '\0');
    setenv("VEXEL_ASSEMBLY_PROBE", stops.c_str(), 1);
    EXPECT_EQ(ProbeAssemblyRemembered(raw, bytes, reason), AssemblyProbeVerdict::kStopped);
    EXPECT_EQ(reason, "the runtime stopped (SIGABRT) while compiling its methods (method 0x06000002)");
    // The same bytes: the kept verdict, whatever a probe would say now.
    setenv("VEXEL_ASSEMBLY_PROBE", intact.c_str(), 1);
    reason.clear();
    EXPECT_EQ(ProbeAssemblyRemembered(raw, bytes, reason), AssemblyProbeVerdict::kStopped);
    EXPECT_EQ(reason, "the runtime stopped (SIGABRT) while compiling its methods (method 0x06000002)");
    // Other bytes are probed.
    EXPECT_EQ(ProbeAssemblyRemembered(raw, other, reason), AssemblyProbeVerdict::kIntact);
    setenv("VEXEL_ASSEMBLY_PROBE", stops.c_str(), 1);
    EXPECT_EQ(ProbeAssemblyRemembered(raw, other, reason), AssemblyProbeVerdict::kIntact);
    // The gate's refusal is the folder's, not the bytes': never kept.
    setenv("VEXEL_ASSEMBLY_PROBE", refuses.c_str(), 1);
    const std::string third = other + std::string(1, '\0');
    EXPECT_EQ(ProbeAssemblyRemembered(raw, third, reason), AssemblyProbeVerdict::kRefused);
    EXPECT_EQ(reason, "it is damaged (x)");
    setenv("VEXEL_ASSEMBLY_PROBE", intact.c_str(), 1);
    EXPECT_EQ(ProbeAssemblyRemembered(raw, third, reason), AssemblyProbeVerdict::kIntact);
    // One that does not end is ended at its time.
    setenv("VEXEL_ASSEMBLY_PROBE", hangs.c_str(), 1);
    EXPECT_EQ(ProbeAssemblyFile(raw, reason, 1), AssemblyProbeVerdict::kStopped);
    EXPECT_EQ(reason, "the runtime did not finish within 1 s as it started");
    // Only a process that asks for it probes as it loads.
    setenv("VEXEL_ASSEMBLY_PROBE", stops.c_str(), 1);
    EXPECT_TRUE(AssemblyReadWholeIfUnvouched(raw, bytes + "x", reason));
    SetProbingUnvouchedAssemblies(true);
    EXPECT_FALSE(AssemblyReadWholeIfUnvouched(raw, bytes + "x", reason));
    EXPECT_NE(reason.find("SIGABRT"), std::string::npos) << reason;
    SetProbingUnvouchedAssemblies(false);
    unsetenv("VEXEL_ASSEMBLY_PROBE");
    unsetenv("XDG_CACHE_HOME");
    std::filesystem::remove_all(scratch);
}
