/*
 * Checks which lights reach an object and in what order, then what is sent to the device for
 * vertex lights, lightmaps and object matrices. The culling tests build a box, run it through the
 * light manager and read the result from a scratch buffer as pairs of light and importance. The
 * device tests clear the log of GL calls before a step and then look for the calls that step
 * should or should not have made.
 */
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightSetup.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "tests/Camera/LightTestSupport.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

inline namespace light_setup_tests
{
class LightSetupTest : public LightTest
{
protected:
    // Lights that reach a unit box at the origin, most important first.
    std::vector<Light*> Cull(bool lightmapped, float inverseScale = 1.0F, const Matrix4x4f* matrix = nullptr)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        const Matrix4x4f& o = matrix ? *matrix : identity;
        const AABB local(Vector3f(0, 0, 0), Vector3f(0.5F, 0.5F, 0.5F));
        AABB world;
        TransformAABB(local, o, world);
        LightByteBuffer scratch(64);
        // The cull takes the box in world and in local space. inverseScale is not worked out from
        // the matrix, so a caller that scales by 2 must pass 0.5 itself.
        const int n = Lights().CullLightsForObject(world, local, o, inverseScale, 1u, scratch, lightmapped);
        std::vector<Light*> out;
        // The pointer is taken after the cull has filled the buffer. The pairs live in it, so the
        // lights are copied out before it goes.
        const LightImportance* pairs = reinterpret_cast<const LightImportance*>(scratch.GetData());
        for (int i = 0; i < n; ++i)
            out.push_back(pairs[i].light);
        return out;
    }
    // Gives -1 for a light that is not in the culled list, so a light that was dropped cannot pass
    // for a weak one.
    float Importance(Light* light)
    {
        LightByteBuffer scratch(64);
        const AABB box(Vector3f(0, 0, 0), Vector3f(0.5F, 0.5F, 0.5F));
        Matrix4x4f identity;
        identity.SetIdentity();
        const int n = Lights().CullLightsForObject(box, box, identity, 1.0F, 1u, scratch, false);
        const LightImportance* pairs = reinterpret_cast<const LightImportance*>(scratch.GetData());
        for (int i = 0; i < n; ++i)
            if (pairs[i].light == light)
                return pairs[i].importance;
        return -1.0F;
    }
};
} // namespace

TEST_F(LightSetupTest, LightmappingModesDecideWhichObjectsALightReaches)
{
    // Once baked, mode 1 skips lightmapped objects and mode 2 skips all objects, while mode 0
    // lights both kinds.
    struct Row
    {
        int lightmapping;
        bool baked;
        bool litWhenLightmapped;
        bool litOtherwise;
    } rows[] = {
        { 0, true, true, true },
        { 1, true, false, true },
        { 2, true, false, false },
        { 2, false, true, true }, // never baked: mode 0
    };
    for (const Row& row : rows)
    {
        Light* light = MakeLight(kLightDirectional);
        light->SetLightmappingField(row.lightmapping);
        light->SetActuallyLightmapped(row.baked);
        EXPECT_EQ(row.litWhenLightmapped, Cull(true).size() == 1) << row.lightmapping << row.baked;
        EXPECT_EQ(row.litOtherwise, Cull(false).size() == 1) << row.lightmapping << row.baked;
        // Leaves the next row's light as the only one active, which the checks for a size of 1
        // rely on.
        light->SetEnabled(false);
    }
}

TEST_F(LightSetupTest, ListHoldsAtMostTheDeviceLightLimit)
{
    // Nine lights are more than any expected count, so the limit decides the result and not the
    // supply.
    for (int i = 0; i < 9; ++i)
        MakeLight(kLightDirectional);
    SceneSlot slot;
    slot.worldMatrix.SetIdentity();
    slot.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    SceneNode node;
    // The node only points at the slot, so the slot must live as long as the node is used.
    node.slot = &slot;
    node.worldAABB = slot.localAABB;
    for (int limit : { 8, 4, 12 })
    {
        gGraphicsCaps.maxLights = limit;
        LightByteBuffer lights(16), scratch(16);
        const size_t offset = Lights().GetLightsForObject(node, false, lights, scratch);
        // A device limit of 12 still gives 8, because the list has its own cap.
        EXPECT_EQ(std::min(limit, 8), GetObjectLightList(lights, offset)->count) << limit;
        // The scratch buffer comes back empty, ready for the next object.
        EXPECT_EQ(0u, scratch.GetSize());
    }
}

