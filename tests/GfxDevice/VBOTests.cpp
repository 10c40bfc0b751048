/*
 * Checks the vertex buffers of the GLES device: GLESVBO, which keeps a mesh, and DynamicGLESVBO,
 * which hands out chunks to be filled and drawn. A mesh is described by pointers in
 * VertexBufferData, interleaved by UpdateVertexData and drawn through ChannelAssigns, which link
 * source channels to GL targets. A chunk has to go through GetChunk, ReleaseChunk with the counts
 * really used, and DrawChunk, in that order. Tests read the recorded GL calls, the device
 * statistics and a count of array set-ups, and often clear the recorder just before the call they
 * examine.
 */
#include "tests/GfxDevice/DeviceFixture.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include <cstdlib>
#include <cstring>

namespace
{
// A small mesh: 3 vertices with every channel.
struct MeshData
{
    float pos[9] = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
    float normal[9] = { 0, 0, 1, 0, 0, 1, 0, 0, 1 };
    uint8_t color[12] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    float uv0[6] = { 0, 0, 1, 0, 0, 1 };
    float uv1[6] = { 0.5F, 0.5F, 1, 1, 0, 0 };
    float tangent[12] = {};
    uint16_t indices[3] = { 0, 1, 2 };

    // Bit i of the mask keeps channel i; the others become null. The result points into this
    // object, so the mesh must outlive its use. Vertex count and indices are filled in whatever
    // the mask.
    VertexBufferData Data(unsigned mask)
    {
        VertexBufferData d;
        // Listed in channel number order, since the loop below uses the position in this array as
        // both channel index and mask bit.
        void* ch[kVertexChannelCount] = { pos, normal, color, uv0, uv1, tangent };
        for (int i = 0; i < kVertexChannelCount; ++i)
            d.channel[i] = (mask & (1u << i)) ? ch[i] : nullptr;
        d.vertexCount = 3;
        d.indices = indices;
        d.indexSize = 2;
        d.indexCount = 3;
        return d;
    }
};

// With withNormal set, the assignments ask for normals even if the buffer has none, which some
// tests rely on.
ChannelAssigns StandardAssigns(bool withNormal)
{
    ChannelAssigns a;
    a.Bind(kVertexChannelVertex, kVertexTargetPosition);
    if (withNormal)
        a.Bind(kVertexChannelNormal, kVertexTargetNormal);
    a.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0);
    return a;
}

// File-wide state, so a test that sets it has to reset it before it ends.
bool sFailAllocations = false;
void* MaybeFailingRealloc(void* p, size_t size)
{
    return sFailAllocations ? nullptr : std::realloc(p, size);
}
}

TEST_F(DeviceTest, InterleavedLayoutStrideAndOffsets)
{
    MeshData mesh;
    // The low five bits: position, normal, colour and both uv sets, without tangents.
    const unsigned all = 0x1F;
    GLESVBO vbo;
    vbo.UpdateVertexData(mesh.Data(all));
    // 12 + 12 + 4 + 8 + 8 bytes.
    EXPECT_EQ(vbo.GetStride(), 44);
    VertexStreamData streams;
    vbo.GetVertexStreams(streams);
    // The vertices live in a GL buffer, so the channel pointers hold byte offsets from its start
    // and not addresses.
    const intptr_t expected[5] = { 0, 12, 24, 28, 36 };
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ((intptr_t)streams.channel[c], expected[c]) << c;
    EXPECT_EQ(vbo.GetVertexDataSize(), 3 * 44);
    EXPECT_EQ(device->GetStats().stateChanges[GfxDeviceStats::kStatVBOUploads], 1);
    EXPECT_EQ(device->GetStats().stateChanges[GfxDeviceStats::kStatVBOUploadBytes], 132);

    // Tangents are dropped before sizing.
    GLESVBO withTangents;
    withTangents.UpdateVertexData(mesh.Data(all | kVertexChannelMaskTangent));
    EXPECT_EQ(withTangents.GetStride(), 44);
    // ...but the plain interleave keeps them.
    VertexBufferData full = mesh.Data(all | kVertexChannelMaskTangent);
    // The 44 bytes from above plus 16 for a tangent of four floats.
    EXPECT_EQ(full.GetTotalSize(), 3 * 60);

    // Colours swap bytes 0 and 2 when the GPU wants it.
    gGraphicsCaps.needsColorSwizzle = true;
    VertexStreamData mapped;
    // Position and colour alone give a stride of 16 with colour at byte 12. The first colour 1, 2,
    // 3, 4 becomes 3, 2, 1, 4, and the second, 5, 6, 7, 8, starts with 7.
    vbo.UpdateVertexData(mesh.Data(kVertexChannelMaskVertex | kVertexChannelMaskColor));
    vbo.MapVertexStreamsForRead(mapped);
    const uint8_t* c = static_cast<const uint8_t*>(mapped.channel[kVertexChannelColor]);
    EXPECT_EQ(c[0], 3);
    EXPECT_EQ(c[2], 1);
    EXPECT_EQ(c[16 + 0], 7); // second vertex, stride 16
    vbo.UnmapVertexStreams();
}

