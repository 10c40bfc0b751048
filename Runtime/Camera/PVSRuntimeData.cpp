/*
 * Turns a packed bit stream into occlusion tables and answers visibility questions from them. The
 * stream holds no offsets, so Decode must read its sections strictly in order: header, index
 * tables, object list, coded matrix, bounds, trees; one misread bit shifts everything after it.
 * Queries then meet at the matrix: FindCell turns a position into a cell, which selects a row,
 * while a region, given directly or reached by IsAABBVisible through the region tree, selects a
 * column. The bit where they cross is the answer. Queries change nothing, so they depend only on
 * the last Decode.
 */
#include "Runtime/Camera/PVSRuntimeData.h"
#include <algorithm>
#include <cstring>

namespace
{
// The largest visibility matrix accepted, in bits (2 MB): a few header bits
// must not make the decoder fill gigabytes.
const uint64_t kMaxMatrixBits = uint64_t(1) << 24;
// Object-list entries may be zero bits wide; their count is capped instead.
const uint64_t kMaxObjects = uint64_t(1) << 20;
// A tree with one leaf for each of the 256 byte values has 255 inner nodes, 511 in all, and so
// still fits.
const int kMaxCodeTreeNodes = 512;

// Least significant bit of each byte first. Reading past the end fails the
// reader for good and yields zeros.
class BitReader
{
public:
    BitReader(const uint8_t* data, size_t size) : m_Data(data), m_Bits(uint64_t(size) * 8), m_Pos(0), m_Failed(false) {}

    uint32_t Read(int count)
    {
        // A zero-width field costs no bits and reads as 0, even at the end of the stream.
        if (count <= 0)
            return 0;
        // m_Pos never passes m_Bits, so the unsigned subtraction cannot wrap.
        if (m_Failed || uint64_t(count) > m_Bits - m_Pos)
        {
            m_Failed = true;
            // Jumping to the end makes Remaining() return 0, so later size checks refuse a nonzero
            // count.
            m_Pos = m_Bits;
            return 0;
        }
        uint32_t value = 0;
        // The first bit read becomes bit 0 of the value: from the byte 0x06, Read(3) gives 6.
        // Callers keep count at 32 or less, which the shift needs.
        for (int i = 0; i < count; ++i, ++m_Pos)
            if (m_Data[m_Pos >> 3] & (1u << (m_Pos & 7)))
                value |= 1u << i;
        return value;
    }
    float ReadFloat()
    {
        const uint32_t bits = Read(32);
        float f;
        std::memcpy(&f, &bits, sizeof(f));
        return f;
    }
    uint64_t Remaining() const { return m_Bits - m_Pos; }
    bool Failed() const { return m_Failed; }

private:
    const uint8_t* m_Data;
    uint64_t m_Bits;
    uint64_t m_Pos;
    bool m_Failed;
};

// Two-way code tree of the visibility matrix's block values.
struct CodeTree
{
    struct Entry
    {
        bool leaf;
        uint8_t value;
        int one, zero; // children of an inner node
    };
    // Node 0 is the root, where Decode starts.
    std::vector<Entry> nodes;
    bool present = false;

    // Written depth first: inner node, its 1-subtree, its 0-subtree. The
    // node limit bounds the recursion.
    bool Read(BitReader& in)
    {
        present = true;
        return ReadNode(in) >= 0;
    }

    int ReadNode(BitReader& in)
    {
        if (int(nodes.size()) >= kMaxCodeTreeNodes)
            return -1;
        const int index = int(nodes.size());
        // The slot is taken before the children are read, so the root gets index 0 and a child's
        // index is higher than its parent's.
        nodes.push_back(Entry{ true, 0, -1, -1 });
        // An exhausted stream yields 0 here, which means a leaf, so the recursion also ends on
        // truncated data; the check at the end then rejects the tree.
        if (in.Read(1) == 1)
        {
            nodes[size_t(index)].leaf = false;
            const int one = ReadNode(in);
            if (one < 0)
                return -1;
            const int zero = ReadNode(in);
            if (zero < 0)
                return -1;
            // The node is looked up again by index because reading the subtrees may have
            // reallocated the vector; a reference held across the calls would dangle.
            nodes[size_t(index)].one = one;
            nodes[size_t(index)].zero = zero;
        }
        else
            nodes[size_t(index)].value = uint8_t(in.Read(8));
        return in.Failed() ? -1 : index;
    }

