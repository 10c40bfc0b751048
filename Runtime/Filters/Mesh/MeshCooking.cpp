/*
 * Holds the byte stream that carries cooked physics data from the cooker to mesh creation, and the
 * global slot for the cooker itself. Stores append at one position and reads advance another, so a
 * stream just written can be read from its start without a rewind. A failed read or store moves
 * neither position; typed reads then return zero, and only ReadBuffer reports the failure.
 */
#include "Runtime/Filters/Mesh/MeshCooking.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
std::atomic<PhysicsMeshCooker*> gCooker{nullptr};
const size_t kGrowStep = 4096;
}

MemoryStream::MemoryStream(const void* data, size_t size) : m_Owned(data == nullptr), m_Size(size)
{
    if (data != nullptr)
        m_Buffer = static_cast<uint8_t*>(const_cast<void*>(data));
    else
        m_Buffer = size != 0 ? static_cast<uint8_t*>(std::malloc(size)) : nullptr;
    // A failed allocation leaves an empty stream, so the size never promises room that is not
    // there.
    if (m_Owned && m_Buffer == nullptr)
        m_Size = 0;
}

MemoryStream::~MemoryStream()
{
    if (m_Owned)
        std::free(m_Buffer);
}

uint8_t MemoryStream::ReadByte()
{
    return ReadValue<uint8_t>();
}

uint16_t MemoryStream::ReadWord()
{
    return ReadValue<uint16_t>();
}

uint32_t MemoryStream::ReadDword()
{
    return ReadValue<uint32_t>();
}

float MemoryStream::ReadFloat()
{
    return ReadValue<float>();
}

double MemoryStream::ReadDouble()
{
    return ReadValue<double>();
}

size_t MemoryStream::GetBytesLeft() const
{
    // An owned buffer is allocated ahead of the writes: what lies past the
    // write position was never written.
    const size_t end = m_Owned ? m_WritePosition : m_Size;
    return end > m_ReadPosition ? end - m_ReadPosition : 0;
}

bool MemoryStream::ReadBuffer(void* dest, size_t size)
{
    if (size > GetBytesLeft())
        return false;
    if (size != 0)
        std::memcpy(dest, m_Buffer + m_ReadPosition, size);
    m_ReadPosition += size;
    return true;
}

void MemoryStream::StoreBuffer(const void* src, size_t size)
{
    // Bounding the request first keeps the sums and the doubling below from wrapping around. A
    // refused store leaves the stream as it was.
    if (size > SIZE_MAX / 4 - m_WritePosition - kGrowStep)
        return;
    // A wrapped buffer belongs to someone else: the first store moves to one
    // of our own.
    if (m_WritePosition + size >= m_Size || !m_Owned)
    {
        // From 4096 bytes, a 10-byte store that does not fit grows the buffer to 8192, a 5000-byte
        // one to 14096.
        const size_t grown = m_Size + (size > kGrowStep ? 2 * size : kGrowStep);
        uint8_t* buffer = static_cast<uint8_t*>(std::malloc(grown));
        if (buffer == nullptr)
            return;
        if (m_WritePosition != 0)
            std::memcpy(buffer, m_Buffer, m_WritePosition);
        if (m_Owned)
            std::free(m_Buffer);
        m_Buffer = buffer;
        m_Size = grown;
        m_Owned = true;
    }
    if (size != 0)
        std::memcpy(m_Buffer + m_WritePosition, src, size);
    m_WritePosition += size;
}

PhysicsMeshCooker* GetPhysicsMeshCooker()
{
    return gCooker.load();
}

void SetPhysicsMeshCooker(PhysicsMeshCooker* cooker)
{
    gCooker.store(cooker);
}
