#include "Tools/DataBuilder/ContentBuilder.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "External/shading/ParserShader.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Mono/AssemblyProbe.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/DataRecord.h"
#include "Runtime/Utilities/DurableFile.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/ContentImporter.h"
#include "Tools/DataBuilder/ContentScripting.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
    const char kContentExtension[] = ".json";

    // The global manager slot whose class this is, or -1.
    int GlobalManagerSlotOfClass(int classID)
    {
        const char* name = Object::ClassIDToString(classID);
        for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        {
            if (name != nullptr && strcmp(name, GetManagerContextSlotClassName(slot)) == 0)
                return slot;
        }
        return -1;
    }

    bool IsMainData(const std::string& name) { return name == "mainData"; }

    std::string LastPathComponent(const std::string& path)
    {
        size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    bool ReadWholeFile(const std::string& path, std::string& text)
    {
        // Files only (the content folder's scan has named anything else).
        if (!DescribeNonRegularFile(path).empty())
            return false;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
        return true;
    }

    // Errors the engine logs while an object is read belong to that object.
    std::mutex gObjectLogLock;
    std::vector<std::string>* gObjectLog = nullptr;

    void RecordObjectLog(const std::string& message, const std::string&, LogType type)
    {
        if (type != kLogTypeError && type != kLogTypeAssert && type != kLogTypeException)
            return;
        std::lock_guard<std::mutex> lock(gObjectLogLock);
        if (gObjectLog)
            gObjectLog->push_back(message);
    }

    // The errors an object's read logs are said once, as the object's own
    // (with its file and line): the terminal does not print them too.
    FILE* NullErrorStream()
    {
        static FILE* sink = fopen("/dev/null", "w");
        return sink;
    }

    class ScopedObjectLog
    {
    public:
        explicit ScopedObjectLog(std::vector<std::string>& into)
        {
            {
                std::lock_guard<std::mutex> lock(gObjectLogLock);
                m_Previous = gObjectLog;
                gObjectLog = &into;
            }
            SetLogCallback(&RecordObjectLog, true);
            if (m_Previous == nullptr)
                SetLogErrorStream(NullErrorStream());
        }
        // An object read inside another's read gives the outer one back its log.
        ~ScopedObjectLog()
        {
            if (m_Previous == nullptr)
            {
                SetLogCallback(nullptr, false);
                SetLogErrorStream(nullptr);
            }
            std::lock_guard<std::mutex> lock(gObjectLogLock);
            gObjectLog = m_Previous;
        }

    private:
        std::vector<std::string>* m_Previous = nullptr;
    };

    std::string FirstLine(const std::string& message)
    {
        size_t end = message.find('\n');
        return end == std::string::npos ? message : message.substr(0, end);
    }
}

ContentBuilder::ContentBuilder(const std::string& contentDir, const std::string& displayDir)
    : m_ContentDir(contentDir), m_DisplayDir(displayDir.empty() ? contentDir : displayDir)
{
    // Importers read through the engine's file functions, which resolve
    // relative paths against the engine's current directory (the data
    // folder once the runtime starts), not the process's.
    std::error_code error;
    if (!contentDir.empty())
    {
        const std::filesystem::path absolute = std::filesystem::absolute(contentDir, error);
        if (!error)
            m_ContentDir = absolute.lexically_normal().string();
    }
}

void ContentBuilder::AddDocumentText(const std::string& name, const std::string& text)
{
    auto document = std::make_unique<ContentDocument>();
    document->name = name;
    document->displayPath = m_DisplayDir.empty() ? name + kContentExtension : m_DisplayDir + "/" + name + kContentExtension;
    Parse(*document, text);
    m_Documents[name] = std::move(document);
}

std::vector<std::string> ContentBuilder::ListOutputs() const
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(m_ContentDir, ec))
    {
        std::string file = entry.path().filename().string();
        std::error_code statError;
        if (entry.is_regular_file(statError) && file.size() > strlen(kContentExtension) &&
            file.compare(file.size() - strlen(kContentExtension), std::string::npos, kContentExtension) == 0)
            names.push_back(file.substr(0, file.size() - strlen(kContentExtension)));
    }
    for (const auto& document : m_Documents)
    {
        if (document.second->path.empty() && std::find(names.begin(), names.end(), document.first) == names.end())
            names.push_back(document.first);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void ContentBuilder::Preload(const std::vector<std::string>& names, int jobs)
{
    // Files are read and parsed in parallel; classes are looked up and
    // objects made on the calling thread only.
    std::vector<std::unique_ptr<ContentDocument>> made;
    std::vector<std::string> texts;
    for (const std::string& name : names)
    {
        if (m_Documents.count(name))
            continue;
        auto document = std::make_unique<ContentDocument>();
        document->name = name;
        document->path = m_ContentDir + "/" + name + kContentExtension;
        document->displayPath = m_DisplayDir + "/" + name + kContentExtension;
        made.push_back(std::move(document));
    }
    // One byte per file: the reading threads write neighbouring entries at
    // once, which the packed bits of a vector<bool> would share.
    std::vector<char> readable(made.size(), 0);
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t i = next++; i < made.size(); i = next++)
        {
            std::string text;
            readable[i] = ReadWholeFile(made[i]->path, text);
            int line = 0;
            std::string error;
            if (readable[i] && !ParseTextDocument(text.data(), text.data() + text.size(), made[i]->root, line, error))
                made[i]->errors.push_back(made[i]->displayPath + ":" + std::to_string(line) + ": " + error);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < std::max(1, jobs) && t < (int)made.size(); ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < made.size(); ++i)
    {
        if (!readable[i])
            continue; // loaded (and reported) on first use
        ContentDocument& document = *made[i];
        m_Dependencies.push_back(document.path);
        document.parsed = true;
        if (document.errors.empty())
            Validate(document);
        m_Documents[document.name] = std::move(made[i]);
    }
}

ContentDocument* ContentBuilder::GetDocument(const std::string& name)
{
    auto it = m_Documents.find(name);
    if (it != m_Documents.end())
        return it->second.get();
    std::string path = m_ContentDir + "/" + name + kContentExtension;
    std::string text;
    if (!ReadWholeFile(path, text))
        return nullptr;
    auto document = std::make_unique<ContentDocument>();
    document->name = name;
    document->path = path;
    document->displayPath = m_DisplayDir + "/" + name + kContentExtension;
    m_Dependencies.push_back(path);
    Parse(*document, text);
    ContentDocument* result = document.get();
    m_Documents[name] = std::move(document);
    return result;
}

std::vector<std::string> ContentBuilder::GetScriptAssemblyNames()
{
    std::vector<std::string> names;
    if (ContentDocument* mainData = GetDocument("mainData"))
    {
        for (const ContentDocument::Entry& entry : mainData->entries)
        {
            if (entry.classID != ClassID_MonoManager)
                continue;
            if (const TextValue* list = entry.value->Find("m_AssemblyNames"); list && list->kind == TextValue::kArray)
            {
                for (const TextValue& name : list->elements)
                    names.push_back(name.kind == TextValue::kString ? name.text : std::string());
            }
        }
    }
    if (names.empty())
        names.push_back("VexelEngine.dll");
    return names;
}

void ContentBuilder::Parse(ContentDocument& document, const std::string& text)
{
    int line = 0;
    std::string error;
    document.parsed = true;
    if (!ParseTextDocument(text.data(), text.data() + text.size(), document.root, line, error))
    {
        document.errors.push_back(document.displayPath + ":" + std::to_string(line) + ": " + error);
        return;
    }
    Validate(document);
}

