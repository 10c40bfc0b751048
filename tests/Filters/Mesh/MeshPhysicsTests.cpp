/*
 * Tests how a mesh hands its collision data to a physics cooker, and how the memory stream that
 * carries the cooked result behaves. A recording cooker replaces the physics kit: cooking copies
 * the input and writes a number to the stream, and creating reads that number back as the mesh
 * handle. Tests can therefore count cooks, creations and releases separately and compare pointers
 * without a real physics mesh. The stream tests stand alone and cover short reads, growth and
 * wrapped buffers.
 */
#include "tests/Filters/Mesh/MeshFixture.h"

#include <algorithm>
#include <cstring>

inline namespace mesh_physics_tests
{
// Records what reaches the physics kit; a "mesh" is the index of its cook.
class RecordingCooker : public PhysicsMeshCooker
{
public:
    // The description only points at the caller's arrays, so the points and triangles are copied
    // too; those copies are what tests may read after the cook returns.
    struct Cook
    {
        bool convex;
        PhysicsMeshDesc desc;
        std::vector<Vector3f> points;
        std::vector<UInt32> triangles;
    };
    std::vector<Cook> cooks;
    int created = 0;
    int released = 0;

    bool CookTriangleMesh(const PhysicsMeshDesc& desc, MemoryStream& stream) override { return Record(false, desc, stream); }
    bool CookConvexMesh(const PhysicsMeshDesc& desc, MemoryStream& stream) override { return Record(true, desc, stream); }
    PhysicsMesh* CreateTriangleMesh(MemoryStream& stream) override { return Create(stream); }
    PhysicsMesh* CreateConvexMesh(MemoryStream& stream) override { return Create(stream); }
    void ReleaseTriangleMesh(PhysicsMesh*) override { ++released; }
    void ReleaseConvexMesh(PhysicsMesh*) override { ++released; }

private:
    // Reads the points as packed Vector3f and the indices as packed UInt32 without using the
    // strides, so it holds only for strides of 12 bytes. The first triangle test checks both
    // strides.
    bool Record(bool convex, const PhysicsMeshDesc& desc, MemoryStream& stream)
    {
        Cook cook{ convex, desc, {}, {} };
        const Vector3f* p = static_cast<const Vector3f*>(desc.points);
        cook.points.assign(p, p + desc.numVertices);
        const UInt32* t = static_cast<const UInt32*>(desc.triangles);
        cook.triangles.assign(t, t + desc.numTriangles * 3);
        cooks.push_back(cook);
        // Written after the push, so the first cook stores 1 and not 0; its handle is then not
        // null.
        stream.StoreDword(uint32_t(cooks.size()));
        return true;
    }
    // The handle is the number from the stream cast to a pointer. It may be compared but must not
    // be dereferenced. An exhausted stream reads as 0 and would give a null handle.
    PhysicsMesh* Create(MemoryStream& stream)
    {
        ++created;
        const uint32_t index = stream.ReadDword();
        return reinterpret_cast<PhysicsMesh*>(uintptr_t(index));
    }
};

class MeshPhysicsTest : public MeshTest
{
protected:
    RecordingCooker cooker;
    void SetUp() override { SetPhysicsMeshCooker(&cooker); }
    void TearDown() override
    {
        // The base class is torn down while the cooker is still installed, so releases made there
        // reach a live object. The pointer is cleared afterwards because the cooker dies with the
        // fixture.
        MeshTest::TearDown();
        SetPhysicsMeshCooker(nullptr);
    }
};
} // namespace

