/*
 * Keeps the sampling settings and quality state that textures share, and pushes changes out to the
 * device and to the texture environments. A setter stores the new value and calls the virtual
 * ApplySettings, which applies it to the device texture and passes the mip bias on. Quality
 * settings arrive through hooks installed by InitializeClass; they change process-wide values and
 * then visit the loaded textures to apply settings or reload.
 */
#include "Runtime/Graphics/Texture.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/QualitySettings.h"
#include <vector>

static int sMasterTextureLimit = 0;
static int sAnisoMode = 1;

IMPLEMENT_CLASS_HAS_INIT(Texture)

static int CreateDeviceTextureID()
{
    // Textures made before the device exists (tools, tests without GL) still
    // get distinct IDs from a counter of their own.
    static std::atomic<int> sOffDeviceIDs{ 0x40000000 };
    // The pre-increment of the atomic gives each caller its own ID, even from several threads.
    GfxDevice* device = GetGfxDevicePtr();
    return device ? device->CreateTextureID() : ++sOffDeviceIDs;
}

Texture::Texture(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode)
    , m_TexID(CreateDeviceTextureID())
    , m_LightmapFormat(0)
    , m_UVScaleX(1.0F), m_UVScaleY(1.0F)
    , m_TexelSizeX(1.0F), m_TexelSizeY(1.0F)
{
    m_TextureSettings.Reset();
}

Texture::~Texture()
{
    // The environments keep their nodes, unlinked.
    m_TexEnvUsers.Clear();
}

// The quality settings give limits; the mode they stand for is what textures apply.
static void QualityAnisoLimits(int minAniso, int maxAniso)
{
    // The reverse of SetAnisotropicFilteringMode: limits 1 and 1 give mode 0, 9 and 16 give mode
    // 2, 1 and 16 give mode 1.
    int mode = 1;
    if (maxAniso <= 1)
        mode = 0;
    else if (minAniso > 1)
        mode = 2;
    Texture::SetAnisotropicFilteringMode(mode);
}

static void QualityMasterTextureLimit(int limit, bool reload)
{
    Texture::SetMasterTextureLimit(limit, reload);
}

void Texture::InitializeClass()
{
    QualityTextureHooks hooks;
    hooks.setAnisoLimits = &QualityAnisoLimits;
    hooks.setMasterTextureLimit = &QualityMasterTextureLimit;
    SetQualityTextureHooks(hooks);
}

void Texture::CleanupClass()
{
    SetQualityTextureHooks(QualityTextureHooks());
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_LightmapFormat = 0;
}


void Texture::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap());
    NotifyMipBiasChanged();
}

// An unchanged mode returns early and spares the device call.
void Texture::SetFilterMode(int mode)
{
    if (mode == m_TextureSettings.m_FilterMode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (mode == m_TextureSettings.m_WrapMode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

// The walk accepts either null or the list's end node as its end, so an empty list does nothing.
void Texture::NotifyMipBiasChanged()
{
    for (IntrusiveListNode* node = m_TexEnvUsers.front(); node && node != m_TexEnvUsers.end(); node = node->GetNext())
        node->GetData<TextureEnvironmentUser>()->SetTextureMipBias(m_TextureSettings.m_MipBias);
}

void Texture::NotifyUVScaleChanged()
{
    for (IntrusiveListNode* node = m_TexEnvUsers.front(); node && node != m_TexEnvUsers.end(); node = node->GetNext())
        node->GetData<TextureEnvironmentUser>()->SetTextureUVScale(m_UVScaleX, m_UVScaleY);
}

// The new limits must be in place before the loop, because ApplySettings is what brings them to
// each texture.
void Texture::SetAnisotropicFilteringMode(int mode)
{
    if (mode == sAnisoMode)
        return;
    sAnisoMode = mode;
    if (mode == 0)
        TextureSettings::SetAnisoLimits(1, 1);
    else if (mode == 2)
        TextureSettings::SetAnisoLimits(9, 16);
    else
        TextureSettings::SetAnisoLimits(1, 16);
    std::vector<Object*> textures;
    Object::FindAllDerivedObjectPointers(ClassID_Texture, &textures);
    for (Object* o : textures)
        static_cast<Texture*>(o)->ApplySettings();
}

int Texture::GetAnisotropicFilteringMode()
{
    return sAnisoMode;
}

// Without reload only the number is stored, and later uploads pick it up.
void Texture::SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == sMasterTextureLimit)
        return;
    sMasterTextureLimit = limit;
    if (!reloadTextures)
        return;
    // IDs are collected instead of pointers, and each one is looked up at its turn, so the loop
    // does not depend on earlier pointers staying valid while textures reload.
    std::vector<SInt32> ids;
    Object::FindAllDerivedObjects(ClassID_Texture, &ids);
    for (SInt32 id : ids)
    {
        Object* o = FindObjectByInstanceID(id);
        if (!o)
            o = LoadPersistentObject(id);
        if (Texture* texture = dynamic_vexel_cast<Texture>(o))
            texture->ReloadToGfxDevice();
    }
}

int Texture::GetMasterTextureLimit()
{
    return sMasterTextureLimit;
}
