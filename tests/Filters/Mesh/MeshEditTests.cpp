/*
 * Checks how a Mesh behaves when its data is edited from code: what it accepts, what it refuses
 * with a logged message, and what it derives, such as bounds, vertex ranges, triangle counts and
 * skin caches. The tests start from an empty mesh or the four-vertex quad of MeshTest, call
 * setters and read the result back. A refused setter returns false and leaves the mesh as it was.
 * Index data depends on the vertices, so positions are set before triangles.
 */
#include "tests/Filters/Mesh/MeshFixture.h"

#include <cstring>

namespace
{
// These texts are compared with the captured log, so a change of wording in Mesh has to be
// repeated here.
const char* kTooLarge = "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.";
const char* kTooSmall = "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.";
const char* kNormalsOut = "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
const char* kNull = "failed setting triangles. triangles is NULL";
const char* kSubmeshOut = "Failed setting triangles. Submesh index is out of bounds.";
const char* kMultiple = "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.";
const char* kIndexOut = "Failed setting triangles. Some indices are referencing out of bounds vertices.";
} // namespace

TEST_F(MeshTest, NewMeshHasOneEmptySubmeshAndSixteenBitIndices)
{
    Mesh& m = NewMesh();
    EXPECT_EQ(m.GetSubMeshCount(), 1);
    EXPECT_EQ(m.GetVertexCount(), 0);
    EXPECT_TRUE(m.Uses16BitIndices());
    // Filled beforehand to show that GetTriangles clears the vector it is given.
    std::vector<UInt32> tris = { 7 };
    EXPECT_EQ(m.GetTriangles(tris), 1);
    EXPECT_TRUE(tris.empty());
    EXPECT_TRUE(m.IsVertexDataDirty());
    EXPECT_TRUE(m.IsIndexDataDirty());
    EXPECT_FALSE(m.IsCollisionMeshDirty());
}

TEST_F(MeshTest, VertexCountLimitIsAt65536)
{
    Mesh& m = NewMesh();
    // One buffer serves both calls; only the count passed differs. 65535, the largest 16-bit
    // value, is accepted and one more is refused.
    std::vector<Vector3f> many(65536);
    EXPECT_TRUE(m.SetVertices(many.data(), 65535));
    EXPECT_EQ(log.Count(), 0u);
    Mesh& other = NewMesh();
    EXPECT_FALSE(other.SetVertices(many.data(), 65536));
    EXPECT_EQ(log.CountOf(kTooLarge), 1);
    EXPECT_EQ(other.GetVertexCount(), 0);
}

TEST_F(MeshTest, TooFewPositionsForTheIndicesChangeNothing)
{
    Mesh& m = Quad();
    const std::vector<Vector3f> three = Line(3);
    // The quad's triangles use index 3, which three positions would leave pointing past the end.
    EXPECT_FALSE(m.SetVertices(three.data(), 3));
    EXPECT_EQ(log.CountOf(kTooSmall), 1);
    EXPECT_EQ(m.GetVertexCount(), 4);
    // The refused line has (2, 4, -2) at this place, so the old value proves that nothing was
    // copied.
    EXPECT_EQ(m.GetVertices()[2], Vector3f(1, 1, 0));

    // The same count never looks at the indices.
    const std::vector<Vector3f> four = Line(4);
    EXPECT_TRUE(m.SetVertices(four.data(), 4));
    EXPECT_EQ(m.GetVertices()[3], four[3]);
}

