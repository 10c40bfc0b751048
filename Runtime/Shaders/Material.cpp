/*
 * Keeps a material's property values in two forms: the saved values, which are serialized, and a
 * working sheet, which passes read when drawing. BuildProperties makes the sheet on first use by
 * copying the shader's defaults and laying the saved values over them, and it picks up the render
 * queue and links the material to its shader's user list on the way. The property setters write to
 * the sheet and, where the name is already saved, to the saved value too. Changing the shader or
 * waking the object drops the sheet, so anything held only there is gone at the next build.
 */
#include "Runtime/Shaders/Material.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

using Shading::PropertySheet;

IMPLEMENT_CLASS_NS(Vexel, Material)
IMPLEMENT_OBJECT_SERIALIZE(Vexel::Material)

// --- Saved properties -------------------------------------------------------

void VexelPropertySheet::InitFromShaderDefaults(const PropertySheet& defaults)
{
    for (const auto& f : defaults.GetFloats())
        m_Floats.insert(std::make_pair(FastPropertyName::FromIndex(f.first), f.second));
    // The loop variables must stay references, because a texture's own vectors are recognised by
    // their address in the sheet and a copy would never match.
    for (const auto& v : defaults.GetVectors())
    {
        // A texture's own scale-offset and texel-size vectors are not colours.
        bool textureVector = false;
        for (const auto& t : defaults.GetTexEnvs())
            if (t.second.scaleOffsetValue == &v.second || t.second.texelSizeValue == &v.second)
                textureVector = true;
        if (!textureVector)
            m_Colors.insert(std::make_pair(FastPropertyName::FromIndex(v.first),
                                           ColorRGBAf(v.second.x, v.second.y, v.second.z, v.second.w)));
    }
    for (const auto& t : defaults.GetTexEnvs())
    {
        // A texture that is already saved keeps its entry, placement included.
        const FastPropertyName name = FastPropertyName::FromIndex(t.first);
        if (m_TexEnvs.count(name))
            continue;
        // Only the placement is taken from the defaults, not the texture. Scale comes from the
        // matrix diagonal and offset from column 3, so 2 at (0,0) and 0.5 at (0,3) give an x scale
        // of 2 and an x offset of 0.5.
        VexelTexEnv saved;
        const Matrix4x4f& m = t.second.texEnv->GetMatrix();
        saved.m_Scale = Vector2f(m.Get(0, 0), m.Get(1, 1));
        saved.m_Offset = Vector2f(m.Get(0, 3), m.Get(1, 3));
        m_TexEnvs.insert(std::make_pair(name, saved));
    }
}

// Only names the sheet already has are written. Saved values for other names are passed over but
// stay saved, so they take effect again under a shader that declares them.
void VexelPropertySheet::ApplyTo(PropertySheet& sheet) const
{
    // Matches are gathered first and written after the walk, so no setter runs on the sheet while
    // its containers are being iterated. Vectors and textures below follow the same pattern.
    std::vector<std::pair<int, float>> floats;
    for (const auto& f : sheet.GetFloats())
    {
        Floats::const_iterator saved = m_Floats.find(FastPropertyName::FromIndex(f.first));
        if (saved != m_Floats.end())
            floats.push_back(std::make_pair(f.first, saved->second));
    }
    for (const auto& f : floats)
        sheet.SetFloat(f.first, f.second);

    std::vector<std::pair<int, Vector4f>> vectors;
    for (const auto& v : sheet.GetVectors())
    {
        Colors::const_iterator saved = m_Colors.find(FastPropertyName::FromIndex(v.first));
        if (saved != m_Colors.end())
            vectors.push_back(std::make_pair(v.first, Vector4f(saved->second.r, saved->second.g, saved->second.b, saved->second.a)));
    }
    for (const auto& v : vectors)
        sheet.SetVector(v.first, v.second);

    std::vector<int> textures;
    for (const auto& t : sheet.GetTexEnvs())
        textures.push_back(t.first);
    for (int id : textures)
    {
        TexEnvs::const_iterator saved = m_TexEnvs.find(FastPropertyName::FromIndex(id));
        // Without a saved entry the texture and placement from the shader's defaults stand.
        if (saved == m_TexEnvs.end())
            continue;
        const VexelTexEnv& env = saved->second;
        sheet.SetTextureWithPlacement(id, env.m_Texture, env.m_Scale.x, env.m_Scale.y, env.m_Offset.x, env.m_Offset.y,
                                      env.pivot.x, env.pivot.y, env.rotation);
    }
}

