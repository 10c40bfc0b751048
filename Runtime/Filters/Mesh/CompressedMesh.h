#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/SerializeUtility.h"

// Packed bit vectors: arrays of fixed-width bit fields, item k at stream bits
// k * bits .. (k + 1) * bits - 1, least significant bit first within a byte.
// All three forms are stored under the type name "PackedBitVector".

// Floats quantised over their value range.
class PackedBitVectorFloat
{
public:
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    void PackFloats(const float* data, int count, int bitSize, bool adjustBitSizeByRange);
    // count -1 means every item. Reads only items that are there.
    void UnpackFloats(float* out, int startItem, int count) const;

    // The data holds every item and the bit size fits a field.
    bool IsValid() const;
    void Clear();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    UInt32 m_NumItems = 0;
    float m_Range = 0.0F;
    float m_Start = 0.0F;
    UInt8 m_BitSize = 0;
    std::vector<UInt8> m_Data;
};

class PackedBitVectorInt
{
public:
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    void PackInts(const UInt32* data, int count);
    void PackInts16(const UInt16* data, int count);
    // Write m_NumItems items.
    void UnpackInts(SInt32* out) const;
    void UnpackInts16(UInt16* out) const;

    bool IsValid() const;
    void Clear();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    UInt32 m_NumItems = 0;
    UInt8 m_BitSize = 0;
    std::vector<UInt8> m_Data;
};

// Unit quaternions in 32 bits: a 3-bit header names the largest component
// (plus 4 when it is negative); the other three follow in 9, 10 and 10 bits.
class PackedBitVectorQuat
{
public:
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    void PackQuats(const Quaternionf* data, int count);
    void UnpackQuats(Quaternionf* out) const;

    bool IsValid() const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }

    UInt32 m_NumItems = 0;
    std::vector<UInt8> m_Data;
};

class Mesh;

// The lossy stored form of a mesh's geometry.
struct CompressedMesh
{
    static const char* GetTypeString() { return "CompressedMesh"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    PackedBitVectorFloat m_Vertices;
    PackedBitVectorFloat m_UV;
    PackedBitVectorFloat m_BindPoses;
    PackedBitVectorFloat m_Normals;
    PackedBitVectorInt m_NormalSigns;
    PackedBitVectorFloat m_Tangents;
    PackedBitVectorInt m_TangentSigns;
    PackedBitVectorInt m_Weights;
    PackedBitVectorInt m_BoneIndices;
    PackedBitVectorInt m_Triangles;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_BindPoses, "m_BindPoses");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
    }
};

// `out` must be freshly cleared: packing ORs into zero-filled bytes.
void CompressMesh(CompressedMesh& out, const Mesh& mesh, int level);
// Overwrites the channels present in the record. A damaged record (vectors
// shorter than their counts, counts that disagree, indices past the vertices)
// is refused part by part with an error: what cannot be decoded safely is
// left out.
void DecompressMesh(const CompressedMesh& record, Mesh& mesh);
