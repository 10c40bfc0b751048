/*
 * Checks CombineMeshes, which joins submeshes of several meshes into one output mesh. Small inputs
 * are built with the MeshTest helpers, and the output's raw 16-bit indices are read back so that
 * order and stitching can be compared exactly. The first flag chooses between one merged submesh
 * and one per instance, the second whether the instance matrices are applied. Refused input shows
 * up in the captured log and must leave the output as it was.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "tests/Filters/Mesh/MeshFixture.h"

inline namespace mesh_combiner_tests
{
class MeshCombinerTest : public MeshTest
{
protected:
    // A mesh of n vertices along a line with one submesh of the given indices.
    Mesh& Part(int n, const std::vector<UInt16>& indices, bool strip, bool normals)
    {
        Mesh& m = NewMesh();
        const std::vector<Vector3f> p = Line(n);
        // EXPECT is needed here because googletest's fatal ASSERT macros only work in functions
        // that return void.
        EXPECT_TRUE(m.SetVertices(p.data(), n));
        if (normals)
        {
            const std::vector<Vector3f> up(size_t(n), Vector3f(0, 0, 1));
            EXPECT_TRUE(m.SetNormals(up.data(), n));
        }
        EXPECT_TRUE(m.SetTriangles16(indices.data(), int(indices.size()), 0, strip));
        return m;
    }
    static std::vector<UInt16> Indices(const Mesh& m)
    {
        // The buffer holds bytes, two per index, for all submeshes in order. This reading is valid
        // only for a mesh with 16-bit indices.
        std::vector<UInt16> out(m.GetIndexBuffer().size() / 2);
        std::memcpy(out.data(), m.GetIndexBuffer().data(), out.size() * 2);
        return out;
    }
};
} // namespace

TEST_F(MeshCombinerTest, ListsAreConcatenatedWithRaisedIndices)
{
    Mesh& a = Part(4, { 0, 1, 2, 0, 2, 3 }, false, true);
    Mesh& b = Part(6, { 0, 1, 2, 3, 4, 5, 0, 2, 4, 1, 3, 5 }, false, false);
    Mesh& out = NewMesh();
    // The middle instance has no mesh and is skipped: it adds neither indices (6 + 12 = 18) nor
    // vertices (4 + 6 = 10).
    CombineMeshes({ CombineInstance{ &a, 0, Matrix4x4f::identity }, CombineInstance{}, CombineInstance{ &b, 0, Matrix4x4f::identity } }, out,
                  true, false);
    ASSERT_EQ(out.GetSubMeshCount(), 1);
    EXPECT_EQ(out.GetSubMesh(0).indexCount, 18u);
    EXPECT_EQ(out.GetSubMesh(0).triangleCount, 6u);
    const std::vector<UInt16> indices = Indices(out);
    // The second part's indices are raised by the four vertices before it, so its first index 0
    // becomes 4 and its last index 5 becomes 9.
    EXPECT_EQ(indices[6], 4);
    EXPECT_EQ(indices[17], 9);
    ASSERT_EQ(out.GetVertexCount(), 10);
    // The part without normals gets (0, 1, 0) for exactly its own vertices.
    EXPECT_EQ(out.GetNormals()[3], Vector3f(0, 0, 1));
    EXPECT_EQ(out.GetNormals()[4], Vector3f(0, 1, 0));
    EXPECT_EQ(out.GetCollisionTriangles().size(), 18u);
    EXPECT_EQ(out.GetCollisionVertexCount(), 10);

    // One submesh per part.
    Mesh& apart = NewMesh();
    CombineMeshes({ CombineInstance{ &a, 0, Matrix4x4f::identity }, CombineInstance{ &b, 0, Matrix4x4f::identity } }, apart, false, false);
    ASSERT_EQ(apart.GetSubMeshCount(), 2);
    // The second submesh starts after six indices of two bytes each.
    EXPECT_EQ(apart.GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(apart.GetSubMesh(1).firstVertex, 4u);
    EXPECT_EQ(apart.GetSubMesh(1).vertexCount, 6u);
}

TEST_F(MeshCombinerTest, StripsAreStitchedIntoOne)
{
    Mesh& a = Part(4, { 0, 1, 2, 3 }, true, false);
    Mesh& b = Part(4, { 0, 1, 2, 3 }, true, false);
    Mesh& c = Part(3, { 0, 1, 2 }, true, false);
    Mesh& out = NewMesh();
    const Matrix4x4f& id = Matrix4x4f::identity;
    CombineMeshes({ CombineInstance{ &a, 0, id }, CombineInstance{ &b, 0, id } }, out, true, false);
    // After an even four indices two stitches are enough (3, 4), and the second strip starts at
    // position 6.
    EXPECT_EQ(Indices(out), (std::vector<UInt16>{ 0, 1, 2, 3, 3, 4, 4, 5, 6, 7 }));
    EXPECT_EQ(out.GetSubMesh(0).isTriStrip, 1u);
    // Ten indices form eight windows, but the four that touch the stitches are degenerate and are
    // not counted.
    EXPECT_EQ(out.GetSubMesh(0).triangleCount, 4u);
    EXPECT_EQ(out.GetSubMesh(0).vertexCount, 8u);

    // After an odd total (4 + 2 + 3 = 9) the next strip takes three stitches.
    CombineMeshes({ CombineInstance{ &a, 0, id }, CombineInstance{ &c, 0, id }, CombineInstance{ &b, 0, id } }, out, true, false);
    EXPECT_EQ(Indices(out), (std::vector<UInt16>{ 0, 1, 2, 3, 3, 4, 4, 5, 6, 6, 7, 7, 7, 8, 9, 10 }));
    EXPECT_EQ(out.GetSubMesh(0).triangleCount, 5u);

    // A list among the strips turns everything into lists, strips unrolled.
    Mesh& list = Part(3, { 0, 1, 2 }, false, false);
    CombineMeshes({ CombineInstance{ &a, 0, id }, CombineInstance{ &list, 0, id } }, out, true, false);
    // The strip's second window 1, 2, 3 is odd and becomes 2, 1, 3 to keep its facing; the list is
    // raised by 4.
    EXPECT_EQ(Indices(out), (std::vector<UInt16>{ 0, 1, 2, 2, 1, 3, 4, 5, 6 }));
    EXPECT_EQ(out.GetSubMesh(0).isTriStrip, 0u);
}

TEST_F(MeshCombinerTest, MatricesMovePositionsAndTurnNormalsWithoutScaling)
{
    Mesh& a = Part(4, { 0, 1, 2, 0, 2, 3 }, false, true);
    Mesh& out = NewMesh();
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    CombineMeshes({ CombineInstance{ &a, 0, scale } }, out, true, true);
    // The last position of the line is (3, 6, -3), doubled by the matrix. The normal below keeps
    // length one, and the bounds enclose the scaled positions.
    EXPECT_EQ(out.GetVertices()[3], Vector3f(6, 12, -6));
    EXPECT_EQ(out.GetNormals()[0], Vector3f(0, 0, 1));
    EXPECT_EQ(out.GetBounds().m_Center, Vector3f(3, 6, -3));
}

TEST_F(MeshCombinerTest, RefusalsLeaveTheOutputAlone)
{
    Mesh& a = Part(4, { 0, 1, 2, 0, 2, 3 }, false, false);
    Mesh& strip = Part(4, { 0, 1, 2, 3 }, true, false);
    Mesh& out = Part(3, { 0, 1, 2 }, false, false);
    // Copied by value, because a view into the output's own buffer would change along with it.
    const std::vector<UInt8> before(out.GetIndexBuffer().begin(), out.GetIndexBuffer().end());
    const Matrix4x4f& id = Matrix4x4f::identity;
    CombineMeshes({ CombineInstance{ &a, 0, id }, CombineInstance{ &out, 0, id } }, out, true, false);
    EXPECT_EQ(log.CountOf("Output mesh can't be the same as one of the input meshes!"), 1);
    CombineMeshes({ CombineInstance{ &strip, 1, id } }, out, true, false);
    EXPECT_EQ(log.CountOf("Submesh index out of range: 1!"), 1);
    // A bad index after a valid first instance gives the shorter message; the lone bad instance
    // above has its number in the text.
    CombineMeshes({ CombineInstance{ &a, 0, id }, CombineInstance{ &a, 1, id } }, out, true, false);
    EXPECT_EQ(log.CountOf("Submesh index out of range!"), 1);
    EXPECT_EQ(out.GetVertexCount(), 3);
    EXPECT_EQ(std::vector<UInt8>(out.GetIndexBuffer().begin(), out.GetIndexBuffer().end()), before);
}
