/*
 * Writes references and raw byte blocks to the block cache in the layout BinaryReadTransfer reads
 * back, once SetupWrite has bound the cache.
 */
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"

void BinaryWriteTransfer::SetupWrite(CacheBase& cache, uint32_t options, int userData)
{
    m_Flags = options;
    m_UserData = userData;
    m_Cache.Init(cache);
}

bool BinaryWriteTransfer::TransferPPtr(int32_t& instanceID, void* storage)
{
    // Without conversion the instance ID goes out unchanged, followed by a zero path ID.
    int32_t fileID = instanceID;
    int32_t pathID = 0;
    if (ConvertsReferences())
    {
        int f = 0, p = 0;
        InstanceIDToFileAndPathID(instanceID, f, p);
        fileID = f;
        pathID = p;
    }
    TransferBasicData(fileID);
    TransferBasicData(pathID);
    return false;
}

void BinaryWriteTransfer::TransferTypelessData(unsigned int& size, const char* name, uint32_t metaFlags)
{
    int32_t count = int32_t(size);
    TransferBasicData(count);
}

void BinaryWriteTransfer::TransferTypelessDataBytes(unsigned int size, void* data)
{
    // An empty block gets no padding; the reader also returns before aligning.
    if (size == 0)
        return;
    WriteDirect(data, size);
    Align();
}
