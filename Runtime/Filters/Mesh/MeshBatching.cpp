/*
 * Draws a list of object instances in as few draw calls as the limits allow. RenderMultiple
 * resolves the entry at the front to its mesh, buffer and submesh, then hands it to a static run
 * when its batch key is nonzero and to a dynamic run otherwise. A static run gathers indices in a
 * scratch array and draws them from the shared vertex buffer, while a dynamic run copies
 * world-space vertices into the device's dynamic buffer. Both pass over their entries twice, first
 * to find how many fit and then to write them. When a run draws nothing, the front entry is drawn
 * alone.
 */
#include "Runtime/Filters/Mesh/MeshBatching.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include "Runtime/Camera/LightSetup.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TransformVertex.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Allocated by the first static run and kept for later ones, each of which overwrites it from
// index 0. After the cleanup function has released it, another static run would allocate it again.
std::unique_ptr<std::uint16_t[]> gStaticIndexScratch;

std::uint16_t* StaticIndexScratch()
{
    // The constant is a size in bytes, so half of it, 12288, is the number of 16-bit indices that
    // fit.
    if (!gStaticIndexScratch)
        gStaticIndexScratch.reset(new std::uint16_t[kStaticBatchIndexScratchBytes / 2]);
    return gStaticIndexScratch.get();
}

// Counts the set bits of a channel mask: 0b1011 gives 3.
int ChannelCount(unsigned mask)
{
    int n = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
        n += (mask >> c) & 1;
    return n;
}

bool DynamicBatchingEnabled()
{
    // Without build settings the player's default holds: batching on.
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings ? settings->enableDynamicBatching : true;
}

// What a run needs to know of one entry.
struct Candidate
{
    MeshRenderer* renderer = nullptr;
    Mesh* mesh = nullptr;
    VBO* vbo = nullptr;
    const SubMesh* submesh = nullptr;
    unsigned missing = 0;
    int key = 0;
    bool strip = false;
};

// Finds the mesh, buffer and submesh behind an entry, or returns false when it can't be batched.
// After false, out may be partly filled and must not be used. The runs call this again for each
// entry while writing, so they keep no list of candidates.
bool Resolve(const BatchInstance& instance, const ChannelAssigns& channels, Candidate& out)
{
    out = Candidate();
    BaseRenderer* base = instance.renderer;
    if (base == nullptr || base->GetRendererType() != kRendererMesh)
        return false;
    out.renderer = dynamic_cast<MeshRenderer*>(base);
    if (out.renderer == nullptr)
        return false;
    out.mesh = out.renderer->GetMeshUsedForRendering();
    if (out.mesh == nullptr || out.mesh->GetSubMeshCount() == 0)
        return false;
    // The mesh is asked for the channels this pass reads. A mesh without indices has no buffer and
    // so never joins a run.
    out.vbo = out.mesh->GetSharedVBO(channels.sourceMask, out.missing);
    if (out.vbo == nullptr)
        return false;
    // Clamped to the last submesh as DrawVBOSubMesh does, so batched and single draws pick the
    // same one: with 2 submeshes, subset 5 becomes 1. The count is at least 1 here.
    int subset = instance.subsetIndex;
    const int count = out.mesh->GetSubMeshCount();
    if (subset >= count)
        subset = count - 1;
    if (subset < 0)
        subset = 0;
    out.submesh = &out.mesh->GetSubMesh(subset);
    out.key = out.renderer->GetStaticBatchKey();
    out.strip = out.submesh->isTriStrip != 0;
    return true;
}

