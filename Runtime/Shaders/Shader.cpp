/*
 * Compiles shader text into a run-time object and keeps a Shader on a shared magenta object when
 * compiling fails. Text arrives through SetScript or through a load; both run Parse and then
 * PostLoadSetup, which works on the object Parse left behind. A load on the loading thread sets
 * m_Shader to null until WakeUp compiles the text, so code that reads m_Shader must expect null. A
 * Shader owns its object unless it is the shared one, and comparing with gDefaultShaderObject is
 * how the code tells the two apart.
 */
#include "Runtime/Shaders/Shader.h"
#include "External/shading/ShaderBuild.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace Shading;

IMPLEMENT_CLASS_HAS_INIT(Shader)
IMPLEMENT_OBJECT_SERIALIZE(Shader)

namespace
{
    // Shared by new Shaders and by those whose text did not compile; CleanupClass frees it, never
    // a Shader.
    IntShader* gDefaultShaderObject = nullptr;
    Shader* gDefaultShader = nullptr;

    // Opaque magenta, so that whatever uses a broken shader still draws.
    const char kDefaultShaderText[] =
        "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off "
        "SetTexture[_Dummy] { constantColor (1,0,1,1) combine constant }}}\t \n}";

    void MakeDefaultShaderObject()
    {
        // Each constructor calls this, so later calls must cost nothing and keep the same object.
        if (gDefaultShaderObject)
            return;
        InitShading();
        ShaderErrors errors;
        ParserShader* parsed = nullptr;
        // The length leaves out the terminating zero that sizeof counts.
        gDefaultShaderObject = CompileShader(kDefaultShaderText, sizeof(kDefaultShaderText) - 1, parsed, errors);
        // CompileShader hands the parse result to its caller, who must delete it; the run-time
        // object does not need it afterwards.
        delete parsed;
        if (!errors.empty() || !gDefaultShaderObject)
            ErrorString("Default Shader has errors! Something is wrong.");
        // An empty object stands in, so callers can use the pointer without a null check.
        if (!gDefaultShaderObject)
            gDefaultShaderObject = new IntShader();
    }

    // Returns the first match in subshader order, then pass order. Only pass tags are looked at,
    // so a LIGHTMODE set on a subshader is not found. Tag texts are interned without regard to
    // case, so "ShadowCaster" in a shader gets the same ID as "SHADOWCASTER" here.
    Pass* FindPassWithLightMode(IntShader* shader, const char* mode)
    {
        if (!shader)
            return nullptr;
        const ShaderTagID lightMode = ShaderTags::GetID("LIGHTMODE");
        const ShaderTagID wanted = ShaderTags::GetID(mode);
        for (SubShader* sub : shader->GetSubShaders())
            for (int i = 0; i < sub->GetPassCount(); ++i)
            {
                ShaderTagMap::const_iterator it = sub->GetPass(i)->GetTags().find(lightMode);
                if (it != sub->GetPass(i)->GetTags().end() && it->second == wanted)
                    return sub->GetPass(i);
            }
        return nullptr;
    }
}

void Shader::InitializeClass()
{
    // Cached GUI text meshes are trimmed by the player loop once a frame.
    GetPlayerLoopHooks().GarbageCollectTextMeshes = &TextMeshGenerator2::GarbageCollect;
}

// The shader system itself (registries, global sheet) and the text-mesh cache
// are torn down by the engine's shutdown steps (InstallShaderLifecycle).
void Shader::CleanupClass()
{
    delete gDefaultShaderObject;
    gDefaultShaderObject = nullptr;
    gDefaultShader = nullptr;
}

IntShader* Shader::GetDefaultShaderObject()
{
    MakeDefaultShaderObject();
    return gDefaultShaderObject;
}

