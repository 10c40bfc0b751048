/*
 * Turns a texture's stored sampling values into device texture parameters. Apply passes filter and
 * wrap on as they are, so loaded values need CheckConsistency first. The anisotropy limits are
 * shared by all textures and read during Apply, so new limits reach a texture only at its next
 * Apply.
 */
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>

static int gUserMinAniso = 1;
static int gUserMaxAniso = 16;

void GLTextureSettings::Reset()
{
    m_FilterMode = 1;
    m_Aniso = 1;
    m_MipBias = 0.0F;
    m_WrapMode = 0;
}

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

int GLTextureSettings::GetEffectiveAniso() const
{
    // Off or point filtering beats even the user minimum: with limits 4 and 16, a request of 0
    // gives 1, 2 gives 4 and 32 gives 16.
    if (m_Aniso == 0 || m_FilterMode == 0)
        return 1;
    if (m_Aniso < gUserMinAniso)
        return gUserMinAniso;
    return std::min(m_Aniso, gUserMaxAniso);
}

void GLTextureSettings::Apply(int textureID, int dimension, bool hasMipMap) const
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device || !device->IsTexture(textureID))
        return;
    device->SetTextureParams(textureID, dimension, m_FilterMode, m_WrapMode, GetEffectiveAniso(), hasMipMap);
}

namespace TextureSettings
{
void SetAnisoLimits(int minAniso, int maxAniso)
{
    gUserMinAniso = minAniso;
    gUserMaxAniso = maxAniso;
    if (minAniso < 1)
        LOG_AT("gUserMinAniso < 1", kAssert, 0);
    if (maxAniso > 16)
        LOG_AT("gUserMaxAniso > 16", kAssert, 0);
}

int GetUserMinAniso()
{
    return gUserMinAniso;
}

int GetUserMaxAniso()
{
    return gUserMaxAniso;
}
}
