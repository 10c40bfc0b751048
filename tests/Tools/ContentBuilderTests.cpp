#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/DataBuilder/ContentBuilder.h"
#include "Tools/DataBuilder/ContentImporter.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/MemorySerializedFile.h"

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

    // A content folder of its own per test, removed afterwards.
    struct ContentFolder
    {
        fs::path root;
        ContentFolder()
        {
            const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
            root = fs::temp_directory_path() / (std::string("vexel-content-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(getpid()));
            fs::remove_all(root);
            fs::create_directories(root / "Content");
        }
        ~ContentFolder() { fs::remove_all(root); }
        void Write(const std::string& name, const std::string& text) const { std::ofstream(root / "Content" / name) << text; }
        std::string Read(const std::string& relative) const
        {
            std::ifstream in(root / relative, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            return s.str();
        }
        DataBuildOptions Options() const
        {
            DataBuildOptions o;
            o.contentDir = (root / "Content").string();
            o.displayDir = "Content";
            o.outDir = (root / "Data").string();
            return o;
        }
    };

    const char kLevel[] = R"([
  {"class": "GameObject", "id": 1, "m_Name": "Root",
   "m_Component": [{"first": 4, "second": {"ref": 2}}]},
  {"class": "Transform", "id": 2, "m_GameObject": {"ref": 1},
   "m_LocalPosition": {"x": 1, "y": 2.5, "z": -3}}
])";
}