void ContentBuilder::Validate(ContentDocument& document)
{
    auto fail = [&](int line, const std::string& message) {
        document.errors.push_back(document.displayPath + ":" + std::to_string(line) + ": " + message);
    };
    if (document.root.kind != TextValue::kArray)
    {
        fail(document.root.line, "expected an array of objects");
        return;
    }
    for (TextValue& value : document.root.elements)
    {
        if (value.kind != TextValue::kObject)
        {
            fail(value.line, std::string("expected an object, found ") + value.KindName());
            continue;
        }
        TextMember* classMember = value.FindMember("class");
        TextMember* idMember = value.FindMember("id");
        if (classMember == nullptr)
        {
            fail(value.line, "missing \"class\"");
            continue;
        }
        classMember->visited = true;
        const TextValue& className = classMember->value;
        if (className.kind != TextValue::kString)
        {
            fail(className.line, "\"class\" must be a class name");
            continue;
        }
        int classID = Object::StringToClassID(className.text);
        if (classID < 0)
        {
            fail(className.line, "unknown class \"" + className.text + "\"");
            continue;
        }
        const ClassRTTI* rtti = Object::ClassIDToRTTI(classID);
        if (rtti == nullptr || rtti->isAbstract)
        {
            fail(className.line, "class " + className.text + " is abstract");
            continue;
        }
        if (idMember == nullptr)
        {
            fail(value.line, className.text + ": missing \"id\"");
            continue;
        }
        idMember->visited = true;
        const TextValue& id = idMember->value;
        if (id.kind != TextValue::kUnsigned || id.unsignedInteger == 0 || id.unsignedInteger > 0x7fffffff)
        {
            fail(id.line, className.text + ": \"id\" must be a local ID from 1 to 2147483647");
            continue;
        }
        int64_t localID = (int64_t)id.unsignedInteger;
        auto previous = document.byLocalID.find(localID);
        if (previous != document.byLocalID.end())
        {
            const ContentDocument::Entry& first = document.entries[previous->second];
            fail(id.line, className.text + " " + std::to_string(localID) + ": local ID " + std::to_string(localID) + " is already used by the " +
                              Object::ClassIDToString(first.classID) + " on line " + std::to_string(first.value->line));
            continue;
        }
        // The player finds the global managers of "mainData" at their slots'
        // local IDs; anywhere else they would be loaded as a second manager.
        int slot = GlobalManagerSlotOfClass(classID);
        if (slot >= 0 && (!IsMainData(document.name) || localID != slot + 1))
        {
            fail(id.line, className.text + " " + std::to_string(localID) + ": a global manager belongs in mainData under local ID " +
                              std::to_string(slot + 1));
            continue;
        }
        if (slot < 0 && IsMainData(document.name) && localID <= ManagerContext::kGlobalManagerCount)
        {
            fail(id.line, className.text + " " + std::to_string(localID) + ": local ID " + std::to_string(localID) + " of mainData belongs to the " +
                              GetManagerContextSlotClassName((int)localID - 1));
            continue;
        }
        document.byLocalID[localID] = document.entries.size();
        document.entries.push_back(ContentDocument::Entry{&value, classID, localID});
    }
}

// References of the output being built: objects of the same file by their
// instance IDs, objects of other files by stand-in IDs that the writer turns
// into (file ID, path ID).
class ContentBuilder::Resolver : public TextReferenceResolver
{
public:
    Resolver(ContentBuilder& builder, const std::string& output, const std::map<int64_t, Object*>& objects, SerializedFileWriter& writer,
             std::function<void(Object*)> readFirst, std::function<Object*(ContentDocument&, const ContentDocument::Entry&)> readExternal)
        : m_Builder(builder), m_Output(output), m_Objects(objects), m_Writer(writer), m_ReadFirst(std::move(readFirst)),
          m_ReadExternal(std::move(readExternal))
    {
    }

    bool Resolve(const std::string& file, int64_t localID, int32_t& instanceID, std::string& error) override
    {
        std::string name = LastPathComponent(file);
        if (file.empty() || name == m_Output)
        {
            auto it = m_Objects.find(localID);
            if (it == m_Objects.end())
            {
                error = "dangling reference: no object with local ID " + std::to_string(localID) + " in this file";
                return false;
            }
            m_ReadFirst(it->second);
            instanceID = it->second->GetInstanceID();
            return true;
        }
        ContentDocument* other = m_Builder.GetDocument(name);
        if (other == nullptr)
        {
            error = "dangling reference: no content file for \"" + file + "\"";
            return false;
        }
        auto target = other->byLocalID.find(localID);
        bool present = target != other->byLocalID.end() || (IsMainData(name) && localID >= 1 && localID <= ManagerContext::kGlobalManagerCount);
        if (!present)
        {
            error = "dangling reference: no object with local ID " + std::to_string(localID) + " in " + file;
            return false;
        }
        auto key = std::make_pair(file, localID);
        auto it = m_External.find(key);
        if (it != m_External.end())
        {
            instanceID = it->second;
            return true;
        }
        // A script component needs its script asset itself, wherever it is
        // stored: the asset is made and read from its own file.
        Object* external = nullptr;
        if (target != other->byLocalID.end() && m_ReadExternal)
        {
            const ContentDocument::Entry& entry = other->entries[target->second];
            if (Object::IsDerivedFromClassID(entry.classID, ClassID_MonoScript))
                external = m_ReadExternal(*other, entry);
        }
        // Otherwise even positive stand-in IDs (references keep the low bit
        // as a mark): made objects get negative ones, and the builder loads
        // nothing from files.
        instanceID = external ? external->GetInstanceID() : 1000000 + 2 * (int32_t)m_External.size();
        m_External[key] = instanceID;
        m_Writer.AddExternalObject(instanceID, file, localID);
        return true;
    }

    bool CheckReferenceClass(const std::string& file, int64_t localID, const std::string& expectedClass, std::string& error) override
    {
        const int expected = Object::StringToClassID(expectedClass);
        if (expected <= 0)
            return true;
        int found = -1;
        const std::string name = LastPathComponent(file);
        if (file.empty() || name == m_Output)
        {
            auto it = m_Objects.find(localID);
            if (it != m_Objects.end())
                found = it->second->GetClassID();
        }
        else if (ContentDocument* other = m_Builder.GetDocument(name))
        {
            auto target = other->byLocalID.find(localID);
            if (target != other->byLocalID.end())
                found = other->entries[target->second].classID;
            else if (IsMainData(name) && localID >= 1 && localID <= ManagerContext::kGlobalManagerCount)
                found = GetManagerContext().m_ManagerClassIDs[localID - 1];
        }
        if (found <= 0 || Object::IsDerivedFromClassID(found, expected))
            return true;
        const char* foundName = Object::ClassIDToString(found);
        error = "expected a reference to a " + expectedClass + ", found a " + (foundName ? std::string(foundName) : std::to_string(found)) +
                " (local ID " + std::to_string(localID) + (file.empty() ? std::string() : " in " + file) + ")";
        return false;
    }

private:
    ContentBuilder& m_Builder;
    std::string m_Output;
    const std::map<int64_t, Object*>& m_Objects;
    SerializedFileWriter& m_Writer;
    std::function<void(Object*)> m_ReadFirst;
    std::function<Object*(ContentDocument&, const ContentDocument::Entry&)> m_ReadExternal;
    std::map<std::pair<std::string, int64_t>, int32_t> m_External;
};

