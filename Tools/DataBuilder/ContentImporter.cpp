/*
 * Keeps a table from class ID to import function and gives each import a context for reading
 * settings, resolving source paths and reporting errors. FindContentImporter searches the table
 * from a class up through its bases, so RegisterContentImporters has to run before the first
 * lookup. Path requests go through ResolvePath, which turns down anything outside the allowed
 * folders or not a regular file and hands back an empty path. The first such refusal is kept in
 * the context, apart from the shared error list that Error appends to.
 */
#include "Tools/DataBuilder/ContentImporter.h"
#include "Tools/DataBuilder/AudioClipImporter.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Tools/DataBuilder/BitmapFontImporter.h"
#include "Tools/DataBuilder/FontImporter.h"
#include "Tools/DataBuilder/ShaderImporter.h"
#include "Tools/DataBuilder/TextAssetImporter.h"
#include "Tools/DataBuilder/TextureImporter.h"
#include "Tools/DataBuilder/MeshContentImporter.h"

#include <filesystem>
#include <map>

namespace
{
    // The map is built on the first call, so a registration made while another file's statics are
    // being set up still finds a live table.
    std::map<int, ContentImporterFunction>& Importers()
    {
        static std::map<int, ContentImporterFunction> importers;
        return importers;
    }
}

std::string DescribeNonRegularFile(const std::string& path)
{
    // The error_code overload does not throw, and status follows symbolic links, so a link to a
    // device is described as a device. A path that is not there gives an empty answer, which
    // leaves the missing file to be reported by whoever opens it.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    switch (status.type())
    {
    case std::filesystem::file_type::fifo: return "a FIFO";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character: return "a device";
    case std::filesystem::file_type::socket: return "a socket";
    case std::filesystem::file_type::directory: return "a folder";
    case std::filesystem::file_type::regular:
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none: return std::string();
    default: return "not a file";
    }
}

ContentImportContext::ContentImportContext(TextValue& settings, const std::string& contentDir, std::vector<std::string>& dependencies,
                                           std::vector<TextReadError>& errors)
    : m_Settings(settings), m_ContentDir(contentDir), m_Dependencies(dependencies), m_Errors(errors)
{
}

const TextValue* ContentImportContext::Setting(const char* name)
{
    TextMember* member = m_Settings.FindMember(name);
    if (member == nullptr)
        return nullptr;
    member->visited = true;
    return &member->value;
}

// One list serves every context in the process, and callers add to it through the returned
// reference.
std::vector<std::string>& ContentImportContext::ImportRoots()
{
    static std::vector<std::string> roots;
    return roots;
}

bool ContentImportContext::IsInsideImportRoots(const std::string& path) const
{
    // Without a content folder there is no boundary to check against, so every path is accepted.
    if (m_ContentDir.empty())
        return true;
    std::error_code ec;
    // Both sides are made absolute and canonical before they are compared, so ".." parts and links
    // are followed first: a link inside the folder that points out of it counts as outside.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    // A copy, so that adding the content folder here does not lengthen the shared list with each
    // check.
    std::vector<std::string> roots = ImportRoots();
    roots.push_back(m_ContentDir);
#ifdef VEXEL_SYSTEM_FONT_DIR
    roots.push_back(VEXEL_SYSTEM_FONT_DIR); // outline fonts installed with the system
#endif
    for (const std::string& root : roots)
    {
        const std::filesystem::path base = std::filesystem::weakly_canonical(std::filesystem::absolute(root, ec), ec);
        const std::filesystem::path relative = resolved.lexically_relative(base);
        // With base /data/content, /data/content/a.png gives "a.png" and is inside, while
        // /data/other/a.png gives "../other/a.png" and is not. Comparing whole path parts also
        // keeps /data/content2 from passing as a match.
        if (!relative.empty() && *relative.begin() != "..")
            return true;
    }
    return false;
}