TEST_F(DeviceTest, MissingChannelsStayDisabledAndArraysChangeOnlyOnDemand)
{
    MeshData mesh;
    GLESVBO vbo;
    vbo.UpdateVertexData(mesh.Data(kVertexChannelMaskVertex | kVertexChannelMaskTexCoord0));
    vbo.UpdateIndexData(mesh.Data(kVertexChannelMaskVertex));
    gl.Clear();
    // The assignments want normals but the buffer holds positions and uv0 only, 20 bytes a vertex.
    // Enabling the normal array here would make GL read data that does not exist.
    vbo.DrawVBO(StandardAssigns(true), 0, 3, false, 1, 0, 3, kVertexChannelMaskNormal);
    EXPECT_FALSE(gl.Has(C("glEnableClientState", GL_NORMAL_ARRAY)));
    EXPECT_EQ(gl.Count("glNormalPointer"), 0u);
    EXPECT_TRUE(gl.Has(C("glEnableClientState", GL_VERTEX_ARRAY)));
    // The subtraction cancels out, so the first argument is simply 3, the component count.
    EXPECT_TRUE(gl.Has(C("glVertexPointer", GL_VERTEX_ARRAY - GL_VERTEX_ARRAY + 3, GL_FLOAT, 20, 0)));
    EXPECT_TRUE(gl.Has(C("glTexCoordPointer", 2, GL_FLOAT, 20, 12)));
    // Indices are drawn from the mesh's own array, not from a copy, so that array must stay alive
    // as long as the buffer is drawn.
    EXPECT_TRUE(gl.Has(C("glDrawElements", GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, (intptr_t)mesh.indices)));
    EXPECT_EQ(device->GetStats().draw.calls, 1);
    EXPECT_EQ(device->GetStats().draw.primitives, 1);

    // The same draw again enables nothing new.
    gl.Clear();
    vbo.DrawVBO(StandardAssigns(true), 0, 3, false, 1, 0, 3, kVertexChannelMaskNormal);
    EXPECT_EQ(gl.Count("glEnableClientState") + gl.Count("glDisableClientState"), 0u) << gl.Joined();
}

