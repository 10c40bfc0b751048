#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class Light;
struct SceneNode;

// Fixed-function GL lights an object is lit by at most.
enum { kMaxSupportedVertexLightsForObjects = 8 };

// A byte buffer that grows by doubling and keeps its storage between uses;
// Append hands out the bytes past the old end.
class LightByteBuffer
{
public:
    explicit LightByteBuffer(size_t capacity = 0) : m_Bytes(capacity) {}
    void* Append(size_t bytes);
    void Clear() { m_Size = 0; }
    size_t GetSize() const { return m_Size; }
    void SetSize(size_t size) { m_Size = size; }
    size_t GetCapacity() const { return m_Bytes.size(); }
    uint8_t* GetData() { return m_Bytes.data(); }
    const uint8_t* GetData() const { return m_Bytes.data(); }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Size = 0;
};

// One object's lights, most important first, as laid out in the light buffer.
struct ObjectLightList
{
    SInt32 count;
    Light* const* GetLights() const { return reinterpret_cast<Light* const*>(reinterpret_cast<const uint8_t*>(this) + sizeof(void*)); }
};

// A light with its importance for one object.
struct LightImportance
{
    Light* light;
    float importance;
};

// The registry of active lights with their world bounds; one per level,
// inside the render settings.
class LightManager
{
public:
    struct LightBounds
    {
        Vector3f center;
        Vector3f extents;
        Light* light;
    };

    int Add(Light* light);
    void Remove(Light* light, int index);
    void UpdateEntry(Light* light, int index);

    int GetEntryCount() const { return int(m_Entries.size()); }
    const LightBounds& GetEntry(int index) const { return m_Entries[index]; }

    // Appends {count, lights...} for the object to `lights` and returns the
    // list's byte offset there; `scratch` is working space, left as found.
    size_t GetLightsForObject(const SceneNode& node, bool lightmapped, LightByteBuffer& lights, LightByteBuffer& scratch) const;
    // The lights that may reach the object, appended to `scratch` as
    // LightImportance pairs sorted most important first; returns their number.
    int CullLightsForObject(const AABB& worldBounds, const AABB& localBounds, const Matrix4x4f& objectMatrix, float inverseScale,
                            UInt32 layerMask, LightByteBuffer& scratch, bool lightmapped) const;

private:
    static void ComputeBounds(const Light& light, LightBounds& entry);
    std::vector<LightBounds> m_Entries;
};

// The light list stored at `offset` of a light buffer.
inline const ObjectLightList* GetObjectLightList(const LightByteBuffer& buffer, size_t offset)
{
    return reinterpret_cast<const ObjectLightList*>(buffer.GetData() + offset);
}
