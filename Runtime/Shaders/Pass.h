#pragma once
#include <string>
#include <vector>
#include "Runtime/GfxDevice/TextureCombiners.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderState.h"

class Texture;

namespace Shading
{
    class PropertySheet;
    class TexEnv;

    enum LightMode
    {
        kLightModeAlways = 0, kLightModeVertex, kLightModeVertexLM, kLightModeVertexLMRGBM, kLightModeForwardBase,
        kLightModeForwardAdd, kLightModePrepassBase, kLightModePrepassFinal, kLightModeShadowCaster,
        kLightModeShadowCollector, kLightModeCount
    };

    // One draw of a subshader. Reference-counted: UsePass and fallbacks share
    // passes between subshaders of several shaders.
    class Pass
    {
    public:
        enum { kOrdinary = 0, kUsePass = 1, kGrab = 2 };

        explicit Pass(int kind);
        void Retain() { ++m_RefCount; }
        void Release();

        int ParseLightMode();
        int GetLightMode() const { return m_LightModeWord >> 16; }
        bool NeedsSoftVegetation() const { return (m_LightModeWord & 1) != 0; }
        bool IsSupported(const PropertySheet* sheet);
        // Sets the pass on the device; the channel assignments to draw with for
        // an ordinary pass, null otherwise.
        const ChannelAssigns* ApplyPass(const PropertySheet* sheet);
        void GetChannelAssigns(ChannelAssigns& out, const PropertySheet* sheet);
        void ComputeFixedFunctionChannels(const PropertySheet* sheet);
        static TexEnv* GetStageTexEnv(const ::TextureStage& stage, const PropertySheet* sheet);

        CompiledShaderState& GetState() { return m_State; }
        const CompiledShaderState& GetState() const { return m_State; }
        ChannelAssigns& GetChannels() { return m_Channels; }
        const std::string& GetName() const { return m_Name; }
        void SetName(const std::string& name) { m_Name = name; }
        int GetKind() const { return m_Kind; }
        ShaderTagMap& GetTags() { return m_Tags; }
        const ShaderTagMap& GetTags() const { return m_Tags; }
        std::vector<::TextureStage>& GetStages() { return m_Stages; }
        int GetGrabTextureName() const { return m_GrabTextureName; }
        void SetGrabTextureName(int name) { m_GrabTextureName = name; }
        int GetRefCount() const { return m_RefCount; }
        // Null until the pass is first checked or set.
        const TextureCombiners* GetTextureCombiners() const { return m_Combiners; }

        // Frame-end return of this frame's grab textures, and the shutdown form.
        static void ReleaseGrabTextures();
        static void ForgetGrabTextures();

    private:
        ~Pass();
        void ApplyGrab();
        TextureCombiners* CreateCombiners(const PropertySheet* sheet);

        CompiledShaderState m_State;
        ChannelAssigns m_Channels;
        std::string m_Name;
        int m_Kind;
        std::vector<::TextureStage> m_Stages;
        TextureCombiners* m_Combiners;
        int m_RefCount;
        int m_LightModeWord;
        ShaderTagMap m_Tags;
        int m_GrabTextureName;
    };

    // How grab passes reach the camera and temporary render textures, which
    // live in the rendering subsystem. Until it installs its hooks a grab pass
    // finds no camera and does nothing.
    struct GrabPassHooks
    {
        // Grabs the current camera's rectangle into a temporary texture of that
        // size, or into `reuse` when not null; returns the texture or null.
        Texture* (*grab)(Texture* reuse);
        void (*release)(Texture* texture);
        // Clip-to-texture mapping times the camera's projection.
        bool (*textureMatrix)(float out[16]);
    };
    void SetGrabPassHooks(const GrabPassHooks* hooks);
}