    // Follows one bit per inner node, 1 to the 1-subtree, until a leaf gives the value. A tree
    // that is a single leaf costs no bits. An absent tree fails, so a block that needs it makes
    // the matrix malformed.
    bool Decode(BitReader& in, uint32_t& value) const
    {
        if (!present || nodes.empty())
            return false;
        int n = 0;
        for (int steps = 0; steps <= kMaxCodeTreeNodes; ++steps)
        {
            const Entry& e = nodes[size_t(n)];
            if (e.leaf)
            {
                value = e.value;
                return true;
            }
            n = in.Read(1) ? e.one : e.zero;
            if (in.Failed() || n < 0)
                return false;
        }
        return false;
    }
};

// Fills the matrix as a quadtree. Run reads the code trees and then calls Block on a square that
// covers the whole matrix; Block splits it down to 2x2. Bits are only ever set, so the caller must
// pass a buffer that is already sized and zeroed.
class MatrixDecoder
{
public:
    MatrixDecoder(BitReader& in, int columns, int rows, std::vector<uint8_t>& bits) : m_In(in), m_Columns(columns), m_Rows(rows), m_Bits(bits) {}

    bool Run()
    {
        for (CodeTree& tree : m_Trees)
            if (m_In.Read(1) == 1 && !tree.Read(m_In))
                return false;
        if (m_In.Failed())
            return false;
        // The smallest power of two, at least 2, that covers both sides: 5 columns and 3 rows give
        // 8. Run is used only with a nonempty matrix, so neither side exceeds kMaxMatrixBits and
        // the doubling cannot overflow.
        int size = 2;
        while (size < m_Columns || size < m_Rows)
            size <<= 1;
        return Block(0, 0, size);
    }

private:
    void Set(int x, int y)
    {
        if (x >= m_Columns || y >= m_Rows)
            return;
        // Row by row, low bit first, the layout GetMatrixBit reads: with 10 columns, (3, 2) is bit
        // 23, which is bit 7 of byte 2.
        const uint64_t n = uint64_t(x) + uint64_t(y) * uint64_t(m_Columns);
        m_Bits[size_t(n >> 3)] |= uint8_t(1u << (n & 7));
    }

    bool Block(int x, int y, int size)
    {
        // A block wholly outside the matrix has no code in the stream. This test must stay before
        // the decode, or every later read would be shifted.
        if (x >= m_Columns || y >= m_Rows)
            return true;
        // 2x2 and 4x4 blocks have their own code trees; all larger sizes share the third.
        const CodeTree& tree = m_Trees[size == 2 ? 0 : (size == 4 ? 1 : 2)];
        uint32_t v = 0;
        if (!tree.Decode(m_In, v))
            return false;
        if (size == 2)
        {
            // One bit per cell: 9 sets the upper-left and lower-right cells when y grows downward.
            if (v & 1) Set(x, y);
            if (v & 2) Set(x + 1, y);
            if (v & 4) Set(x, y + 1);
            if (v & 8) Set(x + 1, y + 1);
            return true;
        }
        const int h = size / 2;
        // The code holds four base-3 digits, the lowest for quadrant 3: 0 leaves it clear, 1 fills
        // it, 2 descends. A code of 5 descends into quadrant 3 (5 % 3 = 2), fills quadrant 2 (1)
        // and leaves the others clear. Nested codes follow in this order, so the loop must run
        // downward.
        for (int q = 3; q >= 0; --q)
        {
            const int qx = (q & 1) ? x + h : x;
            const int qy = q >= 2 ? y + h : y;
            const uint32_t digit = v % 3;
            v /= 3;
            if (digit == 1)
            {
                for (int row = qy; row < std::min(qy + h, m_Rows); ++row)
                    for (int column = qx; column < std::min(qx + h, m_Columns); ++column)
                        Set(column, row);
            }
            else if (digit == 2 && !Block(qx, qy, h))
                return false;
        }
        return true;
    }

    BitReader& m_In;
    int m_Columns;
    int m_Rows;
    std::vector<uint8_t>& m_Bits;
    CodeTree m_Trees[3];
};

// Reads a 5-bit width, then count entries, each a presence bit and, if set, an index below limit.
// An absent entry becomes -1, for which GetMatrixBit answers false.
bool ReadIndexTable(BitReader& in, uint32_t count, int limit, std::vector<int>& out)
{
    const int width = int(in.Read(5));
    // Each entry takes at least its presence bit.
    if (in.Failed() || count > in.Remaining())
        return false;
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (in.Read(1) == 1)
        {
            const uint32_t v = in.Read(width);
            if (v >= uint32_t(limit))
                return false;
            out[i] = int(v);
        }
        else
            out[i] = -1;
    }
    return !in.Failed();
}

