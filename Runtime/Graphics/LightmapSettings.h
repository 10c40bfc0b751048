#pragma once
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

class Texture2D;

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr int GetMinimumSerializedSize() { return 16; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

// The level's baked lightmaps, and beside them the device texture IDs of
// each entry so a draw binds them without resolving references.
class LightmapSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(LightmapSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(LightmapSettings)
public:
    enum { kMaxLightmaps = 254 };
    typedef std::pair<int, int> TextureIDPair; // lightmap, indirect lightmap; 0 when missing

    LightmapSettings(BaseAllocator* allocator, ObjectCreationMode mode);
    ~LightmapSettings() override;

    void WakeUp(int mode) override;

    void RebuildTexIDs();
    // Appends what fits under the limit; the rest is reported and dropped.
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);
    // (0, 0) for an index at or past the entry count (255 = none).
    TextureIDPair GetLightmapDataForIndex(int index) const;

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps) { m_Lightmaps = lightmaps; RebuildTexIDs(); }
    int GetTexIDCount() const { return int(m_LightmapTexIDs.size()); }
    int GetLightmapsMode() const { return m_LightmapsMode; }
    bool GetUseDualLightmapsInForward() const { return m_UseDualLightmapsInForward; }

private:
    std::vector<TextureIDPair> m_LightmapTexIDs;
    std::vector<LightmapData> m_Lightmaps;
    int m_LightmapsMode;
    bool m_UseDualLightmapsInForward;
};

// The lightmap settings of manager slot 20; null before a level's managers exist.
LightmapSettings* GetLightmapSettingsPtr();
