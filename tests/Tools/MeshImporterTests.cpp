/*
 * Tests for turning OBJ text and built-in shapes into meshes, and for getting those meshes back
 * out of a written file. Text goes through ImportObjText or a shape name through MakePrimitiveMesh
 * into a Mesh, whose vertices, indices and serialized bytes are then checked. The later tests
 * write meshes with SerializedFileWriter, or run a whole data build on a content folder, and load
 * the result through the persistent manager. That manager is global, so a test that loads must
 * initialise it first and clean it up after destroying what it loaded. Meshes made by the fixture
 * are kept in a list that TearDown works through.
 */
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/DataBuilder/ContentBuilder.h"
#include "Tools/MeshImporter/MeshPrimitives.h"
#include "Tools/MeshImporter/ObjImporter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/TransferTestUtility.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

inline namespace mesh_importer_tests
{
class MeshImportTest : public ::testing::Test
{
protected:
    LogCapture log;
    std::vector<Mesh*> meshes;
    fs::path dir;

    static void SetUpTestSuite() { RegisterEngineClassesOnce(); }
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process ID make the folder unique, so tests run in parallel processes
        // don't delete each other's files. It is emptied first because an aborted earlier run may
        // have left files under the same name.
        dir = fs::temp_directory_path() / (std::string("vexel-mesh-") + info->name() + "-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        for (Mesh* m : meshes)
            if (FindObjectByInstanceID(m->GetInstanceID()) == m)
                DestroySingleObject(m);
        fs::remove_all(dir);
    }
    Mesh& NewMesh()
    {
        Mesh* m = CreateObjectFromCode<Mesh>();
        meshes.push_back(m);
        return *m;
    }
    // Imports text that is expected to be valid. It uses EXPECT rather than ASSERT because a fatal
    // assertion can't be used in a function that returns a value; after a failed import the caller
    // still gets a mesh and its own checks go on.
    Mesh& Obj(const std::string& text)
    {
        Mesh& m = NewMesh();
        std::string error;
        EXPECT_TRUE(ImportObjText(text, m, error)) << error;
        return m;
    }
    // Loads local ID `id` of a file through the persistent manager; the
    // caller destroys it.
    static Mesh* Load(const std::string& path, int64_t id)
    {
        const int32_t instanceID = GetPersistentManager()->InstanceIDForPathAndLocalID(path, LocalIdentifierInFileType(id));
        // Dereferencing the instance ID is what brings the object in from the file. Callers check
        // the result against null before using it, which also covers an object that is not a Mesh.
        return dynamic_vexel_cast<Mesh>(PPtr<Object>(instanceID).Dereference());
    }
};

const char* kQuadObj = "# a quad\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";

// Every triangle faces the way its corners' normals point.
void ExpectOutwardWinding(const Mesh& m)
{
    std::vector<UInt32> tris;
    m.GetTriangles(tris);
    ASSERT_EQ(tris.size() % 3, 0u);
    int facing = 0;
    for (size_t t = 0; t < tris.size(); t += 3)
    {
        const Vector3f& a = m.GetVertices()[tris[t]];
        const Vector3f& b = m.GetVertices()[tris[t + 1]];
        const Vector3f& c = m.GetVertices()[tris[t + 2]];
        const Vector3f n = m.GetNormals()[tris[t]] + m.GetNormals()[tris[t + 1]] + m.GetNormals()[tris[t + 2]];
        // The cross product gives the face direction from the winding. For the quad's first
        // triangle b - a is (1,0,0) and c - a is (1,1,0), so the product is (0,0,1); with three
        // normals of (0,0,1) d is 3. Swapping two corners would give -3.
        const float d = Dot(Cross(b - a, c - a), n);
        // A triangle with no area gives d = 0, so zero and a little rounding below it are accepted
        // here and only a clearly reversed triangle fails.
        EXPECT_GE(d, -1e-6F) << "triangle " << t / 3;
        facing += d > 0.0F;
    }
    // There are size / 3 triangles, so size / 6 is half of them. Without this check a mesh made
    // only of zero-area triangles would pass the loop above. The quad has 6 indices, so more than
    // one of its two triangles must face outward.
    EXPECT_GT(facing, int(tris.size() / 6)) << "most triangles have an area";
}
} // namespace