TEST_F(DeviceTest, IndexRangesOutsideTheIndexDataAreRefused)
{
    MeshData mesh;
    GLESVBO vbo;
    vbo.UpdateVertexData(mesh.Data(kVertexChannelMaskVertex));
    vbo.UpdateIndexData(mesh.Data(kVertexChannelMaskVertex));
    struct Case { uint32_t firstByte; uint32_t count; bool drawn; };
    // The index data is 6 bytes long. Two indices from byte 2 end exactly at 6, three would end at
    // 8, and byte 6 is already past the last index. In the last row, 0xFFFFFFFE plus 4 bytes wraps
    // to 2 in 32 bits and would look valid if the sum were not guarded.
    const Case cases[] = { { 0, 3, true }, { 2, 2, true }, { 2, 3, false }, { 6, 1, false }, { 0xFFFFFFFEu, 2, false } };
    for (const Case& c : cases)
    {
        gl.Clear();
        vbo.DrawVBO(StandardAssigns(false), c.firstByte, c.count, false, 1, 0, 3, 0);
        EXPECT_EQ(gl.Count("glDrawElements"), c.drawn ? 1u : 0u) << c.firstByte << " " << c.count;
    }
    EXPECT_TRUE(log.Contains("index range outside the index data"));
}

TEST_F(DeviceTest, VertexArrayObjectsPerSourceMask)
{
    gGraphicsCaps.hasVertexArrayObject = true;
    MeshData mesh;
    GLESVBO vbo;
    vbo.UpdateVertexData(mesh.Data(0x1F));
    vbo.UpdateIndexData(mesh.Data(0x1F));
    vbo.DrawVBO(StandardAssigns(true), 0, 3, false, 1, 0, 3, 0);
    // Dropping the normal changes which source channels are used, so this draw needs a second
    // array object.
    vbo.DrawVBO(StandardAssigns(false), 0, 3, false, 1, 0, 3, 0);
    EXPECT_EQ(vbo.GetVertexArrayObjectCount(), 2u);
    EXPECT_EQ(gl.Count("glGenVertexArraysOES"), 2u);

    // A cached pass binds its array object and sets nothing up.
    gl.Clear();
    // The counter is never reset here, so it is read before the draw and compared after it.
    const int setups = GetSetupVertexArraysCallCount();
    vbo.DrawVBO(StandardAssigns(true), 0, 3, false, 1, 0, 3, 0);
    EXPECT_EQ(GetSetupVertexArraysCallCount(), setups);
    EXPECT_EQ(gl.Count("glVertexPointer"), 0u);

    gl.Clear();
    // An array object remembers pointers for the old layout, so new vertex data must discard both;
    // they are made again on demand.
    vbo.UpdateVertexData(mesh.Data(0x1F));
    EXPECT_EQ(gl.Count("glDeleteVertexArraysOES"), 2u);
    EXPECT_EQ(vbo.GetVertexArrayObjectCount(), 0u);
}

TEST_F(DeviceTest, MappingUploadsOnlyAfterWriteMapping)
{
    MeshData mesh;
    GLESVBO vbo;
    vbo.UpdateVertexData(mesh.Data(kVertexChannelMaskVertex));
    VertexStreamData s;
    // Drops the upload made by UpdateVertexData, so the zero below speaks for the read mapping
    // alone.
    gl.Clear();
    // The return value is the stride, 12 for positions alone.
    EXPECT_EQ(vbo.MapVertexStreamsForRead(s), 12);
    EXPECT_TRUE(vbo.IsMapped());
    vbo.UnmapVertexStreams();
    EXPECT_EQ(gl.Count("glBufferData"), 0u);
    EXPECT_FALSE(vbo.IsMapped());

    ASSERT_TRUE(vbo.MapVertexStreams(s));
    static_cast<float*>(s.channel[0])[0] = 5.0F;
    vbo.UnmapVertexStreams();
    // The size is 3 vertices of 12 bytes. The whole buffer is sent again although one float
    // changed.
    EXPECT_EQ(gl.Count("glBufferData(" + std::to_string(GL_ARRAY_BUFFER) + ",36,"), 1u);
}

