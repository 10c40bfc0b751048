/*
 * Stores shader property values by ID and resolves them for drawing, falling back from the
 * caller's sheet to the process-wide one and then to a default. Setting a texture updates its
 * environment and, through pointers kept in the texture record, the "_ST" and "_TexelSize" vectors
 * that go with it. The free look-up functions send built-in IDs straight to the graphics device
 * and search the sheets for the others. The global sheet and the shared environments are
 * file-level state: InitShading has to run before the global sheet takes part in look-ups, and
 * CleanupShading frees what was made.
 */
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <string>

namespace Shading
{
    // Switched on as the last step of InitShading and off as the first of CleanupShading, so the
    // global sheet exists between the two calls.
    void InstallShaderStageResolver(bool install);

    namespace
    {
        PropertySheet* gGlobalProperties = nullptr;
        // Indexed by dimension, 0 to 5; the look-ups below treat 5 as "any dimension".
        TexEnv* gDefaultTexEnvs[6] = {};
        TexEnv* gBuiltinTexEnvs[kShaderTexEnvCount] = {};
        bool gShadingInitialized = false;
        // The largest int, so no LOD value exceeds the limit until a lower one is set.
        int gGlobalMaximumLOD = 2147483647;

        // -1 marks a missing name. Read as unsigned it is 0xFFFFFFFF and would pass the range
        // test, so it is excluded first. A built-in ID carries a kind and a slot in its bits,
        // which the next two functions extract.
        bool IsBuiltinID(int id) { return id != -1 && (unsigned)id >= 0x40000000u; }
        int BuiltinKind(int id) { return id & kFastPropertyBuiltinMask; }
        int BuiltinSlot(int id) { return id & kFastPropertyIndexMask; }

        // The device's built-in vector a "_ST"/"_TexelSize" name may denote.
        Vector4f* BuiltinVector(const std::string& name)
        {
            int slot;
            // Without a device there is no built-in storage to point at; null makes
            // CreateTextureVectors use the sheet's own vector map instead.
            if (!FindBuiltinVectorParam(name.c_str(), &slot) || !GetGfxDevicePtr())
                return nullptr;
            // The slot's floats are viewed in place, so a write through this pointer changes the
            // device's value directly.
            return reinterpret_cast<Vector4f*>(GetGfxDevice().GetBuiltinParamValues().vectors[slot]);
        }
    }

    // A texture record holds an owned environment and pointers into its own sheet's vector map, so
    // it cannot be copied member by member: each environment is cloned and the vector addresses
    // are found again for this sheet.
    PropertySheet::PropertySheet(const PropertySheet& other)
        : m_Floats(other.m_Floats), m_Vectors(other.m_Vectors), m_Matrices(other.m_Matrices)
    {
        for (TexEnvs::const_iterator it = other.m_TexEnvs.begin(); it != other.m_TexEnvs.end(); ++it)
        {
            TextureProperty copy;
            copy.texEnv = new TexEnv(*it->second.texEnv);
            copy.scaleOffsetValue = nullptr;
            copy.texelSizeValue = nullptr;
            // m_Vectors is already copied at this point, so this finds the existing entries and
            // takes their addresses in the new map; only missing names receive default values.
            CreateTextureVectors(it->first, copy);
            if (copy.scaleOffsetValue && it->second.scaleOffsetValue)
                *copy.scaleOffsetValue = *it->second.scaleOffsetValue;
            if (copy.texelSizeValue && it->second.texelSizeValue)
                *copy.texelSizeValue = *it->second.texelSizeValue;
            m_TexEnvs[it->first] = copy;
        }
    }

    // Only the environments are owned by the records. The vectors belong to m_Vectors or to the
    // device and must not be deleted here.
    PropertySheet::~PropertySheet()
    {
        for (TexEnvs::iterator it = m_TexEnvs.begin(); it != m_TexEnvs.end(); ++it)
            delete it->second.texEnv;
    }