TEST_F(MeshTest, GrowingFillsWhiteColoursRepeatsLastNormalAndZeroUVs)
{
    Mesh& m = NewMesh();
    const std::vector<Vector3f> two = Line(2);
    ASSERT_TRUE(m.SetVertices(two.data(), 2));
    const ColorRGBAf colours[2] = { ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0.5F, 0, 0) };
    // The two normals differ, so the checks below can tell a repeat of the last one from a repeat
    // of the first.
    const Vector3f normals[2] = { Vector3f(0, 1, 0), Vector3f(0, 0, 1) };
    const Vector2f uv[2] = { Vector2f(0.5F, 0.5F), Vector2f(1, 1) };
    ASSERT_TRUE(m.SetColors(colours, 2));
    ASSERT_TRUE(m.SetNormals(normals, 2));
    ASSERT_TRUE(m.SetUv(uv, 2));
    // Float colours are rounded when stored as bytes: 0.5 * 255 = 127.5 becomes 128.
    EXPECT_EQ(m.GetColors()[1], ColorRGBA32(0, 128, 0, 0));

    const std::vector<Vector3f> four = Line(4);
    // Channels that already hold data grow along with the positions, each with its own filler.
    ASSERT_TRUE(m.SetVertices(four.data(), 4));
    ASSERT_EQ(m.GetColors().size(), 4u);
    EXPECT_EQ(m.GetColors()[3], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(m.GetNormals()[2], Vector3f(0, 0, 1));
    EXPECT_EQ(m.GetNormals()[3], Vector3f(0, 0, 1));
    EXPECT_EQ(m.GetUv()[3], Vector2f(0, 0));
    EXPECT_TRUE(m.GetTangents().empty()) << "absent channels stay absent";
}

TEST_F(MeshTest, BoundsFollowOnlyTheFirstPositions)
{
    Mesh& m = NewMesh();
    const std::vector<Vector3f> line = Line(3); // x 0..2, y 0..4, z -2..0
    ASSERT_TRUE(m.SetVertices(line.data(), 3));
    // x runs from 0 to 2, so its centre is 1 and its extent, half the size, is also 1.
    EXPECT_EQ(m.GetBounds().m_Center, Vector3f(1, 2, -1));
    EXPECT_EQ(m.GetBounds().m_Extent, Vector3f(1, 2, 1));
    const std::vector<Vector3f> longer = Line(5);
    // Five positions reach x = 4 and would move the centre to (2, 4, -2), but that happens only
    // when RecalculateBounds is called.
    ASSERT_TRUE(m.SetVertices(longer.data(), 5));
    EXPECT_EQ(m.GetBounds().m_Center, Vector3f(1, 2, -1)) << "a second assignment keeps the bounds";
    m.RecalculateBounds();
    EXPECT_EQ(m.GetBounds().m_Center, Vector3f(2, 4, -2));
}

TEST_F(MeshTest, ChannelSettersEmptyOnNullOrZeroAndRefuseWrongCounts)
{
    Mesh& m = Quad();
    const Vector3f normals[4] = {};
    ASSERT_TRUE(m.SetNormals(normals, 4));
    EXPECT_EQ(m.GetNormals().size(), 4u);
    // A null pointer empties the channel even with a matching count, and a zero count does so even
    // with a valid pointer. Neither logs anything.
    EXPECT_TRUE(m.SetNormals(nullptr, 4));
    EXPECT_TRUE(m.GetNormals().empty());
    ASSERT_TRUE(m.SetNormals(normals, 4));
    EXPECT_TRUE(m.SetNormals(normals, 0));
    EXPECT_TRUE(m.GetNormals().empty());
    EXPECT_EQ(log.Count(), 0u);

    ASSERT_TRUE(m.SetNormals(normals, 4));
    EXPECT_FALSE(m.SetNormals(normals, 3));
    EXPECT_EQ(log.CountOf(kNormalsOut), 1);
    EXPECT_EQ(m.GetNormals().size(), 4u) << "a refused channel is left as it was";

    // The quad has four vertices, so counts of 3, 5 and 2 are all wrong: too many is refused just
    // like too few.
    const Vector4f tangents[3] = {};
    EXPECT_FALSE(m.SetTangents(tangents, 3));
    EXPECT_EQ(log.CountContaining("Mesh.tangents is out of bounds."), 1u);
    const BoneInfluence skin[5] = {};
    EXPECT_FALSE(m.SetBoneWeights(skin, 5));
    EXPECT_EQ(log.CountContaining("Mesh.boneWeights is out of bounds."), 1u);
    const Vector2f uv2[2] = {};
    EXPECT_FALSE(m.SetUv1(uv2, 2));
    EXPECT_EQ(log.CountContaining("Mesh.uv1 is out of bounds."), 1u);
}

