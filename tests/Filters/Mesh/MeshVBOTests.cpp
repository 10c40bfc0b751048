/*
 * Checks when a mesh fills its shared vertex buffer, what it puts in and when it can reuse it.
 * Tests request a channel mask through GetSharedVBO, then look at the missing mask, the stride and
 * the glBufferData calls recorded in gl.calls. An edit to the mesh sends nothing by itself; the
 * next request brings the buffer up to date.
 */
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "tests/GfxDevice/DeviceFixture.h"
#include "tests/Support/EngineClasses.h"

#include <algorithm>

inline namespace mesh_vbo_tests
{
// A mesh on the recording device: its buffer is a real GLES buffer whose GL
// calls land in gl.calls.
class MeshVBOTest : public DeviceTest
{
protected:
    std::vector<Mesh*> meshes;

    static void SetUpTestSuite() { RegisterEngineClassesOnce(); }
    void TearDown() override
    {
        // The meshes go before the base teardown, since their buffers belong to the device that it
        // takes down.
        for (Mesh* m : meshes)
            DestroySingleObject(m);
        DeviceTest::TearDown();
    }

    Mesh& Triangle()
    {
        Mesh* m = CreateObjectFromCode<Mesh>();
        // Listed before anything is checked, so the mesh is destroyed even if a later step fails.
        meshes.push_back(m);
        const Vector3f p[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
        const Vector2f uv[3] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1) };
        const UInt16 t[3] = { 0, 1, 2 };
        EXPECT_TRUE(m->SetVertices(p, 3));
        EXPECT_TRUE(m->SetUv(uv, 3));
        EXPECT_TRUE(m->SetTriangles16(t, 3, 0, false));
        return *m;
    }

    int Uploads()
    {
        // rfind with position 0 can only match at the start of the string, so this is a prefix
        // test.
        return int(std::count_if(gl.calls.begin(), gl.calls.end(), [](const std::string& c) { return c.rfind("glBufferData(", 0) == 0; }));
    }
};
} // namespace

TEST_F(MeshVBOTest, SecondUVSetFallsBackToTheFirst)
{
    Mesh& m = Triangle();
    // A start value that is no valid answer here, so the zero below proves that the call wrote it.
    unsigned missing = 99;
    VBO* vbo = m.GetSharedVBO(kVertexChannelMaskVertex | kVertexChannelMaskTexCoord1, missing);
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(missing, 0u);
    VertexStreamData streams;
    vbo->GetVertexStreams(streams);
    EXPECT_NE(streams.channel[kVertexChannelTexCoord1], nullptr);
    // 12 bytes of position and 8 of one uv set: the second set reads the first one's data and
    // takes no room of its own.
    EXPECT_EQ(vbo->GetStride(), 20);
    EXPECT_FALSE(m.IsVertexDataDirty());
    EXPECT_FALSE(m.IsIndexDataDirty());
}

TEST_F(MeshVBOTest, ColoursAreAddedOnceAndTangentsAreMissingEveryTime)
{
    Mesh& m = Triangle();
    unsigned missing = 0;
    ASSERT_NE(m.GetSharedVBO(kVertexChannelMaskVertex | kVertexChannelMaskColor, missing), nullptr);
    EXPECT_EQ(missing, 0u);
    // The white colours are stored in the mesh itself, one for each of the 3 vertices, which is
    // why the channel counts as available from then on.
    ASSERT_EQ(m.GetColors().size(), 3u);
    EXPECT_EQ(m.GetColors()[2], ColorRGBA32(255, 255, 255, 255));
    EXPECT_NE(m.GetAvailableChannels() & kVertexChannelMaskColor, 0u);

    const int uploads = Uploads();
    const unsigned withTangent = kVertexChannelMaskVertex | kVertexChannelMaskTangent;
    VBO* first = m.GetSharedVBO(withTangent, missing);
    // Tangents are not made up as colours are, so their bit comes back on both calls. Only the
    // first call costs an upload, though; a channel that stays missing must not cause one on each
    // request.
    EXPECT_EQ(missing, unsigned(kVertexChannelMaskTangent));
    EXPECT_EQ(Uploads(), uploads + 1) << "a new channel asks for an upload";
    VBO* second = m.GetSharedVBO(withTangent, missing);
    EXPECT_EQ(second, first);
    EXPECT_EQ(missing, unsigned(kVertexChannelMaskTangent));
    EXPECT_EQ(Uploads(), uploads + 1) << "the buffer is reused";
}

