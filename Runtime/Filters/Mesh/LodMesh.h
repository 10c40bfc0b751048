#pragma once
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Mesh/MeshCooking.h"
#include "Runtime/Filters/Mesh/MeshStrips.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/IntrusiveList.h"

struct MessageIdentifier;

typedef uint8_t UInt8;
typedef uint16_t UInt16;

// One range of the shared index buffer. The stored record has the same
// fields in the same order.
struct SubMesh
{
    UInt32 firstByte = 0;
    UInt32 indexCount = 0;
    UInt32 isTriStrip = 0; // 0 list; Mesh::SetSubMeshIndices stores 2 for a strip
    UInt32 triangleCount = 0;
    UInt32 firstVertex = 0;
    UInt32 vertexCount = 0;
    AABB localAABB;

    DECLARE_SERIALIZE_NO_PPTR(SubMesh)
};

struct BoneInfluence
{
    float weight[4] = { 0, 0, 0, 0 };
    int boneIndex[4] = { 0, 0, 0, 0 };

    DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(BoneInfluence)
};

// The two strongest bones of a vertex, their weights renormalised to sum 1.
struct BoneInfluence2
{
    float weight[2];
    int boneIndex[2];
};

template<class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    TRANSFER(firstByte);
    TRANSFER(indexCount);
    TRANSFER(isTriStrip);
    TRANSFER(triangleCount);
    TRANSFER(firstVertex);
    TRANSFER(vertexCount);
    TRANSFER(localAABB);
}

template<class TransferFunction>
void BoneInfluence::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(weight[0], "weight[0]");
    transfer.Transfer(weight[1], "weight[1]");
    transfer.Transfer(weight[2], "weight[2]");
    transfer.Transfer(weight[3], "weight[3]");
    transfer.Transfer(boneIndex[0], "boneIndex[0]");
    transfer.Transfer(boneIndex[1], "boneIndex[1]");
    transfer.Transfer(boneIndex[2], "boneIndex[2]");
    transfer.Transfer(boneIndex[3], "boneIndex[3]");
}

template<class T>
using MeshArray = std::vector<T, engine_allocator<T>>;

// Flags of Mesh::SetSubMeshIndices.
enum
{
    kSubMeshIndices16 = 1,
    kSubMeshIndicesStrip = 2,
    kSubMeshRebuildCollision = 4
};

// Usage flags: cook the shared physics meshes while loading.
enum
{
    kMeshBuildConvexOnLoad = 2,
    kMeshBuildTriangleMeshOnLoad = 4
};

// Cook flags (transform-type bits of the collider's transform).
enum
{
    kCookScaledUniform = 2,
    kCookScaledNonUniform = 4,
    kCookMirrored = 8
};

