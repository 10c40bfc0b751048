#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/VexelPropertySheet.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Shader;
class Texture;
namespace Shading
{
    class PropertySheet;
}

// Per-renderer values set on top of a material's sheet: entries of a
// property ID, a kind (0 float, 1 Vector4f, 2 Matrix4x4f) and the value.
struct PropertyOverrideBlock
{
    struct Entry
    {
        int name;
        int kind;
        float values[16];
    };
    std::vector<Entry> entries;
    void AddFloat(int name, float v);
    void AddVector(int name, const Vector4f& v);
    void AddMatrix(int name, const Matrix4x4f& m);
};

namespace Vexel
{
    // A shader coupled with property values: the saved values, and the
    // working sheet built from the shader's defaults on first use.
    class Material : public NamedObject
    {
        REGISTER_DERIVED_CLASS(Material, NamedObject)
        DECLARE_OBJECT_SERIALIZE(Material)
    public:
        Material(BaseAllocator* allocator, ObjectCreationMode mode);
        ~Material() override;

        void WakeUp(int mode) override;
        void ResetToDefaults() override;
        int GetRuntimeMemorySize() const;

        static Material* CreateMaterial(Shader& shader, int hideFlags);
        static Material* GetDefaultMaterial();
        // The per-renderer copy behind a renderer's own material; a null
        // material stands for the built-in "Default-Diffuse.mat".
        static Material* GetInstantiatedMaterial(Material* material, Object* renderer, bool allowInEditMode);

        Shader* GetShader() const;
        void SetShader(Shader* shader);
        int GetPassCount();
        const ChannelAssigns* SetPass(int passIndex);
        const ChannelAssigns* SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex);
        int GetActualRenderQueue() { EnsureProperties(); return m_RenderQueue & 0x7FFFFFFF; }
        int GetRawRenderQueue() const { return m_RenderQueue; }
        // From scripts: marked with bit 31 so a rebuild keeps it.
        void SetCustomRenderQueue(int queue) { m_RenderQueue = queue | (int)0x80000000; }
        int GetOwner() const { return m_Owner; }

        void SetFloat(int name, float value);
        void SetColor(int name, const ColorRGBAf& color);
        void SetColorIndexed(int name, int index, float value);
        void SetTexture(int name, Texture* texture);
        void SetTextureScale(int name, const Vector2f& scale);
        void SetTextureOffset(int name, const Vector2f& offset);
        void SetTextureRotation(int name, float degrees);
        void SetTextureScaleOffsetIndexed(int name, int index, float value);
        float GetFloat(int name);
        ColorRGBAf GetColor(int name);
        Texture* GetTexture(int name);
        Vector2f GetTextureScale(int name);
        bool HasProperty(int name);
        void ApplyPropertyOverrideBlock(const PropertyOverrideBlock& block);

        Shading::PropertySheet& GetProperties() { EnsureProperties(); return *m_Properties; }
        bool HasBuiltProperties() const { return m_Properties != nullptr; }
        const VexelPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
        VexelPropertySheet& GetSavedProperties() { return m_SavedProperties; }

    private:
        void EnsureProperties() { if (!m_Properties) BuildProperties(); }
        void BuildProperties();
        void DropProperties();

        PPtr<Shader> m_Shader;
        Shading::PropertySheet* m_Properties;
        int m_RenderQueue;
        int m_Owner;
        VexelPropertySheet m_SavedProperties;
        IntrusiveListNode m_ShaderUserNode;
    };
}