// --- Override blocks --------------------------------------------------------

void PropertyOverrideBlock::AddFloat(int name, float v)
{
    // The empty initialiser zeroes all sixteen values, so the fifteen a float does not use are
    // defined. Entries are appended without a search for the same name, and
    // ApplyPropertyOverrideBlock applies them in this order.
    Entry e = {};
    e.name = name;
    e.kind = 0;
    e.values[0] = v;
    entries.push_back(e);
}

void PropertyOverrideBlock::AddVector(int name, const Vector4f& v)
{
    Entry e = {};
    e.name = name;
    e.kind = 1;
    e.values[0] = v.x;
    e.values[1] = v.y;
    e.values[2] = v.z;
    e.values[3] = v.w;
    entries.push_back(e);
}

void PropertyOverrideBlock::AddMatrix(int name, const Matrix4x4f& m)
{
    Entry e = {};
    e.name = name;
    e.kind = 2;
    // Copies all sixteen floats in the matrix's own memory order. ApplyPropertyOverrideBlock
    // copies them back the same way, so the order need not be known here.
    memcpy(e.values, m.GetPtr(), sizeof(e.values));
    entries.push_back(e);
}

// --- Material ---------------------------------------------------------------

namespace Vexel
{
    namespace
    {
        // Created by the first GetDefaultMaterial call and cleared by the destructor, so a call
        // after its destruction makes a new one instead of returning a dangling pointer.
        Material* gDefaultMaterial = nullptr;
    }

    // Queue 2000 holds only until the first build, which takes the shader's queue. Owner 0 marks a
    // material that is no renderer's copy.
    Material::Material(BaseAllocator* allocator, ObjectCreationMode mode)
        : Super(allocator, mode), m_Properties(nullptr), m_RenderQueue(2000), m_Owner(0), m_ShaderUserNode(this)
    {
    }

    Material::~Material()
    {
        DropProperties();
        if (gDefaultMaterial == this)
            gDefaultMaterial = nullptr;
    }

    // Deletes the sheet and leaves the shader's user list together, so a material without a sheet
    // is normally unlinked as well. The next EnsureProperties restores both.
    void Material::DropProperties()
    {
        delete m_Properties;
        m_Properties = nullptr;
        m_ShaderUserNode.RemoveFromList();
    }

    void Material::WakeUp(int mode)
    {
        Super::WakeUp(mode);
        // Loading may have replaced the shader or the saved values, so a sheet built earlier can
        // no longer be relied on.
        DropProperties();
    }

    Shader* Material::GetShader() const
    {
        Shader* shader = m_Shader;
        return shader ? shader : Shader::GetDefault();
    }

    void Material::SetShader(Shader* shader)
    {
        m_Shader = shader;
        // The saved values stay, so those the new shader also declares carry over at the next
        // build.
        DropProperties();
    }