namespace
{
    // Why a script component has no script instance, naming its script
    // asset, where the content has it and the class it names.
    std::string WhyNoScriptInstance(const ContentDocument& document, const TextValue& value, TextReferenceResolver& resolver)
    {
        const char* lost = "; the component would lose its fields";
        const TextValue* reference = value.Find("m_Script");
        const TextValue* localID = reference ? reference->Find("ref") : nullptr;
        if (localID == nullptr || (localID->kind != TextValue::kUnsigned && localID->kind != TextValue::kInteger))
            return std::string("it names no script (\"m_Script\")") + lost;
        const int64_t scriptID = localID->kind == TextValue::kUnsigned ? (int64_t)localID->unsignedInteger : localID->integer;
        std::string where = "MonoScript " + std::to_string(scriptID);
        const TextValue* file = reference->Find("file");
        const std::string fileName = file != nullptr && file->kind == TextValue::kString ? file->text : std::string();
        if (!fileName.empty())
            where += " of " + fileName;
        else
        {
            for (const ContentDocument::Entry& entry : document.entries)
                if (entry.localID == scriptID)
                    where += " (" + document.displayPath + ":" + std::to_string(entry.value->line) + ")";
        }
        int32_t instanceID = 0;
        std::string unresolved;
        MonoScript* script = resolver.Resolve(fileName, scriptID, instanceID, unresolved)
                                 ? dynamic_vexel_cast<MonoScript>(ResolveInstanceIDAnyThread(instanceID))
                                 : nullptr;
        if (script == nullptr)
            return "its script, " + where + ", is missing" + lost;
        const std::string cls = "class '" + script->GetScriptFullClassName() + "'";
        const std::string assembly = script->GetAssemblyName();
        switch (script->GetScriptType())
        {
            case MonoScript::kScriptTypeClassNotFound:
                // Its assembly was left out (refused), which its script's
                // own line says: the class is not to blame.
                if (GetMonoManagerPtr() != nullptr && GetMonoManager().IsScriptAssemblyLeftOut(assembly))
                    return "its script, " + where + ", is of an assembly that was not loaded (said at the script)" + lost;
                return where + " names the " + cls + ", which " + (assembly.empty() ? std::string("no assembly") : assembly) +
                       " does not have (a class renamed in its .cs only, or a typo in m_ClassName?)" + lost;
            case MonoScript::kScriptTypeClassIsAbstract:
                return where + " names the abstract " + cls + lost;
            default:
                return where + " names the " + cls + " of " + assembly + ", which is not a MonoBehaviour" + lost;
        }
    }
}

void ContentBuilder::ReadContentObject(const ContentDocument& document, const ContentDocument::Entry& entry, Object& object,
                                       TextReferenceResolver& resolver, std::vector<std::string>& errors)
{
    TextValue& value = *entry.value;
    std::vector<TextReadError> objectErrors;
    std::vector<std::string> logged;
    {
        ScopedObjectLog capture(logged);
        if (TextMember* import = value.FindMember("import"))
        {
            import->visited = true;
            ContentImporterFunction importer = FindContentImporter(entry.classID);
            if (import->value.kind != TextValue::kObject)
                objectErrors.push_back(TextReadError{import->value.line, ".import", "expected an object of import settings"});
            else if (importer == nullptr)
                objectErrors.push_back(TextReadError{import->value.line, ".import", std::string("no importer for ") + object.GetClassName()});
            else
            {
                ContentImportContext context(import->value, m_ContentDir, m_Dependencies, objectErrors);
                size_t before = objectErrors.size();
                const size_t loggedBefore = logged.size();
                const bool imported = importer(object, context);
                if (const TextReadError* refusal = context.RefusedSource())
                {
                    objectErrors.resize(before);
                    logged.resize(loggedBefore);
                    objectErrors.push_back(*refusal);
                }
                else if (!imported && objectErrors.size() == before)
                    context.Error("the import failed");
                // Settings the importer did not read are reported with the
                // object's other unknown fields, once.
            }
        }
        // The object's own image underneath, so a field the text leaves out
        // keeps its value also where the class transfers through a local.
        BlockMemoryCacher image;
        {
            BinaryWriteTransfer write;
            write.SetupWrite(image, kNoTransferOptions);
            object.VirtualRedirectTransfer(write);
            write.EndWrite();
        }
        BinaryReadTransfer underlay;
        underlay.SetupRead(image, 0, image.GetFileLength(), kNoTransferOptions);
        TextReadTransfer transfer(value, &resolver);
        transfer.SetUnderlay(&underlay);
        object.VirtualRedirectTransfer(transfer);
        underlay.EndRead();
        transfer.ReportUnvisitedMembers();
        objectErrors.insert(objectErrors.end(), transfer.GetErrors().begin(), transfer.GetErrors().end());
        // A script asset finds its class right after its read, as the loader
        // has it do; script components read later need that class.
        if (object.IsDerivedFrom(ClassID_MonoScript))
            object.WakeUpOnLoadThread();
    }
    // Without its script instance a script component is written without
    // its fields, and the player's read of it stops after the name: the
    // record would be short for the class the script names. Its fields
    // then read as unknown and its script's class as misnamed: neither is
    // the cause, which the one line names.
    if (object.IsScriptInstance() && object.GetCachedScriptingObject() == nullptr)
    {
        objectErrors.erase(std::remove_if(objectErrors.begin(), objectErrors.end(),
                                          [](const TextReadError& e) { return e.message == "unknown field"; }),
                           objectErrors.end());
        logged.clear();
        objectErrors.push_back(TextReadError{value.line, std::string(), "no script instance: " + WhyNoScriptInstance(document, value, resolver)});
    }
    for (const std::string& message : logged)
        objectErrors.push_back(TextReadError{value.line, std::string(), FirstLine(message)});
    std::string prefix = std::string(object.GetClassName()) + " " + std::to_string(entry.localID);
    for (const TextReadError& e : objectErrors)
        errors.push_back(document.displayPath + ":" + std::to_string(e.line) + ": " + prefix + (e.path.empty() ? "" : " " + e.path) + ": " + e.message);
}

namespace
{
    // How other files name a content output: the built-in resources file is
    // known by its library path, which the player maps to its data copy.
    std::string ReferencePathOfOutput(const std::string& output)
    {
        return output == "vexel default resources" ? "library/vexel default resources" : output;
    }
}

void ContentBuilder::FillShaderNameMap(ScriptMapper& mapper, TextReferenceResolver& resolver, std::vector<std::string>& errors)
{
    for (const std::string& output : ListOutputs())
    {
        ContentDocument* document = GetDocument(output);
        if (document == nullptr)
            continue;
        for (const ContentDocument::Entry& entry : document->entries)
        {
            if (!Object::IsDerivedFromClassID(entry.classID, ClassID_Shader))
                continue;
            std::string text;
            if (const TextValue* script = entry.value->Find("m_Script"); script && script->kind == TextValue::kString)
                text = script->text;
            else if (const TextValue* import = entry.value->Find("import"))
            {
                const TextValue* source = import->Find("source");
                if (source == nullptr || source->kind != TextValue::kString)
                    continue;
                std::string path = m_ContentDir.empty() ? source->text : m_ContentDir + "/" + source->text;
                if (!ReadWholeFile(path, text))
                    continue; // the shader's own output reports it
                m_Dependencies.push_back(path);
            }
            ShaderErrors parseErrors;
            std::unique_ptr<Shading::ParserShader> parsed(ParseShaderText(text.data(), text.size(), kShaderRendererThisDevice, parseErrors));
            if (!parsed || parsed->name.empty())
                continue;
            int32_t instanceID = 0;
            std::string error;
            const std::string file = output == "mainData" ? std::string() : ReferencePathOfOutput(output);
            if (!resolver.Resolve(file, entry.localID, instanceID, error))
            {
                errors.push_back(document->displayPath + ":" + std::to_string(entry.value->line) + ": Shader " + std::to_string(entry.localID) + ": " + error);
                continue;
            }
            PPtr<Shader> shader;
            shader.SetInstanceID(instanceID);
            mapper.AddShader(shader, parsed->name);
        }
    }
}

