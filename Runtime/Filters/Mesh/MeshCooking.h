#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Dynamics/Kit/PhysicsKit.h"

// What a mesh needs of the physics kit to turn its collision triangles into
// physics meshes: cook a descriptor into bytes, make a mesh from those bytes,
// release a mesh. The physics subsystem installs the kit's implementation;
// until then (and in tools) no cooker is installed and cooking fails.

// In-memory stream that cooking writes and mesh creation reads. Reads never
// pass the bytes written (an owned buffer) or the wrapped size; stores append
// at the write position, growing the buffer by 4 KB, or by twice the request
// for a large one.
class MemoryStream : public KitStream
{
public:
    // Wraps `data` (not owned, never written or freed), or with null data
    // allocates `size` bytes of its own.
    MemoryStream(const void* data = nullptr, size_t size = 0);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint8_t ReadByte() override;
    uint16_t ReadWord() override;
    uint32_t ReadDword() override;
    float ReadFloat() override;
    double ReadDouble() override;
    bool ReadBuffer(void* dest, size_t size) override;
    size_t GetBytesLeft() const override;
    void StoreByte(uint8_t value) override { StoreBuffer(&value, 1); }
    void StoreWord(uint16_t value) override { StoreBuffer(&value, 2); }
    void StoreDword(uint32_t value) override { StoreBuffer(&value, 4); }
    void StoreFloat(float value) override { StoreBuffer(&value, 4); }
    void StoreDouble(double value) override { StoreBuffer(&value, 8); }
    void StoreBuffer(const void* src, size_t size) override;

    bool OwnsBuffer() const { return m_Owned; }
    size_t GetReadPosition() const { return m_ReadPosition; }
    size_t GetWritePosition() const { return m_WritePosition; }
    // The wrapped size, or what an owned buffer has room for.
    size_t GetSize() const { return m_Size; }
    const uint8_t* GetBuffer() const { return m_Buffer; }

private:
    template<class T>
    T ReadValue()
    {
        T value = T();
        ReadBuffer(&value, sizeof(T));
        return value;
    }

    bool m_Owned;
    size_t m_ReadPosition = 0;
    size_t m_WritePosition = 0;
    size_t m_Size;
    uint8_t* m_Buffer;
};

enum PhysicsMeshDescFlags
{
    kPhysicsMeshFlipNormals = kKitMeshFlipNormals,
    kPhysicsMeshComputeConvex = kKitMeshComputeConvex
};

// A triangle or convex mesh descriptor as the kit takes it: points and
// triangles are the caller's and live for the duration of the cook only.
using PhysicsMeshDesc = KitMeshDesc;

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
