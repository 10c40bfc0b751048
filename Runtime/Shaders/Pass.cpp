/*
 * Carries out a single shader pass. An ordinary pass sets the device state and its texture
 * combiners and hands back the vertex channels to draw with; a grab pass fetches a texture through
 * the installed hooks and publishes it in the global properties instead. Combiners are built on
 * first need, by IsSupported or ApplyPass, and kept until the pass dies. Grab textures are shared
 * by all passes in this file's globals until they are released or forgotten.
 */
#include "Runtime/Shaders/Pass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>
#include <utility>

namespace Shading
{
    namespace
    {
        // The position is the light mode's number, so the order must match the kLightMode
        // constants. Matching ignores case: "ForwardAdd" gives 5.
        const char* const kLightModeNames[kLightModeCount] = {
            "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE",
            "FORWARDADD", "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR",
        };

        // Only the pointer is kept, so the hooks must outlive their installation.
        const GrabPassHooks* gGrabHooks = nullptr;
        Texture* gDefaultGrabTexture = nullptr;
        std::vector<std::pair<int, Texture*>> gNamedGrabTextures;

        int GrabTextureID()
        {
            static const FastPropertyName kGrabTexture("_GrabTexture");
            return kGrabTexture.index;
        }
    }

    void SetGrabPassHooks(const GrabPassHooks* hooks) { gGrabHooks = hooks; }

    // The count starts at 1 for the creator, whose reference SubShader::AddPass takes over. A grab
    // name of -1 selects the default grab texture.
    Pass::Pass(int kind)
        : m_Kind(kind), m_Combiners(nullptr), m_RefCount(1), m_LightModeWord(0), m_GrabTextureName(-1)
    {
    }

    Pass::~Pass()
    {
        // Combiners can only be deleted through the device, so this is skipped once there is none.
        if (m_Combiners && GetGfxDevicePtr())
            GetGfxDevice().DeleteTextureCombiners(m_Combiners);
    }

    void Pass::Release()
    {
        // The last release destroys the pass, so the caller must not touch it afterwards.
        if (--m_RefCount == 0)
            delete this;
    }

    int Pass::ParseLightMode()
    {
        int mode = 0;
        ShaderTagMap::const_iterator it = m_Tags.find(ShaderTags::GetID("LIGHTMODE"));
        // Without a tag, a pass with lighting counts as a vertex-lit one and any other is drawn
        // always.
        if (it == m_Tags.end())
            mode = m_State.lighting ? kLightModeVertex : kLightModeAlways;
        else
        {
            const std::string value = ShaderTags::GetName(it->second);
            mode = -1;
            for (int i = 0; i < kLightModeCount && mode < 0; ++i)
                if (StrICmp(value.c_str(), kLightModeNames[i]) == 0)
                    mode = i;
            if (mode < 0)
            {
                // An unknown name is reported but not fatal; the pass then behaves as if tagged
                // "Always".
                ErrorString("Invalid lightMode: " + value);
                mode = kLightModeAlways;
            }
        }
        int softVegetation = 0;
        ShaderTagMap::const_iterator options = m_Tags.find(ShaderTags::GetID("REQUIREOPTIONS"));
        // A substring search, so the tag may list other options beside this one.
        if (options != m_Tags.end() && ToUpper(ShaderTags::GetName(options->second)).find("SOFTVEGETATION") != std::string::npos)
            softVegetation = 1;
        // The mode sits in the upper 16 bits and the vegetation flag in bit 0: FORWARDADD with
        // soft vegetation gives (5 << 16) | 1 = 0x50001.
        m_LightModeWord = (mode << 16) | softVegetation;
        return mode;
    }

    // The colour input counts as per vertex when lighting computes it, when
    // a vertex colour is bound to the colour target, or when colour material
    // takes it from the vertices.
    TextureCombiners* Pass::CreateCombiners(const PropertySheet* sheet)
    {
        const bool vertexColor = m_State.lighting != 0 || (m_Channels.targetMask & VertexTargetBit(kVertexTargetColor)) != 0 ||
                                 m_State.colorMaterial != 0;
        return GetGfxDevice().CreateTextureCombiners((int)m_Stages.size(), m_Stages.data(), sheet, vertexColor,
                                                     m_State.separateSpecular != 0);
    }

    bool Pass::IsSupported(const PropertySheet* sheet)
    {
        if (m_Kind == kGrab)
            return gGraphicsCaps.hasRenderToTexture && gGraphicsCaps.npotSupport > 0;
        if (m_Kind != kOrdinary)
            return false;
        if (!m_State.IsSupported())
            return false;
        // Combiners built earlier settle the answer, whatever sheet is passed now.
        if (m_Combiners)
            return true;
        if (!GetGfxDevicePtr())
            return true; // judged by its state alone until a device can build its stages
        m_Combiners = CreateCombiners(sheet);
        return m_Combiners != nullptr;
    }

    TexEnv* Pass::GetStageTexEnv(const ::TextureStage& stage, const PropertySheet* sheet)
    {
        TexEnv* env = GetTexEnvProperty(sheet, stage.texturePropertyName, 5);
        // This changes the texture environment held by the sheet, not a copy. A matrix name of -1
        // means the stage has no matrix property.
        if (env && stage.matrixName != -1)
            env->SetMatrixProperty(stage.matrixName);
        return env;
    }

