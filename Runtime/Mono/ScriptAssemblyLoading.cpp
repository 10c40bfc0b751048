#include "Runtime/Mono/ScriptAssemblyLoading.h"
#include "Runtime/Mono/AssemblyImageCheck.h"
#include "Runtime/Mono/AssemblyProbe.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/SymbolFileCheck.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Utilities/DataRecord.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <mono/metadata/row-indexes.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <map>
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
    // Why each refused assembly (by its absolute path) was refused.
    std::map<std::string, std::string> gRefusals;
    // The data folders (absolute) whose lack of a record was said, once
    // each however many symbol files they hold.
    std::set<std::string> gNoRecordSaid;

    // What came through the gate: the assembly and what it is, by the
    // file's absolute path. The runtime is given each file once.
    struct Admitted
    {
        MonoAssembly* assembly = nullptr;
        AssemblyIdentity identity;
    };
    std::map<std::string, Admitted> gAdmitted;
    std::set<MonoImage*> gAdmittedImages;
    // The files being admitted now (an assembly that uses one that uses it).
    std::set<std::string> gAdmitting;
    // Where assemblies asked for by name are looked for (absolute).
    std::vector<std::string> gFolders;
    // How the last load of the MonoManager's assemblies took the record:
    // the assemblies scripts ask for are taken the same way.
    ScriptAssemblyRecord gRecord = ScriptAssemblyRecord::kChecked;
    // The runtime's own class libraries live below this folder.
    std::string gRuntimeRoot;

    std::string Normal(const std::string& path)
    {
        return std::filesystem::path(PathToAbsolutePath(path)).lexically_normal().string();
    }

    // What the runtime is told an admitted assembly's file is: a name below
    // a file that is no folder. The runtime looks for the assemblies a type
    // name or a reference asks for in the folder of the assembly asking
    // (and of the assemblies it keeps satellites in): given the data
    // folder, it would open a refused file there by its path and read it
    // unchecked. Below /dev/null it finds nothing; every file of the data
    // folders comes to it through the gate, asked for by name.
    std::string NameWithoutFolder(const std::string& absolute)
    {
        return "/dev/null/" + GetLastPathNameComponent(absolute);
    }

    // A text as the runtime may carry it: a byte that does not begin or
    // continue a character (a refused assembly's name is read from its own
    // damaged bytes) stands as U+FFFD. The runtime ends the process on a
    // message that is not UTF-8.
    std::string ValidUtf8(const std::string& text)
    {
        std::string out;
        out.reserve(text.size());
        const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
        const size_t n = text.size();
        for (size_t i = 0; i < n;)
        {
            const unsigned char c = s[i];
            size_t length = 0;
            unsigned int code = 0, least = 0;
            if (c < 0x80)
                length = 1, code = c;
            else if (c >= 0xc2 && c <= 0xdf)
                length = 2, code = c & 0x1f, least = 0x80;
            else if (c >= 0xe0 && c <= 0xef)
                length = 3, code = c & 0x0f, least = 0x800;
            else if (c >= 0xf0 && c <= 0xf4)
                length = 4, code = c & 0x07, least = 0x10000;
            bool valid = length != 0 && i + length <= n;
            for (size_t k = 1; valid && k < length; k++)
            {
                valid = (s[i + k] & 0xc0) == 0x80;
                code = (code << 6) | (s[i + k] & 0x3f);
            }
            valid = valid && code >= least && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
            if (!valid)
            {
                out += "\xEF\xBF\xBD";
                i++;
                continue;
            }
            out.append(text, i, length);
            i += length;
        }
        return out;
    }

    // A file as messages name it: from the current folder (the data folder)
    // when it lies in it.
    std::string Shown(const std::string& absolute)
    {
        const std::string& here = GetCurrentDirectory();
        if (!here.empty() && absolute.size() > here.size() + 1 && absolute.compare(0, here.size(), here) == 0 && absolute[here.size()] == '/')
            return absolute.substr(here.size() + 1);
        return absolute;
    }

    bool IsRuntimeLibrary(const std::string& absolute)
    {
        return !gRuntimeRoot.empty() && absolute.compare(0, gRuntimeRoot.size(), gRuntimeRoot) == 0;
    }

    // The file of `folder` the runtime would take for an assembly's name:
    // the name itself when it ends in .dll or .exe, else the name with .dll,
    // then with .exe. Empty when there is none (or the name is no plain
    // file name).
    std::string AssemblyFileInFolder(const std::string& folder, const std::string& name)
    {
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
            return std::string();
        const std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : std::string();
        std::vector<std::string> candidates;
        if (extension == ".dll" || extension == ".exe")
            candidates = {name};
        else
            candidates = {name + ".dll", name + ".exe"};
        for (const std::string& candidate : candidates)
        {
            const std::string path = AppendPathName(folder, candidate);
            if (IsFileCreated(path))
                return path;
        }
        return std::string();
    }

    // What the data folder's record says of a file of its Managed folder
    // (kNoRecord for a file elsewhere, or where the record has no say).
    DataRecordMatch MatchRecord(const std::string& absolute, const std::string& bytes, ScriptAssemblyRecord record, std::string& why)
    {
        const std::string managed = DeleteLastPathNameComponent(absolute);
        if (record == ScriptAssemblyRecord::kIgnored || GetLastPathNameComponent(managed) != "Managed")
            return DataRecordMatch::kNoRecord;
        return MatchDataRecord(DeleteLastPathNameComponent(managed), "Managed/" + GetLastPathNameComponent(absolute), bytes, why);
    }

    // An assembly's bytes as the record and the structural check judge
    // them: where the folder keeps a record the bytes must be the recorded
    // ones, and recorded or not they must hold together (the record says
    // which bytes the build saw, not that they are sound). `identity` is
    // filled when they do (the references are checked through it).
    bool AssemblyBytesUsable(const std::string& absolute, const std::string& bytes, ScriptAssemblyRecord record, AssemblyIdentity& identity,
                             std::string& why, bool& refusedByRecord)
    {
        refusedByRecord = false;
        const DataRecordMatch match = MatchRecord(absolute, bytes, record, why);
        if (match == DataRecordMatch::kDiffers)
        {
            refusedByRecord = true;
            return false;
        }
        why.clear();
        // One no record vouches for is read whole by a runtime of its own
        // first (AssemblyProbe.h), once for its bytes.
        return CheckAssemblyImage(bytes, why, &identity) &&
               (match == DataRecordMatch::kMatches || AssemblyReadWholeIfUnvouched(absolute, bytes, why));
    }

    // The identifier the module's symbol file must carry (16 bytes of the
    // metadata's GUID heap), or null.
    const unsigned char* ModuleID(MonoImage* image)
    {
        const MonoTableInfo* module = mono_image_get_table_info(image, MONO_TABLE_MODULE);
        if (module == nullptr || mono_table_info_get_rows(module) < 1)
            return nullptr;
        return reinterpret_cast<const unsigned char*>(mono_metadata_guid_heap(image, mono_metadata_decode_row_col(module, 0, MONO_MODULE_MVID)));
    }

    // Symbols of no bytes are symbols that know no method: given them, the
    // runtime reads no file beside the assembly as it loads.
    void GiveNoSymbols(MonoImage* image)
    {
        static const mono_byte kNoSymbols = 0;
        mono_debug_open_image_from_memory(image, &kNoSymbols, 0);
    }

    // An assembly's symbols (the compiler's ".mdb" beside it) are handed to
    // the runtime only when they are sound and the data folder's record
    // lists them as they are: its symbol reader trusts every offset, count
    // and line-table parameter in them (it divides by some, indexes and
    // walks by the others) and ends the process at the first stack trace
    // through a damaged one. Otherwise it is given none, traces go without
    // lines, and one line says why.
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
                {
                    const unsigned char* moduleID = ModuleID(image);
                    if (moduleID == nullptr)
                        why = "its assembly has no module identifier to match";
                    else
                        vouched = CheckSymbolFile(*symbols, moduleID, why);
                    break;
                }
                case DataRecordMatch::kDiffers:
                    why = std::string("it is not what the data folder's record ") + kDataRecordFileName + " holds: " + why;
                    break;
                case DataRecordMatch::kNoRecord:
                {
                    // A data folder made by hand or by an older build:
                    // nothing says which of its symbol files the build
                    // made. An assembly outside a data folder's Managed
                    // has no record to keep, and no folder to advise on.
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
        {
            delete symbols;
            GiveNoSymbols(image);
            return;
        }
        mono_debug_open_image_from_memory(image, reinterpret_cast<const mono_byte*>(symbols->data()), (int)symbols->size());
        gSymbolData.push_back(symbols);
    }

    struct Refusal
    {
        enum Kind
        {
            kNone,
            kUnreadable, // no file, or one that cannot be read: said by the caller, if at all
            kEmpty,      // no bytes: no image
            kByRecord,   // not what the data folder's record holds
            kDamaged,    // the structural check's finding, or a module where an assembly is named
            kMisnamed,   // a whole assembly, not the one its file names
            kReference,  // an assembly it needs is missing or refused
            kMisfit,     // it and an assembly it needs do not fit together
            kRuntime,    // the runtime would not open or load the image
        };
        Kind kind = kNone;
        std::string why;
        std::string missing;    // kReference, kMisfit: the needed file's name
        std::string misfitUser; // kMisfit: the assembly naming what the other lacks
    };

    const Admitted* Admit(const std::string& absolute, const std::string& path, ScriptAssemblyRecord record, Refusal& refusal);

    // Every assembly `user` uses, before the runtime is given it. One that
    // is a file of its folder comes through the gate first: the runtime,
    // resolving the reference, then finds it loaded and reads nothing
    // itself. Any other must be one of the runtime's class libraries.
    bool AdmitReferences(const AssemblyIdentity& user, const std::string& folder, ScriptAssemblyRecord record, Refusal& refusal)
    {
        for (const AssemblyIdentity::Reference& reference : user.references)
        {
            const std::string file = AssemblyFileInFolder(folder, reference.name);
            if (!file.empty())
            {
                const std::string absolute = Normal(file);
                // One that uses it in turn: it comes in after this one.
                if (gAdmitting.count(absolute) != 0)
                    continue;
                Refusal needed;
                const Admitted* admitted = Admit(absolute, Shown(absolute), record, needed);
                if (admitted == nullptr)
                {
                    // What it needs in turn is what is missing.
                    if (needed.kind == Refusal::kReference || needed.kind == Refusal::kMisfit)
                    {
                        refusal = needed;
                        return false;
                    }
                    refusal.kind = Refusal::kReference;
                    refusal.missing = GetLastPathNameComponent(file);
                    refusal.why = needed.kind == Refusal::kByRecord
                        ? std::string("it is not what the data folder's record ") + kDataRecordFileName + " holds: " + needed.why
                        : needed.why;
                    return false;
                }
                // Two whole assemblies that do not fit: either may be the
                // damaged one (a name changed where it is used or where it
                // is defined).
                if (!CheckAssemblyServes(user, admitted->identity, refusal.why))
                {
                    refusal.kind = Refusal::kMisfit;
                    refusal.missing = GetLastPathNameComponent(file);
                    refusal.misfitUser = user.name;
                    return false;
                }
                continue;
            }
            // The class libraries, found by the runtime in its own folders
            // (the data folders are not among them).
            MonoAssemblyName* wanted = mono_assembly_name_new(reference.name.c_str());
            MonoImageOpenStatus status = MONO_IMAGE_OK;
            MonoAssembly* found = wanted ? mono_assembly_load(wanted, nullptr, &status) : nullptr;
            if (found == nullptr)
                found = mono_assembly_load_with_partial_name(reference.name.c_str(), &status);
            if (wanted)
            {
                mono_assembly_name_free(wanted);
                mono_free(wanted);
            }
            if (found == nullptr)
            {
                refusal.kind = Refusal::kReference;
                refusal.missing = reference.name + ".dll";
                refusal.why.clear();
                return false;
            }
        }
        return true;
    }

    // The images a module of a multi-module assembly was given to the
    // runtime as, by the module file's absolute path.
    std::map<std::string, MonoImage*> gModules;

    // The module files of an assembly of several (its File table's rows
    // that hold metadata) come through the gate as it does: the runtime
    // opens one by its path beside the assembly when a type of it is first
    // used, and finds it open already under that path, read and checked
    // here. A module that is damaged, or not what the data folder's record
    // holds, refuses its assembly; a missing one is the runtime's to report
    // (its types fail to load).
    bool AdmitModules(MonoImage* image, const std::string& absolute, ScriptAssemblyRecord record, Refusal& refusal)
    {
        const MonoTableInfo* files = mono_image_get_table_info(image, MONO_TABLE_FILE);
        const int rows = files ? mono_table_info_get_rows(files) : 0;
        for (int row = 0; row < rows; row++)
        {
            if (mono_metadata_decode_row_col(files, row, MONO_FILE_FLAGS) != MONO_FILE_HAS_METADATA)
                continue;
            const std::string name = mono_metadata_string_heap(image, mono_metadata_decode_row_col(files, row, MONO_FILE_NAME));
            const std::string module = AppendPathName(DeleteLastPathNameComponent(absolute), name);
            std::string bytes;
            if (name.find('/') != std::string::npos || gModules.count(module) != 0 || !IsFileCreated(module) ||
                !ReadStringFromFile(&bytes, module))
                continue;
            std::string why;
            if (MatchRecord(module, bytes, record, why) == DataRecordMatch::kDiffers)
            {
                refusal.kind = Refusal::kByRecord;
                refusal.why = "its module \"" + name + "\": " + why;
                return false;
            }
            why.clear();
            if (bytes.empty() || !CheckAssemblyImage(bytes, why))
            {
                refusal.kind = Refusal::kDamaged;
                refusal.why = "its module \"" + name + "\" is damaged (" + (bytes.empty() ? std::string("it is empty") : why) + ")";
                return false;
            }
            MonoImageOpenStatus status = MONO_IMAGE_OK;
            MonoImage* opened = mono_image_open_from_data_with_name(bytes.data(), (uint32_t)bytes.size(), true, &status, false, module.c_str());
            if (opened == nullptr || status != MONO_IMAGE_OK)
            {
                refusal.kind = Refusal::kDamaged;
                refusal.why = "the runtime would not open its module \"" + name + "\"";
                return false;
            }
            GiveNoSymbols(opened);
            gModules[module] = opened;
        }
        return true;
    }

    // The gate: the file read once, its bytes checked (the record, the
    // structure, the name), what it uses admitted, and only then the bytes
    // given to the runtime, with this engine's answer for its symbols.
    const Admitted* Admit(const std::string& absolute, const std::string& path, ScriptAssemblyRecord record, Refusal& refusal)
    {
        const auto known = gAdmitted.find(absolute);
        if (known != gAdmitted.end())
            return &known->second;
        // Only a regular file is read: a folder of that name is unreadable,
        // not an image.
        std::string bytes;
        if (!IsFileCreated(absolute) || !ReadStringFromFile(&bytes, absolute))
        {
            refusal.kind = Refusal::kUnreadable;
            return nullptr;
        }
        // An empty file is readable but no image; the runtime is not handed
        // zero bytes, nor an image whose metadata does not hold together (it
        // would stop the process at the first index out of bounds). Nor one
        // that is whole but another assembly under this one's name (copied
        // over it): its users would miss every type they name in it.
        if (bytes.empty())
        {
            refusal.kind = Refusal::kEmpty;
            return nullptr;
        }
        Admitted admitted;
        bool byRecord = false;
        if (!AssemblyBytesUsable(absolute, bytes, record, admitted.identity, refusal.why, byRecord))
        {
            refusal.kind = byRecord ? Refusal::kByRecord : Refusal::kDamaged;
            return nullptr;
        }
        // A whole assembly under another name is not damaged: the runtime
        // knows an assembly by its own name, so each file holds the one it
        // is named after (a copy over another, or a renamed file, would
        // stand in for an assembly it is not).
        if (!CheckAssemblyIsNamed(admitted.identity, DeletePathNameExtension(GetLastPathNameComponent(absolute)), refusal.why))
        {
            refusal.kind = admitted.identity.name.empty() ? Refusal::kDamaged : Refusal::kMisnamed;
            return nullptr;
        }
        gAdmitting.insert(absolute);
        const bool served = AdmitReferences(admitted.identity, DeleteLastPathNameComponent(absolute), record, refusal);
        gAdmitting.erase(absolute);
        if (!served)
            return nullptr;

        MonoImageOpenStatus status = MONO_IMAGE_OK;
        MonoImage* image = mono_image_open_from_data_with_name(bytes.data(), (uint32_t)bytes.size(), true, &status, false, absolute.c_str());
        if (image == nullptr || status != MONO_IMAGE_OK)
        {
            refusal.kind = Refusal::kRuntime;
            return nullptr;
        }
        gAdmittedImages.insert(image);
        if (!AdmitModules(image, absolute, record, refusal))
            return nullptr;
        OpenSymbols(image, path, absolute, record);
        admitted.assembly = mono_assembly_load_from_full(image, NameWithoutFolder(absolute).c_str(), &status, false);
        if (admitted.assembly == nullptr || status != MONO_IMAGE_OK)
        {
            refusal.kind = Refusal::kRuntime;
            refusal.why = "the runtime did not load it";
            return nullptr;
        }
        return &gAdmitted.emplace(absolute, std::move(admitted)).first->second;
    }

    // A refusal said once, in the engine's log, naming the file (as given:
    // `path`) and the cause. The clause is kept for later questions.
    void SayRefusal(const std::string& shownPath, const std::string& absolute, const Refusal& said)
    {
        // Every text here may go on to an exception's message.
        const std::string path = ValidUtf8(shownPath);
        Refusal refusal = said;
        refusal.why = ValidUtf8(said.why);
        refusal.missing = ValidUtf8(said.missing);
        refusal.misfitUser = ValidUtf8(said.misfitUser);
        switch (refusal.kind)
        {
        case Refusal::kNone:
        case Refusal::kUnreadable:
            return;
        case Refusal::kEmpty:
            PrintConsoleMessage("Failed loading assembly %s\n", path.c_str());
            gRefusals[absolute] = "it is empty";
            return;
        case Refusal::kRuntime:
            PrintConsoleMessage(refusal.why.empty() ? "Failed loading assembly %s\n" : "Failed loading assembly '%s'\n", path.c_str());
            gRefusals[absolute] = "the runtime would not load it";
            return;
        case Refusal::kMisnamed:
        {
            const std::string held = ValidUtf8(said.why);
            gRefusals[absolute] = held + " (a file holds the assembly it is named after)";
            gMissingSaid.insert(absolute);
            if (gRefusalSaid.insert(absolute).second)
                ErrorString("The assembly \"" + path + "\" is not loaded: " + gRefusals[absolute]);
            return;
        }
        case Refusal::kByRecord:
        case Refusal::kDamaged:
        {
            // The runtime is not given the bytes: only an image it could not
            // open is the console's "Failed loading" line.
            std::string clause;
            if (refusal.kind == Refusal::kByRecord)
                clause = std::string("it does not match the data folder's record ") + kDataRecordFileName + " (" + refusal.why + ")";
            else
                clause = "it is damaged (" + refusal.why + ")";
            gRefusals[absolute] = clause;
            // Said once: the assemblies that need it are left out without
            // naming it again.
            gMissingSaid.insert(absolute);
            if (!gRefusalSaid.insert(absolute).second)
                return;
            if (refusal.kind == Refusal::kByRecord)
                ErrorString("The assembly \"" + path + "\" does not match the data folder's record " + kDataRecordFileName + " (" +
                            refusal.why + "): it is not loaded");
            else
            {
                PrintConsoleMessage("Failed loading assembly %s\n", path.c_str());
                ErrorString("The assembly \"" + path + "\" is damaged (" + refusal.why + "): it is not loaded");
            }
            return;
        }
        case Refusal::kReference:
        case Refusal::kMisfit:
        {
            // Every method that uses an assembly the runtime cannot find
            // fails as it is first run, each failure an exception: a missing
            // one is said once here, naming its file, and the assembly that
            // needs it is left out as a missing one is.
            const std::string missingPath = AppendPathName(DeleteLastPathNameComponent(path), refusal.missing);
            const std::string userPath = AppendPathName(DeleteLastPathNameComponent(path), refusal.misfitUser + ".dll");
            if (refusal.kind == Refusal::kMisfit)
            {
                const std::string what = refusal.missing + (refusal.why.compare(0, 3, "it ") == 0 ? refusal.why.substr(2) : ": " + refusal.why);
                gRefusals[absolute] = "it and \"" + missingPath + "\" do not fit together (" + what + ")";
                // Said once, however many assemblies need the pair.
                if (gMissingSaid.insert(userPath + "\n" + missingPath).second)
                    ErrorString("The assemblies \"" + userPath + "\" and \"" + missingPath + "\" do not fit together (" + what +
                                "): one of them is damaged or from another build, and the scripts of \"" + path + "\" cannot run");
            }
            else
            {
                const std::string cause = refusal.why.empty() ? std::string() : " (" + refusal.why + ")";
                const bool absent = !IsFileCreated(AppendPathName(DeleteLastPathNameComponent(absolute), refusal.missing));
                gRefusals[absolute] = "the assembly \"" + missingPath + "\" it needs is " + (absent ? "missing" : "refused") + cause;
                if (gMissingSaid.insert(AppendPathName(DeleteLastPathNameComponent(absolute), refusal.missing)).second)
                    ErrorString("The assembly \"" + missingPath + "\" that \"" + path + "\" needs is missing or damaged" + cause +
                                ": the scripts that use it cannot run");
            }
            gRefusalSaid.insert(absolute);
            return;
        }
        }
    }

    // An assembly asked for by name (Assembly.Load, a type's assembly-
    // qualified name, a reference the gate has not seen): a file of the
    // gate's folders comes through the gate; any other is the runtime's to
    // find among its class libraries. A refused one is not found.
    MonoAssembly* AnswerByName(MonoAssemblyName* name, char**, void*)
    {
        const char* simple = mono_assembly_name_get_name(name);
        if (simple == nullptr)
            return nullptr;
        for (const std::string& folder : gFolders)
        {
            const std::string file = AssemblyFileInFolder(folder, simple);
            if (file.empty())
                continue;
            const std::string absolute = Normal(file);
            Refusal refusal;
            if (const Admitted* admitted = Admit(absolute, Shown(absolute), gRecord, refusal))
                return admitted->assembly;
            SayRefusal(Shown(absolute), absolute, refusal);
            return nullptr;
        }
        return nullptr;
    }

    // Every image the runtime loads gets its symbols from this engine: an
    // admitted one has had them; the runtime's own class libraries keep the
    // runtime's way; any other (one the runtime found on a path it was
    // given by the environment) gets none, so no symbol file beside it is
    // read.
    void GiveSymbolsOnLoad(MonoAssembly* assembly, void*)
    {
        MonoImage* image = mono_assembly_get_image(assembly);
        if (image == nullptr || gAdmittedImages.count(image) != 0)
            return;
        const char* name = mono_image_get_filename(image);
        if (name != nullptr && IsRuntimeLibrary(Normal(name)))
            return;
        GiveNoSymbols(image);
    }

    // Assembly.LoadFrom, Assembly.LoadFile and the reflection-only load of a
    // file: a file outside the runtime's class libraries comes through the
    // gate (a reflection-only load gets the assembly loaded for running);
    // the runtime reads the class libraries itself. The exception to raise,
    // or null with `assembly` loaded.
    MonoException* OpenFileThroughGate(MonoString* file, bool refOnly, MonoAssembly*& assembly)
    {
        if (file == nullptr)
            return mono_get_exception_argument_null("assemblyFile");
        char* utf8 = mono_string_to_utf8(file);
        std::string path = utf8 ? utf8 : "";
        mono_free(utf8);
        if (path.compare(0, 7, "file://") == 0)
            path = path.substr(7);
        if (path.empty())
            return mono_get_exception_argument("assemblyFile", "The path is empty.");
        // A relative path is the script's: taken from the process's current
        // folder, as its File.Exists takes it, not from the engine's.
        std::error_code noFolder;
        const std::filesystem::path here = std::filesystem::current_path(noFolder);
        if (path[0] != '/' && !noFolder)
            path = (here / path).string();
        const std::string absolute = Normal(path);
        if (IsRuntimeLibrary(absolute))
        {
            MonoImageOpenStatus status = MONO_IMAGE_OK;
            assembly = mono_assembly_open_full(absolute.c_str(), &status, refOnly);
            return assembly == nullptr ? mono_get_exception_file_not_found2(nullptr, file) : nullptr;
        }
        Refusal refusal;
        if (const Admitted* admitted = Admit(absolute, Shown(absolute), gRecord, refusal))
        {
            assembly = admitted->assembly;
            return nullptr;
        }
        if (refusal.kind == Refusal::kUnreadable)
            return mono_get_exception_file_not_found2(nullptr, file);
        SayRefusal(Shown(absolute), absolute, refusal);
        const std::string message = ValidUtf8("The assembly \"" + Shown(absolute) + "\" is not loaded: " + gRefusals[absolute]);
        return mono_get_exception_bad_image_format2(message.c_str(), file);
    }

    // Raising unwinds into the managed caller: nothing here needs a
    // destructor by then.
    MonoReflectionAssembly* LoadFileThroughGate(MonoString* file, bool refOnly)
    {
        MonoAssembly* assembly = nullptr;
        if (MonoException* failure = OpenFileThroughGate(file, refOnly, assembly))
            RaiseScriptingException(failure);
        return mono_assembly_get_object(mono_domain_get(), assembly);
    }

    MonoReflectionAssembly* LoadFromThroughGate(MonoString* file, MonoBoolean refOnly, void*)
    {
        return LoadFileThroughGate(file, refOnly != 0);
    }

    MonoReflectionAssembly* LoadFileInternalThroughGate(MonoString* file, void*)
    {
        return LoadFileThroughGate(file, false);
    }

    // Assembly.Load(byte[]), Assembly.Load(byte[], byte[]), AppDomain.Load
    // of bytes and the reflection-only load of bytes: the bytes a script
    // hands over are checked as a file's are (and loaded for running), the
    // symbol bytes with them by the symbol check. A refusal is one line and
    // the script's BadImageFormatException. The exception to raise, or null
    // with `assembly` loaded.
    MonoException* OpenBytesThroughGate(MonoArray* raw, MonoArray* rawSymbols, MonoAssembly*& assembly)
    {
        if (raw == nullptr)
            return mono_get_exception_argument_null("rawAssembly");
        const std::string bytes(mono_array_addr(raw, char, 0), mono_array_length(raw));
        std::string* symbols = nullptr;
        if (rawSymbols != nullptr && mono_array_length(rawSymbols) > 0)
            symbols = new std::string(mono_array_addr(rawSymbols, char, 0), mono_array_length(rawSymbols));
        auto refuse = [&](const std::string& what, const std::string& why) {
            delete symbols;
            const std::string line = ValidUtf8("The assembly given as bytes" + what + " is " + why + ": it is not loaded");
            ErrorString(line);
            return mono_get_exception_bad_image_format(line.c_str());
        };
        std::string why;
        AssemblyIdentity identity;
        if (bytes.empty())
            return refuse("", "empty");
        if (!CheckAssemblyImage(bytes, why, &identity))
            return refuse("", "damaged (" + why + ")");
        const std::string named = identity.name.empty() ? std::string() : " (\"" + identity.name + "\")";
        // An assembly of that name already loaded is the one the runtime
        // gives back: what it uses was admitted with it.
        Refusal refusal;
        if (!AdmitReferences(identity, gFolders.empty() ? std::string("/dev/null") : gFolders[0], gRecord, refusal))
        {
            const std::string missing = AppendPathName(gFolders.empty() ? std::string() : Shown(gFolders[0]), refusal.missing);
            return refuse(named, refusal.kind == Refusal::kMisfit
                ? "not served by \"" + missing + "\" (" + refusal.why + ")"
                : "in need of \"" + missing + "\", which is missing or refused" + (refusal.why.empty() ? std::string() : " (" + refusal.why + ")"));
        }
        MonoImageOpenStatus status = MONO_IMAGE_OK;
        MonoImage* image = mono_image_open_from_data_full(const_cast<char*>(bytes.data()), (uint32_t)bytes.size(), true, &status, false);
        if (image == nullptr || status != MONO_IMAGE_OK)
            return refuse(named, "not one the runtime would open");
        if (symbols != nullptr)
        {
            const unsigned char* moduleID = ModuleID(image);
            if (moduleID == nullptr || !CheckSymbolFile(*symbols, moduleID, why))
            {
                mono_image_close(image);
                return refuse(named, std::string("given with symbols that are damaged (") +
                                         (moduleID == nullptr ? std::string("its assembly has no module identifier to match") : why) + ")");
            }
            mono_debug_open_image_from_memory(image, reinterpret_cast<const mono_byte*>(symbols->data()), (int)symbols->size());
            gSymbolData.push_back(symbols);
            symbols = nullptr;
        }
        else
            GiveNoSymbols(image);
        gAdmittedImages.insert(image);
        assembly = mono_assembly_load_from_full(image, "/dev/null/", &status, false);
        // An assembly of that name loaded already is the one given back,
        // and these bytes' image goes with the reference dropped here.
        if (assembly == nullptr || mono_assembly_get_image(assembly) != image)
            gAdmittedImages.erase(image);
        mono_image_close(image);
        if (assembly == nullptr || status != MONO_IMAGE_OK)
        {
            assembly = nullptr;
            return refuse(named, "not one the runtime would load");
        }
        return nullptr;
    }

    MonoReflectionAssembly* LoadBytesThroughGate(void*, MonoArray* raw, MonoArray* rawSymbols, MonoObject*, MonoBoolean)
    {
        MonoAssembly* assembly = nullptr;
        if (MonoException* failure = OpenBytesThroughGate(raw, rawSymbols, assembly))
            RaiseScriptingException(failure);
        return mono_assembly_get_object(mono_domain_get(), assembly);
    }
}