TEST_F(MeshTest, SubMeshIndexChecksRunInOrder)
{
    // The largest value goes into the last index and the others stay 0. The message is the only
    // one that may be logged.
    struct Case
    {
        bool nullIndices;
        int count;
        int submesh;
        UInt32 largest;
        bool strip;
        const char* message;
    };
    // Several rows break more than one rule to show which check comes first: four list indices for
    // submesh 1 with a 9 among them report only the submesh.
    const Case cases[] = {
        { true, 3, 5, 0, false, kNull },         // null beats every other check
        { false, 3, 1, 0, false, kSubmeshOut },  // submesh before the multiple of 3
        { false, 4, 1, 9, false, kSubmeshOut },
        { false, 4, 0, 9, false, kMultiple },    // multiple of 3 before the index range
        { false, 6, 0, 4, false, kIndexOut },
        { false, 4, 0, 4, true, kIndexOut },
    };
    for (const Case& c : cases)
    {
        // A fresh quad per case keeps one case from affecting the next, and clearing the log makes
        // the total of one below meaningful.
        Mesh& m = Quad();
        log.Clear();
        std::vector<UInt32> indices(size_t(c.count), 0);
        indices.back() = c.largest;
        const bool ok = m.SetTriangles(c.nullIndices ? nullptr : indices.data(), c.count, c.submesh, c.strip);
        EXPECT_FALSE(ok);
        EXPECT_EQ(log.CountOf(c.message), 1) << c.message;
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_EQ(m.GetSubMesh(0).indexCount, 6u) << "the mesh is unchanged";
    }
}

TEST_F(MeshTest, SevenIndicesFailAsAListAndPassAsAStrip)
{
    Mesh& m = Quad();
    // Windows: 012, 122 (degenerate), 223 (degenerate), 230, 301 -> 3 triangles.
    const UInt16 seven[7] = { 0, 1, 2, 2, 3, 0, 1 };
    EXPECT_FALSE(m.SetTriangles16(seven, 7, 0, false));
    EXPECT_EQ(log.CountOf(kMultiple), 1);
    ASSERT_TRUE(m.SetTriangles16(seven, 7, 0, true));
    const SubMesh& sm = m.GetSubMesh(0);
    EXPECT_EQ(sm.indexCount, 7u);
    // The field is more than a yes or no: it is 2 here and 1 for the stitched strips in the
    // combiner tests, so a test for a strip should compare with zero.
    EXPECT_EQ(sm.isTriStrip, 2u);
    EXPECT_EQ(sm.triangleCount, 3u);
    std::vector<UInt32> strip;
    // The strip comes back as it was set, repeated indices included, while GetTriangles below
    // leaves out the degenerate windows.
    m.GetTriangleStrip(strip, 0);
    EXPECT_EQ(strip, (std::vector<UInt32>{ 0, 1, 2, 2, 3, 0, 1 }));
    std::vector<UInt32> tris;
    // Degenerate windows are dropped but still count for the parity: 2, 3, 0 is the window at
    // position 3, so it comes out as 3, 2, 0.
    m.GetTriangles(tris, 0);
    // Odd windows swap their first two indices.
    EXPECT_EQ(tris, (std::vector<UInt32>{ 0, 1, 2, 3, 2, 0, 3, 0, 1 }));
}

