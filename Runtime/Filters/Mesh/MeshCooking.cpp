#include "Runtime/Filters/Mesh/MeshCooking.h"

#include <atomic>

namespace
{
std::atomic<PhysicsMeshCooker*> gCooker{nullptr};
}

MemoryStream::MemoryStream(const void* buffer, size_t size)
{
    if (buffer != nullptr)
        bytes.assign(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + size);
}

PhysicsMeshCooker* GetPhysicsMeshCooker()
{
    return gCooker.load();
}

void SetPhysicsMeshCooker(PhysicsMeshCooker* cooker)
{
    gCooker.store(cooker);
}