// Fallback for an entry that no run took. Setting the object matrix must come before the draw in
// both branches, since the draw calls themselves receive no matrix.
void DrawIndividually(const BatchInstance& instance, const ChannelAssigns& channels)
{
    Candidate c;
    if (!Resolve(instance, channels, c))
    {
        // Not a mesh renderer after all: it knows best how to draw itself.
        if (instance.renderer != nullptr && dynamic_cast<MeshRenderer*>(instance.renderer) == nullptr)
        {
            SetupObjectMatrix(instance.worldMatrix, instance.transformType);
            instance.renderer->Render(instance.subsetIndex, channels);
        }
        // A null renderer, or a mesh renderer without a usable mesh or buffer, is passed over
        // without drawing.
        return;
    }
    SetupObjectMatrix(instance.worldMatrix, instance.transformType);
    DrawVBOSubMesh(*c.vbo, *c.mesh, channels, instance.subsetIndex, c.missing, -1);
}

// Adds one finished batch to the device's statistics. A strip of 10 indices counts as 8 triangles,
// the stitching ones included, and a list of 36 indices as 12. Strips shorter than 3 indices count
// as none.
void CountBatch(int objects, int indexCount, bool strip, int vertices, std::uint64_t ticks)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    GfxDeviceStats::DrawStats& d = device->GetStats().draw;
    ++d.batches;
    d.batchedCalls += objects;
    d.batchedTris += strip ? (indexCount > 2 ? indexCount - 2 : 0) : indexCount / 3;
    d.batchedVerts += vertices;
    d.batchTicks += ticks;
}

// The more channels a pass reads, the fewer vertices a submesh may have: with 3 channels 300
// vertices still pass (900), 301 do not (903). The product is taken in 64 bits so that a large
// submesh can't overflow it.
bool PassesVertexLimit(const SubMesh& submesh, const ChannelAssigns& channels)
{
    return std::int64_t(ChannelCount(channels.sourceMask)) * submesh.vertexCount <= kDynamicBatchingChannelVertices;
}

// Tries a static run at instances[0]; returns the entries it drew, 0 when
// it drew nothing.
int RenderStaticRun(const BatchInstance* instances, int count, const ChannelAssigns& channels, const Candidate& first)
{
    // The scratch holds 16-bit indices: a combined mesh with wider ones is
    // drawn object by object.
    if (!first.mesh->Uses16BitIndices())
        return 0;
    // The extra 1 is room for the index that pads an odd strip. Lists don't use it but are counted
    // alike, so the total is an upper bound.
    int total = int(first.submesh->indexCount) + 1;
    if (total * 2 >= kStaticBatchIndexScratchBytes)
        return 0;
    int run = 1;
    for (; run < count; ++run)
    {
        Candidate next;
        if (!Resolve(instances[run], channels, next))
            break;
        // A further strip can need two joining indices before it and one padding index after it,
        // hence the 3.
        const int withNext = total + int(next.submesh->indexCount) + 3;
        // One draw call has one buffer, one primitive type and one set of missing channels, so an
        // entry that differs in any of them ends the run. The size test is strict: at most 12287
        // indices are accepted.
        if (withNext * 2 >= kStaticBatchIndexScratchBytes || next.key != first.key || next.strip != first.strip || next.vbo != first.vbo ||
            instances[run].transformType != instances[0].transformType || next.missing != first.missing)
            break;
        total = withNext;
    }
    // A single entry gains nothing from the scratch copy; 0 sends it to the individual draw.
    if (run < 2)
        return 0;

    std::uint16_t* scratch = StaticIndexScratch();
    int indexCount = 0;
    // These start at opposite extremes so that the first entry sets both. Submeshes at vertices
    // 100 to 149 and 300 to 319 give a range that starts at 100 and spans 220 vertices, the gap
    // included.
    std::uint32_t firstVertex = 0xFFFFFFFFU, vertexEnd = 0;
    int triangles = 0, vertices = 0;
    for (int i = 0; i < run; ++i)
    {
        Candidate c;
        Resolve(instances[i], channels, c);
        // Offset 0: the indices still refer to the shared buffer, whose vertices stay where they
        // are.
        indexCount += AppendSubMeshIndices(scratch, indexCount, *c.mesh, *c.submesh, 0);
        firstVertex = std::min(firstVertex, c.submesh->firstVertex);
        vertexEnd = std::max(vertexEnd, c.submesh->firstVertex + c.submesh->vertexCount);
        triangles += int(c.submesh->triangleCount);
        vertices += int(c.submesh->vertexCount);
    }
    const std::uint64_t start = GetHostTicks();
    const BatchInstance& last = instances[run - 1];
    // The whole run is one draw with one object matrix, taken from its last entry.
    SetupObjectMatrix(last.worldMatrix, last.transformType);
    first.vbo->DrawCustomIndexed(channels, scratch, std::uint32_t(indexCount), first.strip, std::uint32_t(triangles), firstVertex,
                                 vertexEnd - firstVertex, first.missing);
    CountBatch(run, indexCount, first.strip, vertices, GetHostTicks() - start);
    return run;
}

