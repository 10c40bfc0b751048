/*
 * Follows one mesh from file to screen and judges each stage by counters and single pixels. The
 * suite shares one device, so the test sets the state its draw relies on itself. Order matters:
 * the source cube is destroyed and the upload counter sampled before the load, and the pixels are
 * read back after the draw. The expected pixels follow from the cube's size, its turn and the
 * 64-pixel target.
 */
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/MeshImporter/MeshPrimitives.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/HeadlessDevice.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

inline namespace mesh_headless_tests
{
const int kSize = 64;

// A cube stored in a file, loaded through the persistent manager and drawn
// with real GL on the headless context.
class MeshHeadlessTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterEngineClassesOnce();
        sDevice = StartHeadlessDevice(kSize, kSize);
        ASSERT_NE(sDevice, nullptr);
    }
    static void TearDownTestSuite()
    {
        StopHeadlessDevice(sDevice);
    }
    static GfxDevice* sDevice;
};
GfxDevice* MeshHeadlessTest::sDevice = nullptr;

struct Pixel
{
    int r, g, b;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};
// Lets gtest print both colours when a comparison fails; it is found because it sits in the same
// namespace as Pixel.
std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}
} // namespace

TEST_F(MeshHeadlessTest, LoadedCubeFillsItsBufferAtWakeUpAndDraws)
{
    // The process id keeps two runs at the same time from sharing a file.
    const std::string path = "/tmp/vexel-mesh-cube-" + std::to_string(getpid());
    {
        Mesh* cube = CreateObjectFromCode<Mesh>();
        MakePrimitiveMesh(kPrimitiveCube, *cube);
        cube->SetName("Cube");
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(1, *cube));
        ASSERT_TRUE(writer.WriteToFile(path));
        // With the source gone, the cube found below can only come from the file.
        DestroySingleObject(cube);
    }

    InitPersistentManager(2);
    GfxDevice& device = *sDevice;
    device.GetStats().ResetFrame();
    // Sampled after the reset and before the load, so the checks below can demand exactly one
    // upload, made by the load and not by the draw.
    const int uploadsBefore = device.GetStats().stateChanges[GfxDeviceStats::kStatVBOUploads];
    // Local ID 1 is the one given to AddObject; dereferencing the pointer brings the object in.
    Mesh* cube = dynamic_vexel_cast<Mesh>(PPtr<Object>(GetPersistentManager()->InstanceIDForPathAndLocalID(path, 1)).Dereference());
    ASSERT_NE(cube, nullptr);
    std::remove(path.c_str());

    // The load's wake-up filled the buffer with every channel the cube has.
    EXPECT_EQ(cube->GetChannelsInVBO(), unsigned(kVertexChannelMaskVertex | kVertexChannelMaskNormal | kVertexChannelMaskTexCoord0));
    EXPECT_FALSE(cube->IsVertexDataDirty());
    EXPECT_FALSE(cube->IsIndexDataDirty());
    EXPECT_EQ(device.GetStats().stateChanges[GfxDeviceStats::kStatVBOUploads], uploadsBefore + 1);

    device.InvalidateState();
    device.SetViewport(0, 0, kSize, kSize);
    const float black[4] = { 0, 0, 0, 1 };
    device.Clear(kGfxClearColor | kGfxClearDepth, black, 1.0F, 0);
    GfxRasterState rasterDesc;
    // Without culling, the winding of a face can't decide whether it shows.
    rasterDesc.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(rasterDesc));
    device.SetDepthState(device.CreateDepthState(GfxDepthState()));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0F);
    device.DisableScissor();
    // Identity view and projection make world units clip units: -1 to 1 spans 64 pixels, so 32
    // pixels per unit.
    device.SetProjectionMatrix(Matrix4x4f::identity);
    device.SetViewMatrix(Matrix4x4f::identity);
    // Turned 45 degrees about y: the silhouette is sqrt(2) / 2 wide each side.
    Matrix4x4f world;
    world.SetTRS(Vector3f::zero, AxisAngleToQuaternion(Vector3f::yAxis, kPI / 4), Vector3f::one);
    device.SetWorldMatrix(world);
    device.SetLighting(false, kColorMatDisabled);
    device.DisableFog();
    TextureStage stages[1];
    TextureCombiners* none = device.CreateTextureCombiners(0, stages, nullptr, false, false);
    device.SetTextureCombiners(none, nullptr);
    const float orange[4] = { 1.0F, 0.5F, 0.0F, 1.0F };
    device.SetColor(orange);

    ChannelAssigns channels;
    channels.Bind(kVertexChannelVertex, kVertexTargetPosition);
    DrawMeshSubMesh(channels, *cube, 0);
    EXPECT_EQ(device.GetStats().draw.calls, 1);
    EXPECT_EQ(device.GetStats().draw.tris, 12);
    EXPECT_EQ(device.GetStats().stateChanges[GfxDeviceStats::kStatVBOUploads], uploadsBefore + 1) << "drawing reuses the buffer";

    std::vector<uint8_t> pixels(kSize * kSize * 4);
    ASSERT_TRUE(device.ReadPixels(0, 0, kSize, kSize, pixels.data()));
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(y * kSize + x) * 4];
        return Pixel{ p[0], p[1], p[2] };
    };
    const Pixel kOrange{ 255, 128, 0 }, kBlack{ 0, 0, 0 };
    // The half width is 0.707 * 32 = 22.6 pixels, so columns 10 to 53 are covered, while 7 and 56
    // lie outside. The half height is 0.5 * 32 = 16, which gives rows 16 to 47. Green 0.5 becomes
    // 127.5 and is stored as 128.
    EXPECT_EQ(at(32, 32), kOrange);
    EXPECT_EQ(at(10, 32), kOrange) << "the turned cube is wider than its side";
    EXPECT_EQ(at(53, 20), kOrange);
    EXPECT_EQ(at(7, 32), kBlack);
    EXPECT_EQ(at(56, 32), kBlack);
    EXPECT_EQ(at(32, 47), kOrange);
    EXPECT_EQ(at(32, 48), kBlack);
    EXPECT_EQ(at(32, 15), kBlack);

    device.DeleteTextureCombiners(none);
    DestroySingleObject(cube);
    CleanupPersistentManager();
}