// Every rule of the content gives its file, line, object and field path,
// and the run writes nothing: an output that existed keeps its bytes.
TEST(ContentBuilder, ErrorsNameFileLineAndPathAndWriteNothing)
{
    RegisterEngineClassesOnce();
    struct Case
    {
        const char* what;
        const char* file;
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"unknown field", "level0.json", "[\n{\"class\": \"Transform\", \"id\": 7,\n \"m_LocalPositon\": {\"x\": 1}}\n]",
         "Content/level0.json:3: Transform 7 .m_LocalPositon: unknown field"},
        {"unknown field inside a value", "level0.json", "[\n{\"class\": \"Transform\", \"id\": 7,\n \"m_LocalPosition\": {\"x\": 1,\n \"q\": 2}}\n]",
         "Content/level0.json:4: Transform 7 .m_LocalPosition.q: unknown field"},
        {"wrong type", "level0.json", "[\n{\"class\": \"Transform\", \"id\": 7,\n \"m_LocalRotation\": {\"x\": 0, \"y\": 0, \"z\": 0,\n   \"w\": \"one\"}}\n]",
         "Content/level0.json:4: Transform 7 .m_LocalRotation.w: expected a number, found a string"},
        // A number ends at the character after it: here a line break.
        {"integer out of range", "level0.json", "[{\"class\": \"GameObject\", \"id\": 3,\n \"m_Tag\": 70000\n}]",
         "Content/level0.json:2: GameObject 3 .m_Tag: expected an integer from 0 to 65535, found 70000"},
        {"missing id", "level0.json", "[\n {\"class\": \"GameObject\"}\n]", "Content/level0.json:2: GameObject: missing \"id\""},
        {"missing class", "level0.json", "[\n\n {\"id\": 4}\n]", "Content/level0.json:3: missing \"class\""},
        {"unknown class", "level0.json", "[{\"class\": \"Gadget\", \"id\": 4}]", "Content/level0.json:1: unknown class \"Gadget\""},
        {"abstract class", "level0.json", "[{\"class\": \"Behaviour\", \"id\": 4}]", "Content/level0.json:1: class Behaviour is abstract"},
        {"dangling reference here", "level0.json", "[\n{\"class\": \"Transform\", \"id\": 7,\n \"m_GameObject\": {\"ref\": 9}}]",
         "Content/level0.json:3: Transform 7 .m_GameObject: dangling reference: no object with local ID 9 in this file"},
        {"dangling reference in an array", "level0.json", "[{\"class\": \"Transform\", \"id\": 7,\n \"m_Children\": [null,\n {\"ref\": 8}]}]",
         "Content/level0.json:3: Transform 7 .m_Children[1]: dangling reference: no object with local ID 8 in this file"},
        {"dangling reference in another file", "level0.json",
         "[{\"class\": \"Transform\", \"id\": 7, \"m_GameObject\": {\"file\": \"sharedassets1.assets\", \"ref\": 5}}]",
         "Content/level0.json:1: Transform 7 .m_GameObject: dangling reference: no object with local ID 5 in sharedassets1.assets"},
        {"reference to a file without content", "level0.json",
         "[{\"class\": \"Transform\", \"id\": 7, \"m_GameObject\": {\"file\": \"sharedassets9.assets\", \"ref\": 5}}]",
         "Content/level0.json:1: Transform 7 .m_GameObject: dangling reference: no content file for \"sharedassets9.assets\""},
        // A typed slot names the class it holds: the expected and the found class.
        {"reference to an object of the wrong class", "level0.json",
         "[{\"class\": \"GameObject\", \"id\": 3},\n{\"class\": \"Transform\", \"id\": 7,\n \"m_GameObject\": {\"ref\": 8}},\n{\"class\": \"Transform\", \"id\": 8}]",
         "Content/level0.json:3: Transform 7 .m_GameObject: expected a reference to a GameObject, found a Transform (local ID 8)"},
        {"reference to an object of the wrong class in another file", "level0.json",
         "[{\"class\": \"Transform\", \"id\": 7, \"m_GameObject\": {\"file\": \"sharedassets1.assets\", \"ref\": 1}}]",
         "Content/level0.json:1: Transform 7 .m_GameObject: expected a reference to a GameObject, found a PreloadData (local ID 1 in sharedassets1.assets)"},
        // Import sources are read from the content folder only.
        {"import source above the content folder", "sharedassets1.assets.json",
         "[{\"class\": \"PreloadData\", \"id\": 1},\n {\"class\": \"TextAsset\", \"id\": 2, \"import\": {\"text\": \"../outside.txt\"}}]",
         "Content/sharedassets1.assets.json:2: TextAsset 2 .import: \"../outside.txt\" lies outside the content folder: import sources are read from there only"},
        {"import source by absolute path", "sharedassets1.assets.json",
         "[{\"class\": \"PreloadData\", \"id\": 1},\n {\"class\": \"Shader\", \"id\": 2, \"import\": {\"source\": \"/etc/hostname\"}}]",
         "Content/sharedassets1.assets.json:2: Shader 2 .import: \"/etc/hostname\" lies outside the content folder: import sources are read from there only"},
        {"duplicate id", "level0.json", "[\n{\"class\": \"GameObject\", \"id\": 4},\n{\"class\": \"Transform\", \"id\": 4}]",
         "Content/level0.json:3: Transform 4: local ID 4 is already used by the GameObject on line 2"},
        {"manager off its slot", "mainData.json", "[{\"class\": \"TimeManager\", \"id\": 7}]",
         "Content/mainData.json:1: TimeManager 7: a global manager belongs in mainData under local ID 8"},
        {"manager outside mainData", "level0.json", "[{\"class\": \"TimeManager\", \"id\": 8}]",
         "Content/level0.json:1: TimeManager 8: a global manager belongs in mainData under local ID 8"},
        {"object on a manager's slot", "mainData.json", "[{\"class\": \"GameObject\", \"id\": 2}]",
         "Content/mainData.json:1: GameObject 2: local ID 2 of mainData belongs to the InputManager"},
        // An error the engine logs while it reads the object is the object's.
        {"engine error during the read", "sharedassets1.assets.json",
         "[{\"class\": \"PreloadData\", \"id\": 1},\n {\"class\": \"Texture2D\", \"id\": 2, \"m_Name\": \"T\", \"m_Width\": 4, \"m_Height\": 4, \"m_CompleteImageSize\": 64, \"m_ImageCount\": 1}]",
         "Content/sharedassets1.assets.json:2: Texture2D 2: Texture 'T' has image data that does not match its size and format"},
        {"malformed text", "level0.json", "[\n{\"class\": \"GameObject\",\n \"id\": 4,,}]", "Content/level0.json:3: syntax error"},
        {"nesting too deep", "level0.json", "[\n" + std::string(60000, '[') + std::string(60000, ']') + "]",
         "Content/level0.json:2: arrays and objects nested more than 512 deep"},
        {"float past the range", "level0.json", "[{\"class\": \"Transform\", \"id\": 7,\n \"m_LocalPosition\": {\"x\": 1e39}}]",
         "Content/level0.json:2: Transform 7 .m_LocalPosition.x: expected a number from -3.4028235e+38 to 3.4028235e+38, found 1e+39"},
        {"not an array", "level0.json", "{\"class\": \"GameObject\", \"id\": 4}", "Content/level0.json:1: expected an array of objects"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ContentFolder folder;
        folder.Write("mainData.json", "[]");
        folder.Write("level0.json", kLevel);
        folder.Write("sharedassets1.assets.json", "[{\"class\": \"PreloadData\", \"id\": 1}]");
        DataBuildOptions options = folder.Options();
        std::vector<std::string> errors;
        ASSERT_TRUE(RunDataBuild(options, errors)) << Joined(errors);
        std::string mainData = folder.Read("Data/mainData");
        std::string level0 = folder.Read("Data/level0");
        ASSERT_FALSE(level0.empty());

        folder.Write(c.file, c.text);
        errors.clear();
        EXPECT_FALSE(RunDataBuild(options, errors));
        EXPECT_NE(std::string::npos, Joined(errors).find(c.expected)) << Joined(errors);
        EXPECT_EQ(mainData, folder.Read("Data/mainData"));
        EXPECT_EQ(level0, folder.Read("Data/level0"));
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder.root / "Data"))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(3u, left.size()) << "a temporary file was left behind";
    }
}