TEST_F(MeshImportTest, PolygonsAreFannedAndNegativeIndicesCountBack)
{
    Mesh& m = Obj(kQuadObj);
    EXPECT_EQ(m.GetVertexCount(), 4);
    std::vector<UInt32> tris;
    m.GetTriangles(tris);
    // A polygon is split into triangles that all start at its first corner, so four corners give
    // 0,1,2 and 0,2,3.
    EXPECT_EQ(tris, (std::vector<UInt32>{ 0, 1, 2, 0, 2, 3 }));
    EXPECT_TRUE(m.Uses16BitIndices());
    EXPECT_TRUE(m.GetUv().empty()) << "no face names a texture coordinate";
    ASSERT_EQ(m.GetNormals().size(), 4u);
    EXPECT_EQ(m.GetNormals()[0], Vector3f(0, 0, 1)) << "missing normals are computed";
    // The count is in indices, not triangles: two triangles give 6.
    EXPECT_EQ(m.GetCollisionTriangles().size(), 6u);
    EXPECT_EQ(m.GetBounds().m_Center, Vector3f(0.5F, 0.5F, 0));

    // With four positions read so far, -4 is the first and -1 the last, so this face equals 1 2 3
    // 4. Comparing the serialized bytes covers every transferred field at once instead of a chosen
    // few.
    Mesh& back = Obj("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf -4 -3 -2 -1\n");
    EXPECT_EQ(TransferTest::WriteObject(back), TransferTest::WriteObject(m));
}

TEST_F(MeshImportTest, CornersMergeByPositionTextureAndNormal)
{
    // Two faces share positions 1 and 3; the shared corners agree on their
    // texture coordinates and normals except corner 3, whose normal differs.
    Mesh& m = Obj("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                  "vt 0 0\nvt 1 0\nvt 1 1\n"
                  "vn 0 0 1\nvn 0 1 0\n"
                  "f 1/1/1 2/2/1 3/3/1\n"
                  "f 1/1/1 3/3/2 4//1\n");
    // The first face makes vertices 0 to 2. In the second, 1/1/1 reuses vertex 0, 3/3/2 becomes
    // vertex 3 because its normal differs, and 4//1 becomes vertex 4, which makes five.
    EXPECT_EQ(m.GetVertexCount(), 5);
    ASSERT_EQ(m.GetUv().size(), 5u);
    EXPECT_EQ(m.GetUv()[2], Vector2f(1, 1));
    // Texture coordinates are stored for the whole mesh or not at all, so once one corner has them
    // a corner without any is filled with zero.
    EXPECT_EQ(m.GetUv()[4], Vector2f(0, 0)) << "a corner without texture coordinates";
    EXPECT_EQ(m.GetNormals()[3], Vector3f(0, 1, 0));
    EXPECT_EQ(m.GetNormals()[4], Vector3f(0, 0, 1));
}

