/*
 * Joins one submesh from each of several meshes into a single output mesh, either as one submesh
 * or as one per part. A first pass over the parts validates them, sums the sizes and decides
 * between strips and triangle lists, all before the output is cleared, so an error leaves it as it
 * was. A second pass appends each part's vertices, bones, indices and collision triangles,
 * shifting indices by what earlier parts have written. Both passes must skip null meshes and count
 * stitching alike, or the sizes would no longer match the data.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The submesh's own indices at the mesh's width.
std::vector<UInt32> SubMeshIndices(const Mesh& mesh, int submesh)
{
    // Widens to 32 bits so the caller can add a vertex offset whatever the source width. Strips
    // come back as stored, not unrolled.
    std::vector<UInt32> out;
    const SubMesh& sm = mesh.GetSubMesh(submesh);
    const int size = mesh.GetIndexSize();
    const UInt8* base = mesh.GetIndexBuffer().data() + sm.firstByte;
    out.resize(sm.indexCount);
    for (UInt32 i = 0; i < sm.indexCount; ++i)
    {
        if (size == 2)
        {
            UInt16 v;
            std::memcpy(&v, base + i * 2, 2);
            out[i] = v;
        }
        else
            std::memcpy(&out[i], base + i * 4, 4);
    }
    return out;
}

// Reads part.mesh, so a null mesh has to be skipped before the call.
bool InRange(const CombineInstance& part)
{
    return part.subMeshIndex >= 0 && part.subMeshIndex < part.mesh->GetSubMeshCount();
}

// Takes the scale out of the three axis columns so that directions aren't stretched: a column (2,
// 0, 0) becomes (1, 0, 0). A column of zero length is left alone, which avoids a division by zero.
Matrix4x4f ColumnNormalised(const Matrix4x4f& m)
{
    Matrix4x4f out = m;
    for (int c = 0; c < 3; ++c)
    {
        const float length = Magnitude(Vector3f(m.Get(0, c), m.Get(1, c), m.Get(2, c)));
        if (length > 0.0F)
            for (int r = 0; r < 3; ++r)
                out.Get(r, c) = m.Get(r, c) / length;
    }
    return out;
}
} // namespace

// Null meshes in parts are ignored. With mergeSubMeshes false, each remaining part gets its own
// submesh, in the order given; with useMatrices false, the parts' transforms have no effect.
void CombineMeshes(const std::vector<CombineInstance>& parts, Mesh& output, bool mergeSubMeshes, bool useMatrices)
{
    bool hasNormals = false, hasTangents = false, hasUV = false, hasUV1 = false, hasColors = false, hasSkin = false;
    size_t vertexTotal = 0, collisionTotal = 0, bindPoseTotal = 0;
    int partCount = 0;
    bool strips = true;
    size_t stripLength = 0;

    for (const CombineInstance& part : parts)
    {
        if (part.mesh == nullptr)
            continue;
        const Mesh& m = *part.mesh;
        // The output is cleared before the parts are copied, which would destroy an input that is
        // the same object.
        if (&m == &output)
        {
            ErrorString("Output mesh can't be the same as one of the input meshes!");
            return;
        }
        // One part with a channel is enough for the output to have it; parts without it are filled
        // with defaults later. Skin counts only when the same mesh has both weights and bind
        // poses.
        hasNormals |= !m.GetNormals().empty();
        hasTangents |= !m.GetTangents().empty();
        hasUV |= !m.GetUv().empty();
        hasUV1 |= !m.GetUv1().empty();
        hasColors |= !m.GetColors().empty();
        hasSkin |= !m.GetBoneWeights().empty() && !m.GetBindposes().empty();
        vertexTotal += size_t(m.GetVertexCount());
        collisionTotal += m.GetCollisionTriangles().size();
        bindPoseTotal += m.GetBindposes().size();
        ++partCount;
        // Strips are kept only if every part is one. After the first list this block is skipped,
        // and the range check for all parts is repeated where the lists are built.
        if (strips)
        {
            if (!InRange(part))
            {
                ErrorString("Submesh index out of range: " + std::to_string(part.subMeshIndex) + "!");
                return;
            }
            const SubMesh& sm = m.GetSubMesh(part.subMeshIndex);
            // Has to mirror the stitching in the writing loop, since the index buffer is sized
            // from it. Strips of 5, 4 and 6 indices give 5, then 5 + 3 + 4 = 12, then 12 + 2 + 6 =
            // 20. Empty strips add nothing.
            if (!sm.isTriStrip)
                strips = false;
            else if (sm.indexCount > 0)
                stripLength = stripLength == 0 ? sm.indexCount : stripLength + (stripLength % 2 == 0 ? 2 : 3) + sm.indexCount;
        }
    }

    // Triangle lists: strips are unrolled with their winding kept.
    std::vector<std::vector<UInt32>> lists;
    size_t listTotal = 0;
    if (!strips)
    {
        // Holds one list for each part with a mesh, in the order of parts; the writing loop takes
        // them back in that order.
        for (const CombineInstance& part : parts)
        {
            if (part.mesh == nullptr)
                continue;
            if (!InRange(part))
            {
                ErrorString("Submesh index out of range!");
                return;
            }
            std::vector<UInt32> list;
            part.mesh->AppendSubMeshTriangles(list, part.subMeshIndex);
            listTotal += list.size();
            lists.push_back(std::move(list));
        }
    }

    // Clearing comes first because only an empty mesh may change its index width.
    output.ClearData();
    output.SetUse16BitIndices(true);
    MeshArray<SubMesh>& submeshes = output.GetSubMeshesForWriting();
    submeshes.assign(mergeSubMeshes ? 1 : size_t(partCount), SubMesh());
    const size_t indexTotal = strips ? stripLength : listTotal;
    MeshArray<UInt8>& indexBuffer = output.GetIndexBufferForWriting();
    indexBuffer.assign(indexTotal * 2, 0);
    // For strips the triangle count isn't known until the indices are written, so it is filled in
    // at the end.
    if (mergeSubMeshes)
    {
        submeshes[0].indexCount = UInt32(indexTotal);
        submeshes[0].isTriStrip = strips ? 1 : 0;
        submeshes[0].triangleCount = strips ? 0 : UInt32(indexTotal / 3);
    }

    MeshArray<Vector3f>& positions = output.GetVerticesForWriting();
    positions.resize(vertexTotal);
    MeshArray<UInt32>& collision = output.GetCollisionTrianglesForWriting();
    collision.clear();
    collision.reserve(collisionTotal);
    if (hasNormals)
        output.GetNormalsForWriting().resize(vertexTotal);
    if (hasTangents)
        output.GetTangentsForWriting().resize(vertexTotal);
    if (hasUV)
        output.GetUvForWriting().resize(vertexTotal);
    if (hasUV1)
        output.GetUv1ForWriting().resize(vertexTotal);
    if (hasColors)
        output.GetColorsForWriting().resize(vertexTotal);
    if (hasSkin)
    {
        // Zero influences are the default for parts that bring no weights.
        output.GetBoneWeightsForWriting().assign(vertexTotal, BoneInfluence());
        output.GetBindposesForWriting().clear();
        output.GetBindposesForWriting().reserve(bindPoseTotal);
    }

    // The index buffer keeps its size from here on, so this pointer stays valid through the loop.
    UInt16* indices = reinterpret_cast<UInt16*>(indexBuffer.data());
    size_t written = 0;
    // Number of vertices written by the parts before this one. If the first part has 24 vertices
    // and 3 bind poses, then for the second one index 5 becomes 29 and bone 1 becomes 4.
    size_t base = 0;
    size_t poseBase = 0;
    UInt32 collisionVertexCount = 0;
    int k = 0;
    size_t listIndex = 0;
    for (const CombineInstance& part : parts)
    {
        if (part.mesh == nullptr)
            continue;
        const Mesh& m = *part.mesh;
        // All vertices of the mesh are copied, not just those of the chosen submesh, so two parts
        // that use the same 24-vertex mesh produce 48 vertices.
        const size_t vc = size_t(m.GetVertexCount());

        if (useMatrices && vc > 0)
            TransformPoints3x4(part.transform, m.GetVertices().data(), positions.data() + base, int(vc));
        else
            std::copy(m.GetVertices().begin(), m.GetVertices().end(), positions.begin() + base);

        const Matrix4x4f directions = ColumnNormalised(part.transform);
        if (hasNormals)
        {
            MeshArray<Vector3f>& out = output.GetNormalsForWriting();
            if (m.GetNormals().empty())
                std::fill(out.begin() + base, out.begin() + base + vc, Vector3f(0, 1, 0));
            else if (useMatrices)
                TransformDirections3x3(directions, m.GetNormals().data(), out.data() + base, int(vc));
            else
                std::copy(m.GetNormals().begin(), m.GetNormals().end(), out.begin() + base);
        }
        if (hasTangents)
        {
            MeshArray<Vector4f>& out = output.GetTangentsForWriting();
            for (size_t i = 0; i < vc; ++i)
            {
                if (m.GetTangents().empty())
                    out[base + i] = Vector4f(1, 0, 0, 1);
                else
                {
                    // The w component is passed through as it is; only x, y and z are a direction.
                    const Vector4f& t = m.GetTangents()[i];
                    const Vector3f d = useMatrices ? directions.MultiplyVector3(Vector3f(t.x, t.y, t.z)) : Vector3f(t.x, t.y, t.z);
                    out[base + i] = Vector4f(d, t.w);
                }
            }
        }
        // Used for the channels that no matrix affects.
        auto copyOrFill = [&](auto& out, const auto& in, const auto& fill) {
            if (in.empty())
                std::fill(out.begin() + base, out.begin() + base + vc, fill);
            else
                std::copy(in.begin(), in.end(), out.begin() + base);
        };
        if (hasUV)
            copyOrFill(output.GetUvForWriting(), m.GetUv(), Vector2f(0, 0));
        if (hasUV1)
            copyOrFill(output.GetUv1ForWriting(), m.GetUv1(), Vector2f(0, 0));
        if (hasColors)
            copyOrFill(output.GetColorsForWriting(), m.GetColors(), ColorRGBA32(255, 255, 255, 255));
        if (hasSkin)
        {
            if (!m.GetBoneWeights().empty())
            {
                MeshArray<BoneInfluence>& out = output.GetBoneWeightsForWriting();
                for (size_t i = 0; i < vc; ++i)
                {
                    BoneInfluence b = m.GetBoneWeights()[i];
                    for (int j = 0; j < 4; ++j)
                        b.boneIndex[j] += int(poseBase);
                    out[base + i] = b;
                }
            }
            // Poses are appended even when the part has no weights, which keeps their number in
            // step with poseBase.
            MeshArray<Matrix4x4f>& poses = output.GetBindposesForWriting();
            poses.insert(poses.end(), m.GetBindposes().begin(), m.GetBindposes().end());
        }
        poseBase += m.GetBindposes().size();

        // Indices wrap at 16 bits when the total passes 65536 vertices.
        SubMesh* own = mergeSubMeshes ? nullptr : &submeshes[size_t(k)];
        if (strips)
        {
            const std::vector<UInt32> strip = SubMeshIndices(m, part.subMeshIndex);
            // Repeats the last and the new first index to bridge the strips with degenerate
            // triangles, and adds a third index when the count so far is odd. After 5 indices 3
            // are added, so the next strip begins at position 8 and keeps its winding.
            if (written > 0 && !strip.empty())
            {
                const UInt16 last = indices[written - 1];
                const UInt16 first = UInt16(strip[0] + base);
                const bool odd = written % 2 != 0;
                indices[written++] = last;
                indices[written++] = first;
                if (odd)
                    indices[written++] = first;
            }
            // Taken after the stitching, so a submesh of its own begins at its first real index
            // and leaves the bridge outside its range.
            const size_t start = written;
            for (UInt32 index : strip)
                indices[written++] = UInt16(index + base);
            if (own)
            {
                // The offset is in bytes, two for each index: start 8 gives 16.
                own->firstByte = UInt32(start * 2);
                own->indexCount = UInt32(strip.size());
                own->isTriStrip = 1;
                own->triangleCount = UInt32(CountStripTriangles16(indices + start, int(strip.size())));
                own->firstVertex = UInt32(base);
                own->vertexCount = UInt32(vc);
            }
        }
        else
        {
            // Lists need no stitching, so the parts simply follow one another.
            const std::vector<UInt32>& list = lists[listIndex++];
            const size_t start = written;
            for (UInt32 index : list)
                indices[written++] = UInt16(index + base);
            if (own)
            {
                own->firstByte = UInt32(start * 2);
                own->indexCount = UInt32(list.size());
                own->isTriStrip = 0;
                own->triangleCount = UInt32(list.size() / 3);
                own->firstVertex = UInt32(base);
                own->vertexCount = UInt32(vc);
            }
        }

        // The whole mesh's collision triangles are taken, whichever submesh was chosen, and
        // rebased in 32 bits. The vertex count ends up as the highest index used plus one: index
        // 23 with base 24 gives 48.
        for (UInt32 index : m.GetCollisionTriangles())
        {
            collision.push_back(UInt32(index + base));
            collisionVertexCount = std::max(collisionVertexCount, UInt32(index + base + 1));
        }
        base += vc;
        // Advances only for parts with a mesh, matching partCount, by which the submeshes were
        // sized.
        ++k;
    }
    output.SetCollisionVertexCount(int(collisionVertexCount));

    if (strips && mergeSubMeshes)
    {
        submeshes[0].triangleCount = UInt32(CountStripTriangles16(indices, int(indexTotal)));
        submeshes[0].vertexCount = UInt32(vertexTotal);
    }
    // The arrays were filled directly, so the mesh has to be told that vertices and indices
    // changed. Bounds come last, when positions and submesh ranges are final.
    output.SetChannelsDirty(true, true);
    output.RecalculateBounds();
}