TEST_F(LightSetupTest, RenderModeBiasOrdersImportance)
{
    Light* dim = MakeLight(kLightDirectional);
    // The render mode outweighs intensity: the important light at 0.01 comes before the one at 8,
    // and the demoted light falls behind a plain one of equal intensity.
    dim->SetIntensity(0.01F);
    dim->SetRenderMode(kLightRenderModeImportant);
    Light* bright = MakeLight(kLightDirectional);
    bright->SetIntensity(8);
    Light* demoted = MakeLight(kLightDirectional);
    demoted->SetRenderMode(kLightRenderModeNotImportant);
    Light* plain = MakeLight(kLightDirectional);
    const std::vector<Light*> order = Cull(false);
    ASSERT_EQ(4u, order.size());
    EXPECT_EQ(dim, order[0]);
    EXPECT_EQ(bright, order[1]);
    EXPECT_EQ(plain, order[2]);
    EXPECT_EQ(demoted, order[3]);

    // Shadow-casting directional lights count sixteen times.
    Light* shadowed = MakeLight(kLightDirectional);
    shadowed->GetShadows().m_Type = 1;
    EXPECT_FLOAT_EQ(16.0F, Importance(shadowed));
    EXPECT_FLOAT_EQ(1.0F, Importance(plain));
}

TEST_F(LightSetupTest, PointLightRangeIsTestedInTheObjectsSpace)
{
    // The unit box scaled by two spans one unit each way; the light sits off
    // a corner at (1.9, 1.9). The world boxes overlap, but in the object's
    // space the light is at (0.95, 0.95) with half the range, 0.636 from the box.
    Light* lamp = MakeLight(kLightPoint, Vector3f(1.9F, 1.9F, 0));
    Matrix4x4f scaled;
    scaled.SetIdentity();
    scaled.Get(0, 0) = scaled.Get(1, 1) = scaled.Get(2, 2) = 2;
    lamp->SetRange(1.0F);
    lamp->WakeUp(0);
    EXPECT_TRUE(Cull(false, 0.5F, &scaled).empty());
    // In the object's space this range is 0.7, just over the distance of 0.636; the range of 1.0
    // before it became 0.5 and fell short.
    lamp->SetRange(1.4F);
    lamp->WakeUp(0);
    EXPECT_EQ(1u, Cull(false, 0.5F, &scaled).size());
}

TEST_F(LightSetupTest, SpotFacingAwayIsDropped)
{
    // The spot looks along +z from z = -2; the box at the origin is in range.
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 0, -2));
    spot->SetRange(5);
    spot->SetSpotAngle(30);
    spot->WakeUp(0);
    EXPECT_EQ(1u, Cull(false).size());
    // A half turn about y. Position and range stay the same, so only the direction can cause the
    // drop.
    spot->GetGameObject().QueryComponent<Transform>()->SetLocalRotation(Quaternionf(0, 1, 0, 0)); // turned to -z
    EXPECT_TRUE(Cull(false).empty());
}