TEST_F(DeviceTest, LostBuffersAreNeverDrawnFromOffsets)
{
    MeshData mesh;
    // Without a buffer object GL would take channel offsets such as 0 for client addresses, so the
    // buffer must report itself lost and the draw must be dropped.
    gl.genBuffersFails = true;
    GLESVBO vbo;
    vbo.UpdateVertexData(mesh.Data(kVertexChannelMaskVertex));
    vbo.UpdateIndexData(mesh.Data(kVertexChannelMaskVertex));
    EXPECT_TRUE(vbo.IsVertexBufferLost());
    gl.Clear();
    vbo.DrawVBO(StandardAssigns(false), 0, 3, false, 1, 0, 3, 0);
    EXPECT_EQ(gl.Count("glDrawElements"), 0u);
    EXPECT_EQ(gl.Count("glVertexPointer"), 0u);

    // A client-memory buffer draws from its own copy.
    GLESVBO client;
    // Set before any data arrives, so the vertices never need a GL buffer and the failing
    // glGenBuffers does not matter.
    client.SetClientMemoryOnly(1);
    client.UpdateVertexData(mesh.Data(kVertexChannelMaskVertex));
    client.UpdateIndexData(mesh.Data(kVertexChannelMaskVertex));
    EXPECT_FALSE(client.IsVertexBufferLost());
    VertexStreamData s;
    client.GetVertexStreams(s);
    gl.Clear();
    client.DrawVBO(StandardAssigns(false), 0, 3, false, 1, 0, 3, 0);
    // The pointer given to GL is the address of the buffer's own copy, as GetVertexStreams reports
    // it, and not an offset.
    EXPECT_TRUE(gl.Has(C("glVertexPointer", 3, GL_FLOAT, 12, (intptr_t)s.channel[0])));
    EXPECT_EQ(gl.Count("glDrawElements"), 1u);

    // Released buffers are lost until refilled; without indices nothing draws.
    gl.genBuffersFails = false;
    GLESVBO noIndices;
    VertexBufferData positionsOnly = mesh.Data(kVertexChannelMaskVertex);
    positionsOnly.indices = nullptr;
    noIndices.UpdateVertexData(positionsOnly);
    gl.Clear();
    noIndices.DrawVBO(StandardAssigns(false), 0, 3, false, 1, 0, 3, 0);
    // Not even array set-up may happen when there is nothing to draw.
    EXPECT_TRUE(gl.calls.empty());
    noIndices.ReleaseBuffers();
    EXPECT_TRUE(noIndices.IsVertexBufferLost());
    // New buffer objects alone do not bring the vertices back, so the state stays lost until data
    // is supplied again.
    noIndices.RecreateBuffers();
    EXPECT_TRUE(noIndices.IsVertexBufferLost());
}

