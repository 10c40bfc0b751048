/*
 * Holds a mesh's vertex channels, indices, submeshes and bounds, and derives from them a vertex
 * buffer, reduced skin tables and collision data. Transfer loads and stores the mesh, with the
 * geometry packed by CompressMesh when compression is on, and a load ends in CheckConsistency,
 * whose result the drawing code relies on. Edits such as SetVertices and SetSubMeshIndices check
 * their input first, then change the arrays, set dirty flags and message the users. GetSharedVBO
 * reads those flags to decide which half of the buffer to upload. Physics takes its own path:
 * RebuildCollisionTriangles gathers triangles, CookMesh turns them into a stream, and the cooker
 * creates the shared meshes from that.
 */
#include "Runtime/Filters/Mesh/LodMesh.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Mesh)
IMPLEMENT_OBJECT_SERIALIZE(Mesh)

namespace
{
const ColorRGBA32 kWhite32(255, 255, 255, 255);

// A box that has taken in no point has no meaningful extent, so it is reported as zero size at the
// origin.
AABB BoundsOf(const BoundsMinMax& box, bool empty)
{
    if (empty)
        return AABB(Vector3f::zero, Vector3f::zero);
    return box.ToAABB();
}

// Resizes a channel that is present; empty channels stay absent.
template<class T>
void ResizeChannel(MeshArray<T>& channel, size_t count, const T& fill)
{
    // Growing appends copies of fill and shrinking drops entries from the end. Emptiness is how
    // other code tells that a channel is missing, so an empty one must not be filled here.
    if (!channel.empty())
        channel.resize(count, fill);
}

template<class T>
void ResizeRepeatingLast(MeshArray<T>& channel, size_t count)
{
    if (!channel.empty())
    {
        // Copied out first, so that the fill value does not refer to storage that resize may move.
        const T last = channel.back();
        channel.resize(count, last);
    }
}
// Tangents are plain Vector4f in memory and in the file; in the type tree
// their node carries the vector-channel flag, as the position node does.
struct TangentTypeTreeNode
{
    float x, y, z, w;
    static const char* GetTypeString() { return "Vector4f"; }
    static constexpr uint32_t GetNodeFlags() { return kVectorChannelMask; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};
} // namespace

void LogMeshSubMeshOutOfBounds()
{
    ErrorString("Failed getting triangles. Submesh index is out of bounds.");
}

// Starts with one empty submesh, 16-bit indices and both dirty flags set, so the first
// GetSharedVBO call that finds indices and a device uploads everything.
Mesh::Mesh(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode),
      m_MeshCompression(0),
      m_Use16BitIndices(1),
      m_MeshUsageFlags(0),
      m_IndexBuffer(engine_allocator<UInt8>(allocator)),
      m_SubMeshes(engine_allocator<SubMesh>(allocator)),
      m_BindPose(engine_allocator<Matrix4x4f>(allocator)),
      m_Vertices(engine_allocator<Vector3f>(allocator)),
      m_Skin(engine_allocator<BoneInfluence>(allocator)),
      m_CachedSkin2(engine_allocator<BoneInfluence2>(allocator)),
      m_CachedSkin1(engine_allocator<int>(allocator)),
      m_UV(engine_allocator<Vector2f>(allocator)),
      m_UV1(engine_allocator<Vector2f>(allocator)),
      m_Colors(engine_allocator<ColorRGBA32>(allocator)),
      m_Normals(engine_allocator<Vector3f>(allocator)),
      m_Tangents(engine_allocator<Vector4f>(allocator)),
      m_LocalAABB(Vector3f::zero, Vector3f::zero),
      m_CollisionVertexCount(0),
      m_CollisionTriangles(engine_allocator<UInt32>(allocator)),
      m_VBO(nullptr),
      m_SharedConvexMesh(nullptr),
      m_SharedTriangleMesh(nullptr),
      m_SharedConvexStream(nullptr),
      m_SharedTriangleStream(nullptr),
      m_ChannelsInVBO(0),
      m_ChannelsMissingInVBO(0),
      m_VertexDataDirty(true),
      m_IndexDataDirty(true),
      m_CollisionMeshDirty(false)
{
    m_SubMeshes.push_back(SubMesh());
    // Tools make meshes without a graphics device; the buffer then comes with
    // the first draw.
    if (GfxDevice* device = GetGfxDevicePtr())
        m_VBO = device->CreateVBO();
}

// Users are told first, while the arrays are still there to read. Then what is held by raw pointer
// is given up: physics meshes through the cooker, the vertex buffer through the device if one
// still exists. The lists are cleared last, after the loops that walk them.
Mesh::~Mesh()
{
    NotifyUsers(kOnDidModifyMeshDelete);
    for (IntrusiveListNode* node = m_IntermediateUsers.front(); node != nullptr && node != m_IntermediateUsers.end();)
    {
        // OnMeshDestroyed may unlink the node, so its successor is read beforehand.
        IntrusiveListNode* next = node->GetNext();
        if (MeshIntermediateUser* user = node->GetData<MeshIntermediateUser>())
            user->OnMeshDestroyed(this);
        node = next;
    }

    PhysicsMeshCooker* cooker = GetPhysicsMeshCooker();
    if (m_SharedTriangleMesh && cooker)
        cooker->ReleaseTriangleMesh(m_SharedTriangleMesh);
    if (m_SharedConvexMesh && cooker)
        cooker->ReleaseConvexMesh(m_SharedConvexMesh);
    delete m_SharedTriangleStream;
    delete m_SharedConvexStream;

    if (m_VBO)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteVBO(m_VBO);
        else
            delete m_VBO;
    }
    m_ObjectUsers.Clear();
    m_IntermediateUsers.Clear();
}