TEST_F(MeshTest, LaterSubmeshesMoveWithTheIndexBuffer)
{
    Mesh& m = Quad();
    m.SetSubMeshCount(2);
    EXPECT_EQ(m.GetSubMesh(1).firstByte, 12u) << "a new submesh starts after the indices";
    const UInt32 tri[3] = { 1, 2, 3 };
    ASSERT_TRUE(m.SetTriangles(tri, 3, 1, false));
    const UInt32 three[9] = { 0, 1, 2, 0, 2, 3, 0, 1, 3 };
    // The first submesh grows from six to nine indices, which pushes the second from byte 12 to
    // byte 18. Its index values stay the same.
    ASSERT_TRUE(m.SetTriangles(three, 9, 0, false));
    EXPECT_EQ(m.GetSubMesh(1).firstByte, 18u);
    EXPECT_EQ(m.GetIndexCount(), 12);
    std::vector<UInt32> second;
    m.GetTriangles(second, 1);
    EXPECT_EQ(second, (std::vector<UInt32>{ 1, 2, 3 }));

    // Vertex range and submesh bounds follow the indices.
    Mesh& wide = NewMesh();
    const std::vector<Vector3f> ten = Line(10);
    ASSERT_TRUE(wide.SetVertices(ten.data(), 10));
    // The range runs from the smallest to the largest index, 3 to 9, so it covers seven vertices
    // although only three are used.
    const UInt32 t[3] = { 3, 9, 5 };
    ASSERT_TRUE(wide.SetTriangles(t, 3, 0, false));
    EXPECT_EQ(wide.GetSubMesh(0).firstVertex, 3u);
    EXPECT_EQ(wide.GetSubMesh(0).vertexCount, 7u);
    // Only the referenced points 3, 5 and 9 count: x from 3 to 9 gives centre 6 and extent 3.
    EXPECT_EQ(wide.GetSubMesh(0).localAABB.m_Center, Vector3f(6, 12, -6));
    EXPECT_EQ(wide.GetSubMesh(0).localAABB.m_Extent, Vector3f(3, 6, 3));
    // Collision data takes the submesh's three indices but all ten vertices of the mesh.
    EXPECT_EQ(wide.GetCollisionTriangles().size(), 3u);
    EXPECT_EQ(wide.GetCollisionVertexCount(), 10);
}

TEST_F(MeshTest, SubmeshCountTruncatesGrowsAndEmpties)
{
    Mesh& m = Quad();
    // The new submeshes get indices in the last one only, so the cut back to one submesh has
    // something to drop.
    m.SetSubMeshCount(3);
    const UInt32 tri[3] = { 0, 1, 2 };
    ASSERT_TRUE(m.SetTriangles(tri, 3, 2, false));
    // What the script's set_triangles does.
    m.SetSubMeshCount(1);
    ASSERT_TRUE(m.SetTriangles(tri, 3, 0, false));
    EXPECT_EQ(m.GetSubMeshCount(), 1);
    // Three and not six: setting triangles replaces the submesh's old indices, and those of the
    // removed submesh are gone.
    EXPECT_EQ(m.GetIndexCount(), 3);

    m.SetSubMeshCount(0);
    EXPECT_EQ(m.GetSubMeshCount(), 0);
    EXPECT_TRUE(m.GetIndexBuffer().empty());
    std::vector<UInt32> tris;
    // With no submeshes left, even index 0 is out of range.
    m.GetTriangles(tris, 0);
    EXPECT_EQ(log.CountOf("Failed getting triangles. Submesh index is out of bounds."), 1);
}

TEST_F(MeshTest, ClearDataKeepsBindPosesAndBounds)
{
    Mesh& m = Quad();
    Matrix4x4f pose = Matrix4x4f::identity;
    m.SetBindposes(&pose, 1);
    const AABB bounds = m.GetBounds();
    // A second submesh makes the return to a single one visible.
    m.SetSubMeshCount(2);
    m.ClearData();
    EXPECT_EQ(m.GetSubMeshCount(), 1);
    EXPECT_EQ(m.GetVertexCount(), 0);
    EXPECT_TRUE(m.GetIndexBuffer().empty());
    EXPECT_EQ(m.GetBindposes().size(), 1u);
    EXPECT_EQ(m.GetBounds(), bounds);
    EXPECT_EQ(m.GetCollisionVertexCount(), 0);
}