TEST_F(DeviceTest, DynamicChunkReservationAndReleaseModes)
{
    // The cast is valid only because this device creates the GLES kind of dynamic buffer.
    DynamicGLESVBO& dyn = static_cast<DynamicGLESVBO&>(device->GetDynamicVBO());
    EXPECT_EQ(&device->GetDynamicVBO(), &dyn);
    // Capacities are in bytes, not in vertices or indices.
    EXPECT_EQ(dyn.GetVertexCapacity(), 32768u);
    EXPECT_EQ(dyn.GetIndexCapacity(), 8096u);

    void* vb = nullptr;
    void* ib = nullptr;
    // Growth is to the exact size, plus 4 bytes when not a multiple of 8.
    ASSERT_TRUE(dyn.GetChunk(kVertexChannelMaskVertex, 3001, 0, kDrawIndexedTriangles, &vb, &ib));
    // 3001 vertices of 12 bytes are 36012, which leaves 4 over a multiple of 8, so 4 more are
    // added.
    EXPECT_EQ(dyn.GetVertexCapacity(), 36016u);
    EXPECT_EQ(ib, nullptr);
    EXPECT_TRUE(dyn.IsLocked());
    dyn.ReleaseChunk(0, 0);
    EXPECT_FALSE(dyn.IsLocked());

    ASSERT_TRUE(dyn.GetChunk(kVertexChannelMaskVertex, 4, 5000, kDrawIndexedTriangles, &vb, &ib));
    // 5000 two-byte indices are 10000 bytes, already a multiple of 8, so nothing is added.
    EXPECT_EQ(dyn.GetIndexCapacity(), 10000u);
    ASSERT_NE(ib, nullptr);
    // The previous chunk was never released; asking again still succeeds and replaces it.
    ASSERT_TRUE(dyn.GetChunk(kVertexChannelMaskVertex, 4, 6, kDrawQuads, &vb, &ib));
    EXPECT_EQ(ib, nullptr); // quads use the shared list

    struct Case { int mode; int vertices; int indices; const char* expected; };
    // A null text means that no GL call may be made. In the texts, 4 is triangles, 5 is a strip
    // and 5123 is 16-bit indices. Six quad vertices hold one whole quad, which takes 6 indices.
    // The limits follow from the growth above: 36016 / 12 gives 3001 whole vertices and 10000 / 2
    // gives 5000 indices.
    const Case cases[] = {
        { kDrawIndexedTriangles, 10, 0, nullptr },
        { kDrawIndexedTriangleStrip, 10, 0, nullptr },
        { kDrawTriangleStrip, 10, 0, "glDrawArrays(5,0,10)" },
        { kDrawIndexedTriangles, 4, 6, "glDrawElements(4,6,5123," },
        { kDrawIndexedTriangleStrip, 4, 4, "glDrawElements(5,4,5123," },
        { kDrawTriangleStrip, 0, 0, nullptr },
        { kDrawQuads, 6, 0, "glDrawElements(4,6,5123," }, // the incomplete quad is left out
        // Counts beyond the storage (3001 vertices, 5000 indices) are refused.
        { kDrawTriangleStrip, 3002, 0, nullptr },
        { kDrawIndexedTriangles, 4, 5001, nullptr },
        { kDrawTriangleStrip, -3, 0, nullptr },
    };
    ChannelAssigns assigns;
    assigns.Bind(kVertexChannelVertex, kVertexTargetPosition);
    for (const Case& c : cases)
    {
        // Reserving 10 does not shrink the storage, so the larger limits still hold in each round.
        ASSERT_TRUE(dyn.GetChunk(kVertexChannelMaskVertex, 10, 10, c.mode, &vb, &ib));
        dyn.ReleaseChunk(c.vertices, c.indices);
        gl.Clear();
        dyn.DrawChunk(assigns, 2);
        if (!c.expected)
            EXPECT_TRUE(gl.calls.empty()) << c.mode << " " << c.vertices;
        else
            EXPECT_EQ(gl.Count(c.expected), 1u) << gl.Joined();
    }
    EXPECT_TRUE(log.Contains("released more than the chunk storage holds"));
}

TEST_F(DeviceTest, QuadChunksUseTheSharedListWithinItsLimit)
{
    DynamicGLESVBO& dyn = static_cast<DynamicGLESVBO&>(device->GetDynamicVBO());
    ChannelAssigns assigns;
    assigns.Bind(kVertexChannelVertex, kVertexTargetPosition);
    assigns.Bind(kVertexChannelColor, kVertexTargetColor);
    void* vb = nullptr;
    void* ib = nullptr;
    const unsigned mask = kVertexChannelMaskVertex | kVertexChannelMaskColor;
    EXPECT_FALSE(dyn.HasQuadIndices());
    ASSERT_TRUE(dyn.GetChunk(mask, 8, 0, kDrawQuads, &vb, &ib));
    EXPECT_EQ(dyn.GetChunkStride(), 16);
    dyn.ReleaseChunk(8, 0);
    // The shared index list is built at the first quad draw, not when a chunk is reserved or
    // released.
    EXPECT_FALSE(dyn.HasQuadIndices());
    gl.Clear();
    dyn.DrawChunk(assigns, 4);
    EXPECT_TRUE(dyn.HasQuadIndices());
    // Eight vertices are two quads, each drawn as two triangles, so 12 indices.
    EXPECT_EQ(gl.Count("glDrawElements(4,12,5123,"), 1u);
    // Chunks are drawn straight from the memory handed out by GetChunk; the colour follows the 12
    // bytes of position.
    EXPECT_TRUE(gl.Has(C("glColorPointer", 4, GL_UNSIGNED_BYTE, 16, (intptr_t)vb + 12)));

    // Beyond the shared list's 65520 vertices a quad chunk is refused.
    ASSERT_TRUE(dyn.GetChunk(mask, 65520, 0, kDrawQuads, &vb, &ib));
    // 65520 vertices are 16380 quads and the last size accepted. The next call asks for one quad
    // more.
    dyn.ReleaseChunk(0, 0);
    EXPECT_FALSE(dyn.GetChunk(mask, 65524, 0, kDrawQuads, &vb, &ib));
    EXPECT_EQ(vb, nullptr);
    // Releasing with a count after a refused GetChunk must not make the chunk drawable.
    dyn.ReleaseChunk(65524, 0);
    gl.Clear();
    dyn.DrawChunk(assigns, 1);
    EXPECT_TRUE(gl.calls.empty());
    EXPECT_TRUE(log.Contains("too many vertices for a quad chunk"));
}