// ---------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void Mesh::TransferGeometry(TransferFunction& transfer, bool intoMesh)
{
    // Also taken when nothing is streamed, for instance while the type tree is built, whatever the
    // compression setting.
    if (intoMesh)
    {
        transfer.Transfer(m_IndexBuffer, "m_IndexBuffer", kHiddenFieldMask);
        transfer.Transfer(m_Vertices, "m_Vertices", kHiddenFieldMask);
        transfer.Transfer(m_Skin, "m_Skin", kHiddenFieldMask);
        transfer.Transfer(m_BindPose, "m_BindPose", kHiddenFieldMask);
        transfer.Transfer(m_UV, "m_UV", kHiddenFieldMask);
        transfer.Transfer(m_UV1, "m_UV1", kHiddenFieldMask);
        if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            std::vector<TangentTypeTreeNode> tangents;
            transfer.Transfer(tangents, "m_Tangents", kHiddenFieldMask);
        }
        else
            transfer.Transfer(m_Tangents, "m_Tangents", kHiddenFieldMask);
        transfer.Transfer(m_Normals, "m_Normals", kHiddenFieldMask);
        return;
    }
    // A compressed mesh keeps its geometry in the compressed record: these
    // fields are written empty and skipped on reading, all but the bind poses.
    MeshArray<UInt8> indexBuffer;
    MeshArray<Vector3f> vertices;
    MeshArray<BoneInfluence> skin;
    MeshArray<Vector2f> uv, uv1;
    MeshArray<Vector4f> tangents;
    MeshArray<Vector3f> normals;
    // Names, flags and order match the branch above, so the stored layout is the same in both
    // forms. On reading, whatever arrives in these local arrays is dropped on return and the
    // geometry comes from the record.
    transfer.Transfer(indexBuffer, "m_IndexBuffer", kHiddenFieldMask);
    transfer.Transfer(vertices, "m_Vertices", kHiddenFieldMask);
    transfer.Transfer(skin, "m_Skin", kHiddenFieldMask);
    transfer.Transfer(m_BindPose, "m_BindPose", kHiddenFieldMask);
    transfer.Transfer(uv, "m_UV", kHiddenFieldMask);
    transfer.Transfer(uv1, "m_UV1", kHiddenFieldMask);
    transfer.Transfer(tangents, "m_Tangents", kHiddenFieldMask);
    transfer.Transfer(normals, "m_Normals", kHiddenFieldMask);
}

// The order of the fields is part of the format. m_Use16BitIndices and m_MeshCompression have to
// come before the geometry: the second chooses between plain and packed form, and DecompressMesh
// needs the first to know the index size.
template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_Use16BitIndices, "m_Use16BitIndices", kHiddenFieldMask);
    transfer.Transfer(m_SubMeshes, "m_SubMeshes", kHiddenFieldMask);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kHiddenFieldMask);
    transfer.Align();

    // A compressed mesh keeps its geometry in the compressed record. Readable
    // content reads over the object's own stored image, so it sees the same
    // form: fields it leaves out come from the record.
    const bool compressed = m_MeshCompression != 0;
    constexpr bool kStreaming = TransferFunction::IsReading() || TransferFunction::IsWriting();
    TransferGeometry(transfer, !(kStreaming && compressed));
    transfer.Align();

    // Transferred whether or not compression is on, so that the field is present in both forms;
    // without compression it is written as an empty record.
    CompressedMesh record;
    if constexpr (TransferFunction::IsWriting())
    {
        if (compressed)
            CompressMesh(record, *this, m_MeshCompression);
    }
    transfer.Transfer(record, "m_CompressedMesh", kHiddenFieldMask);
    if constexpr (TransferFunction::IsReading())
    {
        if (compressed)
            DecompressMesh(record, *this);
    }

    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHiddenFieldMask);
    transfer.Transfer(m_Colors, "m_Colors", kHiddenFieldMask);
    transfer.Transfer(m_CollisionTriangles, "m_CollisionTriangles", kHiddenFieldMask);
    transfer.Transfer(m_CollisionVertexCount, "m_CollisionVertexCount", kHiddenFieldMask);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kHiddenFieldMask);

    // Runs last, when positions, indices, submeshes and colours are all in place to be compared.
    if constexpr (TransferFunction::IsReading())
        CheckConsistency();
}

void Mesh::CheckConsistency()
{
    // The positions set the measure. Afterwards each per-vertex channel is either empty or exactly
    // this long, the index buffer holds whole indices, and each submesh refers only to bytes and
    // vertices that exist.
    const size_t vc = m_Vertices.size();
    auto checkChannel = [&](auto& channel, const char* name) {
        if (!channel.empty() && channel.size() != vc)
        {
            ErrorString(std::string("Mesh '") + GetName() + "': " + name + " holds " + std::to_string(channel.size()) +
                        " entries for " + std::to_string(vc) + " vertices; the channel is dropped.");
            channel.clear();
        }
    };
    checkChannel(m_Normals, "the normal channel");
    checkChannel(m_Tangents, "the tangent channel");
    checkChannel(m_UV, "the first texture-coordinate channel");
    checkChannel(m_UV1, "the second texture-coordinate channel");
    checkChannel(m_Colors, "the colour channel");
    checkChannel(m_Skin, "the skin");

    const size_t indexSize = size_t(GetIndexSize());
    if (m_IndexBuffer.size() % indexSize != 0)
    {
        ErrorString(std::string("Mesh '") + GetName() + "': the index buffer's " + std::to_string(m_IndexBuffer.size()) +
                    " bytes are not a whole number of " + std::to_string(indexSize) + "-byte indices; the rest is dropped.");
        // With 4-byte indices a buffer of 14 bytes is cut to 12.
        m_IndexBuffer.resize(m_IndexBuffer.size() - m_IndexBuffer.size() % indexSize);
    }

    const size_t bufferSize = m_IndexBuffer.size();
    for (size_t i = 0; i < m_SubMeshes.size(); ++i)
    {
        SubMesh& sm = m_SubMeshes[i];
        // The subtraction uses the clamped offset so that it cannot go below zero. With 2-byte
        // indices, a 12-byte buffer and firstByte 6 there is room for (12 - 6) / 2 = 3 indices, so
        // a count of 4 is bad.
        bool bad = sm.firstByte % indexSize != 0 || sm.firstByte > bufferSize ||
                   uint64_t(sm.indexCount) > (bufferSize - std::min<size_t>(sm.firstByte, bufferSize)) / indexSize;
        // The vertex range drawing and batching read is the indices' own,
        // whatever was stored.
        UInt32 smallest = 0, largest = 0;
        // Entered only if the byte range passed, so ReadIndex stays inside the buffer. It ends at
        // the first index that lies past the vertices.
        for (UInt32 k = 0; !bad && k < sm.indexCount; ++k)
        {
            const UInt32 v = ReadIndex(UInt32(sm.firstByte + k * indexSize));
            bad = v >= vc;
            smallest = k == 0 || v < smallest ? v : smallest;
            largest = k == 0 || v > largest ? v : largest;
        }
        if (!bad)
        {
            if (uint64_t(sm.firstVertex) + sm.vertexCount > vc)
                ErrorString(std::string("Mesh '") + GetName() + "': submesh " + std::to_string(i) +
                            " stores a vertex range past the vertices; it is taken from its indices.");
            // Indices 5, 9 and 7 give firstVertex 5 and vertexCount 9 - 5 + 1 = 5; unused vertices
            // in between are counted too.
            sm.firstVertex = sm.indexCount ? smallest : 0;
            sm.vertexCount = sm.indexCount ? largest - smallest + 1 : 0;
        }
        if (bad)
        {
            ErrorString(std::string("Mesh '") + GetName() + "': submesh " + std::to_string(i) +
                        " reaches past the index buffer or references vertices that are not there; it is emptied.");
            // The offset is clamped and rounded down to an index boundary, for example from 7 to 6
            // with 2-byte indices, because SetSubMeshIndices later uses it as the place to insert.
            sm.firstByte = UInt32(std::min<size_t>(sm.firstByte, bufferSize) / indexSize * indexSize);
            sm.indexCount = 0;
            sm.triangleCount = 0;
            sm.firstVertex = 0;
            sm.vertexCount = 0;
        }
    }

    // Done after the channels and stray bytes were dropped, so that their memory can be given back
    // as well.
    m_IndexBuffer.shrink_to_fit();
    m_SubMeshes.shrink_to_fit();
    m_BindPose.shrink_to_fit();
    m_Vertices.shrink_to_fit();
    m_Skin.shrink_to_fit();
    m_UV.shrink_to_fit();
    m_UV1.shrink_to_fit();
    m_Colors.shrink_to_fit();
    m_Normals.shrink_to_fit();
    m_Tangents.shrink_to_fit();
    m_CollisionTriangles.shrink_to_fit();
}