Shader::Shader(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Shader(nullptr), m_ShadowCasterPass(nullptr), m_ShadowCollectorPass(nullptr),
      m_ParsePending(false)
{
    MakeDefaultShaderObject();
    m_Shader = gDefaultShaderObject;
    // An object made on the loading thread gets its set-up from WakeUp, after its text is
    // compiled.
    if (mode != kCreateOnLoadingThread)
        PostLoadSetup();
}

Shader::~Shader()
{
    // The shared default object outlives single shaders and must not be deleted here.
    if (m_Shader != gDefaultShaderObject)
        delete m_Shader;
    // The mapper may already be gone at shutdown, hence the pointer getter and the check.
    if (!IsPersistent())
        if (ScriptMapper* mapper = GetScriptMapperPtr())
            mapper->RemoveShader(*this);
    // Lets GetDefault make a new shader instead of returning a dangling pointer.
    if (gDefaultShader == this)
        gDefaultShader = nullptr;
    m_Users.Clear();
}

Shader* Shader::GetDefault()
{
    // Made on first use from code, without any text, so it stays on the shared default object its
    // constructor chose.
    if (!gDefaultShader)
    {
        gDefaultShader = CreateObjectFromCode<Shader>();
        gDefaultShader->SetHideFlags(13);
    }
    return gDefaultShader;
}

void Shader::WakeUpOnLoadThread()
{
    // Compiling waits for the main thread; the default object is dropped meanwhile.
    if (m_Shader == gDefaultShaderObject)
    {
        m_Shader = nullptr;
        m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
        // Stays set until Parse runs, which lets others see that a null object means waiting
        // rather than failed.
        m_ParsePending = true;
    }
}

void Shader::WakeUp(int mode)
{
    Super::WakeUp(mode);
    Parse(m_Script.data(), m_Script.size());
    PostLoadSetup();
}

bool Shader::SetScript(const std::string& text)
{
    m_Script = text;
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    Parse(m_Script.data(), m_Script.size());
    PostLoadSetup();
    return m_Shader != gDefaultShaderObject;
}

// Replaces the object with one compiled from the text. The caller must run PostLoadSetup
// afterwards, because the shadow passes are left null.
void Shader::Parse(const char* text, size_t length)
{
    m_ParsePending = false;
    if (m_Shader != gDefaultShaderObject)
        delete m_Shader;
    // Cleared before compiling, so that a reader reaching this shader meanwhile finds null and not
    // the freed object.
    m_Shader = nullptr;
    ShaderErrors errors;
    ParserShader* parsed = nullptr;
    std::string name;
    m_Shader = CompileShader(text, length, parsed, errors, &name);
    delete parsed;
    // These pointed into the object just deleted; PostLoadSetup looks them up again in the new
    // one.
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    m_ParsedName = name;
    if (!m_Shader)
    {
        PrintConsoleMessage("Unsupported: %s\n", m_ParsedName.c_str());
        // The parsed name is kept even though the object is now the default one.
        m_Shader = gDefaultShaderObject;
    }
}

void Shader::PostLoadSetup()
{
    if (!m_Shader)
        return;
    m_Shader->PostLoadSetup();
    m_ShadowCasterPass = FindPassWithLightMode(m_Shader, "SHADOWCASTER");
    m_ShadowCollectorPass = FindPassWithLightMode(m_Shader, "SHADOWCOLLECTOR");
}

bool Shader::IsSupported() const
{
    // Also false while the text still waits to be parsed, since the object is null then.
    return m_Shader && m_Shader != gDefaultShaderObject;
}

// Gives the index of the first subshader whose tag has that value. With three subshaders of which
// the second and third match, the answer is 1; -1 means no match or no object yet.
int Shader::GetSubShaderWithTagValue(int tagID, int valueID) const
{
    if (!m_Shader)
        return -1;
    const std::vector<SubShader*>& subs = m_Shader->GetSubShaders();
    for (size_t i = 0; i < subs.size(); ++i)
    {
        ShaderTagMap::const_iterator it = subs[i]->GetTags().find(tagID);
        if (it != subs[i]->GetTags().end() && it->second == valueID)
            return (int)i;
    }
    return -1;
}

PropertySheet* Shader::CreateDefaultPropertiesCopy() const
{
    return (m_Shader ? m_Shader : gDefaultShaderObject)->CreateDefaultPropertiesCopy();
}

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the reference pass: it tells the engine (and the collector) which
    // shaders this one draws with, so they stay loaded while it is.
    if constexpr (TransferFunction::IsRemappingPPtrs())
    {
        // The default object belongs to no asset, so a shader standing on it reports no
        // references.
        Shading::IntShader* object = m_Shader != nullptr && m_Shader != gDefaultShaderObject ? m_Shader : nullptr;
        std::vector<PPtr<Shader>> used;
        if (object != nullptr)
        {
            for (int instanceID : object->GetUsedShaders())
            {
                PPtr<Shader> shader;
                shader.SetInstanceID(instanceID);
                used.push_back(shader);
            }
        }
        transfer.Transfer(used, "usedScriptsPPtrHack");
        if (object != nullptr && !object->GetFallbackName().empty())
        {
            PPtr<Shader> fallback;
            // The fallback is known by name only and is looked up anew on each pass; without a
            // mapper the reference stays null.
            if (ScriptMapper* mapper = GetScriptMapperPtr())
                fallback = mapper->FindShader(object->GetFallbackName());
            transfer.Transfer(fallback, "m_Fallback");
        }
    }
}

void InstallShaderLifecycle()
{
    EngineLifecycleHooks& hooks = GetEngineLifecycleHooks();
    hooks.InitializeShaders = &Shading::InitShading;
    // The hooks are only stored here and run later; the lambda drops the returned pointer, which
    // the hook has no use for.
    hooks.CreateDefaultShader = [] { Shader::GetDefaultShaderObject(); };
    hooks.CleanupShaders = &Shading::CleanupShading;
    hooks.FlushTextMeshes = &TextMeshGenerator2::Flush;
}
