// One changed byte of an assembly must never stop the process: either the
// image check refuses the assembly, or the runtime loads it and goes over
// every class and method of it without stopping. Each damaged image is tried
// in a child process of its own (the runtime starts once per process, and a
// runtime assertion ends the process it is in).
#include "Runtime/Mono/AssemblyImageCheck.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"

#include <mono/metadata/row-indexes.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    std::string ReadWhole(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // In the child: load the image, and read every class, its methods'
    // signatures and bodies and its fields, as scripts' first use does.
    [[noreturn]] void LoadEverything(const std::string& bytes, const std::string& scratch)
    {
        // The runtime writes its crash reports where the process is.
        if (!scratch.empty() && chdir(scratch.c_str()) != 0)
            _exit(4);
        if (!getenv("VEXEL_ASSEMBLY_DAMAGE_WHOLE"))
        {
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
        }
        if (!InitializeScriptingRuntime({}, ""))
            _exit(3);
        MonoImageOpenStatus status = MONO_IMAGE_OK;
        MonoImage* image = mono_image_open_from_data_with_name(const_cast<char*>(bytes.data()), uint32_t(bytes.size()), true,
                                                               &status, false, "/damaged/VexelRaw.dll");
        if (image == nullptr || status != MONO_IMAGE_OK)
            _exit(0);
        MonoAssembly* assembly = mono_assembly_load_from_full(image, "/damaged/VexelRaw.dll", &status, false);
        if (assembly == nullptr)
            _exit(0);
        const MonoTableInfo* types = mono_image_get_table_info(image, MONO_TABLE_TYPEDEF);
        const int rows = mono_table_info_get_rows(types);
        for (int row = 1; row <= rows; ++row)
        {
            // By name, as the player finds a script's class.
            uint32_t columns[MONO_TYPEDEF_SIZE];
            mono_metadata_decode_row(types, row - 1, columns, MONO_TYPEDEF_SIZE);
            MonoClass* klass = mono_class_from_name(image, mono_metadata_string_heap(image, columns[MONO_TYPEDEF_NAMESPACE]),
                                                    mono_metadata_string_heap(image, columns[MONO_TYPEDEF_NAME]));
            if (klass == nullptr)
                continue;
            mono_class_init(klass);
            void* iterator = nullptr;
            while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
            {
                mono_method_signature(method);
                mono_method_get_header(method);
            }
            iterator = nullptr;
            while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
                mono_field_get_type(field);
        }
        _exit(0);
    }
}

TEST(AssemblyDamage, EveryOneByteChangeIsRefusedOrLoadsWithoutStoppingTheProcess)
{
    const std::string whole = ReadWhole(VEXEL_RAW_DLL);
    ASSERT_GT(whole.size(), 512u);
    std::string reason;
    ASSERT_TRUE(CheckAssemblyImage(whole, reason)) << reason;
    if (getenv("VEXEL_ASSEMBLY_DAMAGE_WHOLE"))
    {
        // One change, in this process, with the runtime's own words.
        std::string damaged = whole;
        if (const char* at = getenv("VEXEL_ASSEMBLY_DAMAGE_AT"))
            damaged[size_t(atoi(at))] = char(atoi(strchr(at, ':') + 1));
        LoadEverything(damaged, std::string());
    }
    char scratchTemplate[] = "/tmp/vexel-assembly-damage-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratchTemplate));
    const std::string scratch = scratchTemplate;
    // Every byte with VEXEL_ASSEMBLY_DAMAGE_STEP=1 (the whole sweep, about a
    // minute); a sample of every thirteenth by default.
    const char* stepText = getenv("VEXEL_ASSEMBLY_DAMAGE_STEP");
    const size_t step = stepText && atoi(stepText) > 0 ? size_t(atoi(stepText)) : 13;
    struct Running
    {
        pid_t pid;
        size_t offset;
        int value;
    };
    std::vector<Running> running;
    int refused = 0, loaded = 0;
    std::vector<std::string> stopped;
    auto reap = [&](const Running& r) {
        int status = 0;
        waitpid(r.pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            ++loaded;
        else
            stopped.push_back("offset " + std::to_string(r.offset) + " -> " + std::to_string(r.value) + ": " +
                              (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                   : "status " + std::to_string(WEXITSTATUS(status))));
    };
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
            fflush(nullptr);
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0)
                LoadEverything(damaged, scratch);
            running.push_back({pid, offset, uint8_t(whole[offset]) ^ change});
            if (running.size() >= 4)
            {
                reap(running.front());
                running.erase(running.begin());
            }
        }
    for (const Running& r : running)
        reap(r);
    std::filesystem::remove_all(scratch);
    printf("[ figures  ] %d changes refused by the check, %d loaded, %zu stopped the process\n", refused, loaded, stopped.size());
    for (const std::string& s : stopped)
        ADD_FAILURE() << "a change stopped the process: " << s;
}
