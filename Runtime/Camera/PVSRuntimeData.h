#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Math/Vector3.h"

// Precomputed occlusion data decoded from its stored bit stream: a cell tree
// that finds the cell of a position, a region tree over the occluded objects'
// bounds, and a matrix of which region is visible from which cell.
class PVSRuntimeData
{
public:
    enum DecodeResult
    {
        kDecoded,
        kOtherVersion, // not an error: the scene culls without occlusion
        kMalformed,
    };

    // Every count, index and child is checked against the stream and the
    // tables; a malformed stream leaves the data empty and says why in error.
    DecodeResult Decode(const uint8_t* data, size_t size, std::string& error);
    bool IsLoaded() const { return m_Loaded; }
    void Clear();

    // -1 without data or outside the bounds.
    int FindCell(const Vector3f& p) const;
    bool IsObjectVisible(int region, int cell) const;
    // Values of the object list visible from the cell; every one when the
    // cell is out of range.
    void GetVisibleObjects(int cell, std::vector<int>& out) const;
    int CountVisibleObjects(int cell) const;
    bool IsAABBVisible(int cell, const Vector3f& min, const Vector3f& max) const;

    int GetColumns() const { return m_Columns; }
    int GetRows() const { return m_Rows; }
    int GetCellCount() const { return int(m_CellRows.size()); }
    int GetRegionCount() const { return int(m_RegionColumns.size()); }
    const std::vector<int>& GetObjectList() const { return m_Objects; }
    bool GetMatrixBit(int column, int row) const;

    struct Node
    {
        uint32_t first;  // first-child index, 0 for none; the value of a leaf
        uint32_t second; // second-child index, 0 for none
        int axis;        // 0..2; 3 marks a leaf
        float split;
    };

private:
    bool m_Loaded = false;
    int m_Columns = 0;
    int m_Rows = 0;
    std::vector<int> m_CellRows;
    std::vector<int> m_RegionColumns;
    std::vector<int> m_Objects;
    std::vector<uint8_t> m_Matrix;
    std::vector<Node> m_CellTree;
    std::vector<Node> m_RegionTree;
    Vector3f m_BoundsMin = Vector3f(0, 0, 0);
    Vector3f m_BoundsMax = Vector3f(0, 0, 0);
};
