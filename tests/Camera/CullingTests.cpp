/*
 * Checks occlusion data from its packed bits up to what a scene culls. A small encoder turns a
 * readable description of tables, matrix and trees into the bit stream that PVSRuntimeData
 * decodes, and tests alter that description to get bad streams. One 3 x 3 sample recurs at several
 * levels: decoder queries, Scene::Cull with real renderers, and a serialized SceneOcclusionData
 * that passes its bytes on when woken. GetScene() is shared, so a test that loads data there must
 * clear it before it ends.
 */
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/PVSRuntimeData.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneOcclusionData.h"
#include "tests/Support/TransferTestUtility.h"
#include "tests/Camera/RendererTestSupport.h"
#include "tests/Utilities/LogCapture.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
// The occlusion stream's bit order: least significant first within a byte.
class BitWriter
{
public:
    // Appends the low `bits` bits with no alignment between fields. Write(5, 3) and then Write(1,
    // 1) put 1, 0, 1, 1 in bits 0 to 3, giving 0x0D. The width may be 0 to 32; more would shift 1u
    // too far.
    void Write(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++m_Bits)
        {
            // m_Bits counts over the whole stream, so a multiple of 8 means the last byte is full
            // or none exists yet.
            if ((m_Bits & 7) == 0)
                bytes.push_back(0);
            if (value & (1u << i))
                bytes.back() |= uint8_t(1u << (m_Bits & 7));
        }
    }
    void Float(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Write(bits, 32);
    }
    std::vector<uint8_t> bytes;

private:
    size_t m_Bits = 0;
};

struct Tree
{
    struct Node
    {
        bool leaf;
        uint32_t a, b; // leaf: value; inner: first, second
        int axis;
        // The plane position negated: -5 on axis 0 divides at x = 5, with the low side going to
        // the first child. Leaves write neither axis nor split, so their values there have no
        // effect.
        float split;
    };
    std::vector<Node> nodes;
};

struct Stream
{
    int version = 5;
    // Bit width of the four size fields written after it: 8 allows sizes up to 255. It goes out in
    // 5 bits itself, so 31 is its limit.
    int k = 8;
    int columns = 0, rows = 0;
    std::vector<int> cellRows, regionColumns, objects;
    // All ones means that the real size of objects is written. Another value replaces it, so the
    // declared count can disagree with the entries that follow.
    uint32_t objectCountOverride = 0xFFFFFFFFu;
    int objectWidth = 4;
    // Writes the visibility matrix's code trees and blocks.
    void (*matrix)(BitWriter&) = nullptr;
    float min[3] = { 0, 0, 0 }, max[3] = { 10, 10, 10 };
    Tree cells, regions;

    // Order and widths must match what PVSRuntimeData::Decode reads. The fields carry no markers,
    // so one wrong width shifts everything after it. Nothing is checked here, which lets tests
    // encode contradictions.
    std::vector<uint8_t> Encode() const
    {
        BitWriter w;
        w.Write(0xDEADBEEF, 32);
        w.Write(uint32_t(version), 16);
        // Another version ends after 32 + 16 bits, so the decoder gets 6 bytes and must recognise
        // the version before it judges the length.
        if (version != 5)
            return w.bytes;
        w.Write(uint32_t(k), 5);
        w.Write(uint32_t(columns), k);
        w.Write(uint32_t(rows), k);
        w.Write(uint32_t(regionColumns.size()), k);
        w.Write(uint32_t(cellRows.size()), k);
        w.Write(objectCountOverride != 0xFFFFFFFFu ? objectCountOverride : uint32_t(objects.size()), 32);
        w.Write(uint32_t(cells.nodes.size()), 32);
        w.Write(0, 32);
        w.Write(uint32_t(regions.nodes.size()), 32);
        for (const std::vector<int>* table : { &cellRows, &regionColumns })
        {
            // Entries take 8 bits after a presence bit, and a negative entry is a lone 0 bit: { 2,
            // -1 } comes to 9 + 1 = 10 bits.
            w.Write(8, 5);
            for (int v : *table)
            {
                w.Write(v >= 0 ? 1 : 0, 1);
                if (v >= 0)
                    w.Write(uint32_t(v), 8);
            }
        }
        w.Write(uint32_t(objectWidth), 6);
        for (int v : objects)
            w.Write(uint32_t(v), objectWidth);
        // The product needs 64 bits: the oversized case has 1048575 columns and rows, about 1.1e12
        // cells, which overflows int. An empty matrix writes no code trees, even with a writer
        // set.
        if ((int64_t(columns) * rows + 7) / 8 > 0 && matrix)
            matrix(w);
        for (float f : min)
            w.Float(f);
        for (float f : max)
            w.Float(f);
        for (const Tree* tree : { &cells, &regions })
            for (const Tree::Node& n : tree->nodes)
            {
                w.Write(n.leaf ? 1 : 0, 1);
                if (n.leaf)
                    w.Write(n.a, 32);
                else
                {
                    w.Write(n.a, 32);
                    w.Write(n.b, 32);
                    w.Write(uint32_t(n.axis), 2);
                    w.Float(n.split);
                }
            }
        return w.bytes;
    }
};

