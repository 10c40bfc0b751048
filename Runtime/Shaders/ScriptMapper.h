#pragma once
#include <map>
#include <string>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

class Shader;
namespace Shading
{
    class IntShader;
}

// The shaders of the project by name. Stored as shader to name; the name
// index is rebuilt after every read.
struct NameToObjectMap
{
    typedef std::map<PPtr<Shader>, std::string> ObjectToName;
    typedef std::multimap<std::string, PPtr<Shader>> NameToObject;

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;

    void Add(Shader* shader, const std::string& name) { Add(PPtr<Shader>(shader), name); }
    void Add(PPtr<Shader> shader, const std::string& name);
    void RebuildIndex();

    static const char* GetTypeString() { return "NameToObjectMap"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Answers shader look-ups by name (fallbacks, UsePass, the camera's hidden
// shaders), with the table of old names.
class ScriptMapper : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(ScriptMapper, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(ScriptMapper)
public:
    ScriptMapper(BaseAllocator* allocator, ObjectCreationMode mode);
    // Installs the shader look-up by name that fallbacks and UsePass use.
    static void InitializeClass();
    static void CleanupClass();

    bool IgnoreReferencesInAssetCollection() override { return true; }

    // The last visible shader of that name or, without one, the first hidden
    // one; then the same for the current name of an old name.
    Shader* FindShader(const std::string& name);
    bool RemoveShader(Shader& shader);
    void AddShader(Shader* shader, const std::string& name) { m_Shaders.Add(shader, name); }
    // A shader that need not be loaded (the data builder names other files' shaders).
    void AddShader(PPtr<Shader> shader, const std::string& name) { m_Shaders.Add(shader, name); }
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

private:
    Shader* FindShaderExact(const std::string& name);
    NameToObjectMap m_Shaders;
};

ScriptMapper& GetScriptMapper();
ScriptMapper* GetScriptMapperPtr();

// A shader's run-time object by parsed name, compiling a shader that still
// waits for its text to be parsed; the shader's instance ID goes to
// instanceID (0 when none). Installed as the shader look-up by the class.
Shading::IntShader* FindIntShaderByName(const std::string& name, int* instanceID);