// An import setting no importer reads is one error, counted once.
TEST(ContentBuilder, AnUnknownImportSettingIsReportedOnce)
{
    RegisterEngineClassesOnce();
    RegisterContentImporters();
    ContentFolder folder;
    folder.Write("mainData.json", "[{\"class\": \"Mesh\", \"id\": 44, \"m_Name\": \"Cube\",\n \"import\": {\"primitive\": \"Cube\", \"bogus\": 1}}]");
    std::vector<std::string> errors;
    EXPECT_FALSE(RunDataBuild(folder.Options(), errors));
    ASSERT_EQ(1u, errors.size()) << Joined(errors);
    EXPECT_EQ("Content/mainData.json:2: Mesh 44 .import.bogus: unknown field", errors[0]);
}

// A content folder that is missing, or holds a link that loops or leads
// nowhere it can be read, is named; nothing is written.
TEST(ContentBuilder, UnreadableContentFoldersAreNamed)
{
    ContentFolder folder;
    folder.Write("mainData.json", "[]");
    DataBuildOptions options = folder.Options();
    std::vector<std::string> errors;

    options.contentDir = (folder.root / "Missing").string();
    EXPECT_FALSE(RunDataBuild(options, errors));
    EXPECT_NE(std::string::npos, Joined(errors).find((folder.root / "Missing").string() + ": No such file or directory")) << Joined(errors);

    options = folder.Options();
    errors.clear();
    fs::create_symlink("loop.json", folder.root / "Content" / "loop.json");
    EXPECT_FALSE(RunDataBuild(options, errors));
    EXPECT_NE(std::string::npos, Joined(errors).find((folder.root / "Content" / "loop.json").string() + ": Too many levels of symbolic links"))
        << Joined(errors);
    fs::remove(folder.root / "Content" / "loop.json");
    fs::create_symlink("b", folder.root / "Content" / "a");
    fs::create_symlink("a", folder.root / "Content" / "b");
    errors.clear();
    EXPECT_FALSE(RunDataBuild(options, errors));
    EXPECT_NE(std::string::npos, Joined(errors).find("Too many levels of symbolic links")) << Joined(errors);
    EXPECT_FALSE(fs::exists(folder.root / "Data"));
}