bool ContentImportContext::SizeSetting(int& width, int& height)
{
    width = height = 0;
    const TextValue* size = Setting("size");
    if (size == nullptr)
        return true;
    // The kinds and the count are tested before the values are read, and the limit of 2048 means
    // the casts to int below lose nothing.
    if (size->kind != TextValue::kArray || size->elements.size() != 2 || size->elements[0].kind != TextValue::kUnsigned ||
        size->elements[1].kind != TextValue::kUnsigned || size->elements[0].unsignedInteger < 1 || size->elements[0].unsignedInteger > 2048 ||
        size->elements[1].unsignedInteger < 1 || size->elements[1].unsignedInteger > 2048)
    {
        Error(*size, "\"size\" must be [width, height], each a whole number from 1 to 2048");
        return false;
    }
    width = int(size->elements[0].unsignedInteger);
    height = int(size->elements[1].unsignedInteger);
    return true;
}

// A refused path comes back empty and is not recorded. A file that does not exist is recorded all
// the same, since existence is not tested here.
std::string ContentImportContext::SourcePath(const std::string& relativePath)
{
    std::string path = ResolvePath(relativePath);
    if (!path.empty())
        m_Dependencies.push_back(path);
    return path;
}

std::string ContentImportContext::ResolvePath(const std::string& relativePath) const
{
    // With content folder "Content", "Textures/Crate.png" becomes "Content/Textures/Crate.png". An
    // absolute path is kept as written and must then pass the folder check; an empty one skips
    // both checks and returns empty without a refusal.
    std::string path = m_ContentDir.empty() || relativePath.empty() || relativePath[0] == '/' ? relativePath : m_ContentDir + "/" + relativePath;
    // A content file may only read what lies in its content folder: "../x"
    // or an absolute path would make the build depend on whatever is there.
    if (!relativePath.empty() && !IsInsideImportRoots(path))
    {
        // Only the first refusal is stored; later ones still return an empty path but leave the
        // message alone.
        if (!m_RefusedOutside)
        {
            m_RefusedOutside = true;
            m_Refusal.line = m_Settings.line;
            m_Refusal.path = ".import";
            m_Refusal.message = "\"" + relativePath + "\" lies outside the content folder: import sources are read from there only";
        }
        // No path at all: whatever the importer does next, it cannot open
        // the refused file (a device such as /dev/zero would never end).
        return std::string();
    }
    const std::string kind = relativePath.empty() ? std::string() : DescribeNonRegularFile(path);
    if (!kind.empty())
    {
        if (!m_RefusedOutside)
        {
            m_RefusedOutside = true;
            m_Refusal.line = m_Settings.line;
            m_Refusal.path = ".import";
            m_Refusal.message = "\"" + relativePath + "\" is " + kind + ", not a file: import sources are read from files only";
        }
        return std::string();
    }
    return path;
}

void ContentImportContext::Error(const std::string& message)
{
    Error(m_Settings, message);
}

void ContentImportContext::Error(const TextValue& at, const std::string& message)
{
    TextReadError e;
    e.line = at.line;
    e.path = ".import";
    e.message = message;
    m_Errors.push_back(std::move(e));
}

void RegisterContentImporter(int classID, ContentImporterFunction importer)
{
    Importers()[classID] = importer;
}

ContentImporterFunction FindContentImporter(int classID)
{
    // The nearest class wins: a class derived from Texture2D with no entry of its own gets the
    // Texture2D importer. The walk ends after Object has been tried, or at a negative ID.
    for (int id = classID; id >= 0; id = Object::GetSuperClassID(id))
    {
        auto it = Importers().find(id);
        if (it != Importers().end())
            return it->second;
        if (id == ClassID_Object)
            break;
    }
    return nullptr;
}

// A different importer for one of these classes has to be registered after the first call, because
// that call overwrites earlier entries.
void RegisterContentImporters()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // One line per importer, e.g.
    //   RegisterContentImporter(ClassID_Texture2D, &ImportTexture);
    RegisterContentImporter(ClassID_Texture2D, &ImportTextureOrFontAtlas);
    RegisterContentImporter(ClassID_Font, &ImportFont);
    RegisterContentImporter(ClassID_Mesh, &ImportMesh);
    RegisterContentImporter(ClassID_Shader, &ImportShader);
    RegisterContentImporter(ClassID_AudioClip, &ImportAudioClip);
    RegisterContentImporter(ClassID_TextAsset, &ImportTextAsset);
}
