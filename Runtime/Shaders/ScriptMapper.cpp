/*
 * Keeps the register of shaders and their names and finds a shader by its current or former name.
 * The object-to-name map is what gets serialized; the name index is derived from it, so the two
 * must change together. InitializeClass hands LookupForShaders to the shader system, whose name
 * look-ups then run through FindIntShaderByName and the manager's FindShader. A shader whose parse
 * is still pending is compiled on that path.
 */
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"

#include <cstring>

IMPLEMENT_CLASS_HAS_INIT(ScriptMapper)
IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

namespace
{
    // Former name on the left, present name on the right. Leading spaces belong to the key. The
    // array bound must match the number of rows: spare rows would hold null pointers, which the
    // comparison in FindShader cannot take.
    const char* const kOldShaderNames[36][2] = {
        { " VertexLit", "VertexLit" },
        { " Diffuse", "Diffuse" },
        { " Glossy", "Specular" },
        { " Bumped", "Bumped Diffuse" },
        { " BumpedSpecular", "Bumped Specular" },
        { "ParallaxBump/Diffuse", "Parallax Diffuse" },
        { "ParallaxBump/Specular", "Parallax Specular" },
        { "Alpha/VertexLit", "Transparent/VertexLit" },
        { "Alpha/Diffuse", "Transparent/Diffuse" },
        { "Alpha/Glossy", "Transparent/Specular" },
        { "Alpha/Bumped", "Transparent/Bumped Diffuse" },
        { "Alpha/BumpedSpecular", "Transparent/Bumped Specular" },
        { "ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse" },
        { "ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular" },
        { "Reflective/Glossy", "Reflective/Specular" },
        { "Reflective/Bumped", "Reflective/Bumped Diffuse" },
        { "Reflective/BumpedSpecular", "Reflective/Bumped Specular" },
        { "ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse" },
        { "ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular" },
        { "Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular" },
        { "Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse" },
        { "Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular" },
        { "Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit" },
        { "Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse" },
        { "Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular" },
        { "Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse" },
        { "Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular" },
        { "Diffuse Fast", "Legacy Shaders/Diffuse Fast" },
        { "Self-Illumin/Glossy", "Self-Illumin/Specular" },
        { "Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse" },
        { "Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular" },
        { "ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse" },
        { "ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular" },
        { " DiffuseDetail", "Diffuse Detail" },
        { " Diffuse (fast)", "Legacy Shaders/Diffuse Fast" },
        { " Decal", "Decal" },
    };

    Shading::FoundShader LookupForShaders(const std::string& name)
    {
        Shading::FoundShader found;
        found.instanceID = 0;
        found.shader = FindIntShaderByName(name, &found.instanceID);
        return found;
    }
}

void ScriptMapper::InitializeClass()
{
    Shading::SetShaderLookup(&LookupForShaders);
}

// Removes the callback, so the shader system no longer calls into this class after its cleanup.
void ScriptMapper::CleanupClass()
{
    Shading::SetShaderLookup(nullptr);
}

// A shader already registered keeps its first name: a second Add with another name changes neither
// map, which keeps the index in step.
void NameToObjectMap::Add(PPtr<Shader> shader, const std::string& name)
{
    if (m_ObjectToName.insert(std::make_pair(shader, name)).second)
        m_NameToObject.insert(std::make_pair(name, shader));
}

void NameToObjectMap::RebuildIndex()
{
    m_NameToObject.clear();
    for (ObjectToName::const_iterator it = m_ObjectToName.begin(); it != m_ObjectToName.end(); ++it)
        m_NameToObject.insert(std::make_pair(it->second, it->first));
}

template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    if (TransferFunction::IsRemappingPPtrs())
    {
        // The stored map is keyed by reference: remap a copy.
        ObjectToName copy = m_ObjectToName;
        transfer.Transfer(copy, "m_ObjectToName");
        return;
    }
    if (TransferFunction::IsReading())
        m_ObjectToName.clear();
    transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    // Only the object-to-name map is stored, so after reading the index still describes the old
    // contents until it is rebuilt.
    if (TransferFunction::IsReading())
        RebuildIndex();
}

