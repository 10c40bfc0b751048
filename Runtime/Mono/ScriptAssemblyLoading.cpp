#include "Runtime/Mono/ScriptAssemblyLoading.h"
#include "Runtime/Mono/AssemblyImageCheck.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/DataRecord.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <mono/metadata/row-indexes.h>

#include <cstring>
#include <set>
#include <vector>

namespace
{
    // The runtime keeps a pointer to symbol data for the life of the image.
    std::vector<std::string*> gSymbolData;
    // Each missing assembly (by its absolute path) is said once, however
    // many need it.
    std::set<std::string> gMissingSaid;
    // The assemblies given null with a line that named them, or what they
    // need, and the cause: start-up says nothing more of them.
    std::set<std::string> gRefusalSaid;

    bool gRecordChecked = true;

    // What the data folder's record says of a file of its Managed folder
    // (kNoRecord for a file elsewhere).
    DataRecordMatch MatchRecord(const std::string& absolute, const std::string& bytes, std::string& why)
    {
        const std::string managed = DeleteLastPathNameComponent(absolute);
        if (!gRecordChecked || GetLastPathNameComponent(managed) != "Managed")
            return DataRecordMatch::kNoRecord;
        return MatchDataRecord(DeleteLastPathNameComponent(managed), "Managed/" + GetLastPathNameComponent(absolute), bytes, why);
    }

    // An assembly's bytes as the record or, without one, the structural
    // check judges them; `identity` is filled either way (the references
    // are checked through it).
    bool AssemblyBytesUsable(const std::string& absolute, const std::string& bytes, AssemblyIdentity& identity, std::string& why,
                             bool* refusedByRecord = nullptr)
    {
        switch (MatchRecord(absolute, bytes, why))
        {
        case DataRecordMatch::kDiffers:
            if (refusedByRecord != nullptr)
                *refusedByRecord = true;
            else
                why = std::string("it is not what the data folder's record ") + kDataRecordFileName + " holds: " + why;
            return false;
        case DataRecordMatch::kMatches:
        {
            // The bytes the build made: the check only reads what they name.
            std::string ignored;
            CheckAssemblyImage(bytes, ignored, &identity);
            return true;
        }
        case DataRecordMatch::kNoRecord:
            break;
        }
        return CheckAssemblyImage(bytes, why, &identity);
    }

    // A symbol file of the image's identity and no entries: the header the
    // runtime's reader checks (magic number, version 50.0, the module's
    // identifier) and a table of offsets whose tables are all empty.
    std::string SymbolsKnowingNoMethod(MonoImage* image)
    {
        const uint32_t kHeaderSize = 112;
        std::string bytes(kHeaderSize, '\0');
        auto put32 = [&](size_t at, uint32_t value) { memcpy(&bytes[at], &value, 4); };
        const uint64_t magic = 0x45e82623fd7fa614ull;
        memcpy(&bytes[0], &magic, 8);
        put32(8, 50);
        const MonoTableInfo* module = mono_image_get_table_info(image, MONO_TABLE_MODULE);
        if (module != nullptr && mono_table_info_get_rows(module) > 0)
            if (const char* guid = mono_metadata_guid_heap(image, mono_metadata_decode_row_col(module, 0, MONO_MODULE_MVID)))
                memcpy(&bytes[16], guid, 16);
        put32(32, kHeaderSize); // the file's size
        for (size_t at : {36, 48, 60, 72, 88}) // the data section's and each table's offset
            put32(at, kHeaderSize);
        put32(96, uint32_t(-1)); // the line table's base, range and first opcode
        put32(100, 8);
        put32(104, 9);
        return bytes;
    }

    // An assembly's symbols, handed to the runtime only when they are the
    // ones built with it (or, without a record, hold together): its reader
    // trusts every offset in them and faults at the first stack trace.
    void OpenSymbols(MonoImage* image, const std::string& path, const std::string& absolute)
    {
        const std::string file = absolute + ".mdb";
        if (!IsFileCreated(file))
            return;
        std::string* symbols = new std::string();
        std::string why;
        DataRecordMatch match = DataRecordMatch::kNoRecord;
        if (!ReadStringFromFile(symbols, file))
            why = "it cannot be read";
        else if (symbols->empty())
            why = "it is empty";
        else if ((match = MatchRecord(file, *symbols, why)) == DataRecordMatch::kDiffers)
            why = std::string("it is not what the data folder's record ") + kDataRecordFileName + " holds: " + why;
        if (!why.empty() || (match == DataRecordMatch::kNoRecord && !CheckSymbolFileLayout(*symbols, why)))
        {
            ErrorString("The symbol file \"" + path + ".mdb\" is not used (" + why + "): stack traces through \"" + path +
                        "\" go without file names and line numbers");
            // Without symbols of its own the runtime would read the file
            // itself as it loads the assembly: it is given symbols that
            // know no method instead.
            *symbols = SymbolsKnowingNoMethod(image);
        }
        mono_debug_open_image_from_memory(image, reinterpret_cast<const mono_byte*>(symbols->data()), (int)symbols->size());
        gSymbolData.push_back(symbols);
    }

