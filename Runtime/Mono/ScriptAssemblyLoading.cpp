#include "Runtime/Mono/ScriptAssemblyLoading.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <vector>

namespace
{
    // The runtime keeps a pointer to symbol data for the life of the image.
    std::vector<std::string*> gSymbolData;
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
    // zero bytes.
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    MonoImage* image = bytes.empty() ? nullptr
        : mono_image_open_from_data_with_name(bytes.data(), (uint32_t)bytes.size(), true, &status, false, absolute.c_str());
    if (image == nullptr || status != MONO_IMAGE_OK)
    {
        PrintConsoleMessage("Failed loading assembly %s\n", path.c_str());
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