// ---------------------------------------------------------------------------
// Users and change notification

void Mesh::NotifyUsers(const MessageIdentifier& message)
{
    IntrusiveListNode* node = m_ObjectUsers.front();
    while (node != nullptr && node != m_ObjectUsers.end())
    {
        // A user may unlink itself while it handles the message.
        IntrusiveListNode* next = node->GetNext();
        if (Object* user = node->GetData<Object>())
        {
            MessageData data;
            SendMessageToObject(*user, message, data);
        }
        node = next;
    }
}

void Mesh::SetChannelsDirty(bool vertexDataChanged, bool indexDataChanged)
{
    // Flags are only added here and are cleared by GetSharedVBO after an upload, so several edits
    // in a row cost one upload. Users are messaged on each call, even with both arguments false,
    // which SetBoneWeights makes use of.
    m_VertexDataDirty |= vertexDataChanged;
    m_IndexDataDirty |= indexDataChanged;
    NotifyUsers(kOnDidModifyMesh);
}

bool Mesh::HasSharedPhysicsData() const
{
    // A cooked stream still waiting for WakeUp counts too, since it was made from the same
    // collision data as a finished mesh.
    return m_SharedConvexMesh || m_SharedTriangleMesh || m_SharedConvexStream || m_SharedTriangleStream;
}

void Mesh::MarkCollisionMeshDirtyIfShared()
{
    if (HasSharedPhysicsData())
        m_CollisionMeshDirty = true;
}

// ---------------------------------------------------------------------------
// Queries

UInt32 Mesh::ReadIndex(UInt32 byteOffset) const
{
    // Copies bytes, so byteOffset needs no particular alignment. There is no range check: the
    // caller must make sure that a whole index lies at the offset.
    if (m_Use16BitIndices)
    {
        UInt16 v;
        std::memcpy(&v, m_IndexBuffer.data() + byteOffset, 2);
        return v;
    }
    UInt32 v;
    std::memcpy(&v, m_IndexBuffer.data() + byteOffset, 4);
    return v;
}

