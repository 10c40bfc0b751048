#pragma once
#include <atomic>
#include <cstdint>

// Counts every entry and removal of the instance-ID map. While it stands
// still, an ID looked up before names the same object as then: a caller
// that keeps an object's pointer across calls into scripts may use it
// without looking the ID up again.
extern std::atomic<uint32_t> gInstanceIDMapChanges;

inline uint32_t GetInstanceIDMapChangeCount()
{
    return gInstanceIDMapChanges.load(std::memory_order_relaxed);
}

// Counts every change that can change which script components a message
// reaches, or whether it reaches any: the instance-ID map's, a game
// object's component list or activity, an object's managed wrapper. Script
// code that keeps a game object's receivers of a message checks it, for as
// long as the object lives: 64 bits, so that it never comes round to a value
// it had.
extern std::atomic<uint64_t> gScriptReceiverChanges;

inline void NoteScriptReceiversChanged()
{
    gScriptReceiverChanges.fetch_add(1, std::memory_order_relaxed);
}

// The ID of the run-time object made last: every one made later has a lower
// ID, so a caller can tell the objects made since a moment it noted.
int32_t GetLowestRuntimeInstanceID();