// Game objects and transforms read from text are written byte for byte as
// the same objects built in code.
TEST(ContentBuilder, ObjectsFromTextEqualObjectsBuiltInCode)
{
    RegisterEngineClassesOnce();
    ContentBuilder builder("unused", "Content");
    builder.AddDocumentText("level1", R"([
  {"class": "GameObject", "id": 1, "m_Name": "Root", "m_Layer": 5,
   "m_Component": [{"first": 4, "second": {"ref": 2}}]},
  {"class": "Transform", "id": 2, "m_GameObject": {"ref": 1}, "m_Children": [{"ref": 4}],
   "m_LocalRotation": {"x": 0, "y": 0.38268343, "z": 0, "w": 0.92387953}},
  {"class": "GameObject", "id": 3, "m_Name": "Child",
   "m_Component": [{"first": 4, "second": {"ref": 4}}]},
  {"class": "Transform", "id": 4, "m_GameObject": {"ref": 3}, "m_Father": {"ref": 2},
   "m_LocalPosition": {"x": 1, "y": 2, "z": 3}, "m_LocalScale": {"x": 0.5, "y": 0.5, "z": 0.5}}
])");
    std::vector<uint8_t> fromText;
    std::vector<std::string> errors;
    ASSERT_TRUE(builder.BuildOutput("level1", fromText, errors)) << Joined(errors);

    std::vector<Object*> made;
    auto make = [&](int classID) {
        Object* o = Object::CreateObjectFromClassID(classID, 0, nullptr, kCreateLocked);
        o->ResetToDefaults();
        made.push_back(o);
        return o;
    };
    auto* rootGO = static_cast<Vexel::GameObject*>(make(ClassID_GameObject));
    auto* rootT = static_cast<Transform*>(make(ClassID_Transform));
    auto* childGO = static_cast<Vexel::GameObject*>(make(ClassID_GameObject));
    auto* childT = static_cast<Transform*>(make(ClassID_Transform));
    rootGO->SetName("Root");
    rootGO->SetLayer(5);
    childGO->SetName("Child");
    rootGO->AddComponentInternal(rootT);
    childGO->AddComponentInternal(childT);
    rootT->SetLocalRotation(Quaternionf(0.0F, 0.38268343F, 0.0F, 0.92387953F));
    childT->SetLocalPosition(Vector3f(1.0F, 2.0F, 3.0F));
    childT->SetLocalScale(Vector3f(0.5F, 0.5F, 0.5F));
    ASSERT_TRUE(childT->SetParent(rootT, false));
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(1, *rootGO));
    ASSERT_TRUE(writer.AddObject(2, *rootT));
    ASSERT_TRUE(writer.AddObject(3, *childGO));
    ASSERT_TRUE(writer.AddObject(4, *childT));
    std::vector<uint8_t> fromCode = writer.Build();
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DestroySingleObject(*it);
    EXPECT_EQ(fromCode, fromText);
}

// A mainData that lists no manager holds all of them with their defaults,
// exactly as the managers-only file; listed fields change only themselves.
TEST(ContentBuilder, MainDataFillsTheManagerSlots)
{
    RegisterEngineClassesOnce();
    ContentBuilder builder("unused", "Content");
    builder.AddDocumentText("mainData", "[]");
    std::vector<uint8_t> bytes;
    std::vector<std::string> errors;
    ASSERT_TRUE(builder.BuildOutput("mainData", bytes, errors)) << Joined(errors);
    EXPECT_EQ(BuildGlobalManagersFile(SerializedFileWriterSettings(), nullptr), bytes);

    ContentBuilder withLevels("unused", "Content");
    withLevels.AddDocumentText("mainData", R"([{"class": "BuildSettings", "id": 12, "levels": ["A", "B"]}])");
    ASSERT_TRUE(withLevels.BuildOutput("mainData", bytes, errors)) << Joined(errors);
    MemorySerializedFile opened(bytes);
    ASSERT_TRUE(opened.Open());
    EXPECT_EQ(17u, opened.file.GetObjectTable().size());
    const ObjectTableEntry* entry = opened.file.FindEntry(12);
    ASSERT_NE(nullptr, entry);
    // levels: count 2, "A", "B" (each a length, a byte, padding)
    const uint8_t expected[] = {2, 0, 0, 0, 1, 0, 0, 0, 'A', 0, 0, 0, 1, 0, 0, 0, 'B', 0, 0, 0};
    ASSERT_GE(entry->byteSize, sizeof(expected));
    EXPECT_EQ(0, memcmp(expected, &bytes[entry->byteStart], sizeof(expected)));
}