    void Material::BuildProperties()
    {
        // Frees the old sheet and unlinks the node before both are set again below.
        DropProperties();
        Shader* own = m_Shader;
        Shader* shader = own ? own : Shader::GetDefault();
        // A shader that has no run-time object is replaced by the default one, so a sheet can
        // still be built.
        Shading::IntShader* object = shader->GetShaderObject() ? shader->GetShaderObject() : Shader::GetDefaultShaderObject();
        // Bit 31 marks a queue set by script. SetCustomRenderQueue(3000) stores 0x80000BB8, which
        // this test leaves alone, and GetActualRenderQueue masks it back to 3000. Without the bit
        // the shader's queue is taken again at each build.
        if (!(m_RenderQueue & (int)0x80000000))
            m_RenderQueue = object->GetRenderQueue();
        m_Properties = object->CreateDefaultPropertiesCopy();
        // Must follow the copy of the defaults, since ApplyTo only overwrites names that are
        // already in the sheet.
        m_SavedProperties.ApplyTo(*m_Properties);
        // Only a shader of the material's own gets it as a user; one drawing with the fallback
        // shader is not linked.
        if (own)
            own->AddMaterialUser(m_ShaderUserNode);
    }

    void Material::ResetToDefaults()
    {
        Super::ResetToDefaults();
        DropProperties();
        // Cleared before the refill because InitFromShaderDefaults skips textures that are already
        // saved. A queue set by script is not touched here and survives the reset.
        m_SavedProperties = VexelPropertySheet();
        Shader* shader = GetShader();
        Shading::IntShader* object = shader->GetShaderObject() ? shader->GetShaderObject() : Shader::GetDefaultShaderObject();
        m_SavedProperties.InitFromShaderDefaults(*object->GetDefaultProperties());
        BuildProperties();
    }

    int Material::GetRuntimeMemorySize() const
    {
        return (int)sizeof(*this) + (m_Properties ? m_Properties->GetMemoryUsage() : 0);
    }

    Material* Material::CreateMaterial(Shader& shader, int hideFlags)
    {
        Material* material = CreateObjectFromCode<Material>();
        material->SetHideFlags(hideFlags);
        material->SetName(shader.GetParsedName().c_str());
        // Set before ResetToDefaults, which reads the defaults from this shader. WakeUp then drops
        // the sheet that the reset built, and the first use builds it again.
        material->m_Shader = &shader;
        material->ResetToDefaults();
        material->WakeUp(0);
        return material;
    }

    Material* Material::GetDefaultMaterial()
    {
        if (!gDefaultMaterial)
        {
            gDefaultMaterial = CreateObjectFromCode<Material>();
            gDefaultMaterial->SetHideFlags(13);
            // No shader has been assigned, so GetShader supplies the default one and the saved
            // values come from its defaults.
            gDefaultMaterial->ResetToDefaults();
            gDefaultMaterial->WakeUp(0);
        }
        return gDefaultMaterial;
    }

    Material* Material::GetInstantiatedMaterial(Material* material, Object* renderer, bool allowInEditMode)
    {
        if (!material)
            material = dynamic_vexel_cast<Material>(GetBuiltinMaterial("Default-Diffuse.mat"));
        if (!material)
            return nullptr; // no built-in resources
        const int owner = renderer ? renderer->GetInstanceID() : 0;
        // A copy already made for this renderer is returned as it is, so repeated calls do not
        // pile up copies. With a null renderer the owner is 0, which also matches a shared
        // material and returns it uncopied.
        if (material->m_Owner == owner)
            return material;
        Material* copy = CreateObjectFromCode<Material>();
        copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
        copy->m_Shader = material->m_Shader;
        copy->m_Owner = owner;
        // Copied with bit 31, so a queue set by script holds for the copy as well.
        copy->m_RenderQueue = material->m_RenderQueue;
        copy->m_SavedProperties = material->m_SavedProperties;
        // The sheet is copied, not rebuilt, so that values which exist only in it, such as applied
        // override blocks, reach the copy. Calling WakeUp on the copy would throw them away.
        if (material->m_Properties)
            copy->m_Properties = new PropertySheet(*material->m_Properties);
        // A copy without a sheet still belongs to its shader: a shader that
        // changes must reach every material that draws with it.
        if (Shader* shader = copy->m_Shader)
            shader->AddMaterialUser(copy->m_ShaderUserNode);
        return copy;
    }

