/*
 * Tests that shader source files become Shader objects in built content, that materials keep
 * working with them, and that mainData lists the shaders by name. Each test writes source files
 * into a temporary content folder, gives a ContentBuilder the JSON documents as text, and builds
 * one output in memory. Most checks look at the errors or the bytes directly; the material test
 * also writes the bytes to disk and loads them through the persistent manager. Importers must be
 * registered before a build, which SetUp does.
 */
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataBuilder/ContentBuilder.h"
#include "Tools/DataBuilder/ContentImporter.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

inline namespace shader_importer_tests
{
class ShaderImporterTest : public ::testing::Test
{
protected:
    fs::path root;
    LogCapture log;

    void SetUp() override
    {
        RegisterEngineClassesOnce();
        RegisterContentImporters();
        // The process ID and test name keep the folders of tests running at the same time apart.
        root = fs::temp_directory_path() / ("vexel-shader-import-" + std::to_string(getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "Content" / "Shaders");
    }
    void TearDown() override { fs::remove_all(root); }

    void WriteSource(const std::string& name, const std::string& text)
    {
        std::ofstream(root / "Content" / "Shaders" / name, std::ios::binary) << text;
    }
    bool Build(const std::string& text, std::vector<std::string>& errors)
    {
        // Each call makes a new builder, so nothing from an earlier build can affect the next. The
        // bytes are dropped, as callers only want the result and the errors.
        ContentBuilder builder((root / "Content").string(), "Content");
        builder.AddDocumentText("sharedassets0.assets", text);
        std::vector<uint8_t> bytes;
        return builder.BuildOutput("sharedassets0.assets", bytes, errors);
    }
    // The path goes into the JSON without escaping, so it must not contain quotes or backslashes.
    static std::string Object(const char* source)
    {
        return std::string("[{\"class\": \"Shader\", \"id\": 1, \"import\": {\"source\": \"") + source + "\"}}]";
    }
};
}

TEST_F(ShaderImporterTest, ShaderTextIsImportedAndBrokenTextNeverShips)
{
    WriteSource("Good.shader", "Shader \"Test/Good\" { SubShader { Pass { Color (1,0,0,1) } } }");
    std::vector<std::string> errors;
    EXPECT_TRUE(Build(Object("Shaders/Good.shader"), errors));
    EXPECT_TRUE(errors.empty());

    WriteSource("Broken.shader", "Shader \"Test/Broken\" {\n SubShader {\n  Pass { ZWrite Sideways }\n }\n}");
    // The same vector is used for several builds, so it is emptied before each one for the count
    // of one error to hold.
    errors.clear();
    EXPECT_FALSE(Build(Object("Shaders/Broken.shader"), errors));
    ASSERT_EQ(errors.size(), 1u);
    // The bad ZWrite value is on the third line of the shader text, and the message gives that
    // line of the source file rather than a place in the content document.
    EXPECT_NE(errors[0].find("Shaders/Broken.shader:3: Parse error: syntax error"), std::string::npos) << errors[0];

    errors.clear();
    EXPECT_FALSE(Build(Object("Shaders/Missing.shader"), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot read the shader text"), std::string::npos) << errors[0];
}

inline namespace shader_importer_tests
{
// The material refers to the shader by its local ID in the same document. Its values are chosen to
// miss the shader's properties on both sides: _Unknown is saved but not declared by the shader,
// and _Glow is declared but not saved.
const char kMaterialContent[] = R"([
  {"class": "Shader", "id": 1, "import": {"source": "Shaders/Tinted.shader"}},
  {"class": "Material", "id": 2, "m_Name": "Tinted", "m_Shader": {"ref": 1},
   "m_SavedProperties": {
     "m_TexEnvs": [],
     "m_Floats": [{"first": {"name": "_Unknown"}, "second": 7}],
     "m_Colors": [{"first": {"name": "_Color"}, "second": {"r": 0.25, "g": 0.5, "b": 0.75, "a": 1}}]}}
])";
}

TEST_F(ShaderImporterTest, ContentMaterialsAreBuiltAndReadBack)
{
    WriteSource("Tinted.shader", "Shader \"Test/Tinted\" { Properties { _Color (\"Tint\", Color) = (1, 1, 1, 1) "
                                 "_Glow (\"Glow\", Float) = 2 } SubShader { Pass { Color [_Color] } } }");
    ContentBuilder builder((root / "Content").string(), "Content");
    builder.AddDocumentText("sharedassets0.assets", kMaterialContent);
    std::vector<uint8_t> bytes, again;
    std::vector<std::string> errors;
    ASSERT_TRUE(builder.BuildOutput("sharedassets0.assets", bytes, errors)) << (errors.empty() ? "" : errors[0]);
    // Building twice from one builder must give the same bytes, so a build leaves nothing behind
    // that changes the next.
    ASSERT_TRUE(builder.BuildOutput("sharedassets0.assets", again, errors));
    EXPECT_EQ(bytes, again);

    const std::string file = (root / "sharedassets0.assets").string();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    InitPersistentManager();
    // The file is loaded by a library name that is mapped to the temporary path. The mapping has
    // to be set before the first lookup by that name.
    GetPersistentManager()->SetPathRemap("library/materialtest", file);
    ::Object* loaded = ResolveReferenceInstanceID(GetPersistentManager()->InstanceIDForPathAndLocalID("library/materialtest", 2));
    Vexel::Material* material = dynamic_vexel_cast<Vexel::Material>(loaded);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->GetShader(), nullptr);
    EXPECT_EQ(material->GetShader()->GetParsedName(), "Test/Tinted");
    // The working sheet: the shader's defaults under the saved values; a saved
    // value the shader does not declare stays in the record only.
    EXPECT_EQ(material->GetColor(FastPropertyName("_Color").index), ColorRGBAf(0.25F, 0.5F, 0.75F, 1));
    EXPECT_EQ(material->GetFloat(FastPropertyName("_Glow").index), 2.0F);
    EXPECT_FALSE(material->HasProperty(FastPropertyName("_Unknown").index));
    // The one saved float is _Unknown. It is absent from the working sheet but still in the
    // record, so it isn't lost when the shader lacks it.
    EXPECT_EQ(material->GetSavedProperties().m_Floats.size(), 1u);
    CleanupPersistentManager();
}

