/*
 * Runs the data builder on small content folders, or on JSON given as text, and checks what comes
 * out: serialized files, error messages, the data record and the dependency list. Tests of whole
 * runs make a temporary folder, write content into it, build, and then look at the errors and at
 * what lies in the data folder. Tests of a single output hand text to a builder and compare the
 * bytes with objects or tables made in code. The engine's classes are registered before content
 * objects are built, and the registered importers are shared by the whole process, so a test that
 * swaps one has to put it back.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/DataRecord.h"
#include "Tools/DataBuilder/ContentBuilder.h"
#include "Tools/DataBuilder/ContentImporter.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/MemorySerializedFile.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
    // One message per line, so that one search covers them all and a failure prints the whole
    // list.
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
        // Holds Content for the sources and, once a build has run, Data for the outputs. The
        // fixture makes only Content, so a test can tell whether a build created the data folder.
        fs::path root;
        ContentFolder()
        {
            // The name comes from the running test, so an object of this type can only be made
            // inside a test body; outside one there is no current test to ask.
            const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
            root = fs::temp_directory_path() / (std::string("vexel-content-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(getpid()));
            // Clears what an earlier process with the same ID may have left after it was stopped
            // before the destructor ran.
            fs::remove_all(root);
            fs::create_directories(root / "Content");
        }
        ~ContentFolder() { fs::remove_all(root); }
        // The stream closes at the end of the statement, so a build that follows sees the complete
        // text. An existing file is replaced, and a name with a subfolder needs that folder to
        // exist already.
        void Write(const std::string& name, const std::string& text) const { std::ofstream(root / "Content" / name) << text; }
        // A missing file gives an empty string, not an error. Comparing two results therefore
        // proves something only when one of them is known not to be empty.
        std::string Read(const std::string& relative) const
        {
            std::ifstream in(root / relative, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            return s.str();
        }
        // contentDir is the real path the files are read from, while displayDir is the name put
        // into messages. That lets the expected errors begin with "Content/" wherever the
        // temporary folder lies.
        DataBuildOptions Options() const
        {
            DataBuildOptions o;
            o.contentDir = (root / "Content").string();
            o.displayDir = "Content";
            o.outDir = (root / "Data").string();
            return o;
        }
    };

    // A small level that builds without errors: a game object and its transform, each referring to
    // the other.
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
    // One broken document. It replaces the file of that name in a folder that has just been built
    // without errors.
    struct Case
    {
        const char* what;
        const char* file;
        // A std::string because the nesting case is put together at run time from 60000 opening
        // and 60000 closing brackets.
        std::string text;
        const char* expected;
    };
    // The line in a message is that of the faulty value, not of the object it belongs to. For the
    // references, sharedassets1.assets holds a single PreloadData with ID 1 unless a case replaces
    // it, so a reference to ID 5 there dangles, while one to ID 1 finds an object of the wrong
    // class.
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
        // Made anew for each case: the destructor at the end of the pass and the clean-up in the
        // constructor give the next case an empty folder, although the folder name is the same.
        ContentFolder folder;
        folder.Write("mainData.json", "[]");
        folder.Write("level0.json", kLevel);
        folder.Write("sharedassets1.assets.json", "[{\"class\": \"PreloadData\", \"id\": 1}]");
        DataBuildOptions options = folder.Options();
        std::vector<std::string> errors;
        // The first build has to succeed, since the outputs it leaves are what the failing build
        // must not touch.
        ASSERT_TRUE(RunDataBuild(options, errors)) << Joined(errors);
        std::string mainData = folder.Read("Data/mainData");
        std::string level0 = folder.Read("Data/level0");
        // Read gives an empty string for a missing file, so without this line the later comparison
        // could pass on two files that do not exist.
        ASSERT_FALSE(level0.empty());

        // Only one document changes; the other two stay valid, and even their outputs must not be
        // written again.
        folder.Write(c.file, c.text);
        errors.clear();
        EXPECT_FALSE(RunDataBuild(options, errors));
        EXPECT_NE(std::string::npos, Joined(errors).find(c.expected)) << Joined(errors);
        EXPECT_EQ(mainData, folder.Read("Data/mainData"));
        EXPECT_EQ(level0, folder.Read("Data/level0"));
        // Looks at the names in the data folder too, since comparing contents would not show an
        // extra file.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder.root / "Data"))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(4u, left.size()) << "a temporary file was left behind"; // the three and the record
    }
}

// A refused import source is never opened: the refusal, with the file and
// line, is the object's only error, whatever each importer would have made
// of the bytes (an image, a shader, a text, a sound, a mesh, a font).
TEST(ContentBuilder, RefusedImportSourcesAreNeverRead)
{
    RegisterEngineClassesOnce();
    // Registered here so that the real importers are in place for the classes in the table, and
    // the refusal is shown for each of them.
    RegisterContentImporters();
    struct Case
    {
        const char* className;
        // The import object as JSON text. The setting that names the source differs by class:
        // source, text or font.
        const char* import;
    };
    const Case cases[] = {
        {"Texture2D", R"({"source": "../outside.bin"})"},
        {"Shader", R"({"source": "../outside.bin"})"},
        {"TextAsset", R"({"text": "../outside.bin"})"},
        {"AudioClip", R"({"source": "../outside.bin"})"},
        {"Mesh", R"({"source": "../outside.bin"})"},
        {"Font", R"({"font": "../outside.bin", "size": 12})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        ContentFolder folder;
        // The file really exists, one level above Content. A missing file could fail for another
        // reason; here only the rule about the folder stands in the way.
        std::ofstream(folder.root / "outside.bin") << "not a picture, shader, sound, mesh or font";
        folder.Write("mainData.json", "[]");
        folder.Write("sharedassets1.assets.json", std::string("[{\"class\": \"PreloadData\", \"id\": 1},\n {\"class\": \"") + c.className +
                                                      "\", \"id\": 2, \"m_Name\": \"X\", \"import\": " + c.import + "}]");
        std::vector<std::string> errors;
        EXPECT_FALSE(RunDataBuild(folder.Options(), errors));
        // The whole list is compared, so a second message from an importer that had tried to read
        // the bytes would fail the test.
        EXPECT_EQ((std::vector<std::string>{std::string("Content/sharedassets1.assets.json:2: ") + c.className +
                                            " 2 .import: \"../outside.bin\" lies outside the content folder: import sources are read from there only"}),
                  errors);
        EXPECT_FALSE(fs::exists(folder.root / "Data" / "sharedassets1.assets"));
    }
}

// Outputs replace the data folder's files only when every one can: an
// output whose name is taken by a folder fails the run before anything is
// replaced, no temporary stays behind, and the run says it wrote nothing.
TEST(ContentBuilder, OutputsAreReplacedOnlyWhenEveryOneIsReady)
{
    RegisterEngineClassesOnce();
    ContentFolder folder;
    folder.Write("mainData.json", "[]");
    folder.Write("level0.json", kLevel);
    std::vector<std::string> errors;
    std::vector<std::string> written;
    ASSERT_TRUE(RunDataBuild(folder.Options(), errors, &written)) << Joined(errors);
    // The paths come back in name order, level0 before mainData, each with the output folder in
    // front.
    EXPECT_EQ((std::vector<std::string>{folder.Options().outDir + "/level0", folder.Options().outDir + "/mainData"}), written);
    const std::string mainData = folder.Read("Data/mainData");

    // The new object changes what mainData would contain, so replacing the file by mistake would
    // show in its bytes.
    folder.Write("mainData.json", "[{\"class\": \"GameObject\", \"id\": 20, \"m_Name\": \"New\"}]");
    fs::remove(folder.root / "Data" / "level0");
    // A folder now holds the name of an output. It has a folder inside, so it cannot be cleared
    // away by removing a single empty directory.
    fs::create_directories(folder.root / "Data" / "level0" / "inside");
    errors.clear();
    // The written list still holds the two paths of the first run; finding it empty afterwards
    // shows that a failed run resets it.
    EXPECT_FALSE(RunDataBuild(folder.Options(), errors, &written));
    EXPECT_EQ((std::vector<std::string>{folder.Options().outDir + "/level0: cannot be written: it is not a file"}), errors);
    EXPECT_TRUE(written.empty()) << Joined(written);
    EXPECT_EQ(mainData, folder.Read("Data/mainData"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.root / "Data"))
        left.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    // The level0 in this list is the folder made above, still in its place.
    EXPECT_EQ((std::vector<std::string>{"dataRecord", "level0", "mainData"}), left) << "a temporary file was left behind";
}

// The data folder's record lists what each build wrote (a build of one
// output keeps the other entries), the assemblies and symbol files of its
// Managed folder, and the game service's registration the builder copies
// from the content's Services folder.
TEST(ContentBuilder, TheRecordListsWhatTheBuildWroteWithTheRegistration)
{
    RegisterEngineClassesOnce();
    ContentFolder folder;
    folder.Write("mainData.json", "[]");
    folder.Write("level0.json", kLevel);
    fs::create_directories(folder.root / "Content" / "Services");
    folder.Write("Services/game-service-registration.json", "{\"leaderboards\": []}");
    // The Managed folder is filled before the build, because the build records what it finds there
    // and does not make these files itself.
    fs::create_directories(folder.root / "Data" / "Managed");
    // An assembly the runtime reads whole (the build reads each before it
    // records it): the build's smallest.
    fs::copy_file(VEXEL_RAW_DLL, folder.root / "Data" / "Managed" / "VexelRaw.dll");
    // Unlike the assembly, the symbol file can hold any text here and is still expected in the
    // record.
    std::ofstream(folder.root / "Data" / "Managed" / "VexelRaw.dll.mdb") << "symbols";
    std::vector<std::string> errors;
    ASSERT_TRUE(RunDataBuild(folder.Options(), errors)) << Joined(errors);
    EXPECT_EQ(folder.Read("Content/Services/game-service-registration.json"), folder.Read("Data/game-service-registration.json"));
    const std::string outDir = folder.Options().outDir;
    // Names in the record are relative to the data folder, with a forward slash for the subfolder.
    for (const char* name : {"mainData", "level0", "game-service-registration.json", "Managed/VexelRaw.dll", "Managed/VexelRaw.dll.mdb"})
    {
        const std::string bytes = folder.Read(std::string("Data/") + name);
        std::string why;
        // Each file is checked both ways: its own bytes match, and the same bytes with one more
        // character do not. The second check shows that the record depends on the content and not
        // just on the name.
        EXPECT_EQ(DataRecordMatch::kMatches, MatchDataRecord(outDir, name, bytes, why)) << name << ": " << why;
        EXPECT_EQ(DataRecordMatch::kDiffers, MatchDataRecord(outDir, name, bytes + "x", why)) << name;
    }

    // One output built again: its entry follows it, the others stay.
    folder.Write("level0.json", "[{\"class\": \"GameObject\", \"id\": 4, \"m_Name\": \"Other\"}]");
    DataBuildOptions one = folder.Options();
    // Limits the next build to level0, whose content has just changed. The record must then
    // combine the new entry with the entries of the first build.
    one.only = {"level0"};
    ASSERT_TRUE(RunDataBuild(one, errors)) << Joined(errors);
    std::string why;
    EXPECT_EQ(DataRecordMatch::kMatches, MatchDataRecord(outDir, "level0", folder.Read("Data/level0"), why)) << why;
    // mainData was not built this time, so its entry can only have been carried over from the
    // earlier record.
    EXPECT_EQ(DataRecordMatch::kMatches, MatchDataRecord(outDir, "mainData", folder.Read("Data/mainData"), why)) << why;
    EXPECT_EQ(DataRecordMatch::kMatches,
              MatchDataRecord(outDir, "game-service-registration.json", folder.Read("Data/game-service-registration.json"), why))
        << why;
    // A name the record does not list counts as different, which is not the same answer as having
    // no record at all.
    EXPECT_EQ(DataRecordMatch::kDiffers, MatchDataRecord(outDir, "level1", "", why));
    EXPECT_EQ(why, "the build recorded no such file");

    // The registration alone, as the build system asks for it.
    fs::remove(folder.root / "Data" / "game-service-registration.json");
    // The registration is a copied file and not built from a content document, yet it can be
    // chosen by name like any other output.
    one.only = {"game-service-registration.json"};
    ASSERT_TRUE(RunDataBuild(one, errors)) << Joined(errors);
    // The copy was deleted just before, so its presence shows that this run made it.
    EXPECT_TRUE(fs::exists(folder.root / "Data" / "game-service-registration.json"));
    // A folder without a record leaves every file to the other checks.
    fs::remove(folder.root / "Data" / kDataRecordFileName);
    // Empty bytes cannot be the recorded content of mainData, but with the record gone the answer
    // is kNoRecord and not kDiffers.
    EXPECT_EQ(DataRecordMatch::kNoRecord, MatchDataRecord(outDir, "mainData", "", why));
}

// A build that fails leaves no folder of its own making: a new data folder
// (and the folders made on the way to it) goes again when nothing was
// written into it; one that was there stays.
TEST(ContentBuilder, AFailedBuildLeavesNoFolderItMade)
{
    RegisterEngineClassesOnce();
    ContentFolder folder;
    folder.Write("mainData.json", "[]");
    // The value 1e39 is beyond what a float can hold, so the build fails on the content before any
    // output is ready.
    folder.Write("level0.json", "[{\"class\": \"Transform\", \"id\": 7,\n \"m_LocalPosition\": {\"x\": 1e39}}]");
    // The new folder comes first. That run has to remove everything it made, which also leaves the
    // second run to start from nothing but the folder the test creates.
    for (const bool existed : {false, true})
    {
        SCOPED_TRACE(existed ? "the folder was there" : "a new folder");
        DataBuildOptions options = folder.Options();
        // Two levels that do not exist yet, so the run has to make "new" as well as "Data", and on
        // failure take both away again.
        options.outDir = (folder.root / "new" / "Data").string();
        if (existed)
            fs::create_directories(options.outDir);
        std::vector<std::string> errors;
        std::vector<std::string> written;
        EXPECT_FALSE(RunDataBuild(options, errors, &written));
        EXPECT_NE(std::string::npos, Joined(errors).find("1e+39")) << Joined(errors);
        EXPECT_TRUE(written.empty());
        // The folder must be in the state it had before the run: gone if the build made it,
        // present if the test did.
        EXPECT_EQ(existed, fs::exists(options.outDir));
        EXPECT_EQ(existed, fs::exists(folder.root / "new"));
    }
}

// A data folder whose content makes no built-in resources gets the given
// file copied in, once; content that makes its own, or a folder that has
// them, is left alone.
TEST(ContentBuilder, BuiltinResourcesAreBroughtIntoANewFolder)
{
    RegisterEngineClassesOnce();
    ContentFolder folder;
    folder.Write("mainData.json", "[]");
    // Lies beside Content and not in it, so the builder does not meet it as a source; it is known
    // through the option alone.
    std::ofstream(folder.root / "builtin") << "the build's resources";
    DataBuildOptions options = folder.Options();
    options.builtinResources = (folder.root / "builtin").string();
    std::vector<std::string> errors;
    std::vector<std::string> written;
    ASSERT_TRUE(RunDataBuild(options, errors, &written)) << Joined(errors);
    EXPECT_EQ("the build's resources", folder.Read("Data/vexel default resources"));
    // The copied file is reported as written, in the same list as the built outputs.
    EXPECT_EQ((std::vector<std::string>{options.outDir + "/mainData", options.outDir + "/vexel default resources"}), written);

    // Different text under the same name, so a second copy over it would be noticed.
    std::ofstream(folder.root / "Data" / "vexel default resources") << "the folder's own";
    ASSERT_TRUE(RunDataBuild(options, errors, &written)) << Joined(errors);
    EXPECT_EQ("the folder's own", folder.Read("Data/vexel default resources"));
    // The list holds only what this run wrote, so the resources file that was left alone does not
    // appear.
    EXPECT_EQ((std::vector<std::string>{options.outDir + "/mainData"}), written);

    fs::remove(folder.root / "Data" / "vexel default resources");
    // Content of this name builds to an output of the same name without ".json", which takes the
    // place of the copy even though the data folder has no such file at this point.
    folder.Write("vexel default resources.json", "[]");
    ASSERT_TRUE(RunDataBuild(options, errors, &written)) << Joined(errors);
    EXPECT_NE("the build's resources", folder.Read("Data/vexel default resources"));
}

namespace
{
    // An Ogg Vorbis sound (two seconds of a 440 Hz tone, several pages), made
    // with the reference encoder.
    std::string EncodeOggTone()
    {
        vorbis_info info;
        vorbis_info_init(&info);
        // Sets up one channel at 22050 Hz with variable bit rate and quality 0.4. It has to come
        // after vorbis_info_init and before the analysis state is made from info.
        EXPECT_EQ(0, vorbis_encode_init_vbr(&info, 1, 22050, 0.4F));
        vorbis_comment comment;
        vorbis_comment_init(&comment);
        vorbis_dsp_state dsp;
        vorbis_block block;
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        ogg_stream_state stream;
        // The serial number marks the pages of this stream; with a single stream in the file any
        // value serves.
        ogg_stream_init(&stream, 7);
        std::string bytes;
        ogg_page page;
        // Moves finished pages from the stream to the result. With true the stream has to give up
        // a page that is only partly filled; with false it gives a page only when enough data has
        // gathered.
        auto flush = [&](bool all) {
            while (all ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page))
            {
                // The page points into memory owned by the stream, so header and body are copied
                // before the next call can reuse it.
                bytes.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
                bytes.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
            }
        };
        ogg_packet header, commentPacket, codebooks;
        // Vorbis needs its three header packets first and in this order: identification, comment,
        // codebooks.
        vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &commentPacket);
        ogg_stream_packetin(&stream, &codebooks);
        // Forces the headers out so that the sound begins on a page of its own, as the format
        // demands. OggHeaderLength relies on this boundary as well.
        flush(true);
        // Two seconds make 44100 samples, enough for several pages of sound after the headers.
        const int frames = 22050 * 2;
        float** buffer = vorbis_analysis_buffer(&dsp, frames);
        for (int i = 0; i < frames; ++i)
            buffer[0][i] = 0.5F * std::sin(2.0F * 3.14159265F * 440.0F * float(i) / 22050.0F);
        vorbis_analysis_wrote(&dsp, frames);
        // A count of 0 tells the encoder that no more samples follow. It then finishes the last
        // blocks and marks the end of the stream.
        vorbis_analysis_wrote(&dsp, 0);
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // No packet is taken here because bitrate management is in use: the block goes to
            // vorbis_bitrate_addblock, and the packets come back from vorbis_bitrate_flushpacket.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                flush(false);
            }
        }
        // The last page is usually not full, and without this forced flush the end of the sound
        // would be lost.
        flush(true);
        ogg_stream_clear(&stream);
        vorbis_block_clear(&block);
        // The analysis state refers to info, so info is cleared after it, at the very end.
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        return bytes;
    }

    // Where the sound starts: after the last page of the headers, the pages
    // whose granule position is still 0.
    size_t OggHeaderLength(const std::string& bytes)
    {
        size_t at = 0;
        // The fixed part of an Ogg page header is 27 bytes long; with fewer left there is no
        // further page to read.
        while (at + 27 <= bytes.size())
        {
            int64_t granule = 0;
            // The granule position is the 8 bytes at offset 6 of the page. It is copied because
            // that address need not be aligned for a 64-bit read; the bytes are stored lowest
            // first and taken as they are, which fits a little-endian machine.
            std::memcpy(&granule, bytes.data() + at + 6, 8);
            if (granule != 0)
                break;
            const unsigned segments = static_cast<unsigned char>(bytes[at + 26]);
            // The length of the body is not stored as one number: it is the sum of the segment
            // lengths, one byte each, that follow the fixed header.
            size_t body = 0;
            for (unsigned i = 0; i < segments; ++i)
                body += static_cast<unsigned char>(bytes[at + 27 + i]);
            // Steps to the next page. The first page holds only the identification header, 30
            // bytes in one segment, so this adds 27 + 1 + 30 = 58.
            at += 27 + segments + body;
        }
        return at;
    }
}

// The decoder the player uses is asked at import: an Ogg Vorbis file cut
// inside its headers, or right after them (no sound left), is refused with
// the file and line; the whole file imports.
TEST(ContentBuilder, CutOggVorbisSoundsAreRefusedAtImport)
{
    RegisterEngineClassesOnce();
    RegisterContentImporters();
    const std::string whole = EncodeOggTone();
    const size_t headers = OggHeaderLength(whole);
    // Makes sure that a real stretch of sound follows the headers. If every page had a granule
    // position of 0, the length would be that of the whole file and the cut after the headers
    // would cut nothing.
    ASSERT_LT(headers + 200, whole.size());
    struct Case
    {
        const char* what;
        // How many bytes of the sound are kept, counted from its start.
        size_t length;
        bool imports;
    };
    // The 40 bytes of the second case end inside the first page, which is 58 bytes long. In the
    // last case the headers are complete and only the sound is missing, so a check of the headers
    // alone would not be enough to refuse it.
    const Case cases[] = {
        {"the whole file", whole.size(), true},
        {"cut inside the first page", 40, false},
        {"cut inside the codebooks", headers - 100, false},
        {"cut right after the headers", headers, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ContentFolder folder;
        // Opened in binary mode and written from a string, so zero bytes in the sound are kept and
        // the length is exactly the one of the case.
        std::ofstream(folder.root / "Content" / "tone.ogg", std::ios::binary) << whole.substr(0, c.length);
        folder.Write("mainData.json", "[]");
        folder.Write("sharedassets1.assets.json",
                     "[{\"class\": \"PreloadData\", \"id\": 1},\n {\"class\": \"AudioClip\", \"id\": 2,\n \"import\": {\"source\": \"tone.ogg\"}}]");
        std::vector<std::string> errors;
        EXPECT_EQ(c.imports, RunDataBuild(folder.Options(), errors)) << Joined(errors);
        if (!c.imports)
        {
            ASSERT_EQ(1u, errors.size()) << Joined(errors);
            // A position of 0 means the message begins with this text. What follows the file name
            // is left open, since the reason may differ from one cut to the next.
            EXPECT_EQ(0u, errors[0].find("Content/sharedassets1.assets.json:3: AudioClip 2 .import: 'tone.ogg' ")) << errors[0];
        }
    }
}

// A transform hierarchy that runs in a cycle, within one file or through
// two, is refused at build time with every file and transform on it;
// nothing is written.
TEST(ContentBuilder, TransformCyclesAreRefusedAcrossFiles)
{
    RegisterEngineClassesOnce();
    struct Case
    {
        const char* what;
        std::string level0;
        std::string assets;
        const char* expected;
    };
    const std::string go = "[{\"class\": \"GameObject\", \"id\": 1, \"m_Name\": \"A\", \"m_Component\": [{\"first\": 4, \"second\": {\"ref\": 2}}]},\n";
    const std::string assetsGo =
        "[{\"class\": \"PreloadData\", \"id\": 1},\n {\"class\": \"GameObject\", \"id\": 3, \"m_Name\": \"B\", \"m_Component\": [{\"first\": 4, \"second\": {\"ref\": 4}}]},\n";
    // In the first case Transform 2 of level0 has Transform 4 of the other file as its father, and
    // that one points back to 2. In the second the loop is 2 to 6 to 2 inside level0. Each object
    // passes the reference rules by itself; only following the fathers shows the cycle.
    const Case cases[] = {
        {"through two files",
         go + " {\"class\": \"Transform\", \"id\": 2, \"m_GameObject\": {\"ref\": 1}, \"m_Father\": {\"file\": \"sharedassets1.assets\", \"ref\": 4}}]",
         assetsGo + " {\"class\": \"Transform\", \"id\": 4, \"m_GameObject\": {\"ref\": 3}, \"m_Father\": {\"file\": \"level0\", \"ref\": 2}}]",
         "Content/level0.json:2: Transform 2 .m_Father: the transform hierarchy runs in a cycle through Transform 2 of Content/level0.json, "
         "Transform 4 of Content/sharedassets1.assets.json"},
        {"within one file",
         go + " {\"class\": \"Transform\", \"id\": 2, \"m_GameObject\": {\"ref\": 1}, \"m_Father\": {\"ref\": 6}},\n"
              " {\"class\": \"GameObject\", \"id\": 5, \"m_Component\": [{\"first\": 4, \"second\": {\"ref\": 6}}]},\n"
              " {\"class\": \"Transform\", \"id\": 6, \"m_GameObject\": {\"ref\": 5}, \"m_Father\": {\"ref\": 2}}]",
         "[{\"class\": \"PreloadData\", \"id\": 1}]",
         "Content/level0.json:2: Transform 2 .m_Father: the transform hierarchy runs in a cycle through Transform 2 of Content/level0.json, "
         "Transform 6 of Content/level0.json"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ContentFolder folder;
        folder.Write("mainData.json", "[]");
        folder.Write("level0.json", c.level0);
        folder.Write("sharedassets1.assets.json", c.assets);
        std::vector<std::string> errors;
        EXPECT_FALSE(RunDataBuild(folder.Options(), errors));
        // Comparing the whole list shows that a cycle is reported once, and not again for each
        // transform or file on it.
        EXPECT_EQ((std::vector<std::string>{c.expected}), errors);
        EXPECT_FALSE(fs::exists(folder.root / "Data" / "level0"));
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
    // Asserted before the first entry is read below, because an empty list has no errors[0].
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

    // Only the path to read from changes. The message must give that path in full, since the
    // display name "Content" would not tell which folder is missing.
    options.contentDir = (folder.root / "Missing").string();
    EXPECT_FALSE(RunDataBuild(options, errors));
    EXPECT_NE(std::string::npos, Joined(errors).find((folder.root / "Missing").string() + ": No such file or directory")) << Joined(errors);

    options = folder.Options();
    errors.clear();
    // A relative link target is looked up in the link's own folder, so this link points to itself.
    fs::create_symlink("loop.json", folder.root / "Content" / "loop.json");
    EXPECT_FALSE(RunDataBuild(options, errors));
    EXPECT_NE(std::string::npos, Joined(errors).find((folder.root / "Content" / "loop.json").string() + ": Too many levels of symbolic links"))
        << Joined(errors);
    fs::remove(folder.root / "Content" / "loop.json");
    // A loop of two links, each naming the other. Neither name ends in .json, so the error has to
    // come from looking through the folder and not from opening a content document.
    fs::create_symlink("b", folder.root / "Content" / "a");
    fs::create_symlink("a", folder.root / "Content" / "b");
    errors.clear();
    EXPECT_FALSE(RunDataBuild(options, errors));
    EXPECT_NE(std::string::npos, Joined(errors).find("Too many levels of symbolic links")) << Joined(errors);
    // None of the three runs got far enough to leave a data folder.
    EXPECT_FALSE(fs::exists(folder.root / "Data"));
}

// Game objects and transforms read from text are written byte for byte as
// the same objects built in code.
TEST(ContentBuilder, ObjectsFromTextEqualObjectsBuiltInCode)
{
    RegisterEngineClassesOnce();
    // The documents are passed in as text, so the folder name is not needed to find them;
    // "Content" is still the name used in messages.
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
    // Makes an object in the same state for each class. The defaults are set explicitly, so the
    // fields this test does not touch have the values the text leaves out, and each object is kept
    // in the list to be destroyed at the end.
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
    // The one call has to account for two fields of the text, the child's m_Father and the root's
    // m_Children. The position and scale set before must come through unchanged, as the text gives
    // them as local values.
    ASSERT_TRUE(childT->SetParent(rootT, false));
    SerializedFileWriter writer;
    // The local IDs are those of the text, and so is the order. The references are written as IDs,
    // so another numbering would change the bytes.
    ASSERT_TRUE(writer.AddObject(1, *rootGO));
    ASSERT_TRUE(writer.AddObject(2, *rootT));
    ASSERT_TRUE(writer.AddObject(3, *childGO));
    ASSERT_TRUE(writer.AddObject(4, *childT));
    std::vector<uint8_t> fromCode = writer.Build();
    // Destroyed only after Build has returned the bytes, and in reverse order, so the child goes
    // before the root it hangs on.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DestroySingleObject(*it);
    // Compares complete files, so the object table and the type data have to agree as well as the
    // fields.
    EXPECT_EQ(fromCode, fromText);
}

// A mainData that lists no manager holds all of them with their defaults,
// exactly as the managers-only file; listed fields change only themselves.
TEST(ContentBuilder, MainDataFillsTheManagerSlots)
{
    RegisterEngineClassesOnce();
    ContentBuilder builder("unused", "Content");
    // An empty array is valid content here; the builder has to supply the managers by itself.
    builder.AddDocumentText("mainData", "[]");
    std::vector<uint8_t> bytes;
    std::vector<std::string> errors;
    ASSERT_TRUE(builder.BuildOutput("mainData", bytes, errors)) << Joined(errors);
    EXPECT_EQ(BuildGlobalManagersFile(SerializedFileWriterSettings(), nullptr), bytes);

    ContentBuilder withLevels("unused", "Content");
    // BuildSettings has to stand under local ID 12, its fixed slot in mainData.
    withLevels.AddDocumentText("mainData", R"([{"class": "BuildSettings", "id": 12, "levels": ["A", "B"]}])");
    ASSERT_TRUE(withLevels.BuildOutput("mainData", bytes, errors)) << Joined(errors);
    MemorySerializedFile opened(bytes);
    ASSERT_TRUE(opened.Open());
    // One manager was listed and 17 objects come out, so the others were filled in around it.
    EXPECT_EQ(17u, opened.file.GetObjectTable().size());
    const ObjectTableEntry* entry = opened.file.FindEntry(12);
    ASSERT_NE(nullptr, entry);
    // levels: count 2, "A", "B" (each a length, a byte, padding)
    const uint8_t expected[] = {2, 0, 0, 0, 1, 0, 0, 0, 'A', 0, 0, 0, 1, 0, 0, 0, 'B', 0, 0, 0};
    // Makes sure the object is long enough for the comparison below. The expected part is 4 bytes
    // for the count and 8 for each string (4 of length, 1 character, 3 of padding), 20 in all.
    ASSERT_GE(entry->byteSize, sizeof(expected));
    // Only the start of the object is compared, which is where levels is stored; the fields after
    // it may hold any value.
    EXPECT_EQ(0, memcmp(expected, &bytes[entry->byteStart], sizeof(expected)));
}

// A reference to another file becomes an external and a (file ID, path ID)
// pair; the same target twice shares one external.
TEST(ContentBuilder, ReferencesToOtherFilesBecomeExternals)
{
    RegisterEngineClassesOnce();
    ContentBuilder builder("unused", "Content");
    // The target has to be known to the builder, because a reference is checked against the
    // document it points to: ID 9 must exist there and be a GameObject.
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
    // Two transforms refer to the same file, and a single external has to serve both.
    ASSERT_EQ(1u, opened.file.GetExternalRefs().size());
    EXPECT_EQ("sharedassets1.assets", opened.file.GetExternalRefs()[0].pathName);
    // Looks at the second transform, the one that has to reuse the external the first one brought
    // in.
    const ObjectTableEntry* entry = opened.file.FindEntry(2);
    ASSERT_NE(nullptr, entry);
    // The reference to the game object is the first thing stored in a transform: a file ID
    // followed by a path ID, 4 bytes each.
    SInt32 ids[2];
    memcpy(ids, &bytes[entry->byteStart], 8);
    // File IDs count the externals from 1, so 1 stands for the entry at index 0 above.
    EXPECT_EQ(1, ids[0]);
    EXPECT_EQ(9, ids[1]);
}

namespace
{
    // An importer that fails whatever it is given. It asks for source and nothing else, so any
    // other setting in the content stays unread and has to be reported by the builder.
    bool FailingImport(Object&, ContentImportContext& context)
    {
        const TextValue* source = context.Setting("source");
        // The kind is checked along with the pointer, because text has a meaning only for a string
        // value.
        if (source == nullptr || source->kind != TextValue::kString)
        {
            context.Error("missing \"source\"");
            return false;
        }
        std::string path = context.SourcePath(source->text);
        // The value is passed along so that the message carries the line of the setting and not
        // the line where the object begins.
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
    // Keeps the real importer so that the end of the test can restore it; the table of importers
    // outlives this test.
    ContentImporterFunction textAssetImporter = FindContentImporter(ClassID_TextAsset);
    RegisterContentImporter(ClassID_TextAsset, &FailingImport);
    ContentBuilder builder("unused", "Content");
    builder.AddDocumentText("sharedassets0.assets", "[\n{\"class\": \"TextAsset\", \"id\": 2,\n \"import\": {\"source\": \"Notes/a.txt\",\n \"speed\": 2}}\n]");
    std::vector<uint8_t> bytes;
    std::vector<std::string> errors;
    // From here to the restoring call the checks are EXPECT and not ASSERT: an ASSERT that failed
    // would leave the test early, with the failing importer still registered.
    EXPECT_FALSE(builder.BuildOutput("sharedassets0.assets", bytes, errors));
    std::string all = Joined(errors);
    EXPECT_NE(std::string::npos, all.find("Content/sharedassets0.assets.json:3: TextAsset 2 .import: cannot read Notes/a.txt")) << all;
    EXPECT_NE(std::string::npos, all.find("Content/sharedassets0.assets.json:4: TextAsset 2 .import.speed: unknown field")) << all;
    // A build that fails hands back no bytes, not even the part made before the error.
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
    // The output takes the name of the document without ".json", so this one contains a space.
    folder.Write("sharedassets 1.json", "[{\"class\": \"PreloadData\", \"id\": 1}]");
    DataBuildOptions options = folder.Options();
    // With one output chosen, the second document must not be built, although it lies in the same
    // folder.
    options.only = {"level0"};
    options.depfile = (folder.root / "level0.d").string();
    std::vector<std::string> errors;
    ASSERT_TRUE(RunDataBuild(options, errors)) << Joined(errors);
    EXPECT_FALSE(fs::exists(folder.root / "Data" / "sharedassets 1"));
    std::string dep = folder.Read("level0.d");
    // The list has the form of a make rule: it begins with the path of the output and a colon, and
    // the files that were read come after it.
    EXPECT_EQ(0u, dep.find((folder.root / "Data" / "level0").string() + ":")) << dep;
    EXPECT_NE(std::string::npos, dep.find((folder.root / "Content" / "level0.json").string())) << dep;

    // An empty selection means every output again.
    options.only.clear();
    // Three jobs for two outputs, so the run is also tried with more jobs than there is work.
    options.jobs = 3;
    ASSERT_TRUE(RunDataBuild(options, errors)) << Joined(errors);
    EXPECT_TRUE(fs::exists(folder.root / "Data" / "sharedassets 1"));
    dep = folder.Read("level0.d");
    // In the file this is a single backslash before the space; without it a build system would
    // take the path for two names.
    EXPECT_NE(std::string::npos, dep.find("sharedassets\\ 1")) << dep;
}
