/*
 * Checks that render settings reach their consumers: fog goes to the global fog mode and the
 * device's builtin shader vectors, ambient light to the device state through ApplyAmbient. The
 * remaining tests cover the fog factor, the limits set by CheckConsistency and the default values.
 */
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Shaders/ShaderState.h"
#include "tests/Camera/LightTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

TEST_F(LightTest, FogValuesAndTheGlobalFogMode)
{
    RenderSettings& s = Settings();
    s.SetFogDensity(0.25F);
    s.SetFogMode(2);
    s.SetFog(false);
    // The mode 2 set above is kept but not in force while fog is off; switching fog on brings it
    // back without another SetFogMode.
    EXPECT_EQ(0, Shading::GetGlobalFogMode());
    EXPECT_EQ(0.25F, device->GetBuiltinParamValues().GetVectorParam(kShaderVecFogDensity)[3]);
    s.SetFog(true);
    EXPECT_EQ(2, Shading::GetGlobalFogMode());
    s.SetLinearFogEnd(40);
    EXPECT_EQ(40.0F, device->GetBuiltinParamValues().GetVectorParam(kShaderVecFogEnd)[0]);
    s.SetFog(false);
}

TEST_F(LightTest, FogFactorIgnoresTheModeAndIsZeroWithoutFog)
{
    RenderSettings& s = Settings();
    s.SetFogDensity(0.1F);
    for (int mode : { 1, 2, 3 })
    {
        s.SetFogMode(mode);
        s.SetFog(true);
        // Density 0.1 over distance 10 gives an exponent of -1, so all three modes yield 1 - 1/e,
        // about 0.632.
        EXPECT_NEAR(1.0F - std::exp(-1.0F), s.GetFogFactor(10), 1e-6F) << mode;
    }
    s.SetFog(false);
    EXPECT_EQ(0.0F, s.GetFogFactor(10));
}

TEST_F(LightTest, AmbientReachesTheDeviceHalved)
{
    Settings().SetAmbientLight(ColorRGBAf(0.2F, 0.2F, 0.2F, 1));
    Settings().ApplyAmbient();
    const float* a = device->GetState().ambient;
    EXPECT_FLOAT_EQ(0.1F, a[0]);
    EXPECT_FLOAT_EQ(0.1F, a[2]);
    // Alpha is halved along with the colour: 1 becomes 0.5.
    EXPECT_FLOAT_EQ(0.5F, a[3]);
}

TEST_F(LightTest, DensityAndHaloStrengthAreClamped)
{
    RenderSettings& s = Settings();
    s.SetHaloStrength(2);
    s.SetFogDensity(-1);
    s.SetFlareStrength(3);
    s.CheckConsistency();
    EXPECT_EQ(1.0F, s.GetHaloStrength());
    EXPECT_EQ(0.0F, s.GetFogDensity());
    // Flare strength is not held to 1 as halo strength is, so 3 survives.
    EXPECT_EQ(3.0F, s.GetFlareStrength());
}

TEST_F(LightTest, RenderSettingsDefaults)
{
    RenderSettings* fresh = CreateObjectFromCode<RenderSettings>();
    EXPECT_FALSE(fresh->GetFog());
    EXPECT_EQ(3, fresh->GetFogMode());
    EXPECT_EQ(300.0F, fresh->GetLinearFogEnd());
    EXPECT_FLOAT_EQ(0.01F, fresh->GetFogDensity());
    fresh->ResetToDefaults();
    EXPECT_EQ(ColorRGBAf(0.2F, 0.2F, 0.2F, 1), fresh->GetAmbientLight());
    EXPECT_EQ(0.5F, fresh->GetHaloStrength());
    EXPECT_EQ(ColorRGBAf(0.5F, 0.5F, 0.5F, 1), fresh->GetFogColor());
    DestroySingleObject(fresh);
}