    // The first assembly the image needs, directly or through the script
    // folder's own assemblies, that cannot be had: a file of the folder that
    // is missing, not an image, or not the assembly of its name with the
    // types its user names in it, where the runtime's own (its class
    // libraries) do not have it either. Empty when all are there; why says
    // what is wrong with a file that is there.
    std::string FirstMissingReference(const AssemblyIdentity& user, const std::string& folder, std::set<std::string>& seen,
                                      std::string& why, std::string& misfitUser)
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
                if (!AssemblyBytesUsable(PathToAbsolutePath(file), bytes, needed, why) || !CheckAssemblyIsNamed(needed, name, why))
                    return name + ".dll";
                // Two whole assemblies that do not fit: either may be the
                // damaged one (a name changed where it is used or where it
                // is defined).
                if (!CheckAssemblyServes(user, needed, why))
                {
                    misfitUser = user.name;
                    return name + ".dll";
                }
                MonoImageOpenStatus status = MONO_IMAGE_OK;
                MonoImage* image =
                    mono_image_open_from_data_with_name(bytes.data(), (uint32_t)bytes.size(), true, &status, false, file.c_str());
                if (image == nullptr || status != MONO_IMAGE_OK)
                    return name + ".dll";
                mono_image_close(image);
                const std::string deeper = FirstMissingReference(needed, folder, seen, why, misfitUser);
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

bool WasScriptAssemblyRefusalSaid(const std::string& path)
{
    return gRefusalSaid.count(PathToAbsolutePath(path)) != 0;
}

void SetScriptAssemblyRecordChecked(bool checked)
{
    gRecordChecked = checked;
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
    // Where the data folder records what its build wrote, the record
    // decides; the structural check serves folders without one.
    bool refusedByRecord = false;
    if (!bytes.empty() && (!AssemblyBytesUsable(absolute, bytes, identity, damage, &refusedByRecord) ||
                           !CheckAssemblyIsNamed(identity, DeletePathNameExtension(GetLastPathNameComponent(path)), damage)))
    {
        // The runtime is not given the bytes: only an image it could not
        // open is the console's "Failed loading" line.
        if (refusedByRecord)
            ErrorString("The assembly \"" + path + "\" does not match the data folder's record " + kDataRecordFileName + " (" + damage +
                        "): it is not loaded");
        else
        {
            PrintConsoleMessage("Failed loading assembly %s\n", path.c_str());
            ErrorString("The assembly \"" + path + "\" is damaged (" + damage + "): it is not loaded");
        }
        // Said once: the assemblies that need it are left out without
        // naming it again.
        gMissingSaid.insert(absolute);
        gRefusalSaid.insert(absolute);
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
    std::string why, misfitUser;
    const std::string missing = FirstMissingReference(identity, DeleteLastPathNameComponent(absolute), seen, why, misfitUser);
    if (!missing.empty())
    {
        const std::string missingPath = AppendPathName(DeleteLastPathNameComponent(path), missing);
        const std::string userPath = AppendPathName(DeleteLastPathNameComponent(path), misfitUser + ".dll");
        if (!misfitUser.empty())
        {
            // Said once, however many assemblies need the pair.
            if (gMissingSaid.insert(userPath + "\n" + missingPath).second)
                ErrorString("The assemblies \"" + userPath + "\" and \"" + missingPath + "\" do not fit together (" + missing +
                            (why.compare(0, 3, "it ") == 0 ? why.substr(2) : ": " + why) +
                            "): one of them is damaged or from another build, and the scripts of \"" + path + "\" cannot run");
        }
        else if (gMissingSaid.insert(AppendPathName(DeleteLastPathNameComponent(absolute), missing)).second)
            ErrorString("The assembly \"" + missingPath + "\" that \"" + path + "\" needs is missing or damaged" +
                        (why.empty() ? std::string() : " (" + why + ")") + ": the scripts that use it cannot run");
        gRefusalSaid.insert(absolute);
        mono_image_close(image);
        return nullptr;
    }

    OpenSymbols(image, path, absolute);

    MonoAssembly* assembly = mono_assembly_load_from_full(image, absolute.c_str(), &status, false);
    if (assembly == nullptr || status != MONO_IMAGE_OK)
    {
        PrintConsoleMessage("Failed loading assembly '%s'\n", path.c_str());
        return nullptr;
    }
    return mono_assembly_get_image(assembly);
}
