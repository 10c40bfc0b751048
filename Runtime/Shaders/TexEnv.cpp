/*
 * Keeps the state of a texture property current and turns it into the record that a device unit
 * consumes. SetTexture and AssignTexture choose the texture ID and tie the environment to its
 * texture, while the transform setters maintain m_Matrix. PrepareStage merges both into a
 * TextureStageSetup, and ApplyTextureStage later sends that to the device without looking at the
 * environment again. The scale, offset and rotation setters only ever clear m_IdentityMatrix, so
 * it may be false although the matrix has become identity again; ResetMatrix raises it.
 */
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Shading
{
    const char* GetTextureDimensionName(int dimension)
    {
        static const char* const kNames[] = { "NONE", "1D", "2D", "3D", "cubemap", "any" };
        // Values outside 0 to 5 fall back to "NONE", so the table is not read out of bounds.
        return dimension >= 0 && dimension <= 5 ? kNames[dimension] : "NONE";
    }

    // The declared dimension starts as 5 ("any"), which lets AssignTexture take every kind of
    // texture without a mismatch error.
    TexEnv::TexEnv()
        : m_Dimension(0), m_DeclaredDimension(5), m_AssignedTextureID(0), m_EffectiveTextureID(0),
          m_Node(static_cast<TextureEnvironmentUser*>(this)), m_UVScaleX(1.0f), m_UVScaleY(1.0f), m_MipBias(0.0f),
          m_ScaleX(1.0f), m_ScaleY(1.0f), m_OffsetX(0.0f), m_OffsetY(0.0f), m_PivotX(0.0f), m_PivotY(0.0f),
          m_Rotation(0.0f), m_IdentityMatrix(true), m_TexGen(0)
    {
        m_Matrix.SetIdentity();
    }

    TexEnv::TexEnv(const std::string& matrixName, const std::string& defaultName, int dimension, int texGen) : TexEnv()
    {
        m_DefaultTexture.Init(defaultName.c_str());
        if (!matrixName.empty())
        {
            m_MatrixProperty.Init(matrixName.c_str());
            // The matrix will come from a property sheet at PrepareStage, so it can't be assumed
            // to be identity.
            m_IdentityMatrix = false;
        }
        m_Dimension = m_DeclaredDimension = dimension;
        m_TexGen = texGen;
    }

    // The node is built afresh with this object as its owner, not copied, because the links in the
    // source's node belong to the source.
    TexEnv::TexEnv(const TexEnv& other)
        : TextureEnvironmentUser(), m_Dimension(other.m_Dimension), m_DeclaredDimension(other.m_DeclaredDimension),
          m_AssignedTextureID(other.m_AssignedTextureID), m_EffectiveTextureID(other.m_EffectiveTextureID),
          m_Node(static_cast<TextureEnvironmentUser*>(this)), m_UVScaleX(other.m_UVScaleX),
          m_UVScaleY(other.m_UVScaleY), m_MipBias(other.m_MipBias), m_Matrix(other.m_Matrix),
          m_MatrixProperty(other.m_MatrixProperty), m_ScaleX(other.m_ScaleX), m_ScaleY(other.m_ScaleY),
          m_OffsetX(other.m_OffsetX), m_OffsetY(other.m_OffsetY), m_PivotX(other.m_PivotX), m_PivotY(other.m_PivotY),
          m_Rotation(other.m_Rotation), m_IdentityMatrix(other.m_IdentityMatrix), m_TexGen(other.m_TexGen),
          m_DefaultTexture(other.m_DefaultTexture)
    {
        // Joining the list lets the copy receive the texture's later bias and UV-scale changes
        // too. The const_cast is needed because inserting a neighbour rewrites the source's links.
        if (other.m_Node.IsInList())
            const_cast<IntrusiveListNode&>(other.m_Node).InsertBefore(m_Node);
    }

    void TexEnv::SetTexture(int textureID, int dimension, Texture* texture)
    {
        m_AssignedTextureID = textureID;
        // The assigned ID records the request and may be 0; the effective ID is what gets drawn.
        // For 0 the default texture's environment supplies it, looked up now, so a later change of
        // that environment is not seen until SetTexture runs again.
        if (textureID != 0)
            m_EffectiveTextureID = textureID;
        else
        {
            const TexEnv* fallback = nullptr;
            if (m_DefaultTexture.IsBuiltin())
            {
                if ((m_DefaultTexture.index & kFastPropertyBuiltinMask) == kFastPropertyBuiltinTexture)
                    fallback = GetBuiltinTexEnv(m_DefaultTexture.index & kFastPropertyIndexMask);
            }
            else if (m_DefaultTexture.IsValid() && GetGlobalProperties())
                fallback = GetGlobalProperties()->FindTexEnv(m_DefaultTexture.index);
            // An effective ID of 0 is left for PrepareStage to replace with a built-in texture.
            m_EffectiveTextureID = fallback ? fallback->GetEffectiveTextureID() : 0;
        }
        // Scale and bias belonged to the previous texture, so they return to neutral before a new
        // texture supplies its own.
        m_UVScaleX = m_UVScaleY = 1.0f;
        m_Dimension = dimension;
        m_MipBias = 0.0f;
        if (texture)
        {
            m_UVScaleX = texture->GetUVScaleX();
            m_UVScaleY = texture->GetUVScaleY();
            m_MipBias = texture->GetSettings().m_MipBias;
            texture->GetTexEnvUsers().PushBack(m_Node);
        }
        else
            m_Node.RemoveFromList();
    }

    void TexEnv::AssignTexture(Texture* texture, float* texelSizeOut)
    {
        if (!texture)
        {
            SetTexture(0, 0, nullptr);
            return;
        }
        SetTexture(texture->GetTextureID(), texture->GetDimension(), texture);
        // The check comes after binding, so a mismatch is reported but the texture stays bound.
        if (m_DeclaredDimension != 5 && m_DeclaredDimension != texture->GetDimension())
        {
            char message[256];
            snprintf(message, sizeof(message), "Error assigning %s texture to %s texture property: Dimensions must match",
                     GetTextureDimensionName(texture->GetDimension()), GetTextureDimensionName(m_DeclaredDimension));
            ErrorString(message);
        }
        if (texelSizeOut)
        {
            texelSizeOut[0] = texture->GetTexelSizeX();
            texelSizeOut[1] = texture->GetTexelSizeY();
            texelSizeOut[2] = (float)texture->GetDataWidth();
            texelSizeOut[3] = (float)texture->GetDataHeight();
        }
    }

    void TexEnv::SetRawTexture(int textureID, float uvScaleX, float uvScaleY)
    {
        m_EffectiveTextureID = textureID;
        // Once unlinked, the former texture can no longer overwrite the UV scale and bias set
        // here.
        m_Node.RemoveFromList();
        m_UVScaleX = uvScaleX;
        m_UVScaleY = uvScaleY;
        m_MipBias = 0.0f;
    }

    // Scales and rotates about the pivot, then adds the offset: u' = px + ox + sx*c*(u - px) +
    // sy*s*(v - py), with v' built likewise. With pivot (0.5, 0.5), 90 degrees, scale 1 and no
    // offset, c is about 0 and s is 1, so (u, v) becomes (v, 1 - u) and the centre stays put.
    void TexEnv::ComputeTextureMatrix()
    {
        float c = 1.0f, s = 0.0f;
        if (m_Rotation != 0.0f)
        {
            float a = m_Rotation / 360.0f * 2.0f * (float)M_PI;
            c = cosf(a);
            s = sinf(a);
        }
        const float sx = m_ScaleX, sy = m_ScaleY, px = m_PivotX, py = m_PivotY;
        Matrix4x4f& m = m_Matrix;
        m.SetIdentity();
        m.Get(0, 0) = sx * c;
        m.Get(1, 0) = -sx * s;
        m.Get(0, 1) = sy * s;
        m.Get(1, 1) = sy * c;
        m.Get(0, 3) = px + m_OffsetX - px * sx * c - py * sy * s;
        m.Get(1, 3) = py + m_OffsetY + px * sx * s - py * sy * c;
    }

    void TexEnv::SetScale(float x, float y)
    {
        // Values within 1e-6 of 1 snap to exactly 1, but only when both are that close. The
        // identity flag is not raised here, since an offset or rotation may still be in effect.
        if (fabsf(x - 1.0f) < 1e-6f && fabsf(y - 1.0f) < 1e-6f)
            m_ScaleX = m_ScaleY = 1.0f;
        else
        {
            m_ScaleX = x;
            m_ScaleY = y;
            m_IdentityMatrix = false;
        }
        ComputeTextureMatrix();
    }

    void TexEnv::SetOffset(float x, float y)
    {
        if (fabsf(x) < 1e-6f && fabsf(y) < 1e-6f)
            m_OffsetX = m_OffsetY = 0.0f;
        else
        {
            m_OffsetX = x;
            m_OffsetY = y;
            m_IdentityMatrix = false;
        }
        ComputeTextureMatrix();
    }

    void TexEnv::SetRotation(float degrees)
    {
        m_Rotation = degrees;
        if (fabsf(degrees) >= 1e-6f)
            m_IdentityMatrix = false;
        ComputeTextureMatrix();
    }

    // The identity flag needs no change: with scale 1 and no rotation the pivot cancels out, as in
    // px - px * 1 = 0.
    void TexEnv::SetPivot(float x, float y)
    {
        m_PivotX = x;
        m_PivotY = y;
        ComputeTextureMatrix();
    }

    void TexEnv::SetScaleOffsetComponent(int index, float value)
    {
        switch (index)
        {
        case 0: m_ScaleX = value; break;
        case 1: m_ScaleY = value; break;
        case 2: m_OffsetX = value; break;
        case 3: m_OffsetY = value; break;
        // An unknown index leaves the values, the matrix and the flag untouched.
        default: return;
        }
        m_IdentityMatrix = false;
        if (m_Rotation != 0.0f)
        {
            ComputeTextureMatrix();
            return;
        }
        // Without rotation only the four entries change; the pivot stays out.
        m_Matrix.Get(0, 0) = m_ScaleX;
        m_Matrix.Get(1, 1) = m_ScaleY;
        m_Matrix.Get(0, 3) = m_OffsetX;
        m_Matrix.Get(1, 3) = m_OffsetY;
    }

    void TexEnv::SetMatrix(const Matrix4x4f& matrix)
    {
        // An index of -1 detaches the matrix property, so PrepareStage uses m_Matrix. The scale,
        // offset, pivot and rotation fields keep their old values, and a later SetScale or
        // SetOffset rebuilds the matrix from them, replacing this one.
        m_MatrixProperty.index = -1;
        m_Matrix = matrix;
        m_IdentityMatrix = false;
    }

    void TexEnv::ResetMatrix()
    {
        m_MatrixProperty.index = -1;
        m_Matrix.SetIdentity();
        m_IdentityMatrix = true;
        m_ScaleX = m_ScaleY = 1.0f;
        m_OffsetX = m_OffsetY = 0.0f;
        m_PivotX = m_PivotY = 0.0f;
        m_Rotation = 0.0f;
    }

    void TexEnv::PrepareStage(int propertyID, const PropertySheet* sheet, TextureStageSetup& stage)
    {
        if (m_EffectiveTextureID == 0)
        {
            // The replacement is stored in the member, so later calls reuse it until another
            // texture is set.
            m_EffectiveTextureID = GetBuiltinTextureForDimension(m_DeclaredDimension);
            if (m_Dimension == 0 || m_Dimension == 5)
                m_Dimension = 2;
        }
        stage.textureID = m_EffectiveTextureID;
        stage.propertyID = propertyID;
        // Works on a copy; scaling m_Matrix itself would apply the UV scale again on every call.
        Matrix4x4f matrix = m_MatrixProperty.index == -1 ? m_Matrix : Shading::GetMatrixProperty(sheet, m_MatrixProperty.index);
        bool identity = m_IdentityMatrix && m_MatrixProperty.index == -1;
        if (m_UVScaleX != 1.0f || m_UVScaleY != 1.0f)
        {
            identity = false;
            // Scaling the whole of rows 0 and 1, translation included, applies the UV scale after
            // the transform. With a UV scale of 0.5, u' = 2u + 0.2 becomes u + 0.1.
            for (int column = 0; column < 4; ++column)
            {
                matrix.Get(0, column) *= m_UVScaleX;
                matrix.Get(1, column) *= m_UVScaleY;
            }
        }
        memcpy(stage.matrix, matrix.GetPtr(), sizeof(stage.matrix));
        stage.identityMatrix = identity ? 1 : 0;
        // Both values are cut to four bits to share the byte: dimension 2 with texgen 3 gives 2 |
        // 48 = 50.
        stage.dimensionAndTexGen = (uint8_t)((m_Dimension & 15) | ((m_TexGen & 15) << 4));
        stage.mipBias = m_MipBias;
    }
}

void ApplyTextureStage(int unit, const TextureStageSetup& stage)
{
    GfxDevice& device = GetGfxDevice();
    device.SetTexture(unit, stage.textureID, stage.GetDimension());
    if (unit < 8)
        device.SetTextureTransform(unit, stage.GetDimension(), stage.GetTexGen(), stage.identityMatrix & 1, stage.matrix);
    device.SetTextureBias(unit, stage.mipBias);
}

bool IsTextureDimensionSupported(int dimension)
{
    // 3 and 4 are the "3D" and "cubemap" entries of GetTextureDimensionName.
    if (dimension == 3)
        return gGraphicsCaps.has3DTexture;
    if (dimension == 4)
        return gGraphicsCaps.hasCubeTexture;
    return true;
}