bool ContentBuilder::BuildOutput(const std::string& name, std::vector<uint8_t>& bytes, std::vector<std::string>& errors,
                                 const SerializedFileWriterSettings& settings)
{
    bytes.clear();
    size_t errorsBefore = errors.size();
    ContentDocument* document = GetDocument(name);
    if (document == nullptr)
    {
        errors.push_back(m_DisplayDir + "/" + name + kContentExtension + ": cannot be read");
        return false;
    }
    errors.insert(errors.end(), document->errors.begin(), document->errors.end());

    RegisterContentImporters();
    SerializedFileWriter writer(settings);
    std::map<int64_t, Object*> objects;
    std::vector<Object*> made;
    // Some managers enter themselves in the manager context when made; the
    // context is put back afterwards so that it never names a destroyed one.
    ManagerContext savedContext = GetManagerContext();
    Object* scriptingManager = IsScriptingRuntimeInitialized() ? GetManagerPtrFromContext(ManagerContext::kMonoManager) : nullptr;
    auto make = [&](int classID) {
        // One script manager per process: a second one would reset the
        // runtime's class tables. The content's is read into the one that
        // loaded the assemblies (with the same assembly list).
        if (classID == ClassID_MonoManager && scriptingManager != nullptr)
            return scriptingManager;
        Object* object = Object::CreateObjectFromClassID(classID, 0, &gDefaultAllocator, kCreateLocked);
        if (object)
        {
            made.push_back(object);
            object->ResetToDefaults();
        }
        return object;
    };

    // Every object exists before any is read, so references may point
    // forward.
    if (IsMainData(name))
    {
        for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        {
            if (document->byLocalID.count(slot + 1))
                continue;
            int classID = Object::StringToClassID(GetManagerContextSlotClassName(slot));
            if (Object* manager = classID >= 0 ? make(classID) : nullptr)
                objects[slot + 1] = manager;
        }
    }
    std::map<Object*, const ContentDocument::Entry*> entryOf;
    for (const ContentDocument::Entry& entry : document->entries)
    {
        Object* object = make(entry.classID);
        if (object == nullptr)
        {
            errors.push_back(document->displayPath + ":" + std::to_string(entry.value->line) + ": " + Object::ClassIDToString(entry.classID) +
                             " " + std::to_string(entry.localID) + ": the class cannot be made");
            continue;
        }
        objects[entry.localID] = object;
        entryOf[object] = &entry;
    }

    // Objects are read in local ID order, except that a reference to an
    // object of the file not read yet reads that object first: a script
    // component needs its script read before its fields can be walked.
    enum ReadState { kUnread, kReading, kRead };
    std::map<Object*, ReadState> state;
    std::function<void(Object*)> readObject;
    // Script assets of other files hold no references.
    class NoReferences : public TextReferenceResolver
    {
    public:
        bool Resolve(const std::string&, int64_t, int32_t&, std::string& error) override
        {
            error = "a script asset refers to no other object";
            return false;
        }
    } noReferences;
    auto readExternal = [&](ContentDocument& other, const ContentDocument::Entry& entry) -> Object* {
        Object* external = make(entry.classID);
        if (external)
            ReadContentObject(other, entry, *external, noReferences, errors);
        return external;
    };
    Resolver resolver(*this, name, objects, writer, [&](Object* target) {
        if (state[target] == kUnread)
            readObject(target);
    }, readExternal);
    readObject = [&](Object* object) {
        state[object] = kReading;
        auto found = entryOf.find(object);
        if (found == entryOf.end())
        {
            state[object] = kRead;
            return;
        }
        ReadContentObject(*document, *found->second, *object, resolver, errors);
        state[object] = kRead;
    };
    for (const auto& pair : objects)
    {
        if (state[pair.second] == kUnread)
            readObject(pair.second);
    }
    if (IsMainData(name))
    {
        auto slot = objects.find(ManagerContext::kScriptMapper + 1);
        if (ScriptMapper* mapper = slot != objects.end() ? dynamic_vexel_cast<ScriptMapper>(slot->second) : nullptr)
            FillShaderNameMap(*mapper, resolver, errors);
    }
    for (const auto& pair : objects)
    {
        if (errors.size() == errorsBefore && !writer.AddObject(pair.first, *pair.second))
            errors.push_back(document->displayPath + ": " + pair.second->GetClassName() + " " + std::to_string(pair.first) + ": the object's layout cannot be written");
    }

    if (errors.size() == errorsBefore)
    {
        std::vector<std::string> logged;
        {
            ScopedObjectLog capture(logged);
            bytes = writer.Build();
        }
        for (const std::string& message : logged)
            errors.push_back(document->displayPath + ": " + FirstLine(message));
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DestroySingleObject(*it);
    GetManagerContext() = savedContext;
    if (errors.size() != errorsBefore)
        bytes.clear();
    return errors.size() == errorsBefore;
}

namespace
{
    std::string EscapeDepfilePath(const std::string& path)
    {
        std::string out;
        for (char c : path)
        {
            if (c == ' ' || c == '#' || c == '\\')
                out += '\\';
            else if (c == '$')
                out += '$';
            out += c;
        }
        return out;
    }
}

// What a build made that holds nothing yet (its temporary copy of the
// assemblies, a data folder it made): removed if a signal ends the build,
// from the handler, with calls that are safe there (unlink, rmdir), newest
// first, so that an interrupted build leaves no trace. A folder is removed
// only while empty.
namespace build_traces
{
    constexpr int kMost = 256;
    char gPaths[kMost][4096];
    volatile sig_atomic_t gCount = 0;
    bool gHandled = false;

    // Files replaced in a commit that a signal cut short: each backup is
    // renamed back over the new file, so the data folder is as it was.
    char gBackups[kMost][4096];
    char gFinals[kMost][4096];
    volatile sig_atomic_t gRestoreCount = 0;

    void RemoveAndEnd(int sig)
    {
        for (int i = int(gRestoreCount) - 1; i >= 0; --i)
            if (gBackups[i][0] != '\0')
                rename(gBackups[i], gFinals[i]);
            else
                unlink(gFinals[i]);
        for (int i = int(gCount) - 1; i >= 0; --i)
            if (unlink(gPaths[i]) != 0)
                rmdir(gPaths[i]);
        signal(sig, SIG_DFL);
        raise(sig);
    }

    void Handle()
    {
        if (gHandled)
            return;
        gHandled = true;
        // A signal the build was started to ignore (nohup, a background
        // job) stays ignored.
        for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        {
            struct sigaction old = {};
            if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
                signal(sig, RemoveAndEnd);
        }
    }

    void Add(const std::string& path)
    {
        if (gCount >= kMost || path.size() >= sizeof gPaths[0])
            return;
        Handle();
        std::memcpy(gPaths[gCount], path.c_str(), path.size() + 1);
        gCount = gCount + 1;
    }

    // A file about to be put in place: BACKUP ("" for a new file) is what
    // puts it back. Cleared once the commit is whole or undone.
    void AddRestore(const std::string& backup, const std::string& final)
    {
        if (gRestoreCount >= kMost || backup.size() >= sizeof gBackups[0] || final.size() >= sizeof gFinals[0])
            return;
        Handle();
        std::memcpy(gBackups[gRestoreCount], backup.c_str(), backup.size() + 1);
        std::memcpy(gFinals[gRestoreCount], final.c_str(), final.size() + 1);
        gRestoreCount = gRestoreCount + 1;
    }
    void ClearRestores() { gRestoreCount = 0; }

    // Back to the count of a moment before: what was added since is gone
    // or kept for good.
    void DropTo(sig_atomic_t count)
    {
        if (count < gCount)
            gCount = count;
    }
}

namespace
{
// The outputs of one run, each first written whole under no name of its
// own (DurableFile.h). They replace the data folder's files only when every
// one is ready; a replacement that fails then puts back what the run had
// replaced.
struct PendingOutputs
{
    struct Output
    {
        // Null for a name taken by something that is not a file: refused
        // before anything is replaced.
        std::unique_ptr<DurableFile> file;
        std::string final;
        std::string note; // for the progress line
    };
    std::vector<Output> outputs;
    int assemblies = 0;
    std::string assembliesFrom, assembliesInto;

    void Discard() { outputs.clear(); }
    static bool TakenByOtherThanAFile(const std::string& final)
    {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(final, ec);
        return fs::exists(status) && !fs::is_regular_file(status);
    }
    bool AddBytes(const std::string& final, const void* bytes, size_t size, const std::string& note, std::vector<std::string>& errors)
    {
        Output output{nullptr, final, note};
        if (!TakenByOtherThanAFile(final))
        {
            output.file = std::make_unique<DurableFile>();
            int error = output.file->Begin(final);
            if (error == 0)
                error = output.file->Write(bytes, size);
            if (error != 0)
            {
                errors.push_back(final + ": cannot be written: " + std::strerror(error));
                return false;
            }
        }
        outputs.push_back(std::move(output));
        return true;
    }
    bool AddBytes(const std::string& final, const std::vector<uint8_t>& bytes, std::vector<std::string>& errors)
    {
        return AddBytes(final, bytes.data(), bytes.size(), final + " (" + std::to_string(bytes.size()) + " bytes)", errors);
    }
    bool AddCopy(const std::string& from, const std::string& final, std::vector<std::string>& errors)
    {
        std::ifstream in(from, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof())
        {
            errors.push_back(final + ": cannot be written: " + from + " cannot be read");
            return false;
        }
        return AddBytes(final, bytes.data(), bytes.size(), std::string(), errors);
    }

    // Puts every output in place, or none: `written` lists the files that
    // were replaced or made (empty after a failure that could be undone).
    bool Commit(std::vector<std::string>& written, std::vector<std::string>& errors)
    {
        // What cannot be replaced by a file (a folder of the same name) is
        // refused before anything changes.
        for (const Output& o : outputs)
        {
            if (o.file == nullptr || TakenByOtherThanAFile(o.final))
            {
                errors.push_back(o.final + ": cannot be written: it is not a file");
                Discard();
                return false;
            }
        }
        // The files replaced are kept as backups until every rename is done.
        std::vector<std::string> backups(outputs.size());
        size_t done = 0;
        bool failed = false;
        for (; done < outputs.size(); ++done)
        {
            Output& o = outputs[done];
            std::error_code ec;
            const bool replaces = fs::exists(o.final, ec);
            const std::string backup = o.final + ".old" + std::to_string(getpid());
            // Before the backup is made: a signal from here on puts the old
            // file back (or removes the new one).
            build_traces::AddRestore(replaces ? backup : std::string(), o.final);
            if (replaces)
            {
                fs::remove(backup, ec);
                fs::create_hard_link(o.final, backup, ec);
                if (ec)
                {
                    ec.clear();
                    fs::copy_file(o.final, backup, fs::copy_options::overwrite_existing, ec);
                }
                if (ec)
                {
                    errors.push_back(o.final + ": cannot be replaced: " + ec.message());
                    failed = true;
                    break;
                }
                backups[done] = backup;
            }
            if (const int error = o.file->Commit())
            {
                errors.push_back(o.final + ": cannot be written: " + std::strerror(error));
                std::error_code ignored;
                if (!backups[done].empty())
                    fs::remove(backups[done], ignored);
                backups[done].clear();
                failed = true;
                break;
            }
        }
        if (failed)
        {
            build_traces::ClearRestores();
            // Undo, newest first; what cannot be undone is named as written.
            for (size_t i = done; i-- > 0;)
            {
                std::error_code ec;
                if (!backups[i].empty())
                    fs::rename(backups[i], outputs[i].final, ec);
                else
                    fs::remove(outputs[i].final, ec);
                if (ec)
                {
                    written.push_back(outputs[i].final);
                    errors.push_back(outputs[i].final + ": the earlier file could not be put back: " + ec.message());
                }
            }
            Discard();
            return false;
        }
        // Whole: the backups go, and a signal now leaves none of them.
        const sig_atomic_t traces = build_traces::gCount;
        for (const std::string& backup : backups)
            if (!backup.empty())
                build_traces::Add(backup);
        build_traces::ClearRestores();
        for (size_t i = 0; i < outputs.size(); ++i)
        {
            std::error_code ec;
            if (!backups[i].empty())
                fs::remove(backups[i], ec);
            written.push_back(outputs[i].final);
            if (!outputs[i].note.empty())
                printf("vexel-data: wrote %s\n", outputs[i].note.c_str());
        }
        build_traces::DropTo(traces);
        if (assemblies > 0 || !assembliesFrom.empty())
            printf("vexel-data: copied %d script assemblies from %s into %s\n", assemblies, assembliesFrom.c_str(), assembliesInto.c_str());
        outputs.clear();
        return true;
    }
};

// Where the script objects are built from. A data folder written by hand
// into a new folder has no Managed folder yet: the assemblies the build
// made (or those of --managed) are read from a copy and, once every output
// is written, copied into the data folder so the player can run it.
struct ScriptAssemblySource
{
    std::string dataDir;     // holds "Managed/<assembly>" as the player's data folder does
    std::string borrowedFrom; // the folder copied from; empty when the data folder's own are used
    std::string copyDir;     // the temporary copy's data folder
    bool overwrite = false;  // given with --managed: these replace the data folder's own
    sig_atomic_t tracesBefore = 0;
    ~ScriptAssemblySource()
    {
        std::error_code ec;
        if (!copyDir.empty())
            fs::remove_all(copyDir, ec);
        if (!copyDir.empty())
            build_traces::DropTo(tracesBefore);
    }
    void RenameDependencies(std::vector<std::string>& dependencies) const
    {
        if (borrowedFrom.empty())
            return;
        const std::string prefix = copyDir + "/Managed/";
        for (std::string& d : dependencies)
            if (d.compare(0, prefix.size(), prefix) == 0)
                d = borrowedFrom + "/" + d.substr(prefix.size());
    }
    // The assemblies to copy into the data folder, each as a temporary
    // beside its final name; they are put in place with the other outputs.
    bool PrepareCopies(const std::string& outDir, PendingOutputs& pending, std::vector<std::string>& errors) const
    {
        if (borrowedFrom.empty())
            return true;
        std::error_code ec;
        const fs::path target = fs::path(outDir) / "Managed";
        fs::create_directories(target, ec);
        for (fs::directory_iterator it(fs::path(copyDir) / "Managed", ec), end; !ec && it != end; it.increment(ec))
        {
            const fs::path final = target / it->path().filename();
            std::error_code exists;
            if (!overwrite && fs::exists(final, exists))
                continue;
            if (!pending.AddCopy(it->path().string(), final.string(), errors))
                return false;
            pending.assemblies += it->path().extension() == ".dll";
        }
        pending.assembliesFrom = borrowedFrom;
        pending.assembliesInto = target.string();
        return true;
    }
};

const char kEngineHelperAssembly[] = "VexelRaw.dll";

// The build's own assemblies lie in its "Data/Managed", two folders above
// this program (Tools/DataBuilder/vexel-data), or beside an installed one.
std::vector<std::string> ProgramManagedFolders()
{
    std::vector<std::string> folders;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return folders;
    const fs::path dir = program.parent_path();
    for (const fs::path& candidate : { dir / "../../Data/Managed", dir / "Managed", dir / "../Data/Managed" })
        folders.push_back(fs::weakly_canonical(candidate, ec).string());
    return folders;
}

const char kRegistrationFile[] = "game-service-registration.json";
const char kRegistrationSource[] = "Services/game-service-registration.json";

} // namespace

std::vector<std::string> ListManagedFiles(const std::string& dataFolder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(dataFolder) / "Managed", ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        std::error_code statError;
        // What the player's gate can load: assemblies of either kind, the
        // module files of an assembly of several, and symbol files.
        const std::string extension = it->path().extension().string();
        if (it->is_regular_file(statError) &&
            (extension == ".dll" || extension == ".exe" || extension == ".netmodule" || extension == ".mdb"))
            files.push_back("Managed/" + name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool ProbeManagedAssemblies(const std::string& dataFolder, const std::string& shownFolder, std::vector<std::string>& errors,
                            const std::vector<std::string>* only)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(dataFolder) / "Managed", ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code statError;
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(statError) && (it->path().extension() == ".dll" || it->path().extension() == ".exe") &&
            (only == nullptr || std::find(only->begin(), only->end(), "Managed/" + name) != only->end()))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    // Each in a runtime of its own, all at once: a start each, not one
    // after another.
    std::vector<std::future<std::pair<AssemblyProbeVerdict, std::string>>> verdicts;
    for (const std::string& name : names)
        verdicts.push_back(std::async(std::launch::async, [path = (fs::path(dataFolder) / "Managed" / name).string()] {
            // Once for the same bytes (the cache home keeps the verdict): a
            // data folder's build runs a command per output file.
            std::string reason, bytes;
            if (!ReadStringFromFile(&bytes, path))
                return std::make_pair(AssemblyProbeVerdict::kRefused, std::string("it cannot be read"));
            const AssemblyProbeVerdict verdict = ProbeAssemblyRemembered(path, bytes, reason);
            return std::make_pair(verdict, reason);
        }));
    bool intact = true;
    for (size_t i = 0; i < names.size(); ++i)
    {
        const auto [verdict, reason] = verdicts[i].get();
        const std::string shown = DataRecordDisplayName(shownFolder + "/Managed/" + names[i]);
        if (verdict == AssemblyProbeVerdict::kNotProbed)
            fprintf(stderr, "vexel-data: %s: not read by the runtime before it is recorded (%s)\n", shown.c_str(), reason.c_str());
        else if (verdict == AssemblyProbeVerdict::kRefused)
        {
            errors.push_back(shown + ": the assembly is refused: " + reason);
            intact = false;
        }
        else if (verdict != AssemblyProbeVerdict::kIntact)
        {
            errors.push_back(shown + ": the assembly is damaged (" + reason + ")");
            intact = false;
        }
    }
    return intact;
}

std::string FindProgramBuiltinResources()
{
    std::error_code ec;
    for (const std::string& managed : ProgramManagedFolders())
    {
        const fs::path file = fs::path(managed).parent_path() / "vexel default resources";
        if (fs::is_regular_file(file, ec))
            return file.string();
    }
    return std::string();
}

namespace
{
bool FindScriptAssemblies(const DataBuildOptions& options, const std::vector<std::string>& assemblyNames, ScriptAssemblySource& source,
                          std::vector<std::string>& errors)
{
    const std::string engine = assemblyNames.empty() || assemblyNames[0].empty() ? std::string("VexelEngine.dll") : assemblyNames[0];
    const std::string outDir = fs::absolute(options.outDir).string();
    std::error_code ec;
    std::vector<std::string> candidates;
    if (!options.managedDir.empty())
        candidates.push_back(fs::absolute(options.managedDir).string());
    else if (fs::is_regular_file(fs::path(outDir) / "Managed" / engine, ec))
    {
        source.dataDir = outDir;
        return true;
    }
    else
        candidates = ProgramManagedFolders();
    for (const std::string& folder : candidates)
    {
        if (!fs::is_regular_file(fs::path(folder) / engine, ec))
            continue;
        char pattern[] = "/tmp/vexel-data-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            errors.push_back(std::string("/tmp: a temporary folder cannot be made for the script assemblies"));
            return false;
        }
        source.tracesBefore = build_traces::gCount;
        build_traces::Add(pattern);
        source.copyDir = pattern;
        source.dataDir = pattern;
        source.borrowedFrom = folder;
        source.overwrite = !options.managedDir.empty();
        const fs::path copy = fs::path(pattern) / "Managed";
        build_traces::Add(copy.string());
        fs::create_directories(copy, ec);
        // The kit's assembly calls into the engine's IL helpers, which no
        // MonoManager names: they travel with the engine's assembly.
        std::vector<std::string> copied = assemblyNames;
        if (fs::is_regular_file(fs::path(folder) / kEngineHelperAssembly, ec))
            copied.push_back(kEngineHelperAssembly);
        for (const std::string& name : copied)
        {
            if (name.empty())
                continue;
            // An assembly the folder lacks may still be the data folder's own.
            // Its symbols travel with it: stack traces keep their lines.
            for (const fs::path& from : { fs::path(folder) / name, fs::path(outDir) / "Managed" / name })
            {
                std::error_code copyError;
                build_traces::Add((copy / name).string());
                if (fs::is_regular_file(from, copyError) && fs::copy_file(from, copy / name, copyError))
                {
                    const std::string symbols = name + ".mdb";
                    fs::path fromSymbols = from;
                    fromSymbols += ".mdb";
                    build_traces::Add((copy / symbols).string());
                    if (fs::is_regular_file(fromSymbols, copyError))
                        fs::copy_file(fromSymbols, copy / symbols, copyError);
                    break;
                }
            }
        }
        // The data folder's own assemblies that no list names (one its
        // listed assembly uses, a module of one) are read with them: the
        // runtime finds a used one beside its user, as the player's does.
        for (fs::directory_iterator it(fs::path(outDir) / "Managed", ec), end; !ec && it != end; it.increment(ec))
        {
            const std::string name = it->path().filename().string();
            const std::string extension = it->path().extension().string();
            std::error_code copyError;
            if (!(extension == ".dll" || extension == ".exe" || extension == ".netmodule" || extension == ".mdb") ||
                !it->is_regular_file(copyError) || fs::exists(copy / name, copyError))
                continue;
            // The file the data folder ends with: --managed's replaces it.
            const fs::path from = source.overwrite && fs::is_regular_file(fs::path(folder) / name, copyError) ? fs::path(folder) / name : it->path();
            build_traces::Add((copy / name).string());
            fs::copy_file(from, copy / name, copyError);
        }
        return true;
    }
    if (!options.managedDir.empty())
        errors.push_back(candidates[0] + "/" + engine + ": no engine assembly in the folder given with --managed");
    else
    {
        std::string searched;
        for (const std::string& folder : candidates)
            searched += (searched.empty() ? "" : ", ") + folder;
        errors.push_back(outDir + "/Managed/" + engine + ": the engine assembly is not there, nor in the build's folder (" + searched +
                         "); build the managed assemblies first (cmake --build --preset default) or name their folder with --managed DIR");
    }
    return false;
}
} // namespace

