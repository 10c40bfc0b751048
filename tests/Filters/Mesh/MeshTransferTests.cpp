/*
 * Checks how meshes are stored, in plain and compressed form, and what reading does with damaged
 * data. The plain tests compare exact bytes, offsets and field names, so a change of layout shows
 * at once. The compressed tests pack known values, look at the bits and allow for the rounding on
 * the way back. The damage tests start from one mesh with every channel, break a single thing in
 * the mesh or in its compressed record, and check that the rest survives. Many expected numbers
 * depend on that mesh's 8 vertices and 36 indices.
 */
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Filters/Mesh/MeshFixture.h"
#include "tests/Support/TransferTestUtility.h"

#include <cmath>
#include <cstring>
#include <functional>

using TransferTest::Bytes;

namespace
{
void PutU32(Bytes& b, uint32_t v)
{
    // Writes the lowest byte first whatever the host's byte order is.
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// Copies instead of casting, since the offset need not be aligned. The caller makes sure that four
// bytes exist there. The value comes out in host order, which agrees with PutU32 on a
// little-endian machine.
uint32_t GetU32(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

float GetF32(const Bytes& b, size_t at)
{
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The bytes of an empty packed float vector, then of an empty int vector, as
// an uncompressed mesh stores them.
void PutEmptyCompressedMesh(Bytes& b)
{
    // Five words for a float vector here and three for an int vector below: 5 * 20 + 5 * 12 = 160
    // bytes.
    for (int v = 0; v < 5; ++v) // m_Vertices, m_UV, m_BindPoses, m_Normals, m_Tangents
    {
        PutU32(b, 0); // items
        PutU32(b, 0); // range
        PutU32(b, 0); // start
        PutU32(b, 0); // data size
        PutU32(b, 0); // bit size and padding
    }
    for (int v = 0; v < 5; ++v) // m_Weights, m_NormalSigns, m_TangentSigns, m_BoneIndices, m_Triangles
    {
        PutU32(b, 0);
        PutU32(b, 0);
        PutU32(b, 0);
    }
}

// A cube-like mesh with every channel, for round trips.
void FillAllChannels(Mesh& m)
{
    std::vector<Vector3f> p;
    std::vector<Vector3f> n;
    std::vector<Vector4f> t;
    std::vector<Vector2f> uv, uv1;
    std::vector<ColorRGBAf> c;
    std::vector<BoneInfluence> skin(8);
    for (int i = 0; i < 8; ++i)
    {
        // The bits of i choose the signs: i = 5 gives (1, -2, 0.5). The coordinates run from -2 to
        // 2, which sets the range the position packing works with.
        p.push_back(Vector3f(i & 1 ? 1.0F : -1.0F, i & 2 ? 2.0F : -2.0F, i & 4 ? 0.5F : -0.5F));
        n.push_back(Normalize(p.back()));
        // w alternates between -1 and 1, so both signs are stored.
        t.push_back(Vector4f(Normalize(Vector3f(p.back().y, -p.back().x, 0.25F)), i & 1 ? 1.0F : -1.0F));
        uv.push_back(Vector2f(float(i) / 8.0F, float(i & 3) / 4.0F));
        uv1.push_back(Vector2f(float(i), 2.0F));
        c.push_back(ColorRGBAf(float(i) / 7.0F, 0.5F, 1.0F, 1.0F));
        // Odd vertices use four weights that add up to 1, even ones a single full weight, so both
        // the longest and the shortest packed form occur.
        skin[i].weight[0] = i & 1 ? 0.4F : 1.0F;
        skin[i].weight[1] = i & 1 ? 0.3F : 0.0F;
        skin[i].weight[2] = i & 1 ? 0.2F : 0.0F;
        skin[i].weight[3] = i & 1 ? 0.1F : 0.0F;
        // Vertex 5 gets bones 2, 0, 1, 2.
        for (int k = 0; k < 4; ++k)
            skin[i].boneIndex[k] = (i + k) % 3;
    }
    const UInt16 tris[36] = { 0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5 };
    ASSERT_TRUE(m.SetVertices(p.data(), 8));
    ASSERT_TRUE(m.SetNormals(n.data(), 8));
    ASSERT_TRUE(m.SetTangents(t.data(), 8));
    ASSERT_TRUE(m.SetUv(uv.data(), 8));
    ASSERT_TRUE(m.SetUv1(uv1.data(), 8));
    ASSERT_TRUE(m.SetColors(c.data(), 8));
    ASSERT_TRUE(m.SetBoneWeights(skin.data(), 8));
    // The count is set first so that submesh 1 exists when its triangles arrive. Each submesh has
    // 18 indices of two bytes, so the second starts at byte 36 and the buffer ends at 72.
    m.SetSubMeshCount(2);
    ASSERT_TRUE(m.SetTriangles16(tris, 18, 0, false));
    ASSERT_TRUE(m.SetTriangles16(tris + 18, 18, 1, false));
    Matrix4x4f pose;
    pose.SetTRS(Vector3f(1, 2, 3), Quaternionf::identity(), Vector3f(1, 1, 1));
    m.SetBindposes(&pose, 1);
    m.SetName("box");
}
} // namespace

TEST_F(MeshTest, EmptyMeshStoredBytes)
{
    Mesh& m = NewMesh();
    m.SetSubMeshCount(0);
    Bytes expected;
    PutU32(expected, 0);    // name
    // A flag of one byte padded to four; with the low byte first it reads as the word 1.
    PutU32(expected, 1);    // m_Use16BitIndices
    PutU32(expected, 0);    // submeshes
    PutU32(expected, 0);    // compression byte and padding
    // Eight empty arrays in stored order: index bytes, positions, skin, bind poses, two texture
    // sets, tangents and normals. An empty array is just its zero count.
    for (int i = 0; i < 8; ++i)
        PutU32(expected, 0); // index bytes .. normals
    PutEmptyCompressedMesh(expected);
    for (int i = 0; i < 6; ++i)
        PutU32(expected, 0); // bounds
    PutU32(expected, 0);    // colours
    PutU32(expected, 0);    // collision triangles
    PutU32(expected, 0);    // collision vertex count
    PutU32(expected, 0);    // usage flags
    EXPECT_EQ(TransferTest::WriteObject(m), expected);
}

// Offsets are worked out by hand from the stored layout, so a field that is added or resized
// before the bind poses shifts every number here.
TEST_F(MeshTest, IndexBytesArePaddedAndMatricesStoredRowByRow)
{
    Mesh& m = Quad();
    const UInt16 tri[3] = { 0, 1, 2 };
    ASSERT_TRUE(m.SetTriangles16(tri, 3, 0, false));
    Matrix4x4f pose;
    for (int i = 0; i < 16; ++i)
        pose.m_Data[i] = float(i);
    m.SetBindposes(&pose, 1);
    const Bytes bytes = TransferTest::WriteObject(m);
    // name(4) use16(4) submeshes(4 + 48) compression(4): the index buffer at 64.
    ASSERT_EQ(GetU32(bytes, 64), 6u);
    // Index 0 is in the low half and index 1 in the high half.
    EXPECT_EQ(GetU32(bytes, 68), 0x00010000u);
    EXPECT_EQ(GetU32(bytes, 72), 0x00000002u) << "index 2 and two padding bytes";
    // Vertices: count 4 + 48 bytes; skin: count 0; bind poses at 76 + 52 + 4.
    const size_t poses = 76 + 52 + 4;
    ASSERT_EQ(GetU32(bytes, poses), 1u);
    // Element i holds the value i, so the file order 0, 4, 8, 12 shows that the matrix is kept
    // column by column in memory and turned on writing. Reading has to turn it back, which the
    // memcmp below checks.
    const float order[16] = { 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15 };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(GetF32(bytes, poses + 4 + i * 4), order[i]) << i;

    Mesh& back = NewMesh();
    ASSERT_TRUE(TransferTest::ReadObject(bytes, back));
    EXPECT_EQ(std::memcmp(back.GetBindposes()[0].m_Data, pose.m_Data, 64), 0);
    EXPECT_EQ(TransferTest::WriteObject(back), bytes) << "an uncompressed mesh reads back byte for byte";
}

TEST_F(MeshTest, TypeTreeNamesTheStoredFields)
{
    Mesh& m = NewMesh();
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, 0, &m, int(sizeof(Mesh)));
    m.VirtualRedirectTransfer(transfer);
    EXPECT_EQ(tree.m_Type, "Mesh");
    EXPECT_EQ(tree.m_Version, 5);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    // The comparison covers the order as well as the names, since the tree's children follow the
    // order in which the fields are transferred.
    const std::vector<std::string> expected = { "m_Name", "m_Use16BitIndices", "m_SubMeshes", "m_MeshCompression", "m_IndexBuffer",
                                                "m_Vertices", "m_Skin", "m_BindPose", "m_UV", "m_UV1", "m_Tangents", "m_Normals",
                                                "m_CompressedMesh", "m_LocalAABB", "m_Colors", "m_CollisionTriangles",
                                                "m_CollisionVertexCount", "m_MeshUsageFlags" };
    EXPECT_EQ(names, expected);
    const TypeTree* tangent = FindTypeTreeNodeByPath(tree, "m_Tangents.Array.data");
    ASSERT_NE(tangent, nullptr);
    EXPECT_EQ(tangent->m_Type, "Vector4f");
    // Each bit of the mask must be set; other flags on the node are allowed.
    EXPECT_EQ(tangent->m_MetaFlag & kVectorChannelMask, uint32_t(kVectorChannelMask));
}

TEST_F(MeshTest, CompressedRoundTripStaysWithinQuantisation)
{
    Mesh& m = NewMesh();
    FillAllChannels(m);
    m.SetMeshCompression(1);
    const Bytes bytes = TransferTest::WriteObject(m);
    Mesh& back = NewMesh();
    ASSERT_TRUE(TransferTest::ReadObject(bytes, back));
    // The message is fetched only when there is one, as an empty log has no first entry.
    EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Get()[0] : "");
    ASSERT_EQ(back.GetVertexCount(), 8);
    EXPECT_EQ(back.GetIndexBuffer(), m.GetIndexBuffer());
    EXPECT_EQ(back.GetSubMeshCount(), 2);
    EXPECT_EQ(back.GetBindposes().size(), 1u);
    for (int i = 0; i < 8; ++i)
    {
        // Compression 1 packs positions in 20 bits over one common range. With coordinates from -2
        // to 2 that makes a step of about 4 / 2^20, which is the tolerance.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back.GetVertices()[i][k], m.GetVertices()[i][k], 4.0F / (1 << 20));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back.GetNormals()[i][k], m.GetNormals()[i][k], 0.02F);
        // Compared exactly: the sign must survive even though the direction is rounded.
        EXPECT_EQ(back.GetTangents()[i].w, m.GetTangents()[i].w);
        EXPECT_NEAR(back.GetUv()[i].x, m.GetUv()[i].x, 1e-4F);
        EXPECT_NEAR(back.GetUv1()[i].x, m.GetUv1()[i].x, 1e-3F);
        EXPECT_EQ(back.GetColors()[i], m.GetColors()[i]);
        const BoneInfluence& s = back.GetBoneWeights()[i];
        EXPECT_NEAR(s.weight[0] + s.weight[1] + s.weight[2] + s.weight[3], 1.0F, 1e-6F);
        // A slot without weight need not keep its bone index, so only slots with weight are
        // compared.
        for (int k = 0; k < 4; ++k)
            if (s.weight[k] != 0.0F)
            {
                EXPECT_EQ(s.boneIndex[k], m.GetBoneWeights()[i].boneIndex[k]);
            }
    }
    // Weights are stored in thirty-firsts: 0.4, 0.3 and 0.2 become 12, 9 and 6. The fourth is not
    // stored but is the rest, 31 - 27 = 4, and not exactly 0.1.
    EXPECT_FLOAT_EQ(back.GetBoneWeights()[1].weight[3], 4.0F / 31.0F);
}

// A compressed mesh takes its positions from the packed record. One plain position of (100, 100,
// 100) is spliced into the bytes, and it must be read past without ending up in the mesh.
TEST_F(MeshTest, CompressedMeshSkipsStoredPositions)
{
    Mesh& m = Quad();
    m.SetSubMeshCount(1);
    m.SetMeshCompression(2);
    Bytes bytes = TransferTest::WriteObject(m);
    // name(4) use16(4) submeshes(4 + 48) compression(4) index bytes(4): positions at 68.
    ASSERT_EQ(GetU32(bytes, 68), 0u);
    Bytes stored;
    PutU32(stored, 1);
    for (int i = 0; i < 3; ++i)
        PutU32(stored, 0x42C80000); // 100.0
    // The zero count of four bytes makes way for a count of 1 and three floats, 16 bytes, so the
    // fields behind it stay aligned to four.
    bytes.erase(bytes.begin() + 68, bytes.begin() + 72);
    bytes.insert(bytes.begin() + 68, stored.begin(), stored.end());
    Mesh& back = NewMesh();
    ASSERT_TRUE(TransferTest::ReadObject(bytes, back));
    ASSERT_EQ(back.GetVertexCount(), 4);
    EXPECT_NEAR(back.GetVertices()[2].x, 1.0F, 1e-5F);
}

TEST(PackedBitVector, FloatsIntsAndQuaternionsPackBitExactly)
{
    PackedBitVectorFloat f;
    const float three[3] = { 0.0F, 0.5F, 1.0F };
    f.PackFloats(three, 3, 2, false);
    ASSERT_EQ(f.m_Data.size(), 1u);
    // Two bits give steps 0 to 3. 0.5 * 3 = 1.5 is cut to 1, so the codes are 0, 1, 3; packed from
    // the lowest bit up they make binary 110100, or 0x34. The 1 decodes to a third.
    EXPECT_EQ(f.m_Data[0], 0x34);
    float out[3];
    // A count of -1 decodes all three items here.
    f.UnpackFloats(out, 0, -1);
    EXPECT_EQ(out[0], 0.0F);
    EXPECT_EQ(out[1], 0.33333334F);
    EXPECT_EQ(out[2], 1.0F);

    PackedBitVectorFloat flat;
    const float same[2] = { 7.0F, 7.0F };
    flat.PackFloats(same, 2, 8, false);
    flat.UnpackFloats(out, 0, 2);
    EXPECT_EQ(out[1], 7.0F) << "a zero range decodes to the start";

    PackedBitVectorFloat empty;
    empty.PackFloats(nullptr, 0, 20, false);
    // No item has narrowed the bounds, so the start is still infinity and the range minus
    // infinity.
    EXPECT_EQ(empty.m_Range, -INFINITY);
    EXPECT_EQ(empty.m_Start, INFINITY);

    // Texture-coordinate ranges widen or narrow the field.
    const struct { float range; int bits; } uvCases[] = { { 1.0F, 16 }, { 4.0F, 18 }, { 0.25F, 14 }, { 1e-6F, 0 } };
    for (const auto& c : uvCases)
    {
        PackedBitVectorFloat uv;
        const float values[2] = { 0.0F, c.range };
        // The last argument lets the range adjust the 16 bits given, one bit for each doubling or
        // halving: a range of 4 adds two, 0.25 takes two away, and 1e-6 would take away more than
        // there are, which leaves 0.
        uv.PackFloats(values, 2, 16, true);
        EXPECT_EQ(uv.m_BitSize, c.bits) << c.range;
        uv.UnpackFloats(out, 0, 2);
        if (c.bits == 0)
        {
            EXPECT_EQ(out[1], 0.0F) << "no bits: every item is the start";
        }
    }

    PackedBitVectorInt ints;
    const UInt32 six[6] = { 0, 1, 2, 3, 4, 5 };
    ints.PackInts(six, 6);
    // The largest value, 5, needs 3 bits, and 6 * 3 = 18 bits fill 3 bytes.
    EXPECT_EQ(ints.m_BitSize, 3);
    EXPECT_EQ(ints.m_Data.size(), 3u);
    SInt32 back[6];
    ints.UnpackInts(back);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back[i], i);
    const UInt32 zeros[4] = {};
    // Packing again replaces the old contents. Zeros need no bits, so only the item count tells
    // how many there are.
    ints.PackInts(zeros, 4);
    EXPECT_EQ(ints.m_BitSize, 0);
    EXPECT_TRUE(ints.m_Data.empty());

