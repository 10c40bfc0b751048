/*
 * Turns a parsed shader into one that can be rendered: it pulls in fallback sub-shaders, drops
 * those that are unsupported, and picks a sub-shader for each of four render paths. The steps
 * build on each other. ResolveFallback appends copies, ResolveDependencies then prunes the whole
 * list and collects vertex channels, and PostLoadSetup stores indices into that list, so changing
 * the list afterwards makes those indices stale. Passes are reference counted and may be shared
 * between sub-shaders, while a sub-shader belongs to one shader.
 */
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Shading
{
    namespace
    {
        ShaderLookupFunction gShaderLookup = nullptr;
    }

    void SetShaderLookup(ShaderLookupFunction lookup) { gShaderLookup = lookup; }

    FoundShader FindShaderByName(const std::string& name)
    {
        // With no lookup installed every name counts as not found, which callers report as a
        // missing fallback or dependency.
        if (gShaderLookup)
            return gShaderLookup(name);
        FoundShader none = { nullptr, 0 };
        return none;
    }

    // --- SubShader -----------------------------------------------------------

    SubShader::SubShader() : m_LOD(0), m_RenderPathMask(0), m_HasForwardAdd(false), m_ForwardAddUsesShadows(false) {}

    // The passes are shared with the source, not duplicated, so each gets one more reference. The
    // path mask and the forward-add flags start empty and need ComputeRenderPathMask on the copy.
    SubShader::SubShader(const SubShader& other)
        : m_Passes(other.m_Passes), m_Tags(other.m_Tags), m_Channels(other.m_Channels), m_LOD(other.m_LOD),
          m_RenderPathMask(0), m_HasForwardAdd(false), m_ForwardAddUsesShadows(false)
    {
        for (Pass* pass : m_Passes)
            pass->Retain();
    }

    SubShader::~SubShader()
    {
        for (Pass* pass : m_Passes)
            pass->Release();
    }

    // Takes over the caller's reference: there is no Retain here, yet the destructor releases the
    // pass.
    void SubShader::AddPass(Pass* pass) { m_Passes.push_back(pass); }

    bool SubShader::HasLightMode(const Pass& pass, ShaderTagID a, ShaderTagID b)
    {
        ShaderTagMap::const_iterator it = pass.GetTags().find(ShaderTags::GetID("LIGHTMODE"));
        return it != pass.GetTags().end() && (it->second == a || it->second == b);
    }

    // More than a query: unsupported shadow caster, shadow collector and VertexLMRGBM passes are
    // removed from the list, and only another kind of unsupported pass makes the sub-shader fail.
    // Passes removed before such a failure stay removed.
    bool SubShader::IsSupported(const PropertySheet* sheet)
    {
        const ShaderTagID caster = ShaderTags::GetID("SHADOWCASTER");
        const ShaderTagID collector = ShaderTags::GetID("SHADOWCOLLECTOR");
        const ShaderTagID rgbm = ShaderTags::GetID("VertexLMRGBM");
        for (size_t i = 0; i < m_Passes.size();)
        {
            Pass* pass = m_Passes[i];
            if (pass->IsSupported(sheet))
            {
                ++i;
                continue;
            }
            if (HasLightMode(*pass, caster, collector) || HasLightMode(*pass, rgbm, rgbm))
            {
                // Only this sub-shader's reference is given up; another sub-shader sharing the
                // pass keeps it. The index stays put because the next pass has moved into this
                // position.
                pass->Release();
                m_Passes.erase(m_Passes.begin() + i);
                continue;
            }
            return false;
        }
        return true;
    }

    void SubShader::ComputeRenderPathMask()
    {
        m_RenderPathMask = 0;
        m_HasForwardAdd = false;
        m_ForwardAddUsesShadows = false;
        bool always = false;
        for (Pass* pass : m_Passes)
        {
            switch (pass->ParseLightMode())
            {
            case kLightModeVertex: m_RenderPathMask |= kPathVertexLit; break;
            case kLightModeVertexLM:
            case kLightModeVertexLMRGBM: m_RenderPathMask |= kPathVertexLM; break;
            case kLightModePrepassBase:
            case kLightModePrepassFinal: m_RenderPathMask |= kPathDeferred; break;
            case kLightModeForwardBase: m_RenderPathMask |= kPathForward; break;
            case kLightModeForwardAdd:
                // A forward-add pass sets no path bit, so by itself it does not make the
                // sub-shader usable for forward rendering.
                m_HasForwardAdd = true;
                m_ForwardAddUsesShadows |= pass->GetState().UsesShadowKeywords();
                break;
            case kLightModeAlways: always = true; break;
            default: break;
            }
        }
        // "Always" passes count only when no other pass has set a path bit; a sub-shader made of
        // them alone serves the vertex-lit and forward paths.
        if (m_RenderPathMask == 0 && always)
            m_RenderPathMask = kPathVertexLit | kPathForward;
    }

    void SubShader::ComputeChannels(const PropertySheet* sheet, ChannelAssigns& out)
    {
        m_Channels = ChannelAssigns();
        for (Pass* pass : m_Passes)
            pass->GetChannelAssigns(m_Channels, sheet);
        out.MergeFrom(m_Channels);
    }

    void SubShader::AddPassesNamed(const SubShader& source, const std::string& name)
    {
        for (Pass* pass : source.m_Passes)
            if (pass->GetName() == name)
            {
                // Both sub-shaders release the pass when destroyed, so the second holder needs its
                // own reference.
                pass->Retain();
                m_Passes.push_back(pass);
            }
    }

    // --- IntShader -----------------------------------------------------------

    IntShader::IntShader()
        : m_RenderQueue(2000), m_MaximumLOD(-1), m_IgnoreProjector(false), m_DefaultProperties(new PropertySheet)
    {
        for (int i = 0; i < 4; ++i)
            m_PathSubShaders[i] = -1;
    }

    IntShader::~IntShader()
    {
        delete m_DefaultProperties;
        for (SubShader* s : m_SubShaders)
            delete s;
    }

    // Takes ownership of the sheet. The old one is deleted first, so the same sheet must not be
    // passed again, and CreateDefaultPropertiesCopy needs it to be non-null.
    void IntShader::SetDefaultProperties(PropertySheet* sheet)
    {
        delete m_DefaultProperties;
        m_DefaultProperties = sheet;
    }

    PropertySheet* IntShader::CreateDefaultPropertiesCopy() const
    {
        return new PropertySheet(*m_DefaultProperties);
    }

    void IntShader::ResolveFallback()
    {
        if (m_FallbackName.empty())
            return;
        FoundShader found = FindShaderByName(m_FallbackName);
        if (!found.shader)
        {
            PrintConsoleMessage("Shader '%s': fallback shader '%s' not found\n", m_Name.c_str(), m_FallbackName.c_str());
            return;
        }
        // Copies go after the shader's own sub-shaders. Since PostLoadSetup takes the first match,
        // a fallback is used only where no earlier sub-shader fits.
        for (SubShader* sub : found.shader->GetSubShaders())
            m_SubShaders.push_back(new SubShader(*sub));
        // Instance ID 0 stands for no object, so there is nothing to record as used.
        if (found.instanceID != 0)
            m_UsedShaders.push_back(found.instanceID);
    }

    void IntShader::ResolveDependencies()
    {
        for (const std::pair<std::string, std::string>& d : m_Dependencies)
        {
            FoundShader found = FindShaderByName(d.second);
            if (found.shader)
            {
                if (found.instanceID != 0)
                    m_UsedShaders.push_back(found.instanceID);
            }
            else
                PrintConsoleMessage("Shader '%s': dependency '%s' shader '%s' not found\n", m_Name.c_str(), d.first.c_str(),
                               d.second.c_str());
        }
        // Walking backwards keeps the indices still to be visited valid when an entry is erased.
        // Fallback copies must already be in the list, or they would escape this check.
        for (int i = (int)m_SubShaders.size() - 1; i >= 0; --i)
            if (!m_SubShaders[i]->IsSupported(m_DefaultProperties))
            {
                delete m_SubShaders[i];
                m_SubShaders.erase(m_SubShaders.begin() + i);
            }
        // The merged result is thrown away; the call is made for the channels each sub-shader
        // stores for itself. It follows the support check because that check may remove passes.
        ChannelAssigns scratch;
        for (SubShader* sub : m_SubShaders)
            sub->ComputeChannels(m_DefaultProperties, scratch);
    }

    void IntShader::PostLoadSetup()
    {
        for (SubShader* sub : m_SubShaders)
            sub->ComputeRenderPathMask();
        // -1 means the shader sets no limit of its own and the global one applies.
        const int maxLOD = m_MaximumLOD == -1 ? GetGlobalMaximumLOD() : m_MaximumLOD;
        for (int path = 0; path < 4; ++path)
        {
            int index = -1;
            // List order decides, not the highest LOD: the first sub-shader within the limit that
            // has the path's bit wins.
            for (size_t i = 0; i < m_SubShaders.size(); ++i)
                if (m_SubShaders[i]->GetLOD() <= maxLOD && (m_SubShaders[i]->GetRenderPathMask() & (1 << path)))
                {
                    index = (int)i;
                    break;
                }
            // Except for path 1, a path loses its choice when an earlier path has picked a
            // sub-shader nearer the front. If path 0 holds 0 and path 2 finds 1, path 2 ends at
            // -1; if path 0 holds 1, path 2 keeps 1.
            if (path != 1 && index != -1)
                for (int earlier = 0; earlier < path; ++earlier)
                    if (m_PathSubShaders[earlier] != -1 && m_PathSubShaders[earlier] < index)
                        index = -1;
            m_PathSubShaders[path] = index;
        }
        // Defaults are restored first so that a repeated call does not keep old values; an unknown
        // queue name leaves 2000 in place.
        m_RenderQueue = 2000;
        m_IgnoreProjector = false;
        if (m_SubShaders.empty())
            return;
        // Only the first sub-shader left after pruning supplies these tags, whichever one a path
        // has chosen.
        const ShaderTagMap& tags = m_SubShaders[0]->GetTags();
        ShaderTagMap::const_iterator queue = tags.find(ShaderTags::GetID("QUEUE"));
        if (queue != tags.end())
        {
            const std::string text = ShaderTags::GetName(queue->second);
            int value;
            if (ParseRenderQueue(text, value))
                m_RenderQueue = value;
            else
                ErrorString("Undefined Queue: '" + text + "'");
        }
        ShaderTagMap::const_iterator projector = tags.find(ShaderTags::GetID("IGNOREPROJECTOR"));
        m_IgnoreProjector = projector != tags.end() && projector->second == ShaderTags::GetID("true");
    }

    // Returns the tag's value ID from the first sub-shader that has the tag, or -1. With firstOnly
    // the search ends after sub-shader 0.
    int IntShader::GetTag(ShaderTagID tag, bool firstOnly) const
    {
        for (size_t i = 0; i < m_SubShaders.size(); ++i)
        {
            ShaderTagMap::const_iterator it = m_SubShaders[i]->GetTags().find(tag);
            if (it != m_SubShaders[i]->GetTags().end())
                return it->second;
            if (firstOnly)
                break;
        }
        return -1;
    }

    // Accepts a queue name in any letter case with an optional offset: "Transparent+100" matches
    // the 3000 entry and gives 3100, "Geometry-1" gives 1999. On failure queue is left unchanged.
    bool ParseRenderQueue(const std::string& text, int& queue)
    {
        static const struct { const char* name; int value; } kQueues[] = {
            { "BACKGROUND", 1000 }, { "GEOMETRY", 2000 }, { "ALPHATEST", 2450 }, { "TRANSPARENT", 3000 }, { "OVERLAY", 4000 },
        };
        const std::string upper = ToUpper(text);
        for (const auto& q : kQueues)
        {
            const size_t length = strlen(q.name);
            // No name in the table is the beginning of another, so the order of the entries does
            // not matter. Text shorter than the name never matches.
            if (upper.compare(0, length, q.name) != 0)
                continue;
            if (upper.size() == length)
            {
                queue = q.value;
                return true;
            }
            const char* rest = upper.c_str() + length;
            char* end = nullptr;
            // strtol sets errno on overflow but does not clear it on success, so an old ERANGE
            // would reject a good offset.
            errno = 0;
            long offset = strtol(rest, &end, 10);
            // No digits follow the name, as in "Geometry+" or "GeometryX"; no other entry can
            // match, so the result is false.
            if (end == rest)
                continue;
            // A sum outside the queue range (or one that sets bit 31, which marks
            // queues set by scripts) is no queue.
            const long long sum = (long long)q.value + (long long)offset;
            if (errno == ERANGE || sum < 0 || sum > 0x7FFFFFFF)
                return false;
            queue = (int)sum;
            return true;
        }
        return false;
    }
}
