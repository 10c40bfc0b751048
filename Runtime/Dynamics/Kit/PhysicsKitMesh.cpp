/*
 * Turns caller meshes into a checked byte format and builds from it the objects the simulation
 * uses. Cooking validates the input, replaces it with its hull for a convex mesh, and writes a
 * header, points and indices; reading checks those bytes again before it constructs a mesh. The
 * mesh then either wraps its triangles in a bounding tree or measures its hull's volume, and it
 * lives until it is released and has no users left. The CCD skeleton is built straight from arrays
 * and does not pass through a stream.
 */
#include "Runtime/Dynamics/Kit/PhysicsKitMesh.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Cooked mesh: "VXCM", kind (1 triangle mesh, 2 convex hull), vertex count,
// triangle count (all uint32), the points (3 floats each), the triangles
// (3 uint32 indices each), little-endian as the machine stores them.
namespace
{
    const uint32_t kCookedTag = 0x4D435856; // "VXCM"
    const uint32_t kKindTriangles = 1;
    const uint32_t kKindConvex = 2;
    const size_t kHeaderBytes = 16;
    // Beyond this the tree's quantised boxes and the hull's arithmetic lose
    // every digit.
    const float kLargestCoordinate = 1e15F;
    // The quantised tree numbers triangles in 21 bits.
    const uint32_t kQuantizedTriangleLimit = 1u << 20;

    bool IsUsablePoint(const Vector3f& p)
    {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::fabs(p.x) <= kLargestCoordinate &&
               std::fabs(p.y) <= kLargestCoordinate && std::fabs(p.z) <= kLargestCoordinate;
    }

    // The descriptor's points and triangles, checked, into plain arrays.
    bool GatherDesc(const KitMeshDesc& desc, std::vector<Vector3f>& points, std::vector<uint32_t>& triangles)
    {
        // A record is 12 bytes, so a smaller stride would make neighbours overlap. Triangles are
        // required for convex cooking too, although the hull is built from the points alone.
        if (desc.numVertices == 0 || desc.numTriangles == 0 || desc.points == nullptr || desc.triangles == nullptr ||
            desc.pointStrideBytes < 12 || desc.triangleStrideBytes < 12)
            return false;
        points.resize(desc.numVertices);
        const uint8_t* p = static_cast<const uint8_t*>(desc.points);
        for (uint32_t i = 0; i < desc.numVertices; ++i)
        {
            std::memcpy(&points[i], p + size_t(i) * desc.pointStrideBytes, 12);
            if (!IsUsablePoint(points[i]))
                return false;
        }
        triangles.resize(size_t(desc.numTriangles) * 3);
        const uint8_t* t = static_cast<const uint8_t*>(desc.triangles);
        for (uint32_t i = 0; i < desc.numTriangles; ++i)
        {
            std::memcpy(&triangles[size_t(i) * 3], t + size_t(i) * desc.triangleStrideBytes, 12);
            for (int k = 0; k < 3; ++k)
                if (triangles[size_t(i) * 3 + k] >= desc.numVertices)
                    return false;
            // Swapping the last two corners reverses the winding: (0, 1, 2) becomes (0, 2, 1).
            if (desc.flags & kKitMeshFlipNormals)
                std::swap(triangles[size_t(i) * 3 + 1], triangles[size_t(i) * 3 + 2]);
        }
        return true;
    }

    // ReadCookedMesh expects this order and 12 bytes per point, so a change here needs its
    // counterpart there, and Vector3f has to remain three packed floats.
    void Store(KitStream& stream, uint32_t kind, const std::vector<Vector3f>& points, const std::vector<uint32_t>& triangles)
    {
        stream.StoreDword(kCookedTag);
        stream.StoreDword(kind);
        stream.StoreDword(uint32_t(points.size()));
        stream.StoreDword(uint32_t(triangles.size() / 3));
        stream.StoreBuffer(points.data(), points.size() * sizeof(Vector3f));
        stream.StoreBuffer(triangles.data(), triangles.size() * sizeof(uint32_t));
    }