void Leaf(BitWriter& w, int value)
{
    w.Write(0, 1);
    w.Write(uint32_t(value), 8);
}

// A code tree of two leaves: bit 1 picks `one`, bit 0 `zero`.
void TwoLeaves(BitWriter& w, int one, int zero)
{
    w.Write(1, 1);
    Leaf(w, one);
    Leaf(w, zero);
}

// 3 x 3 from one block of 4: quadrant 0 decoded (0,0)+(1,1), quadrant 1
// filled (its column 3 lies outside), quadrant 2 decoded with every bit set
// (row 3 outside), quadrant 3 empty.
void Matrix3x3(BitWriter& w)
{
    // A presence bit introduces each code tree, from small blocks to large: 2 x 2, 4 x 4, 8 x 8.
    // The third is 0 here, as no block of 8 is used.
    w.Write(1, 1);
    TwoLeaves(w, 0x0F, 0x09);
    w.Write(1, 1);
    // One base 3 digit per quadrant, the lowest for quadrant 3: 0 is empty, 1 filled, 2 decoded
    // with the next smaller tree. The sum 69 gives quadrants 0 to 3 the digits 2, 1, 2, 0. In a 2
    // x 2 block, bit x + 2y is one cell, so 0x09 sets (0,0) and (1,1).
    Leaf(w, 0 + 3 * 2 + 9 * 1 + 27 * 2);
    w.Write(0, 1);
    w.Write(1, 1); // quadrant 2 first: 0x0F
    w.Write(0, 1); // then quadrant 0: 0x09
}

// 5 x 1 from one block of 8: quadrants 3 and 2 lie below the matrix (a 2
// there reads nothing, a 1 sets nothing), quadrant 1 holds column 4.
void Matrix5x1(BitWriter& w)
{
    // The 2 x 2 tree may be absent because no block inside the matrix asks for it. The 8 x 8
    // value, 23, gives quadrants 0 to 3 the digits 0, 2, 1, 2. Both trees are single leaves, so no
    // code bits follow.
    w.Write(0, 1);
    w.Write(1, 1);
    Leaf(w, 27); // block of 4 at (4, 0): its quadrant 0 filled
    w.Write(1, 1);
    Leaf(w, 2 + 3 * 1 + 9 * 2 + 27 * 0);
}

// Cells: x <= 5 is cell 0, the rest cell 1.
Stream ThreeByThree()
{
    // Rows belong to cells, columns to regions, and object i lies in region i. Row 0 has columns 0
    // and 2 set, so cell 0 sees objects 0 and 2; row 1 has 1 and 2. Cell 2 has a row, though no
    // leaf leads to it.
    Stream s;
    s.columns = s.rows = 3;
    s.cellRows = { 0, 1, 2 };
    s.regionColumns = { 0, 1, 2 };
    s.objects = { 0, 1, 2 };
    s.matrix = &Matrix3x3;
    s.cells.nodes = { { false, 1, 2, 0, -5.0F }, { true, 0, 0, 3, 0 }, { true, 1, 0, 3, 0 } };
    return s;
}

std::vector<std::pair<int, int>> SetBits(const PVSRuntimeData& pvs)
{
    std::vector<std::pair<int, int>> bits;
    for (int r = 0; r < pvs.GetRows(); ++r)
        for (int c = 0; c < pvs.GetColumns(); ++c)
            if (pvs.GetMatrixBit(c, r))
                bits.push_back({ c, r });
    return bits;
}
} // namespace