    PackedBitVectorQuat quats;
    const Quaternionf q(0, 0, 0, 1);
    quats.PackQuats(&q, 1);
    ASSERT_EQ(quats.m_Data.size(), 4u);
    // The top byte is cast first, because shifting a promoted int by 24 could run into its sign
    // bit.
    const uint32_t word = quats.m_Data[0] | quats.m_Data[1] << 8 | quats.m_Data[2] << 16 | uint32_t(quats.m_Data[3]) << 24;
    // The low three bits are 3, which marks w as the component left out. The others follow in 9,
    // 10 and 10 bits over -1 to 1, where zero falls between two codes and is cut down to 255 or
    // 511.
    EXPECT_EQ(word & 7, 3u);
    EXPECT_EQ((word >> 3) & 511, 255u);
    EXPECT_EQ((word >> 12) & 1023, 511u);
    EXPECT_EQ((word >> 22) & 1023, 511u);
    Quaternionf decoded;
    quats.UnpackQuats(&decoded);
    // 255 / 511 * 2 - 1 = -0.00196 and 511 / 1023 * 2 - 1 = -0.00098. w is rebuilt from unit
    // length, so it is slightly below 1.
    EXPECT_NEAR(decoded.x, -0.00196F, 1e-5F);
    EXPECT_NEAR(decoded.y, -0.00098F, 1e-5F);
    EXPECT_NEAR(decoded.w, 0.999997F, 1e-6F);
}