// Triangle geometry: each vertex attribute in an array of its own, one index
// buffer shared by all submeshes, bind poses, local bounds and a triangle list
// for physics. Users (renderers, colliders) link a node into m_ObjectUsers and
// hear "OnDidModifyMesh", "OnDidModifyMeshBounds" and "OnDidModifyMeshDelete".
class Mesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(Mesh, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Mesh)
public:
    Mesh(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Mesh() override;

    void WakeUp(int mode) override;
    void WakeUpOnLoadThread() override;
    // A stored mesh is drawn, skinned and cooked straight from its arrays:
    // channels that disagree with the vertex count are dropped and submeshes
    // that reach outside the index buffer or the vertices are emptied, each
    // with an error. Runs after every read; a consistent mesh is untouched.
    void CheckConsistency() override;
    bool IgnoreReferencesInAssetCollection() override { return true; }
    int GetRuntimeMemorySize() const override { return 0; }

    // Queries
    int GetVertexCount() const { return int(m_Vertices.size()); }
    int GetSubMeshCount() const { return int(m_SubMeshes.size()); }
    int GetIndexSize() const { return m_Use16BitIndices ? 2 : 4; }
    int GetIndexCount() const { return int(m_IndexBuffer.size() / GetIndexSize()); }
    bool Uses16BitIndices() const { return m_Use16BitIndices != 0; }

    const MeshArray<Vector3f>& GetVertices() const { return m_Vertices; }
    const MeshArray<Vector3f>& GetNormals() const { return m_Normals; }
    const MeshArray<Vector4f>& GetTangents() const { return m_Tangents; }
    const MeshArray<Vector2f>& GetUv() const { return m_UV; }
    const MeshArray<Vector2f>& GetUv1() const { return m_UV1; }
    const MeshArray<ColorRGBA32>& GetColors() const { return m_Colors; }
    const MeshArray<BoneInfluence>& GetBoneWeights() const { return m_Skin; }
    const MeshArray<Matrix4x4f>& GetBindposes() const { return m_BindPose; }
    const MeshArray<SubMesh>& GetSubMeshes() const { return m_SubMeshes; }
    const SubMesh& GetSubMesh(int i) const { return m_SubMeshes[i]; }
    const MeshArray<UInt8>& GetIndexBuffer() const { return m_IndexBuffer; }
    const MeshArray<UInt32>& GetCollisionTriangles() const { return m_CollisionTriangles; }
    int GetCollisionVertexCount() const { return m_CollisionVertexCount; }
    const AABB& GetBounds() const { return m_LocalAABB; }
    int GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(int level) { m_MeshCompression = UInt8(level); }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }

    // Returns the submesh count; out holds every submesh's triangles.
    template<class Allocator>
    int GetTriangles(std::vector<UInt32, Allocator>& out) const;
    template<class Allocator>
    void GetTriangles(std::vector<UInt32, Allocator>& out, int submesh) const;
    template<class Allocator>
    void GetTriangleStrip(std::vector<UInt32, Allocator>& out, int submesh) const;
    // Appends one submesh's triangles (strips unrolled).
    template<class Allocator>
    void AppendSubMeshTriangles(std::vector<UInt32, Allocator>& out, int submesh) const;

    // Edits
    bool SetVertices(const Vector3f* vertices, int count);
    bool SetNormals(const Vector3f* normals, int count);
    bool SetTangents(const Vector4f* tangents, int count);
    bool SetUv(const Vector2f* uv, int count);
    bool SetUv1(const Vector2f* uv, int count);
    bool SetColors(const ColorRGBAf* colors, int count);
    bool SetColors32(const ColorRGBA32* colors, int count);
    bool SetBoneWeights(const BoneInfluence* influences, int count);
    void SetBindposes(const Matrix4x4f* matrices, int count);
    void SetSubMeshCount(int count);
    bool SetSubMeshIndices(const void* indices, int count, int submesh, int flags);
    bool SetTriangles(const UInt32* indices, int count, int submesh, bool strip)
    {
        return SetSubMeshIndices(indices, count, submesh, strip ? 6 : 4);
    }
    bool SetTriangles16(const UInt16* indices, int count, int submesh, bool strip)
    {
        return SetSubMeshIndices(indices, count, submesh, strip ? 7 : 5);
    }
    // Chooses the width of the index buffer; only an empty mesh may change it.
    void SetUse16BitIndices(bool use16) { m_Use16BitIndices = use16 ? 1 : 0; }
    void SetBounds(const AABB& aabb);
    void RecalculateBounds();
    void RecalculateNormals();
    void Optimize();
    void ClearData();
    void SetChannelsDirty(bool vertexDataChanged, bool indexDataChanged);
    void CopyTransformed(const Matrix4x4f& matrix, Mesh& target) const;

    // Direct access for engine code that fills arrays itself (text meshes, the
    // mesh combiner); it calls SetChannelsDirty afterwards.
    MeshArray<Vector3f>& GetVerticesForWriting() { return m_Vertices; }
    MeshArray<Vector3f>& GetNormalsForWriting() { return m_Normals; }
    MeshArray<Vector4f>& GetTangentsForWriting() { return m_Tangents; }
    MeshArray<Vector2f>& GetUvForWriting() { return m_UV; }
    MeshArray<Vector2f>& GetUv1ForWriting() { return m_UV1; }
    MeshArray<ColorRGBA32>& GetColorsForWriting() { return m_Colors; }
    MeshArray<BoneInfluence>& GetBoneWeightsForWriting() { return m_Skin; }
    MeshArray<Matrix4x4f>& GetBindposesForWriting() { return m_BindPose; }
    MeshArray<SubMesh>& GetSubMeshesForWriting() { return m_SubMeshes; }
    MeshArray<UInt8>& GetIndexBufferForWriting() { return m_IndexBuffer; }
    MeshArray<UInt32>& GetCollisionTrianglesForWriting() { return m_CollisionTriangles; }
    void SetCollisionVertexCount(int count) { m_CollisionVertexCount = count; }

    // Users
    IntrusiveList& GetObjectUsers() { return m_ObjectUsers; }
    IntrusiveList& GetIntermediateUsers() { return m_IntermediateUsers; }

    // Vertex buffers. Channel masks use the vertex channel bits.
    unsigned GetAvailableChannels() const;
    int GetVertexBufferData(VertexBufferData& out, unsigned channels, unsigned& missing);
    // The mesh's own buffer holding at least `channels` (channels accumulate
    // over calls), or null when the mesh has no indices.
    VBO* GetSharedVBO(unsigned channels, unsigned& missing);
    bool UploadToVBO(unsigned channels, unsigned& missing, VBO& vbo);
    unsigned GetChannelsInVBO() const { return m_ChannelsInVBO; }
    bool IsVertexDataDirty() const { return m_VertexDataDirty; }
    bool IsIndexDataDirty() const { return m_IndexDataDirty; }

    // Skinning: 1 -> bone index per vertex (int), 2 -> BoneInfluence2,
    // 4 -> BoneInfluence; null for other counts or without skin.
    const void* GetSkinInfluence(int bonesPerVertex);

    // Physics
    void RebuildCollisionTriangles();
    bool CookMesh(bool convex, const Matrix4x4f& matrix, int flags, MemoryStream& stream) const;
    PhysicsMesh* CreatePhysicsMesh(bool convex, const Matrix4x4f& matrix, int flags) const;
    PhysicsMesh* GetSharedConvexMesh();
    PhysicsMesh* GetSharedTriangleMesh();
    bool IsCollisionMeshDirty() const { return m_CollisionMeshDirty; }