// With swizzle set, bytes 0 and 2 change places, which exchanges red and blue in a 4-byte colour.
void CopyChannel(const std::uint8_t* src, std::uint8_t* dst, int bytes, bool swizzle)
{
    std::memcpy(dst, src, size_t(bytes));
    if (swizzle)
        std::swap(dst[0], dst[2]);
}

// Writes one entry's vertices (world space) and rebased indices into the
// chunk and moves the chunk pointers on.
void TransformSubMeshVertices(std::uint8_t*& vb, std::uint16_t*& ib, int& vertexCount, int& indexCount, const BatchInstance& instance,
                              const Candidate& c, const ChannelAssigns& channels, int chunkStride)
{
    const SubMesh& sm = *c.submesh;
    VertexStreamData streams;
    const int stride = c.vbo->MapVertexStreamsForRead(streams);
    // Must run before vertexCount grows, as the offset moves the submesh's first vertex to the
    // next free one. With firstVertex 100 and 24 vertices already in the chunk the offset is -76,
    // so index 100 becomes 24. The pointer ib stays at the chunk's start because stitching reads
    // back the previous index.
    indexCount += AppendSubMeshIndices(ib, indexCount, *c.mesh, sm, vertexCount - int(sm.firstVertex));

    const void* src[kVertexChannelCount] = {};
    for (int ch = 0; ch < kVertexChannelCount; ++ch)
    {
        if (!(channels.sourceMask & (1u << ch)))
            continue;
        if (streams.channel[ch] == nullptr)
        {
            PrintConsoleMessage("chns: %d req: %d\n", 1 << ch, int(channels.sourceMask));
            continue;
        }
        // A zero stride means each channel is a tightly packed array, so its step is the channel's
        // own size. With stride 32 and firstVertex 100 the reading starts 3200 bytes in.
        const int step = stride != 0 ? stride : VertexChannelSize(ch);
        src[ch] = static_cast<const std::uint8_t*>(streams.channel[ch]) + std::size_t(sm.firstVertex) * step;
    }
    const Matrix4x4f& m = instance.worldMatrix;
    const int n = int(sm.vertexCount);
    if (stride != 0 && src[kVertexChannelVertex] != nullptr)
    {
        TransformVerticesStrided(src[0], src[1], src[2], src[3], src[4], src[5], vb, m, n, stride);
    }
    else if (src[kVertexChannelVertex] != nullptr)
    {
        const bool swizzle = gGraphicsCaps.needsColorSwizzle;
        std::uint8_t* out = vb;
        for (int v = 0; v < n; ++v)
        {
            // Packed arrays are interleaved here in ascending channel order. The copies use memcpy
            // because the addresses are plain byte positions.
            auto at = [&](int ch) { return static_cast<const std::uint8_t*>(src[ch]) + std::size_t(v) * VertexChannelSize(ch); };
            Vector3f p;
            std::memcpy(&p, at(0), 12);
            p = m.MultiplyPoint3(p);
            std::memcpy(out, &p, 12);
            out += 12;
            if (src[1])
            {
                // Normals are directions, so they go through the vector multiply and not the point
                // multiply used for positions.
                Vector3f d;
                std::memcpy(&d, at(1), 12);
                d = m.MultiplyVector3(d);
                std::memcpy(out, &d, 12);
                out += 12;
            }
            if (src[2])
            {
                CopyChannel(at(2), out, 4, swizzle);
                out += 4;
            }
            for (int ch = 3; ch <= 4; ++ch)
                if (src[ch])
                {
                    CopyChannel(at(ch), out, 8, false);
                    out += 8;
                }
            if (src[5])
            {
                // Only the first three components are turned by the matrix; the fourth is carried
                // over unchanged.
                float t[4];
                std::memcpy(t, at(5), 16);
                const Vector3f d = m.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
                std::memcpy(out, &d, 12);
                std::memcpy(out + 12, &t[3], 4);
                out += 16;
            }
        }
    }
    // The loop advanced its own copy of the pointer, so the chunk pointer moves once, by the whole
    // submesh.
    vb += std::size_t(n) * chunkStride;
    vertexCount += n;
    c.vbo->UnmapVertexStreamsForRead();
}

