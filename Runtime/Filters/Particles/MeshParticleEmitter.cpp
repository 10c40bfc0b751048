/*
 * Turns a batch of blank particle records into particles that start on a mesh. The base emitter
 * appends the records and calls SpawnParticles, which checks submesh 0, gathers it into a
 * MeshSource and picks a spot for each record: vertices in turn, a random point inside a random
 * triangle, or a random vertex. The three ways end in the same place lambda, which applies scale
 * and rotation and draws speed, spin, colour and size. Draws come from one shared generator, so
 * their order is part of the result.
 */
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Filters/Particles/ParticleShapeCommon.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

IMPLEMENT_CLASS_HAS_INIT(MeshParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)

namespace
{
    // Submesh 0 of a usable mesh, as the placement reads it.
    struct MeshSource
    {
        const Vector3f* vertices;
        // Set only when the mesh has exactly one normal per vertex, so a vertex index is valid
        // here too.
        const Vector3f* normals; // null: no normals
        int vertexCount;
        const UInt16* indices;
        int indexCount;
        int triangleCount;
        bool strip;
    };

    // Compares indices, not positions: two equal corners leave a triangle without area.
    bool IsDegenerate(UInt16 a, UInt16 b, UInt16 c) { return a == b || b == c || a == c; }
}

MeshParticleEmitter::MeshParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
    , m_InterpolateTriangles(false)
    , m_Systematic(false)
    , m_MinNormalVelocity(0.0F)
    , m_MaxNormalVelocity(0.0F)
    , m_NextVertex(0)
{
}

void MeshParticleEmitter::InitializeClass()
{
    // The emitter follows its game object's mesh filter.
    MeshFilter::SetMeshParticleEmitterHook([](Vexel::Component& emitter, PPtr<Mesh> mesh) {
        // The cast is unchecked, so the hook may only be handed a MeshParticleEmitter.
        static_cast<MeshParticleEmitter&>(emitter).SetMesh(mesh);
    });
}

// Leaves the mesh and m_NextVertex alone, so a systematic walk continues where it was.
void MeshParticleEmitter::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0F;
    m_MaxNormalVelocity = 0.0F;
}

template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

