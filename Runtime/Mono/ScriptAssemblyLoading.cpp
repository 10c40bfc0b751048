#include "Runtime/Mono/ScriptAssemblyLoading.h"
#include "Runtime/Mono/AssemblyImageCheck.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <mono/metadata/row-indexes.h>

#include <set>
#include <vector>

namespace
{
    // The runtime keeps a pointer to symbol data for the life of the image.
    std::vector<std::string*> gSymbolData;
    // Each missing assembly is said once, however many need it.
    std::set<std::string> gMissingSaid;

    // The first assembly the image needs, directly or through the script
    // folder's own assemblies, that cannot be had: a file of the folder that
    // is missing or not an image, where the runtime's own (its class
    // libraries) do not have it either. Empty when all are there.
    std::string FirstMissingReference(MonoImage* image, const std::string& folder, std::set<std::string>& seen)
    {
        const MonoTableInfo* table = mono_image_get_table_info(image, MONO_TABLE_ASSEMBLYREF);
        const int rows = table ? mono_table_info_get_rows(table) : 0;
        for (int row = 0; row < rows; ++row)
        {
            uint32_t columns[MONO_ASSEMBLYREF_SIZE];
            mono_metadata_decode_row(table, row, columns, MONO_ASSEMBLYREF_SIZE);
            const std::string name = mono_metadata_string_heap(image, columns[MONO_ASSEMBLYREF_NAME]);
            if (!seen.insert(name).second)
                continue;
            const std::string file = AppendPathName(folder, name + ".dll");
            if (IsFileCreated(file))
            {
                std::string bytes, damage;
                MonoImageOpenStatus status = MONO_IMAGE_OK;
                MonoImage* needed = ReadStringFromFile(&bytes, file) && CheckAssemblyImage(bytes, damage)
                    ? mono_image_open_from_data_with_name(bytes.data(), (uint32_t)bytes.size(), true, &status, false, file.c_str())
                    : nullptr;
                if (needed == nullptr || status != MONO_IMAGE_OK)
                    return name + ".dll";
                const std::string deeper = FirstMissingReference(needed, folder, seen);
                mono_image_close(needed);
                if (!deeper.empty())
                    return deeper;
                continue;
            }
            MonoAssemblyName* wanted = mono_assembly_name_new(name.c_str());
            MonoImageOpenStatus status = MONO_IMAGE_OK;
            MonoAssembly* found = wanted ? mono_assembly_load(wanted, folder.c_str(), &status) : nullptr;
            // The class libraries are found by their simple name.
            if (found == nullptr)
                found = mono_assembly_load_with_partial_name(name.c_str(), &status);
            if (wanted)
            {
                mono_assembly_name_free(wanted);
                mono_free(wanted);
            }
            if (found == nullptr)
                return name + ".dll";
        }
        return std::string();
    }
}

MonoImage* LoadScriptAssemblyImage(const std::string& path)
{
    // The runtime names the assembly by its absolute path; messages use the
    // path as given.
    const std::string absolute = PathToAbsolutePath(path);
    // Only a regular file is read: a folder of that name is unreadable, not
    // an image.
    std::string bytes;
    if (!IsFileCreated(absolute) || !ReadStringFromFile(&bytes, absolute))
        return nullptr;

    // An empty file is readable but no image; the runtime is not handed
    // zero bytes, nor an image whose metadata does not hold together (it
    // would stop the process at the first index out of bounds).
    std::string damage;
    if (!bytes.empty() && !CheckAssemblyImage(bytes, damage))
    {
        PrintConsoleMessage("Failed loading assembly %s\n", path.c_str());
        ErrorString("The assembly \"" + path + "\" is damaged (" + damage + "): it is not loaded");
        return nullptr;
    }
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    MonoImage* image = bytes.empty() ? nullptr
        : mono_image_open_from_data_with_name(bytes.data(), (uint32_t)bytes.size(), true, &status, false, absolute.c_str());
    if (image == nullptr || status != MONO_IMAGE_OK)
    {
        PrintConsoleMessage("Failed loading assembly %s\n", path.c_str());
        return nullptr;
    }

    // Every method that uses an assembly the runtime cannot find fails as
    // it is first run, each failure an exception: a missing one is said
    // once here, naming its file, and the script assembly that needs it is
    // left out as a missing one is.
    std::set<std::string> seen;
    const std::string missing = FirstMissingReference(image, DeleteLastPathNameComponent(absolute), seen);
    if (!missing.empty())
    {
        const std::string missingPath = AppendPathName(DeleteLastPathNameComponent(path), missing);
        if (gMissingSaid.insert(missingPath).second)
            ErrorString("The assembly \"" + missingPath + "\" that \"" + path +
                        "\" needs is missing or damaged: the scripts that use it cannot run");
        mono_image_close(image);
        return nullptr;
    }

    std::string* symbols = new std::string();
    if (IsFileCreated(absolute + ".mdb") && ReadStringFromFile(symbols, absolute + ".mdb") && !symbols->empty())
    {
        mono_debug_open_image_from_memory(image, reinterpret_cast<const mono_byte*>(symbols->data()), (int)symbols->size());
        gSymbolData.push_back(symbols);
    }
    else
        delete symbols;

    MonoAssembly* assembly = mono_assembly_load_from_full(image, absolute.c_str(), &status, false);
    if (assembly == nullptr || status != MONO_IMAGE_OK)
    {
        PrintConsoleMessage("Failed loading assembly '%s'\n", path.c_str());
        return nullptr;
    }
    return mono_assembly_get_image(assembly);
}
