/*
 * Packs view IDs into 16 or 32 bits for the network and hands out new ones from numbered batches.
 * A batch index stands for a run of consecutive IDs, so an ID's owner is found by dividing it by
 * the batch size. One side assigns batches with AllocateBatch and remembers their owners, another
 * takes them in with FeedBatch, and AllocateViewID then draws single IDs from the free ranges.
 * Initialize has to succeed before the allocator is used, since the batch size is the divisor.
 */
#include "Runtime/Network/NetworkViewID.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Utilities/LogAssert.h"

// The level prefix is left out: it belongs to the running session and is set again when a view
// wakes.
template<class TransferFunction>
void NetworkViewID::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_ID);
    TRANSFER(m_Type);
}
INSTANTIATE_TEMPLATE_TRANSFER(NetworkViewID)

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (m_Type == 1)
        std::snprintf(text, sizeof text, "SceneID: %u Level Prefix: %u", m_ID, m_LevelPrefix);
    else
        std::snprintf(text, sizeof text, "AllocatedID: %d", int(m_ID));
    return text;
}

namespace
{
    // A field of n bits from the value's little-endian bytes, as the stream
    // writes raw right-aligned bits.
    void WriteField(NetBitStream& stream, UInt32 value, int bits)
    {
        // Example: 700 is 0x2BC, giving bytes BC and 02. A 10-bit field takes all of BC and then
        // the low two bits of 02.
        const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        stream.WriteBits(bytes, size_t(bits));
    }

    UInt32 ReadField(NetBitStream& stream, int bits)
    {
        // Zeroed first, because a field narrower than 32 bits leaves the upper bytes untouched.
        uint8_t bytes[4] = {0, 0, 0, 0};
        stream.ReadBits(bytes, size_t(bits));
        return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
    }
}

// The leading bits name the form: 0 and the kind for 16 bits in total, or 1, a reserved 0 and the
// kind for 32. Kind 0 is a scene ID, 1 an allocated one. An ID that fits neither form writes
// nothing and returns false.
bool NetworkViewID::Write(NetBitStream& stream) const
{
    if (m_Type != 0)
    {
        // Scene ID 700 with prefix 3 fits here: 2 + 4 + 10 = 16 bits. With prefix 20 it needs the
        // long form: 3 + 15 + 14 = 32.
        if (m_ID < 1024 && m_LevelPrefix <= 15)
        {
            stream.WriteBit(false);
            stream.WriteBit(false);
            WriteField(stream, m_LevelPrefix, 4);
            WriteField(stream, m_ID, 10);
            return true;
        }
        if (m_ID < 16384 && m_LevelPrefix < 32768)
        {
            stream.WriteBit(true);
            stream.WriteBit(false);
            stream.WriteBit(false);
            WriteField(stream, m_LevelPrefix, 15);
            WriteField(stream, m_ID, 14);
            return true;
        }
        return false;
    }
    if (m_ID < 16384)
    {
        stream.WriteBit(false);
        stream.WriteBit(true);
        WriteField(stream, m_ID, 14);
        return true;
    }
    if (m_ID <= kMaxAllocatedViewID)
    {
        stream.WriteBit(true);
        stream.WriteBit(false);
        stream.WriteBit(true);
        WriteField(stream, m_ID, 29);
        return true;
    }
    return false;
}

bool NetworkViewID::Read(NetBitStream& stream)
{
    *this = NetworkViewID();
    // The shortest form takes 16 bits, so less cannot be an ID. The object was already reset, so a
    // failed read leaves the default ID, not the old value.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    const size_t start = stream.GetReadOffset();
    bool longForm = false, kind = false;
    stream.ReadBit(longForm);
    if (longForm)
    {
        bool reserved = false;
        stream.ReadBit(reserved);
        // Nothing writes the 64-bit form; reading it as ID 0 would misread
        // every field behind it.
        if (reserved || stream.GetNumberOfUnreadBits() < 30)
        {
            // Puts the read position back, so a refused ID consumes nothing. The 30 bits tested
            // above are what remains of the 32-bit form after its first two.
            stream.SetReadOffset(start);
            return false;
        }
    }
    stream.ReadBit(kind);
    if (kind)
    {
        m_Type = 0;
        m_ID = ReadField(stream, longForm ? 29 : 14);
    }
    else
    {
        m_Type = 1;
        m_LevelPrefix = ReadField(stream, longForm ? 15 : 4);
        m_ID = ReadField(stream, longForm ? 14 : 10);
    }
    return true;
}

