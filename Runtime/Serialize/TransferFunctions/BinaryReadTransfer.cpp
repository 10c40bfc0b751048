/*
 * Pulls object fields out of a byte range of the block cache, with separate paths for references,
 * raw byte blocks and arrays stored in a resource image. SetupRead must come first, since it binds
 * the range the other reads consume. A refused array count marks the reader as failed and lets the
 * caller carry on.
 */
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include <limits>
#include "Runtime/BaseClasses/PPtr.h"

void BinaryReadTransfer::SetupRead(CacheBase& cache, size_t position, size_t size, uint32_t options)
{
    m_Flags = options;
    m_ActiveResourceImage = nullptr;
    m_HasActiveResourceImage = false;
    m_Cache.Init(cache, position, size);
}

void BinaryReadTransfer::SetResourceImages(ResourceImage* const images[kResourceImageCount])
{
    for (int i = 0; i < kResourceImageCount; ++i)
        m_ResourceImages[i] = images ? images[i] : nullptr;
}

const uint8_t* BinaryReadTransfer::GetResourceImageData(uint32_t offset, uint32_t size)
{
    return GetResourceImageDataChecked(m_ActiveResourceImage, offset, size, m_Cache.GetCache().GetPathName());
}

void BinaryReadTransfer::GetResourceImageReference(uint32_t offset, uint32_t size, ResourceImageReference& out)
{
    GetResourceImageReferenceOf(m_ActiveResourceImage, offset, size, out);
}

int32_t BinaryReadTransfer::ReadArrayCount(int minimumElementSize)
{
    int32_t count = 0;
    TransferBasicData(count);
    // Checked before anything is allocated: a damaged count must not make
    // the container reserve more than the data left could ever fill.
    uint64_t needed = uint64_t(count < 0 ? 0 : count) * uint64_t(minimumElementSize < 1 ? 1 : minimumElementSize);
    // Five elements of at least 4 bytes need 20 bytes, so with 19 left the count is refused.
    if (count < 0 || needed > m_Cache.GetBytesLeft())
    {
        m_Cache.MarkCorrupted();
        return -1;
    }
    return count;
}

const uint8_t* BinaryReadTransfer::ReadResourceImageArray(uint32_t elementSize, uint32_t& count)
{
    uint32_t offset = 0;
    count = 0;
    TransferBasicData(count);
    TransferBasicData(offset);
    uint64_t bytes = uint64_t(count) * elementSize;
    // The choice of image applies to one array only.
    m_HasActiveResourceImage = false;
    // The active image is still needed here and is cleared only afterwards. A total beyond 32 bits
    // is clamped because truncation would shrink it: 0x10000001 elements of 16 bytes would pass as
    // 16 bytes.
    const uint8_t* data = GetResourceImageData(offset, bytes > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : uint32_t(bytes));
    m_ActiveResourceImage = nullptr;
    if (data == nullptr)
        count = 0;
    return data;
}

bool BinaryReadTransfer::TransferPPtr(int32_t& instanceID, void* storage)
{
    int32_t fileID = 0;
    int32_t pathID = 0;
    TransferBasicData(fileID);
    // Read even when references are not converted, so the stream stays in step with the writer;
    // the first word is then the instance ID itself.
    TransferBasicData(pathID);
    if (ConvertsReferences())
        instanceID = FileAndPathIDToInstanceID(fileID, pathID);
    else
        instanceID = fileID;
    return true;
}

void BinaryReadTransfer::TransferTypelessData(unsigned int& size, const char* name, uint32_t metaFlags)
{
    int32_t count = ReadArrayCount(1);
    size = count < 0 ? 0 : unsigned(count);
}

void BinaryReadTransfer::TransferTypelessDataBytes(unsigned int size, void* data)
{
    if (size == 0)
        return;
    if (data != nullptr)
        ReadDirect(data, size);
    else
        m_Cache.Skip(size);
    Align();
}