// Merges small meshes whose matrices may differ by moving their vertices to world space on the
// CPU. Returns the number of entries drawn, or 0 when the caller must draw the first one itself.
int RenderDynamicRun(const BatchInstance* instances, int count, const ChannelAssigns& channels, const Candidate& first)
{
    if (first.missing != 0 || !DynamicBatchingEnabled() || !PassesVertexLimit(*first.submesh, channels))
        return 0;
    // The device's buffers hold no tangents to read back, and some devices
    // cannot batch them at all.
    if (channels.sourceMask & kVertexChannelMaskTangent)
        return 0;
    // Counted as in a static run: three lists of 36 indices reserve 37 + 39 + 39 = 115, though
    // only 108 are written.
    int indexTotal = int(first.submesh->indexCount) + 1;
    int vertexTotal = int(first.submesh->vertexCount);
    if (indexTotal > kDynamicBatchingMaxIndices)
        return 0;
    int run = 1;
    for (; run < count; ++run)
    {
        Candidate next;
        if (!Resolve(instances[run], channels, next))
            break;
        const int indices = indexTotal + int(next.submesh->indexCount) + 3;
        const int vertices = vertexTotal + int(next.submesh->vertexCount);
        // An entry with a static key ends the run, so the next round of RenderMultiple can try it
        // as a static one. The matrices aren't compared, because each entry's vertices are
        // transformed by its own.
        if (next.key != 0 || !PassesVertexLimit(*next.submesh, channels) || indices > kDynamicBatchingMaxIndices ||
            vertices > kDynamicBatchingMaxVertices || next.strip != first.strip ||
            instances[run].transformType != instances[0].transformType || next.missing != first.missing)
            break;
        indexTotal = indices;
        vertexTotal = vertices;
    }
    if (run < 2)
        return 0;

    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return 0;
    DynamicVBO& dynamic = device->GetDynamicVBO();
    void* vbPtr = nullptr;
    void* ibPtr = nullptr;
    if (!dynamic.GetChunk(channels.sourceMask, vertexTotal, indexTotal, first.strip ? kDrawIndexedTriangleStrip : kDrawIndexedTriangles,
                          &vbPtr, &ibPtr) ||
        vbPtr == nullptr || ibPtr == nullptr)
    {
        // A chunk that was locked but can't be used is given back empty, so the buffer doesn't
        // stay locked for the next user.
        if (dynamic.IsLocked())
            dynamic.ReleaseChunk(0, 0);
        return 0;
    }
    const int chunkStride = VertexChannelsStride(channels.sourceMask);
    std::uint8_t* vb = static_cast<std::uint8_t*>(vbPtr);
    std::uint16_t* ib = static_cast<std::uint16_t*>(ibPtr);
    int vertexCount = 0, indexCount = 0, triangles = 0;
    for (int i = 0; i < run; ++i)
    {
        Candidate c;
        Resolve(instances[i], channels, c);
        TransformSubMeshVertices(vb, ib, vertexCount, indexCount, instances[i], c, channels, chunkStride);
        triangles += int(c.submesh->triangleCount);
    }
    // The chunk was requested with upper bounds; the counts really written are reported here,
    // before the draw.
    dynamic.ReleaseChunk(vertexCount, indexCount);
    const std::uint64_t start = GetHostTicks();
    // The vertices are in world space already. Their normals went through
    // the world matrix: a uniform scale must be normalized, not rescaled.
    int type = instances[run - 1].transformType;
    // Replaces the uniform scale bit with the non-uniform one and keeps the rest: type 10 becomes
    // 12.
    if (type & 2)
        type = (type & ~2) | 4;
    SetupObjectMatrix(Matrix4x4f::identity, type);
    dynamic.DrawChunk(channels, triangles);
    CountBatch(run, indexCount, first.strip, vertexCount, GetHostTicks() - start);
    return run;
}
} // namespace

