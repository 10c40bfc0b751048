/*
 * Checks how LightmapSettings limits appended lightmaps and answers texture id lookups by index.
 * The fixture makes a new settings object and one texture for each test, and the entries made by
 * List share that texture, so lists of hundreds cost little. Results are read back through the
 * list size, the id pairs and the captured log.
 */
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/GfxDevice/DeviceFixture.h"
#include "tests/Support/EngineClasses.h"

#include <gtest/gtest.h>

inline namespace lightmap_settings_tests
{
class LightmapSettingsTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        RegisterEngineClassesOnce();
        settings = CreateObjectFromCode<LightmapSettings>();
        texture = CreateObjectFromCode<Texture2D>();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the objects go before the base fixture is torn down.
        DestroySingleObject(settings);
        DestroySingleObject(texture);
        DeviceTest::TearDown();
    }
    std::vector<LightmapData> List(int n)
    {
        LightmapData d;
        d.m_Lightmap = texture;
        return std::vector<LightmapData>(size_t(n), d);
    }
    int Count() const { return int(settings->GetLightmaps().size()); }

    LightmapSettings* settings = nullptr;
    Texture2D* texture = nullptr;
};

const char kLimitMessage[] = "Can't append %d lightmaps, since that would exceed the 254 lightmaps limit. Appending only %d lightmaps.";

std::string LimitMessage(int asked, int appended)
{
    char text[200];
    snprintf(text, sizeof text, kLimitMessage, asked, appended);
    return text;
}
} // namespace

TEST_F(LightmapSettingsTest, AppendingStopsAtTheLimit)
{
    // The appended column is the number asked for, and reported is the number that still fits.
    // From 250 there is room for 254 - 250 = 4 of the 10.
    struct Row
    {
        int before;
        int appended;
        int after;
        bool message;
        int reported;
    } rows[] = {
        { 250, 10, 254, true, 4 },
        { 254, 3, 254, true, 0 },
        { 0, 254, 254, false, 0 },
        { 0, 255, 254, true, 254 },
        // A level stored with more than the limit: nothing is appended, and
        // the count reported is never negative.
        { 300, 5, 300, true, 0 },
    };
    for (const Row& row : rows)
    {
        // Setting a list does not apply the limit, so the 300 row really starts above it.
        settings->SetLightmaps(List(row.before));
        // Cleared here so that only messages from the append are counted.
        LogCapture::Clear();
        settings->AppendLightmaps(List(row.appended));
        EXPECT_EQ(row.after, Count()) << row.before << "+" << row.appended;
        EXPECT_EQ(row.after, settings->GetTexIDCount());
        EXPECT_EQ(row.message, log.Contains(LimitMessage(row.appended, row.reported))) << row.before << "+" << row.appended;
        if (!row.message)
        {
            EXPECT_EQ(0u, log.Count());
        }
    }
}

TEST_F(LightmapSettingsTest, TextureIDPairsAndOutOfRangeIndices)
{
    LightmapData withIndirect;
    withIndirect.m_Lightmap = texture;
    withIndirect.m_IndirectLightmap = texture;
    LightmapData alone;
    alone.m_Lightmap = texture;
    settings->SetLightmaps({ withIndirect, alone });
    const int id = texture->GetTextureID();
    EXPECT_EQ(LightmapSettings::TextureIDPair(id, id), settings->GetLightmapDataForIndex(0));
    // A missing indirect lightmap gives id 0.
    EXPECT_EQ(LightmapSettings::TextureIDPair(id, 0), settings->GetLightmapDataForIndex(1));
    settings->SetLightmaps(List(254));
    // With 254 entries the last valid index is 253, so 254 is the first one outside.
    for (int index : { 254, 255, -1 })
        EXPECT_EQ(LightmapSettings::TextureIDPair(0, 0), settings->GetLightmapDataForIndex(index)) << index;
}