bool Mesh::AnyIndexAtOrAbove(UInt32 vertexCount) const
{
    // Looks at the whole buffer, whatever the submeshes cover. An empty buffer gives false, so
    // SetVertices may choose its count freely before there are indices.
    const UInt32 size = UInt32(GetIndexSize());
    const UInt32 count = UInt32(m_IndexBuffer.size() / size);
    for (UInt32 i = 0; i < count; ++i)
        if (ReadIndex(i * size) >= vertexCount)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Edits

bool Mesh::SetVertices(const Vector3f* vertices, int count)
{
    // A null pointer acts as an empty array. If the mesh has vertices and indices, going down to
    // zero vertices is refused below.
    if (count < 0 || (vertices == nullptr && count > 0))
        count = 0;
    // With an equal count the indices and the other channels still fit, so only positions are
    // copied. The size limit is not applied on this path, and the bounds are not updated; the
    // caller has to ask for RecalculateBounds.
    if (size_t(count) == m_Vertices.size())
    {
        if (count > 0)
            std::copy(vertices, vertices + count, m_Vertices.begin());
        SetChannelsDirty(true, false);
        MarkCollisionMeshDirtyIfShared();
        return true;
    }
    // The limit the message names is not the one tested: 16-bit indices reach 65535.
    if (count >= 65536)
    {
        ErrorString("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return false;
    }
    // Like the limit above, this is tested before the first change, so a failed call leaves the
    // mesh as it was.
    if (AnyIndexAtOrAbove(UInt32(count)))
    {
        ErrorString("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.");
        return false;
    }

    const size_t n = size_t(count);
    // The other channels must follow the new count. Going from 4 to 6 vertices adds two zero
    // texture coordinates and two white colours, while skin, tangents and normals repeat their
    // fourth entry.
    ResizeChannel(m_UV, n, Vector2f(0.0F, 0.0F));
    ResizeChannel(m_UV1, n, Vector2f(0.0F, 0.0F));
    ResizeChannel(m_Colors, n, kWhite32);
    ResizeRepeatingLast(m_Skin, n);
    ResizeRepeatingLast(m_Tangents, n);
    ResizeRepeatingLast(m_Normals, n);

    const bool wasEmpty = m_Vertices.empty();
    m_Vertices.assign(vertices, vertices + n);
    // Bounds follow positions only on their first assignment.
    if (wasEmpty)
        RecalculateBounds();
    // The index half is marked as well because the vertex count has changed, not only the
    // contents.
    SetChannelsDirty(true, true);
    MarkCollisionMeshDirtyIfShared();
    return true;
}

namespace
{
// Shared body of the per-vertex setters. Null or a count of 0 removes the channel and succeeds;
// any other count, negative ones included, must equal the vertex count or the channel is left
// untouched. True therefore does not tell a fill from a removal, which is why the setters test
// their arguments themselves.
template<class T, class Source, class Convert>
bool SetChannel(Mesh& mesh, MeshArray<T>& channel, const Source* data, int count, const char* message, Convert convert)
{
    if (count == 0 || data == nullptr)
    {
        channel.clear();
        return true;
    }
    if (count != mesh.GetVertexCount())
    {
        ErrorString(message);
        return false;
    }
    channel.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        channel[i] = convert(data[i]);
    return true;
}

template<class T>
T Same(const T& v)
{
    return v;
}
} // namespace

bool Mesh::SetNormals(const Vector3f* normals, int count)
{
    const bool filled = count != 0 && normals != nullptr;
    if (!SetChannel(*this, m_Normals, normals, count,
                    "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", Same<Vector3f>))
        return false;
    if (filled)
        SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetTangents(const Vector4f* tangents, int count)
{
    const bool filled = count != 0 && tangents != nullptr;
    if (!SetChannel(*this, m_Tangents, tangents, count,
                    "Mesh.tangents is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", Same<Vector4f>))
        return false;
    if (filled)
        SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetUv(const Vector2f* uv, int count)
{
    const bool filled = count != 0 && uv != nullptr;
    if (!SetChannel(*this, m_UV, uv, count,
                    "Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", Same<Vector2f>))
        return false;
    if (filled)
        SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetUv1(const Vector2f* uv, int count)
{
    const bool filled = count != 0 && uv != nullptr;
    if (!SetChannel(*this, m_UV1, uv, count,
                    "Mesh.uv1 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", Same<Vector2f>))
        return false;
    if (filled)
        SetChannelsDirty(true, false);
    return true;
}

// Colours are held as ColorRGBA32 whichever setter is used. Float input is converted entry by
// entry, so its full precision is not kept.
bool Mesh::SetColors(const ColorRGBAf* colors, int count)
{
    const bool filled = count != 0 && colors != nullptr;
    if (!SetChannel(*this, m_Colors, colors, count,
                    "Mesh.colors is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                    [](const ColorRGBAf& c) { return ColorRGBA32::FromColorRGBAf(c); }))
        return false;
    if (filled)
        SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetColors32(const ColorRGBA32* colors, int count)
{
    const bool filled = count != 0 && colors != nullptr;
    if (!SetChannel(*this, m_Colors, colors, count,
                    "Mesh.colors is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", Same<ColorRGBA32>))
        return false;
    if (filled)
        SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetBoneWeights(const BoneInfluence* influences, int count)
{
    const bool filled = count != 0 && influences != nullptr;
    if (!SetChannel(*this, m_Skin, influences, count,
                    "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                    Same<BoneInfluence>))
        return false;
    if (filled)
    {
        // GetSkinInfluence rebuilds these tables from m_Skin only when they are empty, so tables
        // made from the old weights have to go.
        m_CachedSkin1.clear();
        m_CachedSkin2.clear();
        // Skin data is not among the channels GetVertexBufferData hands out, so neither half is
        // marked for upload; the call serves to message the users.
        SetChannelsDirty(false, false);
    }
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* matrices, int count)
{
    // The number of matrices is not tied to the vertex count, so no size is compared.
    if (matrices == nullptr || count <= 0)
        m_BindPose.clear();
    else
        m_BindPose.assign(matrices, matrices + count);
}

void Mesh::SetSubMeshCount(int count)
{
    if (count < 0)
        count = 0;
    const size_t n = size_t(count);
    if (n == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
    else if (n < m_SubMeshes.size())
    {
        // Cuts the buffer where the first removed submesh begins, which relies on submeshes lying
        // in the buffer in order. With starts at 0, 12 and 30, going down to one submesh leaves 12
        // bytes.
        m_IndexBuffer.resize(std::min<size_t>(m_SubMeshes[n].firstByte, m_IndexBuffer.size()));
        m_SubMeshes.resize(n);
    }
    else if (n > m_SubMeshes.size())
    {
        SubMesh empty;
        // New submeshes begin empty at the end of the buffer, which is where SetSubMeshIndices
        // will insert their indices.
        empty.firstByte = UInt32(m_IndexBuffer.size());
        m_SubMeshes.resize(n, empty);
    }
}

// Replaces one submesh's indices inside the shared buffer. Every check comes before the first
// change, so a refusal leaves the mesh as it was. indices must not point into m_IndexBuffer,
// because it is read again after that buffer may have moved. The source width chosen by
// kSubMeshIndices16 is independent of the stored width.
bool Mesh::SetSubMeshIndices(const void* indices, int count, int submesh, int flags)
{
    if (indices == nullptr && count > 0)
    {
        ErrorString("failed setting triangles. triangles is NULL");
        return false;
    }
    if (count < 0)
        count = 0;
    if (submesh < 0 || submesh >= GetSubMeshCount())
    {
        ErrorString("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    const bool strip = (flags & kSubMeshIndicesStrip) != 0;
    // A list has to consist of whole triangles, while a strip may have any length.
    if (!strip && count % 3 != 0)
    {
        ErrorString("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    const bool source16 = (flags & kSubMeshIndices16) != 0;
    auto sourceIndex = [&](int i) -> UInt32 {
        return source16 ? static_cast<const UInt16*>(indices)[i] : static_cast<const UInt32*>(indices)[i];
    };
    const UInt32 vertexCount = UInt32(m_Vertices.size());
    for (int i = 0; i < count; ++i)
        if (sourceIndex(i) >= vertexCount)
        {
            ErrorString("Failed setting triangles. Some indices are referencing out of bounds vertices.");
            return false;
        }

    const size_t size = size_t(GetIndexSize());
    SubMesh& sm = m_SubMeshes[submesh];
    // Offset and old length are clamped to the buffer, so the insert and erase positions below
    // exist.
    const size_t begin = std::min<size_t>(sm.firstByte, m_IndexBuffer.size());
    const size_t oldBytes = std::min<size_t>(size_t(sm.indexCount) * size, m_IndexBuffer.size() - begin);
    const size_t newBytes = size_t(count) * size;
    // Room is added or removed at the end of the old range, which moves the bytes of later
    // submeshes as one block. Going from 6 to 9 two-byte indices inserts 6 bytes at begin + 12.
    if (newBytes > oldBytes)
        m_IndexBuffer.insert(m_IndexBuffer.begin() + begin + oldBytes, newBytes - oldBytes, 0);
    else if (newBytes < oldBytes)
        m_IndexBuffer.erase(m_IndexBuffer.begin() + begin + newBytes, m_IndexBuffer.begin() + begin + oldBytes);

    sm.firstByte = UInt32(begin);
    sm.indexCount = UInt32(count);
    sm.isTriStrip = strip ? 2 : 0;
    // Later starts are rebuilt as a chain, each where the submesh before it ends. In the example,
    // with begin at 0, the next submesh moves from byte 12 to 18.
    for (size_t i = size_t(submesh) + 1; i < m_SubMeshes.size(); ++i)
        m_SubMeshes[i].firstByte = UInt32(m_SubMeshes[i - 1].firstByte + m_SubMeshes[i - 1].indexCount * size);

    // Fetched only now, since insert and erase can move the storage.
    UInt8* out = m_IndexBuffer.data() + begin;
    for (int i = 0; i < count; ++i)
    {
        const UInt32 v = sourceIndex(i);
        if (size == 2)
        {
            const UInt16 narrow = UInt16(v);
            std::memcpy(out + i * 2, &narrow, 2);
        }
        else
            std::memcpy(out + i * 4, &v, 4);
    }

    // Twelve list indices are 4 triangles. For a strip the count is taken from the stored indices
    // themselves by a counter for each index width, and the 32-bit one gets a typed copy of the
    // bytes.
    if (!strip)
        sm.triangleCount = UInt32(count / 3);
    else if (size == 2)
        sm.triangleCount = UInt32(CountStripTriangles16(reinterpret_cast<const UInt16*>(out), count));
    else
    {
        std::vector<int32_t> wide(static_cast<size_t>(count));
        if (count > 0)
            std::memcpy(wide.data(), out, size_t(count) * 4);
        sm.triangleCount = UInt32(CountStripTriangles32(wide.data(), count));
    }

    // The range follows the rule of CheckConsistency, smallest index and span to the largest, or 0
    // and 0 for no indices, so draws get the same kind of range from loaded and edited submeshes.
    UInt32 smallest = 0, largest = 0;
    for (int i = 0; i < count; ++i)
    {
        const UInt32 v = ReadIndex(UInt32(begin + i * size));
        if (i == 0 || v < smallest)
            smallest = v;
        if (i == 0 || v > largest)
            largest = v;
    }
    sm.firstVertex = count ? smallest : 0;
    sm.vertexCount = count ? largest - smallest + 1 : 0;

    // Only this submesh's box is refreshed. m_LocalAABB is built from the vertices, which have not
    // changed.
    RecalculateSubMeshBounds(sm);
    NotifyUsers(kOnDidModifyMeshBounds);
    // Has to come after the new indices and counts are in place, as it gathers the triangles from
    // the mesh again. Without the flag m_CollisionTriangles keeps the earlier set.
    if (flags & kSubMeshRebuildCollision)
        RebuildCollisionTriangles();
    SetChannelsDirty(false, true);
    return true;
}

void Mesh::RecalculateSubMeshBounds(SubMesh& sm)
{
    // Covers only the vertices the submesh refers to. The loop ends at the end of the buffer and
    // skips indices past the vertices, so it can run before the mesh is consistent; if nothing was
    // taken in, the box is zero.
    BoundsMinMax box;
    const size_t size = size_t(GetIndexSize());
    bool any = false;
    for (UInt32 i = 0; i < sm.indexCount; ++i)
    {
        const size_t at = sm.firstByte + i * size;
        if (at + size > m_IndexBuffer.size())
            break;
        const UInt32 v = ReadIndex(UInt32(at));
        if (v < m_Vertices.size())
        {
            box.Encapsulate(m_Vertices[v]);
            any = true;
        }
    }
    sm.localAABB = BoundsOf(box, !any);
}

void Mesh::SetBounds(const AABB& aabb)
{
    // The submesh boxes are not touched. A later RecalculateBounds replaces the value set here.
    m_LocalAABB = aabb;
    NotifyUsers(kOnDidModifyMeshBounds);
}

void Mesh::RecalculateBounds()
{
    // The mesh box takes in every vertex, used or not, while the submesh boxes follow their
    // indices, so the mesh box can be larger than all of them together.
    BoundsMinMax box;
    for (const Vector3f& v : m_Vertices)
        box.Encapsulate(v);
    m_LocalAABB = BoundsOf(box, m_Vertices.empty());
    for (SubMesh& sm : m_SubMeshes)
        RecalculateSubMeshBounds(sm);
    NotifyUsers(kOnDidModifyMeshBounds);
}

void Mesh::RecalculateNormals()
{
    const int vc = GetVertexCount();
    // Resizing creates the channel if it was absent. The triangle list is then requested without a
    // submesh number and holds three indices a triangle, hence the division by 3.
    m_Normals.resize(size_t(vc));
    if (vc > 0)
    {
        std::vector<UInt32> triangles;
        GetTriangles(triangles);
        CalculateNormals(m_Vertices.data(), triangles.data(), vc, int(triangles.size() / 3), m_Normals.data());
    }
    SetChannelsDirty(true, false);
}

void Mesh::Optimize()
{
    RecalculateBounds();
    for (int i = 0; i < GetSubMeshCount(); ++i)
    {
        const SubMesh& sm = m_SubMeshes[i];
        // Submeshes already stored as strips are left alone, so calling this again does not
        // convert them twice.
        if (sm.isTriStrip || sm.indexCount == 0)
            continue;
        std::vector<UInt32> triangles, strip;
        GetTriangles(triangles, i);
        // When Stripify reports failure the submesh stays a list. On success the call rewrites the
        // entry that sm refers to, so values read from sm before it no longer hold.
        if (Stripify(triangles.data(), int(triangles.size()), strip))
            SetSubMeshIndices(strip.data(), int(strip.size()), i, kSubMeshIndicesStrip | kSubMeshRebuildCollision);
    }
    SetChannelsDirty(false, true);
}

void Mesh::ClearData()
{
    // Goes back to the constructor's single empty submesh, so that submesh 0 still exists for code
    // that fills the mesh afterwards.
    m_SubMeshes.clear();
    m_SubMeshes.push_back(SubMesh());
    m_Use16BitIndices = 1;
    m_IndexBuffer.clear();
    m_Vertices.clear();
    m_UV.clear();
    m_UV1.clear();
    m_Colors.clear();
    m_Tangents.clear();
    m_Normals.clear();
    m_Skin.clear();
    m_CollisionTriangles.clear();
    m_CollisionVertexCount = 0;
    SetChannelsDirty(true, true);
    MarkCollisionMeshDirtyIfShared();
}

void Mesh::CopyTransformed(const Matrix4x4f& matrix, Mesh& target) const
{
    const int vc = GetVertexCount();
    target.m_Vertices.resize(size_t(vc));
    if (vc > 0)
        TransformPoints3x4(matrix, m_Vertices.data(), target.m_Vertices.data(), vc);

    Matrix3x3f normalMatrix;
    normalMatrix.FromMatrix4x4(matrix);
    // The inverse transpose keeps normals at right angles to their surface under uneven scale: for
    // scale (2, 1, 1) a normal along (1, 1, 0) becomes (0.5, 1, 0) before it is normalised.
    normalMatrix.InvertTranspose();
    target.m_Normals.resize(m_Normals.size());
    for (size_t i = 0; i < m_Normals.size(); ++i)
        target.m_Normals[i] = NormalizeSafe(normalMatrix.MultiplyVector3(m_Normals[i]));
    target.m_Tangents.resize(m_Tangents.size());
    for (size_t i = 0; i < m_Tangents.size(); ++i)
    {
        const Vector4f& t = m_Tangents[i];
        const Vector3f d = NormalizeSafe(normalMatrix.MultiplyVector3(Vector3f(t.x, t.y, t.z)));
        target.m_Tangents[i] = Vector4f(d, t.w);
    }

    target.m_Use16BitIndices = m_Use16BitIndices;
    target.m_IndexBuffer = m_IndexBuffer;
    target.m_SubMeshes = m_SubMeshes;
    target.m_Skin = m_Skin;
    target.m_UV = m_UV;
    target.m_UV1 = m_UV1;
    target.m_Colors = m_Colors;
    target.m_LocalAABB = m_LocalAABB;
    target.m_CollisionVertexCount = m_CollisionVertexCount;
    target.m_CollisionTriangles = m_CollisionTriangles;
    // The arrays were written directly, past the setters, so the target's buffer is marked and its
    // users are told here.
    target.SetChannelsDirty(true, true);
    target.MarkCollisionMeshDirtyIfShared();
}

// ---------------------------------------------------------------------------
// Vertex buffers

unsigned Mesh::GetAvailableChannels() const
{
    // Positions are reported even for an empty mesh. Tangents are not reported, so the upload in
    // WakeUp does not include them; GetSharedVBO adds them once a caller asks.
    unsigned mask = kVertexChannelMaskVertex;
    if (!m_Normals.empty())
        mask |= kVertexChannelMaskNormal;
    if (!m_UV.empty())
        mask |= kVertexChannelMaskTexCoord0;
    if (!m_UV1.empty())
        mask |= kVertexChannelMaskTexCoord1;
    if (!m_Colors.empty())
        mask |= kVertexChannelMaskColor;
    return mask;
}

// Fills out with pointers into the mesh's own arrays, so they hold only until the next edit.
// Requested channels that cannot be supplied are set in missing, positions excepted. The method is
// not const because a request for colours can create them.
int Mesh::GetVertexBufferData(VertexBufferData& out, unsigned channels, unsigned& missing)
{
    out = VertexBufferData();
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        out.channel[i] = nullptr;
        out.channelWords[i] = i == kVertexChannelColor ? 7 : 0;
    }
    missing = 0;
    out.indices = m_IndexBuffer.empty() ? nullptr : m_IndexBuffer.data();
    out.indexSize = GetIndexSize();
    out.indexCount = GetIndexCount();

    if (channels & kVertexChannelMaskVertex)
        out.channel[kVertexChannelVertex] = m_Vertices.empty() ? nullptr : m_Vertices.data();
    if (channels & kVertexChannelMaskTangent)
    {
        if (!m_Tangents.empty())
            out.channel[kVertexChannelTangent] = m_Tangents.data();
        else
            missing |= kVertexChannelMaskTangent;
    }
    if (channels & kVertexChannelMaskNormal)
    {
        if (!m_Normals.empty())
            out.channel[kVertexChannelNormal] = m_Normals.data();
        else
            missing |= kVertexChannelMaskNormal;
    }
    if (channels & kVertexChannelMaskTexCoord0)
    {
        if (!m_UV.empty())
            out.channel[kVertexChannelTexCoord0] = m_UV.data();
        else
            missing |= kVertexChannelMaskTexCoord0;
    }
    if (channels & kVertexChannelMaskTexCoord1)
    {
        // The first set stands in for a missing second set.
        if (!m_UV1.empty())
            out.channel[kVertexChannelTexCoord1] = m_UV1.data();
        else if (!m_UV.empty())
            out.channel[kVertexChannelTexCoord1] = m_UV.data();
        else
            missing |= kVertexChannelMaskTexCoord1;
    }
    if (channels & kVertexChannelMaskColor)
    {
        // A draw that wants colours gives the mesh white ones for good.
        if (m_Colors.empty())
            m_Colors.assign(m_Vertices.size(), kWhite32);
        // Still empty only if the mesh has no vertices, since the fill above makes one colour per
        // vertex.
        if (!m_Colors.empty())
            out.channel[kVertexChannelColor] = m_Colors.data();
        else
            missing |= kVertexChannelMaskColor;
    }
    out.vertexCount = GetVertexCount();
    return out.vertexCount;
}

// Returns the mesh's own buffer holding at least the requested channels, or null without indices
// or without a device. In the null cases missing is not written, so callers set it beforehand.
VBO* Mesh::GetSharedVBO(unsigned channels, unsigned& missing)
{
    if (m_IndexBuffer.empty())
        return nullptr;
    if (m_VBO == nullptr)
    {
        GfxDevice* device = GetGfxDevicePtr();
        if (device == nullptr)
            return nullptr;
        m_VBO = device->CreateVBO();
    }
    // Channels already in the buffer stay in the request. If one caller wants positions and
    // normals and another wants positions and texture coordinates, the buffer ends up with all
    // three and neither forces a new upload on the other.
    const unsigned wanted = channels | m_ChannelsInVBO;
    bool lost = false;
    if (!m_VertexDataDirty && !m_IndexDataDirty && wanted == m_ChannelsInVBO)
    {
        if (!m_VBO->IsVertexBufferLost())
        {
            missing = m_ChannelsMissingInVBO & channels;
            return m_VBO;
        }
        // The buffer lost its contents (its GL object is gone): fill it again
        // from the mesh rather than hand out an empty buffer.
        lost = true;
    }
    VertexBufferData data;
    GetVertexBufferData(data, wanted, missing);
    // The halves are uploaded separately: changed indices alone leave the vertex data as it is,
    // and a new channel alone touches only the vertex data. A buffer found lost needs both.
    if (lost || m_VertexDataDirty || wanted != m_ChannelsInVBO)
        m_VBO->UpdateVertexData(data);
    if (lost || m_IndexDataDirty)
        m_VBO->UpdateIndexData(data);
    m_VertexDataDirty = false;
    m_IndexDataDirty = false;
    m_ChannelsInVBO = wanted;
    // Saved for all wanted channels before the next line narrows it to this caller's, so that the
    // early return above can answer later calls that ask for other channels.
    m_ChannelsMissingInVBO = missing;
    missing &= channels;
    return m_VBO;
}

bool Mesh::UploadToVBO(unsigned channels, unsigned& missing, VBO& vbo)
{
    if (m_IndexBuffer.empty())
        return false;
    // Fills the buffer passed in with just the requested channels, both halves each time. The
    // dirty flags describe the shared buffer, so they are neither read nor cleared here.
    VertexBufferData data;
    GetVertexBufferData(data, channels, missing);
    vbo.UpdateVertexData(data);
    vbo.UpdateIndexData(data);
    return true;
}

// The element type depends on the argument: int for 1, BoneInfluence2 for 2, BoneInfluence for 4;
// other counts, or a mesh without skin, give null. The two smaller tables are built on first use
// and kept until SetBoneWeights or WakeUp clears them.
const void* Mesh::GetSkinInfluence(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    if (bonesPerVertex == 1)
    {
        if (m_CachedSkin1.empty())
        {
            m_CachedSkin1.resize(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
                m_CachedSkin1[i] = m_Skin[i].boneIndex[0];
        }
        return m_CachedSkin1.data();
    }
    if (bonesPerVertex == 2)
    {
        if (m_CachedSkin2.empty())
        {
            m_CachedSkin2.resize(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
            {
                const BoneInfluence& in = m_Skin[i];
                BoneInfluence2& out = m_CachedSkin2[i];
                // The first two slots are taken as they stand, without sorting, and scaled to
                // total 1 again: 0.5 and 0.3 become 0.625 and 0.375.
                const float sum = in.weight[0] + in.weight[1];
                // Two zero weights would make every vertex NaN: all on the first bone.
                if (sum == 0.0F)
                {
                    out.weight[0] = 1.0F;
                    out.weight[1] = 0.0F;
                }
                else
                {
                    out.weight[0] = in.weight[0] / sum;
                    out.weight[1] = in.weight[1] / sum;
                }
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
            }
        }
        return m_CachedSkin2.data();
    }
    if (bonesPerVertex == 4)
        return m_Skin.data();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Physics

void Mesh::RebuildCollisionTriangles()
{
    GetTriangles(m_CollisionTriangles);
    UInt32 count = 0;
    // The count is the largest index plus one, so indices 0, 1 and 5 give 6. CookMesh then passes
    // that many positions from the start of m_Vertices, used or not.
    for (UInt32 index : m_CollisionTriangles)
        count = std::max(count, index + 1);
    m_CollisionVertexCount = int(count);
    MarkCollisionMeshDirtyIfShared();
}

// Checks the collision data, describes it to the cooker and lets it write to stream. Without a
// full triangle, with an index out of range or without a cooker it returns false before anything
// is written, so the stream stays empty.
bool Mesh::CookMesh(bool convex, const Matrix4x4f& matrix, int flags, MemoryStream& stream) const
{
    if (m_CollisionTriangles.size() < 3 || m_CollisionVertexCount <= 0)
        return false;
    // Stored collision data is not checked on load: refuse what would hand the
    // kit points beyond the positions.
    const UInt32 vertexCount = UInt32(m_CollisionVertexCount);
    if (vertexCount > m_Vertices.size())
        return false;
    for (UInt32 index : m_CollisionTriangles)
        if (index >= vertexCount)
            return false;
    PhysicsMeshCooker* cooker = GetPhysicsMeshCooker();
    if (cooker == nullptr)
        return false;

    std::vector<Vector3f> scaled;
    const Vector3f* points = m_Vertices.data();
    // Positions are copied only if a scale has to be baked in; otherwise the cooker reads the
    // mesh's own array. Only the 3x3 part of the matrix is applied, so translation does not enter
    // the cooked points.
    if (flags & (kCookScaledUniform | kCookScaledNonUniform))
    {
        scaled.resize(vertexCount);
        TransformDirections3x3(matrix, m_Vertices.data(), scaled.data(), int(vertexCount));
        points = scaled.data();
    }

    PhysicsMeshDesc desc;
    desc.numVertices = vertexCount;
    desc.numTriangles = UInt32(m_CollisionTriangles.size() / 3);
    // 12 bytes are three floats for a point and three UInt32 for a triangle; both arrays must be
    // tightly packed.
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 12;
    desc.points = points;
    desc.triangles = m_CollisionTriangles.data();
    // The kit wants more than one triangle: one is passed twice. The buffer is
    // per call, so cooks on two threads never share it.
    UInt32 twice[6];
    if (desc.numTriangles == 1)
    {
        for (int i = 0; i < 6; ++i)
            twice[i] = m_CollisionTriangles[i % 3];
        desc.triangles = twice;
        desc.numTriangles = 2;
    }
    // Mirroring reverses the winding of triangles, so the normals have to be flipped to face
    // outwards again.
    const bool flip = (flags & kCookMirrored) != 0;
    if (convex)
    {
        desc.flags = kPhysicsMeshComputeConvex | (flip ? kPhysicsMeshFlipNormals : 0);
        return cooker->CookConvexMesh(desc, stream);
    }
    desc.flags = flip ? kPhysicsMeshFlipNormals : 0;
    return cooker->CookTriangleMesh(desc, stream);
}

PhysicsMesh* Mesh::CreatePhysicsMesh(bool convex, const Matrix4x4f& matrix, int flags) const
{
    MemoryStream stream;
    if (!CookMesh(convex, matrix, flags, stream))
        return nullptr;
    // CookMesh has already failed if there is no cooker, so the pointer is not tested again.
    PhysicsMeshCooker* cooker = GetPhysicsMeshCooker();
    return convex ? cooker->CreateConvexMesh(stream) : cooker->CreateTriangleMesh(stream);
}

// Created at the first request and then held by the mesh, which releases it in the destructor;
// callers must not release it. A failed cook leaves null, so the next call tries again.
// GetSharedTriangleMesh works the same way.
PhysicsMesh* Mesh::GetSharedConvexMesh()
{
    if (m_SharedConvexMesh == nullptr)
        m_SharedConvexMesh = CreatePhysicsMesh(true, Matrix4x4f::identity, 1);
    return m_SharedConvexMesh;
}

PhysicsMesh* Mesh::GetSharedTriangleMesh()
{
    if (m_SharedTriangleMesh == nullptr)
        m_SharedTriangleMesh = CreatePhysicsMesh(false, Matrix4x4f::identity, 1);
    return m_SharedTriangleMesh;
}

// Only cooks, and leaves the streams for WakeUp, which creates the physics meshes from them. An
// older stream is deleted first, so a second call does not leak. The result of CookMesh is not
// needed: data it refuses leaves an empty stream, which WakeUp skips.
void Mesh::WakeUpOnLoadThread()
{
    if (m_MeshUsageFlags & kMeshBuildTriangleMeshOnLoad)
    {
        delete m_SharedTriangleStream;
        m_SharedTriangleStream = new MemoryStream;
        CookMesh(false, Matrix4x4f::identity, 1, *m_SharedTriangleStream);
    }
    if (m_MeshUsageFlags & kMeshBuildConvexOnLoad)
    {
        delete m_SharedConvexStream;
        m_SharedConvexStream = new MemoryStream;
        CookMesh(true, Matrix4x4f::identity, 1, *m_SharedConvexStream);
    }
}

void Mesh::WakeUp(int mode)
{
    Super::WakeUp(mode);
    // Loading replaces m_Skin without passing through SetBoneWeights, so the derived tables are
    // dropped here too.
    m_CachedSkin1.clear();
    m_CachedSkin2.clear();
    // Tested before the streams below are used up, so a mesh that so far has only streams counts
    // as well.
    if (HasSharedPhysicsData() && !(mode & 1))
        m_CollisionMeshDirty = true;
    if (mode & 2)
    {
        PhysicsMeshCooker* cooker = GetPhysicsMeshCooker();
        // Each stream is used once: it becomes a mesh if there is a cooker, data to read and no
        // mesh yet, and is deleted in either case. A mesh that already exists is kept.
        if (m_SharedTriangleStream)
        {
            if (cooker && m_SharedTriangleMesh == nullptr && m_SharedTriangleStream->GetBytesLeft() != 0)
                m_SharedTriangleMesh = cooker->CreateTriangleMesh(*m_SharedTriangleStream);
            delete m_SharedTriangleStream;
            m_SharedTriangleStream = nullptr;
        }
        if (m_SharedConvexStream)
        {
            if (cooker && m_SharedConvexMesh == nullptr && m_SharedConvexStream->GetBytesLeft() != 0)
                m_SharedConvexMesh = cooker->CreateConvexMesh(*m_SharedConvexStream);
            delete m_SharedConvexStream;
            m_SharedConvexStream = nullptr;
        }
    }
    // Fills the buffer ahead of the first draw. Without indices or a device the call returns null
    // and a later GetSharedVBO does the upload, so the result can be ignored.
    unsigned missing = 0;
    GetSharedVBO(GetAvailableChannels(), missing);
}

// ---------------------------------------------------------------------------
// Drawing

void DrawVBOSubMesh(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, int submesh, unsigned unavailableChannels, int channelMask)
{
    const int count = mesh.GetSubMeshCount();
    if (count == 0)
        return;
    // An index past the end draws the last submesh and a negative one the first: asked for submesh
    // 5, a mesh with two draws submesh 1.
    if (submesh >= count)
        submesh = count - 1;
    if (submesh < 0)
        submesh = 0;
    const SubMesh& sm = mesh.GetSubMesh(submesh);
    vbo.DrawVBO(channels, sm.firstByte, sm.indexCount, sm.isTriStrip != 0, sm.triangleCount, sm.firstVertex, sm.vertexCount,
                unavailableChannels);
}

void DrawMeshSubMesh(const ChannelAssigns& channels, Mesh& mesh, int submesh)
{
    // Starts at 0 because GetSharedVBO does not write it when it returns null. Otherwise it
    // carries the requested channels that the mesh could not supply on to the draw call.
    unsigned missing = 0;
    VBO* vbo = mesh.GetSharedVBO(channels.sourceMask, missing);
    if (vbo == nullptr)
        return;
    DrawVBOSubMesh(*vbo, mesh, channels, submesh, missing, -1);
}