// A lone triangle reaches the cooker twice, with the same three indices, while the vertex count
// stays 3.
TEST_F(MeshPhysicsTest, OneTriangleIsCookedAsTwo)
{
    Mesh& m = NewMesh();
    const Vector3f p[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
    const UInt32 t[3] = { 0, 1, 2 };
    ASSERT_TRUE(m.SetVertices(p, 3));
    ASSERT_TRUE(m.SetTriangles(t, 3, 0, false));
    MemoryStream stream;
    ASSERT_TRUE(m.CookMesh(false, Matrix4x4f::identity, 1, stream));
    ASSERT_EQ(cooker.cooks.size(), 1u);
    const RecordingCooker::Cook& cook = cooker.cooks[0];
    EXPECT_EQ(cook.desc.numTriangles, 2u);
    EXPECT_EQ(cook.triangles, (std::vector<UInt32>{ 0, 1, 2, 0, 1, 2 }));
    EXPECT_EQ(cook.desc.numVertices, 3u);
    // Three 4-byte floats for a point and three 4-byte indices for a triangle.
    EXPECT_EQ(cook.desc.pointStrideBytes, 12u);
    EXPECT_EQ(cook.desc.triangleStrideBytes, 12u);
    EXPECT_EQ(cook.desc.flags, 0u);
}

TEST_F(MeshPhysicsTest, ScaleFlagsTransformPointsWithoutTranslation)
{
    Mesh& m = Quad();
    Matrix4x4f matrix;
    // The quad's point 2 is (1, 1, 0). Scaling gives (2, 3, 0); had the translation been applied,
    // x would be 12.
    matrix.SetTRS(Vector3f(10, 0, 0), Quaternionf::identity(), Vector3f(2, 3, 1));
    MemoryStream stream;
    ASSERT_TRUE(m.CookMesh(true, matrix, kCookScaledNonUniform | kCookMirrored, stream));
    // The same matrix without the scale flags must leave the points alone. Both cooks may share
    // the stream since only the recorded input is checked.
    ASSERT_TRUE(m.CookMesh(true, matrix, 1, stream));
    ASSERT_EQ(cooker.cooks.size(), 2u);
    EXPECT_EQ(cooker.cooks[0].points[2], Vector3f(2, 3, 0));
    EXPECT_EQ(cooker.cooks[0].desc.flags, unsigned(kPhysicsMeshComputeConvex | kPhysicsMeshFlipNormals));
    EXPECT_EQ(cooker.cooks[1].points[2], Vector3f(1, 1, 0)) << "unscaled: the mesh's own positions";
    EXPECT_EQ(cooker.cooks[1].desc.flags, unsigned(kPhysicsMeshComputeConvex));
    EXPECT_EQ(cooker.cooks[0].desc.numTriangles, 2u);
}

TEST_F(MeshPhysicsTest, EditsAfterASharedMeshMarkItDirtyAndNeverRecook)
{
    Mesh& m = Quad();
    PhysicsMesh* shared = m.GetSharedTriangleMesh();
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(m.IsCollisionMeshDirty());
    // Four new positions for the same four vertices: the dirty flag is raised, yet the next
    // request returns the old pointer and the cook count stays at 1.
    const std::vector<Vector3f> moved = Line(4);
    ASSERT_TRUE(m.SetVertices(moved.data(), 4));
    EXPECT_TRUE(m.IsCollisionMeshDirty());
    EXPECT_EQ(m.GetSharedTriangleMesh(), shared);
    EXPECT_EQ(cooker.cooks.size(), 1u);
}

// The work is split in two: the load thread only cooks, the triangle mesh before the convex one,
// and the wake-up creates both meshes from those results without cooking again.
TEST_F(MeshPhysicsTest, LoadThreadCooksAndWakeUpMakesTheSharedMeshes)
{
    Mesh& m = Quad();
    m.SetMeshUsageFlags(kMeshBuildConvexOnLoad | kMeshBuildTriangleMeshOnLoad);
    m.WakeUpOnLoadThread();
    ASSERT_EQ(cooker.cooks.size(), 2u);
    EXPECT_FALSE(cooker.cooks[0].convex);
    EXPECT_TRUE(cooker.cooks[1].convex);
    EXPECT_EQ(cooker.created, 0);
    m.WakeUp(3);
    EXPECT_EQ(cooker.created, 2);
    EXPECT_FALSE(m.IsCollisionMeshDirty()) << "a load wake-up keeps the shared meshes clean";
    EXPECT_NE(m.GetSharedConvexMesh(), nullptr);
    EXPECT_EQ(cooker.cooks.size(), 2u);
    // A wake-up with another value than the load's marks the same meshes dirty.
    m.WakeUp(4);
    EXPECT_TRUE(m.IsCollisionMeshDirty());
}

// Each refusal must come before the cooker is called. The quad has 4 positions and indices up to
// 3, so a count of 5 exceeds the positions and a count of 3 leaves index 3 outside. The shared
// mesh is then null and not a broken handle.
TEST_F(MeshPhysicsTest, CollisionDataBeyondThePositionsIsRefused)
{
    Mesh& m = Quad();
    MemoryStream stream;
    m.SetCollisionVertexCount(5);
    EXPECT_FALSE(m.CookMesh(false, Matrix4x4f::identity, 1, stream)) << "more collision vertices than positions";
    m.SetCollisionVertexCount(3);
    EXPECT_FALSE(m.CookMesh(false, Matrix4x4f::identity, 1, stream)) << "index 3 is past the collision vertices";
    m.GetCollisionTrianglesForWriting().resize(2);
    EXPECT_FALSE(m.CookMesh(false, Matrix4x4f::identity, 1, stream)) << "fewer than 3 indices";
    EXPECT_TRUE(cooker.cooks.empty());
    EXPECT_EQ(m.GetSharedConvexMesh(), nullptr);
}

// ---------------------------------------------------------------------------
// MemoryStream

TEST(MemoryStream, ReadsPastTheEndCopyNothing)
{
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    MemoryStream wrapped(bytes, sizeof(bytes));
    EXPECT_FALSE(wrapped.OwnsBuffer());
    // The first byte is the lowest: 1, 2, 3, 4 reads as 0x04030201.
    EXPECT_EQ(wrapped.ReadDword(), 0x04030201u);
    EXPECT_EQ(wrapped.ReadDword(), 0u) << "two bytes left: a typed read gives 0";
    // The nines show whether a failed read touched the destination. The read position must not
    // move either, which is why the word read below still gets bytes 5 and 6.
    uint8_t dest[4] = {9, 9, 9, 9};
    EXPECT_FALSE(wrapped.ReadBuffer(dest, 4));
    EXPECT_EQ(dest[0], 9);
    EXPECT_EQ(dest[3], 9);
    EXPECT_EQ(wrapped.GetReadPosition(), 4u);
    EXPECT_EQ(wrapped.ReadWord(), 0x0605u) << "a read that fits still works";
    EXPECT_EQ(wrapped.ReadByte(), 0u);
    EXPECT_EQ(wrapped.ReadDouble(), 0.0);
}

TEST(MemoryStream, OwnedBufferReadsOnlyWhatWasWritten)
{
    // The allocation is larger than what was written: reads stop at the
    // write position, never in bytes nobody wrote.
    MemoryStream owned(nullptr, 64);
    EXPECT_TRUE(owned.OwnsBuffer());
    owned.StoreFloat(2.5F);
    owned.StoreWord(7);
    // Four bytes of float and two of word, out of the 64 allocated.
    EXPECT_EQ(owned.GetBytesLeft(), 6u);
    EXPECT_EQ(owned.ReadFloat(), 2.5F);
    EXPECT_EQ(owned.ReadWord(), 7u);
    EXPECT_EQ(owned.ReadDword(), 0u);
    uint8_t dest = 9;
    EXPECT_FALSE(owned.ReadBuffer(&dest, 1));
    EXPECT_EQ(dest, 9);
}

// A store grows the buffer when it would reach or pass the end: 8 + 8 in 16 bytes grows, 0 + 15
// does not. Growth is 4096 bytes for stores up to 4096, and twice the store for the 5000-byte
// ones.
TEST(MemoryStream, GrowthSteps)
{
    struct Case
    {
        const char* what;
        size_t size;     // allocated at construction
        size_t before;   // bytes stored first
        size_t store;    // then one store of this many
        size_t expected; // size afterwards
    };
    const Case cases[] = {
        {"room left: no growth", 16, 0, 15, 16},
        {"an exact fill grows first", 16, 8, 8, 16 + 4096},
        {"an empty stream grows by 4 KB", 0, 0, 1, 4096},
        {"a 4 KB store still grows by 4 KB", 0, 0, 4096, 4096},
        {"a large store grows by twice itself", 0, 0, 5000, 10000},
        {"a large store on a full buffer", 4096, 4000, 5000, 4096 + 10000},
    };
    for (const Case& c : cases)
    {
        MemoryStream s(nullptr, c.size);
        std::vector<uint8_t> first(c.before), second(c.store);
        // The two patterns differ, so bytes lost or misplaced when the buffer moves show up in the
        // comparison below.
        for (size_t i = 0; i < first.size(); ++i)
            first[i] = uint8_t(i * 7);
        for (size_t i = 0; i < second.size(); ++i)
            second[i] = uint8_t(i * 3 + 1);
        if (!first.empty())
            s.StoreBuffer(first.data(), first.size());
        s.StoreBuffer(second.data(), second.size());
        EXPECT_EQ(s.GetSize(), c.expected) << c.what;
        EXPECT_EQ(s.GetWritePosition(), c.before + c.store) << c.what;
        std::vector<uint8_t> back(c.before + c.store);
        ASSERT_TRUE(s.ReadBuffer(back.data(), back.size())) << c.what;
        EXPECT_TRUE(std::equal(first.begin(), first.end(), back.begin())) << c.what;
        EXPECT_TRUE(std::equal(second.begin(), second.end(), back.begin() + long(c.before))) << c.what;
    }
}

// The first store switches to an owned buffer that starts with the new byte, so reading gives 42
// and not the wrapped 1.
TEST(MemoryStream, StoresNeverWriteAWrappedBuffer)
{
    const uint8_t bytes[4] = {1, 2, 3, 4};
    MemoryStream s(bytes, sizeof(bytes));
    s.StoreByte(42);
    EXPECT_EQ(bytes[0], 1) << "the caller's bytes stay as they were";
    EXPECT_TRUE(s.OwnsBuffer());
    EXPECT_EQ(s.ReadByte(), 42);
}
