/*
 * Exercises the light component and the attenuation functions: the falloff curve, value clamping,
 * registry slots and bounds, halo and flare handles, and the description built for the device.
 * Except for the plain curve test, each test makes lights through the LightTest fixture and reads
 * results back from the light or from its entry in the light manager. The halo test installs its
 * own hooks, which report into a record reached through the global gHalos.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Transform.h"
#include "tests/Camera/LightTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
struct HaloRecord
{
    int added = 0;
    int deleted = 0;
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes;
};
HaloRecord* gHalos = nullptr;
} // namespace

TEST(LightAttenuation, CurveFadesToZeroAtTheRange)
{
    // The plain curve is 1 / (1 + 25x): x = 0.5 gives 1 / 13.5 and x = 0.64 gives 1 / 17. The row
    // just above 0.64 shows that the fade starts at the curve's own value, without a jump, and
    // reaches zero at 1.
    struct Row
    {
        float x;
        float expected;
    } rows[] = {
        { 0.0F, 1.0F },
        { 0.5F, 1.0F / 13.5F },
        { 0.64000005F, 1.0F / 17.0F },
        { 1.0F, 0.0F },
        { 2.0F, 0.0F },
    };
    for (const Row& row : rows)
        EXPECT_NEAR(row.expected, ComputeLightAttenuation(row.x), 1e-6F) << row.x;
    // Just below the fade the plain curve holds.
    EXPECT_FLOAT_EQ(1.0F / (1.0F + 25.0F * 0.64F), ComputeLightAttenuation(0.64F));
    // The factor is 25 divided by the squared range, so a range of 10 gives 25 / 100.
    EXPECT_FLOAT_EQ(25.0F / 100.0F, GetQuadraticAttenuation(10.0F));
}

TEST_F(LightTest, SpotAngleIsClampedAndItsCotangentFollowsAtWakeUp)
{
    Light* light = MakeLight(kLightSpot);
    // Out-of-range values are brought back by CheckConsistency: the angle into 1 to 179 degrees,
    // and a negative range to 0.
    light->SetSpotAngle(200);
    light->CheckConsistency();
    EXPECT_EQ(179.0F, light->GetSpotAngle());
    light->SetSpotAngle(-5);
    light->SetRange(-3);
    light->CheckConsistency();
    EXPECT_EQ(1.0F, light->GetSpotAngle());
    EXPECT_EQ(0.0F, light->GetRange());
    light->WakeUp(0);
    // Half of the clamped 1 degree angle in radians, about 0.0087. The cotangent is read only
    // after the wake-up, which brings it in line with the new angle.
    const float half = 1.0F * 0.5F / 360.0F * 2.0F * 3.1415927F;
    EXPECT_FLOAT_EQ(std::cos(half) / std::sin(half), light->GetSpotCotangent());

    // These fields are written directly, so only CheckConsistency limits them: bias 20 drops to
    // 10, softness 0 rises to 1 and fade 9 drops to 5.
    light->GetShadows().m_Bias = 20;
    light->GetShadows().m_Softness = 0;
    light->GetShadows().m_SoftnessFade = 9;
    light->CheckConsistency();
    EXPECT_EQ(10.0F, light->GetShadows().m_Bias);
    EXPECT_EQ(1.0F, light->GetShadows().m_Softness);
    EXPECT_EQ(5.0F, light->GetShadows().m_SoftnessFade);
}

TEST_F(LightTest, RegistrySlotsAreFreedAndReused)
{
    Light* a = MakeLight(kLightPoint);
    Light* b = MakeLight(kLightPoint);
    EXPECT_EQ(0, a->GetRegistryIndex());
    EXPECT_EQ(1, b->GetRegistryIndex());

    a->SetEnabled(false);
    EXPECT_EQ(-1, a->GetRegistryIndex());
    // The two handles mark "none" differently: 0 for a halo, -1 for a flare.
    EXPECT_EQ(0, a->GetHaloHandle());
    EXPECT_EQ(-1, a->GetFlareHandle());
    EXPECT_EQ(nullptr, Lights().GetEntry(0).light);

    // The new light takes the freed slot 0, so the count stays at 2. When the first light is
    // enabled again no slot is free, and it is appended at index 2 instead of getting its old
    // place back.
    Light* c = MakeLight(kLightPoint);
    EXPECT_EQ(0, c->GetRegistryIndex());
    EXPECT_EQ(2, Lights().GetEntryCount());
    a->SetEnabled(true);
    EXPECT_EQ(2, a->GetRegistryIndex());
}

TEST_F(LightTest, RegistryBoundsFollowTheLightType)
{
    // A directional light reaches everywhere, so its position (5, 6, 7) must not show in the
    // bounds.
    Light* sun = MakeLight(kLightDirectional, Vector3f(5, 6, 7));
    const LightManager::LightBounds& s = Lights().GetEntry(sun->GetRegistryIndex());
    EXPECT_EQ(Vector3f(0, 0, 0), s.center);
    EXPECT_EQ(Vector3f(1000000, 1000000, 1000000), s.extents);

    Light* lamp = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    lamp->SetRange(4);
    // Moving the transform must reach the registry entry without another wake-up. The extents are
    // the range, 4, on each axis.
    lamp->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(2, 2, 3));
    const LightManager::LightBounds& p = Lights().GetEntry(lamp->GetRegistryIndex());
    EXPECT_EQ(Vector3f(2, 2, 3), p.center);
    EXPECT_EQ(Vector3f(4, 4, 4), p.extents);
}

TEST_F(LightTest, HaloGoesThroughTheHaloManagerEntries)
{
    HaloRecord record;
    gHalos = &record;
    LightEffectHooks& hooks = GetLightEffectHooks();
    // The lambdas capture nothing and find the record through gHalos, which therefore has to be
    // set before a halo can be made.
    hooks.AddHalo = [] { ++gHalos->added; return 7; };
    hooks.UpdateHalo = [](int handle, const Vector3f&, const ColorRGBA32& color, float size, UInt32) {
        EXPECT_EQ(7, handle);
        gHalos->colors.push_back(color);
        gHalos->sizes.push_back(size);
    };
    hooks.DeleteHalo = [](int handle) { EXPECT_EQ(7, handle); ++gHalos->deleted; };

    Settings().SetHaloStrength(0.5F);
    Light* light = MakeLight(kLightPoint);
    light->SetIntensity(2);
    light->SetRange(10);
    light->SetDrawHalo(true);
    light->SetColor(ColorRGBAf(1, 0.5F, 0, 1));
    EXPECT_EQ(7, light->GetHaloHandle());
    ASSERT_FALSE(record.colors.empty());
    // Setters may send several updates, so only the last one is checked. Intensity 2 and halo
    // strength 0.5 multiply to 1, and the green value 0.5 becomes 127.5, rounded to 128.
    const ColorRGBA32 c = record.colors.back();
    EXPECT_EQ(255, c.r);
    EXPECT_EQ(128, c.g);
    EXPECT_EQ(0, c.b);
    EXPECT_EQ(255, c.a);
    // Range 10 times halo strength 0.5.
    EXPECT_FLOAT_EQ(5.0F, record.sizes.back());

    light->SetEnabled(false);
    EXPECT_EQ(1, record.deleted);
    EXPECT_EQ(0, light->GetHaloHandle());

    // A disabled light keeps its colour and makes no halo.
    const int added = record.added;
    light->SetColor(ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(added, record.added);
    EXPECT_EQ(ColorRGBAf(0, 1, 0, 1), light->GetColor());
    // The record dies with this scope. The light is left disabled with handle 0, so it has no halo
    // to delete when TearDown destroys it, which happens before the hooks are reset.
    gHalos = nullptr;
}

TEST_F(LightTest, WithoutHaloAndFlareManagersNoHandlesAreKept)
{
    // SetUp has reset the hooks and none are installed here, so asking for a halo must leave the
    // "none" values in place.
    Light* light = MakeLight(kLightPoint);
    light->SetDrawHalo(true);
    light->SetColor(ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(0, light->GetHaloHandle());
    EXPECT_EQ(-1, light->GetFlareHandle());
}

TEST_F(LightTest, DeviceLightDescriptionByType)
{
    Light* sun = MakeLight(kLightDirectional);
    sun->SetIntensity(0.5F);
    sun->SetColor(ColorRGBAf(1, 0.5F, 0.25F, 1));
    sun->BuildDeviceLight();
    const GfxVertexLight& d = sun->GetCachedDeviceLight().light;
    // A fourth component of 0 marks a direction and 1, as for the spot light below, a position. A
    // spot angle of -1 says the light has no cone.
    EXPECT_EQ(0.0F, d.position[3]);
    EXPECT_FLOAT_EQ(1.0F, d.position[2]); // forward is +z
    EXPECT_EQ(-1.0F, d.spotAngle);
    EXPECT_EQ(0.0F, d.attenuationQuad);
    // Green 0.5 times intensity 0.5.
    EXPECT_FLOAT_EQ(0.25F, d.color[1]);

    Light* spot = MakeLight(kLightSpot, Vector3f(1, 2, 3));
    spot->SetRange(5);
    spot->SetSpotAngle(40);
    spot->BuildDeviceLight();
    const GfxVertexLight& s = spot->GetCachedDeviceLight().light;
    EXPECT_EQ(Vector3f(1, 2, 3), Vector3f(s.position[0], s.position[1], s.position[2]));
    EXPECT_EQ(1.0F, s.position[3]);
    EXPECT_FLOAT_EQ(1.0F, s.spotDirection[2]);
    // 25 / (5 * 5), the same quadratic factor as in the curve test.
    EXPECT_FLOAT_EQ(1.0F, s.attenuationQuad);
    EXPECT_EQ(40.0F, s.spotAngle);

    // 7 is not a supported type, so building the description has to log a message.
    Light* odd = MakeLight(7);
    odd->BuildDeviceLight();
    EXPECT_TRUE(log.Contains("Unsupported light type"));
}
