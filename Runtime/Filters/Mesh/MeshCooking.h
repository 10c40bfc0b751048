#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// What a mesh needs of the physics kit to turn its collision triangles into
// physics meshes: cook a descriptor into bytes, make a mesh from those bytes,
// release a mesh. The physics subsystem installs the kit's implementation;
// until then (and in tools) no cooker is installed and cooking fails.

// In-memory stream that cooking writes and mesh creation reads.
class MemoryStream
{
public:
    MemoryStream() {}
    // Empty when `buffer` is null.
    MemoryStream(const void* buffer, size_t size);
    virtual ~MemoryStream() {}

    std::vector<uint8_t> bytes;
};

enum PhysicsMeshDescFlags
{
    kPhysicsMeshFlipNormals = 1,
    kPhysicsMeshComputeConvex = 4
};

// A triangle or convex mesh descriptor as the kit takes it: points and
// triangles are the caller's and live for the duration of the cook only.
struct PhysicsMeshDesc
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 0;
    uint32_t triangleStrideBytes = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;
};

// A mesh made by the kit; only the kit knows what it is.
class PhysicsMesh;

class PhysicsMeshCooker
{
public:
    virtual ~PhysicsMeshCooker() {}
    // Cooking may run on the loading thread and the main thread at once.
    virtual bool CookTriangleMesh(const PhysicsMeshDesc& desc, MemoryStream& stream) = 0;
    virtual bool CookConvexMesh(const PhysicsMeshDesc& desc, MemoryStream& stream) = 0;
    virtual PhysicsMesh* CreateTriangleMesh(MemoryStream& stream) = 0;
    virtual PhysicsMesh* CreateConvexMesh(MemoryStream& stream) = 0;
    virtual void ReleaseTriangleMesh(PhysicsMesh* mesh) = 0;
    virtual void ReleaseConvexMesh(PhysicsMesh* mesh) = 0;
};

// Null when the physics kit is not there.
PhysicsMeshCooker* GetPhysicsMeshCooker();
void SetPhysicsMeshCooker(PhysicsMeshCooker* cooker);