TEST_F(MeshImportTest, OneSubmeshPerMaterial)
{
    Mesh& m = Obj("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                  "usemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\nusemtl red\nf 2 3 4\n");
    ASSERT_EQ(m.GetSubMeshCount(), 2);
    // Both red faces land in submesh 0 although blue comes between them, so submeshes follow the
    // first use of a material and not each usemtl line.
    EXPECT_EQ(m.GetSubMesh(0).indexCount, 6u);
    EXPECT_EQ(m.GetSubMesh(1).indexCount, 3u);
    // The offset is in bytes: the six red indices come first at two bytes each, so blue starts at
    // 12.
    EXPECT_EQ(m.GetSubMesh(1).firstByte, 12u);

    Mesh& mixed = Obj("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\nusemtl a\nf 3 2 1\n");
    EXPECT_EQ(mixed.GetSubMeshCount(), 2) << "faces before any material make their own submesh";
}

TEST_F(MeshImportTest, MalformedTextIsRefusedWithItsLine)
{
    // The messages are compared whole, so wording and line number are both fixed here. Indices
    // start at 1, which makes 0 invalid, and 1e39 is refused because it is beyond the largest
    // float, about 3.4e38. A text without faces has no single line to blame, so its message
    // carries none.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        { "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", "line 4: \"9\" names no position" },
        { "v 0 0 0\nv 1 zero 0\n", "line 2: \"zero\" is not a number" },
        { "v 0 0 0\nv nan 0 0\n", "line 2: \"nan\" is not a number" },
        { "v 0 0 0\nv 0 -inf 0\n", "line 2: \"-inf\" is not a number" },
        { "v 0 0 0\nvt 0 infinity\n", "line 2: \"infinity\" is not a number" },
        { "v 0 0 0\nv 1e39 0 0\n", "line 2: \"1e39\" is not a number" },
        { "v 0 0 0\nv 1 0 0\nf 1 2\n", "line 3: a face needs at least three corners" },
        { "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "line 4: \"0\" names no position" },
        { "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1 2 3\n", "line 4: \"1/1\" names no texture coordinate" },
        { "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//-2 2 3\n", "line 4: \"1//-2\" names no normal" },
        { "v 0 0\n", "line 1: \"v\" needs three numbers" },
        { "v 0 0 0\n", "no faces" },
    };
    for (const auto& c : cases)
    {
        // Each case starts from a mesh that already has content; with an empty one, an import that
        // cleared the mesh before failing would go unnoticed.
        Mesh& m = Obj(kQuadObj);
        const std::vector<uint8_t> before = TransferTest::WriteObject(m);
        std::string error;
        EXPECT_FALSE(ImportObjText(c.text, m, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(TransferTest::WriteObject(m), before) << "a refused import leaves the mesh alone";
    }
}

TEST_F(MeshImportTest, PrimitivesHaveNormalsTextureCoordinatesAndOutwardFaces)
{
    const struct
    {
        // Extents are half sizes, so the capsule and the cylinder are two units high and the plane
        // is ten by ten. The lower-case capsule shows that names are matched without regard to
        // case.
        const char* name;
        Vector3f extent;
    } cases[] = {
        { "Cube", Vector3f(0.5F, 0.5F, 0.5F) },      { "Sphere", Vector3f(0.5F, 0.5F, 0.5F) },
        { "capsule", Vector3f(0.5F, 1.0F, 0.5F) },  { "Cylinder", Vector3f(0.5F, 1.0F, 0.5F) },
        { "Plane", Vector3f(5.0F, 0.0F, 5.0F) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PrimitiveType type;
        ASSERT_TRUE(PrimitiveTypeFromName(c.name, type));
        Mesh& m = NewMesh();
        MakePrimitiveMesh(type, m);
        ASSERT_GT(m.GetVertexCount(), 0);
        EXPECT_EQ(m.GetUv().size(), size_t(m.GetVertexCount()));
        ASSERT_EQ(m.GetNormals().size(), size_t(m.GetVertexCount()));
        for (const Vector3f& n : m.GetNormals())
            EXPECT_NEAR(Magnitude(n), 1.0F, 1e-5F);
        EXPECT_NEAR(m.GetBounds().m_Extent.x, c.extent.x, 1e-5F);
        EXPECT_NEAR(m.GetBounds().m_Extent.y, c.extent.y, 1e-5F);
        EXPECT_NEAR(m.GetBounds().m_Extent.z, c.extent.z, 1e-5F);
        // Each drawn index has a collision counterpart, so no triangle of a primitive is dropped
        // from the collision list.
        EXPECT_EQ(m.GetCollisionTriangles().size(), size_t(m.GetIndexCount()));
        ExpectOutwardWinding(m);
    }
    PrimitiveType type;
    EXPECT_FALSE(PrimitiveTypeFromName("Teapot", type));
}

// Every imported mesh read back through the persistent manager: the plain
// form byte for byte, the compressed one within its quantisation.
TEST_F(MeshImportTest, ImportedMeshesReadBackThroughThePersistentManager)
{
    std::vector<Mesh*> sources;
    // The quad has no texture coordinates while the primitives do, so both kinds go through the
    // file.
    sources.push_back(&Obj(kQuadObj));
    for (PrimitiveType type : { kPrimitiveCube, kPrimitiveSphere, kPrimitiveCapsule, kPrimitiveCylinder, kPrimitivePlane })
    {
        Mesh& m = NewMesh();
        MakePrimitiveMesh(type, m);
        sources.push_back(&m);
    }
    for (int compression : { 0, 1 })
    {
        SCOPED_TRACE(compression);
        const std::string path = (dir / ("meshes" + std::to_string(compression))).string();
        SerializedFileWriter writer;
        for (size_t i = 0; i < sources.size(); ++i)
        {
            // The same source meshes are written in both passes; only this setting changes, and it
            // has to be set before AddObject takes the mesh.
            sources[i]->SetMeshCompression(compression);
            ASSERT_TRUE(writer.AddObject(LocalIdentifierInFileType(i + 1), *sources[i]));
        }
        ASSERT_TRUE(writer.WriteToFile(path));

        InitPersistentManager(2);
        for (size_t i = 0; i < sources.size(); ++i)
        {
            const Mesh& source = *sources[i];
            Mesh* loaded = Load(path, int64_t(i + 1));
            ASSERT_NE(loaded, nullptr);
            // The loaded mesh is destroyed at the end of each iteration, including the continue
            // below and the early return of a failed ASSERT.
            std::unique_ptr<Mesh, void (*)(Mesh*)> owner(loaded, [](Mesh* m) { DestroySingleObject(m); });
            if (compression == 0)
            {
                EXPECT_EQ(TransferTest::WriteObject(*loaded), TransferTest::WriteObject(*sources[i]));
                continue;
            }
            ASSERT_EQ(loaded->GetVertexCount(), source.GetVertexCount());
            ASSERT_EQ(loaded->GetUv().size(), source.GetUv().size());
            EXPECT_EQ(loaded->GetIndexBuffer(), source.GetIndexBuffer());
            const AABB& box = source.GetBounds();
            // Positions are expected on a grid of 2^20 - 1 steps across the longest side of the
            // bounds, and one step of error is allowed. The cube has extent 0.5, so its side is 1
            // and the step about 0.00000095.
            const float step = 2.0F * std::max(box.m_Extent.x, std::max(box.m_Extent.y, box.m_Extent.z)) / float((1 << 20) - 1);
            for (int v = 0; v < source.GetVertexCount(); ++v)
            {
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(loaded->GetVertices()[v][k], source.GetVertices()[v][k], step);
                // A dot product of 0.99 between unit vectors is an angle of about 8 degrees, the
                // most that a normal may turn.
                ASSERT_NEAR(Dot(loaded->GetNormals()[v], source.GetNormals()[v]), 1.0F, 0.01F) << "8-bit x and y, z from the unit length";
                if (!source.GetUv().empty())
                {
                    ASSERT_NEAR(loaded->GetUv()[v].x, source.GetUv()[v].x, 1.0F / 65535.0F);
                }
            }
        }
        CleanupPersistentManager();
    }
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(MeshImportTest, ContentImportsPrimitivesAndObjFiles)
{
    fs::create_directories(dir / "Content" / "Models");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the build reads it.
    std::ofstream(dir / "Content" / "Models" / "quad.obj") << kQuadObj;
    std::ofstream(dir / "Content" / "sharedassets0.assets.json")
        << "[\n"
           "{\"class\": \"Mesh\", \"id\": 1, \"import\": {\"primitive\": \"Cube\"}, \"m_Name\": \"Box\"},\n"
           "{\"class\": \"Mesh\", \"id\": 2, \"import\": {\"source\": \"Models/quad.obj\", \"compression\": 1}}\n"
           "]\n";
    DataBuildOptions options;
    options.contentDir = (dir / "Content").string();
    options.displayDir = "Content";
    options.outDir = (dir / "Data").string();
    options.only = { "sharedassets0.assets" };
    std::vector<std::string> errors;
    ASSERT_TRUE(RunDataBuild(options, errors)) << (errors.empty() ? "" : errors[0]);

    InitPersistentManager(2);
    const std::string path = (dir / "Data" / "sharedassets0.assets").string();
    Mesh* box = Load(path, 1);
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->GetName(), "Box");
    // Six sides with four corners each: corners of neighbouring sides have different normals and
    // can't be shared, so there are 24 vertices and not 8.
    EXPECT_EQ(box->GetVertexCount(), 24);
    Mesh* quad = Load(path, 2);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->GetMeshCompression(), 1);
    EXPECT_EQ(quad->GetIndexCount(), 6);
    EXPECT_NEAR(quad->GetVertices()[2].x, 1.0F, 1e-5F);
    DestroySingleObject(box);
    DestroySingleObject(quad);
    CleanupPersistentManager();

    // Import problems name the content line.
    std::ofstream(dir / "Content" / "sharedassets0.assets.json")
        << "[\n{\"class\": \"Mesh\", \"id\": 1,\n \"import\": {\"primitive\": \"Teapot\"}}\n]\n";
    errors.clear();
    EXPECT_FALSE(RunDataBuild(options, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("Content/sharedassets0.assets.json:3: Mesh 1 .import"), std::string::npos) << errors[0];
}
