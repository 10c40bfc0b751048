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
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptAssemblyLoading.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <mono/metadata/row-indexes.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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
    // script's class, and initialised; every method with code compiled, as
    // its first call would.
    void CompileEverything(MonoImage* image)
    {
        const MonoTableInfo* types = mono_image_get_table_info(image, MONO_TABLE_TYPEDEF);
        for (int row = 1; row <= mono_table_info_get_rows(types); ++row)
        {
            uint32_t columns[MONO_TYPEDEF_SIZE];
            mono_metadata_decode_row(types, row - 1, columns, MONO_TYPEDEF_SIZE);
            MonoClass* klass = mono_class_from_name(image, mono_metadata_string_heap(image, columns[MONO_TYPEDEF_NAMESPACE]),
                                                    mono_metadata_string_heap(image, columns[MONO_TYPEDEF_NAME]));
            if (klass == nullptr)
                continue;
            mono_class_init(klass);
            void* iterator = nullptr;
            while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
                mono_field_get_type(field);
        }
        // Generic definitions compile only through their instances: the
        // types and methods that own generic parameters are left out.
        std::set<uint32_t> genericTypes, genericMethods;
        const MonoTableInfo* parameters = mono_image_get_table_info(image, MONO_TABLE_GENERICPARAM);
        for (int row = 0; parameters && row < mono_table_info_get_rows(parameters); ++row)
        {
            uint32_t columns[MONO_GENERICPARAM_SIZE];
            mono_metadata_decode_row(parameters, row, columns, MONO_GENERICPARAM_SIZE);
            const uint32_t owner = columns[MONO_GENERICPARAM_OWNER];
            ((owner & 1) ? genericMethods : genericTypes).insert(owner >> 1);
        }
        const MonoTableInfo* methods = mono_image_get_table_info(image, MONO_TABLE_METHOD);
        for (int row = 1; row <= mono_table_info_get_rows(methods); ++row)
        {
            uint32_t columns[MONO_METHOD_SIZE];
            mono_metadata_decode_row(methods, row - 1, columns, MONO_METHOD_SIZE);
            // Code the runtime compiles: not abstract, native, an internal
            // call or a platform call.
            if (columns[MONO_METHOD_RVA] == 0 || (columns[MONO_METHOD_IMPLFLAGS] & 0x1003) != 0 ||
                (columns[MONO_METHOD_FLAGS] & 0x2400) != 0 || genericMethods.count(uint32_t(row)) != 0)
                continue;
            MonoMethod* method = mono_get_method(image, MONO_TOKEN_METHOD_DEF | uint32_t(row), nullptr);
            if (method == nullptr || genericTypes.count(mono_class_get_type_token(mono_method_get_class(method)) & 0xFFFFFF) != 0)
                continue;
            mono_method_signature(method);
            mono_method_get_header(method);
            mono_compile_method(method);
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
                MonoImage* image = LoadScriptAssemblyImage(AppendPathName("Managed", file));
                if (image != nullptr && pair.over == file)
                    CompileEverything(image);
            }
            const std::string named = "\"Managed/" + pair.over + "\"";
            bool said = false;
            for (const std::string& message : gRefusals)
                said = said || (message.find(named) != std::string::npos && message.find("damaged") != std::string::npos);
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
}
