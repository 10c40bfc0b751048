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
    // Each missing assembly (by its absolute path) is said once, however
    // many need it.
    std::set<std::string> gMissingSaid;

    // The first assembly the image needs, directly or through the script
    // folder's own assemblies, that cannot be had: a file of the folder that
    // is missing, not an image, or not the assembly of its name with the
    // types its user names in it, where the runtime's own (its class
    // libraries) do not have it either. Empty when all are there; why says
    // what is wrong with a file that is there.
    std::string FirstMissingReference(const AssemblyIdentity& user, const std::string& folder, std::set<std::string>& seen,
                                      std::string& why)
    {
        for (const AssemblyIdentity::Reference& reference : user.references)
        {
            const std::string& name = reference.name;
            if (!seen.insert(name).second)
                continue;
            const std::string file = AppendPathName(folder, name + ".dll");
            if (IsFileCreated(file))
            {
                std::string bytes;
                AssemblyIdentity needed;
                if (!ReadStringFromFile(&bytes, file))
                    return name + ".dll";
                if (!CheckAssemblyImage(bytes, why, &needed) || !CheckAssemblyIsNamed(needed, name, why) ||
                    !CheckAssemblyServes(user, needed, why))
                    return name + ".dll";
                MonoImageOpenStatus status = MONO_IMAGE_OK;
                MonoImage* image =
                    mono_image_open_from_data_with_name(bytes.data(), (uint32_t)bytes.size(), true, &status, false, file.c_str());
                if (image == nullptr || status != MONO_IMAGE_OK)
                    return name + ".dll";
                mono_image_close(image);
                const std::string deeper = FirstMissingReference(needed, folder, seen, why);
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
    // Nor one that is whole but another assembly under this one's name
    // (copied over it): its users would miss every type they name in it.
    std::string damage;
    AssemblyIdentity identity;
    if (!bytes.empty() && (!CheckAssemblyImage(bytes, damage, &identity) ||
                           !CheckAssemblyIsNamed(identity, DeletePathNameExtension(GetLastPathNameComponent(path)), damage)))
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
    std::string why;
    const std::string missing = FirstMissingReference(identity, DeleteLastPathNameComponent(absolute), seen, why);
    if (!missing.empty())
    {
        const std::string missingPath = AppendPathName(DeleteLastPathNameComponent(path), missing);
        if (gMissingSaid.insert(AppendPathName(DeleteLastPathNameComponent(absolute), missing)).second)
            ErrorString("The assembly \"" + missingPath + "\" that \"" + path + "\" needs is missing or damaged" +
                        (why.empty() ? std::string() : " (" + why + ")") + ": the scripts that use it cannot run");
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