    const ChannelAssigns* Pass::ApplyPass(const PropertySheet* sheet)
    {
        if (m_Kind == kGrab)
        {
            // A grab draws no geometry, so there are no channels to return.
            ApplyGrab();
            return nullptr;
        }
        if (m_Kind != kOrdinary)
            return nullptr;
        m_State.Apply(sheet);
        // Needed when IsSupported never ran or ran without a device, in which case it built
        // nothing.
        if (!m_Combiners)
            m_Combiners = CreateCombiners(sheet);
        // The device only passes the sheet through to the stage resolver.
        GetGfxDevice().SetTextureCombiners(m_Combiners, const_cast<PropertySheet*>(sheet));
        return &m_Channels;
    }

    void Pass::GetChannelAssigns(ChannelAssigns& out, const PropertySheet* sheet)
    {
        // With no target bound, the channels are derived from the fixed-function state and the
        // stages.
        if (m_Channels.targetMask == 0)
            ComputeFixedFunctionChannels(sheet);
        else if (m_Channels.targetMask & (1u << 4))
        {
            // "All texture coordinates" expands once into the stages that use
            // plain coordinates; the expansion stays in the pass.
            const int channel = m_Channels.sourceForTarget[4];
            // Stage i owns target 5 + i. If stages 0 and 2 use plain coordinates, the channel
            // bound to target 4 moves to targets 5 and 7. Stages past the last target are left
            // out.
            for (size_t i = 0; i < m_Stages.size(); ++i)
            {
                const TexEnv* env = sheet ? sheet->FindTexEnv(m_Stages[i].texturePropertyName) : nullptr;
                if (env && env->GetTexGen() == 0 && 5 + (int)i < kChannelAssignTargetCount)
                    m_Channels.Bind(channel, 5 + (int)i);
            }
            m_Channels.Unbind(4);
        }
        // Adds to what the caller has collected, so one set of channels can serve several passes.
        out.MergeFrom(m_Channels);
    }

    void Pass::ComputeFixedFunctionChannels(const PropertySheet* sheet)
    {
        m_Channels.Bind(0, 1);
        if (m_State.lighting)
            m_Channels.Bind(1, 3);
        if (m_State.colorMaterial != 0)
            m_Channels.Bind(2, 2);
        for (size_t i = 0; i < m_Stages.size(); ++i)
        {
            int dimension, texGen;
            GetTexEnvInfo(sheet, m_Stages[i].texturePropertyName, dimension, texGen);
            // These modes need the same binding as lighting and no coordinates of their own. Mode
            // 2 needs no binding at all, and the remaining modes read channel 3, so stage 1 binds
            // it to target 6.
            if (texGen == 1 || texGen == 4 || texGen == 5)
                m_Channels.Bind(1, 3);
            else if (texGen == 2)
                continue;
            else if (5 + (int)i < kChannelAssignTargetCount)
                m_Channels.Bind(3, 5 + (int)i);
        }
    }

    void Pass::ApplyGrab()
    {
        if (!gGrabHooks || !gGrabHooks->grab)
            return;
        Texture* texture = nullptr;
        int name = m_GrabTextureName;
        if (name == -1)
        {
            // The default texture is given back and grabbed anew each time such a pass is applied,
            // unlike a named one, which is reused while it stays listed.
            if (gDefaultGrabTexture && gGrabHooks->release)
                gGrabHooks->release(gDefaultGrabTexture);
            gDefaultGrabTexture = texture = gGrabHooks->grab(nullptr);
            name = GrabTextureID();
        }
        else
        {
            bool listed = false;
            for (std::pair<int, Texture*>& entry : gNamedGrabTextures)
                if (entry.first == name)
                {
                    listed = true;
                    texture = entry.second; // grabbed once a frame; an entry without one counts as absent
                    // The new texture is stored in the existing entry, so a name never gets a
                    // second one.
                    if (!texture)
                        texture = entry.second = gGrabHooks->grab(nullptr);
                }
            if (!listed)
            {
                texture = gGrabHooks->grab(nullptr);
                gNamedGrabTextures.push_back(std::make_pair(name, texture));
            }
        }
        if (!texture || !GetGlobalProperties())
            return;
        texture->SetFilterMode(1);
        // Resets the texture's transform, so the hook's matrix must be set after this call.
        // Without a matrix from the hook the reset transform stays in use.
        SetGlobalTextureAndResetTransform(texture, FastPropertyName::FromIndex(name));
        TexEnv* env = GetGlobalProperties()->FindTexEnv(name);
        float matrix[16];
        if (env && gGrabHooks->textureMatrix && gGrabHooks->textureMatrix(matrix))
        {
            Matrix4x4f m;
            memcpy(m.GetPtr(), matrix, sizeof(matrix));
            env->SetMatrix(m);
            env->SetTexGen(3);
        }
    }

    void Pass::ReleaseGrabTextures()
    {
        if (gGrabHooks && gGrabHooks->release)
        {
            if (gDefaultGrabTexture)
                gGrabHooks->release(gDefaultGrabTexture);
            for (std::pair<int, Texture*>& entry : gNamedGrabTextures)
                if (entry.second)
                    gGrabHooks->release(entry.second);
        }
        // The pointers are cleared after the release so that no later grab reuses or releases them
        // again.
        ForgetGrabTextures();
    }

    // Drops the pointers without releasing the textures. The next pass that uses a name then grabs
    // it afresh.
    void Pass::ForgetGrabTextures()
    {
        gDefaultGrabTexture = nullptr;
        gNamedGrabTextures.clear();
    }
}
