#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializeUtility.h"

class NetBitStream;

// Names one network view on every peer: a scene ID (type 1) carries the
// prefix of the level load it belongs to; an allocated ID (type 0) comes
// from a batch the server handed out. All three words 0: no ID yet.
struct NetworkViewID
{
    UInt32 m_LevelPrefix = 0;
    UInt32 m_ID = 0;
    UInt32 m_Type = 0;

    DECLARE_SERIALIZE_NO_PPTR(NetworkViewID)

    static NetworkViewID MakeSceneID(UInt32 id) { return NetworkViewID{0, id, 1}; }
    static NetworkViewID MakeAllocatedID(UInt32 id) { return NetworkViewID{0, id, 0}; }
    void SetLevelPrefix(UInt32 prefix) { m_LevelPrefix = prefix; }
    bool IsSceneID() const { return m_Type != 0; }

    bool operator==(const NetworkViewID& o) const
    {
        return m_LevelPrefix == o.m_LevelPrefix && m_ID == o.m_ID && m_Type == o.m_Type;
    }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }
    bool operator<(const NetworkViewID& o) const
    {
        if (m_Type != o.m_Type)
            return m_Type < o.m_Type;
        if (m_LevelPrefix != o.m_LevelPrefix)
            return m_LevelPrefix < o.m_LevelPrefix;
        return m_ID < o.m_ID;
    }

    std::string ToString() const;
    // The packed form: 16 bits for scene IDs below 1024 with prefixes up to
    // 15 and allocated IDs below 16384, else 32 bits. A value the form cannot
    // hold writes nothing and answers false.
    bool Write(NetBitStream& stream) const;
    // Reads the packed form; false (and all words 0) when the stream is too
    // short or the header names the reserved 64-bit form.
    bool Read(NetBitStream& stream);
};

const UInt32 kMaxAllocatedViewID = 536870911u;

// The batches of allocated view IDs: on the server who owns each batch, on a
// client which batches it was given and which IDs it may still hand out.
class ViewIDBatchAllocator
{
public:
    struct Range
    {
        int first;
        int count;
    };

    ViewIDBatchAllocator() { Initialize(50, 100, 0, -1); }

    // False (nothing changed) for a batch size that is not positive.
    bool Initialize(int batchSize, int minimumFree, int serverPlayerID, int ownPlayerID);
    // Server: a new batch for the player; -1 when its IDs would pass the
    // largest allocated ID.
    int AllocateBatch(int playerID);
    // Client: a batch the server gave us; false for an index whose IDs lie
    // past the largest allocated ID.
    bool FeedBatch(int batchIndex);
    int FindOwner(const NetworkViewID& viewID) const;

    // Server: a batch for its own player whose IDs it hands out itself; the
    // owner table answers for them as for any batch.
    bool AllocateBatchForSelf(int ownPlayerID);
    // Takes the first free ID; the allocated ID 0 (no view) when none is left.
    NetworkViewID AllocateViewID();
    int FreeIDCount() const;

    int GetBatchSize() const { return m_BatchSize; }
    int GetMinimumFree() const { return m_MinimumFree; }
    int GetOutstandingRequests() const { return m_OutstandingRequests; }
    void AddOutstandingRequests(int n) { m_OutstandingRequests += n; }
    int GetOwnPlayerID() const { return m_OwnPlayerID; }
    int GetServerPlayerID() const { return m_ServerPlayerID; }
    const std::vector<int>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<int>& GetReceivedBatches() const { return m_ReceivedBatches; }
    const std::vector<Range>& GetFreeRanges() const { return m_FreeRanges; }

private:
    bool BatchFits(int batchIndex) const;
    // The batch's IDs to the free ranges, less the allocated ID 0.
    void AddFreeRange(int batchIndex);

    std::vector<int> m_BatchOwners;
    std::vector<int> m_ReceivedBatches;
    std::vector<Range> m_FreeRanges;
    int m_BatchSize = 50;
    int m_MinimumFree = 100;
    int m_OutstandingRequests = 0;
    int m_OwnPlayerID = -1;
    int m_ServerPlayerID = 0;
};