TEST(PVSRuntimeData, DecodesBlocksTablesAndCells)
{
    std::vector<uint8_t> data = ThreeByThree().Encode();
    PVSRuntimeData pvs;
    std::string error;
    ASSERT_EQ(PVSRuntimeData::kDecoded, pvs.Decode(data.data(), data.size(), error)) << error;
    const std::vector<std::pair<int, int>> expected = { { 0, 0 }, { 2, 0 }, { 1, 1 }, { 2, 1 }, { 0, 2 }, { 1, 2 } };
    EXPECT_EQ(expected, SetBits(pvs));

    std::vector<int> visible;
    pvs.GetVisibleObjects(0, visible);
    EXPECT_EQ((std::vector<int>{ 0, 2 }), visible);
    pvs.GetVisibleObjects(7, visible); // out of range: everything
    EXPECT_EQ((std::vector<int>{ 0, 1, 2 }), visible);
    EXPECT_EQ(2, pvs.CountVisibleObjects(1));

    EXPECT_EQ(0, pvs.FindCell(Vector3f(1, 5, 5)));
    EXPECT_EQ(1, pvs.FindCell(Vector3f(10, 10, 10))); // on the maximum
    EXPECT_EQ(-1, pvs.FindCell(Vector3f(10.001F, 5, 5)));
    EXPECT_EQ(-1, pvs.FindCell(Vector3f(5, -0.001F, 5)));

    Stream five;
    five.columns = 5;
    five.rows = 1;
    five.matrix = &Matrix5x1;
    data = five.Encode();
    ASSERT_EQ(PVSRuntimeData::kDecoded, pvs.Decode(data.data(), data.size(), error)) << error;
    EXPECT_EQ((std::vector<std::pair<int, int>>{ { 4, 0 } }), SetBits(pvs));
}

TEST(PVSRuntimeData, RegionTreeAnswersBoxesInsideTheBounds)
{
    Stream s = ThreeByThree();
    // Regions: x <= 5 is region 1 (not visible from cell 0), the rest region 2.
    s.regions.nodes = { { false, 1, 2, 0, -5.0F }, { true, 1, 0, 3, 0 }, { true, 2, 0, 3, 0 } };
    const std::vector<uint8_t> data = s.Encode();
    PVSRuntimeData pvs;
    std::string error;
    ASSERT_EQ(PVSRuntimeData::kDecoded, pvs.Decode(data.data(), data.size(), error)) << error;
    // Row 0 has column 1 clear and column 2 set, so a box wholly in region 1 is hidden, while
    // touching one visible region is enough to show it. Where the data has no answer, the box
    // counts as visible.
    EXPECT_FALSE(pvs.IsAABBVisible(0, Vector3f(1, 1, 1), Vector3f(2, 2, 2)));
    EXPECT_TRUE(pvs.IsAABBVisible(0, Vector3f(7, 1, 1), Vector3f(8, 2, 2)));
    EXPECT_TRUE(pvs.IsAABBVisible(0, Vector3f(4, 1, 1), Vector3f(6, 2, 2)));  // straddles: both regions
    EXPECT_TRUE(pvs.IsAABBVisible(0, Vector3f(-1, 1, 1), Vector3f(2, 2, 2))); // leaves the bounds
    EXPECT_TRUE(pvs.IsAABBVisible(-1, Vector3f(1, 1, 1), Vector3f(2, 2, 2)));
}