// A tree is accepted when every child index lies in the table and no node is
// anyone's child twice (nor the root a child): what the root reaches is then
// a tree and every walk ends.
bool ReadTree(BitReader& in, uint32_t count, std::vector<PVSRuntimeData::Node>& out, const char*& why)
{
    // A node code takes at least 33 bits.
    if (count > in.Remaining() / 33)
    {
        why = "node count larger than the data";
        return false;
    }
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        PVSRuntimeData::Node& n = out[i];
        if (in.Read(1) == 1)
        {
            // A leaf takes 33 bits, the flag and its value, and has no second child or split.
            n.axis = 3;
            n.first = in.Read(32);
            n.second = 0;
            n.split = 0;
        }
        else
        {
            n.first = in.Read(32) & 0x3FFFFFFFu;
            n.second = in.Read(32);
            n.axis = int(in.Read(2));
            n.split = in.ReadFloat();
            // In memory axis 3 means a leaf, so an inner node must not carry it; the queries would
            // take its child index for a value.
            if (n.axis == 3)
            {
                why = "inner node without a split axis";
                return false;
            }
        }
    }
    if (in.Failed())
    {
        why = "truncated tree";
        return false;
    }
    // Marks nodes that already have a parent. If node 0 has children 1 and 2, and node 2 names 1
    // again, the tree is rejected. Two nodes that name only each other can pass, but the root
    // cannot reach them.
    std::vector<uint8_t> parented(count, 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        const PVSRuntimeData::Node& n = out[i];
        if (n.axis == 3)
            continue;
        for (uint32_t child : { n.first, n.second })
        {
            if (child == 0)
                continue;
            if (child >= count || parented[child])
            {
                why = "bad child index";
                return false;
            }
            parented[child] = 1;
        }
    }
    return true;
}
} // namespace

void PVSRuntimeData::Clear()
{
    *this = PVSRuntimeData();
}

PVSRuntimeData::DecodeResult PVSRuntimeData::Decode(const uint8_t* data, size_t size, std::string& error)
{
    Clear();
    // Null data becomes an empty stream and fails as a truncated header.
    BitReader in(data, data ? size : 0);
    const char* why = nullptr;
    auto fail = [&](const char* reason) {
        Clear();
        error = reason;
        return kMalformed;
    };

    in.Read(32);
    const uint32_t version = in.Read(16);
    if (in.Failed())
        return fail("truncated header");
    // Checked before the rest is read, because the layout below holds for version 5 only. The
    // tables stay empty and error is left untouched.
    if (version != 5)
        return kOtherVersion;
    // k is at most 31, so the four counts read with it fit an int.
    const int k = int(in.Read(5));
    const uint32_t columns = in.Read(k);
    const uint32_t rows = in.Read(k);
    const uint32_t regionCount = in.Read(k);
    const uint32_t cellCount = in.Read(k);
    const uint32_t objectCount = in.Read(32);
    const uint32_t cellNodeCount = in.Read(32);
    in.Read(32);
    const uint32_t regionNodeCount = in.Read(32);
    if (in.Failed())
        return fail("truncated header");
    if (columns > 0x7FFFFFFFu || rows > 0x7FFFFFFFu || uint64_t(columns) * uint64_t(rows) > kMaxMatrixBits)
        return fail("visibility matrix too large");
    m_Columns = int(columns);
    m_Rows = int(rows);

    // Cells map to rows and regions to columns, so each table is checked against its own side of
    // the matrix.
    if (!ReadIndexTable(in, cellCount, m_Rows, m_CellRows))
        return fail("bad cell-row table");
    if (!ReadIndexTable(in, regionCount, m_Columns, m_RegionColumns))
        return fail("bad region-column table");

    const int width = int(in.Read(6));
    if (in.Failed() || width > 32 || objectCount > kMaxObjects || uint64_t(objectCount) * uint64_t(width) > in.Remaining())
        return fail("bad object list");
    m_Objects.resize(objectCount);
    for (uint32_t i = 0; i < objectCount; ++i)
    {
        const uint32_t v = in.Read(width);
        if (v > 0x7FFFFFFFu)
            return fail("bad object list");
        m_Objects[i] = int(v);
    }

    const uint64_t matrixBytes = (uint64_t(columns) * uint64_t(rows) + 7) / 8;
    // Rounded up to whole bytes: 15 bits take 2. The zeros matter because the decoder only sets
    // bits.
    m_Matrix.assign(size_t(matrixBytes), 0);
    if (matrixBytes > 0)
    {
        MatrixDecoder matrix(in, m_Columns, m_Rows, m_Matrix);
        if (!matrix.Run())
            return fail("bad visibility matrix");
    }

    m_BoundsMin.x = in.ReadFloat();
    m_BoundsMin.y = in.ReadFloat();
    m_BoundsMin.z = in.ReadFloat();
    m_BoundsMax.x = in.ReadFloat();
    m_BoundsMax.y = in.ReadFloat();
    m_BoundsMax.z = in.ReadFloat();
    if (in.Failed())
        return fail("truncated bounds");

    if (!ReadTree(in, cellNodeCount, m_CellTree, why))
        return fail(why);
    if (regionNodeCount > 0 && !ReadTree(in, regionNodeCount, m_RegionTree, why))
        return fail(why);
    // Set last, once every section has passed its checks.
    m_Loaded = true;
    return kDecoded;
}

