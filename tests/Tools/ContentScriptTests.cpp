#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/DataBuilder/ContentBuilder.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/MemorySerializedFile.h"

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// Script objects are built with the managed runtime on a data folder that
// holds the engine's assembly and a small script assembly.
namespace fs = std::filesystem;

namespace
{
    std::string Joined(const std::vector<std::string>& lines)
    {
        std::string all;
        for (const std::string& l : lines)
            all += l + "\n";
        return all;
    }

    struct ScriptContent
    {
        fs::path root = fs::path(VEXEL_CONTENT_SCRIPT_DATA).parent_path();
        fs::path content = root / "Content";
        fs::path data = fs::path(VEXEL_CONTENT_SCRIPT_DATA);

        ScriptContent()
        {
            fs::create_directories(content);
            fs::copy_file(VEXEL_ENGINE_DLL, data / "Managed" / "VexelEngine.dll", fs::copy_options::overwrite_existing);
        }
        void Write(const std::string& name, const std::string& text) const { std::ofstream(content / name) << text; }
        bool Build(std::vector<std::string>& errors) const
        {
            DataBuildOptions options;
            options.contentDir = content.string();
            options.displayDir = "Content";
            options.outDir = data.string();
            return RunDataBuild(options, errors);
        }
        std::vector<uint8_t> Read(const std::string& name) const
        {
            std::ifstream in(data / name, std::ios::binary);
            return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    };

    const char kManagers[] = R"(
  {"class": "MonoManager", "id": 6, "m_AssemblyNames": ["VexelEngine.dll", "", "Assembly-ContentTests.dll"], "m_Scripts": [{"ref": 20}]},
  {"class": "MonoScript", "id": 20, "m_Name": "FourFields", "m_ClassName": "FourFields", "m_Namespace": "ContentTests",
   "m_AssemblyName": "Assembly-ContentTests.dll"},
  {"class": "MonoScript", "id": 21, "m_ClassName": "AbstractScript", "m_Namespace": "ContentTests", "m_AssemblyName": "Assembly-ContentTests.dll"},
  {"class": "MonoScript", "id": 22, "m_ClassName": "NotABehaviour", "m_Namespace": "ContentTests", "m_AssemblyName": "Assembly-ContentTests.dll"},
  {"class": "MonoScript", "id": 23, "m_ClassName": "Gone", "m_Namespace": "ContentTests", "m_AssemblyName": "Assembly-ContentTests.dll"},)";
}

// The script's fields follow "m_Name" as the player reads them: an int, a
// bool padded to four bytes, "ab" (its length, two characters, padding) and
// three floats; a field the text leaves out keeps the script's own value.
TEST(ContentScripts, ScriptComponentFieldsFollowTheName)
{
    RegisterEngineClassesOnce();
    ScriptContent folder;
    folder.Write("mainData.json", std::string("[") + kManagers + R"(
  {"class": "MonoBehaviour", "id": 30, "m_Script": {"ref": 20}, "count": 3, "flag": true,
   "offset": {"x": 0.5, "y": -1, "z": 2}}
])");
    std::vector<std::string> errors;
    ASSERT_TRUE(folder.Build(errors)) << Joined(errors);
    std::vector<uint8_t> bytes = folder.Read("mainData");
    MemorySerializedFile opened(bytes);
    ASSERT_TRUE(opened.Open());
    const ObjectTableEntry* entry = opened.file.FindEntry(30);
    ASSERT_NE(nullptr, entry);
    // m_GameObject (8), m_Enabled (4 with padding), m_Script (8), an empty m_Name (4).
    const size_t fieldsAt = 24;
    ASSERT_EQ(fieldsAt + 28, entry->byteSize);
    const float offset[3] = {0.5F, -1.0F, 2.0F};
    uint8_t expected[28] = {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0};
    memcpy(expected + 16, offset, 12);
    EXPECT_EQ(0, memcmp(expected, &bytes[entry->byteStart + fieldsAt], 28));
}

// A script component whose script gives it no instance (a class that is
// missing, abstract or not a script component) would be written without its
// fields: the build refuses it with its file and line and writes nothing.
TEST(ContentScripts, ComponentsWithoutAScriptInstanceAreRefused)
{
    RegisterEngineClassesOnce();
    ScriptContent folder;
    folder.Write("mainData.json", std::string("[") + kManagers + R"(
  {"class": "MonoBehaviour", "id": 31, "m_Script": {"ref": 21}},
  {"class": "MonoBehaviour", "id": 32, "m_Script": {"ref": 22}},
  {"class": "MonoBehaviour", "id": 33, "m_Script": {"ref": 23}},
  {"class": "MonoBehaviour", "id": 34}
])");
    fs::remove(folder.data / "mainData");
    std::vector<std::string> errors;
    EXPECT_FALSE(folder.Build(errors));
    std::string all = Joined(errors);
    for (int line = 8; line <= 11; ++line)
    {
        std::string expected = "Content/mainData.json:" + std::to_string(line) + ": MonoBehaviour " + std::to_string(23 + line) + ": no script instance";
        EXPECT_NE(std::string::npos, all.find(expected)) << expected << "\n" << all;
    }
    EXPECT_FALSE(fs::exists(folder.data / "mainData"));
}
