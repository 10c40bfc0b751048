#pragma once
#include <map>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/TexEnv.h"

// The device passes property sheets through without looking inside.
class ShaderPropertySheet
{
protected:
    ~ShaderPropertySheet() = default;
};

namespace Shading
{
    // A sheet's record of one texture property: the environment it owns and
    // its scale-offset ("_ST") and texel-size ("_TexelSize") vectors, which
    // live in the same sheet's vector map or, for a built-in name, in the
    // device's built-in vectors.
    struct TextureProperty
    {
        TexEnv* texEnv;
        Vector4f* scaleOffsetValue;
        Vector4f* texelSizeValue;
    };

    // Current values of shader properties, keyed by property ID. Maps keep
    // entries at stable addresses, which the texture records point into.
    class PropertySheet : public ShaderPropertySheet
    {
    public:
        typedef std::map<int, float> Floats;
        typedef std::map<int, Vector4f> Vectors;
        typedef std::map<int, Matrix4x4f> Matrices;
        typedef std::map<int, TextureProperty> TexEnvs;

        PropertySheet() {}
        PropertySheet(const PropertySheet& other);
        PropertySheet& operator=(const PropertySheet&) = delete;
        ~PropertySheet();

        void SetFloat(int id, float value) { m_Floats[id] = value; }
        void SetVector(int id, const Vector4f& value) { m_Vectors[id] = value; }
        void SetVectorComponent(int id, int index, float value);
        bool SetMatrix(int id, const Matrix4x4f& value); // true when it inserted

        TextureProperty& GetOrCreateTextureProperty(int id);
        TexEnv* SetTexture(int id, Texture* texture);
        // Puts an environment (owned from now on) in place of the property's
        // own, freeing the one it replaces, and gives it its two vectors.
        void SetTexEnv(int id, TexEnv* env);
        TexEnv* SetTextureWithPlacement(int id, Texture* texture, float scaleX, float scaleY, float offsetX,
                                        float offsetY, float pivotX, float pivotY, float rotation);
        void SetTextureScale(int id, float x, float y);
        void SetTextureOffset(int id, float x, float y);
        void SetTextureScaleOffsetComponent(int id, int index, float value);
        void SetTextureRotation(int id, float degrees);

        const float* FindFloat(int id) const;
        const Vector4f* FindVector(int id) const;
        const Matrix4x4f* FindMatrix(int id) const;
        TexEnv* FindTexEnv(int id) const;
        const TextureProperty* FindTextureProperty(int id) const;
        bool HasProperty(int id) const;

        const Floats& GetFloats() const { return m_Floats; }
        const Vectors& GetVectors() const { return m_Vectors; }
        const Matrices& GetMatrices() const { return m_Matrices; }
        const TexEnvs& GetTexEnvs() const { return m_TexEnvs; }
        int GetMemoryUsage() const;

    private:
        void CreateTextureVectors(int id, TextureProperty& property);
        void UpdateTextureVectors(TextureProperty& property, Texture* texture);
        void CheckDimension(int id, const TexEnv& env, Texture* texture);

        Floats m_Floats;
        Vectors m_Vectors;
        Matrices m_Matrices;
        TexEnvs m_TexEnvs;
    };

    // Look-ups with fallback: the sheet, then the global sheet, then the
    // device's built-in values, then a default; -1 gives the default at once.
    float GetFloatProperty(const PropertySheet* sheet, int id);
    Vector4f GetVectorProperty(const PropertySheet* sheet, int id);
    Matrix4x4f GetMatrixProperty(const PropertySheet* sheet, int id);
    TexEnv* GetTexEnvProperty(const PropertySheet* sheet, int id, int dimension);
    // Dimension and texgen of the environment an ID names, (-1, -1) when none.
    void GetTexEnvInfo(const PropertySheet* sheet, int id, int& dimension, int& texGen);

    // Process-wide state, made by InitShading and torn down by CleanupShading.
    PropertySheet* GetGlobalProperties();
    TexEnv* GetDefaultTexEnv(int dimension); // 0..5
    // The environments of the device's built-in textures, by slot ("white",
    // "black", ... "vexel_LightmapInd"); null outside the table.
    TexEnv* GetBuiltinTexEnv(int slot);
    // Binds a built-in texture to its slot (render settings, lightmaps).
    void SetBuiltinTexEnvTexture(int slot, Texture* texture);

    // The shader system's start-up and shutdown: global sheet, default and
    // built-in environments, maximum LOD; shutdown also empties the name,
    // tag and keyword registries.
    void InitShading();
    void CleanupShading();
    int GetGlobalMaximumLOD();
    void SetGlobalMaximumLOD(int lod);
}

// Binds the texture to the name in the global sheet and drops the transform
// an earlier binding of that name left (a grabbed screen is sampled as is,
// unless its caller sets a transform of its own). Without shading started
// nothing happens.
void SetGlobalTextureAndResetTransform(Texture* texture, const FastPropertyName& name);