TEST_F(DeviceTest, ChunkStorageThatCannotGrowSkipsTheDraw)
{
    DynamicGLESVBO& dyn = static_cast<DynamicGLESVBO&>(device->GetDynamicVBO());
    // The hook is global, so it is put back at the end along with the flag; otherwise later tests
    // would run with failing growth.
    SetDynamicVBOReallocFunction(MaybeFailingRealloc);
    sFailAllocations = true;
    ChannelAssigns assigns;
    assigns.Bind(kVertexChannelVertex, kVertexTargetPosition);
    void* vb = nullptr;
    void* ib = nullptr;
    struct Case { int vertices; int indices; };
    // The first row needs 1200000 bytes of vertices. In the second the vertices fit and only the
    // indices do not, yet both pointers must come back null.
    const Case cases[] = { { 100000, 0 }, { 10, 100000 } };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(dyn.GetChunk(kVertexChannelMaskVertex, c.vertices, c.indices, kDrawIndexedTriangles, &vb, &ib));
        EXPECT_EQ(vb, nullptr);
        EXPECT_EQ(ib, nullptr);
        dyn.ReleaseChunk(3, 3);
        gl.Clear();
        dyn.DrawChunk(assigns, 1);
        EXPECT_TRUE(gl.calls.empty());
    }
    // A failed growth has to keep the old storage and its recorded size, so smaller chunks still
    // fit.
    EXPECT_EQ(dyn.GetVertexCapacity(), 32768u);
    EXPECT_EQ(dyn.GetIndexCapacity(), 8096u);
    sFailAllocations = false;
    SetDynamicVBOReallocFunction(nullptr);
}

TEST_F(DeviceTest, InvalidateStateReplacesTheDynamicBuffer)
{
    DynamicVBO* first = &device->GetDynamicVBO();
    void* vb;
    void* ib;
    first->GetChunk(kVertexChannelMaskVertex, 4, 0, kDrawQuads, &vb, &ib);
    first->ReleaseChunk(4, 0);
    // The buffer is replaced here, so the pointer in first is not used again. The test checks for
    // an empty channel mask and not for a new address, because an allocator may hand the same
    // memory out twice.
    device->InvalidateState();
    DynamicVBO& second = device->GetDynamicVBO();
    EXPECT_EQ(second.GetChunkChannelMask(), 0u); // a fresh buffer has nothing to draw
}