TEST_F(ShaderImporterTest, MainDataNamesEveryContentShader)
{
    WriteSource("Good.shader", "Shader \"Test/Good\" { SubShader { Pass { } } }");
    WriteSource("Builtin.shader", "Shader \"Hidden/Test Builtin\" { SubShader { Pass { } } }");
    ContentBuilder builder((root / "Content").string(), "Content");
    // The document for mainData is empty, so any names found in the output come from the builder,
    // which gathers them from the other documents.
    builder.AddDocumentText("mainData", "[]");
    builder.AddDocumentText("sharedassets0.assets", Object("Shaders/Good.shader"));
    builder.AddDocumentText("vexel default resources",
                            R"([{"class": "Shader", "id": 9002, "import": {"source": "Shaders/Builtin.shader"}},
                                {"class": "Shader", "id": 7, "m_Script": "Shader \"Inline\" { SubShader { Pass { } } }"}])");
    std::vector<uint8_t> bytes;
    std::vector<std::string> errors;
    // Only mainData is built. The shaders of the other two documents must be found without
    // building those outputs first.
    ASSERT_TRUE(builder.BuildOutput("mainData", bytes, errors)) << (errors.empty() ? "" : errors[0]);

    // The map is stored as (shader reference, name) pairs; the references name
    // the other files, the built-in one by its library path.
    const std::string text(bytes.begin(), bytes.end());
    // The third name belongs to a shader written directly in the document through m_Script, so the
    // map covers shaders with and without an import.
    for (const char* name : {"Test/Good", "Hidden/Test Builtin", "Inline", "library/vexel default resources", "sharedassets0.assets"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
}