TEST(PVSRuntimeData, MalformedStreamsAreRefusedWithoutReadingPastThem)
{
    const std::vector<uint8_t> good = ThreeByThree().Encode();
    PVSRuntimeData pvs;
    std::string error;
    // Every truncation: refused, never read past (ASan watches the copies).
    for (size_t size = 0; size < good.size(); ++size)
    {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(size));
        const PVSRuntimeData::DecodeResult result = pvs.Decode(cut.empty() ? nullptr : cut.data(), cut.size(), error);
        EXPECT_EQ(PVSRuntimeData::kMalformed, result) << size;
        EXPECT_FALSE(pvs.IsLoaded());
        EXPECT_EQ(-1, pvs.FindCell(Vector3f(1, 1, 1)));
    }

    // Each entry breaks an otherwise good stream. Entries of width 0 use no data, so comparing the
    // count with the bytes left cannot catch 4294967280 objects. With both children set to 1, node
    // 1 has two parents; with node 2 as its own first child, an unguarded walk would not end.
    struct Row
    {
        const char* name;
        void (*damage)(Stream&);
    } rows[] = {
        { "huge object count of zero-bit entries", [](Stream& s) { s.objectWidth = 0; s.objects.clear(); s.objectCountOverride = 0xFFFFFFF0u; } },
        { "object count beyond the data", [](Stream& s) { s.objectCountOverride = 1u << 30; } },
        { "cell row outside the matrix", [](Stream& s) { s.cellRows[1] = 3; } },
        { "region column outside the matrix", [](Stream& s) { s.regionColumns[0] = 200; } },
        { "matrix too large", [](Stream& s) { s.k = 20; s.columns = s.rows = (1 << 20) - 1; } },
        { "child index past the tree", [](Stream& s) { s.cells.nodes[0].b = 7; } },
        { "node reached twice", [](Stream& s) { s.cells.nodes[0].b = 1; } },
        { "cycle through an inner node", [](Stream& s) { s.cells.nodes[2] = { false, 2, 0, 1, 0.0F }; } },
        { "block without its code tree", [](Stream& s) { s.matrix = [](BitWriter& w) { w.Write(0, 3); }; } },
        { "code tree of more than 512 nodes", [](Stream& s) { s.matrix = [](BitWriter& w) { w.Write(1, 1); for (int i = 0; i < 600; ++i) w.Write(1, 1); }; } },
    };
    for (const Row& row : rows)
    {
        Stream s = ThreeByThree();
        row.damage(s);
        const std::vector<uint8_t> data = s.Encode();
        EXPECT_EQ(PVSRuntimeData::kMalformed, pvs.Decode(data.data(), data.size(), error)) << row.name;
        EXPECT_FALSE(pvs.IsLoaded()) << row.name;
    }

    // A different version has its own result, which lets the scene drop such data without
    // reporting damage.
    Stream old = ThreeByThree();
    old.version = 4;
    const std::vector<uint8_t> data = old.Encode();
    EXPECT_EQ(PVSRuntimeData::kOtherVersion, pvs.Decode(data.data(), data.size(), error));
}

TEST_F(RendererTest, OcclusionDataHidesStaticRenderersFromCellsThatCannotSeeThem)
{
    Mesh* mesh = MakeTestMesh();
    auto place = [&](float x) {
        Vexel::GameObject* go = Make({ "MeshFilter", "MeshRenderer" });
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
        go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(x, 5, 5));
        return go->QueryComponent<MeshRenderer>();
    };
    MeshRenderer* objects[3] = { place(2), place(5), place(8) };
    Renderer::ProcessSceneUpdateQueue();
    Vexel::Scene& scene = GetScene();
    // The position in ids is the object index in the stream, so ids[1] stands for the object in
    // region 1, hidden from cell 0.
    std::vector<int> ids;
    for (MeshRenderer* r : objects)
        ids.push_back(r->GetInstanceID());

    Matrix4x4f ortho;
    ortho.SetOrtho(-100, 100, -100, 100, -100, 100);
    Plane planes[6];
    ExtractProjectionPlanes(ortho, planes);
    float far[32];
    std::fill(far, far + 32, planes[5].d);
    auto cull = [&](const Vector3f& from, bool occlusion, int stamp) {
        std::vector<SceneSlot*> out, willRender;
        scene.Cull(from, planes, 0xFFFFFFFFu, far, occlusion, stamp, out, willRender);
        std::vector<BaseRenderer*> seen;
        for (SceneSlot* slot : out)
            seen.push_back(slot->node->renderer);
        // Sorting by address on both sides keeps the comparison independent of the order in which
        // Cull returns slots.
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    auto sorted = [](std::vector<BaseRenderer*> v) {
        std::sort(v.begin(), v.end());
        return v;
    };

    LogCapture log;
    std::vector<uint8_t> data = ThreeByThree().Encode();
    scene.SetOcclusionData(data, ids);
    ASSERT_NE(nullptr, scene.GetPVS());
    // Cell 0 sees regions 0 and 2, cell 1 regions 1 and 2; outside the
    // bounds nothing is occluded.
    EXPECT_EQ(sorted({ objects[0], objects[2] }), cull(Vector3f(1, 1, 1), true, 1));
    EXPECT_EQ(sorted({ objects[1], objects[2] }), cull(Vector3f(9, 1, 1), true, 2));
    EXPECT_EQ(sorted({ objects[0], objects[1], objects[2] }), cull(Vector3f(20, 1, 1), true, 3));
    EXPECT_EQ(sorted({ objects[0], objects[1], objects[2] }), cull(Vector3f(1, 1, 1), false, 4));

    // Another version, and a damaged stream (reported once): no occlusion.
    Stream old = ThreeByThree();
    old.version = 4;
    scene.SetOcclusionData(old.Encode(), ids);
    EXPECT_EQ(nullptr, scene.GetPVS());
    EXPECT_EQ(3u, cull(Vector3f(1, 1, 1), true, 5).size());
    data.resize(data.size() / 2);
    scene.SetOcclusionData(data, ids);
    EXPECT_EQ(3u, cull(Vector3f(1, 1, 1), true, 6).size());
    EXPECT_EQ(1u, log.CountContaining("Occlusion data is damaged"));

    // The scene outlives this test, so its data and visibility are reset; 100 lies above the
    // stamps 1 to 6 used so far.
    scene.SetOcclusionData({}, {});
    scene.ResetVisibility(100);
    DestroyObjectImmediate(mesh);
}

