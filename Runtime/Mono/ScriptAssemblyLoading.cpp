#include "Runtime/Mono/ScriptAssemblyLoading.h"
#include "Runtime/Mono/AssemblyImageCheck.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/DataRecord.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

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
    // The data folders (absolute) whose lack of a record was said, once
    // each however many symbol files they hold.
    std::set<std::string> gNoRecordSaid;

    // What the data folder's record says of a file of its Managed folder
    // (kNoRecord for a file elsewhere, or where the record has no say).
    DataRecordMatch MatchRecord(const std::string& absolute, const std::string& bytes, ScriptAssemblyRecord record, std::string& why)
    {
        const std::string managed = DeleteLastPathNameComponent(absolute);
        if (record == ScriptAssemblyRecord::kIgnored || GetLastPathNameComponent(managed) != "Managed")
            return DataRecordMatch::kNoRecord;
        return MatchDataRecord(DeleteLastPathNameComponent(managed), "Managed/" + GetLastPathNameComponent(absolute), bytes, why);
    }

    // An assembly's bytes as the record or, without one, the structural
    // check judges them; `identity` is filled either way (the references
    // are checked through it).
    bool AssemblyBytesUsable(const std::string& absolute, const std::string& bytes, ScriptAssemblyRecord record, AssemblyIdentity& identity,
                             std::string& why, bool* refusedByRecord = nullptr)
    {
        switch (MatchRecord(absolute, bytes, record, why))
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

    // An assembly's symbols (the compiler's ".mdb" beside it) are handed to
    // the runtime only when the data folder's record lists them as they
    // are: its symbol reader trusts every offset, count and line-table
    // parameter in them (it divides by some, indexes and walks by the
    // others) and ends the process at the first stack trace through a
    // damaged one. Otherwise it is given none, traces go without lines,
    // and one line says why.
    void OpenSymbols(MonoImage* image, const std::string& path, const std::string& absolute, ScriptAssemblyRecord record)
    {
        const std::string file = absolute + ".mdb";
        std::string* symbols = new std::string();
        bool vouched = false;
        if (record == ScriptAssemblyRecord::kChecked && IsFileCreated(file))
        {
            std::string why;
            if (!ReadStringFromFile(symbols, file))
                why = "it cannot be read";
            else
            {
                switch (MatchRecord(file, *symbols, record, why))
                {
                case DataRecordMatch::kMatches:
                    vouched = true;
                    break;
                case DataRecordMatch::kDiffers:
                    why = std::string("it is not what the data folder's record ") + kDataRecordFileName + " holds: " + why;
                    break;
                case DataRecordMatch::kNoRecord:
                {
                    // A data folder made by hand or by an older build:
                    // nothing vouches for any of its symbol files. An
                    // assembly outside a data folder's Managed has no record
                    // to keep, and no folder to advise on.
                    const std::string managed = DeleteLastPathNameComponent(absolute);
                    const std::string folder = DeleteLastPathNameComponent(managed);
                    if (GetLastPathNameComponent(managed) == "Managed" && gNoRecordSaid.insert(folder).second)
                        WarningString("The data folder \"" + folder + "\" keeps no record " + kDataRecordFileName +
                                      ": its symbol files are not used, and stack traces go without file names and line numbers "
                                      "(vexel-data record --out \"" + folder + "\" records them)");
                    break;
                }
                }
            }
            if (!vouched && !why.empty())
                ErrorString("The symbol file \"" + path + ".mdb\" is not used (" + why + "): stack traces through \"" + path +
                            "\" go without file names and line numbers");
        }
        if (!vouched)
            symbols->clear();
        // Symbols of no bytes are symbols that know no method: given them,
        // the runtime does not read the file beside the assembly itself as
        // the assembly loads.
        static const mono_byte kNoSymbols = 0;
        mono_debug_open_image_from_memory(image, vouched ? reinterpret_cast<const mono_byte*>(symbols->data()) : &kNoSymbols,
                                          (int)symbols->size());
        gSymbolData.push_back(symbols);
    }

    // The first assembly the image needs, directly or through the script
    // folder's own assemblies, that cannot be had: a file of the folder that
    // is missing, not an image, or not the assembly of its name with the
    // types its user names in it, where the runtime's own (its class
    // libraries) do not have it either. Empty when all are there; why says
    // what is wrong with a file that is there.
    std::string FirstMissingReference(const AssemblyIdentity& user, const std::string& folder, ScriptAssemblyRecord record,
                                      std::set<std::string>& seen, std::string& why, std::string& misfitUser)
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
                if (!AssemblyBytesUsable(PathToAbsolutePath(file), bytes, record, needed, why) || !CheckAssemblyIsNamed(needed, name, why))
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
                const std::string deeper = FirstMissingReference(needed, folder, record, seen, why, misfitUser);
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

MonoImage* LoadScriptAssemblyImage(const std::string& path, ScriptAssemblyRecord record)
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
    if (!bytes.empty() && (!AssemblyBytesUsable(absolute, bytes, record, identity, damage, &refusedByRecord) ||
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
    const std::string missing = FirstMissingReference(identity, DeleteLastPathNameComponent(absolute), record, seen, why, misfitUser);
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

    OpenSymbols(image, path, absolute, record);

    MonoAssembly* assembly = mono_assembly_load_from_full(image, absolute.c_str(), &status, false);
    if (assembly == nullptr || status != MONO_IMAGE_OK)
    {
        PrintConsoleMessage("Failed loading assembly '%s'\n", path.c_str());
        return nullptr;
    }
    return mono_assembly_get_image(assembly);
}