private:
    void NotifyUsers(const MessageIdentifier& message);
    void MarkCollisionMeshDirtyIfShared();
    bool HasSharedPhysicsData() const;
    void RecalculateSubMeshBounds(SubMesh& submesh);
    UInt32 ReadIndex(UInt32 byteOffset) const;
    bool AnyIndexAtOrAbove(UInt32 vertexCount) const;
    template<class TransferFunction>
    void TransferGeometry(TransferFunction& transfer, bool intoMesh);

    UInt8 m_MeshCompression;
    int m_Use16BitIndices;
    int m_MeshUsageFlags;
    MeshArray<UInt8> m_IndexBuffer;
    MeshArray<SubMesh> m_SubMeshes;
    MeshArray<Matrix4x4f> m_BindPose;
    MeshArray<Vector3f> m_Vertices;
    MeshArray<BoneInfluence> m_Skin;
    MeshArray<BoneInfluence2> m_CachedSkin2;
    MeshArray<int> m_CachedSkin1;
    MeshArray<Vector2f> m_UV;
    MeshArray<Vector2f> m_UV1;
    MeshArray<ColorRGBA32> m_Colors;
    MeshArray<Vector3f> m_Normals;
    MeshArray<Vector4f> m_Tangents;
    AABB m_LocalAABB;
    int m_CollisionVertexCount;
    MeshArray<UInt32> m_CollisionTriangles;
    IntrusiveList m_ObjectUsers;
    IntrusiveList m_IntermediateUsers;
    VBO* m_VBO;
    // Between the loading thread and WakeUp the shared physics data is a
    // cooked stream; afterwards a mesh of the kit.
    PhysicsMesh* m_SharedConvexMesh;
    PhysicsMesh* m_SharedTriangleMesh;
    MemoryStream* m_SharedConvexStream;
    MemoryStream* m_SharedTriangleStream;
    unsigned m_ChannelsInVBO;
    unsigned m_ChannelsMissingInVBO;
    bool m_VertexDataDirty;
    bool m_IndexDataDirty;
    bool m_CollisionMeshDirty;
};

// Intermediate renderers drop their mesh pointer when the mesh dies: each
// node in m_IntermediateUsers has an owner implementing this.
class MeshIntermediateUser
{
public:
    virtual ~MeshIntermediateUser() {}
    virtual void OnMeshDestroyed(Mesh* mesh) = 0;
};

template<class Allocator>
void Mesh::AppendSubMeshTriangles(std::vector<UInt32, Allocator>& out, int submesh) const
{
    const SubMesh& sm = m_SubMeshes[submesh];
    const UInt8* base = m_IndexBuffer.data() + sm.firstByte;
    if (sm.isTriStrip)
    {
        if (m_Use16BitIndices)
            DestripifyGeneric(reinterpret_cast<const UInt16*>(base), int(sm.indexCount), out);
        else
            DestripifyGeneric(reinterpret_cast<const UInt32*>(base), int(sm.indexCount), out);
        return;
    }
    out.reserve(out.size() + sm.indexCount);
    for (UInt32 i = 0; i < sm.indexCount; ++i)
        out.push_back(ReadIndex(sm.firstByte + i * GetIndexSize()));
}

template<class Allocator>
int Mesh::GetTriangles(std::vector<UInt32, Allocator>& out) const
{
    out.clear();
    for (int i = 0; i < GetSubMeshCount(); ++i)
        AppendSubMeshTriangles(out, i);
    return GetSubMeshCount();
}

void LogMeshSubMeshOutOfBounds();

template<class Allocator>
void Mesh::GetTriangles(std::vector<UInt32, Allocator>& out, int submesh) const
{
    out.clear();
    if (submesh < 0 || submesh >= GetSubMeshCount())
    {
        LogMeshSubMeshOutOfBounds();
        return;
    }
    AppendSubMeshTriangles(out, submesh);
}

template<class Allocator>
void Mesh::GetTriangleStrip(std::vector<UInt32, Allocator>& out, int submesh) const
{
    out.clear();
    if (submesh < 0 || submesh >= GetSubMeshCount())
    {
        LogMeshSubMeshOutOfBounds();
        return;
    }
    const SubMesh& sm = m_SubMeshes[submesh];
    if (!sm.isTriStrip)
        return;
    out.reserve(sm.indexCount);
    for (UInt32 i = 0; i < sm.indexCount; ++i)
        out.push_back(ReadIndex(sm.firstByte + i * GetIndexSize()));
}

// Draws one submesh from a buffer (the submesh index is clamped to the last
// submesh). A channel mask of -1 stands for the mesh's current buffer
// channels.
void DrawVBOSubMesh(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, int submesh, unsigned unavailableChannels, int channelMask = -1);
// Asks the mesh for its buffer with the pass's channels and draws one
// submesh; nothing when the mesh has no buffer.
void DrawMeshSubMesh(const ChannelAssigns& channels, Mesh& mesh, int submesh);