TEST_F(LightSetupTest, VertexLightsGoToTheDeviceAndTheRestAreOff)
{
    Light* a = MakeLight(kLightDirectional);
    Light* b = MakeLight(kLightPoint);
    Light* lights[] = { a, b };
    gl.Clear();
    SetupVertexLights(2, lights);
    EXPECT_TRUE(gl.Has(C("glEnable", GL_LIGHT0)));
    EXPECT_TRUE(gl.Has(C("glEnable", GL_LIGHT1)));
    EXPECT_FALSE(gl.Has(C("glEnable", GL_LIGHT2)));
    gl.Clear();
    // The second light was on after the previous call, so it has to be switched off explicitly.
    SetupVertexLights(1, lights);
    EXPECT_TRUE(gl.Has(C("glDisable", GL_LIGHT1)));

    // No more lights than the device has.
    device->InvalidateState();
    gGraphicsCaps.maxLights = 1;
    gl.Clear();
    SetupVertexLights(2, lights);
    EXPECT_TRUE(gl.Has(C("glEnable", GL_LIGHT0)));
    EXPECT_FALSE(gl.Has(C("glEnable", GL_LIGHT1)));
}

TEST_F(LightSetupTest, LightmapBindingAndKeywords)
{
    const int on = ShaderKeywords::GetIndex("LIGHTMAP_ON");
    const int off = ShaderKeywords::GetIndex("LIGHTMAP_OFF");
    LightmapSettings* settings = CreateObjectFromCode<LightmapSettings>();
    Texture2D* lightmap = CreateObjectFromCode<Texture2D>();
    LightmapData data;
    data.m_Lightmap = lightmap;
    settings->SetLightmaps({ data });

    // The settings hold one lightmap, so index 255 matches none: the call returns false and the
    // OFF keyword is set.
    EXPECT_FALSE(SetupObjectLightmap(settings, 255, Vector4f(1, 1, 0, 0), true));
    EXPECT_TRUE(ShaderKeywords::IsEnabled(off));
    EXPECT_FALSE(ShaderKeywords::IsEnabled(on));

    EXPECT_TRUE(SetupObjectLightmap(settings, 0, Vector4f(2, 3, 0.25F, 0.5F), true));
    EXPECT_TRUE(ShaderKeywords::IsEnabled(on));
    EXPECT_FALSE(ShaderKeywords::IsEnabled(off));
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    int slot = -1, indirect = -1;
    FindBuiltinTextureParam("vexel_Lightmap", &slot);
    FindBuiltinTextureParam("vexel_LightmapInd", &indirect);
    EXPECT_EQ(lightmap->GetTextureID(), values.texEnvs[slot].textureID);
    // The data has no indirect map, so the black texture takes its place and adds no light.
    EXPECT_EQ(GetBlackTextureID(), values.texEnvs[indirect].textureID);
    EXPECT_EQ(2.0F, values.GetVectorParam(kShaderVecLightmapST)[0]);
    EXPECT_EQ(0.5F, values.GetVectorParam(kShaderVecLightmapST)[3]);
    // The matrix is stored by columns: element 5 is the y scale of 3, and element 12 is the x
    // offset of 0.25.
    const float* m = values.GetMatrixParam(kShaderMatLightmapMatrix);
    EXPECT_EQ(3.0F, m[5]);
    EXPECT_EQ(0.25F, m[12]);

    DestroySingleObject(settings);
    DestroySingleObject(lightmap);
}

TEST_F(LightSetupTest, ObjectMatrixFlagsPickNormalizationAndWinding)
{
    Matrix4x4f m;
    m.SetIdentity();
    gl.Clear();
    // The matrix stays the identity, so the outcome comes from the flags alone. Non-uniform scale
    // needs full normalization, since rescaling applies one factor to the whole normal. An odd
    // number of negative axes mirrors the mesh and reverses its winding, hence CCW here and CW
    // below.
    SetupObjectMatrix(m, 12); // non-uniform and odd negative scale
    EXPECT_TRUE(gl.Has(C("glEnable", GL_NORMALIZE)));
    EXPECT_TRUE(gl.Has(C("glFrontFace", GL_CCW)));
    gl.Clear();
    SetupObjectMatrix(m, 2);
    EXPECT_TRUE(gl.Has(C("glEnable", GL_RESCALE_NORMAL)));
    EXPECT_TRUE(gl.Has(C("glFrontFace", GL_CW)));
}
