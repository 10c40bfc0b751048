#pragma once
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/IntrusiveList.h"

namespace Shading
{
    class PropertySheet;
}

// What the device receives for one texture unit.
struct TextureStageSetup
{
    float matrix[16];
    int textureID;
    int propertyID;
    float mipBias;
    uint8_t dimensionAndTexGen; // bits 0-3 dimension, 4-7 texgen mode
    uint8_t identityMatrix;     // bit 0

    int GetDimension() const { return dimensionAndTexGen & 15; }
    int GetTexGen() const { return dimensionAndTexGen >> 4; }
};

namespace Shading
{
    // The run-time state of one texture property: the bound texture and its
    // dimension, the coordinate transform, the texgen mode and the texture
    // that stands in when none is bound. An environment with an assigned
    // texture is linked into that texture's user list, so the texture can
    // push bias and UV-scale changes to it.
    class TexEnv : public TextureEnvironmentUser
    {
    public:
        TexEnv();
        TexEnv(const std::string& matrixName, const std::string& defaultName, int dimension, int texGen);
        TexEnv(const TexEnv& other); // linked into the source's texture list, just before it
        TexEnv& operator=(const TexEnv&) = delete;
        virtual ~TexEnv() {}

        void SetTexture(int textureID, int dimension, Texture* texture);
        // texelSizeOut, when given: (texel width, texel height, width, height).
        void AssignTexture(Texture* texture, float* texelSizeOut);
        // For GUI drawing: an effective ID straight away, unlinked from any texture.
        void SetRawTexture(int textureID, float uvScaleX, float uvScaleY);

        void SetScale(float x, float y);
        void SetOffset(float x, float y);
        void SetRotation(float degrees);
        void SetPivot(float x, float y);
        void SetScaleOffsetComponent(int index, float value);
        void SetMatrix(const Matrix4x4f& matrix);
        void ResetMatrix();
        void SetTexGen(int mode) { m_TexGen = mode; }
        // A stage that names a matrix property reads its matrix from it.
        void SetMatrixProperty(int id)
        {
            m_MatrixProperty.index = id;
            m_IdentityMatrix = false;
        }

        void PrepareStage(int propertyID, const PropertySheet* sheet, TextureStageSetup& stage);

        int GetDimension() const { return m_Dimension; }
        int GetDeclaredDimension() const { return m_DeclaredDimension; }
        int GetAssignedTextureID() const { return m_AssignedTextureID; }
        int GetEffectiveTextureID() const { return m_EffectiveTextureID; }
        int GetTexGen() const { return m_TexGen; }
        int GetDefaultTexture() const { return m_DefaultTexture.index; }
        int GetMatrixProperty() const { return m_MatrixProperty.index; }
        bool IsIdentity() const { return m_IdentityMatrix; }
        const Matrix4x4f& GetMatrix() const { return m_Matrix; }
        float GetUVScaleX() const { return m_UVScaleX; }
        float GetUVScaleY() const { return m_UVScaleY; }
        float GetScaleX() const { return m_ScaleX; }
        float GetScaleY() const { return m_ScaleY; }
        float GetOffsetX() const { return m_OffsetX; }
        float GetOffsetY() const { return m_OffsetY; }
        float GetRotation() const { return m_Rotation; }
        float GetMipBias() const { return m_MipBias; }
        bool IsLinked() const { return m_Node.IsInList(); }

        // From the bound texture, through its user list.
        void SetTextureMipBias(float bias) override { m_MipBias = bias; }
        void SetTextureUVScale(float scaleX, float scaleY) override { m_UVScaleX = scaleX; m_UVScaleY = scaleY; }

    private:
        void ComputeTextureMatrix();

        int m_Dimension;
        int m_DeclaredDimension;
        int m_AssignedTextureID;
        int m_EffectiveTextureID;
        IntrusiveListNode m_Node;
        float m_UVScaleX, m_UVScaleY;
        float m_MipBias;
        Matrix4x4f m_Matrix;
        FastPropertyName m_MatrixProperty;
        float m_ScaleX, m_ScaleY;
        float m_OffsetX, m_OffsetY;
        float m_PivotX, m_PivotY;
        float m_Rotation;
        bool m_IdentityMatrix;
        int m_TexGen;
        FastPropertyName m_DefaultTexture;
    };

    // Names used in messages, by dimension: "NONE", "1D", "2D", "3D", "cubemap", "any".
    const char* GetTextureDimensionName(int dimension);
}

// Hands a prepared stage to the device; units 8 and above get no transform.
void ApplyTextureStage(int unit, const TextureStageSetup& stage);
// 3D and cube maps need their capability flags; every other dimension is fine.
bool IsTextureDimensionSupported(int dimension);
