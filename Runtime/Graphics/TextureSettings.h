#pragma once
#include "Runtime/Serialize/SerializeUtility.h"

// The sampling record every texture stores ("GLTextureSettings").
struct GLTextureSettings
{
    int m_FilterMode; // 0 point, 1 bilinear, 2 trilinear
    int m_Aniso;      // requested anisotropy; 0 off
    float m_MipBias;  // applied per texture unit by the binding environment
    int m_WrapMode;   // 0 repeat, 1 clamp

    GLTextureSettings() { Reset(); }
    void Reset();
    // Clamps the filter to 0..2 and the wrap mode to 0..1 (stored values are not trusted).
    void CheckConsistency();
    // Pushes filter, wrap and the effective anisotropy to the device texture;
    // nothing while the device holds no texture of that ID.
    void Apply(int textureID, int dimension, bool hasMipMap) const;
    // The anisotropy the device gets under the user limits.
    int GetEffectiveAniso() const;

    DECLARE_SERIALIZE_NO_PPTR(GLTextureSettings)
};

template<class TransferFunction>
void GLTextureSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_FilterMode);
    TRANSFER(m_Aniso);
    TRANSFER(m_MipBias);
    TRANSFER(m_WrapMode);
}

// The user anisotropy limits the quality settings drive.
namespace TextureSettings
{
// Stores both; a minimum below 1 or a maximum above 16 is reported and still stored.
void SetAnisoLimits(int minAniso, int maxAniso);
int GetUserMinAniso();
int GetUserMaxAniso();
}