ScriptMapper::ScriptMapper(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}

// Several shaders may share a name. The last one not hidden wins, and a hidden one is returned
// only when nothing else matches: hidden A, visible B, hidden C gives B, while hidden A, hidden C
// gives A. References that resolve to null are skipped.
Shader* ScriptMapper::FindShaderExact(const std::string& name)
{
    Shader* candidate = nullptr;
    std::pair<NameToObjectMap::NameToObject::iterator, NameToObjectMap::NameToObject::iterator> range =
        m_Shaders.m_NameToObject.equal_range(name);
    for (NameToObjectMap::NameToObject::iterator it = range.first; it != range.second; ++it)
    {
        Shader* shader = it->second;
        if (!shader)
            continue;
        // Hidden means that the bits 1, 4 and 8 are all set; flags of 4 alone do not count.
        const bool hidden = (shader->GetHideFlags() & 13) == 13;
        if (!hidden || !candidate)
            candidate = shader;
    }
    return candidate;
}

// The exact name goes first, so a shader that really bears an old name is preferred to the renamed
// one. Otherwise " Glossy" is looked up as "Specular", in a single step; if that is not registered
// either, the result is null.
Shader* ScriptMapper::FindShader(const std::string& name)
{
    if (Shader* shader = FindShaderExact(name))
        return shader;
    for (const auto& row : kOldShaderNames)
        if (name == row[0])
            return FindShaderExact(row[1]);
    return nullptr;
}

// Matches by instance ID across both maps, so it works even if the shader's name has changed since
// it was added. Returns true when at least one name entry was erased.
bool ScriptMapper::RemoveShader(Shader& shader)
{
    const size_t before = m_Shaders.m_NameToObject.size();
    const int id = shader.GetInstanceID();
    for (NameToObjectMap::NameToObject::iterator it = m_Shaders.m_NameToObject.begin(); it != m_Shaders.m_NameToObject.end();)
    {
        if (it->second.GetInstanceID() == id)
            it = m_Shaders.m_NameToObject.erase(it);
        else
            ++it;
    }
    for (NameToObjectMap::ObjectToName::iterator it = m_Shaders.m_ObjectToName.begin(); it != m_Shaders.m_ObjectToName.end();)
    {
        if (it->first.GetInstanceID() == id)
            it = m_Shaders.m_ObjectToName.erase(it);
        else
            ++it;
    }
    return m_Shaders.m_NameToObject.size() < before;
}

ScriptMapper& GetScriptMapper()
{
    return static_cast<ScriptMapper&>(GetManagerFromContext(ManagerContext::kScriptMapper));
}

ScriptMapper* GetScriptMapperPtr()
{
    return static_cast<ScriptMapper*>(GetManagerPtrFromContext(ManagerContext::kScriptMapper));
}

Shading::IntShader* FindIntShaderByName(const std::string& name, int* instanceID)
{
    // Cleared first, so the early returns below leave 0 and not an old value.
    if (instanceID)
        *instanceID = 0;
    ScriptMapper* mapper = GetScriptMapperPtr();
    if (!mapper)
        return nullptr;
    // Each parse has its own context, so a shader compiled here (loaded, or
    // parsed on first look-up) cannot disturb a parse in progress.
    Shader* shader = mapper->FindShader(name);
    if (!shader)
        return nullptr;
    // The first look-up of such a shader compiles it, so this call can be costly. PostLoadSetup
    // comes after Parse, and both run before the shader object is read below.
    if (shader->IsParsePending())
    {
        shader->Parse(shader->GetScript().data(), shader->GetScript().size());
        shader->PostLoadSetup();
    }
    if (instanceID)
        *instanceID = shader->GetInstanceID();
    return shader->GetShaderObject();
}