namespace
{
// A script assembly the content's scripts are of and that is in neither
// place the build takes assemblies from (the README's compiler step left
// out) is said once, by the file it should be: the runtime, started without
// it, would only find each of its classes missing.
bool CheckScriptAssembliesThere(ContentBuilder& builder, const std::vector<std::string>& names, const DataBuildOptions& options,
                                const ScriptAssemblySource& source, std::vector<std::string>& errors)
{
    const std::vector<std::string> listed = builder.GetScriptAssemblyNames();
    std::map<std::string, std::string> missing; // assembly, a class of it
    for (const std::string& name : names)
    {
        const ContentDocument* document = builder.FindDocument(name);
        if (document == nullptr)
            continue;
        for (const ContentDocument::Entry& entry : document->entries)
        {
            if (entry.value == nullptr || !Object::IsDerivedFromClassID(entry.classID, ClassID_MonoScript))
                continue;
            const TextValue* assembly = entry.value->Find("m_AssemblyName");
            const TextValue* className = entry.value->Find("m_ClassName");
            if (assembly == nullptr || assembly->kind != TextValue::kString || assembly->text.empty() ||
                assembly->text.find('/') != std::string::npos)
                continue;
            const auto at = std::find(listed.begin(), listed.end(), assembly->text);
            if (at == listed.end() || at - listed.begin() < MonoManager::kFirstScriptAssembly)
                continue;
            std::error_code ec;
            if (!fs::is_regular_file(fs::path(source.dataDir) / "Managed" / assembly->text, ec) && !missing.count(assembly->text))
                missing[assembly->text] = className != nullptr && className->kind == TextValue::kString ? className->text : std::string();
        }
    }
    for (const auto& [assembly, className] : missing)
        errors.push_back(options.outDir + "/Managed/" + assembly + ": the script assembly is not there" +
                         (source.borrowedFrom.empty() ? std::string() : " (nor in " + source.borrowedFrom + ")") +
                         ": compile the scripts into it first" +
                         (className.empty() ? std::string() : "; its classes (such as '" + className + "') cannot be found without it"));
    return missing.empty();
}

// The player repairs a transform that is its own ancestor when it loads,
// by cutting it loose: the content meant something else. Fathers are
// followed across files, so a cycle through two files is found too; each
// cycle is reported once, at the transform of it that comes first, with
// every transform on it by file and local ID.
void CheckTransformCycles(ContentBuilder& builder, const std::vector<std::string>& names, std::vector<std::string>& errors)
{
    typedef std::pair<std::string, int64_t> Key; // output name, local ID
    struct Node
    {
        const ContentDocument* document = nullptr;
        const ContentDocument::Entry* entry = nullptr;
        bool hasFather = false;
        Key father;
    };
    std::map<Key, Node> nodes;
    std::vector<std::string> pending(names.begin(), names.end());
    std::set<std::string> seen(names.begin(), names.end());
    while (!pending.empty())
    {
        const std::string name = pending.back();
        pending.pop_back();
        ContentDocument* document = builder.FindDocument(name);
        if (document == nullptr)
            continue;
        for (const ContentDocument::Entry& entry : document->entries)
        {
            if (entry.value == nullptr || !Object::IsDerivedFromClassID(entry.classID, ClassID_Transform))
                continue;
            Node node;
            node.document = document;
            node.entry = &entry;
            const TextValue* father = entry.value->Find("m_Father");
            const TextValue* ref = father != nullptr && father->kind == TextValue::kObject ? father->Find("ref") : nullptr;
            if (ref != nullptr && ref->kind == TextValue::kUnsigned)
            {
                const TextValue* file = father->Find("file");
                node.hasFather = true;
                node.father = Key(file != nullptr && file->kind == TextValue::kString ? file->text : name, int64_t(ref->unsignedInteger));
                // A father in a file the run does not build is still followed.
                if (seen.insert(node.father.first).second)
                    pending.push_back(node.father.first);
            }
            nodes[Key(name, entry.localID)] = node;
        }
    }
    std::set<Key> done;
    for (const auto& start : nodes)
    {
        std::vector<Key> path;
        std::set<Key> onPath;
        Key at = start.first;
        bool cycle = false;
        while (done.count(at) == 0)
        {
            if (onPath.count(at) != 0)
            {
                cycle = true;
                break;
            }
            auto it = nodes.find(at);
            if (it == nodes.end())
                break;
            path.push_back(at);
            onPath.insert(at);
            if (!it->second.hasFather)
                break;
            at = it->second.father;
        }
        if (cycle)
        {
            const auto first = std::find(path.begin(), path.end(), at);
            const Node& head = nodes[*first];
            std::string members;
            for (auto k = first; k != path.end(); ++k)
            {
                const Node& n = nodes[*k];
                members += std::string(k == first ? "" : ", ") + "Transform " + std::to_string(k->second) + " of " + n.document->displayPath;
            }
            errors.push_back(head.document->displayPath + ":" + std::to_string(head.entry->value->line) + ": Transform " + std::to_string(at.second) +
                             " .m_Father: the transform hierarchy runs in a cycle through " + members);
        }
        done.insert(path.begin(), path.end());
    }
}
} // namespace