// Both kinds of run build their index data with this. An empty submesh writes nothing, not even
// stitching, so out[-1] exists whenever dstCount is above 0.
int AppendSubMeshIndices(std::uint16_t* dst, int dstCount, const Mesh& mesh, const SubMesh& submesh, int indexOffset)
{
    const int n = int(submesh.indexCount);
    if (n == 0)
        return 0;
    const std::uint8_t* base = mesh.GetIndexBuffer().data() + submesh.firstByte;
    const bool wide = !mesh.Uses16BitIndices();
    auto index = [&](int i) {
        std::uint32_t v;
        if (wide)
            std::memcpy(&v, base + std::size_t(i) * 4, 4);
        else
        {
            std::uint16_t s;
            std::memcpy(&s, base + std::size_t(i) * 2, 2);
            v = s;
        }
        // Wide indices are narrowed only after the offset is added, so an index above 65535 still
        // comes out right if its rebased value fits 16 bits.
        return std::uint16_t(int(v) + indexOffset);
    };
    std::uint16_t* out = dst + dstCount;
    int written = 0;
    const bool strip = submesh.isTriStrip != 0;
    // Strips 0 1 2 and 5 6 7 8 become 0 1 2 2, then 2 5 5 6 7 8. The second strip proper starts at
    // position 6, an even one, so its winding is kept.
    if (strip && dstCount > 0)
    {
        // Two degenerate triangles join this strip to the previous one.
        out[written] = out[-1];
        ++written;
        out[written++] = index(0);
    }
    for (int i = 0; i < n; ++i)
        out[written++] = index(i);
    // An odd strip would flip the winding of the next one.
    if (strip && (n & 1))
    {
        out[written] = out[written - 1];
        ++written;
    }
    return written;
}

// Order is kept: a run only takes entries that follow each other directly, so entries that could
// share a batch but are separated by another kind are not brought together.
void MeshRenderer::RenderMultiple(const BatchInstance* instances, int count, const ChannelAssigns& channels)
{
    int i = 0;
    while (i < count)
    {
        Candidate first;
        int drawn = 0;
        if (Resolve(instances[i], channels, first))
        {
            if (first.key != 0)
                drawn = RenderStaticRun(instances + i, count - i, channels, first);
            else
                drawn = RenderDynamicRun(instances + i, count - i, channels, first);
        }
        // Only the front entry is drawn alone, and the next round tries a new run from the entry
        // after it. This also moves the loop on by at least one each time.
        if (drawn == 0)
        {
            DrawIndividually(instances[i], channels);
            drawn = 1;
        }
        i += drawn;
    }
}

void CleanupStaticBatchIndexScratch()
{
    gStaticIndexScratch.reset();
}