TEST_F(MeshTest, NormalsOptimizeAndTransformedCopies)
{
    Mesh& m = Quad();
    m.RecalculateNormals();
    ASSERT_EQ(m.GetNormals().size(), 4u);
    for (const Vector3f& n : m.GetNormals())
        EXPECT_EQ(n, Vector3f(0, 0, 1));

    // Optimize may emit the triangles in another order, so the checks below follow the indices to
    // the positions and do not expect a fixed list.
    m.Optimize();
    const SubMesh& sm = m.GetSubMesh(0);
    EXPECT_NE(sm.isTriStrip, 0u) << "a quad becomes one strip";
    EXPECT_EQ(sm.triangleCount, 2u);
    std::vector<UInt32> tris;
    m.GetTriangles(tris, 0);
    ASSERT_EQ(tris.size(), 6u);
    // Both triangles keep their facing: every one still has normal +z.
    for (int t = 0; t < 2; ++t)
    {
        const Vector3f& a = m.GetVertices()[tris[t * 3]];
        const Vector3f& b = m.GetVertices()[tris[t * 3 + 1]];
        const Vector3f& c = m.GetVertices()[tris[t * 3 + 2]];
        // The z of the cross product is positive for counterclockwise corners seen from +z;
        // swapping two corners would make it negative.
        EXPECT_GT(Cross(b - a, c - a).z, 0.0F);
    }

    Mesh& copy = NewMesh();
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    m.CopyTransformed(scale, copy);
    // Position 2 of the quad, (1, 1, 0), is doubled, while the normal keeps its length.
    EXPECT_EQ(copy.GetVertices()[2], Vector3f(2, 2, 0));
    EXPECT_EQ(copy.GetNormals()[0], Vector3f(0, 0, 1));
    EXPECT_EQ(copy.GetIndexBuffer(), m.GetIndexBuffer());
    // A caller that needs bounds around the scaled positions has to recalculate them on the copy.
    EXPECT_EQ(copy.GetBounds(), m.GetBounds()) << "bounds are copied, not transformed";
}

TEST_F(MeshTest, SkinCachesRenormaliseTwoBones)
{
    Mesh& m = Quad();
    EXPECT_EQ(m.GetSkinInfluence(2), nullptr) << "no skin";
    BoneInfluence skin[4];
    skin[0].weight[0] = 0.6F;
    skin[0].weight[1] = 0.2F;
    skin[0].weight[2] = 0.2F;
    skin[0].boneIndex[0] = 3;
    skin[0].boneIndex[1] = 1;
    // Vertex 1 has weights on its later bones only.
    skin[1].weight[2] = 1.0F;
    ASSERT_TRUE(m.SetBoneWeights(skin, 4));
    // The result is an untyped pointer whose element type depends on the bone count asked for, so
    // the cast has to match the argument.
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(m.GetSkinInfluence(2));
    ASSERT_NE(two, nullptr);
    // The two kept weights, 0.6 and 0.2, are divided by their sum 0.8 to give 0.75 and 0.25.
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.75F);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.25F);
    EXPECT_EQ(two[0].boneIndex[0], 3);
    // Both leading weights of vertex 1 are zero, so the first bone gets the full weight instead of
    // a quotient.
    EXPECT_EQ(two[1].weight[0], 1.0F) << "zero weights do not divide by zero";
    EXPECT_EQ(two[1].weight[1], 0.0F);
    // For one bone the result is just a bone index per vertex, without weights.
    const int* one = static_cast<const int*>(m.GetSkinInfluence(1));
    EXPECT_EQ(one[0], 3);
    // There is no three-bone form, so the result is null. Four bones give the mesh's own weight
    // array, not a converted copy.
    EXPECT_EQ(m.GetSkinInfluence(3), nullptr);
    EXPECT_EQ(m.GetSkinInfluence(4), m.GetBoneWeights().data());
}