bool RunDataBuild(const DataBuildOptions& options, std::vector<std::string>& errors, std::vector<std::string>* written)
{
    // The folder itself, and every entry of it: a link that leads nowhere
    // or round in a loop is named and refused before anything is written.
    std::error_code ec;
    if (!fs::is_directory(options.contentDir, ec))
    {
        errors.push_back(options.contentDir + ": " + (ec ? ec.message() : std::string("not a folder")));
        return false;
    }
    for (fs::directory_iterator it(options.contentDir, ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code statError;
        it->status(statError);
        if (statError && statError != std::errc::no_such_file_or_directory)
            errors.push_back(it->path().string() + ": " + statError.message());
    }
    if (ec)
        errors.push_back(options.contentDir + ": " + ec.message());
    // Only files and folders are read: a FIFO anywhere in the content would
    // hang the build when read, a device node would never end.
    std::error_code walkError;
    for (fs::recursive_directory_iterator it(options.contentDir, walkError), end; !walkError && it != end; it.increment(walkError))
    {
        std::error_code statError;
        const fs::file_status status = it->status(statError);
        if (!statError && !fs::is_regular_file(status) && !fs::is_directory(status))
            errors.push_back(it->path().string() + ": is " + DescribeNonRegularFile(it->path().string()) +
                             ", not a file: the content folder may hold only files and folders");
    }
    if (!errors.empty())
        return false;

    ContentImportContext::ImportRoots() = options.importRoots;
    ContentBuilder builder(options.contentDir, options.displayDir);
    std::vector<std::string> names = options.only.empty() ? builder.ListOutputs() : options.only;
    // The game's registration with its game service is no serialized file:
    // it is copied as it is, beside the files the service's plug-in reads.
    const std::string registrationSource = (fs::path(options.contentDir) / kRegistrationSource).string();
    const auto registrationName = std::find(names.begin(), names.end(), kRegistrationFile);
    bool copyRegistration = false;
    if (registrationName != names.end())
    {
        names.erase(registrationName);
        copyRegistration = true;
        if (!fs::is_regular_file(registrationSource, ec))
        {
            errors.push_back(registrationSource + ": there is no such file to copy");
            return false;
        }
    }
    else if (options.only.empty())
        copyRegistration = fs::is_regular_file(registrationSource, ec);
    if (names.empty() && !copyRegistration)
    {
        errors.push_back(options.contentDir + ": no content files");
        return false;
    }
    // An output named with --only is a file of the content folder: any
    // other name (misspelt, or a path out of the folder) is refused, not
    // read from wherever it leads.
    const std::string shownContent = options.displayDir.empty() ? options.contentDir : options.displayDir;
    if (!options.only.empty())
    {
        const std::vector<std::string> outputs = builder.ListOutputs();
        for (const std::string& name : names)
            if (std::find(outputs.begin(), outputs.end(), name) == outputs.end())
                errors.push_back(DataRecordDisplayName(shownContent + "/" + name + kContentExtension) +
                                 ": no such content file (--only names an output by its content file's name, without .json)");
        if (!errors.empty())
            return false;
    }
    // Every name the build records must read back from the record: one it
    // cannot hold is refused before anything is written, as is a folder
    // where the record goes.
    for (const std::string& name : names)
        if (const std::string why = DataRecordNameError(name); !why.empty())
            errors.push_back(DataRecordDisplayName(shownContent + "/" + name + kContentExtension) + ": " + why);
    for (const std::string& file : ListManagedFiles(options.outDir))
        if (const std::string why = DataRecordNameError(file); !why.empty())
            errors.push_back(DataRecordDisplayName(options.outDir + "/" + file) + ": " + why);
    if (const std::string why = DataRecordPlaceError(options.outDir); !why.empty())
        errors.push_back(why);
    if (!errors.empty())
        return false;
    builder.Preload(names, options.jobs);
    CheckTransformCycles(builder, names, errors);
    if (!errors.empty())
        return false;
    ScriptAssemblySource assemblies;
    const bool scripting = ContentNeedsScripting(builder, names);
    // The assemblies to be recorded are read whole by a runtime of their
    // own first (the one read here would stop this process at a damage no
    // check of bytes can see).
    if (!scripting && !ProbeManagedAssemblies(options.outDir, options.outDir, errors))
        return false;
    if (scripting)
    {
        if (!FindScriptAssemblies(options, builder.GetScriptAssemblyNames(), assemblies, errors) ||
            !CheckScriptAssembliesThere(builder, names, options, assemblies, errors) ||
            !ProbeManagedAssemblies(assemblies.dataDir, options.outDir, errors) ||
            !StartContentScripting(assemblies.dataDir, builder.GetScriptAssemblyNames(), builder.GetDependencies(), errors))
            return false;
        assemblies.RenameDependencies(builder.GetDependencies());
    }

    // The folders made for the outputs go again when nothing was written
    // into them (a failed build, or a signal): only while they are empty.
    struct MadeFolders
    {
        std::vector<fs::path> made; // outermost first
        sig_atomic_t tracesBefore = build_traces::gCount;
        bool keep = false;
        void Make(const fs::path& folder)
        {
            std::error_code ec;
            std::vector<fs::path> missing;
            for (fs::path p = fs::absolute(folder, ec).lexically_normal(); !p.empty() && !fs::exists(p, ec); p = p.parent_path())
            {
                missing.insert(missing.begin(), p);
                if (p == p.parent_path())
                    break;
            }
            for (const fs::path& p : missing)
                build_traces::Add(p.string());
            made.insert(made.end(), missing.begin(), missing.end());
            fs::create_directories(folder, ec);
        }
        ~MadeFolders()
        {
            if (!keep)
                for (size_t i = made.size(); i-- > 0;)
                {
                    std::error_code ec;
                    if (fs::is_empty(made[i], ec))
                        fs::remove(made[i], ec);
                }
            build_traces::DropTo(tracesBefore);
        }
    } madeFolders;
    madeFolders.Make(options.outDir);
    PendingOutputs pending;
    for (const std::string& name : names)
    {
        std::vector<uint8_t> bytes;
        std::vector<std::string> fileErrors;
        if (!builder.BuildOutput(name, bytes, fileErrors))
        {
            errors.insert(errors.end(), fileErrors.begin(), fileErrors.end());
            continue;
        }
        pending.AddBytes(options.outDir + "/" + name, bytes, errors);
    }
    if (!errors.empty())
        return false;
    // The player reads the built-in resources from its data folder: a new
    // folder whose content has none of its own gets them copied in, as it
    // gets the build's assemblies.
    const std::string builtinName = "vexel default resources";
    const std::string builtinTarget = options.outDir + "/" + builtinName;
    if (!options.builtinResources.empty() && options.only.empty() && std::find(names.begin(), names.end(), builtinName) == names.end() &&
        !fs::exists(builtinTarget, ec) && !fs::equivalent(options.builtinResources, builtinTarget, ec))
    {
        if (!pending.AddCopy(options.builtinResources, builtinTarget, errors))
            return false;
        pending.outputs.back().note = builtinTarget + " (copied from " + options.builtinResources + ")";
    }
    if (copyRegistration)
    {
        const std::string target = (fs::path(options.outDir) / kRegistrationFile).string();
        if (!pending.AddCopy(registrationSource, target, errors))
            return false;
        pending.outputs.back().note = target + " (copied from " + registrationSource + ")";
    }
    const fs::path managedFolder = fs::absolute(fs::path(options.outDir) / "Managed", ec).lexically_normal();
    if (!fs::exists(managedFolder, ec))
    {
        build_traces::Add(managedFolder.string());
        madeFolders.made.push_back(managedFolder);
    }
    if (!assemblies.PrepareCopies(options.outDir, pending, errors))
        return false;
    std::vector<std::string> finals;
    for (const PendingOutputs::Output& o : pending.outputs)
        finals.push_back(o.final);
    std::vector<std::string> committed;
    const bool committedAll = pending.Commit(committed, errors);
    madeFolders.keep = committedAll || !committed.empty();
    if (written != nullptr)
        *written = committed;
    if (!committedAll)
        return false;
    // The record names what this build wrote and the assemblies its script
    // objects were read with (the data folder's own, or the copies made).
    std::vector<std::string> recorded;
    for (const std::string& file : committed)
        recorded.push_back(fs::path(file).lexically_relative(options.outDir).generic_string());
    for (const std::string& file : ListManagedFiles(options.outDir))
        recorded.push_back(file);
    std::string recordError;
    if (!UpdateDataRecord(options.outDir, recorded, recordError))
    {
        errors.push_back(recordError);
        return false;
    }
    if (!options.depfile.empty())
    {
        std::ostringstream dep;
        for (size_t i = 0; i < finals.size(); ++i)
            dep << (i ? " " : "") << EscapeDepfilePath(fs::absolute(finals[i]).string());
        dep << ":";
        std::vector<std::string> deps = builder.GetDependencies();
        std::sort(deps.begin(), deps.end());
        deps.erase(std::unique(deps.begin(), deps.end()), deps.end());
        for (const std::string& d : deps)
            dep << " \\\n  " << EscapeDepfilePath(fs::absolute(d).string());
        dep << "\n";
        const std::string text = dep.str();
        if (const int error = WriteDurableFile(options.depfile, text.data(), text.size()))
        {
            errors.push_back(options.depfile + ": cannot be written: " + std::strerror(error));
            return false;
        }
    }
    fflush(stdout);
    return true;
}
