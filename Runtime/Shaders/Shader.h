#pragma once
#include <string>
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Utilities/IntrusiveList.h"

namespace Shading
{
    class IntShader;
    class Pass;
    class PropertySheet;
}

// A shader asset: its text and the run-time object compiled from it. A text
// that cannot be compiled leaves it on the process-wide magenta default, so
// everything that uses it still draws.
class Shader : public TextAsset
{
    REGISTER_DERIVED_CLASS(Shader, TextAsset)
    DECLARE_OBJECT_SERIALIZE(Shader)
public:
    Shader(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Shader() override;

    static void InitializeClass();
    static void CleanupClass();
    static Shader* GetDefault();
    static Shading::IntShader* GetDefaultShaderObject();

    void WakeUp(int mode) override;
    void WakeUpOnLoadThread() override;
    // Compiles the text; false when the shader ended on the default object.
    bool SetScript(const std::string& text) override;
    std::string GetScriptClassName() const override { return m_ParsedName; }
    const std::string& GetParsedName() const { return m_ParsedName; }

    void Parse(const char* text, size_t length);
    void PostLoadSetup();
    bool IsSupported() const;
    bool IsParsePending() const { return m_ParsePending; }
    Shading::IntShader* GetShaderObject() const { return m_Shader; }
    Shading::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    Shading::Pass* GetShadowCollectorPass() const { return m_ShadowCollectorPass; }
    int GetSubShaderWithTagValue(int tagID, int valueID) const;
    Shading::PropertySheet* CreateDefaultPropertiesCopy() const;
    IntrusiveList& GetMaterialUsers() { return m_Users; }
    void AddMaterialUser(IntrusiveListNode& node) { m_Users.PushBack(node); }

private:
    Shading::IntShader* m_Shader;
    Shading::Pass* m_ShadowCasterPass;
    Shading::Pass* m_ShadowCollectorPass;
    IntrusiveList m_Users;
    std::string m_ParsedName;
    bool m_ParsePending;
};

// The shader system's part of engine start-up and shutdown (set-up before the
// classes, the default shader with the built-ins, the text-mesh flushes).
void InstallShaderLifecycle();
