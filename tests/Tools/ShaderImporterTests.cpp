#include "Runtime/Shaders/Shader.h"
#include "Tools/DataBuilder/ContentBuilder.h"
#include "Tools/DataBuilder/ContentImporter.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Utilities/LogCapture.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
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
        ContentBuilder builder((root / "Content").string(), "Content");
        builder.AddDocumentText("sharedassets0.assets", text);
        std::vector<uint8_t> bytes;
        return builder.BuildOutput("sharedassets0.assets", bytes, errors);
    }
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
    errors.clear();
    EXPECT_FALSE(Build(Object("Shaders/Broken.shader"), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Shaders/Broken.shader:3: Parse error: syntax error"), std::string::npos) << errors[0];

    errors.clear();
    EXPECT_FALSE(Build(Object("Shaders/Missing.shader"), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot read the shader text"), std::string::npos) << errors[0];
}