bool ViewIDBatchAllocator::Initialize(int batchSize, int minimumFree, int serverPlayerID, int ownPlayerID)
{
    // Refused before any field changes, so earlier settings survive. A zero size would make
    // FindOwner divide by zero.
    if (batchSize <= 0)
    {
        ErrorString("Network: refused a view ID batch size of " + std::to_string(batchSize) + ".");
        return false;
    }
    m_BatchSize = batchSize;
    m_MinimumFree = minimumFree;
    m_ServerPlayerID = serverPlayerID;
    m_OwnPlayerID = ownPlayerID;
    m_BatchOwners.clear();
    m_ReceivedBatches.clear();
    m_FreeRanges.clear();
    m_OutstandingRequests = 0;
    return true;
}

bool ViewIDBatchAllocator::BatchFits(int batchIndex) const
{
    // Checks the batch's last ID: with a size of 50, batch 2 covers 100 to 149. The product is
    // taken in 64 bits so that a large index cannot overflow and pass.
    return batchIndex >= 0 && (int64_t(batchIndex) + 1) * m_BatchSize - 1 <= int64_t(kMaxAllocatedViewID);
}

// The index is the position in m_BatchOwners, which is how FindOwner later gets from batch to
// player. It only records the owner; the IDs do not enter our own free ranges.
int ViewIDBatchAllocator::AllocateBatch(int playerID)
{
    const int index = int(m_BatchOwners.size());
    if (!BatchFits(index))
    {
        ErrorString("Network: no view ID batch is left to hand out.");
        return -1;
    }
    m_BatchOwners.push_back(playerID);
    return index;
}

void ViewIDBatchAllocator::AddFreeRange(int batchIndex)
{
    // The allocated ID 0 is the record of a view without an ID, which every
    // lookup and removal by view reads as "no view" (or "every view"): the
    // first batch hands out its IDs from 1.
    const int first = batchIndex * m_BatchSize;
    if (first == 0)
    {
        // A first batch of 50 yields IDs 1 to 49; a batch of size 1 has nothing left to give.
        if (m_BatchSize > 1)
            m_FreeRanges.push_back(Range{1, m_BatchSize - 1});
        return;
    }
    m_FreeRanges.push_back(Range{first, m_BatchSize});
}

bool ViewIDBatchAllocator::FeedBatch(int batchIndex)
{
    if (!BatchFits(batchIndex))
    {
        ErrorString("Network: refused view ID batch " + std::to_string(batchIndex) + ": its IDs lie past the largest view ID.");
        return false;
    }
    // Recorded for FindOwner as well as for allocation, so an ID still counts as ours after its
    // range is used up.
    m_ReceivedBatches.push_back(batchIndex);
    AddFreeRange(batchIndex);
    return true;
}

int ViewIDBatchAllocator::FindOwner(const NetworkViewID& viewID) const
{
    // Scene IDs belong to the server. For the rest, with a size of 50, ID 120 lies in batch 2. If
    // no batch was ever received, the owner table answers, with -1 for an unassigned batch;
    // otherwise received batches are ours and the others are taken as the server's.
    if (viewID.m_Type == 1)
        return m_ServerPlayerID;
    const int batch = int(viewID.m_ID / UInt32(m_BatchSize));
    if (m_ReceivedBatches.empty())
        return batch >= 0 && size_t(batch) < m_BatchOwners.size() ? m_BatchOwners[size_t(batch)] : -1;
    return std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), batch) != m_ReceivedBatches.end()
               ? m_OwnPlayerID
               : m_ServerPlayerID;
}

// Leaves m_ReceivedBatches alone on purpose of lookup: an entry there would switch FindOwner away
// from the owner table.
bool ViewIDBatchAllocator::AllocateBatchForSelf(int ownPlayerID)
{
    const int batch = AllocateBatch(ownPlayerID);
    if (batch < 0)
        return false;
    AddFreeRange(batch);
    return true;
}

NetworkViewID ViewIDBatchAllocator::AllocateViewID()
{
    while (!m_FreeRanges.empty() && m_FreeRanges.front().count <= 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    // The default ID tells the caller that nothing is free; it cannot be mistaken for a real one,
    // as ID 0 is never put in a range.
    if (m_FreeRanges.empty())
        return NetworkViewID();
    Range& r = m_FreeRanges.front();
    const NetworkViewID id = NetworkViewID::MakeAllocatedID(UInt32(r.first));
    ++r.first;
    // Dropping a used-up range invalidates r, so the ID is built before this point.
    if (--r.count == 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    return id;
}

int ViewIDBatchAllocator::FreeIDCount() const
{
    int n = 0;
    for (const Range& r : m_FreeRanges)
        n += r.count;
    return n;
}