    // Index 0 to 3 selects x, y, z or w; other indexes are ignored. An unknown ID starts from
    // zero, so setting index 2 to 5 stores (0, 0, 5, 0). The indexing relies on the four floats
    // lying one after another from x.
    void PropertySheet::SetVectorComponent(int id, int index, float value)
    {
        if (index < 0 || index > 3)
            return;
        Vectors::iterator it = m_Vectors.find(id);
        if (it == m_Vectors.end())
            it = m_Vectors.insert(std::make_pair(id, Vector4f(0, 0, 0, 0))).first;
        (&it->second.x)[index] = value;
    }

    bool PropertySheet::SetMatrix(int id, const Matrix4x4f& value)
    {
        // The insert leaves an existing entry alone and reports that in the flag, so one search
        // serves both the update and the return value.
        std::pair<Matrices::iterator, bool> r = m_Matrices.insert(std::make_pair(id, value));
        if (!r.second)
            r.first->second = value;
        return r.second;
    }

    // Fills whichever of the two pointers is null and leaves a set one alone. For a property
    // "_MainTex" the names are "_MainTex_ST" and "_MainTex_TexelSize". A name the device knows as
    // built-in points at the device's vector, any other at an entry of this sheet.
    void PropertySheet::CreateTextureVectors(int id, TextureProperty& property)
    {
        const std::string base = FastPropertyName::GetName(id);
        const std::string stName = base + "_ST";
        const std::string texelName = base + "_TexelSize";
        if (!property.scaleOffsetValue)
        {
            property.scaleOffsetValue = BuiltinVector(stName);
            if (!property.scaleOffsetValue)
            {
                int stID = FastPropertyName(stName.c_str()).index;
                // The insert keeps a value stored earlier under this name, for example by
                // SetVector; (1, 1, 0, 0), scale one and no offset, applies only to a new entry.
                property.scaleOffsetValue = &m_Vectors.insert(std::make_pair(stID, Vector4f(1, 1, 0, 0))).first->second;
            }
        }
        if (!property.texelSizeValue)
        {
            property.texelSizeValue = BuiltinVector(texelName);
            if (!property.texelSizeValue)
            {
                int texelID = FastPropertyName(texelName.c_str()).index;
                property.texelSizeValue = &m_Vectors.insert(std::make_pair(texelID, Vector4f(1, 1, 1, 1))).first->second;
            }
        }
    }

    // The returned reference points into the map and survives later insertions. A new record gets
    // its environment and both vectors before it is inserted.
    TextureProperty& PropertySheet::GetOrCreateTextureProperty(int id)
    {
        TexEnvs::iterator it = m_TexEnvs.find(id);
        if (it != m_TexEnvs.end())
            return it->second;
        TextureProperty property;
        property.texEnv = new TexEnv();
        property.scaleOffsetValue = nullptr;
        property.texelSizeValue = nullptr;
        CreateTextureVectors(id, property);
        return m_TexEnvs.insert(std::make_pair(id, property)).first->second;
    }

    void PropertySheet::SetTexEnv(int id, TexEnv* env)
    {
        TexEnvs::iterator it = m_TexEnvs.find(id);
        if (it != m_TexEnvs.end())
        {
            // Pointers to the old environment that FindTexEnv or SetTexture handed out end here.
            // The record keeps its vector pointers, which do not depend on the environment.
            delete it->second.texEnv;
            it->second.texEnv = env;
            return;
        }
        TextureProperty property;
        property.texEnv = env;
        property.scaleOffsetValue = nullptr;
        property.texelSizeValue = nullptr;
        CreateTextureVectors(id, property);
        m_TexEnvs.insert(std::make_pair(id, property));
    }

