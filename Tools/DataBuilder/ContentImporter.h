#pragma once
#include "Runtime/Serialize/TransferFunctions/TextReadTransfer.h"

#include <string>
#include <vector>

class Object;

// Importers turn a source asset (an image, a model, a shader text, a font)
// into the fields of an engine object. A content object asks for one with
// the reserved key "import":
//
//   {"class": "Texture2D", "id": 4, "import": {"source": "Textures/Crate.png", "mipmaps": true}, "m_Name": "Crate"}
//
// The builder makes the object, resets it to its defaults, runs the importer
// of its class (or of the nearest base class that has one), then reads the
// object's other fields from the text, so the text may still set any field
// the importer filled.
//
// Adding an importer:
//   1. Write  bool ImportMyThing(Object& object, ContentImportContext& context)
//      in Tools/DataBuilder/ (or a folder of your own linked into vx_DataBuilder).
//      Read settings with context.Setting("name"): a setting nobody asked for
//      is reported as an unknown field. Read source files through
//      context.SourcePath so the build knows them (the build reruns when they
//      change), and report problems with context.Error: the message reaches
//      the same channel as content errors, with the content file and line,
//      and nothing is written. Return false on failure.
//   2. Add one line to RegisterContentImporters() in ContentImporter.cpp:
//          RegisterContentImporter(ClassID_Texture2D, &ImportMyThing);
class ContentImportContext
{
public:
    ContentImportContext(TextValue& settings, const std::string& contentDir, std::vector<std::string>& dependencies,
                         std::vector<TextReadError>& errors);

    // The "size" setting, [width, height] in pixels (each 1-2048): false
    // (reported) when it is there but unusable; 0 x 0 when absent.
    bool SizeSetting(int& width, int& height);
    // A setting of the "import" object, marked as used; null when absent.
    // ".source" is the usual name of the source file's setting.
    const TextValue* Setting(const char* name);
    // A source file named by the content, relative to the content folder:
    // its path for reading, recorded as something the output depends on.
    std::string SourcePath(const std::string& relativePath);
    // The same path, not recorded (to test whether a file is there). A path
    // outside the content folder (and the extra import roots) is refused:
    // the answer is an empty path, which opens nothing, and the refusal
    // becomes the import's only error (RefusedSource).
    std::string ResolvePath(const std::string& relativePath) const;
    // The first refused source, when there was one: what the importer
    // reported after it only follows from the refusal.
    const TextReadError* RefusedSource() const { return m_RefusedOutside ? &m_Refusal : nullptr; }
    // Further folders sources may be read from (vexel-data --import-root).
    static std::vector<std::string>& ImportRoots();
    // The "import" value itself (for its line).
    const TextValue& GetSettings() const { return m_Settings; }

    // An error at the import object, or at one setting's line.
    void Error(const std::string& message);
    void Error(const TextValue& at, const std::string& message);

private:
    TextValue& m_Settings;
    std::string m_ContentDir;
    std::vector<std::string>& m_Dependencies;
    std::vector<TextReadError>& m_Errors;
    mutable bool m_RefusedOutside = false;
    mutable TextReadError m_Refusal;
    bool IsInsideImportRoots(const std::string& path) const;
};

// What a path names when it is there but is no regular file ("a FIFO", "a
// device", "a socket", "a folder"); empty for a file, or for nothing at all.
// The builder reads files only: a FIFO blocks the read for ever, a device
// may never end.
std::string DescribeNonRegularFile(const std::string& path);

typedef bool (*ContentImporterFunction)(Object& object, ContentImportContext& context);

// One importer per class; a second registration for a class replaces the first.
void RegisterContentImporter(int classID, ContentImporterFunction importer);
// The importer of the class or of its nearest base with one; null when none.
ContentImporterFunction FindContentImporter(int classID);
// Registers the importers of every asset class (once; later calls do nothing).
void RegisterContentImporters();