TEST_F(RendererTest, FlushAllDropsEveryCullersResultsBeforeSlotsGo)
{
    Mesh* mesh = MakeTestMesh();
    Vexel::GameObject* go = Make({ "MeshFilter", "MeshRenderer" });
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -5));
    Renderer::ProcessSceneUpdateQueue();
    Matrix4x4f projection;
    projection.SetPerspective(60, 1, 0.3F, 20);
    float deltas[32] = {};

    std::vector<SceneSlot*> a, b;
    const int before = Culler::GetCullerCount();
    {
        Culler first(a), second(b);
        EXPECT_EQ(before + 2, Culler::GetCullerCount());
        first.Cull(Vector3f(0, 0, 0), projection, 0xFFFFFFFFu, deltas, true, 1);
        second.Cull(Vector3f(0, 0, 0), projection, 0, deltas, true, 1);
        EXPECT_EQ(1u, a.size());
        EXPECT_TRUE(b.empty());

        LogCapture log;
        // Outside rendering a flush is silent. It must empty the result vectors before slots are
        // released, or they would hold dangling pointers.
        Culler::FlushAll();
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(nullptr, go->QueryComponent<MeshRenderer>()->GetSceneNode().slot);
        EXPECT_EQ(0u, log.Count());

        // Flushing inside a render drops the results with a report.
        first.Cull(Vector3f(0, 0, 0), projection, 0xFFFFFFFFu, deltas, true, 2);
        SetRenderingScope(true);
        first.Flush();
        SetRenderingScope(false);
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(1u, log.CountContaining("Flushing Culler but we havent completed rendering."));
    }
    EXPECT_EQ(before, Culler::GetCullerCount());
    GetScene().ReleaseAllSlots();
    DestroyObjectImmediate(mesh);
}

TEST_F(RendererTest, StoredSceneManagerHandsItsOcclusionDataToTheCullingScene)
{
    SceneOcclusionData* stored = CreateObjectFromCode<SceneOcclusionData>();
    EXPECT_STREQ("Scene", stored->GetClassName());
    stored->GetPVSData() = ThreeByThree().Encode();
    stored->GetPVSObjectsArray().resize(3);
    const TransferTest::Bytes bytes = TransferTest::WriteObject(*stored);
    SceneOcclusionData* read = CreateObjectFromCode<SceneOcclusionData>();
    ASSERT_TRUE(TransferTest::ReadObject(bytes, *read));
    EXPECT_EQ(stored->GetPVSData(), read->GetPVSData());
    EXPECT_EQ(3u, read->GetPVSObjectsArray().size());

    // Waking passes the loaded bytes to the scene. It then reports 3 cells, one per entry of
    // cellRows, not the two that its tree can reach.
    read->WakeUp(0);
    ASSERT_NE(nullptr, GetScene().GetPVS());
    EXPECT_EQ(3, GetScene().GetPVS()->GetCellCount());
    DestroySingleObject(stored); // never woke: the scene keeps the other's data
    EXPECT_NE(nullptr, GetScene().GetPVS());
    DestroySingleObject(read);
    EXPECT_EQ(nullptr, GetScene().GetPVS());
}
