/*
 * Keeps the level's lightmap list and a parallel list of texture ID pairs in step. The pairs are
 * derived data: waking up and appending both end in a full rebuild from the references, and
 * lookups read only the pairs. Entry i of one list therefore matches entry i of the other,
 * provided a rebuild follows each change to the references.
 */
#include "Runtime/Graphics/LightmapSettings.h"
#include <algorithm>
#include <cstdio>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

LightmapSettings::LightmapSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : LevelGameManager(allocator, mode)
    , m_LightmapsMode(1)
    , m_UseDualLightmapsInForward(false)
{
}

LightmapSettings::~LightmapSettings() = default;

void LightmapSettings::WakeUp(int mode)
{
    Super::WakeUp(mode);
    // Transfer doesn't carry the ID pairs, so they are rebuilt here from the loaded references.
    RebuildTexIDs();
}

namespace
{
// A reference that resolves to no texture gives 0, so its entry keeps its place and later indices
// don't shift.
int TextureIDOf(const PPtr<Texture2D>& reference)
{
    Texture2D* texture = reference.Dereference();
    return texture ? texture->GetTextureID() : 0;
}
} // namespace

void LightmapSettings::RebuildTexIDs()
{
    m_LightmapTexIDs.clear();
    m_LightmapTexIDs.reserve(m_Lightmaps.size());
    for (const LightmapData& data : m_Lightmaps)
        m_LightmapTexIDs.emplace_back(TextureIDOf(data.m_Lightmap), TextureIDOf(data.m_IndirectLightmap));
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const int current = int(m_Lightmaps.size());
    const int count = int(lightmaps.size());
    int appended = count;
    // With 250 entries held and 10 offered, 260 exceeds 254, so the first 4 are appended and 6
    // dropped. With 300 held, the difference of -46 is raised to 0.
    if (current + count > kMaxLightmaps)
    {
        // A level may already hold more than the limit; never append a negative count.
        appended = std::max(0, int(kMaxLightmaps) - current);
        char message[256];
        snprintf(message, sizeof message,
                 "Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending only %i lightmaps. "
                 "Objects that use lightmaps past that limit won't get proper lightmaps.",
                 count, int(kMaxLightmaps), appended);
        ErrorString(message);
    }
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + appended);
    RebuildTexIDs();
}

LightmapSettings::TextureIDPair LightmapSettings::GetLightmapDataForIndex(int index) const
{
    if (index < 0 || index >= int(m_LightmapTexIDs.size()))
        return TextureIDPair(0, 0);
    return m_LightmapTexIDs[index];
}

// The order of these calls is the order of the serialized fields.
template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    transfer.Align();
}

LightmapSettings* GetLightmapSettingsPtr()
{
    return dynamic_vexel_cast<LightmapSettings>(GetManagerPtrFromContext(ManagerContext::kLightmapSettings));
}

IMPLEMENT_CLASS(LightmapSettings)
IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)