TEST_F(MeshTest, WeightsPackInThirtyFirsts)
{
    Mesh& m = NewMesh();
    const std::vector<Vector3f> p = Line(3);
    ASSERT_TRUE(m.SetVertices(p.data(), 3));
    BoneInfluence skin[3];
    skin[0].weight[0] = 1.0F;
    skin[1].weight[0] = skin[1].weight[1] = 0.5F;
    skin[2].weight[0] = 0.4F;
    skin[2].weight[1] = 0.3F;
    skin[2].weight[2] = 0.2F;
    skin[2].weight[3] = 0.1F;
    ASSERT_TRUE(m.SetBoneWeights(skin, 3));
    CompressedMesh record;
    CompressMesh(record, m, 1);
    std::vector<SInt32> weights(record.m_Weights.m_NumItems);
    record.m_Weights.UnpackInts(weights.data());
    // By vertex: 31; then 15 and 16, which add up to 31 where 15 twice would not; then 12, 9 and 6
    // with the fourth weight left out. Once the sum is 31 or three weights are stored, the vertex
    // is complete.
    EXPECT_EQ(weights, (std::vector<SInt32>{ 31, 15, 16, 12, 9, 6 }));
    // The bone of the weight left out is still stored: 1 + 2 + 4 = 7.
    EXPECT_EQ(record.m_BoneIndices.m_NumItems, 7u);
    EXPECT_EQ(record.m_Vertices.m_BitSize, 20);
    EXPECT_EQ(record.m_UV.m_NumItems, 0u);

    // Only a second set: dropped with an error.
    const Vector2f uv[3] = {};
    ASSERT_TRUE(m.SetUv1(uv, 3));
    CompressedMesh second;
    CompressMesh(second, m, 1);
    EXPECT_EQ(second.m_UV.m_NumItems, 0u);
    EXPECT_EQ(log.CountOf("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs will be dropped."), 1);
}