void MeshParticleEmitter::SpawnParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation, int first)
{
    // Records the mesh cannot fill are taken off again: nothing half made
    // is ever animated or drawn.
    struct Trim
    {
        // Each early return below runs the destructor with keep still at first, which drops the
        // new records and leaves the older particles untouched. Only the last line of the function
        // raises keep.
        ParticleArray& particles;
        size_t keep;
        ~Trim() { particles.resize(keep); }
    } trim{particles, size_t(first)};

    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return;
    const SubMesh& sub = mesh->GetSubMesh(0);
    if (sub.indexCount == 0)
        return;
    if (!mesh->Uses16BitIndices())
    {
        LOG_AT_UNIT("Mesh particle emitter requires 16 bit index buffers. Please use a mesh with fewer vertices.", kError,
                    "Runtime/Filters/Particles/MeshParticleEmitter", 47, GetInstanceID());
        return;
    }

    MeshSource src;
    src.vertices = mesh->GetVertices().data();
    src.vertexCount = mesh->GetVertexCount();
    src.normals = (int)mesh->GetNormals().size() == src.vertexCount ? mesh->GetNormals().data() : nullptr;
    const MeshArray<UInt8>& buffer = mesh->GetIndexBuffer();
    // A submesh that reaches outside the index buffer gives no indices.
    const size_t end = size_t(sub.firstByte) + size_t(sub.indexCount) * 2;
    // The offset must be even for 16 bit reads, and the range must end within the buffer:
    // firstByte 12 with 6 indices ends at 24, so a 24 byte buffer passes and a 22 byte one does
    // not. A failure leaves zero indices, which stops the triangle modes; the vertex modes carry
    // on.
    const bool indicesInside = (sub.firstByte & 1) == 0 && end <= buffer.size();
    src.indices = indicesInside ? reinterpret_cast<const UInt16*>(buffer.data() + sub.firstByte) : nullptr;
    src.indexCount = indicesInside ? int(sub.indexCount) : 0;
    src.strip = sub.isTriStrip != 0;
    // Capped by the indices really present, so that 3 * t + 2 stays in range: 7 indices give at
    // most 2 triangles, and the highest index read is 5.
    src.triangleCount = std::min<int>(int(sub.triangleCount), src.indexCount / 3);

    Matrix4x4f scale4;
    if (Transform* transform = GetTransformPtr())
        transform->GetScaleMatrixIfScaled(scale4);
    else
        scale4.SetIdentity();
    const Matrix3x3f scale(scale4);
    Matrix3x3f normalMatrix = rotation * scale;
    // Normals need the inverse transpose to stay perpendicular under uneven scale. With scale (2,
    // 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0), still at right angles to the stretched edge
    // (2, -1, 0).
    normalMatrix.InvertTranspose();

    Rand& r = GetMeshEmitterRand();
    const float dt = ParticleFrameDeltaTime();

    // Places particle p at the point and normal (both in mesh space).
    auto place = [&](Particle& p, const Vector3f& point, const Vector3f& normal, bool hasNormal) {
        const Vector3f scaled = scale.MultiplyPoint3(point);
        // Without normals n is zero, so the normal speed drawn below has no effect, but it is
        // still drawn and the random sequence stays in step.
        const Vector3f n = hasNormal ? NormalizeFast(normalMatrix.MultiplyVector3(normal)) : Vector3f(0, 0, 0);
        p.position = ParticleShape::StartPosition(r, m_OldPosition, m_CurPosition, velocity, dt);
        // The point is scaled before it is rotated. In local simulation the rotation passed in is
        // the identity, yet the scale still applies.
        p.position = p.position + rotation.MultiplyVector3(scaled);
        p.velocity = velocity + n * RandRange(r, m_MinNormalVelocity, m_MaxNormalVelocity);
        p.velocity = p.velocity + rotation.MultiplyVector3(RandInEllipsoid(r, rndVelocity));
        ParticleShape::RotationAndSpin(r, p, rndRotation, rndAngularVelocity, angularVelocity);
        ParticleShape::ColorAndSize(r, p, minSize, maxSize);
        m_FrameInfo.bounds.Encapsulate(p.position);
    };
    auto atVertex = [&](Particle& p, int index) {
        InitLifetime(r, p, dt);
        place(p, src.vertices[index], src.normals ? src.normals[index] : Vector3f(0, 0, 0), src.normals != nullptr);
    };
    // Mixes the corners' positions and normals with the same weights. Unlike atVertex it does not
    // set the lifetime; callers do that before they pick the triangle, which fixes the order of
    // the draws.
    auto onTriangle = [&](Particle& p, int a, int b, int c) {
        const Vector3f w = RandTriangleWeights(r);
        const Vector3f point = src.vertices[a] * w.x + src.vertices[b] * w.y + src.vertices[c] * w.z;
        Vector3f normal(0, 0, 0);
        if (src.normals)
            normal = src.normals[a] * w.x + src.normals[b] * w.y + src.normals[c] * w.z;
        place(p, point, normal, src.normals != nullptr);
    };

    const size_t count = particles.size();
    if (m_Systematic)
    {
        if (src.vertexCount == 0)
            return;
        // The mesh may have been replaced by a smaller one since the last call, so the kept cursor
        // is checked before its first use.
        if (m_NextVertex >= src.vertexCount)
            m_NextVertex = 0;
        for (size_t i = size_t(first); i < count; ++i)
        {
            // The cursor outlives the call: with 3 vertices and a cursor of 2, three new particles
            // land on vertices 2, 0 and 1, and the next batch begins at 2.
            atVertex(particles[i], m_NextVertex);
            if (++m_NextVertex >= src.vertexCount)
                m_NextVertex = 0;
        }
    }
    else if (m_InterpolateTriangles)
    {
        // Every index must name a vertex: a stored mesh is not trusted to.
        if (src.indexCount < 3)
            return;
        // Checking the whole list first means the placement loops can use an index without testing
        // it, and a bad mesh places nothing at all.
        for (int i = 0; i < src.indexCount; ++i)
        {
            if (src.indices[i] >= src.vertexCount)
            {
                ErrorStringObject("Mesh particle emitter: the mesh's indices reach past its vertices", this);
                return;
            }
        }
        if (src.strip)
        {
            // The first usable triangle bounds the search below; a strip of
            // degenerate triangles only places nothing.
            int firstUsable = -1;
            for (int i = 2; i < src.indexCount && firstUsable < 0; ++i)
                if (!IsDegenerate(src.indices[i - 2], src.indices[i - 1], src.indices[i]))
                    firstUsable = i;
            if (firstUsable < 0)
                return;
            // Limits the redraws for a strip that is mostly degenerate, where random picks could
            // miss the few usable triangles for a long time.
            const int maxDraws = 64 + src.indexCount;
            for (size_t k = size_t(first); k < count; ++k)
            {
                Particle& p = particles[k];
                InitLifetime(r, p, dt);
                const UInt16* ix = src.indices;
                // i is the last corner of a strip triangle, so it runs from 2 to indexCount - 1.
                int i = RandRangeInt(r, 2, src.indexCount);
                if (IsDegenerate(ix[i - 2], ix[i - 1], ix[i]))
                {
                    for (int draws = 0;; ++draws)
                    {
                        if (draws > maxDraws)
                        {
                            i = firstUsable;
                            break;
                        }
                        i = RandRangeInt(r, 2, src.indexCount);
                        // Slides from the drawn spot to the next usable triangle, and draws again
                        // if the strip ends first. For indices 0 1 2 2 3 only i = 2 is usable:
                        // draws of 3 or 4 run off the end until 2 comes up or the limit picks
                        // firstUsable.
                        while (i < src.indexCount && IsDegenerate(ix[i - 2], ix[i - 1], ix[i]))
                            ++i;
                        if (i < src.indexCount)
                            break;
                    }
                }
                onTriangle(p, ix[i - 2], ix[i - 1], ix[i]);
            }
        }
        else
        {
            if (src.triangleCount == 0)
                return;
            for (size_t k = size_t(first); k < count; ++k)
            {
                Particle& p = particles[k];
                InitLifetime(r, p, dt);
                // Triangles are picked by number, not by area, so small ones are covered more
                // densely than large ones.
                const int t = RandRangeInt(r, 0, src.triangleCount);
                onTriangle(p, src.indices[3 * t], src.indices[3 * t + 1], src.indices[3 * t + 2]);
            }
        }
    }
    else
    {
        if (src.vertexCount == 0)
            return;
        for (size_t i = size_t(first); i < count; ++i)
        {
            // The vertex is drawn before the particle's lifetime.
            const int index = RandRangeInt(r, 0, src.vertexCount);
            atVertex(particles[i], index);
        }
    }
    // Reached only when every new record has been filled; from here the Trim destructor keeps them
    // all.
    trim.keep = count;
}