// A reference to another file becomes an external and a (file ID, path ID)
// pair; the same target twice shares one external.
TEST(ContentBuilder, ReferencesToOtherFilesBecomeExternals)
{
    RegisterEngineClassesOnce();
    ContentBuilder builder("unused", "Content");
    builder.AddDocumentText("sharedassets1.assets", R"([{"class": "PreloadData", "id": 1}, {"class": "GameObject", "id": 9}])");
    builder.AddDocumentText("level0", R"([
  {"class": "Transform", "id": 1, "m_GameObject": {"file": "sharedassets1.assets", "ref": 9}},
  {"class": "Transform", "id": 2, "m_GameObject": {"file": "sharedassets1.assets", "ref": 9}, "m_Father": null}
])");
    std::vector<uint8_t> bytes;
    std::vector<std::string> errors;
    ASSERT_TRUE(builder.BuildOutput("level0", bytes, errors)) << Joined(errors);
    MemorySerializedFile opened(bytes);
    ASSERT_TRUE(opened.Open());
    ASSERT_EQ(1u, opened.file.GetExternalRefs().size());
    EXPECT_EQ("sharedassets1.assets", opened.file.GetExternalRefs()[0].pathName);
    const ObjectTableEntry* entry = opened.file.FindEntry(2);
    ASSERT_NE(nullptr, entry);
    SInt32 ids[2];
    memcpy(ids, &bytes[entry->byteStart], 8);
    EXPECT_EQ(1, ids[0]);
    EXPECT_EQ(9, ids[1]);
}

namespace
{
    bool FailingImport(Object&, ContentImportContext& context)
    {
        const TextValue* source = context.Setting("source");
        if (source == nullptr || source->kind != TextValue::kString)
        {
            context.Error("missing \"source\"");
            return false;
        }
        std::string path = context.SourcePath(source->text);
        context.Error(*source, "cannot read " + source->text);
        return false;
    }
}

// An importer's error reaches the same channel as content errors, with the
// content file, the setting's line and the object; a setting nobody read is
// an unknown field.
TEST(ContentBuilder, ImporterErrorsCarryTheContentFileAndLine)
{
    RegisterEngineClassesOnce();
    // The builder registers the real importers once; the failing one stands
    // in for the text assets' own and is put back afterwards.
    RegisterContentImporters();
    ContentImporterFunction textAssetImporter = FindContentImporter(ClassID_TextAsset);
    RegisterContentImporter(ClassID_TextAsset, &FailingImport);
    ContentBuilder builder("unused", "Content");
    builder.AddDocumentText("sharedassets0.assets", "[\n{\"class\": \"TextAsset\", \"id\": 2,\n \"import\": {\"source\": \"Notes/a.txt\",\n \"speed\": 2}}\n]");
    std::vector<uint8_t> bytes;
    std::vector<std::string> errors;
    EXPECT_FALSE(builder.BuildOutput("sharedassets0.assets", bytes, errors));
    std::string all = Joined(errors);
    EXPECT_NE(std::string::npos, all.find("Content/sharedassets0.assets.json:3: TextAsset 2 .import: cannot read Notes/a.txt")) << all;
    EXPECT_NE(std::string::npos, all.find("Content/sharedassets0.assets.json:4: TextAsset 2 .import.speed: unknown field")) << all;
    EXPECT_TRUE(bytes.empty());
    RegisterContentImporter(ClassID_TextAsset, textAssetImporter);
}

// A successful run writes every output and lists what it read for the
// build system, output names with spaces escaped.
TEST(ContentBuilder, RunWritesEveryOutputAndItsDependencies)
{
    RegisterEngineClassesOnce();
    ContentFolder folder;
    folder.Write("level0.json", kLevel);
    folder.Write("sharedassets 1.json", "[{\"class\": \"PreloadData\", \"id\": 1}]");
    DataBuildOptions options = folder.Options();
    options.only = {"level0"};
    options.depfile = (folder.root / "level0.d").string();
    std::vector<std::string> errors;
    ASSERT_TRUE(RunDataBuild(options, errors)) << Joined(errors);
    EXPECT_FALSE(fs::exists(folder.root / "Data" / "sharedassets 1"));
    std::string dep = folder.Read("level0.d");
    EXPECT_EQ(0u, dep.find((folder.root / "Data" / "level0").string() + ":")) << dep;
    EXPECT_NE(std::string::npos, dep.find((folder.root / "Content" / "level0.json").string())) << dep;

    options.only.clear();
    options.jobs = 3;
    ASSERT_TRUE(RunDataBuild(options, errors)) << Joined(errors);
    EXPECT_TRUE(fs::exists(folder.root / "Data" / "sharedassets 1"));
    dep = folder.Read("level0.d");
    EXPECT_NE(std::string::npos, dep.find("sharedassets\\ 1")) << dep;
}