bool PVSRuntimeData::GetMatrixBit(int column, int row) const
{
    if (column < 0 || row < 0 || column >= m_Columns || row >= m_Rows)
        return false;
    const uint64_t n = uint64_t(column) + uint64_t(row) * uint64_t(m_Columns);
    return (m_Matrix[size_t(n >> 3)] >> (n & 7)) & 1;
}

int PVSRuntimeData::FindCell(const Vector3f& p) const
{
    if (!m_Loaded || m_CellTree.empty())
        return -1;
    for (int axis = 0; axis < 3; ++axis)
        if (p[axis] < m_BoundsMin[axis] || p[axis] > m_BoundsMax[axis])
            return -1;
    uint32_t n = 0;
    // The tree was checked at decode: a walk from the root meets each node at
    // most once.
    for (size_t steps = 0; steps < m_CellTree.size(); ++steps)
    {
        const Node& node = m_CellTree[n];
        // A leaf value beyond the int range means no cell. Smaller values are not compared with
        // the cell count here; the queries that take a cell do that.
        if (node.axis == 3)
            return node.first > 0x7FFFFFFFu ? -1 : int(node.first);
        // The plane lies at -split: with split -4, a coordinate of 3 or 4 goes to the first child
        // and 5 to the second.
        const uint32_t next = p[node.axis] + node.split <= 0 ? node.first : node.second;
        if (next == 0)
            return -1;
        n = next;
    }
    return -1;
}

bool PVSRuntimeData::IsObjectVisible(int region, int cell) const
{
    if (region < 0 || cell < 0 || region >= GetRegionCount() || cell >= GetCellCount())
        return false;
    return GetMatrixBit(m_RegionColumns[size_t(region)], m_CellRows[size_t(cell)]);
}

void PVSRuntimeData::GetVisibleObjects(int cell, std::vector<int>& out) const
{
    out.clear();
    if (cell < 0 || cell >= GetCellCount())
    {
        out = m_Objects;
        return;
    }
    // An object's position in the list is its region index, so with a valid cell, objects past the
    // region count are left out.
    for (size_t i = 0; i < m_Objects.size(); ++i)
        if (IsObjectVisible(int(i), cell))
            out.push_back(m_Objects[i]);
}

// Follows the same rules as GetVisibleObjects and must keep to them, so that the count equals the
// size of that list.
int PVSRuntimeData::CountVisibleObjects(int cell) const
{
    if (cell < 0 || cell >= GetCellCount())
        return int(m_Objects.size());
    int count = 0;
    for (size_t i = 0; i < m_Objects.size(); ++i)
        count += IsObjectVisible(int(i), cell) ? 1 : 0;
    return count;
}

// Walks the region tree with the box and stops at the first visible region it reaches. Whenever
// the data cannot decide, as with no tree, a bad cell or a box that leaves the bounds, the answer
// is visible, so nothing is culled by mistake there.
bool PVSRuntimeData::IsAABBVisible(int cell, const Vector3f& min, const Vector3f& max) const
{
    if (!m_Loaded || cell < 0 || cell >= GetCellCount() || m_RegionTree.empty())
        return true;
    for (int axis = 0; axis < 3; ++axis)
        if (min[axis] < m_BoundsMin[axis] || max[axis] > m_BoundsMax[axis])
            return true;
    const Vector3f m = (min + max) * 0.5F;
    const Vector3f e = max - m;
    // Depth first, first subtree before the second, with an explicit stack:
    // a deep tree must not exhaust the call stack.
    std::vector<uint32_t> stack(1, 0);
    size_t visited = 0;
    while (!stack.empty())
    {
        if (++visited > m_RegionTree.size())
            return true;
        const Node& node = m_RegionTree[stack.back()];
        stack.pop_back();
        if (node.axis == 3)
        {
            if (node.first <= 0x7FFFFFFFu && IsObjectVisible(int(node.first), cell))
                return true;
            continue;
        }
        // Signed distance of the box center from the plane; along this axis the box spans s - e to
        // s + e. With s = 1 and e = 2 it spans -1 to 3 and enters both children; with s = 3 only
        // the second.
        const float s = m[node.axis] + node.split;
        // Pushed before the first child so that the first is popped, and searched, before it.
        if (s > -e[node.axis] && node.second != 0)
            stack.push_back(node.second);
        if (e[node.axis] > s && node.first != 0)
            stack.push_back(node.first);
    }
    return false;
}