// Damaged stored meshes: each is read without reading outside an array, logs
// an error and drops only what is wrong.
TEST_F(MeshTest, MalformedStoredMeshesAreMended)
{
    struct Case
    {
        const char* name;
        // Works through the writing accessors, so the arrays can be put out of step with each
        // other before the mesh is stored.
        std::function<void(Mesh&)> damage; // applied before writing
        bool compressed;
        std::function<void(const Mesh&)> check;
    };
    // The numbers aim at submesh 1, which covers bytes 36 to 71. Byte 40 is the low byte of its
    // third index, 37 is no multiple of the index size, and 400 indices would need 800 bytes.
    // Submesh 0 must keep its 18 indices where it is checked.
    const Case cases[] = {
        { "normals shorter than the positions", [](Mesh& m) { m.GetNormalsForWriting().resize(3); }, false,
          [](const Mesh& m) { EXPECT_TRUE(m.GetNormals().empty()); EXPECT_EQ(m.GetUv().size(), 8u); } },
        { "skin shorter than the positions", [](Mesh& m) { m.GetBoneWeightsForWriting().resize(1); }, false,
          [](const Mesh& m) { EXPECT_TRUE(m.GetBoneWeights().empty()); } },
        { "a submesh past the index buffer", [](Mesh& m) { m.GetSubMeshesForWriting()[1].indexCount = 400; }, false,
          [](const Mesh& m) { EXPECT_EQ(m.GetSubMesh(1).indexCount, 0u); EXPECT_EQ(m.GetSubMesh(0).indexCount, 18u); } },
        { "an odd index byte count", [](Mesh& m) { m.GetIndexBufferForWriting().push_back(0); }, false,
          [](const Mesh& m) { EXPECT_EQ(m.GetIndexBuffer().size(), 72u); EXPECT_EQ(m.GetSubMesh(1).indexCount, 18u); } },
        { "an index past the vertices", [](Mesh& m) { m.GetIndexBufferForWriting()[40] = 200; }, false,
          [](const Mesh& m) { EXPECT_EQ(m.GetSubMesh(1).indexCount, 0u); EXPECT_EQ(m.GetSubMesh(0).indexCount, 18u); } },
        { "a misaligned submesh", [](Mesh& m) { m.GetSubMeshesForWriting()[1].firstByte = 37; }, false,
          [](const Mesh& m) { EXPECT_EQ(m.GetSubMesh(1).indexCount, 0u); } },
        { "a vertex range past the vertices", [](Mesh& m) {
              m.GetSubMeshesForWriting()[1].firstVertex = 1000;
              m.GetSubMeshesForWriting()[1].vertexCount = 5000;
          }, false,
          [](const Mesh& m) {
              // Only the vertex range is wrong here, so the triangles stay and the range is
              // brought back within the 8 vertices.
              EXPECT_EQ(m.GetSubMesh(1).indexCount, 18u);
              EXPECT_LE(m.GetSubMesh(1).firstVertex + m.GetSubMesh(1).vertexCount, 8u);
              EXPECT_GT(m.GetSubMesh(1).vertexCount, 0u);
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& m = NewMesh();
        FillAllChannels(m);
        c.damage(m);
        const Bytes bytes = TransferTest::WriteObject(m);
        // Cleared after writing, so that the count below holds only what reading logs.
        log.Clear();
        Mesh& back = NewMesh();
        EXPECT_TRUE(TransferTest::ReadObject(bytes, back));
        EXPECT_GE(log.Count(), 1u);
        c.check(back);
        unsigned missing = 0;
        back.GetSharedVBO(back.GetAvailableChannels(), missing); // no device: nothing to upload, but nothing read wrong
        std::vector<UInt32> tris;
        // Walking the triangles and recomputing normals uses the mended indices, which would reach
        // outside the arrays if a bad submesh had been kept.
        back.GetTriangles(tris);
        back.RecalculateNormals();
    }

    // A valid mesh reads without a word.
    log.Clear();
    Mesh& fine = NewMesh();
    FillAllChannels(fine);
    Mesh& back = NewMesh();
    ASSERT_TRUE(TransferTest::ReadObject(TransferTest::WriteObject(fine), back));
    EXPECT_EQ(log.Count(), 0u);
}

// Damages the packed record in memory and decodes it directly, so the cases test the decoder and
// the consistency check without the file format in between.
TEST_F(MeshTest, DamagedCompressedRecordsDecodeOnlyWhatIsSafe)
{
    struct Case
    {
        const char* name;
        std::function<void(CompressedMesh&)> damage;
        std::function<void(const Mesh&)> check;
    };
    const Case cases[] = {
        { "short position data", [](CompressedMesh& r) { r.m_Vertices.m_Data.resize(2); },
          [](const Mesh& m) { EXPECT_EQ(m.GetVertexCount(), 0); } },
        { "a bit size over 32", [](CompressedMesh& r) { r.m_Vertices.m_BitSize = 40; },
          [](const Mesh& m) { EXPECT_EQ(m.GetVertexCount(), 0); } },
        { "over a million data-free positions", [](CompressedMesh& r) {
              // With a bit size of 0 the items need no data, so the length of the data says
              // nothing about whether the item count is sensible.
              r.m_Vertices.m_BitSize = 0;
              r.m_Vertices.m_NumItems = (1u << 20) + 3;
          },
          [](const Mesh& m) { EXPECT_EQ(m.GetVertexCount(), 0); } },
        { "texture coordinates for other vertices", [](CompressedMesh& r) { r.m_UV.m_NumItems = 6; },
          [](const Mesh& m) { EXPECT_TRUE(m.GetUv().empty()); EXPECT_EQ(m.GetVertexCount(), 8); } },
        { "normal signs missing", [](CompressedMesh& r) { r.m_NormalSigns.m_NumItems = 2; },
          [](const Mesh& m) { EXPECT_TRUE(m.GetNormals().empty()); } },
        { "short tangent data", [](CompressedMesh& r) { r.m_Tangents.m_Data.resize(1); },
          [](const Mesh& m) { EXPECT_TRUE(m.GetTangents().empty()); } },
        { "triangles past the vertices", [](CompressedMesh& r) { r.m_Vertices.m_NumItems = 12; },
          [](const Mesh& m) { EXPECT_TRUE(m.GetIndexBuffer().empty()); EXPECT_EQ(m.GetSubMesh(0).indexCount, 0u); } },
        { "more weights than vertices", [](CompressedMesh& r) {
              // A vertex with four weights stores three, so eight vertices use at most 24 of these
              // 200; the skin must still end with one entry per vertex.
              std::vector<UInt32> many(200, 1);
              r.m_Weights.Clear();
              r.m_Weights.PackInts(many.data(), 200);
          },
          [](const Mesh& m) { EXPECT_EQ(m.GetBoneWeights().size(), 8u); } },
        { "fewer bone indices than weights", [](CompressedMesh& r) { r.m_BoneIndices.m_NumItems = 1; },
          [](const Mesh& m) { EXPECT_EQ(m.GetBoneWeights().size(), 8u); } },
        { "bind poses not a multiple of 16", [](CompressedMesh& r) {
              // 20 floats are one matrix of 16 and four left over; one bind pose is expected.
              std::vector<float> values(20, 1.0F);
              r.m_BindPoses.PackFloats(values.data(), 20, 8, false);
          },
          [](const Mesh& m) { EXPECT_EQ(m.GetBindposes().size(), 1u); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& m = NewMesh();
        FillAllChannels(m);
        CompressedMesh record;
        CompressMesh(record, m, 1);
        c.damage(record);
        Mesh& back = NewMesh();
        back.SetSubMeshCount(0);
        // The record holds indices but no submeshes, which are a stored field of their own. They
        // are copied over, since the triangles can only be checked against them.
        back.GetSubMeshesForWriting() = m.GetSubMeshes();
        DecompressMesh(record, back);
        // Runs after decoding because it compares the arrays with each other. With only 12
        // position values, for instance, there are 4 vertices and the indices up to 7 have to go.
        back.CheckConsistency();
        c.check(back);
    }
}
