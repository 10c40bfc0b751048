/*
 * Checks how halo records are kept and how they become a strip of vertices. The fixture makes a
 * manager for each test; Add creates and fills a record, and Write rebuilds the strip and returns
 * how many halos went into it. The last test reaches the same manager through the light hooks,
 * which find it in the manager context.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct Halos : ::testing::Test
{
    HaloManager* halos = nullptr;
    std::vector<HaloVertex> strip;

    void SetUp() override
    {
        StartEngineForComponentTests();
        halos = CreateObjectFromCode<HaloManager>();
    }
    void TearDown() override { DestroySingleObject(halos); }

    int Add(const Vector3f& viewPosition, float size, const ColorRGBA32& color = ColorRGBA32(200, 100, 50, 255), UInt32 layers = 1)
    {
        const int h = halos->AddHalo();
        halos->UpdateHalo(h, viewPosition, color, size, layers);
        return h;
    }
    // With an identity view: world space is view space.
    int Write(UInt32 cullingMask = 0xFFFFFFFFU)
    {
        // Room for all records, since culling happens inside WriteHalos. The assign also wipes
        // what an earlier Write left behind.
        strip.assign(halos->GetHalos().size() * HaloManager::kVerticesPerHalo, HaloVertex{});
        return halos->WriteHalos(Matrix4x4f::identity, cullingMask, strip.data());
    }
};
} // namespace

TEST_F(Halos, HandlesFollowTheLastRecord)
{
    EXPECT_EQ(1, halos->AddHalo());
    EXPECT_EQ(2, halos->AddHalo());
    EXPECT_EQ(3, halos->AddHalo());
    halos->DeleteHalo(3);
    EXPECT_EQ(3, halos->AddHalo());
    halos->DeleteHalo(1);
    // Records 2 and 3 remain, yet the handle is 4: it is the last record's handle plus one, not
    // the count plus one.
    EXPECT_EQ(4, halos->AddHalo());
    halos->DeleteHalo(99); // nobody's: nothing
    halos->UpdateHalo(99, Vector3f(1, 1, 1), ColorRGBA32(1, 1, 1, 1), 3, 1);
    ASSERT_EQ(3U, halos->GetHalos().size());
    EXPECT_EQ(2, halos->GetHalos()[0].handle);
    EXPECT_EQ(1.0F, halos->GetHalos()[0].size);
    EXPECT_EQ(255, halos->GetHalos()[0].color.a);
}

TEST_F(Halos, FadeBetweenOneAndTwoRadii)
{
    Add(Vector3f(0, 0, -1.5F), 1.0F);  // f = 128
    Add(Vector3f(0, 0, -2.0F), 1.0F);  // unscaled
    Add(Vector3f(0, 0, -1.0F), 1.0F);  // exactly -size: all 0
    Add(Vector3f(0, 0, -0.9F), 1.0F);  // nearer: skipped
    ASSERT_EQ(3, Write());
    EXPECT_EQ(100, strip[0].color.r);
    EXPECT_EQ(50, strip[0].color.g);
    EXPECT_EQ(127, strip[0].color.a);
    // A halo takes 21 vertices, so 21 and 42 start the second and third halos. The third has faded
    // to zero but is still written and counted.
    EXPECT_EQ(200, strip[21].color.r);
    EXPECT_EQ(0, strip[42].color.r);
    EXPECT_EQ(0, strip[42].color.a);
}

TEST_F(Halos, OneStripOfTwentyOneVerticesAHalo)
{
    Add(Vector3f(1, 2, -10), 2.0F);
    ASSERT_EQ(1, Write());
    const Vector3f c(1, 2, -10 + 0.333F * 2.0F);
    // The centre alternates with the rim and is doubled at both ends, so the triangles that join
    // one halo to the next have no area.
    const int centres[] = {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20};
    for (int i : centres)
        EXPECT_EQ(c, strip[i].position) << i;
    EXPECT_EQ(Vector3f(-1, 2, -10), strip[2].position);   // L
    EXPECT_EQ(Vector3f(-1, 0, -10), strip[4].position);   // BL
    EXPECT_EQ(Vector3f(3, 4, -10), strip[12].position);   // TR
    EXPECT_EQ(Vector3f(1, 4, -10), strip[14].position);   // T
    EXPECT_EQ(Vector3f(-1, 2, -10), strip[18].position);  // L again
    EXPECT_EQ(0.5F, strip[0].u);
    EXPECT_EQ(1.0F, strip[12].u);
    EXPECT_EQ(1.0F, strip[12].v);
}

TEST_F(Halos, CullingMaskAndTheCap)
{
    Add(Vector3f(0, 0, -5), 1.0F, ColorRGBA32(1, 1, 1, 1), 1U << 3);
    EXPECT_EQ(0, Write(~(1U << 3)));
    EXPECT_EQ(1, Write(1U << 3));

    // Starts at 1 because one record already exists. The cap goes by a record's place in the list,
    // not by how many pass the mask.
    for (int i = 1; i < HaloManager::kMaxHalos + 1; ++i)
        Add(Vector3f(0, 0, -5), 1.0F, ColorRGBA32(1, 1, 1, 1), i == HaloManager::kMaxHalos ? 2U : 1U << 3);
    ASSERT_EQ(size_t(HaloManager::kMaxHalos) + 1, halos->GetHalos().size());
    // The 3121st (on layer 1, the only one the mask 2 lets through) is never drawn.
    EXPECT_EQ(0, Write(2U));
    EXPECT_EQ(HaloManager::kMaxHalos, Write(1U << 3));
}

TEST_F(Halos, LightsKeepTheirRecordsThroughTheHooks)
{
    SetManagerInContext(ManagerContext::kHaloManager, halos);
    HaloManager::InitializeClass(); // other tests of this program install recorders
    LightEffectHooks& hooks = GetLightEffectHooks();
    ASSERT_NE(nullptr, hooks.AddHalo);
    const int h = hooks.AddHalo();
    EXPECT_EQ(1, h);
    hooks.UpdateHalo(h, Vector3f(0, 0, 4), ColorRGBA32(9, 9, 9, 9), 2.5F, 4U);
    EXPECT_EQ(2.5F, halos->GetHalos()[0].size);
    hooks.DeleteHalo(h);
    EXPECT_TRUE(halos->GetHalos().empty());
    // Must happen before TearDown destroys the manager. Without one, AddHalo returns 0, which is
    // no valid handle since they start at 1.
    SetManagerInContext(ManagerContext::kHaloManager, nullptr);
    EXPECT_EQ(0, hooks.AddHalo());
}