    int Material::GetPassCount()
    {
        // Counts the first subshader only, the one SetPass draws with. A shader without a run-time
        // object counts 0 passes here, although BuildProperties would use the default object for
        // its values.
        Shader* shader = GetShader();
        Shading::IntShader* object = shader->GetShaderObject();
        if (!object || object->GetSubShaders().empty())
            return 0;
        return object->GetSubShaders()[0]->GetPassCount();
    }

    const ChannelAssigns* Material::SetPass(int passIndex)
    {
        return SetPassWithShader(passIndex, GetShader(), 0);
    }

    // The shader may differ from the material's own: its pass is applied, but the values come from
    // this material's sheet. Null means there is nothing to draw with, either because an index is
    // out of range or because ApplyPass itself returned null.
    const ChannelAssigns* Material::SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex)
    {
        EnsureProperties();
        Shading::IntShader* object = shader ? shader->GetShaderObject() : nullptr;
        if (!object || subShaderIndex < 0 || subShaderIndex >= (int)object->GetSubShaders().size())
            return nullptr;
        Shading::SubShader* sub = object->GetSubShaders()[subShaderIndex];
        if (passIndex < 0 || passIndex >= sub->GetPassCount())
            return nullptr;
        return sub->GetPass(passIndex)->ApplyPass(m_Properties);
    }

    void Material::SetFloat(int name, float value)
    {
        EnsureProperties();
        // The saved value changes only if the name is already saved. Otherwise the new value lives
        // in the sheet alone and is lost when the sheet is dropped. The other setters below work
        // the same way.
        VexelPropertySheet::Floats::iterator it = m_SavedProperties.m_Floats.find(FastPropertyName::FromIndex(name));
        if (it != m_SavedProperties.m_Floats.end())
            it->second = value;
        m_Properties->SetFloat(name, value);
    }

    void Material::SetColor(int name, const ColorRGBAf& color)
    {
        EnsureProperties();
        VexelPropertySheet::Colors::iterator it = m_SavedProperties.m_Colors.find(FastPropertyName::FromIndex(name));
        if (it != m_SavedProperties.m_Colors.end())
            it->second = color;
        // The sheet has no colour type, so r, g, b and a are stored as x, y, z and w. GetColor
        // reverses this.
        m_Properties->SetVector(name, Vector4f(color.r, color.g, color.b, color.a));
    }

    void Material::SetColorIndexed(int name, int index, float value)
    {
        // Checked before EnsureProperties, so a bad index neither builds a sheet nor writes past
        // the fourth component.
        if (index < 0 || index > 3)
            return;
        EnsureProperties();
        VexelPropertySheet::Colors::iterator it = m_SavedProperties.m_Colors.find(FastPropertyName::FromIndex(name));
        // Indexing from r relies on the colour's four floats lying next to each other in r, g, b,
        // a order; index 2 is b.
        if (it != m_SavedProperties.m_Colors.end())
            (&it->second.r)[index] = value;
        m_Properties->SetVectorComponent(name, index, value);
    }

    void Material::SetTexture(int name, Texture* texture)
    {
        EnsureProperties();
        VexelPropertySheet::TexEnvs::iterator it = m_SavedProperties.m_TexEnvs.find(FastPropertyName::FromIndex(name));
        if (it != m_SavedProperties.m_TexEnvs.end())
            it->second.m_Texture = texture;
        m_Properties->SetTexture(name, texture);
    }

    void Material::SetTextureScale(int name, const Vector2f& scale)
    {
        EnsureProperties();
        VexelPropertySheet::TexEnvs::iterator it = m_SavedProperties.m_TexEnvs.find(FastPropertyName::FromIndex(name));
        if (it != m_SavedProperties.m_TexEnvs.end())
            it->second.m_Scale = scale;
        m_Properties->SetTextureScale(name, scale.x, scale.y);
    }

    void Material::SetTextureOffset(int name, const Vector2f& offset)
    {
        EnsureProperties();
        VexelPropertySheet::TexEnvs::iterator it = m_SavedProperties.m_TexEnvs.find(FastPropertyName::FromIndex(name));
        if (it != m_SavedProperties.m_TexEnvs.end())
            it->second.m_Offset = offset;
        m_Properties->SetTextureOffset(name, offset.x, offset.y);
    }

    void Material::SetTextureRotation(int name, float degrees)
    {
        EnsureProperties();
        VexelPropertySheet::TexEnvs::iterator it = m_SavedProperties.m_TexEnvs.find(FastPropertyName::FromIndex(name));
        if (it != m_SavedProperties.m_TexEnvs.end())
            it->second.rotation = degrees;
        m_Properties->SetTextureRotation(name, degrees);
    }

    void Material::SetTextureScaleOffsetIndexed(int name, int index, float value)
    {
        if (index < 0 || index > 3)
            return;
        EnsureProperties();
        VexelPropertySheet::TexEnvs::iterator it = m_SavedProperties.m_TexEnvs.find(FastPropertyName::FromIndex(name));
        if (it != m_SavedProperties.m_TexEnvs.end())
        {
            // Indices 0 and 1 are the scale's x and y, 2 and 3 the offset's, so index 3 writes
            // m_Offset.y. Both vectors must hold x and y next to each other.
            if (index < 2)
                (&it->second.m_Scale.x)[index] = value;
            else
                (&it->second.m_Offset.x)[index - 2] = value;
        }
        m_Properties->SetTextureScaleOffsetComponent(name, index, value);
    }

    float Material::GetFloat(int name)
    {
        EnsureProperties();
        // Reads the sheet, so shader defaults and override blocks are seen. A name it lacks gives
        // 0.
        const float* f = m_Properties->FindFloat(name);
        return f ? *f : 0.0f;
    }

    ColorRGBAf Material::GetColor(int name)
    {
        EnsureProperties();
        const Vector4f* v = m_Properties->FindVector(name);
        return v ? ColorRGBAf(v->x, v->y, v->z, v->w) : ColorRGBAf(0, 0, 0, 0);
    }

    Texture* Material::GetTexture(int name)
    {
        EnsureProperties();
        // Answers from the saved values, unlike the getters that read the sheet, so a texture set
        // under a name that is not saved comes back as null.
        VexelPropertySheet::TexEnvs::iterator it = m_SavedProperties.m_TexEnvs.find(FastPropertyName::FromIndex(name));
        return it != m_SavedProperties.m_TexEnvs.end() ? (Texture*)it->second.m_Texture : nullptr;
    }

    Vector2f Material::GetTextureScale(int name)
    {
        EnsureProperties();
        const Shading::TexEnv* env = m_Properties->FindTexEnv(name);
        return env ? Vector2f(env->GetScaleX(), env->GetScaleY()) : Vector2f(1, 1);
    }

    bool Material::HasProperty(int name)
    {
        EnsureProperties();
        return m_Properties->HasProperty(name);
    }

    void Material::ApplyPropertyOverrideBlock(const PropertyOverrideBlock& block)
    {
        // Overrides go into the sheet only. The saved values stay as they were, and the next
        // rebuild removes the overrides.
        EnsureProperties();
        // An entry of an unknown kind ends the loop, so the entries after it are not applied.
        for (const PropertyOverrideBlock::Entry& e : block.entries)
        {
            if (e.kind == 0)
                m_Properties->SetFloat(e.name, e.values[0]);
            else if (e.kind == 1)
                m_Properties->SetVector(e.name, Vector4f(e.values[0], e.values[1], e.values[2], e.values[3]));
            else if (e.kind == 2)
            {
                Matrix4x4f m;
                memcpy(m.GetPtr(), e.values, sizeof(e.values));
                m_Properties->SetMatrix(e.name, m);
            }
            else
                break;
        }
    }

    template<class TransferFunction>
    void Material::Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(3);
        // Only the shader and the saved values are stored. The sheet, queue and owner are run-time
        // state, and WakeUp makes sure the sheet is built afresh from what was loaded.
        transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    }
}