    // Sums the tetrahedra between the vertex average and each triangle. The average lies inside a
    // convex hull, so the pieces fill it without overlap, and the absolute value makes winding
    // irrelevant. A unit cube gives 12 pieces of 1/12 each. The vertex list must not be empty.
    float HullVolume(const std::vector<Vector3f>& v, const std::vector<uint32_t>& t)
    {
        Vector3f c(0, 0, 0);
        for (const Vector3f& p : v)
            c += p;
        c = c / float(v.size());
        double volume = 0.0;
        for (size_t i = 0; i + 2 < t.size(); i += 3)
        {
            const Vector3f a = v[t[i]] - c;
            const Vector3f b = v[t[i + 1]] - c;
            const Vector3f d = v[t[i + 2]] - c;
            volume += std::fabs(double(Dot(a, Cross(b, d)))) / 6.0;
        }
        return float(volume);
    }
}

bool CookTriangleMesh(const KitMeshDesc& desc, KitStream& stream)
{
    std::vector<Vector3f> points;
    std::vector<uint32_t> triangles;
    if (!GatherDesc(desc, points, triangles))
        return false;
    Store(stream, kKindTriangles, points, triangles);
    return true;
}

bool CookConvexMesh(const KitMeshDesc& desc, KitStream& stream)
{
    std::vector<Vector3f> points;
    std::vector<uint32_t> triangles;
    if (!GatherDesc(desc, points, triangles))
        return false;
    btConvexHullComputer hull;
    hull.compute(&points[0].x, int(sizeof(Vector3f)), int(points.size()), 0.0F, 0.0F);
    if (hull.vertices.size() < 3 || hull.faces.size() == 0)
        return false;
    std::vector<Vector3f> hullPoints;
    hullPoints.reserve(size_t(hull.vertices.size()));
    for (int i = 0; i < hull.vertices.size(); ++i)
        hullPoints.push_back(Vector3f(hull.vertices[i].x(), hull.vertices[i].y(), hull.vertices[i].z()));
    std::vector<uint32_t> hullTriangles;
    // The hull ignores the input triangles, so the flip made while gathering them is lost and has
    // to be applied to the new ones.
    const bool flip = (desc.flags & kKitMeshFlipNormals) != 0;
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
        const int a = first->getSourceVertex();
        int b = edge->getSourceVertex();
        // Cuts the face into a fan around its first corner: corners 0, 1, 2, 3 give (0, 1, 2) and
        // (0, 2, 3). The walk ends when it is back at the first edge.
        for (edge = edge->getNextEdgeOfFace(); edge != first; edge = edge->getNextEdgeOfFace())
        {
            const int c = edge->getSourceVertex();
            hullTriangles.push_back(uint32_t(a));
            hullTriangles.push_back(uint32_t(flip ? c : b));
            hullTriangles.push_back(uint32_t(flip ? b : c));
            b = c;
        }
    }
    if (hullTriangles.empty())
        return false;
    Store(stream, kKindConvex, hullPoints, hullTriangles);
    return true;
}

KitMesh* ReadCookedMesh(KitStream& stream, bool convex, std::string& error)
{
    // The four header fields take 16 bytes, so this has to come before the first read. Later
    // failures leave the stream past whatever was already read.
    if (stream.GetBytesLeft() < kHeaderBytes)
    {
        error = "The stream holds no cooked mesh.";
        return nullptr;
    }
    const uint32_t tag = stream.ReadDword();
    const uint32_t kind = stream.ReadDword();
    const uint32_t vertexCount = stream.ReadDword();
    const uint32_t triangleCount = stream.ReadDword();
    if (tag != kCookedTag || (kind != kKindTriangles && kind != kKindConvex))
    {
        error = "The stream holds no cooked mesh.";
        return nullptr;
    }
    if ((kind == kKindConvex) != convex)
    {
        error = convex ? "The stream holds a triangle mesh, not a convex mesh." : "The stream holds a convex mesh, not a triangle mesh.";
        return nullptr;
    }
    // The constructor relies on this: the volume divides by the vertex count, and the tree takes
    // the address of the first vertex.
    if (vertexCount < 3 || triangleCount == 0)
    {
        error = "The cooked mesh has no triangles.";
        return nullptr;
    }
    // Counts are checked against the bytes before anything is allocated.
    const uint64_t needed = uint64_t(vertexCount) * 12u + uint64_t(triangleCount) * 12u;
    // The 64-bit sum cannot wrap for any pair of counts. 8 points and 12 triangles need 96 + 144 =
    // 240 bytes; bytes beyond that are accepted and left unread.
    if (needed > stream.GetBytesLeft())
    {
        error = "The cooked mesh's counts do not fit its bytes.";
        return nullptr;
    }
    std::vector<Vector3f> vertices(vertexCount);
    std::vector<uint32_t> triangles(size_t(triangleCount) * 3);
    if (!stream.ReadBuffer(vertices.data(), size_t(vertexCount) * 12u) ||
        !stream.ReadBuffer(triangles.data(), size_t(triangleCount) * 12u))
    {
        error = "The cooked mesh's counts do not fit its bytes.";
        return nullptr;
    }
    for (const Vector3f& p : vertices)
        if (!IsUsablePoint(p))
        {
            error = "The cooked mesh has a point that is not finite or out of range.";
            return nullptr;
        }
    // HullVolume indexes the points with these values and does no check of its own.
    for (uint32_t index : triangles)
        if (index >= vertexCount)
        {
            error = "The cooked mesh has a triangle index past its points.";
            return nullptr;
        }
    // The caller ends its hold with Release, not delete, because shapes may still be using the
    // mesh.
    return new KitMesh(convex, std::move(vertices), std::move(triangles));
}