void InstallScriptAssemblyGate(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders)
        gFolders.push_back(Normal(folder));
    if (const char* root = mono_assembly_getrootdir())
        gRuntimeRoot = Normal(AppendPathName(root, "mono")) + "/";
    // The environment's search path (MONO_PATH) is the runtime's to read:
    // a data folder on it would be read there unchecked by any name the
    // gate refused.
    if (const char* searchPath = std::getenv("MONO_PATH"))
    {
        std::string kept;
        bool dropped = false;
        std::string entry;
        std::istringstream entries(searchPath);
        while (std::getline(entries, entry, ':'))
        {
            std::error_code unknown;
            const std::string absolute = entry.empty() ? entry : std::filesystem::absolute(entry, unknown).lexically_normal().string();
            std::string bare = absolute;
            while (bare.size() > 1 && bare.back() == '/')
                bare.pop_back();
            if (!entry.empty() && std::find(gFolders.begin(), gFolders.end(), bare) != gFolders.end())
            {
                dropped = true;
                continue;
            }
            kept += (kept.empty() ? "" : ":") + entry;
        }
        if (dropped)
            mono_set_assemblies_path(kept.c_str());
    }
    mono_install_assembly_preload_hook(&AnswerByName, nullptr);
    // Installed after the runtime's own symbol reader's hook, so it runs
    // first: the reader then finds every image's symbols given.
    mono_install_assembly_load_hook(&GiveSymbolsOnLoad, nullptr);
    mono_add_internal_call("System.Reflection.Assembly::LoadFrom(string,bool,System.Threading.StackCrawlMark&)",
                           reinterpret_cast<const void*>(&LoadFromThroughGate));
    mono_add_internal_call("System.Reflection.Assembly::LoadFile_internal(string,System.Threading.StackCrawlMark&)",
                           reinterpret_cast<const void*>(&LoadFileInternalThroughGate));
    mono_add_internal_call("System.AppDomain::LoadAssemblyRaw(byte[],byte[],System.Security.Policy.Evidence,bool)",
                           reinterpret_cast<const void*>(&LoadBytesThroughGate));
}

bool WasScriptAssemblyRefusalSaid(const std::string& path)
{
    return gRefusalSaid.count(Normal(path)) != 0;
}

std::string ScriptAssemblyRefusal(const std::string& path)
{
    const auto found = gRefusals.find(Normal(path));
    return found == gRefusals.end() ? std::string() : found->second;
}

MonoImage* LoadScriptAssemblyImage(const std::string& path, ScriptAssemblyRecord record)
{
    // The runtime names the assembly by its absolute path; messages use the
    // path as given.
    const std::string absolute = Normal(path);
    gRecord = record;
    Refusal refusal;
    if (const Admitted* admitted = Admit(absolute, path, record, refusal))
        return mono_assembly_get_image(admitted->assembly);
    SayRefusal(path, absolute, refusal);
    return nullptr;
}