    // The texture must not be null; the callers deal with that case first. The scale is multiplied
    // by the environment's UV scale but the offset is not: scale 2 with UV scale 0.5 and offset
    // 0.25 gives 1 and 0.25.
    void PropertySheet::UpdateTextureVectors(TextureProperty& property, Texture* texture)
    {
        const TexEnv& env = *property.texEnv;
        if (property.scaleOffsetValue)
            *property.scaleOffsetValue = Vector4f(env.GetScaleX() * env.GetUVScaleX(), env.GetScaleY() * env.GetUVScaleY(),
                                                  env.GetOffsetX(), env.GetOffsetY());
        if (property.texelSizeValue)
            *property.texelSizeValue = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                                                (float)texture->GetDataWidth(), (float)texture->GetDataHeight());
    }

    void PropertySheet::CheckDimension(int id, const TexEnv& env, Texture* texture)
    {
        // A declared dimension of 5 accepts every texture. Any other mismatch is only logged: the
        // callers bind the texture before checking, and it stays bound.
        if (env.GetDeclaredDimension() == 5 || env.GetDeclaredDimension() == texture->GetDimension())
            return;
        char message[512];
        snprintf(message, sizeof(message),
                 "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                 GetTextureDimensionName(texture->GetDimension()), GetTextureDimensionName(env.GetDeclaredDimension()),
                 FastPropertyName::GetName(id));
        ErrorString(message);
    }

    TexEnv* PropertySheet::SetTexture(int id, Texture* texture)
    {
        TextureProperty& property = GetOrCreateTextureProperty(id);
        TexEnv& env = *property.texEnv;
        // Unbinding keeps the property and its environment, so pointers to them remain good. The
        // vectors go back to the values a new property would get.
        if (!texture)
        {
            env.SetTexture(0, 0, nullptr);
            if (property.scaleOffsetValue)
                *property.scaleOffsetValue = Vector4f(1, 1, 0, 0);
            if (property.texelSizeValue)
                *property.texelSizeValue = Vector4f(1, 1, 1, 1);
            return &env;
        }
        CreateTextureVectors(id, property);
        env.SetTexture(texture->GetTextureID(), texture->GetDimension(), texture);
        UpdateTextureVectors(property, texture);
        CheckDimension(id, env, texture);
        return &env;
    }

    TexEnv* PropertySheet::SetTextureWithPlacement(int id, Texture* texture, float scaleX, float scaleY, float offsetX,
                                                   float offsetY, float pivotX, float pivotY, float rotation)
    {
        // Without a texture the placement arguments are dropped and the property is reset as in a
        // plain unbind.
        if (!texture)
            return SetTexture(id, nullptr);
        TextureProperty& property = GetOrCreateTextureProperty(id);
        TexEnv& env = *property.texEnv;
        CreateTextureVectors(id, property);
        env.SetTexture(texture->GetTextureID(), texture->GetDimension(), texture);
        env.SetOffset(offsetX, offsetY);
        env.SetScale(scaleX, scaleY);
        env.SetPivot(pivotX, pivotY);
        env.SetRotation(rotation);
        // Has to follow the offset and scale setters, because it copies both into the "_ST"
        // vector. Pivot and rotation have no component there and stay in the environment alone.
        UpdateTextureVectors(property, texture);
        CheckDimension(id, env, texture);
        return &env;
    }

    // The environment receives the scale as given, the shader's vector the product with the UV
    // scale, as in UpdateTextureVectors. The offset in z and w is left alone.
    void PropertySheet::SetTextureScale(int id, float x, float y)
    {
        TextureProperty& property = GetOrCreateTextureProperty(id);
        property.texEnv->SetScale(x, y);
        if (property.scaleOffsetValue)
        {
            property.scaleOffsetValue->x = x * property.texEnv->GetUVScaleX();
            property.scaleOffsetValue->y = y * property.texEnv->GetUVScaleY();
        }
    }

    void PropertySheet::SetTextureOffset(int id, float x, float y)
    {
        TextureProperty& property = GetOrCreateTextureProperty(id);
        property.texEnv->SetOffset(x, y);
        if (property.scaleOffsetValue)
        {
            property.scaleOffsetValue->z = x;
            property.scaleOffsetValue->w = y;
        }
    }

    // Indexes 0 and 1 are the scale, 2 and 3 the offset. With a UV scale of 0.5 in x, setting
    // index 0 to 4 passes 4 to the environment but writes 2 to the vector; setting index 2 to 4
    // uses 4 for both.
    void PropertySheet::SetTextureScaleOffsetComponent(int id, int index, float value)
    {
        if (index < 0 || index > 3)
            return;
        TextureProperty& property = GetOrCreateTextureProperty(id);
        property.texEnv->SetScaleOffsetComponent(index, value);
        if (property.scaleOffsetValue)
        {
            float v = value;
            if (index == 0)
                v *= property.texEnv->GetUVScaleX();
            else if (index == 1)
                v *= property.texEnv->GetUVScaleY();
            (&property.scaleOffsetValue->x)[index] = v;
        }
    }

    void PropertySheet::SetTextureRotation(int id, float degrees)
    {
        GetOrCreateTextureProperty(id).texEnv->SetRotation(degrees);
    }

    // Returns a pointer so that a stored 0 can be told from a missing entry. Like the other Find
    // methods it searches this sheet only, without fallback.
    const float* PropertySheet::FindFloat(int id) const
    {
        Floats::const_iterator it = m_Floats.find(id);
        return it != m_Floats.end() ? &it->second : nullptr;
    }

    const Vector4f* PropertySheet::FindVector(int id) const
    {
        Vectors::const_iterator it = m_Vectors.find(id);
        return it != m_Vectors.end() ? &it->second : nullptr;
    }

    const Matrix4x4f* PropertySheet::FindMatrix(int id) const
    {
        Matrices::const_iterator it = m_Matrices.find(id);
        return it != m_Matrices.end() ? &it->second : nullptr;
    }

    TexEnv* PropertySheet::FindTexEnv(int id) const
    {
        TexEnvs::const_iterator it = m_TexEnvs.find(id);
        return it != m_TexEnvs.end() ? it->second.texEnv : nullptr;
    }

    const TextureProperty* PropertySheet::FindTextureProperty(int id) const
    {
        TexEnvs::const_iterator it = m_TexEnvs.find(id);
        return it != m_TexEnvs.end() ? &it->second : nullptr;
    }

    // Setting a texture can make its "_ST" and "_TexelSize" names count as present too, since
    // their vectors normally live in m_Vectors.
    bool PropertySheet::HasProperty(int id) const
    {
        return m_Floats.count(id) || m_Vectors.count(id) || m_Matrices.count(id) || m_TexEnvs.count(id);
    }

    // An estimate: it counts the stored values and the environments, not the maps' own node
    // overhead or memory the environments allocate.
    int PropertySheet::GetMemoryUsage() const
    {
        return (int)(sizeof(*this) + m_Floats.size() * sizeof(Floats::value_type) +
                     m_Vectors.size() * sizeof(Vectors::value_type) + m_Matrices.size() * sizeof(Matrices::value_type) +
                     m_TexEnvs.size() * (sizeof(TexEnvs::value_type) + sizeof(TexEnv)));
    }

    // A built-in ID is answered by the device or with 0 and never reaches the sheets. For a
    // built-in vector the result is its first component.
    float GetFloatProperty(const PropertySheet* sheet, int id)
    {
        if (id == -1)
            return 0.0f;
        if (IsBuiltinID(id))
        {
            // The slot comes straight from the ID's bits, so it is checked against the table size
            // before it is used as an index.
            if (BuiltinKind(id) == kFastPropertyBuiltinVector && BuiltinSlot(id) < kShaderVecCount && GetGfxDevicePtr())
                return GetGfxDevice().GetBuiltinParamValues().vectors[BuiltinSlot(id)][0];
            return 0.0f;
        }
        if (sheet)
            if (const float* f = sheet->FindFloat(id))
                return *f;
        if (gGlobalProperties)
            if (const float* f = gGlobalProperties->FindFloat(id))
                return *f;
        return 0.0f;
    }

    Vector4f GetVectorProperty(const PropertySheet* sheet, int id)
    {
        if (id == -1)
            return Vector4f(0, 0, 0, 0);
        if (IsBuiltinID(id))
        {
            if (BuiltinKind(id) == kFastPropertyBuiltinVector && BuiltinSlot(id) < kShaderVecCount && GetGfxDevicePtr())
            {
                const float* v = GetGfxDevice().GetBuiltinParamValues().vectors[BuiltinSlot(id)];
                return Vector4f(v[0], v[1], v[2], v[3]);
            }
            return Vector4f(0, 0, 0, 0);
        }
        // The first sheet that has the entry wins, even when its value is zero; only an absent
        // entry moves on to the global sheet.
        if (sheet)
            if (const Vector4f* v = sheet->FindVector(id))
                return *v;
        if (gGlobalProperties)
            if (const Vector4f* v = gGlobalProperties->FindVector(id))
                return *v;
        return Vector4f(0, 0, 0, 0);
    }

    // A missing matrix gives identity, not zeros, so transforming by it leaves positions
    // unchanged.
    Matrix4x4f GetMatrixProperty(const PropertySheet* sheet, int id)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        if (id == -1)
            return identity;
        if (IsBuiltinID(id))
        {
            if (BuiltinKind(id) == kFastPropertyBuiltinMatrix && BuiltinSlot(id) < kShaderMatCount && GetGfxDevicePtr())
            {
                Matrix4x4f m;
                memcpy(m.GetPtr(), GetGfxDevice().GetBuiltinParamValues().matrices[BuiltinSlot(id)], sizeof(float) * 16);
                return m;
            }
            return identity;
        }
        if (sheet)
            if (const Matrix4x4f* m = sheet->FindMatrix(id))
                return *m;
        if (gGlobalProperties)
            if (const Matrix4x4f* m = gGlobalProperties->FindMatrix(id))
                return *m;
        return identity;
    }

    // An environment without a texture, or with one of another dimension, counts as absent, which
    // lets the look-up try its next candidate.
    static bool Usable(const TexEnv* env, int dimension)
    {
        return env && env->GetAssignedTextureID() != 0 && (dimension == 5 || env->GetDimension() == dimension);
    }

    // Tries the sheet's environment, the default texture that environment names, the global
    // sheet's environment for the same ID, and last the default for the dimension. For example, a
    // sheet entry with no texture whose default is a filled built-in slot yields that slot, and
    // the global entry is not consulted.
    TexEnv* GetTexEnvProperty(const PropertySheet* sheet, int id, int dimension)
    {
        if (IsBuiltinID(id))
        {
            if (BuiltinKind(id) == kFastPropertyBuiltinTexture)
            {
                TexEnv* builtin = GetBuiltinTexEnv(BuiltinSlot(id));
                if (Usable(builtin, dimension))
                    return builtin;
            }
        }
        else if (id != -1)
        {
            TexEnv* own = sheet ? sheet->FindTexEnv(id) : nullptr;
            if (Usable(own, dimension))
                return own;
            // The default is itself a property ID, either a built-in slot or a name in the global
            // sheet, and -1 means none. It applies only when the sheet has the property.
            if (own && own->GetDefaultTexture() != -1)
            {
                int def = own->GetDefaultTexture();
                TexEnv* fallback = nullptr;
                if (IsBuiltinID(def))
                {
                    if (BuiltinKind(def) == kFastPropertyBuiltinTexture)
                        fallback = GetBuiltinTexEnv(BuiltinSlot(def));
                }
                else if (gGlobalProperties)
                    fallback = gGlobalProperties->FindTexEnv(def);
                if (Usable(fallback, dimension))
                    return fallback;
            }
            TexEnv* global = gGlobalProperties ? gGlobalProperties->FindTexEnv(id) : nullptr;
            if (Usable(global, dimension))
                return global;
        }
        // GetDefaultTexEnv returns null outside 0 to 5, so other dimensions are turned into 0 and
        // the caller gets an environment in every case.
        return GetDefaultTexEnv(dimension >= 0 && dimension <= 5 ? dimension : 0);
    }

    // Unlike GetTexEnvProperty, this takes the first environment found even if it holds no
    // texture, and does not follow its default texture.
    void GetTexEnvInfo(const PropertySheet* sheet, int id, int& dimension, int& texGen)
    {
        const TexEnv* env = nullptr;
        if (IsBuiltinID(id))
        {
            if (BuiltinKind(id) == kFastPropertyBuiltinTexture)
                env = GetBuiltinTexEnv(BuiltinSlot(id));
        }
        else if (id != -1)
        {
            env = sheet ? sheet->FindTexEnv(id) : nullptr;
            if (!env && gGlobalProperties)
                env = gGlobalProperties->FindTexEnv(id);
        }
        dimension = env ? env->GetDimension() : -1;
        texGen = env ? env->GetTexGen() : -1;
    }

    PropertySheet* GetGlobalProperties() { return gGlobalProperties; }

    // Made on first request and shared from then on; the table owns it, so callers must not delete
    // it.
    TexEnv* GetDefaultTexEnv(int dimension)
    {
        if (dimension < 0 || dimension > 5)
            return nullptr;
        if (!gDefaultTexEnvs[dimension])
        {
            gDefaultTexEnvs[dimension] = new TexEnv(std::string(), std::string(), dimension, 0);
        }
        return gDefaultTexEnvs[dimension];
    }

    TexEnv* GetBuiltinTexEnv(int slot)
    {
        if (slot < 0 || slot >= kShaderTexEnvCount)
            return nullptr;
        if (!gBuiltinTexEnvs[slot])
            gBuiltinTexEnvs[slot] = new TexEnv();
        TexEnv* env = gBuiltinTexEnvs[slot];
        // The engine fills the device's built-in texture store (the white,
        // black and bump textures, the lightmaps of the renderer being
        // drawn): follow it, or every default would fall to the grey one.
        if (GfxDevice* device = GetGfxDevicePtr())
        {
            const int id = device->GetBuiltinParamValues().texEnvs[slot].textureID;
            // Rewritten only when the device's ID has changed. Just the ID is known here, so no
            // Texture pointer is passed; a nonzero ID is bound with dimension 2, and 0 clears the
            // binding.
            if (id != env->GetAssignedTextureID())
                env->SetTexture(id, id != 0 ? 2 : 0, nullptr);
        }
        return env;
    }

    void SetBuiltinTexEnvTexture(int slot, Texture* texture)
    {
        if (TexEnv* env = GetBuiltinTexEnv(slot))
            env->AssignTexture(texture, nullptr);
    }

    void InitShading()
    {
        // Repeated calls do nothing, so the global sheet and its values survive them.
        if (gShadingInitialized)
            return;
        gShadingInitialized = true;
        gGlobalMaximumLOD = 2147483647;
        gGlobalProperties = new PropertySheet();
        for (int i = 0; i < 6; ++i)
            GetDefaultTexEnv(i);
        InstallShaderStageResolver(true);
    }

    void CleanupShading()
    {
        InstallShaderStageResolver(false);
        // The global pointer is cleared before the delete, so a look-up made during destruction
        // finds no global sheet instead of one partly destroyed.
        PropertySheet* global = gGlobalProperties;
        gGlobalProperties = nullptr;
        delete global;
        for (int i = 0; i < 6; ++i)
        {
            delete gDefaultTexEnvs[i];
            gDefaultTexEnvs[i] = nullptr;
        }
        for (int i = 0; i < kShaderTexEnvCount; ++i)
        {
            delete gBuiltinTexEnvs[i];
            gBuiltinTexEnvs[i] = nullptr;
        }
        CleanupFastPropertyNames();
        ShaderTags::Cleanup();
        ShaderKeywords::Cleanup();
        // Allows a later InitShading to build the state afresh, including the LOD limit.
        gShadingInitialized = false;
    }

    int GetGlobalMaximumLOD() { return gGlobalMaximumLOD; }
    void SetGlobalMaximumLOD(int lod) { gGlobalMaximumLOD = lod; }
}

void SetGlobalTextureAndResetTransform(Texture* texture, const FastPropertyName& name)
{
    Shading::PropertySheet* sheet = Shading::GetGlobalProperties();
    if (sheet == nullptr || !name.IsValid())
        return;
    // A null texture also returns its environment, so unbinding resets the matrix as well.
    if (Shading::TexEnv* env = sheet->SetTexture(name.index, texture))
        env->ResetMatrix();
}