// Follows construction and destruction, so a released mesh that shapes still hold counts as live.
std::atomic<int> KitMesh::sLive{0};

KitMesh::KitMesh(bool convex, std::vector<Vector3f> vertices, std::vector<uint32_t> triangles)
    : m_Convex(convex), m_Vertices(std::move(vertices)), m_Triangles(std::move(triangles))
{
    ++sLive;
    if (m_Convex)
    {
        m_Volume = HullVolume(m_Vertices, m_Triangles);
        return;
    }
    // The array keeps pointers into the two vectors instead of copying them, so neither may be
    // resized afterwards. The points are passed as btScalar, which therefore has to be a 4-byte
    // float.
    m_Array = std::make_unique<btTriangleIndexVertexArray>(
        GetNbTriangles(), reinterpret_cast<int*>(m_Triangles.data()), int(3 * sizeof(uint32_t)), GetNbVertices(),
        reinterpret_cast<btScalar*>(&m_Vertices[0].x), int(sizeof(Vector3f)));
    // A mesh of 1,048,575 triangles still gets the quantised tree; with one more it goes
    // unquantised. The last argument builds the tree at once.
    m_Bvh = std::make_unique<btBvhTriangleMeshShape>(m_Array.get(), uint32_t(GetNbTriangles()) < kQuantizedTriangleLimit, true);
}

KitMesh::~KitMesh()
{
    // The tree refers to the array, so it goes first; the vectors both rest on are destroyed after
    // this body.
    m_Bvh.reset();
    m_Array.reset();
    --sLive;
}

// With two shapes on a released mesh the count goes 2, 1, 0 and the second call deletes it. An
// unreleased mesh stays at 0, ready for new shapes. The count is a plain int, so threads have to
// take turns.
void KitMesh::RemoveUser()
{
    if (--m_Users == 0 && m_Released)
        delete this;
}

// With no users left the mesh is gone on return and must not be touched again.
void KitMesh::Release()
{
    m_Released = true;
    if (m_Users == 0)
        delete this;
}

// The point count has to be above zero and the indices below it; neither is checked here.
KitCCDSkeleton::KitCCDSkeleton(const Vector3f* points, int pointCount, const uint32_t* triangles, int triangleCount)
    : m_Vertices(points, points + pointCount), m_Triangles(triangles, triangles + size_t(triangleCount) * 3)
{
    Vector3f centre(0, 0, 0);
    for (const Vector3f& p : m_Vertices)
        centre += p;
    centre = centre / float(pointCount);
    // Negative means no face has been measured yet. If every triangle is without area, the final
    // max turns it into 0.
    float radius = -1.0F;
    for (int i = 0; i < triangleCount; ++i)
    {
        const Vector3f& a = m_Vertices[m_Triangles[size_t(i) * 3]];
        const Vector3f& b = m_Vertices[m_Triangles[size_t(i) * 3 + 1]];
        const Vector3f& c = m_Vertices[m_Triangles[size_t(i) * 3 + 2]];
        const Vector3f n = Cross(b - a, c - a);
        const float length = Magnitude(n);
        if (!(length > 0.0F))
            continue;
        // Distance from the centre to the face's plane; n is not of unit length, hence the
        // division. A box of 2 by 2 by 0.5 gives 1, 1 and 0.25, so the radius becomes 0.25.
        const float d = std::fabs(Dot(centre - a, n)) / length;
        radius = radius < 0.0F ? d : std::min(radius, d);
    }
    m_InnerRadius = std::max(0.0F, radius);
}
