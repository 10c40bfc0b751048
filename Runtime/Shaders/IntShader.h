#pragma once
#include <string>
#include <utility>
#include <vector>
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace Shading
{
    class PropertySheet;

    enum RenderPathBits { kPathVertexLit = 1, kPathVertexLM = 2, kPathForward = 4, kPathDeferred = 8 };

    // One alternative implementation of a shader: its passes (each counted as
    // a reference), tags and level of detail.
    class SubShader
    {
    public:
        SubShader();
        SubShader(const SubShader& other); // shares the passes; mask and flags start at 0
        SubShader& operator=(const SubShader&) = delete;
        ~SubShader();

        void AddPass(Pass* pass); // takes the caller's reference
        // Trims unsupported shadow and "VertexLMRGBM" passes; false when any
        // other pass cannot run (passes removed so far stay removed).
        bool IsSupported(const PropertySheet* sheet);
        void ComputeRenderPathMask();
        void ComputeChannels(const PropertySheet* sheet, ChannelAssigns& out);
        void AddPassesNamed(const SubShader& source, const std::string& name);
        static bool HasLightMode(const Pass& pass, ShaderTagID a, ShaderTagID b);

        int GetPassCount() const { return (int)m_Passes.size(); }
        Pass* GetPass(int i) const { return m_Passes[i]; }
        ShaderTagMap& GetTags() { return m_Tags; }
        const ShaderTagMap& GetTags() const { return m_Tags; }
        int GetLOD() const { return m_LOD; }
        void SetLOD(int lod) { m_LOD = lod; }
        int GetRenderPathMask() const { return m_RenderPathMask; }
        bool HasForwardAdd() const { return m_HasForwardAdd; }
        bool ForwardAddUsesShadows() const { return m_ForwardAddUsesShadows; }
        const ChannelAssigns& GetChannels() const { return m_Channels; }

    private:
        std::vector<Pass*> m_Passes;
        ShaderTagMap m_Tags;
        ChannelAssigns m_Channels;
        int m_LOD;
        int m_RenderPathMask;
        bool m_HasForwardAdd;
        bool m_ForwardAddUsesShadows;
    };

    // The run-time form of one shader text: its defaults, the subshaders this
    // device can run (its own, then its fallback's), its queue and, per
    // rendering path, the subshader to draw with.
    class IntShader
    {
    public:
        IntShader();
        IntShader(const IntShader&) = delete;
        IntShader& operator=(const IntShader&) = delete;
        ~IntShader();

        PropertySheet* CreateDefaultPropertiesCopy() const;
        void ResolveFallback();
        void ResolveDependencies();
        void PostLoadSetup();
        // The tag's value on the first subshader (firstOnly) or on the first
        // subshader that has it; -1 when none.
        int GetTag(ShaderTagID tag, bool firstOnly) const;

        std::vector<SubShader*>& GetSubShaders() { return m_SubShaders; }
        const std::vector<SubShader*>& GetSubShaders() const { return m_SubShaders; }
        int GetPathSubShader(int path) const { return m_PathSubShaders[path]; }
        int GetRenderQueue() const { return m_RenderQueue; }
        int GetMaximumLOD() const { return m_MaximumLOD; }
        void SetMaximumLOD(int lod) { m_MaximumLOD = lod; }
        bool GetIgnoreProjector() const { return m_IgnoreProjector; }
        PropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }
        void SetDefaultProperties(PropertySheet* sheet);
        const std::string& GetFallbackName() const { return m_FallbackName; }
        void SetFallbackName(const std::string& name) { m_FallbackName = name; }
        std::vector<std::pair<std::string, std::string>>& GetDependencies() { return m_Dependencies; }
        // Instance IDs of the Shader objects this one took subshaders or passes from.
        std::vector<int>& GetUsedShaders() { return m_UsedShaders; }
        // The name of the shader being built, for messages.
        void SetName(const std::string& name) { m_Name = name; }

    private:
        std::vector<SubShader*> m_SubShaders;
        int m_PathSubShaders[4];
        int m_RenderQueue;
        int m_MaximumLOD;
        bool m_IgnoreProjector;
        PropertySheet* m_DefaultProperties;
        std::string m_FallbackName;
        std::vector<std::pair<std::string, std::string>> m_Dependencies;
        std::vector<int> m_UsedShaders;
        std::string m_Name;
    };

    // "Transparent" 3000, "Geometry+1" 2001, "transparent-100" 2900, "Overlay 5"
    // 4005. False for text no queue name starts, for a name followed by anything
    // but a number, and for a sum outside 0..0x7FFFFFFF (bit 31 marks queues
    // set by scripts).
    bool ParseRenderQueue(const std::string& text, int& queue);

    // How shader objects find other shaders by their parsed names (the shader
    // name map, which may compile a shader on first look-up): the shader's
    // run-time object and its instance ID, or null. Until the map installs its
    // look-up every name is unknown.
    struct FoundShader
    {
        IntShader* shader;
        int instanceID;
    };
    typedef FoundShader (*ShaderLookupFunction)(const std::string& name);
    void SetShaderLookup(ShaderLookupFunction lookup);
    FoundShader FindShaderByName(const std::string& name);
}