TEST_F(MeshVBOTest, ChannelsAccumulateAndANewOneReuploadsAll)
{
    Mesh& m = Triangle();
    const Vector3f n[3] = { Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1) };
    ASSERT_TRUE(m.SetNormals(n, 3));
    unsigned missing = 0;
    VBO* vbo = m.GetSharedVBO(kVertexChannelMaskVertex | kVertexChannelMaskNormal, missing);
    ASSERT_NE(vbo, nullptr);
    // 12 bytes of position plus 12 of normal.
    EXPECT_EQ(vbo->GetStride(), 24);
    EXPECT_EQ(Uploads(), 1);
    // Only the uv is asked for, but the channels of the earlier request stay in the buffer: 12 +
    // 12 + 8 = 32 bytes. The layout changes for each vertex, so everything is sent again.
    m.GetSharedVBO(kVertexChannelMaskTexCoord0, missing);
    EXPECT_EQ(vbo->GetStride(), 32) << "position, normal and uv";
    EXPECT_EQ(m.GetChannelsInVBO(), unsigned(kVertexChannelMaskVertex | kVertexChannelMaskNormal | kVertexChannelMaskTexCoord0));
    EXPECT_EQ(Uploads(), 2);

    // An index edit sends indices only.
    const UInt16 t[3] = { 0, 2, 1 };
    ASSERT_TRUE(m.SetTriangles16(t, 3, 0, false));
    m.GetSharedVBO(kVertexChannelMaskVertex, missing);
    // Still 2, because indices do not go through glBufferData here; a draw passes a pointer into
    // the mesh's own index array.
    EXPECT_EQ(Uploads(), 2);
}

TEST_F(MeshVBOTest, NoIndicesNoBuffer)
{
    Mesh* m = CreateObjectFromCode<Mesh>();
    meshes.push_back(m);
    const Vector3f p[3] = {};
    // The mesh has vertices but no triangles, which is enough for both ways of getting a buffer to
    // refuse.
    ASSERT_TRUE(m->SetVertices(p, 3));
    unsigned missing = 77;
    EXPECT_EQ(m->GetSharedVBO(kVertexChannelMaskVertex, missing), nullptr);
    EXPECT_EQ(missing, 77u) << "left as the caller set it";
    GLESVBO own;
    EXPECT_FALSE(m->UploadToVBO(kVertexChannelMaskVertex, missing, own));
}

TEST_F(MeshVBOTest, ALostBufferIsFilledAgain)
{
    Mesh& m = Triangle();
    unsigned missing = 0;
    VBO* vbo = m.GetSharedVBO(kVertexChannelMaskVertex, missing);
    ASSERT_NE(vbo, nullptr);
    // Drops the buffer's contents without touching the mesh. The next request must notice the loss
    // by itself and refill the same VBO object, which makes the second upload.
    vbo->ReleaseBuffers();
    ASSERT_TRUE(vbo->IsVertexBufferLost());
    EXPECT_EQ(m.GetSharedVBO(kVertexChannelMaskVertex, missing), vbo);
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    EXPECT_EQ(Uploads(), 2);
    EXPECT_GT(vbo->GetVertexDataSize(), 0);
}

TEST_F(MeshVBOTest, DrawsTheSubmeshRangeClampedToTheLast)
{
    Mesh& m = Triangle();
    m.SetSubMeshCount(2);
    const UInt16 t[3] = { 2, 1, 0 };
    ASSERT_TRUE(m.SetTriangles16(t, 3, 1, false));
    ChannelAssigns channels;
    channels.Bind(kVertexChannelVertex, kVertexTargetPosition);
    channels.Bind(kVertexChannelNormal, kVertexTargetNormal);
    // Forgets the calls made so far, so the searches below see only what this draw causes.
    gl.Clear();
    // Submesh 5 does not exist, so the last one, 1, is drawn. Submesh 0 takes three 16-bit indices
    // before it, hence the offset of 3 * 2 = 6 bytes.
    DrawMeshSubMesh(channels, m, 5);
    EXPECT_EQ(device->GetStats().draw.calls, 1);
    // Submesh 1 starts at byte 6 of the mesh's indices.
    const std::string draw = C("glDrawElements", GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, (intptr_t)(m.GetIndexBuffer().data() + 6));
    EXPECT_NE(std::find(gl.calls.begin(), gl.calls.end(), draw), gl.calls.end()) << gl.Joined();
    // The pass's normals are not there: their array is not enabled.
    EXPECT_EQ(std::find(gl.calls.begin(), gl.calls.end(), C("glEnableClientState", GL_NORMAL_ARRAY)), gl.calls.end());
}