TEST_F(DeviceTest, TexGenUnitsReadPositionsAsTextureCoordinates)
{
    device->SetTexture(1, 3, kTexDim2D);
    // Unit 1 generates its coordinates from positions. The chunk has no uv channel and the
    // assignments bind none, so the position data has to be passed as three-component texture
    // coordinates.
    device->SetTextureTransform(1, kTexDim2D, kTexGenEyeLinear, true, nullptr);
    DynamicVBO& dyn = device->GetDynamicVBO();
    void* vb;
    void* ib;
    ASSERT_TRUE(dyn.GetChunk(kVertexChannelMaskVertex, 3, 0, kDrawTriangleStrip, &vb, &ib));
    dyn.ReleaseChunk(3, 0);
    ChannelAssigns assigns;
    assigns.Bind(kVertexChannelVertex, kVertexTargetPosition);
    gl.Clear();
    dyn.DrawChunk(assigns, 1);
    EXPECT_TRUE(gl.Has(C("glTexCoordPointer", 3, GL_FLOAT, 12, (intptr_t)vb)));
    // The unit's array counts as enabled although the assignments never named it.
    EXPECT_EQ(GetEnabledVertexTargets(), VertexTargetBit(kVertexTargetPosition) | TexCoordTargetBit(1));
}

TEST_F(DeviceTest, RepeatedDrawsOfOneBufferKeepItsArraysSetUp)
{
    MeshData mesh;
    GLESVBO a, b;
    a.UpdateVertexData(mesh.Data(kVertexChannelMaskVertex | kVertexChannelMaskNormal));
    a.UpdateIndexData(mesh.Data(kVertexChannelMaskVertex));
    // Has the same layout as a, so a set-up after switching buffers is due to the buffer itself
    // and not to a different stride or mask.
    b.UpdateVertexData(mesh.Data(kVertexChannelMaskVertex | kVertexChannelMaskNormal));
    b.UpdateIndexData(mesh.Data(kVertexChannelMaskVertex));
    const ChannelAssigns lit = StandardAssigns(true);
    ChannelAssigns positionsOnly;
    positionsOnly.Bind(kVertexChannelVertex, kVertexTargetPosition);
    // Returns how many set-ups this one draw caused, and checks that the draw itself took place.
    const auto draw = [&](GLESVBO& vbo, const ChannelAssigns& assigns) {
        gl.Clear();
        const int setups = GetSetupVertexArraysCallCount();
        vbo.DrawVBO(assigns, 0, 3, false, 1, 0, 3, 0);
        EXPECT_EQ(gl.Count("glDrawElements"), 1u);
        return GetSetupVertexArraysCallCount() - setups;
    };
    // Whatever else touched the arrays since, a draw sets them up again.
    struct Step { const char* what; GLESVBO* vbo; const ChannelAssigns* assigns; void (*before)(GLESVBO&, MeshData&); int setups; };
    // The rows run in order on shared state, so each count depends on the row before it. Going
    // back to the first buffer costs a set-up again, because only the latest one is remembered.
    const Step steps[] = {
        { "first draw", &a, &lit, nullptr, 1 },
        { "same buffer and assignments", &a, &lit, nullptr, 0 },
        { "another buffer", &b, &lit, nullptr, 1 },
        { "back to the first", &a, &lit, nullptr, 1 },
        { "other assignments", &a, &positionsOnly, nullptr, 1 },
        { "same again", &a, &positionsOnly, nullptr, 0 },
        { "new vertex data", &a, &positionsOnly, [](GLESVBO& v, MeshData& m) { v.UpdateVertexData(m.Data(kVertexChannelMaskVertex)); }, 1 },
        { "arrays reset", &a, &positionsOnly, [](GLESVBO&, MeshData&) { ResetClientArrays(); }, 1 },
    };
    for (const Step& s : steps)
    {
        // Runs before draw() clears the recorder, so its own uploads do not show up in the calls
        // checked below.
        if (s.before)
            s.before(*s.vbo, mesh);
        const int setups = draw(*s.vbo, *s.assigns);
        EXPECT_EQ(setups, s.setups) << s.what << ": " << gl.Joined();
        if (s.setups == 0)
        {
            EXPECT_EQ(gl.calls.size(), 1u) << s.what << ": " << gl.Joined(); // the draw alone
        }
    }
}
