#pragma once
#include "Runtime/Serialize/TransferFunctions/TextReadTransfer.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Readable content and the data folder made from it.
//
// Every "<name>.json" of the content folder becomes the serialized file
// "<name>" of the data folder: "mainData.json" makes "mainData",
// "sharedassets0.assets.json" makes "sharedassets0.assets". A content file is
// an array of objects:
//
//   [
//     {"class": "GameObject", "id": 20, "m_Name": "Spinner",
//      "m_Component": [{"first": 4, "second": {"ref": 21}}]},
//     {"class": "Transform", "id": 21, "m_GameObject": {"ref": 20},
//      "m_LocalPosition": {"x": 0, "y": 1, "z": 0}}
//   ]
//
// "class" names a registered class, "id" is the object's local ID in its
// file, "import" asks an importer (ContentImporter.h) for the fields. Every
// other key is a field under its serialized name, read by the class's own
// transfer function; a field left out keeps the value the class resets to.
// A reference is {"ref": localID} within the file, {"file": "sharedassets0.assets",
// "ref": 3} to an object of another file, or null.
//
// "mainData" holds the global game managers at the local IDs of their
// context slots (1 to 17); a manager the content does not list is written
// with its default values. Level 0's objects follow them.

class Object;
class ScriptMapper;

// One content file, parsed.
struct ContentDocument
{
    struct Entry
    {
        TextValue* value = nullptr;
        int classID = -1;
        int64_t localID = 0;
    };

    std::string name;        // the output's name ("mainData")
    std::string displayPath; // how messages name the file ("Content/mainData.json")
    std::string path;        // where it was read from (empty for text given in memory)
    bool parsed = false;
    TextValue root;
    std::vector<Entry> entries;           // valid objects, in file order
    std::map<int64_t, size_t> byLocalID;  // local ID -> entry
    std::vector<std::string> errors;      // "file:line: message"
};

class ContentBuilder
{
public:
    // Content is read from contentDir; messages name files under displayDir
    // ("Content" gives "Content/mainData.json"); empty uses contentDir.
    ContentBuilder(const std::string& contentDir, const std::string& displayDir = std::string());

    // Text given directly (tests): the content file of that output.
    void AddDocumentText(const std::string& name, const std::string& text);

    // The outputs the content folder holds, by name, sorted.
    std::vector<std::string> ListOutputs() const;

    // Parses the named content files on up to `jobs` threads (the rest load
    // on first use).
    void Preload(const std::vector<std::string>& names, int jobs);

    // Builds one output. Errors are "file:line: Class id .path: message";
    // the bytes are meaningful only without errors.
    bool BuildOutput(const std::string& name, std::vector<uint8_t>& bytes, std::vector<std::string>& errors,
                     const SerializedFileWriterSettings& settings = SerializedFileWriterSettings());

    // Every file read so far (content files, importers' sources, assemblies).
    const std::vector<std::string>& GetDependencies() const { return m_Dependencies; }
    std::vector<std::string>& GetDependencies() { return m_Dependencies; }

    // The content file of an output, read on first use; null when there is none.
    ContentDocument* FindDocument(const std::string& name) { return GetDocument(name); }
    // The assemblies "mainData"'s MonoManager names ("m_AssemblyNames"), or
    // the engine's assembly alone.
    std::vector<std::string> GetScriptAssemblyNames();

private:
    class Resolver;
    ContentDocument* GetDocument(const std::string& name);
    void Parse(ContentDocument& document, const std::string& text);
    void Validate(ContentDocument& document);
    // mainData's shader name map: every content shader by its parsed name.
    void FillShaderNameMap(ScriptMapper& mapper, TextReferenceResolver& resolver, std::vector<std::string>& errors);
    // Import, then the text read, then the checks of the object as read;
    // problems become errors of the object's file and line.
    void ReadContentObject(const ContentDocument& document, const ContentDocument::Entry& entry, Object& object, TextReferenceResolver& resolver,
                           std::vector<std::string>& errors);

    std::string m_ContentDir;
    std::string m_DisplayDir;
    std::map<std::string, std::unique_ptr<ContentDocument>> m_Documents;
    std::vector<std::string> m_Dependencies;
};

struct DataBuildOptions
{
    std::string contentDir;
    std::string displayDir;       // see ContentBuilder
    std::string outDir;
    std::vector<std::string> only; // outputs to build; empty: all
    std::string depfile;          // written after a successful run when set
    std::string managedDir;       // the built script assemblies; empty: outDir/Managed, else the build's own
    std::vector<std::string> importRoots; // folders besides contentDir that import sources may name
    // A built-in resources file copied into outDir when the content makes
    // none and outDir has none (empty: nothing is copied).
    std::string builtinResources;
    int jobs = 1;
};

// Builds the outputs into temporary files and renames them into outDir only
// when every output was built and can be replaced: on any error nothing in
// outDir changes (a rename that fails puts back what the run replaced).
// Prints a line per file written; errors go to `errors`. `written`, when
// given, gets every file of outDir the run replaced or made: all of them
// on success, none after a failure that could be undone.
// A content folder's "Services/game-service-registration.json" is copied
// into outDir as it is (output name "game-service-registration.json"). After
// a success, the data folder's record (Runtime/Utilities/DataRecord.h) lists
// every file written and every assembly and symbol file of outDir/Managed.
bool RunDataBuild(const DataBuildOptions& options, std::vector<std::string>& errors, std::vector<std::string>* written = nullptr);
// The assemblies and symbol files of a data folder's Managed folder, as
// names relative to it ("Managed/VexelEngine.dll"), sorted.
std::vector<std::string> ListManagedFiles(const std::string& dataFolder);

// Every assembly of DATAFOLDER/Managed read whole by the managed runtime in
// a process of its own (AssemblyProbe.h): false, with a line naming each
// one it did not read in order (as SHOWNFOLDER/Managed/NAME), when any.
// ONLY: the files ("Managed/NAME") to read, when not all.
bool ProbeManagedAssemblies(const std::string& dataFolder, const std::string& shownFolder, std::vector<std::string>& errors,
                            const std::vector<std::string>* only = nullptr);
// The built-in resources of the build this program belongs to (beside the
// build's Data/Managed); empty when there are none.
std::string FindProgramBuiltinResources();
